// The spectrum pane as users wait for it: a rebuild after a project is opened (and the heap
// the pane holds per spectrum), a load's filing and its take-back, a clear, one removal among
// many siblings, a Shift+click over 2,000 visible spectra until the plot holds the
// selection, and a question asked while a bulk change of the pane lasts.
#include "qt_bench_main.h"
#include "yes_prompter.h"

#include "app/velmont_doc.h"
#include "controls/spectrum_plot.h"
#include "core/load_filing.h"
#include "platform/prompter.h"
#include "ui/main_frame.h"
#include "ui/spec_list_view.h"
#include "ui/spec_plot_link.h"

#include <QMouseEvent>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <list>
#include <memory>
#include <string>
#include <utility>

namespace {

// The diagram's plot control (not shown, so it draws nothing), counting what it is fed.
class CountingPlot : public SpecPlotLink {
public:
    void SetFromSpectrumList(std::vector<Spectrum*>&& spectra) override
    {
        shown = spectra.size();
        ++feeds;
        link.SetFromSpectrumList(std::move(spectra));
    }
    void RemoveFromShownList(const Spectrum* spectrum) override { link.RemoveFromShownList(spectrum); }
    std::vector<const Spectrum*> ShownSpectra() const override { return link.ShownSpectra(); }
    bool IsDensView() const override { return false; }
    void RequestRedraw() override {}

    CSpecDisplay display;
    CSpecDisplayLink link{&display};
    std::size_t shown = 0;
    int feeds = 0;
};

// The program's frame and document with the plot replaced by a counter.
struct Program {
    Program()
    {
        frame.BuildLayout();
        frame.resize(1200, 900);
        frame.show();
        doc.SetMainFrame(&frame);
        frame.SetSpecPlot(&plot);
        frame.InitialUpdateAllViews(&doc);
    }
    ~Program()
    {
        frame.SetSpecPlot(nullptr);
        doc.SetMainFrame(nullptr);
    }

    void AddSpectra(int groups, int perGroup) { AddSpectra(groups, perGroup, [this](Spectrum* s) { doc.GetSpectrumTree()->AddInserter(s); }); }
    template <class File>
    void AddSpectra(int groups, int perGroup, File&& file)
    {
        char name[64];
        for (int g = 0; g < groups; ++g) {
            for (int i = 0; i < perGroup; ++i) {
                if (groups > 1)
                    std::snprintf(name, sizeof name, "Gruppe %03d:Spektrum %03d", g, i);
                else
                    std::snprintf(name, sizeof name, "Spektrum %05d", i);
                auto* s = new Spectrum;
                s->SetName(name);
                s->AddPoint(SPoint(400, 1));
                file(s);
            }
        }
    }

    // count top-level spectra filed into tree out of name order, as a file may hold them.
    void AddScrambledSpectra(SpectrumTree& tree, int count)
    {
        AddSpectra(1, count, [&](Spectrum* s) {
            char name[64];
            std::snprintf(name, sizeof name, "Spektrum %07d", static_cast<int>((tree.GetInserters().size() * 7919) % count));
            s->SetName(name);
            tree.AddInserter(s);
        });
    }

    CSpecListView& View() { return *frame.GetSpecListView(); }

    CountingPlot plot;
    CVelmontDoc doc;
    CMainFrame frame;
};

// Passes the events until the pane shows its rows (a big level is ordered in steps meanwhile).
void UntilShown(CSpecListView& view)
{
    for (int quiet = 0; quiet < 3;) {
        QCoreApplication::processEvents();
        quiet = view.IsInBulk() ? 0 : quiet + 1;
    }
}

std::size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A rebuild (with the pane laid out and painted), and the heap the pane and its model hold
// for the spectra beyond the tree's own ("view bytes/spectrum").
void Rebuild(benchmark::State& state, int groups, int perGroup)
{
    Program program;
    // Filled while detached, as a project is read before the panes attach.
    program.View().Detach();
    program.AddSpectra(groups, perGroup);
    QCoreApplication::processEvents();
    const std::size_t before = HeapInUse();
    program.View().Attach(program.doc.GetSpectrumTree(), &program.doc);
    const std::size_t attached = HeapInUse();
    UntilShown(program.View());
    program.View().model()->rowCount();
    const std::size_t counted = HeapInUse();
    // Every group opened, as a user does (not expandAll, which keeps an entry per row).
    for (int g = 0, n = program.View().model()->rowCount(); g < n && groups > 1; ++g)
        program.View().setExpanded(program.View().model()->index(g, 0), true);
    program.View().visualRect(program.View().model()->index(0, 0)); // lays the rows out
    const std::size_t expanded = HeapInUse();
    program.View().viewport()->repaint();
    const std::size_t after = HeapInUse();
    if (std::getenv("BENCH_HEAP_STEPS"))
        std::fprintf(stderr, "heap steps: attach %zu, order %zu, layout %zu, paint %zu\n", attached - before,
                     counted - attached, expanded - counted, after - expanded);
    for (auto _ : state) {
        program.View().Rebuild();
        UntilShown(program.View());
        program.View().viewport()->repaint();
        benchmark::DoNotOptimize(program.View().model()->rowCount());
    }
    const double items = static_cast<double>(program.doc.GetSpectrumTree()->GetInserters().size());
    state.counters["items"] = items;
    state.counters["view bytes/spectrum"] = after > before ? static_cast<double>(after - before) / items : 0.0;
}

void BM_RebuildGroups(benchmark::State& state)
{
    Rebuild(state, 100, static_cast<int>(state.range(0)) / 100);
}
BENCHMARK(BM_RebuildGroups)->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(1000000)->Iterations(3);

void BM_RebuildTopLevel(benchmark::State& state)
{
    Rebuild(state, 1, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_RebuildTopLevel)->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(1000000)->Iterations(3);

// A load filing spectra at the top level while the pane shows the tree, whole or aborted and
// taken back (the take-back alone is timed).
void Filing(benchmark::State& state, bool abort)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto program = std::make_unique<Program>();
        program->AddSpectra(2, 5); // in groups: the filed names are new
        QCoreApplication::processEvents();
        if (!abort)
            state.ResumeTiming();
        {
            calc::LoadStream load(nullptr, "f.xml", "Spektren");
            load.OpenText("x");
            calc::LoadFiling<SpectrumTree, Spectrum> filing(load, program->doc.GetSpectrumTree());
            program->AddSpectra(1, count, [&](Spectrum* s) { filing.File(std::unique_ptr<Spectrum>(s)); });
            if (abort) {
                load.Abort();
                state.ResumeTiming();
            }
            filing.Finish();
        }
        QCoreApplication::processEvents();
        program->View().viewport()->repaint();
        state.PauseTiming();
        if (program->doc.GetSpectrumTree()->GetInserters().size() != (abort ? 10u : 10u + count))
            state.SkipWithError("the tree does not hold what it should");
        program.reset();
        state.ResumeTiming();
    }
    state.counters["spectra"] = count;
}

void BM_LoadFiling(benchmark::State& state)
{
    Filing(state, false);
}
BENCHMARK(BM_LoadFiling)->Unit(benchmark::kMillisecond)->Arg(100000)->Arg(1000000)->Iterations(2);

void BM_LoadTakeBack(benchmark::State& state)
{
    Filing(state, true);
}
BENCHMARK(BM_LoadTakeBack)->Unit(benchmark::kMillisecond)->Arg(100000)->Arg(1000000)->Iterations(2);

// "Datei > Neu" over a project of spectra at the top level: the trees cleared with the panes
// attached.
void BM_ClearTree(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto program = std::make_unique<Program>();
        program->AddSpectra(1, count);
        UntilShown(program->View());
        program->View().viewport()->repaint();
        state.ResumeTiming();
        program->doc.GetSpectrumTree()->ClearTree();
        QCoreApplication::processEvents();
        state.PauseTiming();
        program.reset();
        state.ResumeTiming();
    }
    state.counters["spectra"] = count;
}
BENCHMARK(BM_ClearTree)->Unit(benchmark::kMillisecond)->Arg(100000)->Arg(1000000)->Iterations(2);

// One spectrum among many siblings deleted and filed again (a module replacing its result).
// The panes' part of a step does not grow with the siblings; what still grows is the tree's
// own search of its object list for the deleted spectrum.
void BM_RemoveAmongMany(benchmark::State& state)
{
    Program program;
    program.AddSpectra(1, static_cast<int>(state.range(0)));
    UntilShown(program.View());
    program.View().viewport()->repaint();
    SpectrumTree& tree = *program.doc.GetSpectrumTree();
    int i = 0;
    char name[64];
    for (auto _ : state) {
        std::snprintf(name, sizeof name, "Spektrum %05d", (i++ * 7919) % static_cast<int>(state.range(0)));
        tree.DeleteInserters(name);
        auto* s = new Spectrum;
        s->SetName(name);
        s->AddPoint(SPoint(400, 1));
        tree.AddInserter(s);
    }
    QCoreApplication::processEvents();
    state.counters["siblings"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_RemoveAmongMany)->Unit(benchmark::kMicrosecond)->Arg(1000)->Arg(100000)->Arg(1000000);

// A module storing 10,000 spectra at the top level while the pane shows the tree: one item
// per spectrum, the top level sorted once when the event loop gets back.
void BM_InsertTopLevel(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto program = std::make_unique<Program>();
        state.ResumeTiming();
        program->AddSpectra(1, 10000);
        QCoreApplication::processEvents();
        state.PauseTiming();
        program.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertTopLevel)->Unit(benchmark::kMillisecond)->Iterations(3);

void Click(CSpecListView& view, const QModelIndex& item, Qt::KeyboardModifiers keys,
           Qt::MouseButton button = Qt::LeftButton)
{
    view.scrollTo(item);
    const QPoint point = view.GetItemLabelRect(item).center();
    const QPoint global = view.viewport()->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, global, button, button, keys);
    QApplication::sendEvent(view.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, button, Qt::NoButton, keys);
    QApplication::sendEvent(view.viewport(), &release);
}

void BM_ShiftClickRange(benchmark::State& state)
{
    Program program;
    program.AddSpectra(1, 2000);
    QCoreApplication::processEvents();
    CSpecListView& view = program.View();
    const QPersistentModelIndex first = view.model()->index(0, 0);
    const QPersistentModelIndex last = view.model()->index(view.model()->rowCount() - 1, 0);
    int feeds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Click(view, first, Qt::NoModifier);
        view.scrollTo(last);
        program.plot.feeds = 0;
        state.ResumeTiming();
        Click(view, last, Qt::ShiftModifier);
        state.PauseTiming();
        if (program.plot.shown != 2000)
            state.SkipWithError("the plot does not hold the range");
        feeds = program.plot.feeds;
        state.ResumeTiming();
    }
    state.counters["feeds"] = feeds;
    state.counters["shown"] = static_cast<double>(program.plot.shown);
}
BENCHMARK(BM_ShiftClickRange)->Unit(benchmark::kMillisecond);

// The pane's actions over a million rows, each timed as the stretch the window waits for it
// (wall and CPU time of the thread; the machine may be shared): at the top level or inside
// one group, selected by the user's gestures.
void Key(CSpecListView& view, int key, Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, keys);
    QApplication::sendEvent(&view, &press);
}

void PaneActions(benchmark::State& state, bool inGroup)
{
    const int count = static_cast<int>(state.range(0));
    Program program;
    program.View().Detach();
    program.AddSpectra(1, count, [&](Spectrum* s) {
        if (inGroup)
            s->SetName("Gruppe:" + s->GetName());
        program.doc.GetSpectrumTree()->AddInserter(s);
    });
    program.View().Attach(program.doc.GetSpectrumTree(), &program.doc);
    UntilShown(program.View());
    CSpecListView& view = program.View();
    const auto row = [&](int i) {
        const QModelIndex top = view.model()->index(0, 0);
        return inGroup ? view.model()->index(i, 0, top) : view.model()->index(i, 0);
    };
    double longest = 0;
    const auto timed = [&](const char* name, auto&& action) {
        const auto wall = std::chrono::steady_clock::now();
        timespec cpu0{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
        action();
        timespec cpu1{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count();
        const double cpu = (cpu1.tv_sec - cpu0.tv_sec) * 1e3 + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e6;
        longest = std::max(longest, ms);
        std::fprintf(stderr, "  %-38s %9.1f ms (cpu %9.1f ms), %8d selected, plot shows %8zu\n", name, ms, cpu,
                     view.GetSelectedCount(), program.plot.shown);
    };
    for (auto _ : state) {
        std::fprintf(stderr, "%s, %d spectra:\n", inGroup ? "one group" : "top level", count);
        if (inGroup) {
            view.setFocus();
            timed("open the group (\"*\" on it)", [&] {
                view.SetItemState(view.model()->index(0, 0), CMultiTree::TVIS_FOCUSED, CMultiTree::TVIS_FOCUSED);
                Key(view, Qt::Key_Asterisk);
                view.visualRect(row(count - 1));
            });
        }
        timed("click the first row", [&] { Click(view, row(0), Qt::NoModifier); });
        timed("Shift+click the last row", [&] { Click(view, row(count - 1), Qt::ShiftModifier); });
        timed("Shift+Up", [&] { Key(view, Qt::Key_Up, Qt::ShiftModifier); });
        timed("right click in the selection", [&] { Click(view, row(count / 2), Qt::NoModifier, Qt::RightButton); });
        timed("GetSelectedCount x100", [&] {
            for (int i = 0; i < 100; ++i)
                benchmark::DoNotOptimize(view.GetSelectedCount());
        });
        timed("GetFirstSelectedItem", [&] { benchmark::DoNotOptimize(view.GetFirstSelectedItem()); });
        timed("click one row (all others go)", [&] { Click(view, row(count / 2), Qt::NoModifier); });
        timed("Ctrl+click one row more", [&] { Click(view, row(count / 2 + 1), Qt::ControlModifier); });
        timed("Down", [&] { Key(view, Qt::Key_Down); });
        timed("End", [&] { Key(view, Qt::Key_End); });
        timed("Home", [&] { Key(view, Qt::Key_Home); });
        timed("Shift+End", [&] { Key(view, Qt::Key_End, Qt::ShiftModifier); });
        if (inGroup) {
            timed("select the group, collapse it", [&] {
                Click(view, row(10), Qt::NoModifier);
                Click(view, row(count - 10), Qt::ShiftModifier);
                view.setExpanded(view.model()->index(0, 0), false);
            });
            timed("reopen, select all rows", [&] {
                view.setExpanded(view.model()->index(0, 0), true);
                Click(view, row(0), Qt::NoModifier);
                Click(view, row(count - 1), Qt::ShiftModifier);
            });
            timed("collapse the selected group", [&] {
                view.setExpanded(view.model()->index(0, 0), false);
                view.viewport()->repaint();
            });
            timed("expand it (its button)", [&] {
                const QModelIndex group = view.model()->index(0, 0);
                const QRect rect = view.visualRect(group);
                const QPoint point(rect.left() - view.indentation() / 2, rect.center().y());
                QMouseEvent press(QEvent::MouseButtonPress, point, view.viewport()->mapToGlobal(point), Qt::LeftButton,
                                  Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(view.viewport(), &press);
                view.viewport()->repaint();
            });
            timed("Home (the group selected, plotted)", [&] { Key(view, Qt::Key_Home); });
            timed("click the group's last row", [&] { Click(view, row(count - 1), Qt::NoModifier); });
        }
        timed("Datei > Neu (the tree cleared)", [&] {
            program.doc.GetSpectrumTree()->ClearTree();
            QCoreApplication::processEvents();
        });
    }
    state.counters["longest ms"] = longest;
}

double ThreadCpuMs()
{
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    return cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6;
}

// The end of a bulk change that filed a million spectra at the top level: the pane orders the
// level and shows it. Timed: the longest stretch between two passes of the event loop, the
// end's first stretch included, the rows' layout and paint each a stretch of its own as in
// the window, and the time until the rows are laid out and painted (wall and CPU time
// of the thread; the machine may be shared). With filing, one more spectrum is filed at every
// pass of the events until the rows are shown (a live measurement, a run after the load).
// With open, the panes are given the document again at the end, as after a project is opened.
void BulkEnd(benchmark::State& state, bool filing, bool open = false)
{
    const int count = static_cast<int>(state.range(0));
    double longest = 0;
    double longestCpu = 0;
    double mostCpu = 0;
    double total = 0;
    double totalCpu = 0;
    int passes = 0;
    bool notShown = false;
    for (auto _ : state) {
        state.PauseTiming();
        auto program = std::make_unique<Program>();
        SpectrumTree& tree = *program->doc.GetSpectrumTree();
        auto bulk = std::make_unique<SpectrumTree::BulkChange>(tree);
        program->AddScrambledSpectra(tree, count);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const double startCpu = ThreadCpuMs();
        auto stretch = start;
        double stretchCpu = startCpu;
        const auto measure = [&](const char* what = "events") {
            const auto now = std::chrono::steady_clock::now();
            const double nowCpu = ThreadCpuMs();
            const double ms = std::chrono::duration<double, std::milli>(now - stretch).count();
            if (ms > longest) {
                longest = ms;
                longestCpu = nowCpu - stretchCpu;
            }
            mostCpu = std::max(mostCpu, nowCpu - stretchCpu);
            if (std::getenv("BENCH_STRETCHES") && nowCpu - stretchCpu > 20)
                std::fprintf(stderr, "%s at pass %d: %.1f ms (cpu %.1f ms)\n", what, passes, ms, nowCpu - stretchCpu);
            stretch = now;
            stretchCpu = nowCpu;
        };
        bulk.reset();
        if (open)
            program->frame.InitialUpdateAllViews(&program->doc);
        CSpecListView& view = program->View();
        for (passes = 0; passes < 100000; ++passes) {
            // Once the rows are there, they are laid out as the window does in an event of its
            // own after them (the caret and the scroll position come back then), and painted.
            const bool there = view.model()->rowCount() > 0;
            measure();
            if (there) {
                view.visualRect(view.model()->index(0, 0));
                measure("layout");
                break;
            }
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30))
                break;
            if (filing) {
                auto* s = new Spectrum;
                s->SetName("Neu " + std::to_string(passes));
                tree.AddInserter(s);
            }
            QCoreApplication::processEvents();
        }
        view.viewport()->repaint();
        measure("paint");
        total = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        totalCpu = ThreadCpuMs() - startCpu;
        notShown = notShown || view.model()->rowCount() == 0;
        state.PauseTiming();
        program.reset();
        state.ResumeTiming();
    }
    state.counters["longest ms"] = longest;
    state.counters["longest cpu ms"] = longestCpu;
    // The stretch of most CPU time: on a shared machine the wall-clock longest may be another.
    state.counters["most cpu ms"] = mostCpu;
    state.counters["until shown ms"] = total;
    state.counters["until shown cpu ms"] = totalCpu;
    state.counters["passes"] = passes;
    if (notShown)
        state.SkipWithError("the rows were not shown within 30 s");
}
void BM_BulkEndTopLevel(benchmark::State& state)
{
    BulkEnd(state, false);
}
BENCHMARK(BM_BulkEndTopLevel)->Unit(benchmark::kMillisecond)->Arg(1000000)->Iterations(1);
void BM_BulkEndWhileFiling(benchmark::State& state)
{
    BulkEnd(state, true);
}
BENCHMARK(BM_BulkEndWhileFiling)->Unit(benchmark::kMillisecond)->Arg(1000000)->Iterations(1);
// A project of a million spectra at the top level opened: read in a bulk change, the panes
// given the document again.
void BM_BulkEndOfAnOpen(benchmark::State& state)
{
    BulkEnd(state, false, true);
}
BENCHMARK(BM_BulkEndOfAnOpen)->Unit(benchmark::kMillisecond)->Arg(1000000)->Iterations(1);

// A question while a bulk change that filed a million spectra at the top level lasts (a load's
// or an open's overwrite question): the pane orders the level and shows it for the question,
// then waits for the change's end again. Timed: the first question's span, answered at once;
// "next question ms": the span of a second one in the same change.
void BM_QuestionInBulk(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    double second = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto program = std::make_unique<Program>();
        SpectrumTree& tree = *program->doc.GetSpectrumTree();
        auto bulk = std::make_unique<SpectrumTree::BulkChange>(tree);
        program->AddScrambledSpectra(tree, count);
        const YesPrompter answer;
        const auto ask = [] {
            platform::GetPrompter().Prompt(nullptr, QStringLiteral("Frage"), QStringLiteral("Überschreiben?"),
                                           platform::PromptIcon::Question, platform::PromptButtons::YesNo);
        };
        state.ResumeTiming();
        ask();
        state.PauseTiming();
        // The next question of the same change, the level ordered once already.
        const auto start = std::chrono::steady_clock::now();
        ask();
        second = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (program->View().model()->rowCount() != 0)
            state.SkipWithError("the pane did not wait for the change's end again");
        bulk.reset();
        program.reset();
        state.ResumeTiming();
    }
    state.counters["next question ms"] = second;
}
BENCHMARK(BM_QuestionInBulk)->Unit(benchmark::kMillisecond)->Arg(1000000)->Iterations(2);

void BM_PaneActionsTopLevel(benchmark::State& state)
{
    PaneActions(state, false);
}
BENCHMARK(BM_PaneActionsTopLevel)->Unit(benchmark::kMillisecond)->Arg(1000000)->Iterations(1);

void BM_PaneActionsInOneGroup(benchmark::State& state)
{
    PaneActions(state, true);
}
BENCHMARK(BM_PaneActionsInOneGroup)->Unit(benchmark::kMillisecond)->Arg(1000000)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithApplication(argc, argv);
}

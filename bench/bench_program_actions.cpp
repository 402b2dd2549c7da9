// What a user does after a load, as the program runs it: each action through the program's
// document, main frame and panes (offscreen), on a fresh program filled before the action (the
// filling is not measured). The pace is the window's: a timer of its event loop marks every
// pass of events, so the longest stretch without events is one the window really had, the end
// included (the events an action leaves waiting belong to it). Each case prints its time, its
// longest stretch and the peak resident size the action added, beside the run budget + 10%;
// the CPU time of the action (all threads) is the counter cpu_s, the resident size after it
// rss_after_mb (--benchmark_format=json).
//
// Cases (run one per process for its own peak, e.g. --benchmark_filter=BM_ActionDelete/0/):
// - BM_ActionDelete/pane/n: n one-point objects at the top level of the spectrum pane (pane 0)
//   or the clipboard pane (pane 1), all selected beforehand, deleted with the Delete key ("Ja").
// - BM_ActionDeleteGroup/k: deleting with the Delete key ("Ja") one selected group of 1,000,000
//   spectra, collapsed (k = 0) or expanded (1), and a Shift range of all 1,000,000 rows inside
//   an open group (2).
// - BM_ActionFileNew: "Datei > Neu" over a group of 1,000,000 spectra, expanded and selected.
// - BM_ActionRows/k: 1,000,000 rows of one expanded group: Shift+click on the last row after a
//   click on the first (k = 0), Shift+Up with every row selected (1), a right click on a row
//   (2), Home with the caret on the last row (3), expanding the group (4).
// - BM_ActionNormalize/k: normalising into an output group with 1,000,000 draws of a 301-point
//   spectrum (k = 0), 20,000 draws of a 2,001-point spectrum (1), one spectrum onto a grid of
//   10,000,000 points (2) and the same with "Abbrechen" pressed 1 s in (3, abort_s: from the
//   press to the end).
// - BM_ActionRenameGroup/k: renaming a group of 1,000,000 spectra, collapsed (0) or expanded (1).
// - BM_ActionSaveProject: saving a project of 1,000,000 one-point spectra.
// - BM_ActionSaveModule/k: the XML (0) and text (1) save modules over a group of 1,000,000.
// - BM_ActionRunSelected/k/n: an empty run over a selection (below).
#include "qt_bench_main.h"
#include "bench_files.h"
#include "program_bench.h"
#include "yes_prompter.h"

#include "calculation/normalize_module.h"
#include "save_tabbed_data_module.h"
#include "save_xml_module.h"
#include "modules/led_fitter_settings_edit.h"
#include "modules/led_selection_module.h"
#include "platform/file_chooser.h"
#include "script/compiler_form.h"
#include "script/mervolt.h"
#include "windows/led_fitter_params_edit_dlg.h"
#include "core/clipboard_object.h"
#include "core/run_bracket.h"
#include "platform/prompter.h"
#include "ui/clipboard_tree_view.h"
#include "ui/spec_list_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>

#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

using bench_files::LoadPace;
using program_bench::EventPasses;
using program_bench::Program;

// Fills the trees with one-point spectra (or clipboard objects) named prefix + number, as
// one bulk change.
void FillSpectra(Program& program, const std::string& prefix, int count)
{
    SpectrumTree& tree = *program.doc.GetSpectrumTree();
    const SpectrumTree::BulkChange bulk(tree);
    for (int i = 0; i < count; ++i) {
        auto* spectrum = new Spectrum;
        spectrum->SetName(prefix + std::to_string(i));
        spectrum->AddPoint(SPoint{400.0, static_cast<double>(i)});
        tree.AddInserter(spectrum);
    }
}

void FillClipboard(Program& program, int count)
{
    ClipboardTree& tree = *program.doc.GetClipboardTree();
    const ClipboardTree::BulkChange bulk(tree);
    for (int i = 0; i < count; ++i) {
        auto* object = new ClipboardObject;
        object->SetName("C" + std::to_string(i));
        tree.AddInserter(object);
    }
}

// Lets the panes lay out what the filling left.
void Settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void SendKey(QWidget& widget, int key, Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, keys);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, keys);
    QApplication::sendEvent(&widget, &release);
}

template <class View>
void Click(View& view, const QModelIndex& item, Qt::MouseButton button, Qt::KeyboardModifiers keys)
{
    view.scrollTo(item);
    const QPoint point = view.GetItemLabelRect(item).center();
    const QPoint global = view.viewport()->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, global, button, button, keys);
    QApplication::sendEvent(view.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, button, Qt::NoButton, keys);
    QApplication::sendEvent(view.viewport(), &release);
}

// CPU seconds of the whole process (every thread), for the time beside the wall time.
double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs action on a fresh program after prepare, paced from the action's start to its return
// and the events it left waiting, with "Abbrechen" pressed abortAfter into it (negative:
// never); reports the figures under what.
void MeasureAction(benchmark::State& state, const std::string& what, const std::function<void(Program&)>& prepare,
                   const std::function<void(Program&)>& action, double abortAfter = -1.0)
{
    bench_files::LoadFigures figures;
    figures.budgetMegabytes = calc::LoadBudget() / 1e6;
    for (auto _ : state) {
        Program program;
        prepare(program);
        Settle();
        LoadPace pace(abortAfter);
        const bench_files::OperationPeak peak;
        pace.Start();
        const double cpuStart = ProcessCpuSeconds();
        {
            const EventPasses passes(pace, program.frame);
            action(program);
            QCoreApplication::processEvents();
        }
        pace.End();
        state.counters["cpu_s"] = ProcessCpuSeconds() - cpuStart;
        calc::WaitForDisposals();
        // What the process still holds once the action and its freeing are done.
        state.counters["rss_after_mb"] = bench_files::StatusMegabytes("VmRSS");
        figures.loaded = true;
        figures.seconds = pace.Seconds();
        figures.stretch = pace.LongestStretch();
        figures.peakMegabytes = peak.Megabytes();
        figures.abortSeconds = pace.AbortSeconds();
        figures.abortRunSeconds = abortAfter >= 0 ? pace.Seconds() : 0.0;
        state.SetIterationTime(figures.seconds);
    }
    // No file: an empty one stands for it in the table.
    const std::string& none = bench_files::TheFiles().Get("action_no_file", [](std::ofstream&) {});
    bench_files::ReportLoad(state, "program", what, none, figures);
}

void BM_ActionDelete(benchmark::State& state)
{
    const bool clipboard = state.range(0) == 1;
    const int count = static_cast<int>(state.range(1));
    const std::string what = std::string(clipboard ? "clipboard" : "spectra") + ": delete " + std::to_string(count);
    const YesPrompter yes;
    const auto pane = [clipboard](Program& program) -> CMultiTree& {
        if (clipboard)
            return *program.frame.GetClipboardView();
        return *program.frame.GetSpecListView();
    };
    MeasureAction(
        state, what,
        [&](Program& program) {
            if (clipboard)
                FillClipboard(program, count);
            else
                FillSpectra(program, "S", count);
            // The pane orders a large level in steps after the filing: select only once it shows
            // its rows, or the selection is empty and nothing is deleted.
            while (program.frame.GetSpecListView()->IsInBulk() || program.frame.GetClipboardView()->IsInBulk())
                QCoreApplication::processEvents();
            // The selection is made before, not measured: the action is the Delete key.
            pane(program).SelectAll();
            if (static_cast<int>(pane(program).GetSelectedCount()) != count)
                state.SkipWithError("not every object selected");
        },
        [&](Program& program) { SendKey(pane(program), Qt::Key_Delete); });
    state.counters["time_limit_s"] = count > 200'000 ? 2.0 : 1.0;
}
BENCHMARK(BM_ActionDelete)
    ->Args({0, 1'000'000})->Args({0, 200'000})->Args({1, 1'000'000})->Args({1, 200'000})
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// A group of n spectra, expanded, with the caret on its first row.
void FillExpandedGroup(Program& program, int count)
{
    FillSpectra(program, "G:S", count);
    Settle();
    CSpecListView& view = *program.frame.GetSpecListView();
    const QModelIndex group = view.model()->index(0, 0);
    view.setExpanded(group, true);
    view.setCurrentIndex(view.model()->index(0, 0, group));
}

void BM_ActionDeleteGroup(benchmark::State& state)
{
    const int count = 1'000'000;
    const int kind = static_cast<int>(state.range(0));
    const char* const whats[] = {"delete a group of 1,000,000, collapsed", "delete a group of 1,000,000, expanded",
                                 "delete a Shift range of 1,000,000 in a group"};
    const YesPrompter yes;
    std::size_t left = 0;
    MeasureAction(
        state, whats[kind],
        [&](Program& program) {
            CSpecListView& view = *program.frame.GetSpecListView();
            if (kind == 0) {
                FillSpectra(program, "G:S", count);
                Settle();
            } else {
                FillExpandedGroup(program, count);
            }
            const QModelIndex group = view.model()->index(0, 0);
            if (kind < 2) {
                Click(view, group, Qt::LeftButton, Qt::NoModifier);
            } else {
                Click(view, view.model()->index(0, 0, group), Qt::LeftButton, Qt::NoModifier);
                Click(view, view.model()->index(count - 1, 0, group), Qt::LeftButton, Qt::ShiftModifier);
            }
            Settle();
            if (view.GetSelectedCount() != (kind < 2 ? 1 : count))
                state.SkipWithError("not the selection asked for");
        },
        [&](Program& program) {
            SendKey(*program.frame.GetSpecListView(), Qt::Key_Delete);
            left = program.doc.GetSpectrumTree()->GetInserters().size();
        });
    state.counters["time_limit_s"] = 2.0;
    // Spectra the deletion left: none when it went through.
    state.counters["left"] = static_cast<double>(left);
}
BENCHMARK(BM_ActionDeleteGroup)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_ActionFileNew(benchmark::State& state)
{
    MeasureAction(
        state, "Datei > Neu, group of 1,000,000 shown",
        [](Program& program) {
            FillExpandedGroup(program, 1'000'000);
            program.frame.GetSpecListView()->SelectAll();
        },
        [](Program& program) { program.doc.OnFileNew(); });
    state.counters["time_limit_s"] = 2.0;
}
BENCHMARK(BM_ActionFileNew)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_ActionRows(benchmark::State& state)
{
    const int count = 1'000'000;
    const auto row = [](CSpecListView& view, int i) { return view.model()->index(i, 0, view.model()->index(0, 0)); };
    switch (state.range(0)) {
    case 0:
        MeasureAction(
            state, "Shift+click, 1,000,000 rows",
            [&](Program& program) {
                FillExpandedGroup(program, count);
                CSpecListView& view = *program.frame.GetSpecListView();
                Click(view, row(view, 0), Qt::LeftButton, Qt::NoModifier);
                view.scrollTo(row(view, count - 1));
            },
            [&](Program& program) {
                CSpecListView& view = *program.frame.GetSpecListView();
                Click(view, row(view, count - 1), Qt::LeftButton, Qt::ShiftModifier);
            });
        break;
    case 1:
        MeasureAction(
            state, "Shift+Up, 1,000,000 selected",
            [&](Program& program) {
                FillExpandedGroup(program, count);
                CSpecListView& view = *program.frame.GetSpecListView();
                view.setCurrentIndex(row(view, count - 1));
                view.SelectAll();
            },
            [](Program& program) { SendKey(*program.frame.GetSpecListView(), Qt::Key_Up, Qt::ShiftModifier); });
        break;
    case 2:
        MeasureAction(
            state, "right click, 1,000,000 rows", [&](Program& program) { FillExpandedGroup(program, count); },
            [&](Program& program) {
                CSpecListView& view = *program.frame.GetSpecListView();
                Click(view, row(view, 10), Qt::RightButton, Qt::NoModifier);
            });
        break;
    case 3:
        MeasureAction(
            state, "Home, 1,000,000 rows",
            [&](Program& program) {
                FillExpandedGroup(program, count);
                CSpecListView& view = *program.frame.GetSpecListView();
                view.setCurrentIndex(row(view, count - 1));
            },
            [](Program& program) { SendKey(*program.frame.GetSpecListView(), Qt::Key_Home); });
        break;
    default:
        MeasureAction(
            state, "expand a group of 1,000,000",
            [&](Program& program) {
                FillSpectra(program, "G:S", count);
                Settle();
                program.frame.GetSpecListView()->setCurrentIndex(program.frame.GetSpecListView()->model()->index(0, 0));
            },
            [](Program& program) { SendKey(*program.frame.GetSpecListView(), Qt::Key_Plus); });
        break;
    }
}
BENCHMARK(BM_ActionRows)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// One spectrum of points points from 380 nm in 1 nm steps ("Quelle:S"), normalised into the
// output group "Ziel" with draws random draws onto 380 + step .. end.
void Normalize(Program& program, int draws, double step, double end)
{
    NormalizeModule module;
    module.SetModuleInterface(&program.doc);
    ns_param::Paramora& p = module.getParameters();
    p.setStringParameter("SpecDesc", "Quelle");
    p.setBoolParameter("UseTargetGroup", true);
    p.setStringParameter("TargetGroup", "Ziel");
    p.setIntParameter("RandomAnz", draws);
    p.setDoubleParameter("XStart", 380);
    p.setDoubleParameter("XEnd", end);
    p.setDoubleParameter("XStep", step);
    p.setIntParameter("IntPrec", 2);
    const RunBracket run(&program.doc);
    module.normalize();
}

void FillSource(Program& program, int points)
{
    auto* source = new Spectrum;
    source->SetName("Quelle:S");
    for (int i = 0; i < points; ++i)
        source->AddPoint(SPoint{380.0 + i, 1.0 + i % 7});
    program.doc.GetSpectrumTree()->AddInserter(source);
}

void BM_ActionNormalize(benchmark::State& state)
{
    switch (state.range(0)) {
    case 0:
        MeasureAction(
            state, "normalise, 1,000,000 draws of 301", [](Program& program) { FillSource(program, 301); },
            [](Program& program) { Normalize(program, 1'000'000, 1, 680); });
        break;
    case 1:
        MeasureAction(
            state, "normalise, 20,000 draws of 2,001", [](Program& program) { FillSource(program, 2001); },
            [](Program& program) { Normalize(program, 20'000, 1, 2380); });
        state.counters["peak_target_MB"] = 200;
        break;
    case 2:
        MeasureAction(
            state, "normalise onto 10,000,000 points", [](Program& program) { FillSource(program, 301); },
            [](Program& program) { Normalize(program, 0, 0.01, 100379.99); });
        break;
    default:
        MeasureAction(
            state, "10,000,000 points, abort 1 s", [](Program& program) { FillSource(program, 301); },
            [](Program& program) { Normalize(program, 0, 0.01, 100379.99); }, 1.0);
        break;
    }
}
BENCHMARK(BM_ActionNormalize)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// Renames the group "G" of 1,000,000 spectra to "H" as the pane's label edit does.
void BM_ActionRenameGroup(benchmark::State& state)
{
    const bool shown = state.range(0) == 1;
    MeasureAction(
        state, shown ? "rename a group of 1,000,000, shown" : "rename a group of 1,000,000",
        [&](Program& program) {
            if (shown)
                FillExpandedGroup(program, 1'000'000);
            else
                FillSpectra(program, "G:S", 1'000'000);
            Settle();
        },
        [&](Program& program) {
            SpectrumTree& tree = *program.doc.GetSpectrumTree();
            program.frame.GetSpecListView()->RenameNode(tree.GetNodeByName("G", false, false), "H");
            if (!tree.GetInserterByName("H:S999999"))
                state.SkipWithError("the group's spectra were not renamed");
        });
}
BENCHMARK(BM_ActionRenameGroup)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// "Speichern unter" of a project of 1,000,000 one-point spectra (into a temporary folder).
void BM_ActionSaveProject(benchmark::State& state)
{
    const QTemporaryDir folder;
    MeasureAction(
        state, "save a project of 1,000,000",
        [&](Program& program) {
            FillSpectra(program, "S", 1'000'000);
            while (program.frame.GetSpecListView()->IsInBulk())
                QCoreApplication::processEvents();
        },
        [&](Program& program) {
            if (!program.doc.OnSaveDocument(folder.filePath(QStringLiteral("gross.pxml"))))
                state.SkipWithError("not saved");
        });
}
BENCHMARK(BM_ActionSaveProject)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// A save module's "save" of the group "G" of 1,000,000 one-point spectra: XML (0) or tab-separated
// text (1), into a temporary folder.
void BM_ActionSaveModule(benchmark::State& state)
{
    const QTemporaryDir folder;
    const bool xml = state.range(0) == 0;
    MeasureAction(
        state, xml ? "XML save of 1,000,000" : "text save of 1,000,000",
        [&](Program& program) {
            FillSpectra(program, "G:S", 1'000'000);
            Settle();
        },
        [&](Program& program) {
            std::unique_ptr<SaveModuleBase> module;
            if (xml)
                module = std::make_unique<SaveXMLModule>();
            else
                module = std::make_unique<SaveTabbedDataModule>();
            module->SetModuleInterface(&program.doc);
            module->getParameters().setStringParameter("FileName", folder.filePath(QStringLiteral("gross.txt")).toStdString());
            module->getParameters().setStringParameter("SpecListDesc", "G:*");
            if (!module->RunSave())
                state.SkipWithError("not saved");
        });
}
BENCHMARK(BM_ActionSaveModule)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// An empty run over a selection: the run's start stores the selection text and shows its
// spectra, its end resolves the text again and shows them.
// - BM_ActionRunSelected/k/n: n one-point spectra, at the top level all selected (k = 0), in
//   one group selected as a whole ("G:*", 1), in one open group selected from its first row to
//   its last by Shift+click (2).
void BM_ActionRunSelected(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    const char* const whats[] = {"top level", "one group", "Shift range in a group"};
    const std::string what = std::string("run over selection, ") + whats[kind] + " " + std::to_string(count);
    MeasureAction(
        state, what,
        [&](Program& program) {
            FillSpectra(program, kind == 0 ? "S" : "G:S", count);
            CSpecListView& view = *program.frame.GetSpecListView();
            while (view.IsInBulk())
                QCoreApplication::processEvents();
            Settle();
            const QModelIndex group = view.model()->index(0, 0);
            if (kind == 0) {
                view.SelectAll();
            } else if (kind == 1) {
                Click(view, group, Qt::LeftButton, Qt::NoModifier);
            } else {
                view.setExpanded(group, true);
                Settle();
                Click(view, view.model()->index(0, 0, group), Qt::LeftButton, Qt::NoModifier);
                Click(view, view.model()->index(count - 1, 0, group), Qt::LeftButton, Qt::ShiftModifier);
            }
            if (program.frame.GetSpecListView()->GetSelectedCount() != (kind == 1 ? 1 : count))
                state.SkipWithError("the selection is not as meant");
        },
        [](Program& program) { const RunBracket run(&program.doc); });
    state.counters["stretch_target_s"] = 0.25;
}
BENCHMARK(BM_ActionRunSelected)
    ->Args({0, 1'000'000})->Args({0, 200'000})->Args({1, 1'000'000})->Args({2, 1'000'000})
    ->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();


// ---- The script form and the fitter-settings dialog over the program ----
// - BM_ActionScriptLine: "SKRIPT LADEN" of the script module's form, bound to the program's
//   document, on a script of one 16 MB line (refused with its line: the longest stretch).
// - BM_ActionSpeksDialog: the fitter-settings dialog of an LED module over the program:
//   "Durchsuchen" of the target set on a "Speks:" file of 200,000 one-point spectra, then OK
//   and the settings taken back, as "Parameter bearbeiten" runs it.

// The file chosen for every open.
class ChosenFile : public platform::FileChooser {
public:
    explicit ChosenFile(const std::string& file)
        : m_path(QString::fromStdString(file))
    {
        m_old = platform::SetFileChooser(this);
    }
    ~ChosenFile() override { platform::SetFileChooser(m_old); }
    QString GetSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString GetOpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return m_path; }

private:
    QString m_path;
    platform::FileChooser* m_old = nullptr;
};

void BM_ActionScriptLine(benchmark::State& state)
{
    constexpr std::size_t kBytes = std::size_t(16) << 20;
    const std::string& file = bench_files::TheFiles().Get("action_script_line", [](std::ofstream& out) {
        std::string line;
        line.reserve(kBytes + 64);
        while (line.size() < kBytes)
            line += "x = 12345; y = getSpectrum(\"A:B\"); ";
        line.resize(kBytes);
        out << line;
    });
    const ChosenFile chosen(file);
    const YesPrompter yes;
    std::unique_ptr<Mervolt> script;
    std::unique_ptr<CCompilerForm> form;
    bool refused = false;
    MeasureAction(
        state, "script form: one line of 16 MB",
        [&](Program& program) {
            script = std::make_unique<Mervolt>();
            script->SetModuleInterface(&program.doc);
            form = std::make_unique<CCompilerForm>();
            form->SetModule(script.get());
            form->InitModuleEditor();
            form->UpdateData(false);
            form->resize(900, 700);
            form->show();
        },
        [&](Program&) {
            form->findChild<QPushButton*>(QString::number(CCompilerForm::IDC_LOAD))->click();
            refused = script->getParameters().getStringParameter("SourceCode")->empty();
            form.reset();
            script.reset();
        });
    state.counters["refused"] = refused;
}
BENCHMARK(BM_ActionScriptLine)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// Runs the fitter-settings dialog without a modal loop: shown, its target set loaded, OK.
class SpeksDialogPrompter : public YesPrompter {
public:
    int RunModal(QDialog& dialog) override
    {
        auto& fitter = dynamic_cast<CLedFitterParamsEditDlg&>(dialog);
        fitter.show();
        QCoreApplication::processEvents();
        fitter.OnBnClickedBrowseTargets();
        loaded = fitter.targetSet.GetCount();
        fitter.accept();
        return fitter.result();
    }
    int loaded = 0;
};

void BM_ActionSpeksDialog(benchmark::State& state)
{
    constexpr int kSpectra = 200'000;
    const std::string& file = bench_files::TheFiles().Get("action_speks", [](std::ofstream& out) {
        out << "Speks: " << kSpectra << " 1 500 500 1\r\n";
        for (int i = 0; i < kSpectra; ++i)
            out << "S" << i << " :\r\n 1.5\r\n";
    });
    const ChosenFile chosen(file);
    SpeksDialogPrompter prompter;
    MeasureAction(
        state, "fitter settings: \"Speks:\" of 200,000 and OK", [](Program&) {},
        [&](Program& program) {
            LEDSelectionModule module;
            module.SetModuleInterface(&program.doc);
            led::EditFitterSettings(&program.frame, module);
        });
    if (prompter.loaded != kSpectra)
        state.SkipWithError("the dialog did not load every spectrum");
}
BENCHMARK(BM_ActionSpeksDialog)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithApplication(argc, argv);
}

// Switching the editor pane to another module: create a 40-field form from its run-time
// class, bind it to the module, set it up, show the values and read them back, destroy it.
// This is what a user waits for on every click in the module tree.
//
// BM_ScriptFormLoad: "SKRIPT LADEN" of the script module's form on a script of N MB of short
// lines, the form shown: time, the peak the load added, the longest stretch without events and
// the end after an abort 2 s in, beside their targets (bench_files::ReportLoad).
//
// BM_ScriptFormLongLine: "SKRIPT LADEN" on a script of one line of N MB (refused with its line,
// the editor takes lines of kLongestLine characters), the same figures.
// BM_ScriptFormSourceKey: the form shown over a module source of N characters (one line, or
// lines of the given length) until the editor holds it whole, a click into the editor, a
// character typed there, the edited text read back and the form closed: the longest of these
// stretches without events (wall and CPU time), the key, the read back and the close alone, the
// whole time and the peak.
#include "qt_bench_main.h"
#include "bench_files.h"

#include "core/module.h"
#include "core/module_editor.h"
#include "platform/file_chooser.h"
#include "platform/prompter.h"
#include "script/compiler_form.h"
#include "script/mervolt.h"
#include "script/syntax_edit.h"
#include "script/syntax_rules.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTextDocument>
#include <QKeyEvent>
#include <QMouseEvent>

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFieldsPerKind = 10; // int, double, text, check box: 40 fields

std::string FieldName(char kind, int i) { return std::string(1, kind) + std::to_string(i); }

class BenchModule : public Module {
public:
    BenchModule()
        : Module("Bench_Form")
    {
        ns_param::Paramora& p = getParameters();
        for (int i = 0; i < kFieldsPerKind; ++i) {
            p.addIntParameter(FieldName('i', i), "Ganzzahl", i, 0, 1000, i);
            p.addDoubleParameter(FieldName('d', i), "Zahl", i * 0.125, -1e6, 1e6, 0.0);
            p.addStringParameter(FieldName('s', i), "Text", "Gruppe:Spektrum " + std::to_string(i), "");
            p.addBoolParameter(FieldName('b', i), "Schalter", i % 2 == 0, false);
        }
    }
    const CRuntimeClass* GetEditorClass() override;
};

class CBenchForm : public CModuleEditor {
    DECLARE_DYNCREATE(CBenchForm)

public:
    CBenchForm()
        : CModuleEditor(1)
    {
        auto* layout = new QFormLayout(this);
        for (int i = 0; i < kFieldsPerKind; ++i) {
            m_ints.push_back(new QLineEdit(this));
            m_doubles.push_back(new QLineEdit(this));
            m_texts.push_back(new QLineEdit(this));
            m_checks.push_back(new QCheckBox("Schalter", this));
            layout->addRow("Ganzzahl", m_ints.back());
            layout->addRow("Zahl", m_doubles.back());
            layout->addRow("Text", m_texts.back());
            layout->addRow(m_checks.back());
        }
    }

    void InitModuleEditor() override
    {
        for (QLineEdit* text : m_texts)
            text->setToolTip("Spektren hierher ziehen");
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        CModuleEditor::DoDataExchange(pDX);
        ns_param::Paramora& p = GetModule()->getParameters();
        for (int i = 0; i < kFieldsPerKind; ++i) {
            int n = *p.getIntParameter(FieldName('i', i));
            DDX_Text(pDX, m_ints[i], n);
            DDV_MinMaxInt(pDX, n, 0, 1000);
            p.setIntParameter(FieldName('i', i), n);
            double d = *p.getDoubleParameter(FieldName('d', i));
            DDX_Text(pDX, m_doubles[i], d);
            p.setDoubleParameter(FieldName('d', i), d);
            std::string s = *p.getStringParameter(FieldName('s', i));
            DDX_Text(pDX, m_texts[i], s);
            p.setStringParameter(FieldName('s', i), s);
            bool b = *p.getBoolParameter(FieldName('b', i));
            DDX_Check(pDX, m_checks[i], b);
            p.setBoolParameter(FieldName('b', i), b);
        }
    }

private:
    std::vector<QLineEdit*> m_ints, m_doubles, m_texts;
    std::vector<QCheckBox*> m_checks;
};

IMPLEMENT_DYNCREATE(CBenchForm, CModuleEditor)

const CRuntimeClass* BenchModule::GetEditorClass() { return RUNTIME_CLASS(CBenchForm); }

void BM_EditorFormSwitch(benchmark::State& state)
{
    BenchModule module;
    QWidget pane;
    pane.show();
    for (auto _ : state) {
        auto* form = static_cast<CModuleEditor*>(module.GetEditorClass()->CreateObject(&pane));
        form->SetModule(&module);
        form->InitModuleEditor();
        form->UpdateData(false);
        form->show();
        if (!form->UpdateData(true))
            state.SkipWithError("exchange failed");
        delete form;
    }
}
BENCHMARK(BM_EditorFormSwitch)->Unit(benchmark::kMillisecond);

// The file chosen for every open; prompts are answered at once (the refusal's box).
class ChosenFile : public platform::FileChooser {
public:
    QString GetSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString GetOpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return path; }
    QString path;
};
class SilentPrompter : public platform::Prompter {
public:
    platform::PromptAnswer Prompt(QWidget*, const QString&, const QString&, platform::PromptIcon,
                                  platform::PromptButtons) override
    {
        return platform::PromptAnswer::Ok;
    }
};

// The program's host: every call that lets events through lets them through.
class EventHost : public bench_files::BenchHost {
public:
    bool UserWantsAbort() override
    {
        QCoreApplication::processEvents();
        return bench_files::BenchHost::UserWantsAbort();
    }
    void AddLogColorMessageV(COLORREF, const char*, va_list) override { ++lines; }
    int lines = 0; // error lines (a refusal)
};

// The form's "SKRIPT LADEN" on file, shown, with its figures.
bench_files::LoadFigures LoadIntoForm(const std::string& file, bool* refused = nullptr)
{
    ChosenFile chooser;
    chooser.path = QString::fromStdString(file);
    platform::FileChooser* previousChooser = platform::SetFileChooser(&chooser);
    SilentPrompter prompter;
    platform::Prompter* previousPrompter = platform::SetPrompter(&prompter);
    const bench_files::LoadFigures figures = bench_files::MeasureLoad([&](bench_files::LoadPace& pace) {
        EventHost host;
        host.pace = &pace;
        Mervolt script;
        script.SetModuleInterface(&host);
        CCompilerForm form;
        form.SetModule(&script);
        form.InitModuleEditor();
        form.UpdateData(false);
        form.resize(900, 700);
        form.show();
        QCoreApplication::processEvents();
        pace.Start();
        form.findChild<QPushButton*>(QString::number(CCompilerForm::IDC_LOAD))->click();
        QCoreApplication::processEvents();
        pace.End();
        if (refused)
            *refused = host.lines > 0;
        return !script.getParameters().getStringParameter("SourceCode")->empty();
    });
    platform::SetPrompter(previousPrompter);
    platform::SetFileChooser(previousChooser);
    return figures;
}

void BM_ScriptFormLoad(benchmark::State& state)
{
    const long megabytes = state.range(0);
    const std::string& file =
        bench_files::TheFiles().Get("script_form" + std::to_string(megabytes), [megabytes](std::ofstream& out) {
            const std::string line = "x = 12345; // gr\xfcn \xc3\xa4\r\n";
            for (long written = 0; written < megabytes * 1'000'000; written += static_cast<long>(line.size()))
                out << line;
        });
    bench_files::LoadFigures figures;
    for (auto _ : state) {
        figures = LoadIntoForm(file);
        state.SetIterationTime(figures.seconds);
    }
    bench_files::ReportLoad(state, "script form", std::to_string(megabytes) + " MB of short lines", file, figures);
}
BENCHMARK(BM_ScriptFormLoad)->Arg(4)->Arg(20)->Arg(80)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(1)
    ->UseManualTime();

// n bytes of script: one line, or lines of lineLength bytes with their line feed.
std::string OneLine(std::size_t n, std::size_t lineLength = 0)
{
    std::string line;
    line.reserve(n + 16);
    while (line.size() < n)
        line += "x = 12345; y = getSpectrum(\"A:B\"); ";
    line.resize(n);
    if (lineLength)
        for (std::size_t at = lineLength - 1; at < n; at += lineLength)
            line[at] = '\n';
    return line;
}

void BM_ScriptFormLongLine(benchmark::State& state)
{
    const long megabytes = state.range(0);
    const std::string& file = bench_files::TheFiles().Get(
        "script_line" + std::to_string(megabytes),
        [megabytes](std::ofstream& out) { out << OneLine(static_cast<std::size_t>(megabytes) << 20); });
    bench_files::LoadFigures figures;
    bool refused = false;
    for (auto _ : state) {
        figures = LoadIntoForm(file, &refused);
        state.SetIterationTime(figures.seconds);
    }
    state.counters["refused"] = refused;
    bench_files::ReportLoad(state, "script form", "one line of " + std::to_string(megabytes) + " MB" +
                                                      (refused ? " (refused)" : ""),
                            file, figures);
}
BENCHMARK(BM_ScriptFormLongLine)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(1)
    ->UseManualTime();

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_ScriptFormSourceKey(benchmark::State& state)
{
    const auto characters = static_cast<std::size_t>(state.range(0));
    const auto lineLength = static_cast<std::size_t>(state.range(1));
    using Clock = std::chrono::steady_clock;
    double longest = 0, longestCpu = 0, seconds = 0, peak = 0, key = 0, back = 0, closed = 0, closeStep = 0;
    for (auto _ : state) {
        EventHost host;
        Mervolt script;
        script.SetModuleInterface(&host);
        script.getParameters().setStringParameter("SourceCode", OneLine(characters, lineLength));
        longest = longestCpu = 0;
        const bench_files::OperationPeak operation;
        const Clock::time_point start = Clock::now();
        // Each step is one pass of the window's events: its wall and CPU time.
        const auto step = [&](auto&& action) {
            const Clock::time_point t = Clock::now();
            const double cpu = CpuSeconds();
            action();
            QCoreApplication::processEvents();
            longest = std::max(longest, std::chrono::duration<double>(Clock::now() - t).count());
            longestCpu = std::max(longestCpu, CpuSeconds() - cpu);
        };
        auto owned = std::make_unique<CCompilerForm>();
        CCompilerForm& form = *owned;
        form.SetModule(&script);
        step([&] {
            form.InitModuleEditor();
            form.resize(900, 700);
            form.show();
        });
        CSyntaxEdit* edit = form.GetEdit();
        // A large source stands whole after some passes of events.
        while (edit->FillingLater())
            step([] {});
        step([&] {
            const QPointF at(200, 8);
            const QPointF global = edit->viewport()->mapToGlobal(at);
            QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, {});
            QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, {}, {});
            QCoreApplication::sendEvent(edit->viewport(), &press);
            QCoreApplication::sendEvent(edit->viewport(), &release);
        });
        const Clock::time_point typed = Clock::now();
        step([&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, {}, QStringLiteral("a"));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, {}, QStringLiteral("a"));
            QCoreApplication::sendEvent(edit, &press);
            QCoreApplication::sendEvent(edit, &release);
            edit->viewport()->repaint();
        });
        key = std::chrono::duration<double>(Clock::now() - typed).count();
        // Leaving the form (or running the script) reads the edited text back.
        const Clock::time_point leaving = Clock::now();
        step([&] { form.UpdateData(true); });
        back = std::chrono::duration<double>(Clock::now() - leaving).count();
        // Closing the form: what the editor held is freed, with events passing.
        const Clock::time_point closing = Clock::now();
        step([&] { owned.reset(); });
        closeStep = std::chrono::duration<double>(Clock::now() - closing).count();
        while (!QCoreApplication::instance()->findChildren<QTextDocument*>().isEmpty())
            step([] {});
        closed = std::chrono::duration<double>(Clock::now() - closing).count();
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        peak = operation.Megabytes();
        state.SetIterationTime(seconds);
    }
    state.counters["stretch_s"] = longest;
    state.counters["stretch_cpu_s"] = longestCpu;
    state.counters["key_s"] = key;
    state.counters["back_s"] = back;
    state.counters["closed_s"] = closed;
    state.counters["close_step_s"] = closeStep;
    state.counters["time_s"] = seconds;
    state.counters["peak_MB"] = peak;
    std::printf("script form, a source of %zu characters in %s shown, clicked and typed into: longest stretch "
                "%.3f s (CPU %.3f s), key %.3f s, edited text read back %.3f s, closed in %.3f s (first step %.3f s), all %.3f s, peak %.0f MB\n",
                characters, lineLength ? ("lines of " + std::to_string(lineLength)).c_str() : "one line", longest,
                longestCpu, key, back, closed, closeStep, seconds, peak);
}
// {characters, line length (0: one line)}
BENCHMARK(BM_ScriptFormSourceKey)
    ->Args({script::kLongestLine, 0})
    ->Args({4 << 20, 0})
    ->Args({16 << 20, 0})
    ->Args({4 << 20, 40})
    ->Args({20 << 20, 40})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

} // namespace

int main(int argc, char** argv) { return RunBenchmarksWithApplication(argc, argv); }

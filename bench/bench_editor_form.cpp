// Switching the editor pane to another module: create a 40-field form from its run-time
// class, bind it to the module, set it up, show the values and read them back, destroy it.
// This is what a user waits for on every click in the module tree.
//
// BM_ScriptFormLoad: "SKRIPT LADEN" of the script module's form on a script of N MB of short
// lines, the form shown: time, the peak the load added, the longest stretch without events and
// the end after an abort 2 s in, beside their targets (bench_files::ReportLoad).
#include "qt_bench_main.h"
#include "bench_files.h"

#include "core/module.h"
#include "core/module_editor.h"
#include "platform/file_chooser.h"
#include "platform/prompter.h"
#include "script/compiler_form.h"
#include "script/mervolt.h"
#include "script/syntax_edit.h"

#include <QCoreApplication>
#include <QPushButton>

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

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
};

void BM_ScriptFormLoad(benchmark::State& state)
{
    const long megabytes = state.range(0);
    const std::string& file =
        bench_files::TheFiles().Get("script_form" + std::to_string(megabytes), [megabytes](std::ofstream& out) {
            const std::string line = "x = 12345; // gr\xfcn \xc3\xa4\r\n";
            for (long written = 0; written < megabytes * 1'000'000; written += static_cast<long>(line.size()))
                out << line;
        });
    ChosenFile chooser;
    chooser.path = QString::fromStdString(file);
    platform::FileChooser* previousChooser = platform::SetFileChooser(&chooser);
    SilentPrompter prompter;
    platform::Prompter* previousPrompter = platform::SetPrompter(&prompter);
    bench_files::LoadFigures figures;
    for (auto _ : state) {
        figures = bench_files::MeasureLoad([&](bench_files::LoadPace& pace) {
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
            return !script.getParameters().getStringParameter("SourceCode")->empty();
        });
        state.SetIterationTime(figures.seconds);
    }
    bench_files::ReportLoad(state, "script form", std::to_string(megabytes) + " MB of short lines", file, figures);
    platform::SetPrompter(previousPrompter);
    platform::SetFileChooser(previousChooser);
}
BENCHMARK(BM_ScriptFormLoad)->Arg(4)->Arg(20)->Arg(80)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(1)
    ->UseManualTime();

} // namespace

int main(int argc, char** argv) { return RunBenchmarksWithApplication(argc, argv); }

// The handlers of the forms of the loaded plug-ins, as the user reaches them: after a refused
// entry, and with the form closed while its run goes.
#include "core/module.h"
#include "core/module_editor.h"
#include "platform/runtime_class.h"

#include "plugin_forms.h"
#include "support/fake_file_chooser.h"
#include "support/fake_prompter.h"
#include "support/form_fields.h"
#include "support/plugin_suite.h"
#include "support/recording_host.h"

#include <paramora/parameter_types.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdarg>
#include <memory>
#include <string>

namespace {

// A refused entry: the message is told, and then the handler either goes on with the fields
// taken before the refused one, or stops with nothing taken, each form as its design says.
// Every case types a field taken before the refused one, the refused entry and a field behind
// it, then presses the handler's button (or Enter in its field).
struct Entry {
    int id;
    const char* text;
    const char* parameter;
};

// How the handler goes on after the message.
enum class After {
    Goes,  // with the fields taken before the refused one
    Stops, // nothing taken, nothing run
};

struct Case {
    const char* form;
    const char* module; // menu path
    Entry before;
    Entry refused;
    Entry behind; // id 0: none
    int button;   // clicked; a negative id: Enter in that field
    After after;
};

const Case kCases[] = {
    // The LED forms run as far as the fields were taken.
    {"random spectra, step", "LED:Zu|falls|spek|tren", {6638, "400", "XStart"}, {6640, "0.001", "XStep"},
     {6670, "0.7", "MinLightnessFact"}, 6668, After::Goes},
    {"LED selection, proposals", "LED:LED-Aus|wahl", {6645, "Ziel", "TargetSpecs"}, {6649, "4,5", "ProposalCount"},
     {6653, "In", "LEDsDesc"}, 6647, After::Goes},
    {"light source, count", "LED:Be|leuch|tungs|quel|le", {6681, "COM7", "COMPort"}, {6689, "x", "SpecCount"},
     {6690, "500", "MeasureInterval"}, 6687, After::Goes},
    {"LED parameters, end", "LED:LED-|Pa|ra|me|ter er|zeu|gen", {6638, "400", "XStart"}, {6639, "abc", "XEnd"},
     {6702, "40", "FWHM"}, 6701, After::Goes},
    {"LED spectra, step", "LED:LED-|Spek|tren er|zeu|gen", {6638, "400", "XStart"}, {6640, "0.001", "XStep"},
     {6642, "350", "ModelTemperature"}, 6641, After::Goes},
    // Enter in the reference field reads the fields and takes the reference's grid all the same.
    {"normalising, Enter in the reference", "Spek|tren-|Arith|me|tik:Norma|li|sie|ren/Modi|fi|zie|ren",
     {2026, "Ref", "RefSpecDesc"}, {2007, "0", "XStep"}, {2084, "3", "SigOffset"}, -2026, After::Goes},
    // The training's rule is saved after a refused entry too.
    {"training, save", "Spek|tren-|Arith|me|tik:Su|per|re|so|lu|tion:Spek|tra|le Ka|li|brie|rung durch|fueh|ren",
     {14016, "Ergebnis", "TargetGroup"}, {2093, "2", "RegGauss"}, {2073, "0.5", "MSEStop"}, 20013, After::Goes},
    // The calculation forms' run buttons stop.
    {"normalising, run", "Spek|tren-|Arith|me|tik:Norma|li|sie|ren/Modi|fi|zie|ren", {2002, "G", "TargetGroup"},
     {2007, "0", "XStep"}, {2084, "3", "SigOffset"}, 2013, After::Stops},
    {"Planck, step", "Spek|tren-|Arith|me|tik:Da|ten|mo|del|le:Planck-|Ver|tei|lung be|rech|nen",
     {2034, "3000", "Temperature"}, {2040, "0", "XStep"}, {0, nullptr, nullptr}, 2044, After::Stops},
    {"filter, steps", "Spek|tren-|Arith|me|tik:Spek|tren fil|tern", {15016, "G", "SpecGroup"},
     {2103, "x", "AMISteps"}, {0, nullptr, nullptr}, 15022, After::Stops},
    {"training, run", "Spek|tren-|Arith|me|tik:Su|per|re|so|lu|tion:Spek|tra|le Ka|li|brie|rung durch|fueh|ren",
     {14016, "Lauf", "TargetGroup"}, {2093, "2", "RegGauss"}, {2073, "0.5", "MSEStop"}, 2030, After::Stops},
    {"test, range", "Spek|tren-|Arith|me|tik:Su|per|re|so|lu|tion:Spek|tra|le Ka|li|brie|rung tes|ten",
     {14016, "G", "TargetGroup"}, {2071, "20000000", "RangeOfValueMin"}, {2080, "5", "RangeOfValueMax"}, 2050,
     After::Stops},
    {"algebraic selection, count", "Spek|tren-|Arith|me|tik:Al|ge|brai|sche Spek|tren|aus|wahl durch|fu|ehren",
     {14004, "G", "TargetGroup"}, {14006, "x", "SpecCount"}, {0, nullptr, nullptr}, 14001, After::Stops},
    {"integral-variance selection, count",
     "Mul|ti|spek|tra|le Sen|so|ren:Spek|tral-|tech|no|lo|gi|sche Sen|sor|kon|fi|gu|ra|tion be|stim|men",
     {15004, "G", "SpecGroup"}, {15002, "x", "SpecCount"}, {20019, "7", "EvoSpzCount"}, 15011, After::Stops},
};

// The edit behind a field id: the field itself, or the edit inside a spin field.
QLineEdit* EditOf(QWidget* form, int id)
{
    auto* field = form->findChild<QWidget*>(QString::number(id));
    if (!field)
        return nullptr;
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        return edit;
    return field->findChild<QLineEdit*>();
}

// A host that closes the form at the run's first report (a log line, the bar, the status
// text, the abort poll), as the program's events may close it while the run goes.
class ClosingHost : public RecordingHost {
public:
    void AddLogMessageV(const char* format, va_list args) override
    {
        RecordingHost::AddLogMessageV(format, args);
        Close();
    }
    void AddLogColorMessageV(COLORREF colour, const char* format, va_list args) override
    {
        RecordingHost::AddLogColorMessageV(colour, format, args);
        Close();
    }
    void SetProgressBarPercentage(double percent) override
    {
        RecordingHost::SetProgressBarPercentage(percent);
        Close();
    }
    void SetStatusText(const std::string& text) override
    {
        RecordingHost::SetStatusText(text);
        Close();
    }
    bool UserWantsAbort() override
    {
        Close();
        return RecordingHost::UserWantsAbort();
    }

    QPointer<QWidget> closing; // the form to close, once
    bool closed = false;

private:
    void Close()
    {
        if (closing) {
            closed = true;
            delete closing.data();
        }
    }
};

std::string ValueOf(const ns_param::Paramora& p, const char* name)
{
    const ns_param::BaseParameterType* parameter = p.getParameter(name);
    return parameter ? parameter->getValueText('.') : "(no parameter)";
}

class FormHandlers : public test_support::PluginSuite<::testing::Test> {
protected:
    // The module at path, with the modules of every loaded plug-in in the host's tree.
    Module* ModuleAt(const std::string& path)
    {
        if (!m_built) {
            m_built = true;
            plugin_forms::AddModulesOf(*s_libraries, host);
        }
        return host.modules.GetInserter(path);
    }

    FakePrompter prompter;
    FakeFileChooser files; // no dialog blocks a test: every file request is cancelled
    ClosingHost host;

private:
    bool m_built = false;
};

TEST_F(FormHandlers, AfterARefusedEntryGoOnOrStopAsTheFormsDesignSays)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.form);
        Module* module = ModuleAt(c.module);
        ASSERT_NE(module, nullptr) << c.module;
        ns_param::Paramora& p = module->getParameters();
        const std::string before = ValueOf(p, c.before.parameter);
        const std::string refused = ValueOf(p, c.refused.parameter);
        const std::string behind = c.behind.id ? ValueOf(p, c.behind.parameter) : std::string();

        std::unique_ptr<QWidget> widget(module->GetEditorClass()->CreateObject(nullptr));
        auto* form = dynamic_cast<CModuleEditor*>(widget.get());
        ASSERT_NE(form, nullptr);
        form->SetModule(module);
        form->InitModuleEditor();
        form->UpdateData(false);
        for (const Entry& e : {c.before, c.refused, c.behind}) {
            if (!e.id)
                continue;
            QLineEdit* edit = EditOf(form, e.id);
            ASSERT_NE(edit, nullptr) << e.id;
            edit->setText(QString::fromUtf8(e.text));
        }
        ASSERT_NE(ValueOf(p, c.before.parameter), c.before.text) << "the case must type a new value";
        prompter.shown.clear();
        host.calls.clear();
        host.log.clear();
        if (c.button > 0) {
            auto* button = test_forms::Field<QPushButton>(form, c.button);
            ASSERT_NE(button, nullptr);
            button->click();
        } else {
            QLineEdit* edit = EditOf(form, -c.button);
            ASSERT_NE(edit, nullptr);
            emit edit->returnPressed();
        }

        ASSERT_EQ(prompter.shown.size(), 1u) << "the refused entry is told once";
        const bool wentOn = test_forms::Count(host.calls, "StartCalculation") > 0 || !host.log.empty();
        EXPECT_EQ(wentOn, c.after == After::Goes) << "the handler's work after the message";
        EXPECT_EQ(ValueOf(p, c.before.parameter), c.after == After::Goes ? std::string(c.before.text) : before)
            << c.before.parameter << ", typed before the refused entry";
        EXPECT_EQ(ValueOf(p, c.refused.parameter), refused) << c.refused.parameter << " is not taken";
        if (c.behind.id) {
            EXPECT_EQ(ValueOf(p, c.behind.parameter), behind) << c.behind.parameter << ", typed behind it";
        }
        EXPECT_EQ(test_forms::Count(host.calls, "StartCalculation"), test_forms::Count(host.calls, "EndCalculation"));
    }
}

// Every run button, pressed with the form closed at the run's first report: the handler
// touches nothing of the form afterwards and the calculation ends.
TEST_F(FormHandlers, AFormClosedWhileItsRunGoesIsLeftAlone)
{
    const struct {
        const char* form;
        const char* module;
        int button;
        const char* source = nullptr; // a script for the script module
    } cases[] = {
        {"recolouring", "Spek|tren-|Attri|bu|tier|ung:Spek|tren nach Na|men|vor|lage neu ein|faer|ben", 2013},
        {"normalising", "Spek|tren-|Arith|me|tik:Norma|li|sie|ren/Modi|fi|zie|ren", 2013},
        {"filter", "Spek|tren-|Arith|me|tik:Spek|tren fil|tern", 15022},
        {"Planck", "Spek|tren-|Arith|me|tik:Da|ten|mo|del|le:Planck-|Ver|tei|lung be|rech|nen", 2044},
        {"point arithmetic", "Spek|tren-|Arith|me|tik:Spek|tra|le Punkt|ver|knuep|fung an|wen|den", 2044},
        {"algebraic spectrum selection",
         "Spek|tren-|Arith|me|tik:Al|ge|brai|sche Spek|tren|aus|wahl durch|fu|ehren", 14001},
        {"algebraic sensor selection",
         "Mul|ti|spek|tra|le Sen|so|ren:Spek|tral-|al|ge|brai|sche Sen|sor|kon|fi|gu|ra|tion be|stim|men", 14001},
        {"integral-variance selection",
         "Mul|ti|spek|tra|le Sen|so|ren:Spek|tral-|tech|no|lo|gi|sche Sen|sor|kon|fi|gu|ra|tion be|stim|men", 15011},
        {"training", "Spek|tren-|Arith|me|tik:Su|per|re|so|lu|tion:Spek|tra|le Ka|li|brie|rung durch|fueh|ren", 2030},
        {"test", "Spek|tren-|Arith|me|tik:Su|per|re|so|lu|tion:Spek|tra|le Ka|li|brie|rung tes|ten", 2050},
        {"colour values", "Farb|me|trik:Farb|werte be|rech|nen", 18004},
        {"LED parameters", "LED:LED-|Pa|ra|me|ter er|zeu|gen", 6701},
        {"LED spectra", "LED:LED-|Spek|tren er|zeu|gen", 6641},
        {"fitting", "LED:Kon|ti|nu|ier|li|ches Fit|ting", 6679},
        {"light source", "LED:Be|leuch|tungs|quel|le", 6687},
        {"C source", "LED:C-Quell|text-Ex|port", 6696},
        {"lightness", "LED:Hel|lig|kei|ten be|rech|nen", 6663},
        {"random spectra", "LED:Zu|falls|spek|tren", 6668},
        {"LED selection", "LED:LED-Aus|wahl", 6647},
        {"script", "Spek|tren-|Arith|me|tik:Spek|tren-|Com|pi|ler", 1001, "msgOut(\"Hallo\");"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        Module* module = ModuleAt(c.module);
        ASSERT_NE(module, nullptr) << c.module;
        if (c.source)
            module->getParameters().setStringParameter("SourceCode", c.source);
        auto* form = dynamic_cast<CModuleEditor*>(module->GetEditorClass()->CreateObject(nullptr));
        ASSERT_NE(form, nullptr);
        form->SetModule(module);
        form->InitModuleEditor();
        form->UpdateData(false);
        auto* button = test_forms::Field<QPushButton>(form, c.button);
        ASSERT_NE(button, nullptr);
        host.calls.clear();
        host.closed = false;
        host.closing = form;
        button->click();
        EXPECT_TRUE(host.closed) << "the run reported nothing";
        delete host.closing.data();
        EXPECT_EQ(test_forms::Count(host.calls, "StartCalculation"), 1);
        EXPECT_EQ(test_forms::Count(host.calls, "EndCalculation"), 1);
    }
}

} // namespace

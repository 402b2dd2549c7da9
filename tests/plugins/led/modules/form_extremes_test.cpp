// Every number field of the LED forms and of the fitter-settings dialog, at the extremes the
// form takes and just beyond them, typed into the real form and run by its button. What the
// form takes, the run takes: it never answers with the range line. What lies beyond, the form
// refuses with its message, and the run that follows (these forms run as far as their fields
// were taken) refuses nothing either, as the refused value is not stored.
#include "plugins/led/modules/device/device_fixture.h"

#include "modules/device/lumiref_comm_module.h"
#include "modules/led_continuous_fitting_module.h"
#include "modules/led_random_specs_module.h"
#include "modules/led_selection_module.h"
#include "modules/led_specs_create_module.h"
#include "modules/multi_led_create_module.h"

#include "core/module_editor.h"
#include "support/fake_prompter.h"
#include "support/form_fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using test_forms::Count;
using test_forms::Field;

// The doubles' extremes as a user types them.
constexpr char kMax[] = "1.7976931348623157e308";
constexpr char kLowest[] = "-1.7976931348623157e308";

enum class Form { MultiED, MultiLED, ESpecs, Specs, Random, Selection, Fitting, LightSource };

// A text typed into the control of that id; a check box or combo box takes "1"/"0" or the
// index.
struct Typed {
    int id;
    const char* text;
};

struct Case {
    const char* what;
    Form form;
    std::vector<Typed> fields;  // into the form
    std::vector<Typed> dialog;  // into the fitter-settings dialog, opened by "Parameter bearbeiten"
    const char* refusal;        // the start of the form's message; null: every field is taken
    bool abort = false;         // the user aborts at once (a run without end otherwise)
};

// Form ids (the layouts' own numbers).
enum : int {
    // Parameter generation (both twins).
    kGenStart = 6638, kGenEnd = 6639, kGenCount = 6650, kGenFwhm = 6702, kGenMeta = 6717, kGenCreate = 6701,
    // Spectra (both twins).
    kSpStart = 6638, kSpEnd = 6639, kSpStep = 6640, kSpTemperature = 6642, kSpCreate = 6641,
    // Random spectra.
    kRsCount = 6667, kRsStart = 6638, kRsEnd = 6639, kRsStep = 6640, kRsMinFactor = 6670, kRsMaxFactor = 6671,
    kRsMinTemperature = 6672, kRsMaxTemperature = 6673, kRsCalculate = 6668,
    // Selection.
    kSelLeds = 6650, kSelProposals = 6649, kSelIterations = 6648, kSelStart = 6647,
    // Fitting.
    kFitCalculate = 6679,
    // Both fitter forms.
    kSettings = 6709,
    // Light source.
    kLsCount = 6689, kLsIndex = 6714, kLsInterval = 6690, kLsCreate = 6687,
    // Fitter-settings dialog.
    kDlgIterations = 6621, kDlgGradient = 6604, kDlgValue = 6605, kDlgMinStep = 6607, kDlgMaxStep = 6609,
    kDlgUp = 6611, kDlgDown = 6613, kDlgKUp = 6601, kDlgKDown = 6602, kDlgConvergence = 6615,
    kDlgSteps = 6617, kDlgFunction = 6619, kDlgParam = 6631, kDlgOk = 1,
};

// The settings dialog at its lowest and at its highest values (a combo box takes the index).
const std::vector<Typed> kDialogLowest = {
    {kDlgIterations, "1"}, {kDlgGradient, "1e-307"}, {kDlgValue, kLowest}, {kDlgMinStep, "1e-12"},
    {kDlgMaxStep, "1e-12"}, {kDlgUp, "1.1111111"}, {kDlgDown, "0.1"}, {kDlgKUp, "1e-12"}, {kDlgKDown, "1e-12"},
    {kDlgConvergence, "0"}, {kDlgSteps, "1"}, {kDlgFunction, "2"}, {kDlgParam, kLowest}};
const std::vector<Typed> kDialogHighest = {
    {kDlgIterations, "2147483647"}, {kDlgGradient, "1e308"}, {kDlgValue, kMax}, {kDlgMinStep, "1e100"},
    {kDlgMaxStep, "1e308"}, {kDlgUp, "10"}, {kDlgDown, "0.9"}, {kDlgKUp, "1e100"}, {kDlgKDown, "1e100"},
    {kDlgConvergence, "1"}, {kDlgSteps, "100"}, {kDlgFunction, "4"}, {kDlgParam, kMax}};

const char kNumberBetween[] = "Bitte geben Sie eine Zahl zwischen ";
const char kFrom0[] = "Bitte geben Sie eine Zahl zwischen 0 und";
const char kFrom0To1e99[] = "Bitte geben Sie eine Zahl zwischen 0 und 1e+99 ein.";
const char kCountFrom1[] = "Bitte geben Sie eine ganze Zahl zwischen 1 und 2147483647 ein.";

// Each count of the selection at 1.
const std::vector<Typed> kSmallSelection = {{kSelLeds, "1"}, {kSelProposals, "1"}, {kSelIterations, "1"}};

std::vector<Case> Cases()
{
    return {
        // Parameter generation: wavelengths and width from 0; within int range in nm with
        // the names' metadata; a count below 1 has the run's own line; a greyed end (one
        // record) is not read and not checked.
        {"generation at 0", Form::MultiED,
         {{kGenStart, "0"}, {kGenEnd, "0"}, {kGenCount, "2"}, {kGenFwhm, "0"}}, {}, nullptr},
        {"generation at the largest doubles", Form::MultiLED,
         {{kGenStart, kMax}, {kGenEnd, kMax}, {kGenCount, "2"}, {kGenFwhm, kMax}}, {}, nullptr},
        {"generation, names with metadata at their largest", Form::MultiED,
         {{kGenMeta, "1"}, {kGenStart, "1.9e9"}, {kGenEnd, "1.9e9"}, {kGenCount, "2"}, {kGenFwhm, "1.9e9"}},
         {}, nullptr},
        {"generation, one record with a greyed negative end", Form::MultiLED,
         {{kGenCount, "1"}, {kGenEnd, "-5"}}, {}, nullptr},
        {"generation, no record", Form::MultiED, {{kGenCount, "0"}}, {}, nullptr},
        {"generation, negative start", Form::MultiED, {{kGenStart, "-1"}}, {}, kFrom0},
        {"generation, negative end", Form::MultiLED, {{kGenEnd, "-0.5"}}, {}, kFrom0},
        {"generation, negative width", Form::MultiLED, {{kGenFwhm, "-30"}}, {}, kFrom0},
        {"generation, metadata beyond int range", Form::MultiED, {{kGenMeta, "1"}, {kGenEnd, "2e9"}}, {},
         "Bitte geben Sie eine Zahl zwischen 0 und 1900000000 ein."},

        // Spectra: from 0 to 1e99, the end not before the start, a step from 0.01 and no
        // finer than a grid of 10^7 points, a temperature from 0 to 1e99.
        {"spectra at 0", Form::Specs,
         {{kSpStart, "0"}, {kSpEnd, "0"}, {kSpStep, "0.01"}, {kSpTemperature, "0"}}, {}, nullptr},
        {"spectra at their largest", Form::ESpecs,
         {{kSpStart, "1e99"}, {kSpEnd, "1e99"}, {kSpStep, kMax}, {kSpTemperature, "1e99"}}, {}, nullptr},
        {"spectra, negative start", Form::Specs, {{kSpStart, "-2"}}, {}, kFrom0To1e99},
        {"spectra, start beyond 1e99", Form::ESpecs, {{kSpStart, "2e99"}}, {}, kFrom0To1e99},
        {"spectra, end before the start", Form::Specs, {{kSpStart, "500"}, {kSpEnd, "499"}}, {},
         "Bitte geben Sie eine Zahl zwischen 500 und 1e+99 ein."},
        {"spectra, more than 10^7 points", Form::ESpecs, {{kSpStart, "0"}, {kSpEnd, "2e5"}, {kSpStep, "0.02"}}, {},
         "Bitte geben Sie eine Zahl zwischen 0.02000000"},
        {"spectra, negative temperature", Form::Specs, {{kSpTemperature, "-1"}}, {},
         kFrom0To1e99},

        // Random spectra: any count (none or fewer gives empty sets), any start, an end from
        // the start, a step from 0.01 and no finer than 10^7 points, draw bounds whose span
        // is a finite number.
        {"random spectra at the lowest", Form::Random,
         {{kRsCount, "-2147483648"}, {kRsStart, kLowest}, {kRsEnd, kLowest}, {kRsStep, "0.01"},
          {kRsMinFactor, kLowest}, {kRsMaxFactor, kLowest}, {kRsMinTemperature, kLowest}, {kRsMaxTemperature, kLowest}},
         {}, nullptr},
        {"random spectra at the highest", Form::Random,
         {{kRsCount, "2"}, {kRsStart, kMax}, {kRsEnd, kMax}, {kRsStep, kMax},
          {kRsMinFactor, kMax}, {kRsMaxFactor, kMax}, {kRsMinTemperature, kMax}, {kRsMaxTemperature, kMax}},
         {}, nullptr},
        {"random spectra, the widest spans", Form::Random,
         {{kRsCount, "1"}, {kRsStart, "380"}, {kRsEnd, "400"}, {kRsStep, "10"}, {kRsMinFactor, "-1e308"},
          {kRsMaxFactor, "7e307"}, {kRsMinTemperature, "1e308"}, {kRsMaxTemperature, "-7e307"}},
         {}, nullptr},
        {"random spectra, no spectrum", Form::Random, {{kRsCount, "0"}}, {}, nullptr},
        {"random spectra, end before the start", Form::Random, {{kRsStart, "400"}, {kRsEnd, "399.5"}}, {},
         "Bitte geben Sie eine Zahl zwischen 400 und"},
        {"random spectra, more than 10^7 points", Form::Random, {{kRsStart, "0"}, {kRsEnd, "2e5"}, {kRsStep, "0.02"}},
         {}, "Bitte geben Sie eine Zahl zwischen 0.02000000"},
        {"random spectra, a factor span beyond the doubles", Form::Random,
         {{kRsMinFactor, "-1e308"}, {kRsMaxFactor, "1e308"}}, {}, kNumberBetween},
        {"random spectra, a temperature span beyond the doubles", Form::Random,
         {{kRsMinTemperature, "1e308"}, {kRsMaxTemperature, "-1e308"}}, {}, kNumberBetween},

        // Selection: every count from 1 (the largest runs until the user aborts).
        {"selection at 1", Form::Selection, kSmallSelection, {}, nullptr},
        {"selection, generations without end", Form::Selection,
         {{kSelLeds, "1"}, {kSelProposals, "2"}, {kSelIterations, "2147483647"}}, {}, nullptr, true},
        {"selection, more LEDs than candidates", Form::Selection, {{kSelLeds, "2147483647"}}, {}, nullptr},
        {"selection, no LED", Form::Selection, {{kSelLeds, "0"}}, {}, kCountFrom1},
        {"selection, no proposal", Form::Selection, {{kSelProposals, "-1"}}, {},
         kCountFrom1},
        {"selection, no generation", Form::Selection, {{kSelIterations, "0"}}, {},
         kCountFrom1},

        // The fitter settings, through both forms that edit them.
        {"fitting, settings at their lowest", Form::Fitting, {}, kDialogLowest, nullptr},
        {"fitting, settings at their highest", Form::Fitting, {}, kDialogHighest, nullptr, true},
        {"selection, settings at their lowest", Form::Selection, kSmallSelection, kDialogLowest, nullptr},
        {"selection, settings at their highest", Form::Selection, kSmallSelection, kDialogHighest, nullptr, true},
        {"fitting, no iteration", Form::Fitting, {}, {{kDlgIterations, "0"}},
         kCountFrom1},
        {"selection, damping offset below 1e-12", Form::Selection, {}, {{kDlgKDown, "1e-13"}},
         "Bitte geben Sie eine Zahl zwischen 1e-12 und 1e+100 ein."},

        // Light source: any count (none or fewer records no sample), any LED (clamped), a
        // pause from 0 ms.
        {"light source, no sample", Form::LightSource, {{kLsCount, "0"}, {kLsInterval, "50"}}, {}, nullptr},
        {"light source at the lowest", Form::LightSource,
         {{kLsCount, "-2147483648"}, {kLsIndex, "-2147483648"}, {kLsInterval, "0"}}, {}, nullptr},
        {"light source, two samples without a pause", Form::LightSource, {{kLsCount, "2"}, {kLsInterval, "0"}}, {},
         nullptr},
        {"light source at the highest", Form::LightSource,
         {{kLsCount, "2147483647"}, {kLsIndex, "2147483647"}, {kLsInterval, "2147483647"}}, {}, nullptr, true},
        {"light source, negative pause", Form::LightSource, {{kLsInterval, "-1"}}, {},
         "Bitte geben Sie eine ganze Zahl zwischen 0 und 2147483647 ein."},
    };
}

// Types text into the control of that id below parent.
void Type(QWidget* parent, const Typed& t)
{
    auto* widget = Field<QWidget>(parent, t.id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(QString::fromLatin1(t.text));
    else if (auto* box = qobject_cast<QCheckBox*>(widget))
        box->setChecked(std::string(t.text) == "1");
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        combo->setCurrentIndex(std::stoi(t.text));
}

// The names of the range lines in the log.
std::vector<std::string> RangeLines(const std::vector<std::string>& log)
{
    std::vector<std::string> lines;
    for (const std::string& line : log)
        if (line.find("liegt außerhalb des zulässigen Bereichs") != std::string::npos)
            lines.push_back(line);
    return lines;
}

class FormExtremesTest : public led_test::ModulesTest {
protected:
    FormExtremesTest()
    {
        for (int k = 0; k < 4; ++k)
            AddObject("LEDs:L" + std::to_string(k), {{"Name", "L" + std::to_string(k)},
                                                      {"SpectralModel", "GaussianLEDModel"},
                                                      {"PeakWavelength", std::to_string(0.45 + 0.05 * k)},
                                                      {"FWHM", "0.03"}});
        AddCurve("Ziel:A", 380, 10, 41, [](double x) { return std::exp(-std::pow((x - 500) / 40, 2)); });
        AddCurve("Ziel:B", 380, 10, 41, [](double x) { return std::exp(-std::pow((x - 600) / 40, 2)); });
        auto* drive = new ClipboardObject;
        drive->SetName("Drive:D");
        const std::vector<double> ones(4, 1.0);
        drive->GetParameters().addDouble1DArrayParameter("Lightnesses", "", 4, ones.data(), 0.0);
        if (!host.clipboard.AddInserter(drive))
            delete drive;
    }

    // A module of the form's kind with its inputs in the trees.
    std::unique_ptr<Module> Make(Form form)
    {
        std::unique_ptr<Module> module;
        std::vector<std::pair<const char*, const char*>> inputs;
        switch (form) {
        case Form::MultiED:
            module = std::make_unique<MultiEDCreateModule>();
            inputs = {{"ClipboardTargetGroup", "Made"}};
            break;
        case Form::MultiLED:
            module = std::make_unique<MultiLEDCreateModule>();
            inputs = {{"ClipboardTargetGroup", "Made"}};
            break;
        case Form::ESpecs:
            module = std::make_unique<EDSpecsCreateModule>();
            inputs = {{"LEDsDesc", "LEDs"}, {"SpecGroup", "Out"}};
            break;
        case Form::Specs:
            module = std::make_unique<LEDSpecsCreateModule>();
            inputs = {{"LEDsDesc", "LEDs"}, {"SpecGroup", "Out"}};
            break;
        case Form::Random:
            module = std::make_unique<LEDRandomSpecsModule>();
            inputs = {{"LEDsDesc", "LEDs"}, {"LightnessDesc", "Drive"}, {"SpecGroup", "Out"}};
            break;
        case Form::Selection:
            module = std::make_unique<LEDSelectionModule>();
            inputs = {{"LEDsDesc", "LEDs"}, {"TargetSpecs", "Ziel"}, {"ClipboardTargetGroup", "Best"}};
            break;
        case Form::Fitting:
            module = std::make_unique<LEDContinuousFittingModule>();
            inputs = {{"LEDsDesc", "LEDs"}, {"SpecDesc", "Ziel"}, {"ClipboardTargetGroup", "Fit"},
                      {"LEDModelName", ""}};
            break;
        case Form::LightSource: {
            auto device = std::make_unique<LumirefCommModule>();
            device->SetTimings(device_test::ShortTimings());
            device->getParameters().setStringParameter("COMPort", sim.PortName());
            device->getParameters().setIntParameter("MeasureInterval", 0);
            inputs = {{"MeasuresTargetGroup", "Mess"}};
            module = std::move(device);
            break;
        }
        }
        module->SetModuleInterface(&host);
        for (const auto& [name, text] : inputs)
            module->getParameters().setStringParameter(name, text);
        if (form == Form::Selection) {
            // Small runs, unless the case types other counts.
            module->getParameters().setIntParameter("LEDCount", 2);
            module->getParameters().setIntParameter("ProposalCount", 2);
            module->getParameters().setIntParameter("SelectorIterationCount", 2);
        }
        if (form == Form::LightSource) {
            EXPECT_TRUE(static_cast<LumirefCommModule*>(module.get())->connect());
        }
        return module;
    }

    static int Button(Form form)
    {
        switch (form) {
        case Form::MultiED:
        case Form::MultiLED:
            return kGenCreate;
        case Form::ESpecs:
        case Form::Specs:
            return kSpCreate;
        case Form::Random:
            return kRsCalculate;
        case Form::Selection:
            return kSelStart;
        case Form::Fitting:
            return kFitCalculate;
        case Form::LightSource:
            return kLsCreate;
        }
        return 0;
    }

    FakePrompter prompter;
    LightSourceSimulator sim;
};

TEST_F(FormExtremesTest, WhatAFormTakesItsRunTakes)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Module> module = Make(c.form);
        std::unique_ptr<QWidget> widget(module->GetEditorClass()->CreateObject(nullptr));
        auto* form = dynamic_cast<CModuleEditor*>(widget.get());
        ASSERT_NE(form, nullptr);
        form->SetModule(module.get());
        form->InitModuleEditor();
        form->UpdateData(false);
        prompter.shown.clear();
        host.log.clear();
        host.wantsAbort = c.abort;
        const int runs = Count(host.calls, "StartCalculation");

        for (const Typed& t : c.fields)
            Type(form, t);
        if (!c.dialog.empty()) {
            prompter.onModal = [&](QDialog& dialog) {
                for (const Typed& t : c.dialog)
                    Type(&dialog, t);
                Field<QPushButton>(&dialog, kDlgOk)->click();
                return dialog.result(); // a refused entry keeps it open: then closed by Escape
            };
            Field<QPushButton>(form, kSettings)->click();
            prompter.onModal = nullptr;
        }
        Field<QPushButton>(form, Button(c.form))->click();

        const std::vector<std::string> log = host.LogTexts();
        EXPECT_EQ(RangeLines(log), std::vector<std::string>()) << ::testing::PrintToString(log);
        EXPECT_EQ(Count(host.calls, "StartCalculation"), runs + 1) << "the button runs";
        if (c.refusal) {
            EXPECT_EQ(prompter.shown.size(), 1u) << "refused by the form";
            if (!prompter.shown.empty()) {
                EXPECT_TRUE(prompter.shown[0].text.startsWith(QString::fromUtf8(c.refusal)))
                    << prompter.shown[0].text.toStdString();
            }
        } else {
            EXPECT_EQ(prompter.Texts(), std::vector<QString>()) << "taken by the form";
        }
        widget.reset();
    }
}

} // namespace

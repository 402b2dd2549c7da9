// The LED editor forms, headless: set-up by the module's class, data exchange with its
// checks, drops, the run bracket, and the data edit form's list.
#include "led_modules_fixture.h"

#include "modules/led_continuous_fitting_form.h"
#include "modules/led_continuous_fitting_module.h"
#include "modules/led_create_specs_form.h"
#include "modules/led_data_edit_form.h"
#include "modules/led_data_edit_module.h"
#include "modules/led_random_specs_form.h"
#include "modules/led_random_specs_module.h"
#include "modules/led_selection_form.h"
#include "modules/led_selection_module.h"
#include "modules/led_specs_create_module.h"
#include "modules/multi_led_create_form.h"
#include "modules/multi_led_create_module.h"

#include "windows/editor_win.h"
#include "windows/param_container_edit_wnd.h"
#include "windows/led_fitter_params_edit_dlg.h"

#include "support/fake_prompter.h"
#include "support/form_fields.h"
#include "core/log_colours.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using test_forms::Count;
using test_forms::Field;
using test_forms::MakeForm;
using test_forms::Open;

using led_test::ModulesTest;

// The fake prompter records the messages a form would show (shown, Texts) and answers modal
// dialogs through onModal.
class FormsTest : public ModulesTest {
protected:
    FakePrompter prompter;
};

TEST_F(FormsTest, MultiCreateFormFollowsTheModulesClass)
{
    MultiEDCreateModule ed;
    MultiLEDCreateModule led;
    // Both module classes share one form, which adapts to the class of the module it is given.
    for (MultiCreateModuleBase* module : {static_cast<MultiCreateModuleBase*>(&ed),
                                          static_cast<MultiCreateModuleBase*>(&led)}) {
        Attach(*module);
        const bool isLed = module == &led;
        SCOPED_TRACE(isLed ? "LED" : "ED");
        auto form = MakeForm<CMultiLEDCreateForm>(*module);
        QComboBox* combo = Field<QComboBox>(form.get(), CMultiLEDCreateForm::IDC_MODEL);
        // The LED class offers three models and the ED class four, and the item texts differ by
        // class.
        ASSERT_EQ(combo->count(), isLed ? 3 : 4);
        EXPECT_EQ(combo->itemText(0), isLed ? "1_GaussianLEDModel" : "1_GaussianModel");
        EXPECT_EQ(Field<QLabel>(form.get(), CMultiLEDCreateForm::IDC_HELP)->text(), CMultiLEDCreateForm::HelpText(isLed));
        EXPECT_TRUE(Field<QLineEdit>(form.get(), CMultiLEDCreateForm::IDC_EXT_SLOPE)->isHidden());
        // A count of 1 greys out the end field, because a single record needs no end; a count of 3
        // enables it again.
        Field<QLineEdit>(form.get(), CMultiLEDCreateForm::IDC_COUNT)->setText("1");
        EXPECT_FALSE(Field<QLineEdit>(form.get(), CMultiLEDCreateForm::IDC_END)->isEnabled());
        Field<QLineEdit>(form.get(), CMultiLEDCreateForm::IDC_COUNT)->setText("3");
        EXPECT_TRUE(Field<QLineEdit>(form.get(), CMultiLEDCreateForm::IDC_END)->isEnabled());

        Field<QLineEdit>(form.get(), CMultiLEDCreateForm::IDC_GROUP)->setText(isLed ? "L" : "E");
        Field<QPushButton>(form.get(), CMultiLEDCreateForm::IDC_CREATE)->click();
        EXPECT_EQ(host.clipboard.GetInserters(isLed ? "L" : "E", false).size(), 3u);
        // Each click opens and closes one calculation bracket.
        EXPECT_EQ(Count(host.calls, "StartCalculation"), Count(host.calls, "EndCalculation"));
    }
    // The ED module names its records MOD<nnn> and the LED module names them LED<nnn>, each in the
    // group typed for it.
    EXPECT_EQ(ClipboardNames(), (std::vector<std::string>{"E:MOD000", "E:MOD001", "E:MOD002", "L:LED000",
                                                           "L:LED001", "L:LED002"}));
}

// The extended parameters sit in fields the form keeps hidden: whatever they hold (stored, or
// put into the hidden fields), it is never checked, shows no message and blocks no run.
TEST_F(FormsTest, HiddenExtendedParametersAreNeverChecked)
{
    const struct {
        const char* what;
        const char* stored; // a stored peak width
        int id;             // or a text in a hidden field
        const char* text;
    } cases[] = {
        {"stored peak width above FWHM", "41", 0, nullptr},
        {"peak width above FWHM", nullptr, 6722, "41"},
        {"left offset above 1", nullptr, 6723, "1.5"},
        {"left slope below -5", nullptr, 6725, "-6"},
        {"main slope 0", nullptr, 6720, "0"},
        {"no number", nullptr, 6724, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case index (pointer difference into cases) gives every case its own group, so each
        // count of 3 covers only that case's records.
        const std::string group = "G" + std::to_string(&c - cases);
        MultiEDCreateModule module;
        Attach(module);
        module.getParameters().setStringParameter("ClipboardTargetGroup", group);
        if (c.stored)
            module.getParameters().setDoubleParameter("ExtModelParam2", std::stod(c.stored));
        auto form = MakeForm<CMultiLEDCreateForm>(module);
        prompter.shown.clear();
        // An id of 0 marks a case that stores its value instead of typing it.
        if (c.text)
            Field<QLineEdit>(form.get(), c.id)->setText(c.text);
        EXPECT_TRUE(form->UpdateData(true));
        Field<QPushButton>(form.get(), CMultiLEDCreateForm::IDC_CREATE)->click();
        EXPECT_TRUE(prompter.shown.empty());
        // The run creates its default three records whatever the hidden fields hold.
        EXPECT_EQ(host.clipboard.GetInserters(group, false).size(), 3u);
        EXPECT_TRUE(Field<QLineEdit>(form.get(), CMultiLEDCreateForm::IDC_EXT_WIDTH)->isHidden());
    }
}

// In the two generation forms a refused entry is told, and the run still starts with the
// fields taken before it; the refused field and those after it keep their parameters.
TEST_F(FormsTest, GenerationFormsRunAsFarAsTheFieldsWereTaken)
{
    {
        SCOPED_TRACE("model parameters, an end that is no number");
        MultiLEDCreateModule module;
        Attach(module);
        ns_param::Paramora& p = module.getParameters();
        auto form = MakeForm<CMultiLEDCreateForm>(module);
        prompter.shown.clear();
        Field<QLineEdit>(form.get(), CMultiLEDCreateForm::IDC_GROUP)->setText("G");
        Field<QLineEdit>(form.get(), CMultiLEDCreateForm::IDC_START)->setText("400");
        Field<QLineEdit>(form.get(), CMultiLEDCreateForm::IDC_END)->setText("abc");
        Field<QLineEdit>(form.get(), CMultiLEDCreateForm::IDC_FWHM)->setText("40");
        Field<QPushButton>(form.get(), CMultiLEDCreateForm::IDC_CREATE)->click();
        // A single message for the field that is not a number; the run still goes ahead.
        ASSERT_EQ(prompter.Texts(), std::vector<QString>{"Bitte geben Sie eine Zahl ein."});
        // START came before the refused END field and was taken; END and FWHM after it keep their
        // stored 780 and 30.
        EXPECT_EQ(*p.getDoubleParameter("XStart"), 400);
        EXPECT_EQ(*p.getDoubleParameter("XEnd"), 780);
        EXPECT_EQ(*p.getDoubleParameter("FWHM"), 30);
        EXPECT_EQ(host.clipboard.GetInserters("G", false).size(), 3u);
        // The kept FWHM of 30 nm is stored on the record as 0.03, the nm value divided by 1000.
        EXPECT_EQ(ValuesOf("G:LED000").at("FWHM"), "0.03");
    }
    {
        SCOPED_TRACE("spectra, a step below 0.01");
        LEDSpecsCreateModule module;
        Attach(module);
        ns_param::Paramora& p = module.getParameters();
        AddObject("In:LED000", {{"Name", "LED000"}, {"PeakWavelength", "0.55"}, {"FWHM", "0.03"},
                                {"SpectralModel", "GaussianLEDModel"}});
        p.setStringParameter("LEDsDesc", "In");
        p.setStringParameter("SpecGroup", "Out");
        auto form = MakeForm<CLEDCreateSpecsForm>(module);
        prompter.shown.clear();
        Field<QLineEdit>(form.get(), CLEDCreateSpecsForm::IDC_START)->setText("400");
        Field<QLineEdit>(form.get(), CLEDCreateSpecsForm::IDC_END)->setText("420");
        Field<QLineEdit>(form.get(), CLEDCreateSpecsForm::IDC_STEP)->setText("0.001");
        Field<QLineEdit>(form.get(), CLEDCreateSpecsForm::IDC_TEMPERATURE)->setText("350");
        Field<QPushButton>(form.get(), CLEDCreateSpecsForm::IDC_CREATE)->click();
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_TRUE(prompter.shown[0].text.startsWith("Bitte geben Sie eine Zahl zwischen 0.01 und"));
        // The refused step and the temperature field after it keep 2 and 298.15, while start and
        // end were taken.
        EXPECT_EQ(*p.getDoubleParameter("XStep"), 2);
        EXPECT_EQ(*p.getDoubleParameter("ModelTemperature"), 298.15);
        Spectrum* made = host.spectra.GetInserter("Out:LED000");
        ASSERT_NE(made, nullptr);
        // The grid 400 to 420 nm in steps of 2 gives (420 − 400) / 2 + 1 = 11 points.
        EXPECT_EQ(made->GetPointCount(), 11) << "400 to 420 nm in the stored steps of 2 nm";
    }
    // Both runs started despite their refusals, and each closed its bracket.
    EXPECT_EQ(Count(host.calls, "StartCalculation"), 2);
    EXPECT_EQ(Count(host.calls, "EndCalculation"), 2);
}

TEST_F(FormsTest, SpecsFormDerivesPrecisionChecksTheStepAndTakesDroppedGrids)
{
    // The precision is the number of decimals in the step: 0.25 gives 2, 2 gives 0, and 1.5e-7
    // (0.00000015) gives 8.
    EXPECT_EQ(calc::GridDecimals({380, 780, 0.25}), 2);
    EXPECT_EQ(calc::GridDecimals({380, 780, 2}), 0);
    EXPECT_EQ(calc::GridDecimals({400.5, 700, 1.5e-7}), 8);

    LEDSpecsCreateModule module;
    Attach(module);
    ns_param::Paramora& p = module.getParameters();
    auto form = MakeForm<CLEDCreateSpecsForm>(module);
    Field<QLineEdit>(form.get(), CLEDCreateSpecsForm::IDC_STEP)->setText("0.5");
    ASSERT_TRUE(form->UpdateData(true));
    // Taking the step 0.5 also derives IntPrec 1 from it.
    EXPECT_EQ(*p.getIntParameter("IntPrec"), 1);
    Field<QLineEdit>(form.get(), CLEDCreateSpecsForm::IDC_STEP)->setText("0.001");
    // A step of 0.001 lies below the minimum and is refused; XStep keeps the 0.5 taken before.
    EXPECT_FALSE(form->UpdateData(true));
    EXPECT_EQ(*p.getDoubleParameter("XStep"), 0.5);

    // 61 points from 400 nm in steps of 5 end at 400 + 60 × 5 = 700; the second curve has a single
    // point.
    AddCurve("M:five", 400, 5, 61, [](double) { return 1.0; });
    AddCurve("M:one", 450, 5, 1, [](double) { return 1.0; });
    auto* step = Field<CLEDCreateSpecsFormSelectionEdit>(form.get(), CLEDCreateSpecsForm::IDC_STEP);
    // Dropping a spectrum onto a grid field sets start, end and step together and refreshes the
    // fields.
    step->OnDropSpecs("M:five");
    EXPECT_EQ(*p.getDoubleParameter("XStart"), 400);
    EXPECT_EQ(*p.getDoubleParameter("XEnd"), 700);
    EXPECT_EQ(*p.getDoubleParameter("XStep"), 5);
    EXPECT_EQ(Field<QLineEdit>(form.get(), CLEDCreateSpecsForm::IDC_START)->text(), "400");
    Field<CLEDCreateSpecsFormSelectionEdit>(form.get(), CLEDCreateSpecsForm::IDC_START)->OnDropSpecs("M:one");
    EXPECT_EQ(*p.getDoubleParameter("XStart"), 450);
    // A single point yields a start but no step, so the step keeps 5.
    EXPECT_EQ(*p.getDoubleParameter("XStep"), 5) << "one point gives no step";
    host.log.clear();
    // An unknown name logs one error line and leaves the grid alone.
    step->OnDropSpecs("M:none");
    ASSERT_EQ(host.log.size(), 1u);
    EXPECT_EQ(host.log[0].text, "Fehler: Kein Spektrum!");
    EXPECT_EQ(host.log[0].colour, kErrorColour);
}

TEST_F(FormsTest, DataEditFormImportsFiltersAndErases)
{
    LEDDataEditModule module;
    Attach(module);
    AddObject("In:a", {{"Name", "a"}, {"PeakWavelength", "0.45"}});
    AddObject("In:b", {{"Name", "b"}, {"PeakWavelength", "0.6"}});
    auto form = MakeForm<CLEDDataEditForm>(module);
    Field<QLineEdit>(form.get(), CLEDDataEditForm::IDC_LEDS)->setText("In");
    Field<QPushButton>(form.get(), CLEDDataEditForm::IDC_IMPORT)->click();
    EXPECT_EQ(module.GetLEDList().EntryCount(), 2);
    EXPECT_EQ(form->GetEditor()->RowCount(), 2);
    // The condition is stored and applied as it is typed, without a button, so one row stays
    // visible.
    Field<QLineEdit>(form.get(), CLEDDataEditForm::IDC_CONDITION)->setText("PeakWavelength > 0.5");
    EXPECT_EQ(*module.getParameters().getStringParameter("ConditionString"), "PeakWavelength > 0.5");
    EXPECT_EQ(form->GetEditor()->RowCount(), 1);
    Field<QLineEdit>(form.get(), CLEDDataEditForm::IDC_GROUP)->setText("Out");
    // Export files only the rows that pass the condition, here record b.
    Field<QPushButton>(form.get(), CLEDDataEditForm::IDC_EXPORT)->click();
    EXPECT_EQ(ClipboardNames(), (std::vector<std::string>{"In:a", "In:b", "Out:b"}));
    Field<QPushButton>(form.get(), CLEDDataEditForm::IDC_ERASE)->click();
    EXPECT_EQ(module.GetLEDList().EntryCount(), 0);
    EXPECT_EQ(form->GetEditor()->RowCount(), 0);
    // Import, export and erase each run inside their own bracket.
    EXPECT_EQ(Count(host.calls, "StartCalculation"), 3);
    EXPECT_EQ(Count(host.calls, "EndCalculation"), 3);
}

// The record pane stands 10 pixels below the list, as wide as it and 150 pixels high, at any
// size of the pane.
TEST_F(FormsTest, DataEditFormPutsTheRecordPaneBelowTheList)
{
    LEDDataEditModule module;
    Attach(module);
    auto form = MakeForm<CLEDDataEditForm>(module);
    for (const QSize size : {QSize(520, 560), QSize(900, 1000), QSize(300, 300)}) {
        SCOPED_TRACE(size.width());
        form->resize(size);
        form->show();
        // Processing events lets the layout place the widgets before their geometry is read.
        QApplication::processEvents();
        const QRect list = form->GetEditor()->geometry();
        const QRect pane = form->GetRecordPane()->geometry();
        EXPECT_EQ(form->GetEditor()->objectName(), "6635");
        // QRect::bottom() is inclusive, so the pixel row just below the list is bottom() + 1.
        EXPECT_EQ(pane.top() - (list.bottom() + 1), 10);
        EXPECT_EQ(pane.height(), 150);
        EXPECT_EQ(pane.left(), list.left());
        EXPECT_EQ(pane.width(), list.width());
    }
}

TEST_F(FormsTest, FittingFormSetsTheSecondPassByItsFields)
{
    LEDContinuousFittingModule module;
    Attach(module);
    ns_param::Paramora& p = module.getParameters();
    auto form = MakeForm<CLEDContinuousFittingForm>(module);
    const struct {
        const char* target;
        const char* observer;
        bool before;
        bool after;
    } cases[] = {{"T", "", false, true}, {"", "O", false, true}, {"", "", true, false}};
    for (const auto& c : cases) {
        p.setBoolParameter("AddTargetDrivenOptimization", c.before);
        Field<QLineEdit>(form.get(), CLEDContinuousFittingForm::IDC_TARGET_SPECS)->setText(c.target);
        Field<QLineEdit>(form.get(), CLEDContinuousFittingForm::IDC_OBSERVER_SPECS)->setText(c.observer);
        ASSERT_TRUE(form->UpdateData(true));
        EXPECT_EQ(*p.getBoolParameter("AddTargetDrivenOptimization"), c.after) << c.target << c.observer;
        EXPECT_EQ(*p.getStringParameter("TargetSpecsDesc"), c.target);
    }
    EXPECT_FALSE(module.InRun());
}

TEST_F(FormsTest, FittingFormEditsTheSettingsInTheirDialog)
{
    LEDContinuousFittingModule module;
    Attach(module);
    ns_param::Paramora& p = module.getParameters();
    auto form = MakeForm<CLEDContinuousFittingForm>(module);
    // The dialog shows the stored defaults; the change made here stands for an edit left in its
    // fields when the dialog is rejected.
    prompter.onModal = [](QDialog& dialog) {
        auto* settings = dynamic_cast<CLedFitterParamsEditDlg*>(&dialog);
        EXPECT_NE(settings, nullptr);
        if (settings) {
            EXPECT_EQ(settings->MaxIterations, 1000);
            EXPECT_EQ(settings->MinValue, -1e308);
            settings->MaxIterations = 50; // as the fields would leave it; closed by Escape
        }
        return int(QDialog::Rejected);
    };
    Field<QPushButton>(form.get(), CLEDContinuousFittingForm::IDC_SETTINGS)->click();
    // The settings are read back from the dialog even after Rejected.
    EXPECT_EQ(*p.getIntParameter("MaxIterations"), 50) << "read back however it was closed";
    EXPECT_EQ(*p.getDoubleParameter("MinValue"), -1e308);
    EXPECT_FALSE(module.InRun());
}

// "Parameter bearbeiten" in the fitting and the selection form shows the fitter settings in
// their dialog and stores them; it reloads no field of the form: what is typed there and not
// yet taken keeps its text (and its parameter keeps its value until a run takes the fields).
TEST_F(FormsTest, EditingTheFitterSettingsKeepsWhatIsTypedInTheForm)
{
    LEDContinuousFittingModule fitting;
    LEDSelectionModule selection;
    const struct {
        const char* what;
        LEDFitterParamsModule* module;
        std::vector<std::pair<int, const char*>> typed;
    } cases[] = {
        {"fitting",
         &fitting,
         {{6653, "LEDs:neu"}, {6645, "Ziel:neu"}, {6662, "Gruppe"}, {6680, "GaussianLEDModel"}, {6710, "T"},
          {6711, "O"}}},
        {"selection",
         &selection,
         {{6653, "LEDs:neu"}, {6645, "Ziel:neu"}, {6659, "Best"}, {6650, "4"}, {6649, "7"}, {6648, "9"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Attach(*c.module);
        // A snapshot taken before typing, to show that opening the dialog takes none of the typed
        // fields.
        const ns_param::Paramora before = c.module->getParameters();
        std::unique_ptr<QWidget> widget(c.module->GetEditorClass()->CreateObject(nullptr));
        auto* form = dynamic_cast<CModuleEditor*>(widget.get());
        ASSERT_NE(form, nullptr);
        form->SetModule(c.module);
        form->InitModuleEditor();
        form->UpdateData(false);
        for (const auto& [id, text] : c.typed)
            Field<QLineEdit>(form, id)->setText(text);
        prompter.onModal = [](QDialog& dialog) {
            // Sets the iteration count to 33 in the dialog and accepts it.
            Field<QLineEdit>(&dialog, 6621)->setText("33");
            Field<QPushButton>(&dialog, 1)->click();
            return dialog.result();
        };
        Field<QPushButton>(form, 6709)->click();
        EXPECT_EQ(*c.module->getParameters().getIntParameter("MaxIterations"), 33)
            << "the dialog's settings are stored";
        for (const auto& [id, text] : c.typed)
            EXPECT_EQ(Field<QLineEdit>(form, id)->text(), text) << id;
        for (const char* name : {"LEDsDesc", "ClipboardTargetGroup", "LEDCount"}) {
            // A name the module does not have (getParameter gives null) is skipped, as LEDCount is
            // for the fitting module.
            if (const auto* parameter = before.getParameter(name)) {
                EXPECT_EQ(c.module->getParameters().getParameter(name)->getValueText('.'), parameter->getValueText('.'))
                    << name << " is taken by the next run, not by the dialog";
            }
        }
        EXPECT_TRUE(prompter.shown.empty());
    }
}

// The grid and span rules the forms check their fields by start from the values the fields
// show: stored values that are no finite numbers (from a script or a project) are shown as
// they are, without a hang and without a message, and refused only when taken.
TEST_F(FormsTest, FormsWithSpanRulesShowStoredValuesThatAreNoNumbers)
{
    LEDRandomSpecsModule random;
    LEDSpecsCreateModule specs;
    for (Module* module : {static_cast<Module*>(&random), static_cast<Module*>(&specs)}) {
        // NaN and both infinities are stored in every one of the four grid and span parameters
        // that the module has.
        for (const double stored : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
            SCOPED_TRACE(module->getClassName() + " " + std::to_string(stored));
            Attach(*module);
            ns_param::Paramora& p = module->getParameters();
            for (const char* name : {"XStart", "XEnd", "MinLightnessFact", "MinTemperature"})
                if (p.getParameter(name))
                    p.setDoubleParameter(name, stored);
            std::unique_ptr<QWidget> widget(module->GetEditorClass()->CreateObject(nullptr));
            auto* form = dynamic_cast<CModuleEditor*>(widget.get());
            ASSERT_NE(form, nullptr);
            form->SetModule(module);
            form->InitModuleEditor();
            prompter.shown.clear();
            // Showing values that are not numbers must neither hang the span checks nor prompt.
            form->UpdateData(false);
            EXPECT_TRUE(prompter.shown.empty());
            // Taking the fields refuses the non-finite start with exactly one message.
            EXPECT_FALSE(form->UpdateData(true)) << "the start is no number";
            EXPECT_EQ(prompter.shown.size(), 1u);
        }
    }
}

} // namespace

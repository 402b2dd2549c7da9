// The forms of the recolouring, arithmetic and filter modules, headless: set-up, handler
// rules, drops, range checks that refuse a run, and the run bracket.
#include "calculation/col_normalize_form.h"
#include "calculation/col_normalize_module.h"
#include "calculation/rem_trans_spec_form.h"
#include "calculation/rem_trans_spec_module.h"
#include "calculation/spectral_filter_form.h"
#include "calculation/spectral_filter_module.h"

#include "fixture.h"
#include "support/fake_prompter.h"
#include "support/form_fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

using test_forms::Field;
using test_forms::MakeForm;
using test_forms::Open;

using calc_test::AddCurve;

// Picks an entry of a combo box as the user does.
void Choose(QComboBox* combo, int index)
{
    // setCurrentIndex on its own does not emit activated, which Qt sends only for user picks, so
    // the explicit emit is what reaches form handlers connected to activated.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Each test gets a fresh host holding two curves of the group "Serie"; the second name carries a
// space after the colon and a trailing space, which the drop test expects to see stripped.
class FormsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddCurve(host, "Serie:LED_450", 400, 1, 10, [](double x) { return x - 400; });
        AddCurve(host, "Serie: LED_530 ", 400, 1, 10, [](double x) { return 2 * (x - 400); });
    }
    RecordingHost host;
    // While this fake lives, the prompter routes questions to it instead of a real box, so a
    // refused run records its message in shown and nothing blocks.
    FakePrompter prompter;
};

using ColNormalizeFormTest = FormsFixture;

TEST_F(ColNormalizeFormTest, DropsEnterAndRun)
{
    ColNormalizeModule module;
    module.SetModuleInterface(&host);
    auto form = MakeForm<CColNormalizeForm>(module, Open::Bound);
    auto* refs = Field<CColNormalizeFormSelectionEdit>(form.get(), CColNormalizeForm::IDC_REFSPEC);
    // Before InitModuleEditor binds the field, a drop leaves both the text and the parameter
    // untouched.
    refs->OnDropSpecs("Serie"); // not bound yet
    EXPECT_EQ(refs->text(), "");
    form->InitModuleEditor();
    EXPECT_TRUE(refs->CanDropSpecs());
    EXPECT_TRUE(refs->CanDropGroup());
    EXPECT_FALSE(refs->CanDropClipboardObjects());
    EXPECT_TRUE(Field<CSelectionEdit>(form.get(), CColNormalizeForm::IDC_SPECDESC)->CanDropGroup());
    EXPECT_EQ(refs->GetMode(), 0);

    // Mode 0 stores the dropped group name as it is.
    refs->OnDropSpecs("Serie");
    EXPECT_EQ(*module.getParameters().getStringParameter("RefSpecDesc"), "Serie");
    // Mode 1 expands the group into its curve names joined by ';', without the group prefix and
    // padding: "Serie: LED_530 " becomes "LED_530".
    refs->SetMode(1);
    refs->OnDropSpecs("Serie");
    EXPECT_EQ(*module.getParameters().getStringParameter("RefSpecDesc"), "LED_450;LED_530");
    // Dropping only edits parameters; the host sees no calls.
    EXPECT_TRUE(host.calls.empty());

    // Enter takes the text and shows it again; nothing runs.
    refs->setText("Serie:LED_450");
    Field<CSelectionEdit>(form.get(), CColNormalizeForm::IDC_SPECDESC)->setText("Serie");
    // Return stores the field text in RefSpecDesc, yet host.calls stays empty, so Enter does not
    // start the operation.
    QTest::keyClick(refs, Qt::Key_Return);
    EXPECT_EQ(*module.getParameters().getStringParameter("RefSpecDesc"), "Serie:LED_450");
    EXPECT_TRUE(host.calls.empty());

    // Only the start button runs, bracketed by StartCalculation and EndCalculation, and nothing is
    // written to the host log.
    Field<QPushButton>(form.get(), CColNormalizeForm::IDC_START)->click();
    EXPECT_EQ(host.calls.front(), "StartCalculation");
    EXPECT_EQ(host.calls.back(), "EndCalculation");
    EXPECT_TRUE(host.log.empty());
}

using RemTransSpecFormTest = FormsFixture;

TEST_F(RemTransSpecFormTest, SetUpAndEnableRules)
{
    RemTransSpecModule module;
    module.SetModuleInterface(&host);
    ns_param::Paramora& p = module.getParameters();
    p.setStringParameter("SpecDesc", "2");
    // Open::Initialised yields a form already set up, unlike Open::Bound, where InitModuleEditor
    // is called by the test.
    auto form = MakeForm<CRemTransSpecForm>(module, Open::Initialised);
    auto* combo = Field<QComboBox>(form.get(), CRemTransSpecForm::IDC_FUNCTION);
    // Combo indexes count from 0 while the comments count functions from 1: index 8 is function 9,
    // the mean.
    ASSERT_EQ(combo->count(), 17);
    EXPECT_EQ(combo->itemText(8), "µ( A ); Mittelwert");
    EXPECT_TRUE(Field<QCheckBox>(form.get(), CRemTransSpecForm::IDC_RANDOM)->isEnabled()); // function 1 with a number
    EXPECT_TRUE(Field<QCheckBox>(form.get(), CRemTransSpecForm::IDC_SAMENAMES)->isEnabled());
    EXPECT_TRUE(Field<QCheckBox>(form.get(), CRemTransSpecForm::IDC_CHECKSPECS)->isHidden());
    EXPECT_TRUE(Field<QCheckBox>(form.get(), CRemTransSpecForm::IDC_USEINPUTNAMES)->isChecked());

    // Function 9: 15042 off and unchecked, B disabled, 15051 shown, 15067 off.
    Field<QCheckBox>(form.get(), CRemTransSpecForm::IDC_SAMENAMES)->setChecked(true);
    Choose(combo, 8);
    EXPECT_FALSE(Field<QCheckBox>(form.get(), CRemTransSpecForm::IDC_SAMENAMES)->isEnabled());
    EXPECT_FALSE(Field<QCheckBox>(form.get(), CRemTransSpecForm::IDC_SAMENAMES)->isChecked());
    EXPECT_FALSE(Field<QLineEdit>(form.get(), CRemTransSpecForm::IDC_B)->isEnabled());
    EXPECT_FALSE(Field<QCheckBox>(form.get(), CRemTransSpecForm::IDC_CHECKSPECS)->isHidden());
    EXPECT_FALSE(Field<QCheckBox>(form.get(), CRemTransSpecForm::IDC_RANDOM)->isEnabled());
    // Screening is shown for function 9 and hidden again for function 14.
    Choose(combo, 13); // function 14: no screening
    EXPECT_TRUE(Field<QCheckBox>(form.get(), CRemTransSpecForm::IDC_CHECKSPECS)->isHidden());
    // Function 4 gives B and SAMENAMES back.
    Choose(combo, 3);
    EXPECT_TRUE(Field<QLineEdit>(form.get(), CRemTransSpecForm::IDC_B)->isEnabled());
    EXPECT_TRUE(Field<QCheckBox>(form.get(), CRemTransSpecForm::IDC_SAMENAMES)->isEnabled());

    // The form's number test reads the whole text.
    struct Row {
        const char* text;
        bool number;
    };
    // A leading space, an exponent and "-.5" count as numbers; a trailing space, a decimal comma,
    // empty text and a name do not.
    const Row rows[] = {{"2", true},      {" 2", true},   {"1e-3", true}, {"2 ", false},
                        {"1,5", false},   {"", false},    {"Serie", false}, {"-.5", true}};
    for (const Row& row : rows) {
        EXPECT_EQ(CRemTransSpecForm::IsNumberText(row.text), row.number) << row.text;
        // setText emits textChanged, not textEdited, so the random box follows B's text as soon as
        // it is set.
        Field<QLineEdit>(form.get(), CRemTransSpecForm::IDC_B)->setText(row.text);
        EXPECT_EQ(Field<QCheckBox>(form.get(), CRemTransSpecForm::IDC_RANDOM)->isEnabled(), row.number) << row.text;
    }
    // Function 5 keeps random off even when B holds a number.
    Choose(combo, 4); // function 5: never random
    Field<QLineEdit>(form.get(), CRemTransSpecForm::IDC_B)->setText("2");
    EXPECT_FALSE(Field<QCheckBox>(form.get(), CRemTransSpecForm::IDC_RANDOM)->isEnabled());

    // Set-up from stored values: function 11.
    p.setIntParameter("AritmetikfuncSel", 10);
    auto again = MakeForm<CRemTransSpecForm>(module, Open::Initialised);
    EXPECT_EQ(Field<QComboBox>(again.get(), CRemTransSpecForm::IDC_FUNCTION)->currentIndex(), 10);
    EXPECT_FALSE(Field<QLineEdit>(again.get(), CRemTransSpecForm::IDC_B)->isEnabled());
    EXPECT_FALSE(Field<QCheckBox>(again.get(), CRemTransSpecForm::IDC_CHECKSPECS)->isHidden());
}

TEST_F(RemTransSpecFormTest, ExchangeAndRun)
{
    RemTransSpecModule module;
    module.SetModuleInterface(&host);
    auto form = MakeForm<CRemTransSpecForm>(module, Open::Initialised);
    Field<QLineEdit>(form.get(), CRemTransSpecForm::IDC_A)->setText("Serie");
    Field<QLineEdit>(form.get(), CRemTransSpecForm::IDC_B)->setText("3");
    // Index 2 is the multiplication: its output carries "_mult" because ADDARITH is checked.
    Choose(Field<QComboBox>(form.get(), CRemTransSpecForm::IDC_FUNCTION), 2);
    Field<QCheckBox>(form.get(), CRemTransSpecForm::IDC_ADDARITH)->setChecked(true);
    // The click writes the controls into the parameters before the run, as the reads of
    // AritmetikfuncSel and AddArithToNames show.
    Field<QPushButton>(form.get(), CRemTransSpecForm::IDC_CALCULATE)->click();
    ns_param::Paramora& p = module.getParameters();
    EXPECT_EQ(*p.getIntParameter("AritmetikfuncSel"), 2);
    EXPECT_TRUE(*p.getBoolParameter("AddArithToNames"));
    EXPECT_EQ(host.calls.front(), "StartCalculation");
    EXPECT_EQ(host.calls.back(), "EndCalculation");
    ASSERT_NE(host.spectra.GetInserterByName("ResSpec:LED_530_mult"), nullptr);
    // 6 fits the second point of LED_530 at 401: 2·(401−400) = 2, times B = 3.
    EXPECT_EQ((*host.spectra.GetInserterByName("ResSpec:LED_530_mult"))[1].y, 6);
}

using SpectralFilterFormTest = FormsFixture;

TEST_F(SpectralFilterFormTest, SetUpLabelsPerFilter)
{
    SpectralFilterModule module;
    module.SetModuleInterface(&host);
    ns_param::Paramora& p = module.getParameters();
    struct Row {
        int filter;
        bool adaptive;
        const char* stepsLabel;
        const char* valueLabel;
        const char* boxText;
        bool steps, value, box, sign;
    };
    // Each row gives a stored filter and flag, the labels and box text set-up must show, and the
    // enabled state of steps, value, box and keep-sign; only filter 3 enables keep-sign.
    const Row rows[] = {
        {0, false, "Steps / Width [1, 63]", "Sensitivity [0, 1]", "adaptiv", false, false, false, false},
        {2, false, "Steps [1, 3]", "Sensitivity [0, 1]", "adaptiv", true, false, true, false},
        {2, true, "Width [3, 63]", "Sensitivity [0, 1]", "adaptiv", true, false, true, false},
        {3, false, "Steps / Width [1, 63]", "Sensitivity [0, 1]", "adaptiv", false, false, false, true},
        {5, false, "Width [3, 63]", "Sensitivity [0, 1]", "nur Ausreißer", true, false, true, false},
        {5, true, "Width [3, 63]", "Sensitivity [>0]", "nur Ausreißer", true, true, true, false},
        {6, false, "Steps [1, 5]", "Sensitivity [0, 1]", "adaptiv", true, true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.filter);
        p.setIntParameter("FilterSel", row.filter);
        p.setBoolParameter("FilterAdaptiv", row.adaptive);
        // A new form per row, because the labels and enabled states are checked as set-up leaves
        // them.
        auto form = MakeForm<SpectralFilterForm>(module, Open::Initialised);
        EXPECT_EQ(Field<QComboBox>(form.get(), SpectralFilterForm::IDC_FILTER)->count(), 7);
        EXPECT_EQ(Field<QComboBox>(form.get(), SpectralFilterForm::IDC_FILTER)->currentIndex(), row.filter);
        EXPECT_EQ(Field<QLabel>(form.get(), SpectralFilterForm::IDC_STEPSLABEL)->text(), row.stepsLabel);
        EXPECT_EQ(Field<QLabel>(form.get(), SpectralFilterForm::IDC_VALUELABEL)->text(), row.valueLabel);
        EXPECT_EQ(Field<QCheckBox>(form.get(), SpectralFilterForm::IDC_ADAPTIVE)->text(), row.boxText);
        EXPECT_EQ(Field<QLineEdit>(form.get(), SpectralFilterForm::IDC_STEPS)->isEnabled(), row.steps);
        EXPECT_EQ(Field<QLineEdit>(form.get(), SpectralFilterForm::IDC_VALUE)->isEnabled(), row.value);
        EXPECT_EQ(Field<QCheckBox>(form.get(), SpectralFilterForm::IDC_ADAPTIVE)->isEnabled(), row.box);
        EXPECT_EQ(Field<QCheckBox>(form.get(), SpectralFilterForm::IDC_KEEPSIGN)->isEnabled(), row.sign);
        // The group field refuses group drops while the description field takes them.
        EXPECT_FALSE(Field<CSelectionEdit>(form.get(), SpectralFilterForm::IDC_SPECGROUP)->CanDropGroup());
        EXPECT_TRUE(Field<CSelectionEdit>(form.get(), SpectralFilterForm::IDC_SPECDESC)->CanDropGroup());
    }
}

TEST_F(SpectralFilterFormTest, FilterChangeAndCheckBoxRules)
{
    SpectralFilterModule module;
    module.SetModuleInterface(&host);
    ns_param::Paramora& p = module.getParameters();
    p.setIntParameter("AMISteps", 1);
    auto form = MakeForm<SpectralFilterForm>(module, Open::Initialised);
    auto* combo = Field<QComboBox>(form.get(), SpectralFilterForm::IDC_FILTER);
    auto* steps = Field<QLineEdit>(form.get(), SpectralFilterForm::IDC_STEPS);
    auto* box = Field<QCheckBox>(form.get(), SpectralFilterForm::IDC_ADAPTIVE);

    Choose(combo, 2);
    // Switching filter 2 to adaptive raises the stored 1 to the width minimum 3.
    box->click(); // adaptive: width
    EXPECT_EQ(steps->text(), "3");
    EXPECT_EQ(Field<QLabel>(form.get(), SpectralFilterForm::IDC_STEPSLABEL)->text(), "Width [3, 63]");
    steps->setText("9");
    // An out-of-range value falls back to the lower bound, not the nearer one: 9 against 1 .. 3
    // gives 1, not 3.
    box->click(); // back to passes: 9 is outside 1 .. 3
    EXPECT_EQ(steps->text(), "1");
    EXPECT_EQ(Field<QLabel>(form.get(), SpectralFilterForm::IDC_STEPSLABEL)->text(), "Steps [1, 3]");

    box->setChecked(true);
    // A filter change unchecks the box and adjusts steps: 1 is below the median's width range and
    // becomes 3.
    Choose(combo, 5); // median: 1 becomes 3, the box is unchecked
    EXPECT_EQ(steps->text(), "3");
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(box->text(), "nur Ausreißer");
    EXPECT_FALSE(Field<QLineEdit>(form.get(), SpectralFilterForm::IDC_VALUE)->isEnabled());
    // Checking "nur Ausreißer" enables the value field with an open range above 0.
    box->click();
    EXPECT_TRUE(Field<QLineEdit>(form.get(), SpectralFilterForm::IDC_VALUE)->isEnabled());
    EXPECT_EQ(Field<QLabel>(form.get(), SpectralFilterForm::IDC_VALUELABEL)->text(), "Sensitivity [>0]");
    // No UpdateData came before these reads, so the filter choice and the box click wrote
    // FilterSel and FilterAdaptiv at once.
    EXPECT_EQ(*p.getIntParameter("FilterSel"), 5);
    EXPECT_TRUE(*p.getBoolParameter("FilterAdaptiv"));

    steps->setText("40");
    Field<QLineEdit>(form.get(), SpectralFilterForm::IDC_VALUE)->setText("0.5");
    // 40 is outside filter 6's 1 .. 5 and falls back to 1, not 5.
    Choose(combo, 6); // continuity: 40 becomes 1
    EXPECT_EQ(steps->text(), "1");
    EXPECT_EQ(box->text(), "adaptiv");
    EXPECT_EQ(*p.getIntParameter("AMISteps"), 1);
    // With filter 6 the box stands for AutoDetect as well.
    box->setChecked(true);
    // With filter 6, copying controls to parameters sets AutoDetect and FilterAdaptiv from the
    // same box.
    ASSERT_TRUE(form->UpdateData(true));
    EXPECT_TRUE(*p.getBoolParameter("AutoDetect"));
    EXPECT_TRUE(*p.getBoolParameter("FilterAdaptiv"));
    p.setBoolParameter("FilterAdaptiv", false);
    // Copying back, the box follows AutoDetect: FilterAdaptiv is false yet the box stays checked.
    form->UpdateData(false);
    EXPECT_TRUE(box->isChecked()); // shows AutoDetect
}

TEST_F(SpectralFilterFormTest, RangeChecksRefuseARunAndARunBracketsTheOperation)
{
    SpectralFilterModule module;
    module.SetModuleInterface(&host);
    ns_param::Paramora& p = module.getParameters();
    p.setStringParameter("SpecDesc", "Serie");
    struct Row {
        int filter;
        bool adaptive;
        const char* value;
        const char* steps;
    };
    // Each row breaks one range: filter 6 value 2 above 1, filter 6 steps 6 above 5, median steps
    // 2 and 64 outside 3 .. 63, filter 2 steps 4 above 3.
    const Row rows[] = {
        {6, false, "2", "3"}, {6, false, "0.5", "6"}, {5, false, "0.5", "2"},
        {5, false, "0.5", "64"}, {2, false, "0.5", "4"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.filter);
        p.setIntParameter("FilterSel", row.filter);
        p.setBoolParameter("FilterAdaptiv", row.adaptive);
        auto form = MakeForm<SpectralFilterForm>(module, Open::Initialised);
        // Cleared after set-up so each row counts only what its own click produces.
        prompter.shown.clear();
        host.calls.clear();
        Field<QLineEdit>(form.get(), SpectralFilterForm::IDC_VALUE)->setText(row.value);
        Field<QLineEdit>(form.get(), SpectralFilterForm::IDC_STEPS)->setText(row.steps);
        Field<QPushButton>(form.get(), SpectralFilterForm::IDC_RUN)->click();
        EXPECT_EQ(prompter.Texts().size(), 1u);
        EXPECT_TRUE(host.calls.empty());
        // AMIVal keeps 0.1 even in rows whose 0.5 is valid, so a refused run writes the value
        // field back to no parameter.
        EXPECT_EQ(*p.getDoubleParameter("AMIVal"), 0.1);
        // A refused run leaves the button enabled.
        EXPECT_TRUE(Field<QPushButton>(form.get(), SpectralFilterForm::IDC_RUN)->isEnabled());
    }
    // Filter 2 adaptive takes any width; the run is bracketed and the button enabled again.
    p.setIntParameter("FilterSel", 2);
    p.setBoolParameter("FilterAdaptiv", true);
    auto form = MakeForm<SpectralFilterForm>(module, Open::Initialised);
    prompter.shown.clear();
    Field<QLineEdit>(form.get(), SpectralFilterForm::IDC_STEPS)->setText("5");
    Field<QPushButton>(form.get(), SpectralFilterForm::IDC_RUN)->click();
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(host.calls.front(), "StartCalculation");
    EXPECT_EQ(host.calls.back(), "EndCalculation");
    EXPECT_TRUE(Field<QPushButton>(form.get(), SpectralFilterForm::IDC_RUN)->isEnabled());
    EXPECT_NE(host.spectra.GetInserterByName("FilteredSpecs:Serie_Mean_adapt:LED_450"), nullptr);
}

// A width typed for filter 2 "adaptiv" stays in the field when filter 1 is chosen; filter 1
// does not read it, so the run goes ahead.
TEST_F(SpectralFilterFormTest, AWidthLeftFromAnotherFilterDoesNotStopTheRun)
{
    SpectralFilterModule module;
    module.SetModuleInterface(&host);
    ns_param::Paramora& p = module.getParameters();
    p.setStringParameter("SpecDesc", "Serie");
    p.setIntParameter("FilterSel", 2);
    p.setBoolParameter("FilterAdaptiv", true);
    auto form = MakeForm<SpectralFilterForm>(module, Open::Initialised);
    Field<QLineEdit>(form.get(), SpectralFilterForm::IDC_STEPS)->setText("100");
    // Choosing filter 1 keeps the 100 in the steps field.
    Choose(Field<QComboBox>(form.get(), SpectralFilterForm::IDC_FILTER), 1);
    Field<QPushButton>(form.get(), SpectralFilterForm::IDC_RUN)->click();
    EXPECT_TRUE(prompter.shown.empty());
    // The run stores the 100 in AMISteps even though filter 1 does not read it; its output is
    // named "Box3".
    EXPECT_EQ(*p.getIntParameter("AMISteps"), 100);
    EXPECT_EQ(host.LogTexts(), std::vector<std::string>{});
    EXPECT_NE(host.spectra.GetInserterByName("FilteredSpecs:Serie_Mean_Box3:LED_450"), nullptr);
}

// No fixture here: the test builds its own host, which has to override a status hook.
TEST(SpectralFilterFormRun, TheRunButtonIsDisabledWhileTheRunLasts)
{
    // A host that looks at the button whenever the operation reports its status.
    struct WatchingHost : RecordingHost {
        void SetStatusText(const std::string& text) override
        {
            // button stays null until the form exists, so status texts sent during set-up are not
            // sampled.
            if (button)
                enabledDuringRun.push_back(button->isEnabled());
            RecordingHost::SetStatusText(text);
        }
        QPushButton* button = nullptr;
        std::vector<bool> enabledDuringRun;
    } host;
    AddCurve(host, "Serie:a", 400, 1, 10, [](double x) { return x; });
    SpectralFilterModule module;
    module.SetModuleInterface(&host);
    module.getParameters().setStringParameter("SpecDesc", "Serie");
    auto form = MakeForm<SpectralFilterForm>(module, Open::Initialised);
    host.button = Field<QPushButton>(form.get(), SpectralFilterForm::IDC_RUN);
    host.button->click();
    // Exactly one status report came during the run, and the button was disabled then; afterwards
    // it is enabled again.
    EXPECT_EQ(host.enabledDuringRun, std::vector<bool>{false});
    EXPECT_TRUE(host.button->isEnabled());
}

} // namespace

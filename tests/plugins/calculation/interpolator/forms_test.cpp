// The training and test forms, headless: set-up, enabling, validation, save and run buttons.
#include "calculation/create_interpolator_form.h"
#include "calculation/form_helpers.h"
#include "calculation/test_interpolator_form.h"

#include "fixture.h"
#include "support/fake_file_chooser.h"
#include "support/form_fields.h"
#include "support/fake_prompter.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using test_forms::Field;
using test_forms::MakeForm;
using test_forms::Open;

using interp_test::Interp;

// Fixture for the form tests: the Interp fixture plus a FakePrompter, whose shown list and Texts()
// the tests read to see which messages a form raised.
class Forms : public Interp {
protected:
    FakePrompter prompter;
};

// Records each change of a button's enabled state with the starts and ends of calculations
// the host has seen by then.
class EnabledChanges : public QObject {
public:
    // Installs this object as event filter on the button, so every event the button receives
    // reaches eventFilter first; the host is held by reference and must outlive the recorder.
    EnabledChanges(QWidget* button, const RecordingHost& host) : m_host(host) { button->installEventFilter(this); }
    // One entry per enabled-state change: the button's new state and the host's calls ending in
    // "Calculation" up to that moment, e.g. {false, {}} and then {true, {"StartCalculation",
    // "EndCalculation"}}.
    std::vector<std::pair<bool, std::vector<std::string>>> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only EnabledChange is recorded; Qt sends it after the state has changed, so isEnabled()
        // below reads the new state.
        if (event->type() == QEvent::EnabledChange) {
            std::vector<std::string> brackets;
            // Keeps only the calculation brackets, the calls ending in "Calculation", and drops
            // every other host call, so the comparison does not depend on unrelated calls.
            std::copy_if(m_host.calls.begin(), m_host.calls.end(), std::back_inserter(brackets),
                         [](const std::string& call) { return call.ends_with("Calculation"); });
            seen.emplace_back(static_cast<QWidget*>(watched)->isEnabled(), brackets);
        }
        // Returning false lets every event, EnabledChange included, go on to the button unchanged.
        return false;
    }

private:
    const RecordingHost& m_host;
};

TEST_F(Forms, TrainingFormShowsIterationsAndEnablesByTheSensorDescription)
{
    // Stored before the form opens, so the check below shows that opening displays the stored 7
    // rather than a default.
    P().setIntParameter("IterCount", 7);
    auto form = MakeForm<CreateInterpolatorForm>(train, Open::Initialised);
    auto* spin = Field<calc::SpinEdit>(form.get(), CreateInterpolatorForm::IDC_ITERCOUNT);
    EXPECT_EQ(spin->lineEdit()->text(), "7"); // not reset to 1
    EXPECT_EQ(spin->minimum(), 1);
    EXPECT_EQ(spin->maximum(), 50);
    EXPECT_EQ(*P().getIntParameter("IterCount"), 7);
    auto* sens = Field<QLineEdit>(form.get(), CreateInterpolatorForm::IDC_SENSITIVITIES);
    auto* illu = Field<QLineEdit>(form.get(), CreateInterpolatorForm::IDC_ILLUMINATION);
    auto* responses = Field<QLineEdit>(form.get(), CreateInterpolatorForm::IDC_RESPONSES);
    // With a sensor description present, the responses field is disabled and the Wiener field is
    // enabled.
    EXPECT_EQ(sens->text(), "sens");
    EXPECT_FALSE(responses->isEnabled());
    EXPECT_TRUE(Field<QLineEdit>(form.get(), CreateInterpolatorForm::IDC_WIENER1)->isEnabled());
    // Clearing the description swaps which side is enabled and writes the empty text to
    // SpecDescAsystem at once, without an UpdateData call.
    sens->setText("");
    EXPECT_TRUE(responses->isEnabled());
    EXPECT_FALSE(Field<QLineEdit>(form.get(), CreateInterpolatorForm::IDC_WIENER1)->isEnabled());
    EXPECT_EQ(*P().getStringParameter("SpecDescAsystem"), "");
    // The illumination alone logs nothing; the conflict is reported only once responses are
    // entered beside it.
    illu->setText("x");
    EXPECT_TRUE(host.log.empty());
    // With illumination still set, entering responses disables both spectral fields and logs the
    // either-or error.
    responses->setText("resp");
    EXPECT_FALSE(sens->isEnabled());
    EXPECT_FALSE(illu->isEnabled());
    ASSERT_FALSE(host.log.empty());
    EXPECT_EQ(host.log.back().text, "Fehler: Sensorverhalten entweder durch Sensorempfindlichkeiten und Beleuchtung "
                                    "oder Abtastwerte beschreiben!");
    // The evolutionary switch is shown but bound to nothing.
    Field<QCheckBox>(form.get(), CreateInterpolatorForm::IDC_EVOLUTIONARY)->setChecked(true);
    // Taking the data succeeds, but the checked box leaves EvoOpt false.
    EXPECT_TRUE(form->UpdateData(true));
    EXPECT_FALSE(*P().getBoolParameter("EvoOpt"));
}

TEST_F(Forms, TrainingFormRangeChecksKeepTheParameters)
{
    auto form = MakeForm<CreateInterpolatorForm>(train, Open::Initialised);
    const struct {
        int id;
        const char* name;
        const char* bad;
        const char* good;
        double value;
    } cases[] = {{2085, "RegI2max", "20000000", "5000", 5000}, {2093, "RegGauss", "1.5", "0.25", 0.25}};
    for (const auto& c : cases) {
        Field<QLineEdit>(form.get(), c.id)->setText(c.bad);
        // Cleared per case so that the check below sees only the prompt raised by this case's
        // refusal.
        prompter.shown.clear();
        EXPECT_FALSE(form->UpdateData(true)) << c.name;
        EXPECT_FALSE(prompter.shown.empty()) << c.name;
        // A refused UpdateData writes nothing, so the parameter keeps its earlier 0.
        EXPECT_EQ(*P().getDoubleParameter(c.name), 0) << c.name;
        Field<QLineEdit>(form.get(), c.id)->setText(c.good);
        EXPECT_TRUE(form->UpdateData(true)) << c.name;
        EXPECT_EQ(*P().getDoubleParameter(c.name), c.value) << c.name;
    }
}

TEST_F(Forms, TrainingFormShowsAnyStoredIterationCountAndChecksItWhenTaken)
{
    // Counts a script may store (the run takes one below 1 as 1): the form shows each as it
    // stands, opening it changes and refuses nothing; taking the data checks 1..50.
    for (const int stored : {0, -5, 120}) {
        SCOPED_TRACE(stored);
        P().setIntParameter("IterCount", stored);
        prompter.shown.clear();
        auto form = MakeForm<CreateInterpolatorForm>(train, Open::Initialised);
        // Pushing the parameters back into the fields still shows the stored value unchanged, even
        // outside 1..50.
        form->UpdateData(false);
        auto* spin = Field<calc::SpinEdit>(form.get(), CreateInterpolatorForm::IDC_ITERCOUNT);
        EXPECT_EQ(spin->lineEdit()->text(), QString::number(stored));
        EXPECT_EQ(*P().getIntParameter("IterCount"), stored);
        EXPECT_TRUE(prompter.shown.empty()) << "no check on opening";
        // For each of 0, -5 and 120, taking the data raises exactly one prompt and leaves the
        // parameter as stored.
        EXPECT_FALSE(form->UpdateData(true));
        ASSERT_EQ(prompter.Texts().size(), 1u);
        EXPECT_EQ(prompter.Texts().back(), "Bitte geben Sie eine ganze Zahl zwischen 1 und 50 ein.");
        EXPECT_EQ(*P().getIntParameter("IterCount"), stored);
    }
    auto form = MakeForm<CreateInterpolatorForm>(train, Open::Initialised);
    auto* spin = Field<calc::SpinEdit>(form.get(), CreateInterpolatorForm::IDC_ITERCOUNT);
    // The arrows keep to 1..50 and start from 1 while the edit holds no number.
    const struct {
        const char* what;
        QString text;
        int steps;
        QString shown;
    } rows[] = {
        {"down from above the range", "120", -1, "50"},
        {"up from below it", "0", 1, "1"},
        {"up within it", "7", 3, "10"},
        {"from a text that is no number", "", 1, "1"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        spin->lineEdit()->setText(r.text);
        // Traced: "120" down one step gives 50, "0" up one gives 1, "7" up three gives 10, and ""
        // up one gives 1.
        spin->stepBy(r.steps);
        EXPECT_EQ(spin->lineEdit()->text(), r.shown);
    }
    // The upper bound itself is accepted and stored.
    spin->lineEdit()->setText("50");
    EXPECT_TRUE(form->UpdateData(true));
    EXPECT_EQ(*P().getIntParameter("IterCount"), 50);
}

TEST_F(Forms, TrainingFormRunsAndSavesThroughTheDialog)
{
    auto form = MakeForm<CreateInterpolatorForm>(train, Open::Initialised);
    // One click trains the rule; its red channel then exists under rule:qSPECs, and the host sees
    // exactly one StartCalculation.
    Field<QPushButton>(form.get(), CreateInterpolatorForm::IDC_RUN)->click();
    EXPECT_NE(host.spectra.GetInserter("rule:qSPECs:red"), nullptr);
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "StartCalculation"), 1);
    FakeFileChooser chooser;
    test_support::TempDir dir;
    // The chooser answers with a path in a temporary directory, so the save writes there and not
    // into the working directory.
    chooser.answer = QString::fromStdString(dir.file("saved.txt"));
    Field<QPushButton>(form.get(), CreateInterpolatorForm::IDC_SAVE)->click();
    EXPECT_EQ(chooser.saveRequests, 1);
    // The dialog is offered rule.txt as the suggested name, while the file is written under the
    // chosen name.
    EXPECT_EQ(chooser.lastName, "rule.txt");
    EXPECT_TRUE(std::filesystem::exists(dir.file("saved.txt")));
}

TEST_F(Forms, TestFormHidesTheMarkSwitchAndExcludesSensorOrResponses)
{
    // A sensor description is set on the test parameters so that the responses field starts out
    // disabled.
    Q().setStringParameter("SpecMessSystem", "rule:qSens");
    auto form = MakeForm<TestInterpolatorForm>(test, Open::Initialised);
    form->UpdateData(false);
    EXPECT_TRUE(Field<QCheckBox>(form.get(), TestInterpolatorForm::IDC_RANDOMSIGN)->isHidden());
    EXPECT_EQ(Field<QPushButton>(form.get(), TestInterpolatorForm::IDC_RUN)->text(), "KALIBRIERUNG\nTESTEN");
    auto* sensors = Field<QLineEdit>(form.get(), TestInterpolatorForm::IDC_SENSORS);
    auto* responses = Field<QLineEdit>(form.get(), TestInterpolatorForm::IDC_RESPONSES);
    auto* targets = Field<QLineEdit>(form.get(), TestInterpolatorForm::IDC_TARGETS);
    EXPECT_FALSE(responses->isEnabled());
    sensors->setText("");
    EXPECT_TRUE(responses->isEnabled());
    responses->setText("resp");
    EXPECT_FALSE(sensors->isEnabled());
    // Cleared so that the check below sees only what entering sensors and targets beside the
    // responses logs.
    host.log.clear();
    sensors->setText("s");
    targets->setText("t");
    ASSERT_FALSE(host.log.empty());
    EXPECT_EQ(host.log.back().text, "Sensor entweder spektral (Kanalempfindlichkeiten, Targets, Beleuchtung) oder "
                                    "durch Sensorantworten beschreiben!");
    // A range value beyond 1e7 fails and keeps the parameter.
    Field<QLineEdit>(form.get(), TestInterpolatorForm::IDC_RANGEMIN)->setText("20000000");
    EXPECT_FALSE(form->UpdateData(true));
    EXPECT_EQ(*Q().getDoubleParameter("RangeOfValueMin"), 0);
    // A negative minimum is within range and is taken.
    Field<QLineEdit>(form.get(), TestInterpolatorForm::IDC_RANGEMIN)->setText("-5");
    EXPECT_TRUE(form->UpdateData(true));
    EXPECT_EQ(*Q().getDoubleParameter("RangeOfValueMin"), -5);
}

TEST_F(Forms, TestFormRunsTheTest)
{
    // The test run needs a trained rule to exist under rule:qSPECs.
    ASSERT_TRUE(train.createinterpolator());
    Q().setStringParameter("SpecMessSystem", "rule:qSens");
    Q().setStringParameter("SpecInterpolator", "rule:qSPECs");
    Q().setStringParameter("SpecTargets", "targ");
    Q().setStringParameter("TargetGroup", "rek");
    auto form = MakeForm<TestInterpolatorForm>(test, Open::Initialised);
    form->UpdateData(false);
    Field<QPushButton>(form.get(), TestInterpolatorForm::IDC_RUN)->click();
    // The result is filed under TargetGroup "rek" with the target's leaf name t1.
    EXPECT_NE(host.spectra.GetInserter("rek:t1"), nullptr);
}

// The run buttons of both forms are disabled before the run starts and enabled again once
// it has ended.
TEST_F(Forms, RunButtonsAreDisabledWhileTheirRunGoes)
{
    using Changes = std::vector<std::pair<bool, std::vector<std::string>>>;
    // Exactly two enabled-state changes: disabled before any calculation call, then enabled again
    // after both StartCalculation and EndCalculation have been recorded.
    const Changes expected = {{false, {}}, {true, {"StartCalculation", "EndCalculation"}}};
    {
        SCOPED_TRACE("training");
        auto form = MakeForm<CreateInterpolatorForm>(train, Open::Initialised);
        auto* run = Field<QPushButton>(form.get(), CreateInterpolatorForm::IDC_RUN);
        EnabledChanges changes(run, host);
        run->click();
        EXPECT_NE(host.spectra.GetInserter("rule:qSPECs:red"), nullptr);
        EXPECT_EQ(changes.seen, expected);
    }
    // Cleared so that the second recorder compares only the calls made by the test form's run.
    host.calls.clear();
    {
        SCOPED_TRACE("test");
        Q().setStringParameter("SpecMessSystem", "rule:qSens");
        Q().setStringParameter("SpecInterpolator", "rule:qSPECs");
        Q().setStringParameter("SpecTargets", "targ");
        Q().setStringParameter("TargetGroup", "rek");
        auto form = MakeForm<TestInterpolatorForm>(test);
        auto* run = Field<QPushButton>(form.get(), TestInterpolatorForm::IDC_RUN);
        EnabledChanges changes(run, host);
        run->click();
        EXPECT_NE(host.spectra.GetInserter("rek:t1"), nullptr);
        EXPECT_EQ(changes.seen, expected);
    }
}

// The test form refuses a count of no measurement with the framework's message (the run would
// reconstruct nothing); any count from 1 on it takes, and the run repeats the measurement that
// often.
TEST_F(Forms, TestFormTakesEveryMeasurementCountFromOneAndTheRunRunsIt)
{
    ASSERT_TRUE(train.createinterpolator());
    Q().setStringParameter("SpecMessSystem", "rule:qSens");
    Q().setStringParameter("SpecInterpolator", "rule:qSPECs");
    Q().setStringParameter("SpecTargets", "targ");
    Q().setStringParameter("TargetGroup", "rek");
    auto form = MakeForm<TestInterpolatorForm>(test);
    // Recorded so the refusal can be shown to leave MessCount untouched.
    const int before = *Q().getIntParameter("MessCount");
    Field<QLineEdit>(form.get(), TestInterpolatorForm::IDC_MESSCOUNT)->setText("0");
    prompter.shown.clear();
    // With 0, clicking run raises one prompt, stores nothing and files no result.
    Field<QPushButton>(form.get(), TestInterpolatorForm::IDC_RUN)->click();
    ASSERT_EQ(prompter.shown.size(), 1u);
    // 2147483647 is the largest int, so any count from 1 up to it is accepted.
    EXPECT_EQ(prompter.shown.front().text.toStdString(), "Bitte geben Sie eine ganze Zahl zwischen 1 und 2147483647 ein.");
    EXPECT_EQ(*Q().getIntParameter("MessCount"), before);
    EXPECT_EQ(host.spectra.GetInserter("rek:t1"), nullptr);

    host.log.clear();
    prompter.shown.clear();
    Field<QLineEdit>(form.get(), TestInterpolatorForm::IDC_MESSCOUNT)->setText("1500");
    Field<QPushButton>(form.get(), TestInterpolatorForm::IDC_RUN)->click();
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(*Q().getIntParameter("MessCount"), 1500);
    // No line of the run's log contains the range error text for any parameter.
    for (const std::string& line : host.LogTexts())
        EXPECT_EQ(line.find("liegt außerhalb"), std::string::npos) << line;
    // The suffix _1500 names the last of the 1500 repetitions, so its presence shows the run
    // repeated the measurement that many times.
    EXPECT_NE(host.spectra.GetInserter("rek:t1_1500"), nullptr);
}

} // namespace

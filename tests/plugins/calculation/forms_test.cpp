// The two editor forms, headless: set-up, handler rules, data exchange, drops and the run
// bracket.
#include "calculation/normalize_form.h"
#include "calculation/normalize_module.h"
#include "calculation/planckian_source_form.h"
#include "calculation/planckian_source_module.h"

#include "fixture.h"
#include "support/fake_prompter.h"
#include "support/form_fields.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

using test_forms::Count;
using test_forms::Field;
using test_forms::MakeForm;
using test_forms::Open;

using calc_test::AddCurve;
using calc_test::AddSpectrum;

// The fixture files two sample curves in group Serie and one reference curve, then selects group
// Serie and the range 400 to 410; each test opens its own form on the module.
class NormalizeFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        module.SetModuleInterface(&host);
        // Probe1 runs from 400 in steps of 1 over 21 points with y = x - 400; Probe2 doubles those
        // values.
        AddCurve(host, "Serie:Probe1", 400, 1, 21, [](double x) { return x - 400; });
        AddCurve(host, "Serie:Probe2", 400, 1, 21, [](double x) { return 2 * (x - 400); });
        // Ref:Lampe has 81 points from 380 in steps of 5, so its grid ends at 380 + 80 * 5 = 780,
        // the XEnd that the drop and Return tests expect.
        AddCurve(host, "Ref:Lampe", 380, 5, 81, [](double) { return 1.0; });
        P().setStringParameter("SpecDesc", "Serie");
        P().setDoubleParameter("XStart", 400);
        P().setDoubleParameter("XEnd", 410);
    }

    ns_param::Paramora& P() { return module.getParameters(); }
    QLineEdit* Edit(int id) { return Field<QLineEdit>(form.get(), id); }
    QCheckBox* Check(int id) { return Field<QCheckBox>(form.get(), id); }

    RecordingHost host;
    FakePrompter prompter;
    NormalizeModule module;
    std::unique_ptr<CNormalizeForm> form;
};

TEST_F(NormalizeFormTest, SetUpResetsTheValueChangesAndFillsTheCombos)
{
    // All six parameters are set before the form opens, to see which ones opening it resets.
    P().setDoubleParameter("SigScale", 2);
    P().setDoubleParameter("SigOffset", 3);
    P().setDoubleParameter("XShift", 1.5);
    P().setBoolParameter("UseAutoMaxNorm", true);
    P().setBoolParameter("UseNoNegValues", true);
    P().setBoolParameter("SortSpecs", true);
    // Opening the form is expected to reset scale to 1, offset and shift to 0 and both switches to
    // off, while SortSpecs stays on; the fields then show these values.
    form = MakeForm<CNormalizeForm>(module);
    EXPECT_EQ(*P().getDoubleParameter("SigScale"), 1);
    EXPECT_EQ(*P().getDoubleParameter("SigOffset"), 0);
    EXPECT_EQ(*P().getDoubleParameter("XShift"), 0);
    EXPECT_FALSE(*P().getBoolParameter("UseAutoMaxNorm"));
    EXPECT_FALSE(*P().getBoolParameter("UseNoNegValues"));
    EXPECT_TRUE(*P().getBoolParameter("SortSpecs"));
    EXPECT_EQ(Edit(CNormalizeForm::IDC_SCALE)->text(), "1");
    EXPECT_FALSE(Check(CNormalizeForm::IDC_AUTOMAXNORM)->isChecked());
    EXPECT_TRUE(Check(CNormalizeForm::IDC_SORTSPECS)->isChecked());

    auto* interpolator = Field<QComboBox>(form.get(), CNormalizeForm::IDC_INTERPOLATOR);
    auto* extrapolator = Field<QComboBox>(form.get(), CNormalizeForm::IDC_EXTRAPOLATOR);
    // Each combo holds four entries; the defaults expected are index 1 for the interpolator and 2
    // for the extrapolator.
    ASSERT_EQ(interpolator->count(), 4);
    ASSERT_EQ(extrapolator->count(), 4);
    EXPECT_EQ(interpolator->itemText(0), "Nächster Nachbar");
    EXPECT_EQ(extrapolator->itemText(3), "Hyperbolisch, abflachend");
    EXPECT_EQ(interpolator->currentIndex(), 1);
    EXPECT_EQ(extrapolator->currentIndex(), 2);
    // Set up again (another look at the module): the combos are filled once, not twice.
    form->InitModuleEditor();
    EXPECT_EQ(interpolator->count(), 4);
    // The scrolled content needs at least 456 by 180, the floor that SmallForm checks as well.
    EXPECT_GE(form->findChild<QScrollArea*>()->widget()->minimumSizeHint().width(), 456);
    EXPECT_GE(form->findChild<QScrollArea*>()->widget()->minimumSizeHint().height(), 180);
}

TEST_F(NormalizeFormTest, HandlersEnableShowAndLabel)
{
    form = MakeForm<CNormalizeForm>(module);
    form->show();
    // The output group field starts greyed until its check box is on.
    QWidget* group = Edit(CNormalizeForm::IDC_TARGETGROUP);
    EXPECT_FALSE(group->isEnabled());
    Check(CNormalizeForm::IDC_USETARGETGROUP)->click();
    EXPECT_TRUE(Check(CNormalizeForm::IDC_USETARGETGROUP)->isChecked());
    EXPECT_TRUE(group->isEnabled());
    Check(CNormalizeForm::IDC_CLEANFOLDER)->click(); // dissolving folders excludes a separate output group
    EXPECT_FALSE(Check(CNormalizeForm::IDC_USETARGETGROUP)->isChecked());
    EXPECT_FALSE(group->isEnabled());
    // While folders are dissolved, clicking the output group box leaves it unchecked.
    Check(CNormalizeForm::IDC_USETARGETGROUP)->click();
    EXPECT_FALSE(Check(CNormalizeForm::IDC_USETARGETGROUP)->isChecked());

    // Automatic maximum normalisation greys scale and offset; a second click frees them again.
    Check(CNormalizeForm::IDC_AUTOMAXNORM)->click();
    EXPECT_FALSE(Edit(CNormalizeForm::IDC_SCALE)->isEnabled());
    EXPECT_FALSE(Edit(CNormalizeForm::IDC_OFFSET)->isEnabled());
    Check(CNormalizeForm::IDC_AUTOMAXNORM)->click();
    EXPECT_TRUE(Edit(CNormalizeForm::IDC_SCALE)->isEnabled());

    auto* label = Field<QLabel>(form.get(), CNormalizeForm::IDC_SEARCHLABEL);
    // The label switches between selection and exclusion wording with the search mode box.
    EXPECT_EQ(label->text(), "Auswahl von Spektren(namen) mit Zeichenkette(n)\nTrennzeichen <;>, keine Leerzeichen");
    Check(CNormalizeForm::IDC_SEARCHMODE)->click();
    EXPECT_EQ(label->text(), "Ausschluss von Spektren(namen) mit Zeichenkette(n)\nTrennzeichen <;>, keine Leerzeichen");

    // These four auto-name controls are hidden while the search text is empty and appear once it
    // holds text.
    const int searchSwitches[] = {CNormalizeForm::IDC_AUTONAME, CNormalizeForm::IDC_AUTONAMESEARCH,
                                  CNormalizeForm::IDC_AUTONAMELABEL, CNormalizeForm::IDC_AUTONAMESEARCHLABEL};
    for (int id : searchSwitches)
        EXPECT_TRUE(Field<QWidget>(form.get(), id)->isHidden()) << id;
    Edit(CNormalizeForm::IDC_SEARCHTEXT)->setText("Probe");
    for (int id : searchSwitches)
        EXPECT_FALSE(Field<QWidget>(form.get(), id)->isHidden()) << id;
    Check(CNormalizeForm::IDC_AUTONAME)->setChecked(true);
    // Clearing the search text also unchecks auto-naming, so a hidden switch cannot stay on.
    Edit(CNormalizeForm::IDC_SEARCHTEXT)->setText("");
    EXPECT_FALSE(Check(CNormalizeForm::IDC_AUTONAME)->isChecked());
    for (int id : searchSwitches)
        EXPECT_TRUE(Field<QWidget>(form.get(), id)->isHidden()) << id;

    // The shift switch and its label are expected only for 0.5 and " -2 " (spaces allowed); zero
    // in any spelling, an empty text, letters and the exponent form 1e-3 all hide them.
    const std::pair<const char*, bool> shifts[] = {{"0", false}, {"abc", false}, {"0.5", true}, {" -2 ", true},
                                                   {"1e-3", false}, {"", false}, {"0.0", false}};
    for (auto [text, shown] : shifts) {
        SCOPED_TRACE(text);
        Edit(CNormalizeForm::IDC_XSHIFT)->setText(text);
        EXPECT_EQ(!Check(CNormalizeForm::IDC_AUTONAMESHIFT)->isHidden(), shown);
        EXPECT_EQ(!Field<QLabel>(form.get(), CNormalizeForm::IDC_AUTONAMESHIFTLABEL)->isHidden(), shown);
    }
    // The shift field accepts at most 64 characters.
    EXPECT_EQ(Edit(CNormalizeForm::IDC_XSHIFT)->maxLength(), 64);
}

TEST_F(NormalizeFormTest, ExchangeDerivesPrecisionAndSelNumbers)
{
    form = MakeForm<CNormalizeForm>(module);
    const struct {
        const char *start, *step, *shift;
        int intPrec;
    } rows[] = {
        {"380", "0.25", "0", 2}, {"380.5", "1", "0", 1},       {"380", "1", "0.125", 3},
        {"380", "5", "0", 0},    {"1100.123", "0.5", "0", 3}, {"380", "1", "1234.5678", 4},
        {"380", "0.333333333333333333", "0", 8}, // no short text: as many as "IntPrec" holds
    };
    // Each row expects IntPrec to be the most decimals found among start, step and shift: 380,
    // 0.25 and 0 give 2, and a shift of 1234.5678 gives 4.
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.start) + " " + r.step + " " + r.shift);
        Edit(CNormalizeForm::IDC_XSTART)->setText(r.start);
        Edit(CNormalizeForm::IDC_XSTEP)->setText(r.step);
        Edit(CNormalizeForm::IDC_XSHIFT)->setText(r.shift);
        ASSERT_TRUE(form->UpdateData(true));
        EXPECT_EQ(*P().getIntParameter("IntPrec"), r.intPrec);
    }
    Edit(CNormalizeForm::IDC_RANDOMCOUNT)->setText("7");
    Field<QComboBox>(form.get(), CNormalizeForm::IDC_INTERPOLATOR)->setCurrentIndex(3);
    Field<QComboBox>(form.get(), CNormalizeForm::IDC_EXTRAPOLATOR)->setCurrentIndex(0);
    ASSERT_TRUE(form->UpdateData(true));
    // The random count and both combo indexes are written to their parameters by the same
    // exchange.
    EXPECT_EQ(*P().getIntParameter("RandomAnz"), 7);
    EXPECT_EQ(*P().getIntParameter("InterpolatorSel"), 3);
    EXPECT_EQ(*P().getIntParameter("ExtrapolatorSel"), 0);
    // A number set by a script wins over the enumeration when the form shows the module.
    P().setIntParameter("ExtrapolatorSel", 3);
    // Exchanging towards the form moves the scripted value 3 into the combo.
    form->UpdateData(false);
    EXPECT_EQ(Field<QComboBox>(form.get(), CNormalizeForm::IDC_EXTRAPOLATOR)->currentIndex(), 3);
}

// A refused entry shows the check's message, runs nothing and leaves every parameter as it
// was, also the ones of fields exchanged before it.
TEST_F(NormalizeFormTest, RefusedEntriesChangeNothing)
{
    form = MakeForm<CNormalizeForm>(module);
    const struct {
        int id;
        const char* text;
        QString message;
    } rows[] = {
        {CNormalizeForm::IDC_XSTEP, "0.001", "Bitte geben Sie eine Zahl zwischen 0.01 und 1000000 ein."},
        {CNormalizeForm::IDC_SCALE, "-1", "Bitte geben Sie eine Zahl zwischen 0 und 1000000 ein."},
        {CNormalizeForm::IDC_RANDOMCOUNT, "2000000", "Bitte geben Sie eine Zahl zwischen 0 und 1000000 ein."},
        {CNormalizeForm::IDC_XSTART, "abc", "Bitte geben Sie eine Zahl ein."},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        // Each row first refills the fields from the parameters, so the previous row's refused
        // text does not carry over; the prompter and the host's call list are cleared so each row
        // is counted alone.
        form->UpdateData(false);
        prompter.shown.clear();
        host.calls.clear();
        // The selection field is changed before the bad field, so SpecDesc still being Serie shows
        // that an earlier field's exchange is discarded when a later one is refused.
        Edit(CNormalizeForm::IDC_SPECDESC)->setText("Serie:Probe1");
        Edit(r.id)->setText(r.text);
        Field<QPushButton>(form.get(), CNormalizeForm::IDC_START)->click();
        // Exactly one message is shown, with the range of the check that failed.
        ASSERT_EQ(prompter.Texts().size(), 1u);
        EXPECT_EQ(prompter.Texts()[0], r.message);
        EXPECT_EQ(*P().getStringParameter("SpecDesc"), "Serie");
        EXPECT_TRUE(host.calls.empty());
        // Probe1 keeps its 21 points, so no calculation ran.
        EXPECT_EQ(host.spectra.GetInserterByName("Serie:Probe1")->GetPointCount(), 21);
    }
}

TEST_F(NormalizeFormTest, StartRunsBetweenStartAndEndCalculation)
{
    form = MakeForm<CNormalizeForm>(module);
    // With the fixture's grid of 400 to 410 in steps of 1, the run resamples Probe2 to 11 points
    // inside a single Start/EndCalculation bracket.
    Field<QPushButton>(form.get(), CNormalizeForm::IDC_START)->click();
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.front(), "StartCalculation");
    EXPECT_EQ(host.calls.back(), "EndCalculation");
    EXPECT_EQ(Count(host.calls, "StartCalculation"), 1);
    EXPECT_EQ(host.spectra.GetInserterByName("Serie:Probe2")->GetPointCount(), 11);
}

TEST_F(NormalizeFormTest, DropsOnTheSearchAndReferenceFields)
{
    // Before the form bound its fields, a drop changes nothing.
    form = MakeForm<CNormalizeForm>(module, Open::Bound);
    Field<CNormalizeFormSelectionEdit>(form.get(), CNormalizeForm::IDC_SEARCHTEXT)->OnDropSpecs("Serie");
    EXPECT_EQ(Edit(CNormalizeForm::IDC_SEARCHTEXT)->text(), "");
    form->InitModuleEditor();

    // Dropping full names fills the search field and SuchStr with the leaves only, Probe1;Probe2,
    // and runs nothing.
    Field<CNormalizeFormSelectionEdit>(form.get(), CNormalizeForm::IDC_SEARCHTEXT)
        ->OnDropSpecs("Serie:Probe1;Serie:Probe2");
    EXPECT_EQ(Edit(CNormalizeForm::IDC_SEARCHTEXT)->text(), "Probe1;Probe2");
    EXPECT_EQ(*P().getStringParameter("SuchStr"), "Probe1;Probe2");
    EXPECT_TRUE(host.calls.empty());

    // A drop on the reference field runs in one bracket and takes Ref:Lampe's grid: start 380,
    // step 5, end 780, with the end field refreshed as well.
    Field<CNormalizeFormSelectionEdit>(form.get(), CNormalizeForm::IDC_REFSPEC)->OnDropSpecs("Ref:Lampe");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"StartCalculation", "EndCalculation"}));
    EXPECT_EQ(*P().getStringParameter("RefSpecDesc"), "Ref:Lampe");
    EXPECT_EQ(*P().getDoubleParameter("XStart"), 380);
    EXPECT_EQ(*P().getDoubleParameter("XEnd"), 780);
    EXPECT_EQ(*P().getDoubleParameter("XStep"), 5);
    EXPECT_EQ(Edit(CNormalizeForm::IDC_XEND)->text(), "780");
}

TEST_F(NormalizeFormTest, EnterInTheReferenceFieldTakesTheGrid)
{
    form = MakeForm<CNormalizeForm>(module);
    // Return in the reference field takes the same grid as a drop on it: end 780, step 5.
    Edit(CNormalizeForm::IDC_REFSPEC)->setText("Ref:Lampe");
    QTest::keyClick(Edit(CNormalizeForm::IDC_REFSPEC), Qt::Key_Return);
    EXPECT_EQ(*P().getDoubleParameter("XEnd"), 780);
    EXPECT_EQ(Edit(CNormalizeForm::IDC_XSTEP)->text(), "5");
    // The operation runs in the run button's bracket, as a drop on the field runs it.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"StartCalculation", "EndCalculation"}));
}

// The host handles events during progress calls: a second click or a drop then must not
// start a run inside the running one.
TEST_F(NormalizeFormTest, NoSecondRunDuringARun)
{
    // The host uses each progress report, while form is set, to click Start, drop a reference and
    // press Return, all from inside the running calculation.
    struct Host : RecordingHost {
        CNormalizeForm* form = nullptr;
        void SetProgressBarPercentage(double percent) override
        {
            RecordingHost::SetProgressBarPercentage(percent);
            if (!form)
                return;
            form->findChild<QPushButton*>(QString::number(CNormalizeForm::IDC_START))->click();
            form->findChild<CNormalizeFormSelectionEdit*>(QString::number(CNormalizeForm::IDC_REFSPEC))
                ->OnDropSpecs("Ref:Lampe");
            QTest::keyClick(form->findChild<QLineEdit*>(QString::number(CNormalizeForm::IDC_REFSPEC)), Qt::Key_Return);
        }
    } busy;
    // A separate module and form use the re-entering host, so the fixture's module stays
    // untouched.
    NormalizeModule m;
    m.SetModuleInterface(&busy);
    AddCurve(busy, "Serie:Probe1", 400, 1, 21, [](double x) { return x; });
    AddCurve(busy, "Ref:Lampe", 380, 5, 81, [](double) { return 1.0; });
    // Copying the fixture's parameters gives this module the selection Serie and the range 400 to
    // 410.
    m.getParameters() = P();
    auto f = MakeForm<CNormalizeForm>(m);
    // The form is set only around the click, so the nested triggers fire only during the outer
    // run.
    busy.form = f.get();
    f->findChild<QPushButton*>(QString::number(CNormalizeForm::IDC_START))->click();
    busy.form = nullptr;
    // One Start/EndCalculation pair, with EndCalculation last, shows that none of the three nested
    // triggers opened a second run.
    EXPECT_EQ(Count(busy.calls, "StartCalculation"), 1);
    EXPECT_EQ(Count(busy.calls, "EndCalculation"), 1);
    EXPECT_EQ(busy.calls.back(), "EndCalculation");
    EXPECT_EQ(*m.getParameters().getDoubleParameter("XStart"), 400); // setrefspec did not run
}

// The wheel over a combo box that has no focus scrolls the form and leaves the choice; with
// the focus, the wheel turns the combo box.
TEST_F(NormalizeFormTest, TheWheelScrollsPastAnUnfocusedComboBox)
{
    form = MakeForm<CNormalizeForm>(module);
    // The pane of 480 by 250 is lower than the content, so the scroll bar gets a maximum above 0.
    form->resize(480, 250);
    form->show();
    // Pending events and layout requests are processed so that sizes and the scroll range are set
    // before measuring.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto* combo = Field<QComboBox>(form.get(), CNormalizeForm::IDC_INTERPOLATOR);
    QScrollBar* bar = form->findChild<QScrollArea*>()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const int index = combo->currentIndex();
    // One notch down (-120) is sent at the middle of the combo.
    const auto wheel = [&] {
        const QPointF at(combo->width() / 2.0, combo->height() / 2.0);
        QWheelEvent event(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo, &event);
    };

    // Without focus the notch scrolls the pane down and leaves the choice.
    wheel();
    EXPECT_EQ(combo->currentIndex(), index);
    EXPECT_GT(bar->value(), 0);
    EXPECT_FALSE(combo->hasFocus());

    // The window must be active before the combo can hold focus; the wait is asserted so a failed
    // activation is reported as such.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    combo->setFocus();
    ASSERT_TRUE(combo->hasFocus());
    wheel();
    // With focus the same notch moves the choice from 1 to 2; four entries leave room for it.
    EXPECT_EQ(combo->currentIndex(), index + 1);
}

// Unlike the normalize fixture, nothing is filed here; each test adds the spectra it needs.
class PlanckFormTest : public ::testing::Test {
protected:
    void SetUp() override { module.SetModuleInterface(&host); }

    ns_param::Paramora& P() { return module.getParameters(); }
    QLineEdit* Edit(int id) { return Field<QLineEdit>(form.get(), id); }
    QCheckBox* Check(int id) { return Field<QCheckBox>(form.get(), id); }

    RecordingHost host;
    FakePrompter prompter;
    PlanckianSourceModule module;
    std::unique_ptr<CPlanckianSourceForm> form;
};

TEST_F(PlanckFormTest, SetUpAndSwitchRules)
{
    // The form opens bound and is then set up explicitly, like the normalize drop test.
    form = MakeForm<CPlanckianSourceForm>(module, Open::Bound);
    form->InitModuleEditor();
    EXPECT_EQ(Edit(CPlanckianSourceForm::IDC_NORMLAMBDA)->text(), "0");
    // The value field is expected with a leading space.
    EXPECT_EQ(Edit(CPlanckianSourceForm::IDC_NORMVALUE)->text(), " 1.0");

    const QString exitance = "Einheit des Wertebereichs:  W / m² / nm / sr";
    const QString normalised = "Einheit des Wertebereichs: normiert";
    // The rows expect each normalisation switch to grey the other, the two value fields to be
    // editable only under the wavelength switch, and the unit to read W / m² / nm / sr only while
    // both switches are off.
    const struct {
        bool maximum, wavelength;
        bool maximumEnabled, wavelengthEnabled, fieldsEnabled;
        QString unit;
    } rows[] = {
        {false, false, true, true, false, exitance},
        {true, false, true, false, false, normalised},
        {false, true, false, true, true, normalised},
        {true, true, false, false, true, normalised},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.maximum) + std::to_string(r.wavelength));
        Check(CPlanckianSourceForm::IDC_MAXIMUMNORMALIZE)->setChecked(r.maximum);
        Check(CPlanckianSourceForm::IDC_WLNORMALIZE)->setChecked(r.wavelength);
        form->UpdateControls();
        EXPECT_EQ(Check(CPlanckianSourceForm::IDC_MAXIMUMNORMALIZE)->isEnabled(), r.maximumEnabled);
        EXPECT_EQ(Check(CPlanckianSourceForm::IDC_WLNORMALIZE)->isEnabled(), r.wavelengthEnabled);
        EXPECT_EQ(Edit(CPlanckianSourceForm::IDC_NORMLAMBDA)->isEnabled(), r.fieldsEnabled);
        EXPECT_EQ(Edit(CPlanckianSourceForm::IDC_NORMVALUE)->isEnabled(), r.fieldsEnabled);
        EXPECT_EQ(Field<QLabel>(form.get(), CPlanckianSourceForm::IDC_UNIT)->text(), r.unit);
    }
    // Switching to a wavelength fills the empty fields: the start wavelength and 1.
    Check(CPlanckianSourceForm::IDC_WLNORMALIZE)->setChecked(false);
    Check(CPlanckianSourceForm::IDC_MAXIMUMNORMALIZE)->setChecked(false);
    form->UpdateControls();
    Edit(CPlanckianSourceForm::IDC_START)->setText("412.7");
    Edit(CPlanckianSourceForm::IDC_NORMLAMBDA)->setText("0");
    Edit(CPlanckianSourceForm::IDC_NORMVALUE)->setText("0");
    // With start 412.7 and both fields at 0, switching on is expected to fill the wavelength as
    // 412 and the value as 1.0.
    Check(CPlanckianSourceForm::IDC_WLNORMALIZE)->click();
    EXPECT_EQ(Edit(CPlanckianSourceForm::IDC_NORMLAMBDA)->text(), "412");
    EXPECT_EQ(Edit(CPlanckianSourceForm::IDC_NORMVALUE)->text(), " 1.0");
}

TEST_F(PlanckFormTest, DropsTakeTheGridOfASpectrum)
{
    // Ref:Lampe has 21 points from 400 in steps of 5, so its grid ends at 500.
    AddCurve(host, "Ref:Lampe", 400, 5, 21, [](double) { return 1.0; });
    AddSpectrum(host, "Ref:Punkt", {450}, {1});
    form = MakeForm<CPlanckianSourceForm>(module);
    // Each of the three grid fields accepts the drop and takes the whole grid; XStep is reset to 2
    // each round, so reading 5 shows that this drop wrote it.
    for (int id : {CPlanckianSourceForm::IDC_START, CPlanckianSourceForm::IDC_END, CPlanckianSourceForm::IDC_STEP}) {
        SCOPED_TRACE(id);
        P().setDoubleParameter("XStep", 2);
        Field<CPlanckianSourceFormSelectionEdit>(form.get(), id)->OnDropSpecs("Ref:Lampe");
        EXPECT_EQ(*P().getDoubleParameter("XStart"), 400);
        EXPECT_EQ(*P().getDoubleParameter("XEnd"), 500);
        EXPECT_EQ(*P().getDoubleParameter("XStep"), 5);
        EXPECT_EQ(Edit(CPlanckianSourceForm::IDC_END)->text(), "500");
    }
    Field<CPlanckianSourceFormSelectionEdit>(form.get(), CPlanckianSourceForm::IDC_STEP)->OnDropSpecs("Ref:Punkt");
    // A single point sets the start to 450 but cannot give a step.
    EXPECT_EQ(*P().getDoubleParameter("XStart"), 450);
    EXPECT_EQ(*P().getDoubleParameter("XStep"), 5); // one point has no step
    EXPECT_TRUE(host.log.empty());
    // An unknown name logs one error and leaves the start where the previous drop put it.
    Field<CPlanckianSourceFormSelectionEdit>(form.get(), CPlanckianSourceForm::IDC_START)->OnDropSpecs("Ref:Fehlt");
    EXPECT_EQ(host.LogTexts(), std::vector<std::string>{"Fehler: Kein Spektrum!"});
    EXPECT_EQ(*P().getDoubleParameter("XStart"), 450);
}

TEST_F(PlanckFormTest, ExchangeChecksAndPrecision)
{
    form = MakeForm<CPlanckianSourceForm>(module);
    Edit(CPlanckianSourceForm::IDC_START)->setText("380.5");
    Edit(CPlanckianSourceForm::IDC_STEP)->setText("0.25");
    ASSERT_TRUE(form->UpdateData(true));
    // The step 0.25 has the most decimals among the fields, giving an IntPrec of 2.
    EXPECT_EQ(*P().getIntParameter("IntPrec"), 2);
    EXPECT_EQ(*P().getDoubleParameter("XStart"), 380.5);

    const struct {
        int id;
        const char* text;
        QString message;
    } rows[] = {
        {CPlanckianSourceForm::IDC_START, "779.995", "Bitte geben Sie eine Zahl zwischen 0.01 und 779.99 ein."},
        {CPlanckianSourceForm::IDC_START, "0", "Bitte geben Sie eine Zahl zwischen 0.01 und 779.99 ein."},
        {CPlanckianSourceForm::IDC_STEP, "0.001",
         "Bitte geben Sie eine Zahl zwischen 0.01 und 1.79769313486232e+308 ein."},
        // Checked while the switch is off (left as designed).
        {CPlanckianSourceForm::IDC_NORMLAMBDA, "900", "Bitte geben Sie eine ganze Zahl zwischen 380 und 780 ein."},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        form->UpdateData(false);
        prompter.shown.clear();
        host.calls.clear();
        // The temperature field is set to 3000 before the bad field; Temperature staying 2892
        // shows that the refused exchange kept none of the fields.
        Edit(CPlanckianSourceForm::IDC_TEMPERATURE)->setText("3000");
        Edit(r.id)->setText(r.text);
        Field<QPushButton>(form.get(), CPlanckianSourceForm::IDC_CALCULATE)->click();
        ASSERT_EQ(prompter.Texts().size(), 1u);
        EXPECT_EQ(prompter.Texts()[0], r.message);
        EXPECT_EQ(*P().getDoubleParameter("Temperature"), 2892);
        EXPECT_TRUE(host.calls.empty());
    }
}

TEST_F(PlanckFormTest, CalculateRunsBetweenStartAndEndCalculation)
{
    form = MakeForm<CPlanckianSourceForm>(module);
    // With the output group Quellen the spectrum is filed as Quellen:Planckian_2892, a name that
    // ends in the Temperature value 2892.
    Edit(CPlanckianSourceForm::IDC_TARGETGROUP)->setText("Quellen");
    Field<QPushButton>(form.get(), CPlanckianSourceForm::IDC_CALCULATE)->click();
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.front(), "StartCalculation");
    EXPECT_EQ(host.calls.back(), "EndCalculation");
    ASSERT_NE(host.spectra.GetInserterByName("Quellen:Planckian_2892"), nullptr);
}

// A value left in the greyed normalisation fields does not stop the run; with the box checked
// the run reads it and scales the spectrum to it, a negative value as well.
TEST_F(PlanckFormTest, GreyedNormalisationFieldsDoNotStopTheRun)
{
    const struct {
        bool wavelength;
        const char* normLambda;
        bool filed;
    } rows[] = {{false, "0", true}, {false, "555", true}, {true, "555", true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.wavelength ? "checked " : "cleared ") + r.normLambda);
        // Each row starts with an empty tree and log and a new form, so a spectrum filed by an
        // earlier row cannot satisfy the next one.
        host.spectra.ClearTree();
        host.log.clear();
        form = MakeForm<CPlanckianSourceForm>(module);
        Check(CPlanckianSourceForm::IDC_MAXIMUMNORMALIZE)->setChecked(false);
        Check(CPlanckianSourceForm::IDC_WLNORMALIZE)->setChecked(r.wavelength);
        form->UpdateControls();
        Edit(CPlanckianSourceForm::IDC_NORMLAMBDA)->setText(r.normLambda);
        Edit(CPlanckianSourceForm::IDC_NORMVALUE)->setText("-5");
        Field<QPushButton>(form.get(), CPlanckianSourceForm::IDC_CALCULATE)->click();
        EXPECT_TRUE(prompter.shown.empty());
        EXPECT_EQ(*P().getDoubleParameter("NormValue"), -5) << "the field is taken as it stands";
        // With no output group given, the spectrum is filed as Planckian_2892 without a group.
        EXPECT_EQ(host.spectra.GetInserterByName("Planckian_2892") != nullptr, r.filed);
        EXPECT_EQ(host.LogTexts(), std::vector<std::string>{});
        if (r.wavelength) {
            const Spectrum* planck = host.spectra.GetInserterByName("Planckian_2892");
            ASSERT_NE(planck, nullptr);
            // The point closest to 555 nm is taken, since the grid need not contain 555 itself.
            double nearest = 0, best = 1e300;
            for (int i = 0; i < planck->GetPointCount(); ++i)
                if (std::fabs((*planck)[i].x - 555) < best) {
                    best = std::fabs((*planck)[i].x - 555);
                    nearest = (*planck)[i].y;
                }
            EXPECT_DOUBLE_EQ(nearest, -5) << "the value at the wavelength";
        }
    }
}

// Both forms in an editor pane lower than they need, as the program shows them: every
// control keeps the size it needs (no text cut off, no squeezed field), no two controls
// overlap, and the pane scrolls down instead. Sideways the forms fit their minimum width.
TEST(FormLayout, ControlsKeepTheirSizeAndTheSmallPaneScrolls)
{
    NormalizeModule normalize;
    PlanckianSourceModule planck;
    // Both forms are driven through the same checks as plain widgets.
    std::unique_ptr<QWidget> forms[] = {MakeForm<CNormalizeForm>(normalize), MakeForm<CPlanckianSourceForm>(planck)};
    for (auto& form : forms) {
        SCOPED_TRACE(form->metaObject()->className());
        form->resize(480, 250);
        form->show();
        // Texts that show the switches which are hidden at first.
        if (auto* search = form->findChild<QLineEdit*>(QString::number(CNormalizeForm::IDC_SEARCHTEXT)))
            search->setText("Probe");
        if (auto* shift = form->findChild<QLineEdit*>(QString::number(CNormalizeForm::IDC_XSHIFT)))
            shift->setText("0.4");
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

        // Only a vertical scroll bar is expected, and the content keeps a width of at least 456.
        const auto* scroll = form->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        EXPECT_GE(scroll->widget()->width(), 456);

        // Controls are grouped by parent, because geometries are relative to the parent and only
        // siblings can be compared for overlap.
        std::map<QWidget*, std::vector<QWidget*>> siblings;
        for (QWidget* w : form->findChildren<QWidget*>()) {
            // Only labels, buttons, edits, combos and group boxes that are visible within the form
            // are measured; containers and hidden switches are left out.
            const bool control = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                                 qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                                 qobject_cast<QGroupBox*>(w);
            if (!control || !w->isVisibleTo(form.get()))
                continue;
            // Each control must be at least as large as its minimum size hint; the object name and
            // text in the message identify the one that was squeezed.
            const QSize need = w->minimumSizeHint();
            EXPECT_GE(w->width(), need.width()) << w->objectName().toStdString() << " "
                                                << w->property("text").toString().toStdString();
            EXPECT_GE(w->height(), need.height()) << w->objectName().toStdString() << " "
                                                  << w->property("text").toString().toStdString();
            siblings[w->parentWidget()].push_back(w);
        }
        // Every pair of siblings is checked once for overlapping rectangles.
        for (const auto& [parent, children] : siblings)
            for (std::size_t i = 0; i < children.size(); ++i)
                for (std::size_t j = i + 1; j < children.size(); ++j)
                    EXPECT_FALSE(children[i]->geometry().intersects(children[j]->geometry()))
                        << children[i]->objectName().toStdString() << " and "
                        << children[j]->objectName().toStdString();
    }
}

// A form whose controls need less than the floor still gets 456 x 180 and scrolls in a
// smaller pane.
class SmallForm : public calc::CCalcForm {
public:
    // The base gets a floor of 456 by 180; the content holds only one short label, which needs far
    // less.
    SmallForm()
        : calc::CCalcForm(0, 456, 180)
    {
        (new QVBoxLayout(Content()))->addWidget(new QLabel("Kurz", Content()));
    }

protected:
    // The form has no fields to exchange.
    void ExchangeFields(CDataExchange*) override {}
};

TEST(FormLayout, ASmallFormKeepsTheFloorSize)
{
    SmallForm form;
    // In a pane of 200 by 100 the scrolled content still has exactly the floor size, so the pane
    // scrolls rather than shrinking it.
    form.resize(200, 100);
    form.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QWidget* scrolled = form.findChild<QScrollArea*>()->widget();
    EXPECT_EQ(scrolled->minimumSizeHint(), QSize(456, 180));
    EXPECT_EQ(scrolled->size(), QSize(456, 180));
}

} // namespace

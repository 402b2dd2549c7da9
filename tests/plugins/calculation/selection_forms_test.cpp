// The selection forms, headless: visibility by module kind, exclusive methods, exchange
// rules and the run dispatch.
#include "calculation/form_helpers.h"
#include "calculation/spectral_integral_var_form.h"
#include "calculation/spectral_integral_var_module.h"
#include "calculation/svd_selection_form.h"
#include "calculation/svd_selection_module.h"

#include "fixture.h"
#include "support/fake_prompter.h"
#include "support/form_fields.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>

namespace {

using test_forms::Field;
using test_forms::MakeForm;
using test_forms::Open;

// Tests the field's own hidden flag through isHidden rather than isVisible. isVisible is false for
// every child of a form never shown on screen, as in these headless tests.
bool Shown(QWidget* form, int id)
{
    return !Field(form, id)->isHidden();
}

// One form class serves both module kinds; only the module type handed to MakeForm differs between
// the two halves of this test.
TEST(SVDSelectionFormTest, FieldsByModuleKind)
{
    RecordingHost host;
    SVDSelectionModule spectra;
    spectra.SetModuleInterface(&host);
    // Although WSpecDesc holds "W:alt", the weights field of a plain selection module stays empty
    // as well as hidden.
    spectra.getParameters().setStringParameter("WSpecDesc", "W:alt");
    auto form = MakeForm<SVDSelectionForm>(spectra, Open::Initialised);
    EXPECT_FALSE(Shown(form.get(), SVDSelectionForm::IDC_WEIGHTS));
    EXPECT_TRUE(Field<QLineEdit>(form.get(), SVDSelectionForm::IDC_WEIGHTS)->text().isEmpty());
    EXPECT_TRUE(Shown(form.get(), SVDSelectionForm::IDC_EQUIVALENTS));
    EXPECT_FALSE(Shown(form.get(), SVDSelectionForm::IDC_CHECKSPECS));
    EXPECT_FALSE(Shown(form.get(), SVDSelectionForm::IDC_KEYWORDS));
    EXPECT_EQ(Field<QLabel>(form.get(), SVDSelectionForm::IDC_SPECLABEL)->text(), "Auswahlspektrensammlung:");
    // The count field's arrows range from 0 to 32767.
    EXPECT_EQ(Field<calc::SpinEdit>(form.get(), SVDSelectionForm::IDC_SPECCOUNT)->maximum(), 32767);
    EXPECT_EQ(Field<calc::SpinEdit>(form.get(), SVDSelectionForm::IDC_SPECCOUNT)->minimum(), 0);

    SVDSensSelectionModule sensors;
    sensors.SetModuleInterface(&host);
    // With CheckSpecs stored true the keywords field shows; clicking the box turns CheckSpecs off
    // and hides the keywords again.
    sensors.getParameters().setBoolParameter("CheckSpecs", true);
    auto sensorForm = MakeForm<SVDSelectionForm>(sensors, Open::Initialised);
    EXPECT_TRUE(Shown(sensorForm.get(), SVDSelectionForm::IDC_WEIGHTS));
    EXPECT_FALSE(Shown(sensorForm.get(), SVDSelectionForm::IDC_EQUIVALENTS));
    EXPECT_TRUE(Shown(sensorForm.get(), SVDSelectionForm::IDC_CHECKSPECS));
    EXPECT_TRUE(Shown(sensorForm.get(), SVDSelectionForm::IDC_KEYWORDS));
    EXPECT_EQ(Field<QLabel>(sensorForm.get(), SVDSelectionForm::IDC_SPECLABEL)->text(), "Auswahlspektrensammlung (Sensorik-Spektren):");
    Field<QCheckBox>(sensorForm.get(), SVDSelectionForm::IDC_CHECKSPECS)->click();
    EXPECT_FALSE(Shown(sensorForm.get(), SVDSelectionForm::IDC_KEYWORDS));

    // The run dispatches by kind: the sensor module runs its own operation.
    Field<QPushButton>(sensorForm.get(), SVDSelectionForm::IDC_RUN)->click();
    // The sensor form's run must leave a last log line mentioning "Integrale Samples" and start
    // the calculation exactly once.
    ASSERT_FALSE(host.log.empty());
    EXPECT_NE(host.log.back().text.find("Integrale Samples"), std::string::npos);
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "StartCalculation"), 1);
}

TEST(SVDSelectionFormTest, NormFieldsAndRefusedValue)
{
    RecordingHost host;
    FakePrompter prompter;
    SVDSelectionModule module;
    module.SetModuleInterface(&host);
    ns_param::Paramora& p = module.getParameters();
    p.setBoolParameter("NormSpecs", true);
    p.setIntParameter("NormType", 1);
    // NormSpecs on with NormType 1 opens the form with the integral button checked and the norm
    // value field shown and enabled.
    auto form = MakeForm<SVDSelectionForm>(module, Open::Initialised);
    EXPECT_TRUE(Field<QRadioButton>(form.get(), SVDSelectionForm::IDC_INTEGRAL)->isChecked());
    EXPECT_TRUE(Shown(form.get(), SVDSelectionForm::IDC_NORMVAL));
    EXPECT_TRUE(Field(form.get(), SVDSelectionForm::IDC_NORMVAL)->isEnabled());

    // Both buttons clear: NormType stays.
    Field<QRadioButton>(form.get(), SVDSelectionForm::IDC_INTEGRAL)->setChecked(false);
    // NormType is set to 1 again after the button is cleared. The check below then shows that
    // reading back with neither button checked leaves it unchanged.
    p.setIntParameter("NormType", 1);
    ASSERT_TRUE(form->UpdateData(true));
    EXPECT_EQ(*p.getIntParameter("NormType"), 1);
    // Clicking the maximum button stores NormType 0 at once, without any UpdateData call, and
    // disables the norm value field.
    Field<QRadioButton>(form.get(), SVDSelectionForm::IDC_MAXIMUM)->click();
    EXPECT_EQ(*p.getIntParameter("NormType"), 0);
    EXPECT_FALSE(Field(form.get(), SVDSelectionForm::IDC_NORMVAL)->isEnabled());

    // "101" is refused when the run is clicked: no StartCalculation, a message to the prompter,
    // and NormVal keeps the 10 it had, as it is never set in this test.
    Field<QLineEdit>(form.get(), SVDSelectionForm::IDC_NORMVAL)->setText("101");
    Field<QPushButton>(form.get(), SVDSelectionForm::IDC_RUN)->click();
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "StartCalculation"), 0);
    EXPECT_FALSE(prompter.shown.empty());
    EXPECT_EQ(*p.getDoubleParameter("NormVal"), 10);

    // Turning normalisation off hides both norm type buttons.
    Field<QCheckBox>(form.get(), SVDSelectionForm::IDC_NORMSPECS)->click(); // off
    EXPECT_FALSE(Shown(form.get(), SVDSelectionForm::IDC_INTEGRAL));
    EXPECT_FALSE(Shown(form.get(), SVDSelectionForm::IDC_MAXIMUM));
}

TEST(SVDSelectionFormTest, StoredCountAndNormTypeStayAsTheyAre)
{
    // Values a script may store: the count beyond the arrows' range shows as it stands, a
    // NormType other than 1 or 0 checks neither button; taking the data back keeps them.
    const struct {
        const char* what;
        int count;
        int normType;
    } rows[] = {
        {"a count above the arrows' range", 40000, 1},
        {"a count below it", -3, 0},
        {"a NormType of neither button", 12, 5},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        RecordingHost host;
        SVDSensSelectionModule module;
        module.SetModuleInterface(&host);
        ns_param::Paramora& p = module.getParameters();
        p.setIntParameter("SpecCount", r.count);
        p.setIntParameter("NormType", r.normType);
        p.setBoolParameter("NormSpecs", true);
        auto form = MakeForm<SVDSelectionForm>(module, Open::Initialised);
        // A second UpdateData(false) after opening must still show the stored values; its result
        // is not checked.
        form->UpdateData(false);
        auto* count = Field<calc::SpinEdit>(form.get(), SVDSelectionForm::IDC_SPECCOUNT);
        // Read from the line edit's text, so 40000 and -3 must appear as stored, not clipped to
        // the arrows' 0..32767.
        EXPECT_EQ(count->lineEdit()->text(), QString::number(r.count));
        EXPECT_EQ(Field<QRadioButton>(form.get(), SVDSelectionForm::IDC_INTEGRAL)->isChecked(), r.normType == 1);
        EXPECT_EQ(Field<QRadioButton>(form.get(), SVDSelectionForm::IDC_MAXIMUM)->isChecked(), r.normType == 0);
        // Reading the unchanged form back must write the same count and NormType, including the 5
        // that no button stands for.
        ASSERT_TRUE(form->UpdateData(true));
        EXPECT_EQ(*p.getIntParameter("SpecCount"), r.count);
        EXPECT_EQ(*p.getIntParameter("NormType"), r.normType);
    }
    // The arrows keep to 0..32767; a typed count is taken as it stands, text that is no
    // number is refused.
    RecordingHost host;
    FakePrompter prompter;
    SVDSelectionModule module;
    module.SetModuleInterface(&host);
    auto form = MakeForm<SVDSelectionForm>(module, Open::Initialised);
    auto* count = Field<calc::SpinEdit>(form.get(), SVDSelectionForm::IDC_SPECCOUNT);
    // Stepping up from a typed 40000 lands on the upper limit 32767, and stepping down from 0
    // stays at 0.
    count->lineEdit()->setText("40000");
    count->stepBy(1);
    EXPECT_EQ(count->lineEdit()->text(), "32767");
    count->lineEdit()->setText("0");
    count->stepBy(-1);
    EXPECT_EQ(count->lineEdit()->text(), "0");
    // Typed text is taken even beyond the arrows' range: 50000 becomes SpecCount.
    count->lineEdit()->setText("50000");
    ASSERT_TRUE(form->UpdateData(true));
    EXPECT_EQ(*module.getParameters().getIntParameter("SpecCount"), 50000);
    // Text that is no number makes UpdateData fail with one message, and SpecCount keeps the 50000
    // stored before.
    count->lineEdit()->setText("viele");
    EXPECT_FALSE(form->UpdateData(true));
    EXPECT_EQ(prompter.Texts(), std::vector<QString>{"Bitte geben Sie eine ganze Zahl ein."});
    EXPECT_EQ(*module.getParameters().getIntParameter("SpecCount"), 50000);
}

// The integral-variance form on a module of its own, set up as the editor pane does.
struct IntegralVarFormFixture {
    // The module is connected to the host before the form is made, so the form opens on a module
    // that already has its host.
    IntegralVarFormFixture()
    {
        module.SetModuleInterface(&host);
        form = MakeForm<SpectralIntegralVarForm>(module, Open::Initialised);
    }
    // Six sensor channels, four classes of targets with three secondary spectra each, two
    // channels to choose into "Erg"; shown in the form.
    void AddInputs()
    {
        // Six bell-shaped channels of 31 points from 400 to 700. Channel c peaks at 410 + 50c with
        // width 25 + 3c, so channel 0 peaks at 410 (width 25) and channel 5 at 660 (width 40).
        for (int c = 0; c < 6; ++c)
            calc_test::AddCurve(host, "Sens:ch" + std::to_string(c), 400, 10, 31, [c](double x) {
                return std::exp(-std::pow((x - 410 - 50 * c) / (25.0 + 3 * c), 2));
            });
        for (int t = 0; t < 4; ++t) {
            // Four targets, each named with k<t> between @ signs, the same text that begins the
            // names of its three V spectra. Target t is 0.2 plus a bell at 450 + 70t of width 60.
            calc_test::AddCurve(host, "T:ziel" + std::to_string(t) + "@k" + std::to_string(t) + "@", 400, 10, 31,
                                [t](double x) { return 0.2 + std::exp(-std::pow((x - 450 - 70 * t) / 60, 2)); });
            // Secondary v is 0.8 + 0.1v·sin(x/37 + v), so v = 0 is a flat 0.8 and the others
            // ripple by 0.1 or 0.2.
            for (int v = 0; v < 3; ++v)
                calc_test::AddCurve(host, "V:k" + std::to_string(t) + "_" + std::to_string(v), 400, 10, 31,
                                    [v](double x) { return 0.8 + 0.1 * v * std::sin(x / 37.0 + v); });
        }
        ns_param::Paramora& p = module.getParameters();
        p.setStringParameter("SpecDesc", "Sens");
        p.setStringParameter("WSpecDesc", "T");
        p.setStringParameter("WSpecDesc2", "V");
        p.setStringParameter("SpecGroup", "Erg");
        p.setIntParameter("SpecCount", 2);
        // Pushes the new parameters into the form's fields, so later clicks and runs read these
        // inputs rather than what the form showed on opening.
        ASSERT_TRUE(form->UpdateData(false));
    }
    // Names filed under "Erg".
    std::vector<std::string> Results()
    {
        std::vector<std::string> names = calc_test::Names(host);
        // rfind(prefix, 0) can only match at position 0, so this keeps the names that start with
        // "Erg:" and drops the rest.
        std::erase_if(names, [](const std::string& n) { return n.rfind("Erg:", 0) != 0; });
        return names;
    }
    RecordingHost host;
    SpectralIntegralVarModule module;
    // Declared after host and module, so it is destroyed first, before the module and host it was
    // made on.
    std::unique_ptr<SpectralIntegralVarForm> form;
};

TEST(SpectralIntegralVarFormTest, ExclusiveMethodsAndExchangeRules)
{
    IntegralVarFormFixture fixture;
    ns_param::Paramora& p = fixture.module.getParameters();
    SpectralIntegralVarForm* form = fixture.form.get();
    QWidget* f = form;
    // DiscSel is on by default: the evolutionary settings are hidden.
    EXPECT_TRUE(Field<QCheckBox>(f, SpectralIntegralVarForm::IDC_DISCSEL)->isChecked());
    // The five ids are the evolutionary labels and fields; the same list is checked hidden, then
    // shown, then hidden as the methods switch.
    for (int id : {SpectralIntegralVarForm::IDC_EVOSPZLABEL, SpectralIntegralVarForm::IDC_EVOGROUPLABEL, SpectralIntegralVarForm::IDC_EVOCOUNTLABEL, SpectralIntegralVarForm::IDC_EVOCOUNT, SpectralIntegralVarForm::IDC_EVOSPZ})
        EXPECT_FALSE(Shown(f, id)) << id;
    // Clicking the evolutionary box clears DiscSel, and clicking DiscSel back clears evolution
    // again; the two methods exclude each other.
    Field<QCheckBox>(f, SpectralIntegralVarForm::IDC_EVOLUTION)->click();
    EXPECT_FALSE(Field<QCheckBox>(f, SpectralIntegralVarForm::IDC_DISCSEL)->isChecked());
    for (int id : {SpectralIntegralVarForm::IDC_EVOSPZLABEL, SpectralIntegralVarForm::IDC_EVOGROUPLABEL, SpectralIntegralVarForm::IDC_EVOCOUNTLABEL, SpectralIntegralVarForm::IDC_EVOCOUNT, SpectralIntegralVarForm::IDC_EVOSPZ})
        EXPECT_TRUE(Shown(f, id)) << id;
    Field<QCheckBox>(f, SpectralIntegralVarForm::IDC_DISCSEL)->click();
    EXPECT_FALSE(Field<QCheckBox>(f, SpectralIntegralVarForm::IDC_EVOLUTION)->isChecked());
    for (int id : {SpectralIntegralVarForm::IDC_EVOSPZLABEL, SpectralIntegralVarForm::IDC_EVOGROUPLABEL, SpectralIntegralVarForm::IDC_EVOCOUNTLABEL, SpectralIntegralVarForm::IDC_EVOCOUNT, SpectralIntegralVarForm::IDC_EVOSPZ})
        EXPECT_FALSE(Shown(f, id)) << id;

    // EvoCount 300, edited and left, stores EvoRecomb 200 and EvoPopul 4.
    p.setIntParameter("EvoPopul", 9);
    // EvoPopul is set to 9 first so that its reset to 4 by the edit shows. A count of 300 gives
    // EvoRecomb 300 × 2 / 3 = 200.
    calc::SpinEdit* evoCount = Field<calc::SpinEdit>(f, SpectralIntegralVarForm::IDC_EVOCOUNT);
    evoCount->lineEdit()->setText("300");
    // Emitting editingFinished directly runs what leaving the field runs, without any change of
    // focus.
    emit evoCount->editingFinished();
    EXPECT_EQ(*p.getIntParameter("EvoCount"), 300);
    EXPECT_EQ(*p.getIntParameter("EvoRecomb"), 200);
    EXPECT_EQ(*p.getIntParameter("EvoPopul"), 4);
    // The arrows range over 50 to 41248.
    EXPECT_EQ(evoCount->minimum(), 50);
    EXPECT_EQ(evoCount->maximum(), 41248);

    // Overlap shows its limits; tolerances their field; the start text the internal switch.
    EXPECT_FALSE(Shown(f, SpectralIntegralVarForm::IDC_MAXOVERLAP));
    // Checking the overlap box shows both of its limit fields, the maximum overlap and the minimum
    // distance.
    Field<QCheckBox>(f, SpectralIntegralVarForm::IDC_OVERLAP)->click();
    EXPECT_TRUE(Shown(f, SpectralIntegralVarForm::IDC_MAXOVERLAP));
    EXPECT_TRUE(Shown(f, SpectralIntegralVarForm::IDC_MINDIST));
    EXPECT_FALSE(Shown(f, SpectralIntegralVarForm::IDC_TOLERANCES));
    Field<QCheckBox>(f, SpectralIntegralVarForm::IDC_CHECKTOLERANCES)->click();
    EXPECT_TRUE(Shown(f, SpectralIntegralVarForm::IDC_TOLERANCES));
    EXPECT_FALSE(Shown(f, SpectralIntegralVarForm::IDC_STARTSAMESENS));
    // A start text of 70 characters brings up the switch for the same sensors.
    Field<QLineEdit>(f, SpectralIntegralVarForm::IDC_START)->setText(QString(70, 'a'));
    EXPECT_TRUE(Shown(f, SpectralIntegralVarForm::IDC_STARTSAMESENS));
    // A secondary weighting shows the key switch and the label with its line break.
    EXPECT_FALSE(Shown(f, SpectralIntegralVarForm::IDC_SEARCHAFTER));
    // A secondary weighting text shows the search-after switch and turns the target label into its
    // two-line text.
    Field<QLineEdit>(f, SpectralIntegralVarForm::IDC_SECONDARY)->setText("V");
    EXPECT_TRUE(Shown(f, SpectralIntegralVarForm::IDC_SEARCHAFTER));
    EXPECT_EQ(Field<QLabel>(f, SpectralIntegralVarForm::IDC_TARGETLABEL)->text(),
              "Spektrale Gewichtung(en) (Anwendungsklasse) - \nNamen mit optionaler XXXX@Suchzeichenkette@XXXX");
    Field<QCheckBox>(f, SpectralIntegralVarForm::IDC_SEARCHAFTER)->click();
    EXPECT_TRUE(Shown(f, SpectralIntegralVarForm::IDC_KEYFRONT));
    // The back button stands checked while SearchAfterType keeps its starting value; clicking the
    // front button stores 1 at once.
    EXPECT_TRUE(Field<QRadioButton>(f, SpectralIntegralVarForm::IDC_KEYBACK)->isChecked()); // SearchAfterType 0
    Field<QRadioButton>(f, SpectralIntegralVarForm::IDC_KEYFRONT)->click();
    EXPECT_EQ(*p.getIntParameter("SearchAfterType"), 1);

    // A refused limit leaves every parameter as it was.
    Field<QLineEdit>(f, SpectralIntegralVarForm::IDC_MAXOVERLAP)->setText("150");
    // A limit of 150 is refused, so UpdateData fails and SIVSpecMaxOverlap keeps 100, the value it
    // had without being set here.
    FakePrompter prompter;
    EXPECT_FALSE(form->UpdateData(true));
    EXPECT_EQ(*p.getDoubleParameter("SIVSpecMaxOverlap"), 100);
}

TEST(SpectralIntegralVarFormTest, OpeningTheFormChangesNoStoredParameter)
{
    // Stored values the fields' ranges or texts would not keep: the counts beyond the arrows'
    // ranges show as they are, and nothing is taken back while the form is set up. Only the
    // two values every exchange derives are set: EvoRecomb to two thirds of EvoCount, EvoPopul
    // to 4.
    const struct {
        const char* what;
        std::function<void(ns_param::Paramora&)> store;
    } rows[] = {
        {"generations above the arrows' range",
         [](ns_param::Paramora& p) {
             p.setIntParameter("EvoCount", 100000);
             p.setIntParameter("EvoRecomb", 66666);
         }},
        {"the largest generation count, evolutionary search on",
         [](ns_param::Paramora& p) {
             p.setIntParameter("EvoCount", 250000);
             p.setIntParameter("EvoRecomb", 166666);
             p.setBoolParameter("EvolutionSel", true);
             p.setBoolParameter("DiscSel", false);
         }},
        {"a selection count above the arrows' range",
         [](ns_param::Paramora& p) { p.setIntParameter("SpecCount", 40000); }},
        {"a selection count below it", [](ns_param::Paramora& p) { p.setIntParameter("SpecCount", -3); }},
        {"a limit a check refuses, normalisation on",
         [](ns_param::Paramora& p) {
             p.setDoubleParameter("NormVal", 150);
             p.setBoolParameter("NormSpecs", true);
         }},
        {"a limit with more digits than the field shows",
         [](ns_param::Paramora& p) { p.setDoubleParameter("SIVSpecMaxOverlap", 0.1 + 0.2); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        RecordingHost host;
        SpectralIntegralVarModule module;
        module.SetModuleInterface(&host);
        ns_param::Paramora& p = module.getParameters();
        r.store(p);
        // A copy taken after the row's values are stored and before the form opens. Every
        // parameter is then compared by its text, with '.' as the decimal separator.
        ns_param::Paramora before = p;
        FakePrompter prompter;
        auto form = MakeForm<SpectralIntegralVarForm>(module, Open::Initialised);
        for (auto it = before.getFirstParameter(); it != before.getLastParameter(); ++it)
            if (it->first != "EvoRecomb" && it->first != "EvoPopul") {
                EXPECT_EQ(p.getParameter(it->first)->getValueText('.'), it->second->getValueText('.')) << it->first;
            }
        // Integer two thirds of the stored count: 100000 gives 66666 and 250000 gives 166666, the
        // same values those rows store. Rows without EvoCount use the module's own count.
        EXPECT_EQ(*p.getIntParameter("EvoRecomb"), *before.getIntParameter("EvoCount") * 2 / 3);
        EXPECT_EQ(*p.getIntParameter("EvoPopul"), 4);
        // Compared exactly: 0.1 + 0.2 is 0.30000000000000004 as a double, and opening must not
        // replace it with the shorter text the field shows.
        EXPECT_EQ(*p.getDoubleParameter("SIVSpecMaxOverlap"), *before.getDoubleParameter("SIVSpecMaxOverlap"));
        // This holds even for the NormVal 150 row, whose value a check would refuse.
        EXPECT_TRUE(prompter.shown.empty()) << "no check on opening";
        // The counts show as stored.
        EXPECT_EQ(Field<QAbstractSpinBox>(form.get(), SpectralIntegralVarForm::IDC_EVOCOUNT)->text().toInt(),
                  *p.getIntParameter("EvoCount"));
        EXPECT_EQ(Field<QAbstractSpinBox>(form.get(), SpectralIntegralVarForm::IDC_SPECCOUNT)->text().toInt(),
                  *p.getIntParameter("SpecCount"));
    }
}

TEST(SpectralIntegralVarFormTest, ArrowsKeepToTheirRangeTheEditDoesNot)
{
    IntegralVarFormFixture fixture;
    ns_param::Paramora& p = fixture.module.getParameters();
    calc::SpinEdit* evoCount = Field<calc::SpinEdit>(fixture.form.get(), SpectralIntegralVarForm::IDC_EVOCOUNT);
    const struct {
        const char* what;
        QString text;
        int steps;
        QString shown;
    } rows[] = {
        {"down from above the range", "100000", -1, "41248"},
        {"down past the lower limit", "60", -20, "50"},
        {"up within the range", "300", 5, "305"},
        {"up past the upper limit", "41240", 20, "41248"},
        {"from a text that is no number", "viele", 1, "50"},
    };
    // Each row types a text, then steps. 100000 down 1 gives 41248; 60 down 20 clips to 50; 300 up
    // 5 gives 305; 41240 up 20 clips to 41248; "viele" up 1 gives the minimum 50.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        evoCount->lineEdit()->setText(r.text);
        evoCount->stepBy(r.steps);
        EXPECT_EQ(evoCount->lineEdit()->text(), r.shown);
    }
    // Typed beyond the arrows' range, the count is taken as it stands.
    evoCount->lineEdit()->setText("120000");
    ASSERT_TRUE(fixture.form->UpdateData(true));
    EXPECT_EQ(*p.getIntParameter("EvoCount"), 120000);
    EXPECT_EQ(*p.getIntParameter("EvoRecomb"), 80000);
    // The largest number the edit takes does not overflow the derived cycle.
    evoCount->lineEdit()->setText(QString::number(INT_MAX));
    ASSERT_TRUE(fixture.form->UpdateData(true));
    EXPECT_EQ(*p.getIntParameter("EvoRecomb"), 1431655764);
}

// Species typed with the evolutionary method, then the sequential method chosen: the hidden
// count is not the run's, which starts without a range line.
TEST(SpectralIntegralVarFormTest, HiddenEvolutionCountsDoNotStopAnotherMethod)
{
    IntegralVarFormFixture fixture;
    RecordingHost& host = fixture.host;
    fixture.AddInputs();
    ns_param::Paramora& p = fixture.module.getParameters();
    QWidget* f = fixture.form.get();
    // The species count is set to 0 while evolution is on. DiscSel is then clicked back, which
    // hides that field before the run.
    Field<QCheckBox>(f, SpectralIntegralVarForm::IDC_EVOLUTION)->click();
    Field<QLineEdit>(f, SpectralIntegralVarForm::IDC_EVOSPZ)->setText("0");
    Field<QCheckBox>(f, SpectralIntegralVarForm::IDC_DISCSEL)->click();
    ASSERT_FALSE(Shown(f, SpectralIntegralVarForm::IDC_EVOSPZ));
    Field<QPushButton>(f, SpectralIntegralVarForm::IDC_RUN)->click();
    EXPECT_EQ(*p.getIntParameter("EvoSpzCount"), 0) << "the typed count is kept";
    // No log line may contain "liegt außerhalb", the text of the range line.
    for (const std::string& line : host.LogTexts())
        EXPECT_EQ(line.find("liegt außerhalb"), std::string::npos) << line;
    const std::vector<std::string> log = host.LogTexts();
    // The sequential method's start line must appear exactly as written, trailing space included;
    // on failure the whole log is printed.
    EXPECT_TRUE(std::find(log.begin(), log.end(),
                          "Sequentielles Auswahlverfahren: Auswahl bezüglich diskriminanzstärkster Vorgabe ")
                != log.end())
        << ::testing::PrintToString(log);
    // Two results under "Erg", as SpecCount 2 asks.
    EXPECT_EQ(fixture.Results().size(), 2u);
}

// The lowest count of generations the arrows offer is one the evolutionary search runs with.
TEST(SpectralIntegralVarFormTest, TheLowestGenerationCountOfTheArrowsRuns)
{
    IntegralVarFormFixture fixture;
    fixture.AddInputs();
    FakePrompter prompter; // the question about the run time answered Yes
    QWidget* f = fixture.form.get();
    Field<QCheckBox>(f, SpectralIntegralVarForm::IDC_EVOLUTION)->click();
    // One species, then a typed 60 stepped down by 20: the arrows clip it to their minimum 50,
    // which the run must store and use.
    Field<QLineEdit>(f, SpectralIntegralVarForm::IDC_EVOSPZ)->setText("1");
    calc::SpinEdit* evoCount = Field<calc::SpinEdit>(f, SpectralIntegralVarForm::IDC_EVOCOUNT);
    evoCount->lineEdit()->setText("60");
    evoCount->stepBy(-20);
    ASSERT_EQ(evoCount->lineEdit()->text(), "50");
    Field<QPushButton>(f, SpectralIntegralVarForm::IDC_RUN)->click();
    EXPECT_EQ(*fixture.module.getParameters().getIntParameter("EvoCount"), 50);
    for (const std::string& line : fixture.host.LogTexts())
        EXPECT_EQ(line.find("liegt außerhalb"), std::string::npos) << line;
    const std::vector<std::string> results = fixture.Results();
    // Exactly two results, the first with ":EvoSel_" in its name; on failure the log is printed
    // instead.
    ASSERT_EQ(results.size(), 2u) << ::testing::PrintToString(fixture.host.LogTexts());
    EXPECT_NE(results[0].find(":EvoSel_"), std::string::npos) << results[0];
}

TEST(SpectralIntegralVarFormTest, TextChangesOfTheWeightingAndStartFieldsTakeTheFormsData)
{
    IntegralVarFormFixture fixture;
    ns_param::Paramora& p = fixture.module.getParameters();
    SpectralIntegralVarForm* form = fixture.form.get();
    QWidget* f = form;
    // Typed fields reach the module when the secondary weighting or the start selection changes.
    for (int changed : {SpectralIntegralVarForm::IDC_SECONDARY, SpectralIntegralVarForm::IDC_START}) {
        // For each trigger field, SpecDesc and the count are typed but not read back. A text
        // change in the trigger field must then have stored them along with its own value.
        SCOPED_TRACE(changed);
        const std::string typed = "Typed:" + std::to_string(changed);
        Field<QLineEdit>(f, SpectralIntegralVarForm::IDC_SPECDESC)->setText(QString::fromStdString(typed));
        // changed % 100 gives each pass a count derived from the trigger field's id.
        Field<calc::SpinEdit>(f, SpectralIntegralVarForm::IDC_SPECCOUNT)
            ->lineEdit()
            ->setText(QString::number(changed % 100));
        Field<QLineEdit>(f, changed)->setText("X");
        EXPECT_EQ(*p.getStringParameter("SpecDesc"), typed);
        EXPECT_EQ(*p.getIntParameter("SpecCount"), changed % 100);
        // The trigger field's own parameter: WSpecDesc2 for the secondary weighting, StartSpec for
        // the start selection.
        EXPECT_EQ(*p.getStringParameter(changed == SpectralIntegralVarForm::IDC_SECONDARY ? "WSpecDesc2" : "StartSpec"), "X");
    }
    // Showing new values sets these texts too; the fields not shown yet are not read back.
    p.setStringParameter("WSpecDesc2", "V2");
    p.setStringParameter("StartSpec", "S2");
    p.setStringParameter("WSpecDesc2Name", "N2");
    p.setIntParameter("SpecCount", 9);
    // Showing values sets the start and secondary texts. StartSpec S2, WSpecDesc2Name N2 and
    // SpecCount 9 must survive this, so the count typed into the field earlier must not overwrite
    // the new 9.
    ASSERT_TRUE(form->UpdateData(false));
    EXPECT_EQ(*p.getStringParameter("StartSpec"), "S2");
    EXPECT_EQ(*p.getStringParameter("WSpecDesc2Name"), "N2");
    EXPECT_EQ(*p.getIntParameter("SpecCount"), 9);
    EXPECT_EQ(Field<QLineEdit>(f, SpectralIntegralVarForm::IDC_START)->text(), "S2");
}

} // namespace

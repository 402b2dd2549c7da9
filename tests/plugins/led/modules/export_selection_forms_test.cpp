// The forms of the exports, the lightness, random spectra and selection modules, headless:
// bindings and drop kinds, the file dialogs, refused entries, the check box, the selection's
// reconstruction list and settings dialog, and no run inside a run.
#include "led_modules_fixture.h"

#include "modules/create_source_form.h"
#include "modules/create_source_module.h"
#include "modules/gnuplot_export_form.h"
#include "modules/gnuplot_export_module.h"
#include "modules/led_lightness_form.h"
#include "modules/led_lightness_module.h"
#include "modules/led_random_specs_form.h"
#include "modules/led_random_specs_module.h"
#include "modules/led_selection_form.h"
#include "modules/led_selection_module.h"

#include "windows/led_fitter_params_edit_dlg.h"
#include "windows/reconstruction_spec_window_list.h"

#include "core/selection_edit.h"
#include "platform/data_exchange.h"
#include "support/fake_file_chooser.h"
#include "support/form_fields.h"
#include "support/fake_prompter.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

using test_forms::Count;
using test_forms::Field;
using test_forms::MakeForm;
using test_forms::Open;

using led_test::ModulesTest;

// Which kinds of drop each selection field takes: spectra, group, objects, clipboard group.
struct DropKinds {
    // id is the form control's id; the four flags say which kind of drop that field must accept.
    int id;
    bool specs, group, objects, clipboardGroup;
};

// A field id with no CSelectionEdit in the form is skipped, so only the fields that are found are
// checked.
void ExpectDropKinds(QWidget* form, std::initializer_list<DropKinds> fields)
{
    for (const DropKinds& f : fields) {
        auto* edit = Field<CSelectionEdit>(form, f.id);
        if (!edit)
            continue;
        EXPECT_EQ(edit->CanDropSpecs(), f.specs) << f.id;
        EXPECT_EQ(edit->CanDropGroup(), f.group) << f.id;
        EXPECT_EQ(edit->CanDropClipboardObjects(), f.objects) << f.id;
        EXPECT_EQ(edit->CanDropClipboardGroup(), f.clipboardGroup) << f.id;
    }
}

double Gauss(double xNm, double peak, double fwhm)
{
    // x is in nanometres while peak and fwhm are in micrometres, hence the division by 1000; at x
    // = peak ± fwhm / 2, u is ±1 and the value is exp(-ln 2) = 0.5.
    const double u = (xNm / 1000 - peak) / (fwhm / 2);
    return std::exp(-std::log(2.0) * u * u);
}

// Fixture for the forms; prompter records the messages shown and answers modal dialogs, chooser
// answers file dialogs with its answer string, and dir provides file paths for the saves.
class ExportSelectionFormsTest : public ModulesTest {
protected:
    void AddLeds(int count)
    {
        // LED k peaks at 0.45 + 0.05k µm, so L0 at 450 nm, L1 at 500 nm and so on, each 30 nm
        // wide.
        for (int k = 0; k < count; ++k)
            AddObject("In:L" + std::to_string(k), {{"Name", "L" + std::to_string(k)},
                                                   {"SpectralModel", "GaussianLEDModel"},
                                                   {"PeakWavelength", std::to_string(0.45 + 0.05 * k)},
                                                   {"FWHM", "0.03"}});
    }

    FakePrompter prompter;
    FakeFileChooser chooser;
    test_support::TempDir dir;
};

TEST_F(ExportSelectionFormsTest, PlotScriptFormSavesOnlyWithAChosenFile)
{
    GnuplotExportModule module;
    Attach(module);
    ns_param::Paramora& p = module.getParameters();
    auto form = MakeForm<CGnuplotExportForm>(module);
    // Only the objects field (6703) is checked, and it accepts clipboard objects alone.
    ExpectDropKinds(form.get(), {{6703, false, false, true, false}});
    EXPECT_EQ(Field<QPlainTextEdit>(form.get(), CGnuplotExportForm::IDC_INIT)->toPlainText(), "set terminal png\nset output \"output.png\"\n");
    EXPECT_EQ(Field<QLineEdit>(form.get(), CGnuplotExportForm::IDC_STYLE)->text(), "with dots");

    // One object in group "M" with a two-value "Measures" array gives the export something to
    // write.
    auto* o = new ClipboardObject;
    o->SetName("M:a");
    o->GetParameters().addDouble1DArrayParameter("Measures", "", 2, nullptr, 1.0);
    ASSERT_TRUE(host.clipboard.AddInserter(o));
    Field<QLineEdit>(form.get(), CGnuplotExportForm::IDC_OBJECTS)->setText("M");
    Field<QPlainTextEdit>(form.get(), CGnuplotExportForm::IDC_INIT)->setPlainText("set terminal dumb\n");
    Field<QLineEdit>(form.get(), CGnuplotExportForm::IDC_STYLE)->setText("with lines");

    // Cancelled: the fields are taken, nothing runs.
    Field<QPushButton>(form.get(), CGnuplotExportForm::IDC_SAVE)->click();
    // No answer was set, so the save dialog counts as cancelled.
    EXPECT_EQ(chooser.saveRequests, 1);
    EXPECT_EQ(*p.getStringParameter("ClipboardObjectsDesc"), "M");
    EXPECT_EQ(*p.getStringParameter("InitSequence"), "set terminal dumb\n");
    // The fields were taken from the form anyway, but no file name was stored, and no calculation
    // began.
    EXPECT_EQ(*p.getStringParameter("Filename"), "");
    EXPECT_TRUE(host.calls.empty());

    // With a path chosen the same click stores it, writes the file and runs one calculation.
    chooser.answer = QString::fromStdString(dir.file("plot.gp"));
    Field<QPushButton>(form.get(), CGnuplotExportForm::IDC_SAVE)->click();
    EXPECT_EQ(*p.getStringParameter("Filename"), dir.file("plot.gp"));
    EXPECT_TRUE(std::filesystem::exists(dir.file("plot.gp")));
    // The run reports two status texts between its start and end.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"StartCalculation", "SetStatusText", "SetStatusText",
                                                    "EndCalculation"}));
}

TEST_F(ExportSelectionFormsTest, SourceFormChoosesTheFileAndSaves)
{
    CreateSourceModule module;
    Attach(module);
    ns_param::Paramora& p = module.getParameters();
    auto form = MakeForm<CCreateSourceForm>(module);
    ExpectDropKinds(form.get(), {{6697, true, false, false, false},
                                 {6693, true, false, false, false},
                                 {6692, true, false, false, false}});
    // The first click has no answer, so the file name stays empty; the second stores the chosen
    // path and shows it in the field.
    Field<QPushButton>(form.get(), CCreateSourceForm::IDC_CHOOSE)->click();
    EXPECT_EQ(*p.getStringParameter("Filename"), "");
    chooser.answer = QString::fromStdString(dir.file("leds.c"));
    Field<QPushButton>(form.get(), CCreateSourceForm::IDC_CHOOSE)->click();
    EXPECT_EQ(*p.getStringParameter("Filename"), dir.file("leds.c"));
    EXPECT_EQ(Field<QLineEdit>(form.get(), CCreateSourceForm::IDC_FILE_NAME)->text().toStdString(), dir.file("leds.c"));

    for (const char* name : {"L:a", "T:t", "I:i"})
        AddCurve(name, 400, 10, 3, [](double x) { return x; });
    // Each selection field gets the group of one curve, so the save finds a spectrum in each
    // group.
    const std::pair<int, const char*> fields[] = {{6697, "T"}, {6693, "L"}, {6692, "I"}};
    for (const auto& [id, text] : fields)
        Field<QLineEdit>(form.get(), id)->setText(text);
    Field<QPushButton>(form.get(), CCreateSourceForm::IDC_SAVE)->click();
    EXPECT_EQ(*p.getStringParameter("InterpolatorSpecs"), "I");
    EXPECT_TRUE(std::filesystem::exists(dir.file("leds.c")));
    // Saving runs one calculation, started and ended once.
    EXPECT_EQ(Count(host.calls, "StartCalculation"), 1);
    EXPECT_EQ(Count(host.calls, "EndCalculation"), 1);
}

TEST_F(ExportSelectionFormsTest, LightnessFormBindsItsFourFields)
{
    LedLightnessTessarine module;
    Attach(module);
    ns_param::Paramora& p = module.getParameters();
    auto form = MakeForm<CLEDLightnessCalculationForm>(module);
    ExpectDropKinds(form.get(), {{6653, false, false, true, false},
                                 {6661, true, false, false, false},
                                 {6664, true, false, false, false},
                                 {6662, false, false, false, true}});
    // Each field is given its own parameter's name as text, so a field bound to the wrong
    // parameter shows up in the check below.
    const std::pair<int, const char*> fields[] = {
        {6653, "LEDsDesc"}, {6661, "SpecsDesc"}, {6664, "WSpecsDesc"}, {6662, "ClipboardTargetGroup"}};
    for (const auto& [id, name] : fields)
        Field<QLineEdit>(form.get(), id)->setText(name);
    Field<QPushButton>(form.get(), CLEDLightnessCalculationForm::IDC_CALCULATE)->click();
    for (const auto& [id, name] : fields)
        EXPECT_EQ(*p.getStringParameter(name), name);
    // "SpecsDesc" names no group with spectra, so the calculation stops with this error, yet it
    // still ends its calculation once.
    EXPECT_EQ(host.LogTexts(), (std::vector<std::string>{"Fehler: Es wurden keine Spektren angegeben!"}));
    EXPECT_EQ(Count(host.calls, "EndCalculation"), 1);
}

TEST_F(ExportSelectionFormsTest, RandomSpecsFormChecksTheStepAndTakesTheCheckBox)
{
    LEDRandomSpecsModule module;
    Attach(module);
    ns_param::Paramora& p = module.getParameters();
    auto form = MakeForm<CLEDRandomSpecsForm>(module);
    ExpectDropKinds(form.get(), {{6653, false, false, true, false},
                                 {6665, false, false, true, false},
                                 {6666, false, true, false, false}});
    // The form opens with the module's stored defaults.
    EXPECT_EQ(Field<QLineEdit>(form.get(), CLEDRandomSpecsForm::IDC_START)->text(), "380");
    EXPECT_EQ(Field<QLineEdit>(form.get(), CLEDRandomSpecsForm::IDC_MAX_TEMPERATURE)->text(), "393.15");
    EXPECT_TRUE(Field<QCheckBox>(form.get(), CLEDRandomSpecsForm::IDC_NOISE)->isChecked());

    // A refused entry is told; the fields before it are taken, it and those after it are not.
    const struct {
        int id;
        const char* text;
        const char* message;
        double start; // the start typed before, taken when its field comes first
    } refused[] = {
        {6640, "0.001", "Bitte geben Sie eine Zahl zwischen", 400},
        {6667, "2.5", "Bitte geben Sie eine ganze Zahl ein.", 380},
        {6670, "x", "Bitte geben Sie eine Zahl ein.", 400},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.id);
        // XStart is reset and shown in the form, so each case starts from 380 with 400 typed over
        // it.
        p.setDoubleParameter("XStart", 380);
        form->UpdateData(false);
        prompter.shown.clear();
        Field<QLineEdit>(form.get(), CLEDRandomSpecsForm::IDC_START)->setText("400");
        Field<QLineEdit>(form.get(), r.id)->setText(r.text);
        // Taking the data fails and one message names the reason, here checked by its start only.
        EXPECT_FALSE(form->UpdateData(true));
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_TRUE(prompter.shown[0].text.startsWith(r.message)) << prompter.shown[0].text.toStdString();
        // For 6640 the start field is taken before the refused one and becomes 400; 6667 comes
        // before the start, so 380 stays.
        EXPECT_EQ(*p.getDoubleParameter("XStart"), r.start);
        // XStep keeps its value of 2 in every case because it is not taken.
        EXPECT_EQ(*p.getDoubleParameter("XStep"), 2);
    }
    // A click on the check box takes every field.
    form->UpdateData(false);
    Field<QLineEdit>(form.get(), CLEDRandomSpecsForm::IDC_COUNT)->setText("7");
    // The click flips the noise box, which was checked, to false and also stores the count typed
    // just before.
    Field<QCheckBox>(form.get(), CLEDRandomSpecsForm::IDC_NOISE)->click();
    EXPECT_FALSE(*p.getBoolParameter("NoiseLEDParams"));
    EXPECT_EQ(*p.getIntParameter("SpecCount"), 7);
    Field<QLineEdit>(form.get(), CLEDRandomSpecsForm::IDC_GROUP)->setText("G");
    AddLeds(1);
    Field<QLineEdit>(form.get(), CLEDRandomSpecsForm::IDC_LEDS)->setText("In");
    Field<QLineEdit>(form.get(), CLEDRandomSpecsForm::IDC_COUNT)->setText("2");
    Field<QPushButton>(form.get(), CLEDRandomSpecsForm::IDC_CALCULATE)->click();
    // Two spectra, Spec0 and Spec1, for the count of 2, filed under group G and a subgroup named
    // by the module.
    EXPECT_EQ(SpectrumNames(), (std::vector<std::string>{"G:Äquienergetische Ansteuerung:Spec0",
                                                         "G:Äquienergetische Ansteuerung:Spec1"}));
}

// A host that clicks a button at its first progress report, as a user could while the
// program handles events.
class ClickingHost : public RecordingHost {
public:
    // Calls the recording host first, then clicks at most once, while the run that reported
    // progress is still going.
    void SetProgressBarPercentage(double percent) override
    {
        RecordingHost::SetProgressBarPercentage(percent);
        if (button && !clicked) {
            clicked = true;
            button->click();
        }
    }
    QPushButton* button = nullptr;
    bool clicked = false;
};

TEST_F(ExportSelectionFormsTest, SelectionFormRunsDrawsAndEditsTheSettings)
{
    LEDSelectionModule module;
    Attach(module);
    ns_param::Paramora& p = module.getParameters();
    auto form = MakeForm<CLedSelectionForm>(module);
    // LEDs come as clipboard objects, targets as spectra, and the result field takes a clipboard
    // group.
    ExpectDropKinds(form.get(), {{6653, false, false, true, false},
                                 {6645, true, false, false, false},
                                 {6659, false, false, false, true}});
    EXPECT_EQ(Field<QLineEdit>(form.get(), CLedSelectionForm::IDC_ITERATIONS)->text(), "200");
    AddLeds(4);
    // Target A has two peaks, at 500 and 600 nm, the second half as high; B has one at 450 nm.
    AddCurve("Ziel:A", 380, 2, 201, [](double x) { return Gauss(x, 0.5, 0.03) + 0.5 * Gauss(x, 0.6, 0.03); });
    AddCurve("Ziel:B", 380, 2, 201, [](double x) { return Gauss(x, 0.45, 0.03); });
    const std::pair<int, const char*> fields[] = {{6653, "In"}, {6645, "Ziel"}, {6659, "Best"},
                                                  {6650, "2"},  {6649, "4"},    {6648, "3"}};
    for (const auto& [id, text] : fields)
        Field<QLineEdit>(form.get(), id)->setText(text);

    // A count that is no whole number is reported; the run goes on with the targets typed
    // before it and the values stored for the fields from it on.
    p.setIntParameter("LEDCount", 2);
    p.setIntParameter("ProposalCount", 4);
    p.setIntParameter("SelectorIterationCount", 3);
    Field<QLineEdit>(form.get(), CLedSelectionForm::IDC_PROPOSALS)->setText("4,5");
    Field<QPushButton>(form.get(), CLedSelectionForm::IDC_START)->click();
    // One message for the refused count, shown before the run starts.
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(*p.getStringParameter("TargetSpecs"), "Ziel");
    EXPECT_EQ(*p.getStringParameter("LEDsDesc"), "") << "behind the refused count";
    // With LEDsDesc empty the run sees no LEDs and logs this error.
    EXPECT_EQ(host.LogTexts()[0], "Fehler bei der LED-Selektion: zu wenig Eingabe-LEDs (nur 0 LEDs gegeben)");

    Field<QLineEdit>(form.get(), CLedSelectionForm::IDC_PROPOSALS)->setText("4");
    // The list lays its windows out in the size it has when the first improvement comes.
    form->resize(640, 760);
    form->show();
    Field<QPushButton>(form.get(), CLedSelectionForm::IDC_START)->click();
    // LEDCount is 2, so the best combination files two LED objects into "Best".
    EXPECT_EQ(host.clipboard.GetInserters("Best", false).size(), 2u);
    CReconstructionSpecWindowList* list = form->GetList();
    // One window and one reconstruction for each of the two targets.
    EXPECT_EQ(list->WindowCount(), 2);
    EXPECT_EQ(list->GetReconstructions().GetCount(), 2);
    // Set this variable to a file path to save a picture of the form.
    if (const char* shot = std::getenv("LED_SELECTION_FORM_PNG")) // a picture for a look by eye
        form->grab().save(QString::fromLocal8Bit(shot));
    // The run clears the forward handler when it ends.
    EXPECT_EQ(module.GetForwardHandler(), nullptr);

    // A second run empties the list first and lays it out again at its first improvement.
    host.spectra.DeleteInserters("Ziel:B");
    Field<QPushButton>(form.get(), CLedSelectionForm::IDC_START)->click();
    EXPECT_EQ(list->WindowCount(), 1);
    // Three clicks of the start button, including the one with the refused count: three
    // calculations, each started and ended.
    EXPECT_EQ(Count(host.calls, "StartCalculation"), 3);
    EXPECT_EQ(Count(host.calls, "EndCalculation"), 3);

    // "Parameter bearbeiten": the dialog's values are stored however it closes.
    prompter.onModal = [](QDialog& dialog) {
        auto* settings = dynamic_cast<CLedFitterParamsEditDlg*>(&dialog);
        EXPECT_NE(settings, nullptr);
        if (settings)
            settings->MaxIterations = 77;
        return int(QDialog::Rejected);
    };
    Field<QPushButton>(form.get(), CLedSelectionForm::IDC_SETTINGS)->click();
    EXPECT_EQ(*p.getIntParameter("MaxIterations"), 77);
    EXPECT_FALSE(module.InRun());
}

// Three LED records "In:L0".."In:L2" and the target "Ziel" in other's trees, and the form's
// fields set to select two of the LEDs for it into "Best".
void SetUpSmallSelection(RecordingHost& other, CLedSelectionForm& form)
{
    // Built in other's trees because the module under test is attached to other, not to the
    // fixture's host.
    for (int k = 0; k < 3; ++k) {
        auto* o = new ClipboardObject;
        o->SetName("In:L" + std::to_string(k));
        for (const auto& [key, value] :
             {std::pair<std::string, std::string>{"Name", "L" + std::to_string(k)},
              {"SpectralModel", "GaussianLEDModel"},
              {"PeakWavelength", std::to_string(0.45 + 0.05 * k)},
              {"FWHM", "0.03"}})
            o->GetParameters().addStringParameter(key, "", value, "");
        ASSERT_TRUE(other.clipboard.AddInserter(o));
    }
    auto* target = new Spectrum;
    target->SetName("Ziel");
    // 201 points from 380 to 780 nm in 2 nm steps, one peak at 500 nm, which L1 matches.
    for (int i = 0; i < 201; ++i)
        target->AddPoint(SPoint(380 + 2 * i, Gauss(380 + 2 * i, 0.5, 0.03)));
    ASSERT_TRUE(other.spectra.AddInserter(target));
    // Counts of 2 LEDs, 4 proposals and 2 iterations, so the abort text "Iteration 2 von 2" falls
    // in the run's last generation.
    const std::pair<int, const char*> fields[] = {{6653, "In"}, {6645, "Ziel"}, {6659, "Best"},
                                                  {6650, "2"},  {6649, "4"},    {6648, "2"}};
    for (const auto& [id, text] : fields)
        Field<QLineEdit>(&form, id)->setText(text);
}

TEST_F(ExportSelectionFormsTest, AClickDuringAProgressReportStartsNoSecondRun)
{
    ClickingHost clicking;
    LEDSelectionModule module;
    module.SetModuleInterface(&clicking);
    auto form = MakeForm<CLedSelectionForm>(module);
    SetUpSmallSelection(clicking, *form);
    ASSERT_FALSE(HasFatalFailure());
    clicking.button = Field<QPushButton>(form.get(), CLedSelectionForm::IDC_START);
    // The host clicks again from inside this run; that second click must start nothing.
    clicking.button->click();
    EXPECT_TRUE(clicking.clicked);
    // One StartCalculation shows the inner click was ignored, and the first run still filed its
    // two LEDs.
    EXPECT_EQ(Count(clicking.calls, "StartCalculation"), 1);
    EXPECT_EQ(clicking.clipboard.GetInserters("Best", false).size(), 2u);
    module.SetModuleInterface(&host);
}

// A host on which the user aborts once the status shows the given text.
class AbortingHost : public RecordingHost {
public:
    void SetStatusText(const std::string& text) override
    {
        RecordingHost::SetStatusText(text);
        if (text == abortAt)
            wantsAbort = true;
    }
    std::string abortAt;
};

// The start button with an abort in the second generation: the form's run files the
// combination that stands first whole and the list shows its reconstruction.
TEST_F(ExportSelectionFormsTest, AnAbortedRunFromTheFormFilesTheWholeCombination)
{
    AbortingHost aborting;
    // The abort is asked when the second generation begins, after the first has found a whole
    // combination.
    aborting.abortAt = "Iteration 2 von 2";
    LEDSelectionModule module;
    module.SetModuleInterface(&aborting);
    auto form = MakeForm<CLedSelectionForm>(module);
    SetUpSmallSelection(aborting, *form);
    ASSERT_FALSE(HasFatalFailure());
    form->resize(640, 760);
    form->show();
    Field<QPushButton>(form.get(), CLedSelectionForm::IDC_START)->click();
    EXPECT_TRUE(aborting.wantsAbort);
    std::vector<std::string> filed;
    for (ClipboardObject* o : aborting.clipboard.GetInserters("Best", false))
        filed.push_back(o->GetName());
    // The aborted run still files both LEDs of the combination that stood first whole.
    EXPECT_EQ(filed.size(), 2u) << "both LEDs of the combination";
    EXPECT_EQ(form->GetList()->WindowCount(), 1);
    if (const char* shot = std::getenv("LED_SELECTION_ABORT_PNG")) // a picture for a look by eye
        form->grab().save(QString::fromLocal8Bit(shot));
    // The calculation is ended once, also on the abort.
    EXPECT_EQ(Count(aborting.calls, "EndCalculation"), 1);
    module.SetModuleInterface(&host);
}

// A host whose first progress report throws what is no standard exception (as a stopped data
// exchange is).
class ThrowingHost : public RecordingHost {
public:
    // Throws platform::DataExchangeStop on the first progress report only, so the run leaves
    // through an exception halfway.
    void SetProgressBarPercentage(double percent) override
    {
        RecordingHost::SetProgressBarPercentage(percent);
        if (!thrown) {
            thrown = true;
            throw platform::DataExchangeStop();
        }
    }
    bool thrown = false;
};

TEST_F(ExportSelectionFormsTest, ASelectionRunEndsItsCalculationOnEveryWayOut)
{
    ThrowingHost throwing;
    LEDSelectionModule module;
    module.SetModuleInterface(&throwing);
    auto form = MakeForm<CLedSelectionForm>(module);
    SetUpSmallSelection(throwing, *form);
    ASSERT_FALSE(HasFatalFailure());
    // The start button's handler itself: an exception must not pass Qt's own frames.
    EXPECT_THROW(form->OnStart(), platform::DataExchangeStop);
    EXPECT_TRUE(throwing.thrown);
    // The calculation started and was ended exactly once, as the last call, despite the exception.
    EXPECT_EQ(throwing.calls.front(), "StartCalculation");
    EXPECT_EQ(throwing.calls.back(), "EndCalculation");
    EXPECT_EQ(Count(throwing.calls, "EndCalculation"), 1);
    // The forward handler is cleared and the module is no longer in a run, so another run could
    // start.
    EXPECT_EQ(module.GetForwardHandler(), nullptr);
    EXPECT_FALSE(module.InRun());
    module.SetModuleInterface(&host);
}

} // namespace

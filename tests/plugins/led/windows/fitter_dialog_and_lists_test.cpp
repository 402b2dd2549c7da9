// The fitter-settings dialog (ranges, round trip, closing without OK, loading its sets) and
// the two spectrum window lists that add behaviour: reconstructions and the load menu.
#include "windows/led_fitter_params_edit_dlg.h"
#include "windows/managing_spec_window_list.h"
#include "windows/reconstruction_spec_window_list.h"
#include "windows/spec_window.h"
#include "windows/spec_window_layout.h"

#include "engine/grid.h"
#include "engine/led_array.h"
#include "engine/led_fitter.h"
#include "engine/ls_matrix.h"
#include "support/fake_file_chooser.h"
#include "support/fake_prompter.h"
#include "support/recording_host.h"
#include "core/log_colours.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The tests expect this file to hold three spectra, named Blau first and Rot third.
const QString kTargets = QStringLiteral(ORVANTA_TEST_DATA_DIR "/led/targets.speks");

// Like the list test's Child, but fixed to QLineEdit: lookup by a decimal object name, with a
// non-fatal failure and nullptr when it is missing.
QLineEdit* Edit(QDialog& dlg, int id)
{
    auto* e = dlg.findChild<QLineEdit*>(QString::number(id));
    EXPECT_NE(e, nullptr) << id;
    return e;
}

// Settings within every range, none of them the defaults.
void FillSettings(LEDFitterSettings& s)
{
    s.Options.MaxIterations = 250;
    s.Options.MinGradient = 1e-8;
    s.Options.MinValue = -5.5;
    s.Options.MinStep = 1e-10;
    s.Options.MaxStep = 1e20;
    s.Options.StepUpsizeFactor = 2.5;
    s.Options.StepDownsizeFactor = 0.5;
    s.Options.KUpsizeOffset = 4;
    s.Options.KDownsizeOffset = 0.5;
    s.Options.MinConvergence = 0.01;
    s.Options.ConvergenceSteps = 7;
    s.OptimizationFunction = 2;
    s.FunctionParam = 0.25;
    s.AddTargetDrivenOptimization = true;
    // The spectra are GridPointCount rows by one column, to match the grid; they hold two targets,
    // T1 and T2, filled with 0.5, and one observer, Y, filled with 1.0.
    const int n = GridPointCount();
    for (const char* name : {"T1", "T2"}) {
        LSMatrixHandle v(n, 1);
        MatFill(v, 0.5);
        s.TargetSpecs.AddSpectrum(name, v);
    }
    LSMatrixHandle o(n, 1);
    MatFill(o, 1.0);
    s.ObserverSpecs.AddSpectrum("Y", o);
}

void ExpectSameSettings(const LEDFitterSettings& a, const LEDFitterSettings& b)
{
    // The scalars are compared exactly, so every value must come back from the dialog's text
    // fields exactly as it went in.
    EXPECT_EQ(a.Options.MaxIterations, b.Options.MaxIterations);
    EXPECT_EQ(a.Options.MinGradient, b.Options.MinGradient);
    EXPECT_EQ(a.Options.MinValue, b.Options.MinValue);
    EXPECT_EQ(a.Options.MinStep, b.Options.MinStep);
    EXPECT_EQ(a.Options.MaxStep, b.Options.MaxStep);
    EXPECT_EQ(a.Options.StepUpsizeFactor, b.Options.StepUpsizeFactor);
    EXPECT_EQ(a.Options.StepDownsizeFactor, b.Options.StepDownsizeFactor);
    EXPECT_EQ(a.Options.KUpsizeOffset, b.Options.KUpsizeOffset);
    EXPECT_EQ(a.Options.KDownsizeOffset, b.Options.KDownsizeOffset);
    EXPECT_EQ(a.Options.MinConvergence, b.Options.MinConvergence);
    EXPECT_EQ(a.Options.ConvergenceSteps, b.Options.ConvergenceSteps);
    EXPECT_EQ(a.OptimizationFunction, b.OptimizationFunction);
    EXPECT_EQ(a.FunctionParam, b.FunctionParam);
    EXPECT_EQ(a.AddTargetDrivenOptimization, b.AddTargetDrivenOptimization);
    // Targets are compared by count and by name in order, observers only by count.
    ASSERT_EQ(a.TargetSpecs.GetCount(), b.TargetSpecs.GetCount());
    for (int i = 0; i < a.TargetSpecs.GetCount(); ++i)
        EXPECT_EQ(a.TargetSpecs.GetName(i), b.TargetSpecs.GetName(i));
    EXPECT_EQ(a.ObserverSpecs.GetCount(), b.ObserverSpecs.GetCount());
}

class FitterDialog : public ::testing::Test {
protected:
    void SetUp() override { FillSettings(settings); }
    FakePrompter prompter;
    FakeFileChooser chooser;
    LEDFitterSettings settings;
    // Declared last, the dialog is destroyed before the fake prompter and the chooser it was used
    // with.
    CLedFitterParamsEditDlg dlg;
};

TEST_F(FitterDialog, RoundTripThroughTheFields)
{
    dlg.SetSettings(settings);
    prompter.onModal = [](QDialog& d) {
        auto& f = dynamic_cast<CLedFitterParamsEditDlg&>(d);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("LED-Fit-Parameter (Levenberg-Marquardt-NNLS)"));
        EXPECT_EQ(Edit(d, 6613)->text(), QStringLiteral("0.5"));
        EXPECT_EQ(Edit(d, 6617)->text(), QStringLiteral("7"));
        // Each target in the settings becomes one window, titled with its spectrum name.
        EXPECT_EQ(f.GetTargetList()->WindowCount(), 2);
        EXPECT_EQ(f.GetTargetList()->WindowAt(1)->GetTitle(), "T2");
        EXPECT_EQ(f.GetObserverList()->WindowCount(), 1);
        d.accept();
        return d.result();
    };
    ASSERT_EQ(dlg.DoModal(), QDialog::Accepted);
    LEDFitterSettings back;
    // GetSettings returns true here because each field holds a value within its range.
    ASSERT_TRUE(dlg.GetSettings(back));
    ExpectSameSettings(back, settings);
}

TEST_F(FitterDialog, TheSetsGoInAndComeBackWithoutACopy)
{
    // A set loaded in the dialog may hold a million spectra: the caller that is done with the
    // dialog gets the very spectra back, the dialog and its lists keep none.
    const LSMatrix target = settings.TargetSpecs.GetSpectrum(1);
    const LSMatrix observer = settings.ObserverSpecs.GetSpectrum(0);
    // After the move, the source sets are empty, so the spectra now live only in the dialog.
    dlg.SetSettings(std::move(settings));
    EXPECT_EQ(settings.TargetSpecs.GetCount(), 0);
    EXPECT_EQ(settings.ObserverSpecs.GetCount(), 0);
    prompter.onModal = [](QDialog& d) {
        auto& f = dynamic_cast<CLedFitterParamsEditDlg&>(d);
        EXPECT_EQ(f.GetTargetList()->WindowAt(1)->GetTitle(), "T2");
        d.accept();
        return d.result();
    };
    ASSERT_EQ(dlg.DoModal(), QDialog::Accepted);
    LEDFitterSettings back;
    // TakeSettings moves the sets out: the matrices compare equal to the originals, and the
    // dialog's sets and both lists end empty.
    ASSERT_TRUE(dlg.TakeSettings(back));
    LEDFitterSettings expected;
    FillSettings(expected);
    ExpectSameSettings(back, expected);
    EXPECT_EQ(back.TargetSpecs.GetSpectrum(1), target);
    EXPECT_EQ(back.ObserverSpecs.GetSpectrum(0), observer);
    EXPECT_EQ(dlg.targetSet.GetCount(), 0);
    EXPECT_EQ(dlg.observerSet.GetCount(), 0);
    EXPECT_EQ(dlg.GetTargetList()->WindowCount(), 0);
    EXPECT_EQ(dlg.GetObserverList()->WindowCount(), 0);

    // GetSettings copies: the dialog keeps showing its own spectra.
    dlg.SetSettings(back);
    LEDFitterSettings copy;
    ASSERT_TRUE(dlg.GetSettings(copy));
    // The copy holds other matrices than the dialog's own, so == on LSMatrix tells matrices apart,
    // while the moved ones compared equal.
    EXPECT_NE(copy.TargetSpecs.GetSpectrum(1), dlg.targetSet.GetSpectrum(1));
    EXPECT_EQ(dlg.targetSet.GetCount(), 2);
}

TEST_F(FitterDialog, ListsLayTheirWindowsOverTheShownListAndScrollSideways)
{
    // The dialog fills its lists before it is shown; shown, each list's windows cover it and
    // its horizontal bar moves by whole client widths.
    for (int i = 0; i < 9; ++i)
        settings.ObserverSpecs.AddSpectrum("O" + std::to_string(i), settings.ObserverSpecs.GetSpectrum(0));
    dlg.SetSettings(settings);
    prompter.onModal = [](QDialog& d) {
        d.show();
        // The dialog is shown and events are processed so that the lists have real viewport sizes
        // before their layout is checked.
        QCoreApplication::processEvents();
        auto& f = dynamic_cast<CLedFitterParamsEditDlg&>(d);
        for (CSpecWindowList* list : {f.GetTargetList(), f.GetObserverList()}) {
            const QRect client(QPoint(), list->viewport()->size());
            EXPECT_GE(client.width(), 400);
            EXPECT_GE(client.height(), 100);
            const int n = list->WindowCount();
            // The layout expected at scroll position 0, checked for at most the first eight
            // windows.
            const std::vector<QRect> grid = spec_layout::WindowGrid(n, client, 0);
            for (int i = 0; i < std::min(n, 8); ++i)
                EXPECT_EQ(list->WindowAt(i)->geometry(), grid[static_cast<std::size_t>(i)]) << i;
            QScrollBar* bar = list->horizontalScrollBar();
            EXPECT_TRUE(bar->isVisible());
            EXPECT_FALSE(list->verticalScrollBar()->isVisible());
            // The bar's range ends at the list's last position for n windows, and one single step
            // moves the view by exactly one client width.
            EXPECT_EQ(bar->maximum(), spec_layout::ListLastPosition(n, client.width()));
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            EXPECT_EQ(list->GetScrollPosition(), client.width());
            // After the step, window 0 sits one client width to the left of its first place.
            EXPECT_EQ(list->WindowAt(0)->geometry(), grid[0].translated(-client.width(), 0));
        }
        // The tenth observer window, past the view at first, comes into it.
        CSpecWindow* tenth = f.GetObserverList()->WindowAt(9);
        EXPECT_TRUE(tenth->isVisible());
        EXPECT_TRUE(QRect(QPoint(), f.GetObserverList()->viewport()->size()).intersects(tenth->geometry()));
        d.accept();
        return d.result();
    };
    EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
}

TEST_F(FitterDialog, RangesRefuseOnOkAndKeepTheDialogOpen)
{
    const struct {
        int id;
        const char* bad;
        const char* good;
    } fields[] = {
        {6613, "0.95", "0.9"},    {6613, "0.09", "0.1"},   {6611, "1.1", "10"},       {6604, "0", "1e-307"},
        {6607, "1e-13", "1e100"}, {6609, "1e309", "1e308"}, {6601, "0", "1e-12"},     {6602, "1e101", "1e100"},
        {6615, "1.01", "0"},      {6617, "0", "100"},       {6617, "101", "1"},       {6617, "2.5", "2"},
        {6621, "abc", "1"},       {6621, "0", "2147483647"}, {6621, "-3", "1"},       {6631, "x", "-7.5"},
        {6605, "nan", "-1e308"},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(std::to_string(f.id) + " " + f.bad);
        // A fresh dialog for each field, so no refused value carries over to the next row of the
        // table.
        CLedFitterParamsEditDlg d;
        d.SetSettings(settings);
        prompter.shown.clear();
        prompter.onModal = [&](QDialog& running) {
            Edit(running, f.id)->setText(QString::fromLatin1(f.bad));
            running.accept();
            // A refused OK leaves the dialog running with its initial Rejected result and shows
            // exactly one message.
            EXPECT_EQ(running.result(), QDialog::Rejected); // not closed by the refused OK
            EXPECT_EQ(prompter.shown.size(), 1u);
            LEDFitterSettings untouched;
            FillSettings(untouched);
            untouched.Options.MaxIterations = 999;
            // While it runs, GetSettings checks the fields first and returns false on a bad one
            // without writing. The marker 999 shows that the output stayed untouched.
            EXPECT_FALSE(d.GetSettings(untouched)); // checks first while running
            EXPECT_EQ(untouched.Options.MaxIterations, 999);
            Edit(running, f.id)->setText(QString::fromLatin1(f.good));
            // With the good text, a second accept closes the dialog, so DoModal returns Accepted.
            running.accept();
            return running.result();
        };
        EXPECT_EQ(d.DoModal(), QDialog::Accepted);
    }
    // The platform's German message names the limits.
    EXPECT_TRUE(prompter.shown.back().text.startsWith(QStringLiteral("Bitte geben Sie eine Zahl")));
}

TEST_F(FitterDialog, ModuleValuesOutsideTheRangesAreRefusedOnOk)
{
    // The value is set in the settings, not typed, and OK still refuses it: the fake accepts once,
    // and DoModal returns Rejected with one message shown.
    settings.Options.StepDownsizeFactor = 0.95; // a module may hold wider values
    dlg.SetSettings(settings);
    prompter.onModal = [](QDialog& d) {
        d.accept();
        return d.result();
    };
    EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
    EXPECT_EQ(prompter.shown.size(), 1u);
}

TEST_F(FitterDialog, OtherClosesExchangeNothingAndTheFunctionIndexIsStored)
{
    dlg.SetSettings(settings);
    prompter.onModal = [](QDialog& d) {
        Edit(d, 6613)->setText(QStringLiteral("0.3"));
        d.reject();
        return d.result();
    };
    // Reject closes without reading the fields, so the edit to 0.3 is not stored.
    EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
    LEDFitterSettings back;
    // The return value is not checked; only the members, as they were before the run, are looked
    // at.
    dlg.GetSettings(back); // after the run: the members as they were
    EXPECT_EQ(back.Options.StepDownsizeFactor, 0.5);

    prompter.onModal = [](QDialog& d) {
        d.findChild<QComboBox*>(QString::number(CLedFitterParamsEditDlg::IDC_FUNCTION))
            ->setCurrentText(QStringLiteral("Logarithmischer Abstand"));
        d.accept();
        return d.result();
    };
    EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
    // Choosing the entry by its visible text stores its combo index, 4, in OptimizationFunction.
    EXPECT_EQ(dlg.OptimizationFunction, 4);
}

TEST_F(FitterDialog, BrowseLoadsASetAfterTheWindowsLetGo)
{
    dlg.SetSettings(settings);
    chooser.answer = kTargets;
    prompter.onModal = [&](QDialog& d) {
        auto& f = dynamic_cast<CLedFitterParamsEditDlg&>(d);
        // Browsing replaces the two targets with the file's three spectra and builds three new
        // windows for them.
        f.OnBnClickedBrowseTargets();
        EXPECT_EQ(f.targetSet.GetCount(), 3);
        EXPECT_EQ(f.GetTargetList()->WindowCount(), 3);
        EXPECT_EQ(f.GetTargetList()->WindowAt(2)->GetTitle(), "Rot");
        f.GetTargetList()->viewport()->grab(); // paints the new spectra (ASan watches)
        chooser.answer.clear(); // cancelled: nothing changes
        // An empty chooser answer counts as cancel, so the single observer is kept.
        f.OnBnClickedBrowseObservers();
        EXPECT_EQ(f.observerSet.GetCount(), 1);
        d.accept();
        return d.result();
    };
    EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
    LEDFitterSettings back;
    dlg.GetSettings(back);
    EXPECT_EQ(back.TargetSpecs.GetCount(), 3);
    // After the run, the loaded set is what GetSettings returns, with Blau first.
    EXPECT_EQ(back.TargetSpecs.GetName(0), "Blau");
}

// The lines of the load failure that name path (and the reason, when given), with their
// colours.
std::vector<std::optional<COLORREF>> FailureLines(const RecordingHost& host, const QString& path,
                                                  const std::string& reason = {})
{
    // The exact failure line, optionally followed by a space and the reason, such as "... !!!
    // Grund: Die Datei gibt es nicht.".
    const std::string line = "Spektren in Datei '" + path.toStdString() + "' konnten nicht geladen werden !!!" +
                             (reason.empty() ? "" : " " + reason);
    std::vector<std::optional<COLORREF>> colours;
    // One entry for each matching log line, so the vector's size counts how often the line was
    // logged, and nullopt marks a line without a colour.
    for (const auto& l : host.LogSnapshot())
        if (l.text == line)
            colours.push_back(l.colour);
    return colours;
}

TEST_F(FitterDialog, AChosenFileThatIsNoSpectraFileIsNamedInTheLog)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("bild.png"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png));
    const QString damaged = dir.filePath(QStringLiteral("kaputt.speks"));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The table holds a nan among its values, which the loader rejects with its own line.
        file.write("Speks: 1 3 400 404 2\nA :\n1 nan 3\n");
    }
    const std::optional<COLORREF> error = kErrorColour;
    // The loader's own line for a damaged table stays the one line (plain, as it was).
    const struct {
        const char* name;
        QString path;
        std::optional<COLORREF> colour;
        std::string reason;
    } cases[] = {
        {"picture", png, error, ""},
        {"no such file", dir.filePath(QStringLiteral("fehlt.speks")), error, "Grund: Die Datei gibt es nicht."},
        {"damaged table", damaged, std::nullopt, ""},
    };
    RecordingHost host;
    // The dialog logs its load failures through this host.
    dlg.SetHost(&host);
    dlg.SetSettings(settings);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.log.clear();
        chooser.answer = c.path;
        prompter.onModal = [&](QDialog& d) {
            auto& f = dynamic_cast<CLedFitterParamsEditDlg&>(d);
            f.OnBnClickedBrowseObservers();
            // A failed load leaves the observer set and its list empty, even though the settings
            // held observer Y before.
            EXPECT_EQ(f.observerSet.GetCount(), 0);
            EXPECT_EQ(f.GetObserverList()->WindowCount(), 0);
            d.reject();
            return d.result();
        };
        // The result does not matter here; only the log lines are checked after each run.
        dlg.DoModal();
        // Exactly one matching line per case: error-coloured for the picture and the missing file,
        // plain for the damaged table.
        EXPECT_EQ(FailureLines(host, c.path, c.reason), std::vector<std::optional<COLORREF>>{c.colour});
    }

    // The load menu of a managing list says the same; its load is a run of the host.
    host.log.clear();
    host.calls.clear();
    CManagingSpecWindowList list;
    list.SetHost(&host);
    SpectraSet set;
    // The list loads only into a set attached through this pointer.
    list.spectra = &set;
    chooser.answer = png;
    // On failure the managing list logs the same coloured line, creates no window, and still
    // brackets the load as one host run.
    list.OnLoad();
    EXPECT_EQ(FailureLines(host, png), std::vector<std::optional<COLORREF>>{error});
    EXPECT_EQ(list.WindowCount(), 0);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"StartCalculation", "EndCalculation"}));
}

class Reconstructions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list is shown with a real size so its windows can be laid out and painted.
        list.resize(400, 200);
        list.show();
        const int n = GridPointCount();
        for (const char* name : {"Blau", "Gruen", "Rot"}) {
            LSMatrixHandle s(n, 1);
            MatFill(s, 0.5);
            targets.AddSpectrum(name, s);
        }
        ParamContainer led;
        led.AddKeyValue("Name", "LED1");
        led.AddKeyValue("SpectralModel", "GaussianLEDModel");
        led.AddKeyValue("PeakWavelength", "0.525");
        led.AddKeyValue("FWHM", "0.03");
        // AddLED may refuse the record, so the count is asserted before any test uses leds.
        leds.AddLED(led, 0);
        ASSERT_EQ(leds.GetCount(), 1);
    }
    SpectraSet targets;
    LEDArray leds;
    CReconstructionSpecWindowList list;
};

TEST_F(Reconstructions, TargetsWithZeroCurvesThenDriveValuesInTheTitle)
{
    // One window per target, each holding the target and a zero reconstruction named by a
    // three-digit index, as in LED_000_Reconstruction.
    list.SetTargetSpectra(targets);
    ASSERT_EQ(list.WindowCount(), 3);
    const SpectraSet& r = list.GetReconstructions();
    ASSERT_EQ(r.GetCount(), 3);
    EXPECT_EQ(r.GetName(0), "LED_000_Reconstruction");
    EXPECT_EQ(r.GetName(2), "LED_002_Reconstruction");
    EXPECT_EQ(MatSumOfSquares(r.GetSpectrum(1)), 0.0);
    EXPECT_EQ(list.WindowAt(1)->SpectrumCount(), 2);
    EXPECT_EQ(list.WindowAt(1)->GetTitle(), "Gruen");

    std::vector<double> drives = {0.5, 1.0};
    list.ShowReconstruction(0, leds, drives);
    // The title is the target name, a newline, and then each drive value with three decimals
    // followed by a space.
    EXPECT_EQ(list.WindowAt(0)->GetTitle(), "Blau\n0.500 1.000 ");
    LSMatrixHandle expected(GridPointCount(), 1);
    // The reconstruction must equal what the array computes for the same drives, and its sum must
    // be above zero so the check is not trivially met.
    leds.ComputeSpectrum(expected, drives, nullptr);
    EXPECT_GT(MatSum(expected), 0.0);
    for (int i = 0; i < GridPointCount(); ++i)
        ASSERT_EQ(r.GetSpectrum(0)[i], expected[i]);
    // Again: still two lines. Out of range: nothing.
    list.ShowReconstruction(0, leds, {0.25});
    // A second call replaces the drive line rather than adding a third line.
    EXPECT_EQ(list.WindowAt(0)->GetTitle(), "Blau\n0.250 ");
    // Indexes outside 0..2 are ignored.
    list.ShowReconstruction(3, leds, {1.0});
    list.ShowReconstruction(-1, leds, {1.0});

    // A reset alone leaves each window with its target and one new zero curve, none freed.
    list.ResetReconstructions();
    EXPECT_EQ(list.WindowAt(0)->SpectrumCount(), 2);
    // Painting after the reset must not touch a curve that the reset released.
    list.viewport()->grab();
    const QImage picture = list.WindowAt(0)->grab().toImage();
    EXPECT_FALSE(picture.isNull());

    LEDFitter fitter;
    fitter.Setup(&leds, &targets, nullptr);
    // Each window's title is set from the drive values the fitter holds for that target.
    list.ShowReconstructions(leds, fitter);
    EXPECT_EQ(list.WindowAt(2)->GetTitle(), "Rot\n0.500 ");
    // Clear removes both the windows and the reconstruction set.
    list.Clear();
    EXPECT_EQ(list.WindowCount(), 0);
    EXPECT_EQ(list.GetReconstructions().GetCount(), 0);
}

TEST_F(Reconstructions, AWindowMadeLaterShowsItsReconstructionAndDriveValues)
{
    // Thirty windows: window 20 lies far right of the view and is made only when scrolled to.
    list.CreateReconstructionWindows(30);
    ASSERT_EQ(list.GetReconstructions().GetCount(), 30);
    // Counts only the windows created so far as children of the viewport.
    const auto made = [&] { return list.viewport()->findChildren<CSpecWindow*>().size(); };
    const qsizetype before = made();
    ASSERT_LT(before, 30);
    list.ShowReconstruction(20, leds, {0.5});
    // Showing a reconstruction for a window not yet created creates no window.
    EXPECT_EQ(made(), before);
    const int view = list.viewport()->width();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // To window 20's column and back: it comes with its curve and title each time.
        list.OnHScroll(spec_layout::kThumbTrack, 10 * (view / 4));
        CSpecWindow* w = list.WindowAt(20);
        ASSERT_TRUE(w->isVisible());
        EXPECT_EQ(w->GetTitle(), "\n0.500 ");
        EXPECT_EQ(w->SpectrumCount(), 1);
        // The scroll back to the start is needed so that the second round scrolls to window 20
        // again.
        list.OnHScroll(spec_layout::kTop);
    }
    // A reset gives the made and the later windows the new zero curves.
    list.ResetReconstructions();
    // After the reset, window 20 is reached again and must show the new zero curve alone, like
    // window 1, which was made earlier.
    list.OnHScroll(spec_layout::kThumbTrack, 10 * (view / 4));
    EXPECT_EQ(list.WindowAt(20)->SpectrumCount(), 1);
    EXPECT_EQ(list.WindowAt(1)->SpectrumCount(), 1);
}

TEST(ManagingList, LoadsOnlyIntoAnAttachedSet)
{
    FakeFileChooser chooser;
    chooser.answer = kTargets;
    CManagingSpecWindowList list;
    list.resize(400, 200);
    list.show();
    // Without an attached set, OnLoad returns before it asks the chooser.
    list.OnLoad(); // no set: no dialog
    EXPECT_EQ(chooser.openRequests, 0);
    SpectraSet set;
    list.spectra = &set;
    list.OnLoad();
    EXPECT_EQ(chooser.openRequests, 1);
    EXPECT_EQ(set.GetCount(), 3);
    EXPECT_EQ(list.WindowCount(), 3);
    // A second load replaces the spectra rather than appending, so the count stays at three.
    list.OnLoad(); // again: the windows let go first
    EXPECT_EQ(list.WindowCount(), 3);
    list.viewport()->grab();
    // The managing list's context menu holds a single action, the load command.
    ASSERT_EQ(list.GetContextMenu()->actions().size(), 1);
    EXPECT_EQ(list.GetContextMenu()->actions().front()->text(), QStringLiteral("Laden..."));
}

} // namespace

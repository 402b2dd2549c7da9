// "Abbrechen" inside one large spectrum: every run that loops over points asks for the abort
// within the points, stops at the answer and files nothing half-made.
#include "calculation/col_normalize_module.h"
#include "calculation/normalize_module.h"
#include "calculation/planckian_source_module.h"
#include "calculation/rem_trans_spec_module.h"
#include "calculation/spectral_filter_module.h"
#include "calculation/svd_selection_module.h"
#include "calculation/test_interpolator_module.h"

#include "fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using calc_test::AddCurve;
using calc_test::Names;

// The line a run logs when the abort is answered yes. Rows whose abortLine points here must log it
// exactly once, and rows with a null abortLine must not log it at all. The recolouring test
// expects it as the last log line.
const char kAborted[] = "Hinweis: Berechnung durch den Benutzer abgebrochen.";
// The algebraic selection's line of an abort, logged by its event handler.
const char kSelectionAborted[] = "Bitte Warten! Berechnung wird abgebrochen.";
// Points of the large spectrum or grid: several blocks of the abort question.
constexpr int kPoints = 800'000;
// Points of a spectrum the runs walk whole between two questions: a little more than a block.
constexpr int kBlockPoints = 270'000;

// Answers the abort from its yesAt-th question on (0: never).
struct StopHost : RecordingHost {
    // abortPolls counts the questions before this one, so abortPolls + 1 is this question's
    // number. With yesAt 2, the first question gives 1 >= 2 (no) and the second 2 >= 2 (yes).
    // wantsAbort is set before the base call so that the base hands this very answer back.
    bool UserWantsAbort() override
    {
        wantsAbort = yesAt > 0 && abortPolls + 1 >= yesAt;
        return RecordingHost::UserWantsAbort();
    }
    // The 1-based number of the first question answered yes. The default 0 fails the yesAt > 0
    // test, so a whole run is never stopped.
    int yesAt = 0;
};

// One row of kRuns: a label for SCOPED_TRACE, a maker that builds the module with its inputs, the
// operation to run, the name a whole run must file and the log line an abort must leave.
struct AbortCase {
    const char* what;
    // Makes the module on host, fills the tree and sets the parameters.
    std::function<std::unique_ptr<calc::CalcModule>(StopHost&)> make;
    // Filled with a Call instantiation, which turns a member function of the concrete module into
    // this one common signature.
    bool (*run)(calc::CalcModule&);
    const char* result;    // what a whole run files
    const char* abortLine; // logged once by an abort; null: an abort logs nothing
};

// Precondition: module really is an M. That holds because each row's make and its Call name the
// same module type.
template <class M, bool (M::*operation)()>
bool Call(calc::CalcModule& module)
{
    return (static_cast<M&>(module).*operation)();
}

// Connects the new module to the host before the row's maker adds curves or sets any parameter. It
// hands the module back as a CalcModule owner, so every row's make has one return type.
template <class M>
std::unique_ptr<calc::CalcModule> Made(StopHost& host)
{
    auto module = std::make_unique<M>();
    module->SetModuleInterface(&host);
    return module;
}

void LargeCurve(StopHost& host, const std::string& name)
{
    // kPoints points from x = 400 in steps of 0.01, so the last x is 400 + 799999 × 0.01 =
    // 8399.99. The values run from 1.4 to about 9.4, all positive, so the log10 row has a value at
    // every point.
    AddCurve(host, name, 400, 0.01, kPoints, [](double x) { return 1 + x / 1000; });
}

// Rows with a null result check only that something new was filed. Rows with a null abortLine
// check only that an abort logs no kAborted.
const AbortCase kRuns[] = {
    {"normalising one spectrum onto a grid of many points",
     [](StopHost& host) {
         auto module = Made<NormalizeModule>(host);
         // The source has only 301 points, 400 to 700 in steps of 1. The run's length comes from
         // the target grid: XEnd = 400 + 799999 × 0.01 = 8399.99 gives kPoints grid points at step
         // 0.01.
         AddCurve(host, "G:A", 400, 1, 301, [](double x) { return x; });
         ns_param::Paramora& p = module->getParameters();
         p.setStringParameter("SpecDesc", "G:A");
         p.setDoubleParameter("XStart", 400);
         p.setDoubleParameter("XEnd", 400 + (kPoints - 1) * 0.01);
         p.setDoubleParameter("XStep", 0.01);
         p.setIntParameter("IntPrec", 2);
         p.setBoolParameter("UseTargetGroup", true);
         p.setStringParameter("TargetGroup", "Ziel");
         return module;
     },
     Call<NormalizeModule, &NormalizeModule::normalize>, "Ziel:A", kAborted},
    {"normalising a shifted spectrum",
     [](StopHost& host) {
         auto module = Made<NormalizeModule>(host);
         LargeCurve(host, "G:A");
         ns_param::Paramora& p = module->getParameters();
         p.setStringParameter("SpecDesc", "G:A");
         p.setDoubleParameter("XStart", 400);
         // Here the source is the large curve and the grid is coarse: XEnd = 400 + 799999 × 0.2 =
         // 160399.8 in steps of 1 gives about 160,000 grid points.
         p.setDoubleParameter("XEnd", 400 + (kPoints - 1) * 0.2);
         p.setDoubleParameter("XStep", 1);
         p.setDoubleParameter("XShift", 1);
         p.setBoolParameter("UseTargetGroup", true);
         p.setStringParameter("TargetGroup", "Ziel");
         return module;
     },
     Call<NormalizeModule, &NormalizeModule::normalize>, "Ziel:A", kAborted},
    {"a Planckian source on a grid of many points",
     [](StopHost& host) {
         auto module = Made<PlanckianSourceModule>(host);
         ns_param::Paramora& p = module->getParameters();
         // No input spectrum is added; the source at 5000 is computed straight onto a grid of
         // kPoints points.
         p.setDoubleParameter("Temperature", 5000);
         p.setDoubleParameter("XStart", 400);
         p.setDoubleParameter("XEnd", 400 + (kPoints - 1) * 0.01);
         p.setDoubleParameter("XStep", 0.01);
         p.setIntParameter("IntPrec", 2);
         p.setStringParameter("TargetGroup", "Planck");
         return module;
     },
     Call<PlanckianSourceModule, &PlanckianSourceModule::calculate>, "Planck:Planckian_5000", kAborted},
    {"filtering a spectrum of many points",
     [](StopHost& host) {
         auto module = Made<SpectralFilterModule>(host);
         LargeCurve(host, "G:A");
         ns_param::Paramora& p = module->getParameters();
         p.setIntParameter("FilterSel", 1);
         p.setStringParameter("SpecDesc", "G:A");
         p.setStringParameter("SpecGroup", "Gefiltert");
         return module;
     },
     Call<SpectralFilterModule, &SpectralFilterModule::SpectralFilter>, "Gefiltert:A", kAborted},
    {"a wide median within one spectrum",
     [](StopHost& host) {
         auto module = Made<SpectralFilterModule>(host);
         // 100,000 points, fewer than kPoints, with values fmod(37x, 1) that lie in [0, 1).
         AddCurve(host, "G:A", 400, 0.01, 100'000, [](double x) { return std::fmod(x * 37, 1.0); });
         ns_param::Paramora& p = module->getParameters();
         p.setIntParameter("FilterSel", 5);
         p.setIntParameter("AMISteps", 63);
         p.setStringParameter("SpecDesc", "G:A");
         p.setStringParameter("SpecGroup", "Median");
         return module;
     },
     Call<SpectralFilterModule, &SpectralFilterModule::SpectralFilter>, "Median:A", kAborted},
    {"a function of a spectrum of many points",
     [](StopHost& host) {
         auto module = Made<RemTransSpecModule>(host);
         LargeCurve(host, "G:A");
         ns_param::Paramora& p = module->getParameters();
         p.setIntParameter("AritmetikfuncSel", 13); // log10
         p.setStringParameter("LightSpecDesc", "G:A");
         p.setStringParameter("TargetGroup", "Log");
         return module;
     },
     Call<RemTransSpecModule, &RemTransSpecModule::calculate>, nullptr, nullptr},
    {"the statistics over large spectra",
     [](StopHost& host) {
         auto module = Made<RemTransSpecModule>(host);
         // Two curves of kBlockPoints each, both picked through the group name "G" given as
         // LightSpecDesc.
         for (const char* name : {"G:A", "G:B"})
             AddCurve(host, name, 400, 0.01, kBlockPoints, [](double x) { return x; });
         ns_param::Paramora& p = module->getParameters();
         p.setIntParameter("AritmetikfuncSel", 8); // mean
         p.setStringParameter("LightSpecDesc", "G");
         p.setStringParameter("TargetGroup", "Stat");
         return module;
     },
     Call<RemTransSpecModule, &RemTransSpecModule::calculate>, nullptr, nullptr},
    {"the finiteness check of a large spectrum",
     [](StopHost& host) {
         auto module = Made<RemTransSpecModule>(host);
         AddCurve(host, "G:A", 400, 0.01, kBlockPoints, [](double x) { return x; });
         ns_param::Paramora& p = module->getParameters();
         p.setIntParameter("AritmetikfuncSel", 3); // A / B
         p.setStringParameter("LightSpecDesc", "G:A");
         // The divisor is given as the text "2", not as a spectrum name. A whole run must file
         // "Quot:A", yet an abort logs no line.
         p.setStringParameter("SpecDesc", "2");
         p.setStringParameter("TargetGroup", "Quot");
         return module;
     },
     Call<RemTransSpecModule, &RemTransSpecModule::calculate>, "Quot:A", nullptr},
    {"preparing large candidates of the algebraic selection",
     [](StopHost& host) {
         // Six candidates C:1 to C:6 of 70,000 points each, with values 1 + sin(kx) between 0 and
         // 2. SpecCount 2 asks for two of them.
         auto module = Made<SVDSelectionModule>(host);
         // Two candidates make a block of the question.
         for (int k = 1; k <= 6; ++k)
             AddCurve(host, "C:" + std::to_string(k), 400, 0.01, 70'000,
                      [k](double x) { return 1 + std::sin(x * k); });
         ns_param::Paramora& p = module->getParameters();
         p.setStringParameter("SpecDesc", "C");
         p.setIntParameter("SpecCount", 2);
         p.setStringParameter("TargetGroup", "Wahl");
         return module;
     },
     Call<SVDSelectionModule, &SVDSelectionModule::svdselection>, nullptr, kSelectionAborted},
    {"the repeated reconstructions of an interpolator test on a large grid",
     [](StopHost& host) {
         // qSens and qSPECs each get curves :1 and :2 on the same 50,000-point grid as the target
         // T:A. With MessCount 3 a whole run must file "Rek:A_3".
         auto module = Made<TestInterpolatorModule>(host);
         // A reconstruction walks the grid six times: a block of the question.
         constexpr int kGrid = 50'000;
         for (int c = 1; c <= 2; ++c) {
             AddCurve(host, "R:qSens:" + std::to_string(c), 400, 0.01, kGrid, [c](double x) { return x * c; });
             AddCurve(host, "R:qSPECs:" + std::to_string(c), 400, 0.01, kGrid, [c](double) { return 0.001 * c; });
         }
         AddCurve(host, "T:A", 400, 0.01, kGrid, [](double) { return 0.5; });
         ns_param::Paramora& p = module->getParameters();
         p.setStringParameter("SpecMessSystem", "R:qSens");
         p.setStringParameter("SpecInterpolator", "R:qSPECs");
         p.setStringParameter("SpecTargets", "T");
         p.setStringParameter("TargetGroup", "Rek");
         p.setIntParameter("MessCount", 3);
         return module;
     },
     Call<TestInterpolatorModule, &TestInterpolatorModule::testinterpolator>, "Rek:A_3", kAborted},
};

// Each run is asked several times within its one spectrum; stopped at the first, a middle or
// the last question it stops asking, files nothing and says so where it logs an abort.
TEST(RunAbort, AnAbortInsideOneLargeSpectrumFilesNothingHalfMade)
{
    // Each row runs once whole with yesAt 0 to count its questions, then again for each chosen
    // yesAt on a fresh host and module.
    for (const AbortCase& r : kRuns) {
        SCOPED_TRACE(r.what);
        int questions = 0;
        std::vector<std::string> whole;
        {
            // The enclosing braces end this counting host and module before the aborted runs build
            // their own.
            StopHost host;
            auto module = r.make(host);
            const std::vector<std::string> before = Names(host);
            // A failing ASSERT here returns from the whole test function, so the remaining rows
            // are not run either.
            ASSERT_TRUE(r.run(*module));
            whole = Names(host);
            ASSERT_GT(whole.size(), before.size());
            if (r.result)
                EXPECT_NE(std::find(whole.begin(), whole.end(), r.result), whole.end());
            // The number of questions a whole run asked, read from the host once the run has
            // finished.
            questions = host.abortPolls;
        }
        // Several blocks of points: the question comes within the spectrum, not only around it.
        EXPECT_GE(questions, 3);
        // The set drops duplicates and iterates in ascending order: with 3 questions, {1, 2, 2}
        // becomes {1, 2}; with 10 it is {1, 2, 9}.
        for (const int yesAt : std::set<int>{1, 2, questions - 1}) {
            SCOPED_TRACE("yes at question " + std::to_string(yesAt));
            StopHost host;
            auto module = r.make(host);
            const std::vector<std::string> before = Names(host);
            host.yesAt = yesAt;
            // The return value is not checked; an aborted run is judged by the filed names and the
            // log alone.
            r.run(*module);
            // With yesAt 2, the run must have asked exactly twice: once answered no, once yes.
            EXPECT_EQ(host.abortPolls, yesAt); // not asked again after the answer
            // Equal to the snapshot taken before the run, so not even the part computed before the
            // abort may be filed.
            EXPECT_EQ(Names(host), before);
            const std::vector<std::string> log = host.LogTexts();
            // A null abortLine means this row's abort logs nothing of its own, so the test only
            // makes sure kAborted does not appear.
            if (r.abortLine)
                EXPECT_EQ(std::count(log.begin(), log.end(), r.abortLine), 1);
            else
                EXPECT_EQ(std::count(log.begin(), log.end(), kAborted), 0);
        }
    }
}

// Runs over many spectra ask before each: an abort keeps what was done before it.
TEST(RunAbort, RecolouringStopsBetweenSpectra)
{
    StopHost host;
    ColNormalizeModule module;
    module.SetModuleInterface(&host);
    // The three spectra to recolour share 0x111111, while the references R:A and R:B carry
    // 0x222222 and 0x333333. A changed colour therefore shows which reference it came from.
    for (const char* name : {"G:A", "G:B", "G:C"})
        AddCurve(host, name, 400, 1, 3, [](double x) { return x; })->SetColor(0x111111);
    AddCurve(host, "R:A", 400, 1, 3, [](double x) { return x; })->SetColor(0x222222);
    AddCurve(host, "R:B", 400, 1, 3, [](double x) { return x; })->SetColor(0x333333);
    module.getParameters().setStringParameter("SpecDesc", "G");
    module.getParameters().setStringParameter("RefSpecDesc", "R");
    // The first question, before G:A, is answered no and the second, before G:B, yes. So G:A takes
    // R:A's 0x222222, while G:B and G:C keep 0x111111.
    host.yesAt = 2;
    module.normalize();
    EXPECT_EQ(host.spectra.GetInserterByName("G:A")->GetColor(), 0x222222u);
    EXPECT_EQ(host.spectra.GetInserterByName("G:B")->GetColor(), 0x111111u);
    EXPECT_EQ(host.spectra.GetInserterByName("G:C")->GetColor(), 0x111111u);
    // back() needs a non-empty log. The abort line must be the last thing logged, so nothing is
    // logged after the stop.
    EXPECT_EQ(host.LogTexts().back(), kAborted);
}

} // namespace

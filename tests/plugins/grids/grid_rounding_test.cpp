// Every run that computes a wavelength grid and rounds it to the stored "IntPrec", set up the
// way a script sets it (grid numbers typed, "IntPrec" left as it stands), by the module's
// command, by a script of the script plug-in and through the module's form: each grid point
// keeps a wavelength of its own, at the grid's place, the decimal value of the grid to its
// last digit, and the grid stays equidistant.
#include "calculation/normalize_form.h"
#include "calculation/normalize_module.h"
#include "calculation/planckian_source_form.h"
#include "calculation/planckian_source_module.h"
#include "calculation/rem_trans_spec_module.h"
#include "modules/led_create_specs_form.h"
#include "modules/led_specs_create_module.h"
#include "script/mervolt.h"
#include "support/fake_prompter.h"
#include "support/form_fields.h"

#include "plugins/led/modules/led_modules_fixture.h"

#include "core/run_bracket.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char kModulePath[] = "Rechnen:Gitter";
constexpr char kScriptPath[] = "Skript:Compiler";

using Texts = std::vector<std::pair<const char*, std::string>>;
using Flags = std::vector<const char*>; // bool parameters switched on
using Numbers = std::vector<std::pair<const char*, double>>;

// One run of the kind: the module, what it reads besides the grid, its command and the
// spectrum whose wavelengths it computes.
struct Member {
    const char* what;
    std::function<Module*()> make;
    Texts texts;
    Flags flags;
    const char* command;
    const char* result;
};

const std::vector<Member>& Members()
{
    static const std::vector<Member> members = {
        {"normalising", [] { return new NormalizeModule; }, {{"SpecDesc", "In:A"}, {"TargetGroup", "Out"}},
         {"UseTargetGroup"}, "normalize", "Out:A"},
        {"Planckian source", [] { return new PlanckianSourceModule; }, {{"TargetGroup", "Out"}}, {}, "calculate",
         "Out:Planckian_2892"},
        {"LED spectra", [] { return new LEDSpecsCreateModule; }, {{"LEDsDesc", "In"}, {"SpecGroup", "Out"}}, {},
         "create_specs", "Out:LED000"},
        {"LED spectra (twin)", [] { return new EDSpecsCreateModule; }, {{"LEDsDesc", "In"}, {"SpecGroup", "Out"}},
         {}, "create_especs", "Out:LED000"},
    };
    return members;
}

// The shortest text that reads back as v, as typed into a script.
std::string Text(double v)
{
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

// The double that the text of the decimal number units / 10^decimals reads as.
double Decimal(long long units, int decimals)
{
    std::string digits = std::to_string(units);
    if (decimals > 0) {
        if (digits.size() <= static_cast<std::size_t>(decimals))
            digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
    }
    return std::strtod(digits.c_str(), nullptr);
}

// A grid of decimal numbers: count points from first in steps of step, in units of the last
// of decimals decimals (1100.123 by 0.5: 1100123, 500, 3), each the double its text reads as.
struct DecimalGrid {
    const char* what;
    long long first, step;
    int count, decimals;

    double Start() const { return Decimal(first, decimals); }
    double End() const { return Decimal(first + step * (count - 1), decimals); }
    double Step() const { return Decimal(step, decimals); }
    std::vector<double> Points() const
    {
        std::vector<double> points;
        for (int k = 0; k < count; ++k)
            points.push_back(Decimal(first + step * k, decimals));
        return points;
    }
};

// Grids whose values need more than six significant digits, and a step of a reference's
// points that is not exactly its decimal step (1100.223 - 1100.123 is 0.10000000000013642).
const DecimalGrid kLongGrids[] = {
    {"1100.123 by 0.5", 1100123, 500, 11, 3},     {"380.0625 by 0.125", 3800625, 1250, 8, 4},
    {"1000.125 by 0.25", 1000125, 250, 8, 3},     {"1234.5678 by 1", 12345678, 10000, 6, 4},
    {"12345.67 by 0.01", 1234567, 1, 11, 2},      {"1100.123 by 0.1", 1100123, 100, 21, 3},
    {"400 by 0.5, six digits suffice", 4000, 5, 21, 1},
};

// The points as their shortest texts, for a failure's message.
std::string Shown(const std::vector<double>& xs)
{
    std::string text;
    for (double x : xs)
        text += Text(x) + " ";
    return text;
}

bool EquiDistant(const Spectrum* s)
{
    return s && Spectrum(*s).IsEquiDistant(nullptr, nullptr, nullptr);
}

class GridRounding : public led_test::ModulesTest {
protected:
    GridRounding()
    {
        script = Place(new Mervolt, kScriptPath);
        AddObject("In:LED000", {{"Name", "LED000"}, {"PeakWavelength", "0.55"}, {"FWHM", "0.03"},
                                {"SpectralModel", "GaussianLEDModel"}});
    }

    template <class M>
    M* Place(M* module, const std::string& path)
    {
        module->SetName(path);
        EXPECT_TRUE(host.modules.AddInserter(module));
        module->SetModuleInterface(&host);
        return module;
    }

    // Sets the parameters and runs the command, directly or through a script; true when the
    // command (and the script) succeeded.
    bool Run(Module& module, const Texts& texts, const Flags& flags, const Numbers& numbers, int intPrec,
             const std::vector<std::string>& commands, bool viaScript)
    {
        ns_param::Paramora& p = module.getParameters();
        const RunBracket run(&host);
        if (!viaScript) {
            for (const auto& [name, value] : texts)
                p.setStringParameter(name, value);
            for (const char* name : flags)
                p.setBoolParameter(name, true);
            for (const auto& [name, value] : numbers)
                p.setDoubleParameter(name, value);
            p.setIntParameter("IntPrec", intPrec);
            bool ok = true;
            for (const std::string& command : commands)
                ok = module.RunAutomation(command).value_or(false) && ok;
            return ok;
        }
        const std::string target = std::string("setParameter(\"") + kModulePath + "\", \"";
        std::string source;
        for (const auto& [name, value] : texts)
            source += target + name + "\", \"" + value + "\");\n";
        for (const char* name : flags)
            source += target + name + "\", 1);\n";
        for (const auto& [name, value] : numbers)
            source += target + name + "\", " + Text(value) + ");\n";
        source += target + "IntPrec\", " + std::to_string(intPrec) + ");\n";
        for (const std::string& command : commands)
            source += std::string("run(\"") + kModulePath + "\", \"" + command + "\");\n";
        script->getParameters().setStringParameter("SourceCode", source);
        return script->Compile() && script->Interprete();
    }

    std::vector<double> Xs(const char* name)
    {
        std::vector<double> xs;
        if (const Spectrum* s = host.spectra.GetInserter(name))
            for (int i = 0; i < s->GetPointCount(); ++i)
                xs.push_back((*s)[i].x);
        return xs;
    }

    // A spectrum at the given wavelengths, every value 1.
    void AddPoints(const std::string& name, const std::vector<double>& xs)
    {
        auto* s = new Spectrum;
        s->SetName(name);
        for (double x : xs)
            s->AddPoint(SPoint(x, 1.0));
        if (!host.spectra.AddInserter(s))
            delete s;
    }

    Mervolt* script = nullptr;
};

TEST_F(GridRounding, EveryGridPointKeepsItsOwnWavelength)
{
    const struct {
        const char* what;
        double start, end, step;
        int intPrec; // as stored: a script that sets the grid leaves it
        std::vector<double> x;
    } grids[] = {
        {"hundredth steps, IntPrec 0", 380, 380.1, 0.01, 0,
         {380, 380.01, 380.02, 380.03, 380.04, 380.05, 380.06, 380.07, 380.08, 380.09, 380.1}},
        {"half steps, IntPrec 0", 400, 405, 0.5, 0,
         {400, 400.5, 401, 401.5, 402, 402.5, 403, 403.5, 404, 404.5, 405}},
        {"quarter steps, IntPrec 1", 380, 381, 0.25, 1, {380, 380.25, 380.5, 380.75, 381}},
        {"start between whole nanometres, whole steps", 380.5, 383.5, 1, 0, {380.5, 381.5, 382.5, 383.5}},
        {"more decimals stored than the grid holds", 380, 381, 0.5, 3, {380, 380.5, 381}},
        {"whole grid", 380, 390, 2, 0, {380, 382, 384, 386, 388, 390}},
    };
    for (const Member& member : Members()) {
        Module* module = Place(member.make(), kModulePath);
        ASSERT_NE(module, nullptr);
        for (const bool viaScript : {false, true}) {
            for (const auto& g : grids) {
                SCOPED_TRACE(std::string(member.what) + (viaScript ? ", script: " : ": ") + g.what);
                host.spectra.ClearTree();
                host.log.clear();
                AddCurve("In:A", 370, 10, 6, [](double x) { return x - 360; });
                ASSERT_TRUE(Run(*module, member.texts, member.flags,
                                {{"XStart", g.start}, {"XEnd", g.end}, {"XStep", g.step}}, g.intPrec, {member.command},
                                viaScript))
                    << ::testing::PrintToString(host.LogTexts());
                EXPECT_EQ(Xs(member.result), g.x);
            }
        }
        host.modules.DeleteInserters(kModulePath);
    }
}

// The grid taken from a reference in half-nanometre steps, then the run: as many wavelengths
// as the reference has points.
TEST_F(GridRounding, NormalisingOntoTheGridOfAReference)
{
    auto* module = Place(new NormalizeModule, kModulePath);
    for (const bool viaScript : {false, true}) {
        SCOPED_TRACE(viaScript ? "script" : "commands");
        host.spectra.ClearTree();
        AddCurve("In:A", 370, 10, 6, [](double x) { return x - 360; });
        AddCurve("Ref:r", 400, 0.5, 21, [](double) { return 1.0; });
        ASSERT_TRUE(Run(*module, {{"SpecDesc", "In:A"}, {"RefSpecDesc", "Ref:r"}, {"TargetGroup", "Out"}},
                        {"UseTargetGroup"}, {}, 0, {"setrefspec", "normalize"}, viaScript))
            << ::testing::PrintToString(host.LogTexts());
        std::vector<double> expected;
        for (int k = 0; k < 21; ++k)
            expected.push_back(400 + 0.5 * k);
        EXPECT_EQ(Xs("Out:A"), expected);
    }
}

// Grid values beyond six significant digits, set by the module's command (a script hands a
// number on with six significant digits): every point is the grid's decimal value to its last
// digit, whatever "IntPrec" a script left or a form derived from fewer digits.
TEST_F(GridRounding, PointsAreTheDecimalValuesOfTheGrid)
{
    for (const Member& member : Members()) {
        Module* module = Place(member.make(), kModulePath);
        ASSERT_NE(module, nullptr);
        for (const DecimalGrid& g : kLongGrids) {
            for (const int intPrec : {0, 2, 8}) {
                SCOPED_TRACE(std::string(member.what) + ": " + g.what + ", IntPrec " + std::to_string(intPrec));
                host.spectra.ClearTree();
                host.log.clear();
                AddCurve("In:A", 370, 10, 6, [](double x) { return x - 360; });
                ASSERT_TRUE(Run(*module, member.texts, member.flags,
                                {{"XStart", g.Start()}, {"XEnd", g.End()}, {"XStep", g.Step()}}, intPrec,
                                {member.command}, false))
                    << ::testing::PrintToString(host.LogTexts());
                EXPECT_EQ(Xs(member.result), g.Points()) << Shown(Xs(member.result));
                EXPECT_TRUE(EquiDistant(host.spectra.GetInserter(member.result)));
            }
        }
        host.modules.DeleteInserters(kModulePath);
    }
}

// A step that no short decimal text holds, set by the module's command: the points stay at
// the grid's places and the grid stays equidistant, however few decimals "IntPrec" holds.
TEST_F(GridRounding, AStepWithoutAShortDecimalTextKeepsTheGridEquidistant)
{
    const struct {
        const char* what;
        double start, end, step;
        std::size_t count;
    } grids[] = {
        {"a third", 380, 385, 1.0 / 3, 16},
        {"a thirtieth", 380, 381, 1.0 / 30, 31},
        {"a third from 1100.123", 1100.123, 1102.123, 1.0 / 3, 7},
    };
    for (const Member& member : Members()) {
        Module* module = Place(member.make(), kModulePath);
        ASSERT_NE(module, nullptr);
        for (const auto& g : grids) {
            for (const int intPrec : {0, 6, 8}) {
                SCOPED_TRACE(std::string(member.what) + ": " + g.what + ", IntPrec " + std::to_string(intPrec));
                host.spectra.ClearTree();
                host.log.clear();
                AddCurve("In:A", 370, 10, 6, [](double x) { return x - 360; });
                ASSERT_TRUE(Run(*module, member.texts, member.flags,
                                {{"XStart", g.start}, {"XEnd", g.end}, {"XStep", g.step}}, intPrec,
                                {member.command}, false))
                    << ::testing::PrintToString(host.LogTexts());
                const std::vector<double> xs = Xs(member.result);
                ASSERT_EQ(xs.size(), g.count);
                EXPECT_TRUE(EquiDistant(host.spectra.GetInserter(member.result)));
                EXPECT_EQ(xs.front(), g.start);
                for (std::size_t k = 0; k < xs.size(); ++k)
                    EXPECT_NEAR(xs[k], g.start + static_cast<double>(k) * g.step, 1e-7) << k;
            }
        }
        host.modules.DeleteInserters(kModulePath);
    }
}

// The grid of a reference taken by "setrefspec", then the run: the reference's own
// wavelengths, so the point-wise arithmetic takes the result beside its reference.
TEST_F(GridRounding, NormalisingOntoAReferenceGivesItsOwnWavelengths)
{
    auto* module = Place(new NormalizeModule, kModulePath);
    RemTransSpecModule arithmetic;
    arithmetic.SetModuleInterface(&host);
    ns_param::Paramora& a = arithmetic.getParameters();
    a.setIntParameter("AritmetikfuncSel", 1);
    a.setStringParameter("LightSpecDesc", "Out:A");
    a.setStringParameter("SpecDesc", "Ref:r");
    for (const bool viaScript : {false, true}) {
        for (const DecimalGrid& g : kLongGrids) {
            SCOPED_TRACE(std::string(viaScript ? "script: " : "commands: ") + g.what);
            host.spectra.ClearTree();
            host.log.clear();
            AddCurve("In:A", 370, 10, 6, [](double x) { return x - 360; });
            AddPoints("Ref:r", g.Points());
            ASSERT_TRUE(Run(*module, {{"SpecDesc", "In:A"}, {"RefSpecDesc", "Ref:r"}, {"TargetGroup", "Out"}},
                            {"UseTargetGroup"}, {}, 0, {"setrefspec", "normalize"}, viaScript))
                << ::testing::PrintToString(host.LogTexts());
            EXPECT_EQ(Xs("Out:A"), g.Points()) << Shown(Xs("Out:A"));
            host.log.clear();
            EXPECT_TRUE(arithmetic.calculate()) << ::testing::PrintToString(host.LogTexts());
        }
    }
}

// The grid as the forms take it: typed into the fields of the Planckian source and the LED
// spectra, dropped from a reference on their grid fields and on the normalising form's
// reference field; the form's button runs it.
TEST_F(GridRounding, TheFormsRunTheGridTheyShow)
{
    using test_forms::Field;
    using test_forms::MakeForm;
    FakePrompter prompter;
    const DecimalGrid grids[] = {kLongGrids[0], kLongGrids[1], kLongGrids[3], kLongGrids[5]};

    // The fields of a form with start, end and step edits and a run button.
    struct GridForm {
        const char* what;
        std::function<Module*()> make;
        std::function<std::unique_ptr<QWidget>(Module&)> open;
        int start, end, step, run;
        const char* result;
        std::function<void(QWidget*, int)> drop; // drops "Ref:r" on the field
    };
    const GridForm forms[] = {
        {"Planckian source", [] { return new PlanckianSourceModule; },
         [](Module& m) -> std::unique_ptr<QWidget> { return MakeForm<CPlanckianSourceForm>(m); },
         CPlanckianSourceForm::IDC_START, CPlanckianSourceForm::IDC_END, CPlanckianSourceForm::IDC_STEP,
         CPlanckianSourceForm::IDC_CALCULATE, "Out:Planckian_2892",
         [](QWidget* form, int id) { Field<CPlanckianSourceFormSelectionEdit>(form, id)->OnDropSpecs("Ref:r"); }},
        {"LED spectra", [] { return new LEDSpecsCreateModule; },
         [](Module& m) -> std::unique_ptr<QWidget> { return MakeForm<CLEDCreateSpecsForm>(m); },
         CLEDCreateSpecsForm::IDC_START, CLEDCreateSpecsForm::IDC_END, CLEDCreateSpecsForm::IDC_STEP,
         CLEDCreateSpecsForm::IDC_CREATE, "Out:LED000",
         [](QWidget* form, int id) { Field<CLEDCreateSpecsFormSelectionEdit>(form, id)->OnDropSpecs("Ref:r"); }},
    };
    for (const GridForm& f : forms) {
        Module* module = Place(f.make(), kModulePath);
        ASSERT_NE(module, nullptr);
        for (const auto& [name, value] : Texts{{"TargetGroup", "Out"}, {"LEDsDesc", "In"}, {"SpecGroup", "Out"}})
            if (module->getParameters().getStringParameter(name))
                module->getParameters().setStringParameter(name, value);
        const std::unique_ptr<QWidget> form = f.open(*module);
        for (const DecimalGrid& g : grids) {
            for (const bool dropped : {false, true}) {
                SCOPED_TRACE(std::string(f.what) + (dropped ? ", dropped: " : ", typed: ") + g.what);
                host.spectra.ClearTree();
                host.log.clear();
                AddPoints("Ref:r", g.Points());
                if (dropped) {
                    f.drop(form.get(), f.step);
                } else {
                    Field<QLineEdit>(form.get(), f.start)->setText(QString::fromStdString(Text(g.Start())));
                    Field<QLineEdit>(form.get(), f.end)->setText(QString::fromStdString(Text(g.End())));
                    Field<QLineEdit>(form.get(), f.step)->setText(QString::fromStdString(Text(g.Step())));
                }
                Field<QPushButton>(form.get(), f.run)->click();
                EXPECT_EQ(Xs(f.result), g.Points()) << Shown(Xs(f.result)) << ::testing::PrintToString(host.LogTexts());
            }
        }
        host.modules.DeleteInserters(kModulePath);
    }

    auto* normalize = Place(new NormalizeModule, kModulePath);
    ns_param::Paramora& p = normalize->getParameters();
    p.setStringParameter("SpecDesc", "In:A");
    p.setStringParameter("TargetGroup", "Out");
    p.setBoolParameter("UseTargetGroup", true);
    const auto form = MakeForm<CNormalizeForm>(*normalize);
    for (const DecimalGrid& g : grids) {
        SCOPED_TRACE(std::string("normalising: ") + g.what);
        host.spectra.ClearTree();
        host.log.clear();
        AddCurve("In:A", 370, 10, 6, [](double x) { return x - 360; });
        AddPoints("Ref:r", g.Points());
        Field<CNormalizeFormSelectionEdit>(form.get(), CNormalizeForm::IDC_REFSPEC)->OnDropSpecs("Ref:r");
        Field<QPushButton>(form.get(), CNormalizeForm::IDC_START)->click();
        EXPECT_EQ(Xs("Out:A"), g.Points()) << Shown(Xs("Out:A")) << ::testing::PrintToString(host.LogTexts());
    }
}

} // namespace

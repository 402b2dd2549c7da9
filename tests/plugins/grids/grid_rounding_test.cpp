// Every run that computes a wavelength grid and rounds it to the stored "IntPrec", set up the
// way a script sets it (grid numbers typed, "IntPrec" left as it stands), by the module's
// command and by a script of the script plug-in: each grid point keeps a wavelength of its own,
// at the grid's place.
#include "calculation/normalize_module.h"
#include "calculation/planckian_source_module.h"
#include "modules/led_specs_create_module.h"
#include "script/mervolt.h"

#include "plugins/led/modules/led_modules_fixture.h"

#include "core/run_bracket.h"

#include <gtest/gtest.h>

#include <charconv>
#include <functional>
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

} // namespace

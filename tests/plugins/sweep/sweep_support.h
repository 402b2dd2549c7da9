#pragma once
// What the sweeps of the plug-ins' modules share: a host whose user presses abort after a
// while, small inputs in the trees under the names the modules' string parameters are given,
// numbers that keep the runs small, and the commands swept.
#include "app/module_loader.h"

#include "core/clipboard_object.h"
#include "core/module.h"
#include "core/module_factory.h"
#include "core/plugin_entry.h"
#include "core/spectrum.h"

#include "support/plugin_suite.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

#include <paramora/parameter_types.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sweep {

// A user who waits a while and then presses abort: runs that poll the abort end.
class SweepHost : public RecordingHost {
public:
    bool UserWantsAbort() override
    {
        RecordingHost::UserWantsAbort();
        return abortPolls >= kPatience;
    }
    static constexpr int kPatience = 300;
};

inline int Saturated(double v, double lo, double hi)
{
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(v), lo, hi));
}

// Sets the parameter to value in its own kind; false for kinds without numbers.
inline bool SetNumber(ns_param::Paramora& p, const std::string& name, int type, double value)
{
    switch (type) {
    case ns_param::TYPE_BYTE:
        return p.setByteParameter(name, static_cast<unsigned char>(Saturated(value, 0, 255)));
    case ns_param::TYPE_INT:
        return p.setIntParameter(name, Saturated(value, INT_MIN, INT_MAX));
    case ns_param::TYPE_FLOAT:
        return p.setFloatParameter(name, static_cast<float>(value));
    case ns_param::TYPE_DOUBLE:
        return p.setDoubleParameter(name, value);
    default:
        return false;
    }
}

inline void AddCurve(SpectrumTree& tree, const std::string& name, double (*f)(double))
{
    auto* s = new Spectrum;
    s->SetName(name);
    for (double x = 380; x <= 780; x += 10)
        s->AddPoint(SPoint(x, f(x)));
    if (!tree.AddInserter(s))
        delete s;
}

inline void AddObject(ClipboardTree& tree, const std::string& name,
               const std::vector<std::pair<std::string, std::string>>& texts)
{
    auto* o = new ClipboardObject;
    o->SetName(name);
    for (const auto& [key, value] : texts)
        o->GetParameters().addStringParameter(key, "", value, "");
    if (!tree.AddInserter(o))
        delete o;
}

inline constexpr int kLeds = 8;

// Small inputs every module finds under the names Inputs gives its string parameters; the
// last LED record may take another text for one key.
inline void FillTrees(RecordingHost& host, const std::string& key = {}, const std::string& text = {})
{
    AddCurve(host.spectra, "In:A", [](double x) { return std::exp(-std::pow((x - 500) / 40, 2)); });
    AddCurve(host.spectra, "In:B", [](double x) { return std::exp(-std::pow((x - 600) / 50, 2)); });
    AddCurve(host.spectra, "In:C", [](double x) { return 0.2 + x / 1000; });
    AddCurve(host.spectra, "Ref:R", [](double) { return 1.0; });
    AddCurve(host.spectra, "Ziel:S", [](double x) { return std::exp(-std::pow((x - 550) / 60, 2)); });
    // Two targets keyed between "@" and two samples of each class named by its key (the
    // integral-variance selection's weightings).
    AddCurve(host.spectra, "Ziele:z1@blau@", [](double x) { return 0.2 + std::exp(-std::pow((x - 460) / 40, 2)); });
    AddCurve(host.spectra, "Ziele:z2@rot@", [](double x) { return 0.2 + std::exp(-std::pow((x - 640) / 40, 2)); });
    AddCurve(host.spectra, "Proben:blau_1", [](double x) { return 0.8 + 0.1 * std::sin(x / 37.0); });
    AddCurve(host.spectra, "Proben:blau_2", [](double x) { return 0.9 + 0.2 * std::sin(x / 23.0 + 1); });
    AddCurve(host.spectra, "Proben:rot_1", [](double x) { return 0.7 + 0.1 * std::cos(x / 31.0); });
    AddCurve(host.spectra, "Proben:rot_2", [](double x) { return 1.0 + 0.15 * std::cos(x / 19.0 + 2); });
    for (int i = 0; i < kLeds; ++i) {
        std::vector<std::pair<std::string, std::string>> values = {{"Name", "L" + std::to_string(i)},
                                                                   {"PeakWavelength", std::to_string(0.42 + 0.04 * i)},
                                                                   {"FWHM", "0.03"},
                                                                   {"SpectralModel", "GaussianLEDModel"}};
        if (i == kLeds - 1)
            for (auto& [k, v] : values)
                if (k == key)
                    v = text;
        AddObject(host.clipboard, "LEDs:L" + std::to_string(i), values);
    }
    auto* drive = new ClipboardObject;
    drive->SetName("Drive:D");
    const std::vector<double> ones(kLeds, 1.0);
    drive->GetParameters().addDouble1DArrayParameter("Lightnesses", "", kLeds, ones.data(), 0.0);
    drive->GetParameters().addDouble1DArrayParameter("ClpValues", "", kLeds, ones.data(), 0.0);
    if (!host.clipboard.AddInserter(drive))
        delete drive;
}

// Where the string parameters of the modules point (other strings keep their defaults).
inline std::map<std::string, std::string> Inputs(const std::string& dataFile)
{
    return {{"SpecDesc", "In"},
            {"RefSpecDesc", "In:A"},
            {"LightSpecDesc", "Ref"},
            {"TargetGroup", "Out"},
            {"SpecGroup", "Out"},
            {"ClipboardTargetGroup", "OutClp"},
            {"LEDsDesc", "LEDs"},
            {"TargetSpecs", "Ziel"},
            {"LightnessDesc", "Drive"},
            {"ColorDesc", "Drive"},
            {"LEDModelName", ""},
            {"WSpecDesc", "In"},
            {"SpecDescAsystem", "In"},
            {"SpecDescTargets", "In"},
            {"SpecMessSystem", "Out:qSens"},
            {"SpecTargets", "In"},
            {"SpecInterpolator", "Out:qSPECs"},
            {"FileName", dataFile}};
}

// Numbers that keep the runs small (a grid of 41 points, two generations of four arrays of
// two LEDs, short fits); each is set where a module has it, before the hostile value.
inline const std::map<std::string, double> kSmallRuns = {
    {"XStart", 380}, {"XEnd", 780},   {"XStep", 10},         {"SelectorIterationCount", 2},
    {"ProposalCount", 4}, {"LEDCount", 2}, {"MaxIterations", 20}, {"SpecCount", 2}};

// Runs command of the first module of factory that has it, with the inputs and its other
// defaults: what another module's run needs in the trees (a trained rule for its test).
inline void RunFirst(ModuleFactory& factory, RecordingHost& host, const std::map<std::string, std::string>& inputs,
              const std::string& command)
{
    for (int index = 0; index < factory.GetModuleCount(); ++index) {
        std::unique_ptr<Module> module(factory.CreateModule(index));
        for (const SAutomationPtrList& operation : module->GetAutomationPtr()) {
            if (operation.name != command)
                continue;
            module->SetModuleInterface(&host);
            for (const auto& [key, path] : inputs)
                module->getParameters().setStringParameter(key, path);
            ASSERT_EQ(module->RunAutomation(command), std::optional<bool>(true)) << command;
            return;
        }
    }
}

// Commands that reach outside the process (a serial line) are left out.
inline bool Swept(const std::string& command)
{
    return command != "connect" && command != "disconnect";
}

// The factory of the loaded plug-in of that file name; null when it was not loaded.
inline ModuleFactory* FactoryOf(const std::vector<ModuleLibrary>& libraries, const std::string& name)
{
    for (const ModuleLibrary& library : libraries)
        if (library.name == name) {
            auto entry = reinterpret_cast<GetModuleFactoryFn>(dlsym(library.handle, kGetModuleFactoryName));
            return entry ? entry() : nullptr;
        }
    return nullptr;
}

// A module of the factory with the host, the inputs and the small numbers set.
inline std::unique_ptr<Module> Prepared(ModuleFactory& factory, int index, RecordingHost& host,
                                        const std::map<std::string, std::string>& inputs)
{
    std::unique_ptr<Module> module(factory.CreateModule(index));
    module->SetModuleInterface(&host);
    ns_param::Paramora& p = module->getParameters();
    for (const auto& [name, path] : inputs)
        p.setStringParameter(name, path);
    for (const auto& [name, small] : kSmallRuns)
        if (const ns_param::BaseParameterType* parameter = p.getParameter(name))
            SetNumber(p, name, parameter->getType(), small);
    return module;
}

// One plug-in of the build per test, with a small data file in the inputs.
class PluginSweep : public test_support::PluginSuite<::testing::TestWithParam<const char*>> {
protected:
    void SetUp() override
    {
        const std::string dataFile = m_dir.file("werte.txt");
        std::ofstream(dataFile) << "Wellenlaenge;A\n380;1\n390;2\n400;3\n";
        m_inputs = Inputs(dataFile);
        m_factory = FactoryOf(*s_libraries, GetParam());
        ASSERT_NE(m_factory, nullptr) << GetParam() << " was not loaded";
    }

    test_support::TempDir m_dir;
    std::map<std::string, std::string> m_inputs;
    ModuleFactory* m_factory = nullptr;
    int m_runs = 0;
};

} // namespace sweep

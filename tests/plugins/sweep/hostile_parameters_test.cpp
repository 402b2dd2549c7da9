// Every number parameter of every module of every plug-in, set to hostile values, with small
// inputs in the trees: each operation ends (a refusal or a result), throws nothing, files no
// value that is not a finite number and keeps the memory bounded. Which values a run refuses
// is the business of the readings sweep (read_numbers_test.cpp). The plug-ins are the built
// .so files, loaded as the program loads them. The script plug-in has no number parameter.
#include "app/module_loader.h"

#include "core/clipboard_object.h"
#include "core/module.h"
#include "core/module_factory.h"
#include "core/plugin_entry.h"
#include "core/spectrum.h"

#include "sweep_support.h"

#include "support/fake_prompter.h"
#include "support/plugin_suite.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

#include <paramora/parameter_types.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Under AddressSanitizer a run that fills the memory ends the process with a report instead
// of taking the machine with it.
extern "C" const char* __asan_default_options()
{
    return "hard_rss_limit_mb=4096";
}

namespace {

using namespace sweep;

const double kHostile[] = {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           DBL_MAX,
                           -DBL_MAX,
                           1e-300,
                           -1, // what the modules that handle values themselves take as 1 or by its absolute value
                           1e9,
                           static_cast<double>(INT_MAX),
                           static_cast<double>(INT_MIN)};

// The highest resident memory of the process may reach this much (the sanitizer's shadow
// included); a run that allocates what its size asks for goes far beyond.
constexpr long kMaxResidentKiB = 3L * 1024 * 1024;

// The first value that is not a finite number among the trees' spectra and clipboard
// numbers, and among the number texts of the records the runs file (under "OutClp"; the
// input records may hold such texts), as "name: what"; empty when there is none.
std::string NonFinite(RecordingHost& host)
{
    for (Spectrum* s : host.spectra.GetInserters())
        for (int j = 0; j < s->GetPointCount(); ++j)
            if (!std::isfinite((*s)[j].x) || !std::isfinite((*s)[j].y))
                return s->GetName() + ": point " + std::to_string(j);
    for (ClipboardObject* o : host.clipboard.GetInserters()) {
        const ns_param::Paramora& p = o->GetParameters();
        for (auto it = p.getFirstParameter(); it != p.getLastParameter(); ++it) {
            const ns_param::BaseParameterType& parameter = *it->second;
            if (parameter.getType() == ns_param::TYPE_DOUBLE &&
                !std::isfinite(static_cast<const ns_param::DoubleParameterType&>(parameter).getValue()))
                return o->GetName() + ": " + it->first;
            if (parameter.getType() == ns_param::TYPE_STRING && o->GetName().rfind("OutClp:", 0) == 0) {
                const std::string text = parameter.getValueText('.');
                char* end = nullptr;
                const double v = std::strtod(text.c_str(), &end);
                if (!text.empty() && end != text.c_str() && !std::isfinite(v))
                    return o->GetName() + ": " + it->first + " = " + text;
            }
            if (parameter.getType() == ns_param::TYPE_DOUBLE_1D_ARRAY) {
                const auto& array = static_cast<const ns_param::Double1DArrayParameterType&>(parameter);
                for (int k = 0; k < array.getCount(); ++k)
                    if (!std::isfinite(array.getValues()[k]))
                        return o->GetName() + ": " + it->first + "[" + std::to_string(k) + "]";
            }
        }
    }
    return {};
}

long MaxResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class HostileParameters : public PluginSweep {
protected:
    // Module index of the factory runs command over the small inputs (the last LED record's
    // key holding text, when key is given) after set has set its hostile value, and is held
    // to the rules: nothing thrown, no value that is not finite filed, a refusal files
    // nothing, the memory bounded.
    void RunAndCheck(int index, const std::string& command, const std::string& what,
                     const std::function<void(ns_param::Paramora&)>& set, const std::string& key = {},
                     const std::string& text = {})
    {
        SCOPED_TRACE(m_factory->GetModuleName(index) + " " + command + ": " + what);
        SweepHost host;
        FillTrees(host, key, text);
        if (command == "testinterpolator")
            RunFirst(*m_factory, host, m_inputs, "createinterpolator");
        std::unique_ptr<Module> module = Prepared(*m_factory, index, host, m_inputs);
        set(module->getParameters());
        const std::size_t spectra = host.spectra.GetInserters().size();
        const std::size_t objects = host.clipboard.GetInserters().size();
        std::optional<bool> result;
        try {
            result = module->RunAutomation(command);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "threw " << e.what();
        }
        ++m_runs;
        // SWEEP_VERBOSE=1 shows every run's result and last log line.
        if (std::getenv("SWEEP_VERBOSE"))
            std::cout << m_factory->GetModuleName(index) << " " << command << ": " << what << " -> "
                      << (result ? (*result ? "true" : "false") : "none") << " | "
                      << (host.log.empty() ? std::string() : host.log.back().text) << "\n";
        const std::string bad = NonFinite(host);
        EXPECT_TRUE(bad.empty()) << (result.value_or(false) ? "filed with success: " : "filed: ") << bad;
        if (!result.value_or(true)) {
            EXPECT_EQ(host.spectra.GetInserters().size(), spectra) << "a refusal files nothing";
            EXPECT_EQ(host.clipboard.GetInserters().size(), objects) << "a refusal files nothing";
        }
        EXPECT_LT(MaxResidentKiB(), kMaxResidentKiB);
        // The module goes before the trees it may refer to.
        module.reset();
    }
};

TEST_P(HostileParameters, EveryNumberOfEveryModule)
{
    FakePrompter prompter;
    for (int index = 0; index < m_factory->GetModuleCount(); ++index) {
        std::unique_ptr<Module> probe(m_factory->CreateModule(index));
        ASSERT_NE(probe, nullptr);
        std::vector<std::pair<std::string, int>> numbers;
        const ns_param::Paramora& defaults = probe->getParameters();
        for (auto it = defaults.getFirstParameter(); it != defaults.getLastParameter(); ++it) {
            const int type = it->second->getType();
            if (type == ns_param::TYPE_BYTE || type == ns_param::TYPE_INT || type == ns_param::TYPE_FLOAT ||
                type == ns_param::TYPE_DOUBLE)
                numbers.emplace_back(it->first, type);
        }
        const auto started = std::chrono::steady_clock::now();
        for (const auto& [name, type] : numbers)
            for (double value : kHostile)
                for (const SAutomationPtrList& command : probe->GetAutomationPtr())
                    if (Swept(command.name))
                        RunAndCheck(index, command.name, name + " = " + std::to_string(value),
                                    [&, name = name, type = type](ns_param::Paramora& p) {
                                        ASSERT_TRUE(SetNumber(p, name, type, value));
                                    });
        std::cout << m_factory->GetModuleName(index) << ": " << numbers.size() << " numbers, "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                         .count()
                  << " ms\n";
    }
    std::cout << GetParam() << ": " << m_runs << " runs\n";
}

// The same rules when an LED record a module reads holds a model value that is no usable
// number (the texts a record can hold, not a module parameter).
TEST_P(HostileParameters, EveryModuleReadingLedRecords)
{
    FakePrompter prompter;
    const char* texts[] = {"nan", "inf", "-inf", "1e308", "-1e308", "1e-300", "0", "abc"};
    for (int index = 0; index < m_factory->GetModuleCount(); ++index) {
        std::unique_ptr<Module> probe(m_factory->CreateModule(index));
        if (!probe->getParameters().getStringParameter("LEDsDesc"))
            continue;
        for (const char* key : {"PeakWavelength", "FWHM"})
            for (const char* text : texts)
                for (const SAutomationPtrList& command : probe->GetAutomationPtr())
                    if (Swept(command.name))
                        RunAndCheck(index, command.name, std::string(key) + " = \"" + text + "\"",
                                    [](ns_param::Paramora&) {}, key, text);
    }
    std::cout << GetParam() << ": " << m_runs << " runs\n";
}

INSTANTIATE_TEST_SUITE_P(Plugins, HostileParameters,
                         ::testing::Values("Tessarine.so", "Varenth.so", "Pellitor.so", "Quorvel.so"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

} // namespace

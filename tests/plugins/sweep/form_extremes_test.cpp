// What each calculation form takes, the run runs. The extremes each number field takes (its own
// check's limits, or any number where the form checks none) are typed into the real form and its
// run button is pressed: the run never answers with the range line. Where the form refuses a
// value (one that would make the run fault), the framework's message is shown and nothing runs.
#include "sweep_support.h"

#include "core/module_editor.h"

#include "support/fake_prompter.h"
#include "support/form_fields.h"
#include "support/plugin_suite.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace sweep;

// A user who presses abort soon: long runs (many generations, many passes) end quickly, after
// they have read their numbers.
class ImpatientHost : public RecordingHost {
public:
    bool UserWantsAbort() override
    {
        RecordingHost::UserWantsAbort();
        return abortPolls >= 20;
    }
};

enum class Form {
    Runs,    // taken by the form and run without the range line
    Refuses, // the framework's message, no run
};

struct Typed {
    int id;
    const char* text;
};

struct Case {
    const char* what;
    const char* module; // class name
    int button;
    std::vector<std::pair<std::string, std::string>> set; // the mode, before the form opens
    std::vector<Typed> typed;
    Form form;
};

// The integral-variance selection's inputs: two targets, each a class of two samples.
const std::vector<std::pair<std::string, std::string>> kSelection = {
    {"WSpecDesc", "Ziele"}, {"WSpecDesc2", "Proben"}, {"DiscSel", "true"}, {"EvolutionSel", "false"}};
std::vector<std::pair<std::string, std::string>> Evolution()
{
    return {{"WSpecDesc", "Ziele"}, {"WSpecDesc2", "Proben"}, {"DiscSel", "false"}, {"EvolutionSel", "true"},
            {"EvoSpzCount", "1"}};
}

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        // Normalising: the start from 0 nm, the end, shift and offset of any size.
        {"normalising, start 0, end 2000000", "NormalizeModule", 2013, {}, {{2003, "0"}, {2005, "2000000"}, {2007, "10"}},
         Form::Runs},
        {"normalising, shift -2000000", "NormalizeModule", 2013, {}, {{15054, "-2000000"}}, Form::Runs},
        {"normalising, shift 2000000", "NormalizeModule", 2013, {}, {{15054, "2000000"}}, Form::Runs},
        {"normalising, offset -2000000", "NormalizeModule", 2013, {}, {{2084, "-2000000"}}, Form::Runs},
        {"normalising, offset 1e300", "NormalizeModule", 2013, {}, {{2084, "1e300"}}, Form::Runs},
        {"normalising, step and scale at the form's limits", "NormalizeModule", 2013, {},
         {{2007, "1000000"}, {2088, "1000000"}}, Form::Runs},
        {"normalising, scale 0", "NormalizeModule", 2013, {}, {{2088, "0"}}, Form::Runs},
        {"normalising, start below 0 nm", "NormalizeModule", 2013, {}, {{2003, "-5"}}, Form::Refuses},
        // Planck: the step up to the largest double, the grid and the temperature of any size the
        // law computes; the wavelength and value of the normalisation as they stand.
        {"Planck, temperature 0", "Calculation_PlanckianSource", 2044, {}, {{2034, "0"}}, Form::Runs},
        {"Planck, temperature 1e270", "Calculation_PlanckianSource", 2044, {}, {{2034, "1e270"}}, Form::Runs},
        {"Planck, step 2000000", "Calculation_PlanckianSource", 2044, {}, {{2040, "2000000"}}, Form::Runs},
        {"Planck, step of the largest double", "Calculation_PlanckianSource", 2044, {},
         {{2040, "1.7976931348623157e308"}}, Form::Runs},
        {"Planck, end 2000000", "Calculation_PlanckianSource", 2044, {}, {{2038, "2000000"}, {2040, "10"}}, Form::Runs},
        {"Planck, normalised at -5 nm to -3", "Calculation_PlanckianSource", 2044,
         {{"WLNormalize", "true"}, {"MaximumNormalize", "false"}}, {{2202, "-5"}, {2201, "-3"}}, Form::Runs},
        {"Planck, normalised at 2000000 nm to 1e300", "Calculation_PlanckianSource", 2044,
         {{"WLNormalize", "true"}, {"MaximumNormalize", "false"}}, {{2202, "2000000"}, {2201, "1e300"}}, Form::Runs},
        {"Planck, temperature -5", "Calculation_PlanckianSource", 2044, {}, {{2034, "-5"}}, Form::Refuses},
        {"Planck, temperature 1e271", "Calculation_PlanckianSource", 2044, {}, {{2034, "1e271"}}, Form::Refuses},
        // Filters: the median's sensitivity and the adaptive smoothing's width of any size.
        {"median, sensitivity 2000", "SpectralFilterModule", 15022, {{"FilterSel", "5"}, {"FilterAdaptiv", "true"}},
         {{15033, "2000"}}, Form::Runs},
        {"median, sensitivity -1", "SpectralFilterModule", 15022, {{"FilterSel", "5"}, {"FilterAdaptiv", "true"}},
         {{15033, "-1"}}, Form::Runs},
        {"adaptive smoothing, width 100", "SpectralFilterModule", 15022, {{"FilterSel", "2"}, {"FilterAdaptiv", "true"}},
         {{2103, "100"}}, Form::Runs},
        {"adaptive smoothing, width -5", "SpectralFilterModule", 15022, {{"FilterSel", "2"}, {"FilterAdaptiv", "true"}},
         {{2103, "-5"}}, Form::Runs},
        {"continuity, sensitivity 2", "SpectralFilterModule", 15022, {{"FilterSel", "6"}}, {{15033, "2"}},
         Form::Refuses},
        // Integral-variance selection: any count; generations and species from 1 on.
        {"integral variance, count 0", "SpectralIntegralVarModule", 15011, kSelection, {{15002, "0"}}, Form::Runs},
        {"integral variance, count 32767", "SpectralIntegralVarModule", 15011, kSelection, {{15002, "32767"}},
         Form::Runs},
        {"evolution, one generation", "SpectralIntegralVarModule", 15011, Evolution(), {{20015, "1"}}, Form::Runs},
        {"evolution, 300000 generations", "SpectralIntegralVarModule", 15011, Evolution(), {{20015, "300000"}},
         Form::Runs},
        {"evolution, 51 species", "SpectralIntegralVarModule", 15011, Evolution(), {{20015, "50"}, {20019, "51"}},
         Form::Runs},
        {"evolution, no generation", "SpectralIntegralVarModule", 15011, Evolution(), {{20015, "0"}}, Form::Refuses},
        {"sequential, no generation in the hidden field", "SpectralIntegralVarModule", 15011, kSelection,
         {{20015, "0"}, {20019, "0"}}, Form::Runs},
        {"evolution, no species", "SpectralIntegralVarModule", 15011, Evolution(), {{20019, "0"}}, Form::Refuses},
        // Algebraic selection: any count.
        {"algebraic selection, count 0", "SVDSelectionModule", 14001, {}, {{14006, "0"}}, Form::Runs},
        {"algebraic selection, count 32767", "SVDSelectionModule", 14001, {}, {{14006, "32767"}}, Form::Runs},
        // Training: the bit depths the training quantises to; weights and noise of any size.
        {"training, 25 bits", "CreateInterpolatorModule", 2030, {}, {{2116, "25"}}, Form::Runs},
        {"training, 32 bits", "CreateInterpolatorModule", 2030, {}, {{2116, "32"}}, Form::Runs},
        {"training, noise 150 and TV 20000", "CreateInterpolatorModule", 2030, {}, {{2118, "150"}, {2060, "20000"}},
         Form::Runs},
        {"training, weights of any size", "CreateInterpolatorModule", 2030, {},
         {{2060, "-1e300"}, {2090, "1e300"}, {2066, "-5"}, {2073, "-5"}, {2096, "5"}, {2099, "-5"}, {2118, "-1e300"}},
         Form::Runs},
        {"training, limits of the checked fields", "CreateInterpolatorModule", 2030, {},
         {{14011, "50"}, {2085, "10000000"}, {2093, "1"}}, Form::Runs},
        {"training, 33 bits", "CreateInterpolatorModule", 2030, {}, {{2116, "33"}}, Form::Refuses},
        {"training, -1 bits", "CreateInterpolatorModule", 2030, {}, {{2116, "-1"}}, Form::Refuses},
        // Test: from one measurement on; the value range at the form's limits.
        {"test, 2000 measurements", "TestInterpolatorModule", 2050, {}, {{2095, "2000"}}, Form::Runs},
        {"test, value range at the limits", "TestInterpolatorModule", 2050, {},
         {{2071, "-10000000"}, {2080, "10000000"}}, Form::Runs},
        {"test, no measurement", "TestInterpolatorModule", 2050, {}, {{2095, "0"}}, Form::Refuses},
    };
    return cases;
}

// The edit behind a field id: the field itself, or the edit inside a spin field.
QLineEdit* EditOf(QWidget* form, int id)
{
    auto* field = form->findChild<QWidget*>(QString::number(id));
    if (!field)
        return nullptr;
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        return edit;
    return field->findChild<QLineEdit*>();
}

bool RangeLine(const std::vector<std::string>& log)
{
    for (const std::string& line : log)
        if (line.rfind("Fehler: Parameter '", 0) == 0 && line.find("liegt außerhalb des zulässigen Bereichs") != std::string::npos)
            return true;
    return false;
}

class FormExtremes : public test_support::PluginSuite<> {
protected:
    void SetUp() override
    {
        m_dataFile = m_dir.file("werte.txt");
        std::ofstream(m_dataFile) << "Wellenlaenge;A\n380;1\n390;2\n400;3\n";
    }

    // The factory and index of the module of that class in the loaded plug-ins.
    std::pair<ModuleFactory*, int> Find(const std::string& className)
    {
        for (const char* plugin : {"Tessarine.so", "Varenth.so", "Pellitor.so", "Quorvel.so"}) {
            ModuleFactory* factory = FactoryOf(*s_libraries, plugin);
            for (int index = 0; factory && index < factory->GetModuleCount(); ++index) {
                std::unique_ptr<Module> module(factory->CreateModule(index));
                if (module->getClassName() == className)
                    return {factory, index};
            }
        }
        return {nullptr, -1};
    }

    test_support::TempDir m_dir;
    std::string m_dataFile;
};

TEST_F(FormExtremes, WhatTheFormTakesTheRunRuns)
{
    FakePrompter prompter; // questions answered Yes
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        const auto [factory, index] = Find(c.module);
        ASSERT_NE(factory, nullptr) << c.module;
        ImpatientHost host;
        FillTrees(host);
        const std::map<std::string, std::string> inputs = Inputs(m_dataFile);
        if (std::string(c.module) == "TestInterpolatorModule")
            RunFirst(*factory, host, inputs, "createinterpolator");
        std::unique_ptr<Module> module = Prepared(*factory, index, host, inputs);
        ns_param::Paramora& p = module->getParameters();
        for (const auto& [name, text] : c.set) {
            const ns_param::BaseParameterType* parameter = p.getParameter(name);
            ASSERT_NE(parameter, nullptr) << name;
            if (parameter->getType() == ns_param::TYPE_BOOL)
                p.setBoolParameter(name, text == "true");
            else if (parameter->getType() == ns_param::TYPE_STRING)
                p.setStringParameter(name, text);
            else
                SetNumber(p, name, parameter->getType(), std::stod(text));
        }
        {
            std::unique_ptr<QWidget> widget(module->GetEditorClass()->CreateObject(nullptr));
            auto* form = dynamic_cast<CModuleEditor*>(widget.get());
            ASSERT_NE(form, nullptr);
            form->SetModule(module.get());
            form->InitModuleEditor();
            form->UpdateData(false);
            for (const Typed& t : c.typed) {
                QLineEdit* edit = EditOf(form, t.id);
                ASSERT_NE(edit, nullptr) << t.id;
                edit->setText(QString::fromUtf8(t.text));
            }
            auto* button = test_forms::Field<QAbstractButton>(form, c.button);
            ASSERT_NE(button, nullptr) << c.button;
            prompter.shown.clear();
            host.calls.clear();
            host.log.clear();
            button->click();
        }
        const std::vector<std::string> log = host.LogTexts();
        const bool refused = !prompter.shown.empty() && prompter.shown.front().text.startsWith("Bitte geben Sie");
        const bool ran = test_forms::Count(host.calls, "StartCalculation") > 0;
        if (std::getenv("SWEEP_VERBOSE"))
            std::cout << c.what << ": " << (refused ? "refused" : ran ? "ran" : "nothing") << " | "
                      << (log.empty() ? std::string() : log.back()) << "\n";
        if (c.form == Form::Runs) {
            EXPECT_FALSE(refused) << prompter.shown.front().text.toStdString();
            EXPECT_TRUE(ran);
            EXPECT_FALSE(RangeLine(log)) << ::testing::PrintToString(log);
        } else {
            EXPECT_TRUE(refused) << "taken by the form";
            EXPECT_FALSE(ran);
            EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
        }
        module.reset();
    }
}

} // namespace

// Which numbers each module's run reads, mode by mode, written down here from what each module
// is meant to do (not asked from the modules). Every number of every module is put outside its
// registered range (below it, above it, not a number) in every mode, and the run has to refuse
// it exactly where it reads it: with the range line, or with the run's own line where the
// module has one for that value. A number the run does not read in that mode leaves the run as
// it was; one the run takes itself (as it stands, raised into the range, by its absolute value,
// lowered to what there is) gets no range line. Modules without a command are run through
// their form's button. A module with numbers that the table leaves out fails the sweep, and so
// does a name in the table that the module does not have.
#include "sweep_support.h"

#include "core/module_editor.h"

#include "support/fake_prompter.h"
#include "support/plugin_suite.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

#include <paramora/parameter_types.h>

#include <QAbstractButton>

#include <gtest/gtest.h>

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
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace sweep;

// What a run does with a value outside the registered range.
enum class Expect {
    Refused, // refused: the range line, or the run's own line when one is given
    Taken,   // taken by the run itself (as it stands, raised, absolute, lowered): no range line
    Unread,  // not read in this mode: no range line, and the run ends as it does without it
};

struct Outside {
    Expect expect = Expect::Refused;
    const char* line = nullptr; // the run's own refusal of the value, in place of the range line
};

// How the run reads one number: below its minimum, above its maximum, not a number. The value
// below is the minimum less 1 (-1 for a minimum of 0), above the maximum plus 1 (or 1e-3 of it).
struct Number {
    std::string name;
    Outside below, above, nan;
};

constexpr char kParameterError[] = "Fehler: Das Funktionsmodul wurde nicht korrekt parametriert. ";

constexpr Outside kRefused{};
constexpr Outside kTaken{Expect::Taken};
constexpr Outside kUnread{Expect::Unread};

Number Read(const std::string& name)
{
    return {name, kRefused, kRefused, kRefused};
}
Number Unread(const std::string& name)
{
    return {name, kUnread, kUnread, kUnread};
}
// A value below the range is raised into it (a count below 1 runs once, a cycle below 1
// starts at two thirds); above it the value is refused.
Number RaisedBelow(const std::string& name)
{
    return {name, kTaken, kRefused, kRefused};
}
// The run uses the absolute value, which has to lie within the range: -1 is taken as 1.
Number Absolute(const std::string& name)
{
    return {name, kTaken, kRefused, kRefused};
}
// The run uses any finite value as it stands (or clamps it into the range).
Number AsItStands(const std::string& name)
{
    return {name, kTaken, kTaken, kRefused};
}
std::vector<Number> AllRead(std::initializer_list<const char*> names)
{
    std::vector<Number> numbers;
    for (const char* name : names)
        numbers.push_back(Read(name));
    return numbers;
}
std::vector<Number> AllUnread(std::initializer_list<const char*> names)
{
    std::vector<Number> numbers;
    for (const char* name : names)
        numbers.push_back(Unread(name));
    return numbers;
}
// The numbers of first, with those of second in place of the same names.
std::vector<Number> Over(std::vector<Number> first, const std::vector<Number>& second)
{
    for (const Number& n : second) {
        auto same = std::find_if(first.begin(), first.end(), [&](const Number& f) { return f.name == n.name; });
        if (same == first.end())
            first.push_back(n);
        else
            *same = n;
    }
    return first;
}

// The parameters that make a mode, as texts ("true", "2", "In"), and how each number is read in
// it; in a declining mode the user answers the run's question with No.
struct Mode {
    const char* what;
    std::vector<std::pair<std::string, std::string>> set;
    std::vector<Number> numbers;
    bool declined = false;
};

// The readings of one command of a module (by its class name); a module without commands is
// run through the form's button of that id.
struct Reading {
    const char* module;
    const char* command;
    int button;
    std::vector<Mode> modes;
};

// The fitter's settings: the optimiser's options are read by every fit; the function parameter
// only by the optimisation targets 2, 3 and 4. A run that stops with its own line before the
// fit (stop makes it) reads none of them.
std::vector<Mode> FitterModes(const std::vector<Number>& own, std::vector<std::pair<std::string, std::string>> stop)
{
    const std::vector<Number> options =
        Over(own, AllRead({"MaxIterations", "MinGradient", "MinValue", "MinStep", "MaxStep", "MinConvergence",
                           "ConvergenceSteps", "StepUpsizeFactor", "StepDownsizeFactor", "KUpsizeOffset",
                           "KDownsizeOffset", "OptimizationFunction"}));
    std::vector<Number> none = own;
    for (const Number& n : options)
        none = Over(none, {Unread(n.name)});
    return {{"difference of the spectra", {{"OptimizationFunction", "0"}}, Over(options, {Unread("FunctionParam")})},
            {"target 2, with the function parameter",
             {{"OptimizationFunction", "2"}},
             Over(options, {Read("FunctionParam")})},
            {"stopped before the fit", stop, Over(none, {Unread("FunctionParam")})}};
}

// The integral-variance selection: the count always (any count below the targets is taken: one
// of the start spectra or fewer chooses nothing, one above the sensors is lowered; its own line
// when there are fewer targets than it asks); the limits of overlap and distance with the overlap test, start spectra or the
// evolution; the evolution's numbers with the evolution; the norm's type with the norm, its
// level with the integral norm; the class key's type with a secondary weighting cut at the
// underscore. Without a method nothing is read: the run stops with its own line.
std::vector<Mode> IntegralVarModes()
{
    const char* tooFewTargets = "Fehler: Der Umfang der primären spektralen Wichtungen muss mindestens dem Umfang "
                                "der Auswahlmenge entsprechen!";
    const std::vector<Number> sequential =
        Over(AllUnread({"EvoCount", "EvoSpzCount", "EvoPopul", "EvoRecomb", "NormVal", "SIVSpecMaxOverlap",
                        "SearchAfterType", "NormType", "SIVMinDist"}),
             {{"SpecCount", kTaken, {Expect::Refused, tooFewTargets}, kRefused}});
    const std::vector<Number> limits = AllRead({"SIVSpecMaxOverlap", "SIVMinDist"});
    // Two targets, each a class of two samples of the secondary weighting; the sequential
    // search unless more says otherwise.
    auto with = [](std::vector<std::pair<std::string, std::string>> more) {
        more.insert(more.begin(), {{"WSpecDesc", "Ziele"}, {"WSpecDesc2", "Proben"}, {"DiscSel", "true"},
                                   {"EvolutionSel", "false"}});
        return more;
    };
    return {
        {"sequential", with({}), sequential},
        {"sequential, overlap test", with({{"Overlap", "true"}}), Over(sequential, limits)},
        {"sequential from start spectra", with({{"StartSpec", "In:A"}}), Over(sequential, limits)},
        {"evolutionary", with({{"DiscSel", "false"}, {"EvolutionSel", "true"}, {"EvoCount", "50"}, {"EvoSpzCount", "1"}}),
         Over(Over(sequential, limits),
              {Read("EvoCount"), Read("EvoSpzCount"), Read("EvoPopul"), RaisedBelow("EvoRecomb")})},
        // The evolution's numbers are read before the question, everything else after it.
        {"evolution declined",
         with({{"DiscSel", "false"}, {"EvolutionSel", "true"}, {"EvoCount", "50"}, {"EvoSpzCount", "1"}}),
         Over(AllUnread({"SpecCount", "NormVal", "SIVSpecMaxOverlap", "SearchAfterType", "NormType", "SIVMinDist"}),
              {Read("EvoCount"), Read("EvoSpzCount"), Read("EvoPopul"), RaisedBelow("EvoRecomb")}),
         true},
        {"no method", with({{"DiscSel", "false"}}),
         AllUnread({"SpecCount", "EvoCount", "EvoSpzCount", "EvoPopul", "EvoRecomb", "NormVal", "SIVSpecMaxOverlap",
                    "SearchAfterType", "NormType", "SIVMinDist"})},
        {"maximum norm", with({{"NormSpecs", "true"}, {"NormType", "0"}}), Over(sequential, {Read("NormType")})},
        {"integral norm", with({{"NormSpecs", "true"}, {"NormType", "1"}}),
         Over(sequential, {Read("NormType"), Read("NormVal")})},
        {"class keys at the underscore", with({{"SearchAfter", "true"}}),
         Over(sequential, {Read("SearchAfterType")})},
        {"underscore without a secondary weighting", with({{"SearchAfter", "true"}, {"WSpecDesc2", ""}}), sequential},
    };
}

// The algebraic selections: a count above the candidates is lowered to them; the own line for
// a count no larger than the start spectra; the norm's type with the norm, its level with the
// integral norm.
std::vector<Mode> AlgebraicModes()
{
    const std::vector<Number> plain = {
        {"SpecCount", {Expect::Refused, "Fehler: Keine weitere Auswahl erforderlich!"}, kTaken, kRefused},
        Read("SpecMinSVDValue"), Unread("NormType"), Unread("NormVal")};
    return {{"not normalised", {{"NormSpecs", "false"}}, plain},
            {"maximum norm", {{"NormSpecs", "true"}, {"NormType", "0"}}, Over(plain, {Read("NormType")})},
            {"integral norm", {{"NormSpecs", "true"}, {"NormType", "1"}}, Over(plain, AllRead({"NormType", "NormVal"}))}};
}

// The filters: the number of the filter always; the steps or width for the strong smoothing,
// the median and the continuity filter (the binomial smoothing takes any count: 1 or less is
// two passes, 3 or more four; the adaptive smoothing any width, its window cut at the ends);
// the sensitivity for the median's outliers (any threshold) and the continuity.
std::vector<Mode> FilterModes()
{
    const Number steps = Read("AMISteps"), sensitivity = Read("AMIVal");
    const Number noSteps = Unread("AMISteps"), noSensitivity = Unread("AMIVal");
    auto filter = [](const char* what, const char* sel, bool adaptive, Number s, Number v) {
        return Mode{what, {{"FilterSel", sel}, {"FilterAdaptiv", adaptive ? "true" : "false"}}, {Read("FilterSel"), s, v}};
    };
    return {filter("copy", "0", false, noSteps, noSensitivity),
            filter("box mean", "1", false, noSteps, noSensitivity),
            filter("binomial smoothing", "2", false, AsItStands("AMISteps"), noSensitivity),
            filter("adaptive smoothing", "2", true, AsItStands("AMISteps"), noSensitivity),
            filter("edges", "3", false, noSteps, noSensitivity),
            filter("spots", "4", false, noSteps, noSensitivity),
            filter("median", "5", false, steps, noSensitivity),
            filter("median of outliers", "5", true, steps, AsItStands("AMIVal")),
            filter("continuity", "6", false, steps, sensitivity)};
}

// The twin modules that spread LED records over a range: the end is not read for a single
// record (centred at the start; the form greys the end then); the extended model parameters
// reach no record. A count below 1 has the run's own line.
std::vector<Mode> SpreadModes(const char* countLine)
{
    const std::vector<Number> several = {{"LEDCount", {Expect::Refused, countLine}, kRefused, kRefused},
                                         Read("XStart"),
                                         Read("XEnd"),
                                         Read("FWHM"),
                                         Unread("ExtModelParam1"),
                                         Unread("ExtModelParam2"),
                                         Unread("ExtModelParam3"),
                                         Unread("ExtModelParam4"),
                                         Unread("ExtModelParam5"),
                                         Unread("ExtModelParam6")};
    return {{"several records", {{"LEDCount", "2"}}, several},
            {"one record", {{"LEDCount", "1"}}, Over(several, {Unread("XEnd")})}};
}

// The training's numbers as a run with sensors reads them, and none of them.
std::vector<Number> TrainingNumbers()
{
    return {RaisedBelow("IterCount"),  AsItStands("RegTV"),       AsItStands("RegWiener1"), AsItStands("RegWiener2"),
            Unread("RegI2min"),        Absolute("RegI2max"),      AsItStands("RegPositivity"), Absolute("RegGauss"),
            AsItStands("MSEStop"),     Read("ADMode"),            AsItStands("SimChannelNoise")};
}
std::vector<Number> TrainingUnread()
{
    std::vector<Number> numbers = TrainingNumbers();
    for (Number& n : numbers)
        n = Unread(n.name);
    return numbers;
}

const std::vector<Reading>& Readings()
{
    static const std::vector<Reading> readings = [] {
        const std::vector<Number> grid = AllRead({"XStart", "XEnd", "XStep", "IntPrec", "ModelTemperature"});
        const std::vector<Number> noGrid = AllUnread({"XStart", "XEnd", "XStep", "IntPrec", "ModelTemperature"});
        const std::vector<Number> editList = AllUnread({"XStart", "XEnd", "XStep", "ModelTemperature"});
        const std::vector<Number> selector = AllRead({"SelectorIterationCount", "LEDCount", "ProposalCount"});
        std::vector<Reading> r = {
            // Calculation plug-in.
            // A start not below the end has the run's own line (so has a start or end that is
            // not a number).
            {"NormalizeModule", "normalize", 0,
             {{"resampling", {},
               Over(AllRead({"SigScale", "SigOffset", "XStep", "XShift", "RandomAnz", "IntPrec", "ExtrapolatorSel",
                             "InterpolatorSel"}),
                    {{"XStart", kRefused, {Expect::Refused, kParameterError}, {Expect::Refused, kParameterError}},
                     {"XEnd", {Expect::Refused, kParameterError}, kRefused, {Expect::Refused, kParameterError}}})},
              // Without spectra the run stops with its own line before it reads a number.
              {"no spectra", {{"SpecDesc", ""}},
               AllUnread({"SigScale", "SigOffset", "XStart", "XEnd", "XStep", "XShift", "RandomAnz", "IntPrec",
                          "ExtrapolatorSel", "InterpolatorSel"})}}},
            // Taking the grid of the reference reads no number (the step stays as it is).
            {"NormalizeModule", "setrefspec", 0,
             {{"reference", {},
               AllUnread({"SigScale", "SigOffset", "XStart", "XEnd", "XStep", "XShift", "RandomAnz", "IntPrec",
                          "ExtrapolatorSel", "InterpolatorSel"})}}},
            {"SpectralFilterModule", "SpectralFilter", 0, FilterModes()},
            // The value at a wavelength only with that normalisation, and only for a wavelength other than 0.
            {"Calculation_PlanckianSource", "calculate", 0,
             {{"scaled to the maximum", {{"WLNormalize", "false"}},
               Over(AllRead({"Temperature", "XStart", "XEnd", "XStep", "IntPrec"}),
                    AllUnread({"NormLambda", "NormValue"}))},
              // Any wavelength finds its nearest point.
              {"scaled to a value at a wavelength", {{"WLNormalize", "true"}, {"NormLambda", "555"}},
               Over(AllRead({"Temperature", "XStart", "XEnd", "XStep", "IntPrec", "NormValue"}),
                    {AsItStands("NormLambda")})},
              {"wavelength 0", {{"WLNormalize", "true"}, {"NormLambda", "0"}},
               Over(AllRead({"Temperature", "XStart", "XEnd", "XStep", "IntPrec"}),
                    {AsItStands("NormLambda"), Unread("NormValue")})}}},
            {"Calculation_RemTransSpec", "calculate", 0, {{"function of a constant", {}, {Read("AritmetikfuncSel")}}}},
            {"SVDSelectionModule", "svdselection", 0, AlgebraicModes()},
            {"SVDSensSelectionModule", "svdsensselection", 0, AlgebraicModes()},
            // A count below 1 trains once; the weights by their absolute value (the total
            // variation, the positivity and the channel noise of any size); the Wiener weights
            // and the stop threshold as they stand; the lower intensity bound is never read.
            // The question and the groups' lines come before every number, the sensors' lines
            // before the noise and the bit depth.
            {"CreateInterpolatorModule", "createinterpolator", 0,
             {{"sensitivities", {}, TrainingNumbers()},
              {"no sensors", {{"SpecDescAsystem", ""}},
               Over(TrainingNumbers(), {Unread("ADMode"), Unread("SimChannelNoise")})},
              {"gradient estimation declined", {{"UseGradEstimation", "true"}}, TrainingUnread(), true},
              {"grouped without groups", {{"GroupedProcessing", "true"}}, TrainingUnread()}}},
            // The grouped selection's lines come before the numbers.
            {"TestInterpolatorModule", "testinterpolator", 0,
             {{"spectral targets", {},
               AllRead({"SekNoise", "PrimPosNoise", "PrimValueNoise", "PrimStoppBandPerf", "RangeOfValueMin",
                        "RangeOfValueMax", "ADMode", "MessCount"})},
              {"grouped without groups", {{"GroupedProcessing", "true"}},
               AllUnread({"SekNoise", "PrimPosNoise", "PrimValueNoise", "PrimStoppBandPerf", "RangeOfValueMin",
                          "RangeOfValueMax", "ADMode", "MessCount"})}}},
            {"SpectralIntegralVarModule", "spectralintegralvarselection", 0, IntegralVarModes()},
            // Colour plug-in: showing the points reads no number; the type and the view belong
            // to the diagram.
            {"Color_ShowColors", nullptr, 18010,
             {{"points", {}, AllUnread({"DiagramType", "MiddleX", "MiddleY", "ScaleX", "ScaleY"})}}},
            // Load plug-in: only the ASCII spectra loader scales the wavelengths.
            {"Load_SpecASCII", "load", 0, {{"text file", {}, {Read("WavelengthNorm2nm")}}}},
            {"Load_LoadXML", "load", 0, {{"file", {}, {Unread("WavelengthNorm2nm")}}}},
            {"Load_OVClp", "load", 0, {{"file", {}, {Unread("WavelengthNorm2nm")}}}},
            {"Load_ClipASCII", "load", 0, {{"file", {}, {Unread("WavelengthNorm2nm")}}}},
            {"Load_Spec", "load", 0, {{"file", {}, {Unread("WavelengthNorm2nm")}}}},
            // LED plug-in.
            {"LED_MultiEDCreate", "ecreate", 0, SpreadModes("Fehler: Modell-Anzahl muss >= 1 sein!")},
            {"LED_MultiLEDCreate", "create", 0, SpreadModes("Fehler: (L)ED-Anzahl muss >= 1 sein!")},
            // Without records the run stops with its own line before it reads a number.
            {"LED_CreateESpecs", "create_especs", 0, {{"records", {}, grid}, {"no records", {{"LEDsDesc", ""}}, noGrid}}},
            {"LED_CreateSpecs", "create_specs", 0, {{"records", {}, grid}, {"no records", {{"LEDsDesc", ""}}, noGrid}}},
            {"LED_ContinuousFitting", "calculate_fitting", 0, FitterModes({}, {{"LEDsDesc", ""}})},
            {"LED_Selection", "do_selection", 0, FitterModes(selector, {{"LEDCount", "20"}})},
            // The grid is set before the records are looked for; without records the run stops
            // with its own line before it reads the factors, temperatures and count.
            {"LED_RandomSpecs", "calculate_specs", 0,
             {{"two spectra per drive", {},
               AllRead({"SpecCount", "XStart", "XEnd", "XStep", "MinLightnessFact", "MaxLightnessFact",
                        "MinTemperature", "MaxTemperature"})},
              {"no records", {{"LEDsDesc", ""}},
               Over(AllRead({"XStart", "XEnd", "XStep"}),
                    AllUnread({"SpecCount", "MinLightnessFact", "MaxLightnessFact", "MinTemperature",
                               "MaxTemperature"}))}}},
            // The grid and the temperature of the LED list are kept with the project only.
            {"LED_DataEdit", "load", 0, {{"list", {}, editList}}},
            {"LED_DataEdit", "save", 0, {{"list", {}, editList}}},
            {"LED_DataEdit", "export", 0, {{"list", {}, editList}}},
            {"LED_DataEdit", "import", 0, {{"list", {}, editList}}},
            // Without a connection the recording reads nothing and stops with its own line.
            {"LED_LumirefComm", "create_values", 0,
             {{"not connected", {}, AllUnread({"SpecCount", "MeasureInterval", "LEDIndex"})}}},
        };
        return r;
    }();
    return readings;
}

const Reading* ReadingOf(const std::string& module, const std::string& command)
{
    for (const Reading& r : Readings())
        if (r.module == module && (r.command ? command == r.command : command.empty()))
            return &r;
    return nullptr;
}

const Number* NumberIn(const Mode& mode, const std::string& name)
{
    for (const Number& n : mode.numbers)
        if (n.name == name)
            return &n;
    return nullptr;
}

bool IsNumber(int type)
{
    return type == ns_param::TYPE_BYTE || type == ns_param::TYPE_INT || type == ns_param::TYPE_FLOAT
           || type == ns_param::TYPE_DOUBLE;
}

// Sets a parameter from its text in its own kind; false for a name the module does not have.
bool SetText(ns_param::Paramora& p, const std::string& name, const std::string& text)
{
    const ns_param::BaseParameterType* parameter = p.getParameter(name);
    if (!parameter)
        return false;
    switch (parameter->getType()) {
    case ns_param::TYPE_BOOL:
        return p.setBoolParameter(name, text == "true");
    case ns_param::TYPE_STRING:
        return p.setStringParameter(name, text);
    default:
        return SetNumber(p, name, parameter->getType(), std::stod(text));
    }
}

// The values outside the parameter's registered range that its kind can hold.
struct Probe {
    const char* what;
    double value;
    Outside Number::*outside;
};
std::vector<Probe> ProbesOf(const ns_param::BaseParameterType& parameter)
{
    const int type = parameter.getType();
    const double min = parameter.getMin(), max = parameter.getMax();
    const bool integral = type == ns_param::TYPE_INT || type == ns_param::TYPE_BYTE;
    const double lowest = type == ns_param::TYPE_INT    ? INT_MIN
                          : type == ns_param::TYPE_BYTE ? 0
                          : type == ns_param::TYPE_FLOAT ? -FLT_MAX
                                                        : -DBL_MAX;
    const double highest = type == ns_param::TYPE_INT    ? INT_MAX
                           : type == ns_param::TYPE_BYTE ? 255
                           : type == ns_param::TYPE_FLOAT ? FLT_MAX
                                                         : DBL_MAX;
    std::vector<Probe> probes;
    if (min > lowest)
        probes.push_back({"below", min - (integral ? 1.0 : std::max(1.0, std::fabs(min) * 1e-3)), &Number::below});
    if (max < highest)
        probes.push_back({"above", max + (integral ? 1.0 : std::max(1.0, std::fabs(max) * 1e-3)), &Number::above});
    if (!integral)
        probes.push_back({"not a number", std::numeric_limits<double>::quiet_NaN(), &Number::nan});
    return probes;
}

struct Outcome {
    std::optional<bool> result; // none for a run through the form
    std::vector<std::string> log;
};


// The names whose range line the log holds.
std::vector<std::string> RangeLines(const Outcome& outcome)
{
    const std::string head = "Fehler: Parameter '";
    std::vector<std::string> names;
    for (const std::string& line : outcome.log)
        if (line.rfind(head, 0) == 0 && line.find("' liegt außerhalb des zulässigen Bereichs") != std::string::npos)
            names.push_back(line.substr(head.size(), line.find('\'', head.size()) - head.size()));
    return names;
}

class ReadNumbers : public PluginSweep {
protected:
    // Runs the reading's command (or clicks its form's button) on module index of the factory
    // in the mode, after set has put its value.
    Outcome Run(int index, const Reading& reading, const Mode& mode,
                const std::function<void(ns_param::Paramora&)>& set)
    {
        SweepHost host;
        FakePrompter answering; // the mode's answer to the run's question
        if (mode.declined)
            answering.answers.assign(8, platform::PromptAnswer::No);
        FillTrees(host);
        if (reading.command && std::string(reading.command) == "testinterpolator")
            RunFirst(*m_factory, host, m_inputs, "createinterpolator");
        std::unique_ptr<Module> module = Prepared(*m_factory, index, host, m_inputs);
        ns_param::Paramora& p = module->getParameters();
        for (const auto& [name, text] : mode.set)
            EXPECT_TRUE(SetText(p, name, text)) << "no parameter " << name;
        set(p);
        Outcome outcome;
        if (reading.command) {
            outcome.result = module->RunAutomation(reading.command);
        } else {
            std::unique_ptr<QWidget> widget(module->GetEditorClass()->CreateObject(nullptr));
            auto* form = dynamic_cast<CModuleEditor*>(widget.get());
            EXPECT_NE(form, nullptr);
            if (form) {
                form->SetModule(module.get());
                form->InitModuleEditor();
                form->UpdateData(false);
                auto* button = form->findChild<QAbstractButton*>(QString::number(reading.button));
                EXPECT_NE(button, nullptr) << "no button " << reading.button;
                if (button)
                    button->click();
            }
        }
        ++m_runs;
        outcome.log = host.LogTexts();
        if (std::getenv("SWEEP_VERBOSE"))
            std::cout << module->getClassName() << " " << (reading.command ? reading.command : "button") << " -> "
                      << (outcome.result ? (*outcome.result ? "true" : "false") : "none") << " | "
                      << (outcome.log.empty() ? std::string() : outcome.log.back()) << "\n";
        // The form and the module go before the trees they may refer to.
        module.reset();
        return outcome;
    }

    // Every number of the module in every mode of the reading, outside its range.
    void Sweep(int index, const Reading& reading, const std::vector<std::pair<std::string, const ns_param::BaseParameterType*>>& numbers)
    {
        for (const Mode& mode : reading.modes) {
            SCOPED_TRACE(std::string(reading.module) + " " + (reading.command ? reading.command : "button") + ", "
                         + mode.what);
            for (const auto& [name, parameter] : numbers)
                if (!NumberIn(mode, name))
                    ADD_FAILURE() << "no reading written for " << name;
            for (const Number& n : mode.numbers)
                if (std::none_of(numbers.begin(), numbers.end(), [&](const auto& e) { return e.first == n.name; }))
                    ADD_FAILURE() << "the module has no number " << n.name;
            const Outcome base = Run(index, reading, mode, [](ns_param::Paramora&) {});
            ASSERT_TRUE(RangeLines(base).empty()) << "the mode itself is refused: " << base.log.front();
            for (const auto& [name, parameter] : numbers) {
                const Number* number = NumberIn(mode, name);
                if (!number)
                    continue;
                for (const Probe& probe : ProbesOf(*parameter)) {
                    SCOPED_TRACE(name + " " + probe.what);
                    const int type = parameter->getType();
                    const Outcome out = Run(index, reading, mode, [&, name = name](ns_param::Paramora& p) {
                        ASSERT_TRUE(SetNumber(p, name, type, probe.value));
                    });
                    Check((*number).*probe.outside, name, base, out);
                }
            }
        }
    }

    static void Check(const Outside& expected, const std::string& name, const Outcome& base, const Outcome& out)
    {
        const std::vector<std::string> refused = RangeLines(out);
        for (const std::string& other : refused)
            EXPECT_EQ(other, name) << "another number refused";
        const bool rangeLine = std::find(refused.begin(), refused.end(), name) != refused.end();
        const std::string log = ::testing::PrintToString(out.log);
        switch (expected.expect) {
        case Expect::Refused: {
            const bool ownLine = expected.line
                                 && std::find(out.log.begin(), out.log.end(), std::string(expected.line)) != out.log.end();
            EXPECT_TRUE(rangeLine || ownLine) << "read, yet not refused: " << log;
            if (out.result) {
                EXPECT_FALSE(*out.result) << log;
            }
            break;
        }
        case Expect::Taken:
            EXPECT_FALSE(rangeLine) << "taken by the run, yet refused: " << log;
            break;
        case Expect::Unread:
            EXPECT_FALSE(rangeLine) << "not read, yet refused: " << log;
            if (out.result) {
                EXPECT_EQ(out.result, base.result) << log;
            } else {
                EXPECT_EQ(out.log, base.log);
            }
            break;
        }
    }
};

TEST_P(ReadNumbers, EveryNumberIsRefusedExactlyWhereTheRunReadsIt)
{
    FakePrompter prompter; // questions answered Yes
    for (int index = 0; index < m_factory->GetModuleCount(); ++index) {
        std::unique_ptr<Module> probe(m_factory->CreateModule(index));
        ASSERT_NE(probe, nullptr);
        std::vector<std::pair<std::string, const ns_param::BaseParameterType*>> numbers;
        const ns_param::Paramora& defaults = probe->getParameters();
        for (auto it = defaults.getFirstParameter(); it != defaults.getLastParameter(); ++it)
            if (IsNumber(it->second->getType()))
                numbers.emplace_back(it->first, it->second.get());
        if (numbers.empty())
            continue;
        std::vector<std::string> commands;
        for (const SAutomationPtrList& command : probe->GetAutomationPtr())
            if (Swept(command.name))
                commands.push_back(command.name);
        if (probe->GetAutomationPtr().empty())
            commands.emplace_back(); // the form's button
        const auto started = std::chrono::steady_clock::now();
        const int runs = m_runs;
        for (const std::string& command : commands) {
            const Reading* reading = ReadingOf(probe->getClassName(), command);
            if (!reading) {
                ADD_FAILURE() << "no reading written for " << probe->getClassName() << " "
                              << (command.empty() ? "(form)" : command);
                continue;
            }
            Sweep(index, *reading, numbers);
        }
        std::cout << probe->getClassName() << ": " << m_runs - runs << " runs, "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                         .count()
                  << " ms\n";
    }
}

// Every reading of the table names a module of a plug-in and one of its commands (or, without
// commands, its form): a reading left behind by a renamed module or command is no check.
class ReadingsTable : public test_support::PluginSuite<> {};

TEST_F(ReadingsTable, NamesModulesAndCommandsThatExist)
{
    std::vector<std::pair<std::string, std::string>> existing;
    for (const char* plugin : {"Tessarine.so", "Varenth.so", "Pellitor.so", "Quorvel.so"}) {
        ModuleFactory* factory = FactoryOf(*s_libraries, plugin);
        ASSERT_NE(factory, nullptr) << plugin;
        for (int index = 0; index < factory->GetModuleCount(); ++index) {
            std::unique_ptr<Module> module(factory->CreateModule(index));
            const std::vector<SAutomationPtrList> commands = module->GetAutomationPtr();
            if (commands.empty())
                existing.emplace_back(module->getClassName(), "");
            for (const SAutomationPtrList& command : commands)
                existing.emplace_back(module->getClassName(), command.name);
        }
    }
    for (const Reading& r : Readings()) {
        const std::pair<std::string, std::string> named(r.module, r.command ? r.command : "");
        EXPECT_NE(std::find(existing.begin(), existing.end(), named), existing.end())
            << r.module << " " << (r.command ? r.command : "(form)");
    }
}

INSTANTIATE_TEST_SUITE_P(Plugins, ReadNumbers,
                         ::testing::Values("Tessarine.so", "Varenth.so", "Pellitor.so", "Quorvel.so"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

} // namespace

/*
 * Carries out the script calls that reach other modules of the host's module tree: running one of
 * their named operations, and setting or reading their parameters. Every call first goes through
 * NamedModule, which checks that the first two arguments are texts and looks up the module by the
 * first one. The parameter calls then go through NamedParameter, which also checks the parameter
 * name. A failed check reports through Fail and ends the call with kFailed, and the module is left
 * unchanged.
 */
#include "script/module_functions.h"

#include "script/script_values.h"

#include "core/module.h"
#include "core/module_interface.h"

#include <paramora/paramora.h>

using namespace script;

namespace {

// The first module the path selects in the host's module tree; null when none.
Module* FindModule(ModuleInterface* host, const std::string& path)
{
    // No host, no module tree or no match gives null. When several modules match, the first one is
    // taken.
    ModuleTree* tree = host ? host->GetModuleTree() : nullptr;
    if (!tree)
        return nullptr;
    const std::list<Module*> found = tree->GetInserters(path, false);
    return found.empty() ? nullptr : found.front();
}

} // namespace

ModuleFunction::ModuleFunction(const std::string& name, CMCSharedParameter* shared, ModuleInterface* host)
    : ScriptFunction(name, shared)
    , m_host(host)
{
}

ModuleFunction::~ModuleFunction() = default;

Module* ModuleFunction::NamedModule(Args args)
{
    // Both arguments are checked before the search, and RowText numbers them from 1. So a wrong
    // second argument fails the call even when the module exists.
    if (!IsRow(args, 0)) {
        Fail(RowText(1));
        return nullptr;
    }
    if (!IsRow(args, 1)) {
        Fail(RowText(2));
        return nullptr;
    }
    Module* module = FindModule(m_host, TextOf(*args[0]));
    if (!module)
        Fail(kNotFoundModule);
    return module;
}

ns_param::Paramora* ModuleFunction::NamedParameter(Args args, std::string& name)
{
    Module* module = NamedModule(args);
    if (!module)
        return nullptr;
    ns_param::Paramora& parameters = module->getParameters();
    // name is set only after the module is found, so after an earlier failure it stays as the
    // caller left it.
    name = TextOf(*args[1]);
    if (!parameters.getParameter(name)) {
        Fail(kNotFoundParameter);
        return nullptr;
    }
    return &parameters;
}

int CompilerRunModule::execute(Args args)
{
    Module* module = NamedModule(args);
    if (!module)
        return kFailed;
    // Inside the script's own calculation bracket; the operation may refile spectra, so
    // nothing found before the call is used after it.
    const std::optional<bool> done = module->RunAutomation(TextOf(*args[1]));
    if (!done)
        return Fail(kNotFoundMethod);
    // The operation's outcome becomes 1.0 for success and 0.0 for failure; either way the script
    // call itself succeeds.
    result = CMCVariable(*done ? 1.0 : 0.0);
    return 0;
}

int CompilerSetParameterModule::execute(Args args)
{
    std::string name;
    ns_param::Paramora* found = NamedParameter(args, name);
    if (!found)
        return kFailed;
    ns_param::Paramora& parameters = *found;
    const int type = parameters.getParameter(name)->getType();
    switch (type) {
    case ns_param::TYPE_BYTE:
    case ns_param::TYPE_BOOL:
    case ns_param::TYPE_INT:
    case ns_param::TYPE_FLOAT:
    case ns_param::TYPE_DOUBLE: {
        if (!HasValue(args, 2))
            return Fail(ScalarText(3));
        // Only the first element of the third argument counts: a 1x3 row of 5, 6, 7 sets 5,
        // converted to the parameter's kind.
        const double value = args[2]->data()[0];
        if (type == ns_param::TYPE_BYTE)
            parameters.setByteParameter(name, ToByte(value));
        else if (type == ns_param::TYPE_BOOL)
            parameters.setBoolParameter(name, ToBool(value));
        else if (type == ns_param::TYPE_INT)
            parameters.setIntParameter(name, ToInt(value));
        else if (type == ns_param::TYPE_FLOAT)
            parameters.setFloatParameter(name, ToFloat(value));
        else
            parameters.setDoubleParameter(name, ToDouble(value));
        return 0;
    }
    case ns_param::TYPE_STRING:
        if (!IsRow(args, 2))
            return Fail(kStringValue);
        parameters.setStringParameter(name, TextOf(*args[2]));
        return 0;
    // Other kinds return success without touching the parameter, so the script goes on.
    default: return 0;
    }
}

int CompilerGetParameterModule::execute(Args args)
{
    std::string name;
    ns_param::Paramora* found = NamedParameter(args, name);
    if (!found)
        return kFailed;
    ns_param::Paramora& parameters = *found;
    // A number of each kind comes back as one double through its From conversion, and a text comes
    // back through TextValue.
    switch (parameters.getParameter(name)->getType()) {
    case ns_param::TYPE_BYTE: result = CMCVariable(FromByte(*parameters.getByteParameter(name))); break;
    case ns_param::TYPE_BOOL: result = CMCVariable(FromBool(*parameters.getBoolParameter(name))); break;
    case ns_param::TYPE_INT: result = CMCVariable(FromInt(*parameters.getIntParameter(name))); break;
    case ns_param::TYPE_FLOAT: result = CMCVariable(FromFloat(*parameters.getFloatParameter(name))); break;
    case ns_param::TYPE_DOUBLE: result = CMCVariable(FromDouble(*parameters.getDoubleParameter(name))); break;
    case ns_param::TYPE_STRING: result = TextValue(*parameters.getStringParameter(name)); break;
    default: break; // the compiler's empty result
    }
    return 0;
}

/*
 * A module's entries in the module tree, and the running of its automation operations by name.
 * Insert puts the module on its node with one child per automation operation, then one per
 * parameter. RunAutomation looks an operation up in the same list and calls it as a member
 * function of this module.
 */
#include "core/module.h"

#include <algorithm>

// The module tree's template code is emitted in this file for Module and ModuleTreeData.
template class ns_tree::Tree<Module, ModuleTreeData>;

SAutomationPtrList::SAutomationPtrList(const std::string& name, Function function)
    : name(name)
    , function(function)
{
}

Module::Module(const std::string& typeName)
    : ns_param::ParameterIO(typeName, "Parameters")
{
}

Module::Module(const Module& other) = default;
Module& Module::operator=(const Module& other) = default;
Module::~Module() = default;

std::vector<SAutomationPtrList> Module::GetAutomationPtr() { return {}; }

void Module::Insert(ModuleTreeBase::TreeNode* node)
{
    node->EmplaceData(this, ModuleTreeData::kModule);
    // A child that AddChild refuses is deleted here, and only a child that was added gets the
    // module's data and its kind.
    const auto addChild = [&](const std::string& name, int kind) {
        auto* child = new ModuleTreeBase::TreeNode(name);
        if (!node->AddChild(child)) {
            delete child;
            return;
        }
        child->EmplaceData(this, kind);
    };
    for (const SAutomationPtrList& operation : GetAutomationPtr())
        addChild(operation.name, ModuleTreeData::kFunction);
    ns_param::Paramora& parameters = getParameters();
    for (auto it = parameters.getFirstParameter(); it != parameters.getLastParameter(); ++it)
        addChild(it->first, ModuleTreeData::kParameter);
}

// Yields nullopt when no operation has this name or the one found has no function; with two of the
// same name the first one in the list runs.
std::optional<bool> Module::RunAutomation(const std::string& command)
{
    const std::vector<SAutomationPtrList> operations = GetAutomationPtr();
    const auto it = std::find_if(operations.begin(), operations.end(),
                                 [&](const SAutomationPtrList& op) { return op.name == command; });
    if (it == operations.end() || !it->function)
        return std::nullopt;
    // The hold lasts exactly as long as the operation runs and ends when it returns or throws.
    const ns_tree::FreeHold frees(ns_tree::FreeHold::Scope::Own);
    return (this->*(it->function))();
}

ModuleTreeData::ModuleTreeData(Module* module, int kind)
    : ns_tree::TreeData<Module>(module)
    , m_kind(kind)
{
}

ModuleTreeData::~ModuleTreeData() = default;

ModuleTree::ModuleTree() = default;
ModuleTree::~ModuleTree() = default;

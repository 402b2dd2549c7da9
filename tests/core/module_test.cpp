/*
 * Tests a module's tree nodes, named operations and copying, using a test module built from lists
 * of operation names and int parameters. ConfigurableModule binds each operation name to Succeed
 * or Fail, and both count runs, so a test can see whether anything ran. Adding a module to a
 * ModuleTree builds its group path and child nodes. EventRecorder logs the tree's events, and
 * ChildrenOf lists a node's children while checking that each points back to its module. Later
 * tests rename, delete and clear groups, run operations by name and copy a module together with
 * its host.
 */
#include "core/module.h"

#include "support/recording_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// A module with the given operations ("fail" fails, every other succeeds) and int parameters.
class ConfigurableModule : public Module {
public:
    ConfigurableModule(std::vector<std::string> operations, const std::vector<std::string>& parameters)
        : Module("Test_Configurable")
        , m_operations(std::move(operations))
    {
        // Every parameter gets the same comment and numbers; only the names differ.
        for (const std::string& name : parameters)
            getParameters().addIntParameter(name, "Kommentar", 1, 0, 10, 1);
    }

    const CRuntimeClass* GetEditorClass() override { return nullptr; }

    // The list is rebuilt from m_operations on each call, so a name given twice gives two entries,
    // as the equal-names test needs.
    std::vector<SAutomationPtrList> GetAutomationPtr() override
    {
        using F = SAutomationPtrList::Function;
        std::vector<SAutomationPtrList> list;
        for (const std::string& name : m_operations)
            list.emplace_back(name, name == "fail" ? static_cast<F>(&ConfigurableModule::Fail)
                                                   : static_cast<F>(&ConfigurableModule::Succeed));
        return list;
    }

    // Succeed and Fail both raise this, so a result of nullopt with runs unchanged shows that
    // nothing ran.
    int runs = 0;

private:
    bool Succeed()
    {
        ++runs;
        return true;
    }
    bool Fail()
    {
        ++runs;
        return false;
    }

    std::vector<std::string> m_operations;
};

// The tests hand this pointer to a tree and never delete it themselves.
ConfigurableModule* MakeModule(const std::string& name, std::vector<std::string> operations,
                               const std::vector<std::string>& parameters)
{
    auto* module = new ConfigurableModule(std::move(operations), parameters);
    module->SetName(name);
    return module;
}

// Events are stored as text with the node's full path, so their order and paths compare in one
// assertion.
class EventRecorder : public ModuleTree::EventHandler {
public:
    void OnInsertNode(ModuleTree::TreeNode* node, ModuleTree::TreeNode*) override
    {
        events.push_back("insert " + node->GetPath());
    }
    void OnDeleteNode(ModuleTree::TreeNode* node) override { events.push_back("delete " + node->GetPath()); }
    void OnUpdateNode(ModuleTree::TreeNode* node) override { events.push_back("update " + node->GetPath()); }

    std::vector<std::string> events;
};

struct Child {
    std::string name;
    int kind;
    bool operator==(const Child&) const = default;
};

// Besides listing name and kind, this fails for any child whose data does not point to owner,
// naming that child.
std::vector<Child> ChildrenOf(ModuleTree::TreeNode* node, const Module* owner)
{
    std::vector<Child> children;
    for (ModuleTree::TreeNode* child : node->GetChildren()) {
        EXPECT_EQ(child->GetData()->GetObject(), owner) << child->GetName();
        children.push_back({child->GetName(), child->GetData()->GetKind()});
    }
    return children;
}

} // namespace

TEST(Module, StartsWithoutTreeNameHostOrOperations)
{
    ConfigurableModule module({}, {});
    EXPECT_EQ(module.GetName(), "");
    EXPECT_EQ(module.GetModuleInterface(), nullptr);
    // The Module:: qualifier calls the base version past the override, showing that the base
    // offers no operations.
    EXPECT_TRUE(module.Module::GetAutomationPtr().empty());
}

// Operations first, then parameters in the container's (name) order; children come without
// events, the module's own node gets OnUpdateNode.
TEST(Module, InsertAddsOperationAndParameterNodesWithoutEvents)
{
    ModuleTree tree;
    EventRecorder recorder;
    tree.SetEventHandler(&recorder);
    // The bars stay inside one name part: the expected events show the tree splitting only at ':',
    // into group "Lade|mo|dul" and module "Text".
    ConfigurableModule* module = MakeModule("Lade|mo|dul:Text", {"load"}, {"PreName", "FileName"});
    ASSERT_TRUE(tree.AddInserter(module));

    ModuleTree::TreeNode* node = tree.GetNodeByName("Lade|mo|dul:Text", false, false);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetName(), "Text");
    EXPECT_EQ(node->GetData()->GetObject(), module);
    EXPECT_EQ(node->GetData()->GetKind(), ModuleTreeData::kModule);
    EXPECT_EQ(ChildrenOf(node, module),
              (std::vector<Child>{{"load", ModuleTreeData::kFunction},
                                  {"FileName", ModuleTreeData::kParameter},
                                  {"PreName", ModuleTreeData::kParameter}}));
    // The group and module nodes each get one insert, the function and parameter children none,
    // and the module node gets a final update.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"insert Lade|mo|dul", "insert Lade|mo|dul:Text",
                                                         "update Lade|mo|dul:Text"}));
    // recorder is destroyed before tree, so the handler is cleared first and the tree keeps no
    // pointer to it.
    tree.SetEventHandler(nullptr);
}

TEST(Module, InsertKeepsTheFirstOfEqualChildNames)
{
    struct Row {
        const char* name;
        std::vector<std::string> operations;
        std::vector<std::string> parameters;
        std::vector<Child> children;
    };
    // Traced: "Gain" as operation and as parameter keeps only the function, and a repeated "load"
    // appears once. "Load" and "load" both stay, so equal names are matched with letter case.
    const Row rows[] = {
        {"nothing", {}, {}, {}},
        {"operation and parameter alike",
         {"Gain", "load"},
         {"Offset", "Gain"},
         {{"Gain", ModuleTreeData::kFunction}, {"load", ModuleTreeData::kFunction}, {"Offset", ModuleTreeData::kParameter}}},
        {"two equal operations", {"load", "load", "save"}, {}, {{"load", ModuleTreeData::kFunction}, {"save", ModuleTreeData::kFunction}}},
        {"letter case differs", {"Load"}, {"load"}, {{"Load", ModuleTreeData::kFunction}, {"load", ModuleTreeData::kParameter}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ModuleTree tree;
        ConfigurableModule* module = MakeModule("M", row.operations, row.parameters);
        ASSERT_TRUE(tree.AddInserter(module));
        EXPECT_EQ(ChildrenOf(tree.GetNodeByName("M", false, false), module), row.children);
    }
}

// The parameter and operation nodes point to the module too: lookups, renames and deletes
// of whole modules and groups still see each module once.
TEST(Module, TreeOperationsSeeEachModuleOnce)
{
    ModuleTree tree;
    ConfigurableModule* first = MakeModule("Gruppe:Eins", {"load"}, {"A", "B"});
    ConfigurableModule* second = MakeModule("Gruppe:Zwei", {}, {"C"});
    ASSERT_TRUE(tree.AddInserter(first));
    ASSERT_TRUE(tree.AddInserter(second));

    // Each module appears once, though its child nodes point to it too.
    EXPECT_EQ(tree.GetInserters("Gruppe", false), (std::list<Module*>{first, second}));

    // Renaming the group node rewrites the first part of both module names.
    ASSERT_TRUE(tree.RenameNode(tree.GetNodeByName("Gruppe", false, false), "Neu"));
    EXPECT_EQ(first->GetName(), "Neu:Eins");
    EXPECT_EQ(second->GetName(), "Neu:Zwei");

    tree.DeleteInserters("Neu:Eins");
    EXPECT_EQ(std::list<Module*>(tree.GetInserters().begin(), tree.GetInserters().end()), (std::list<Module*>{second}));
    EXPECT_EQ(tree.GetNodeByName("Neu:Eins", false, false), nullptr);
    // The parameter node moves with its module and is still found under the new path.
    ASSERT_NE(tree.GetNodeByName("Neu:Zwei:C", false, false), nullptr);

    tree.ClearTree();
    EXPECT_TRUE(tree.GetInserters().empty());
}

TEST(Module, NamedOperationsRunByExactName)
{
    ConfigurableModule module({"load", "fail"}, {});
    struct Row {
        const char* command;
        std::optional<bool> result;
        int runs;
    };
    // Traced: "load" runs (1), "fail" runs and gives false (2). "Load", "load " and "" match
    // nothing, so they give nullopt and runs stays 2, showing exact, case-sensitive names.
    const Row rows[] = {{"load", true, 1}, {"fail", false, 2}, {"Load", std::nullopt, 2}, {"load ", std::nullopt, 2},
                        {"", std::nullopt, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        EXPECT_EQ(module.RunAutomation(row.command), row.result);
        EXPECT_EQ(module.runs, row.runs);
    }
}

TEST(Module, CopyTakesNameParametersAndHost)
{
    RecordingHost host;
    ConfigurableModule original({}, {"Gain"});
    original.SetName("A:B");
    original.SetModuleInterface(&host);
    original.getParameters().setIntParameter("Gain", 7);

    // Name and host pointer come across, and changing the copy's Gain to 3 leaves the original at
    // 7, so the two hold separate parameters.
    ConfigurableModule copy(original);
    EXPECT_EQ(copy.GetName(), "A:B");
    EXPECT_EQ(copy.GetModuleInterface(), &host);
    EXPECT_EQ(*copy.getParameters().getIntParameter("Gain"), 7);
    copy.getParameters().setIntParameter("Gain", 3);
    EXPECT_EQ(*original.getParameters().getIntParameter("Gain"), 7);
}

// The bracket of a run: the host's StartCalculation and EndCalculation around the scope on
// every way out, and frees held meanwhile, also with a host that holds none itself.
#include "core/run_bracket.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ns_tree::Inserter;
using PlainTree = ns_tree::Tree<Inserter, ns_tree::TreeData<Inserter>>;

class Counted : public Inserter {
public:
    Counted(const std::string& name, std::map<std::string, int>& deleted) : m_deleted(deleted)
    {
        SetName(name);
        value = name;
    }
    ~Counted() override { ++m_deleted[value]; }

    std::string value; // read after the object left its tree
private:
    std::map<std::string, int>& m_deleted;
};

// A host that brackets calculations without holding frees of its own.
class HoldlessHost : public ModuleInterface {
public:
    void StartCalculation() override { calls.push_back("StartCalculation"); }
    void EndCalculation() override { calls.push_back("EndCalculation"); }
    std::vector<std::string> calls;
};

TEST(RunBracket, HoldsFreesForItsScopeAndEndsTheCalculationOnEveryWayOut)
{
    const struct {
        const char* what;
        bool withHost;
        bool throws;
    } rows[] = {
        {"a host, a return", true, false},
        {"a host, an exception", true, true},
        {"no host, a return", false, false},
        {"no host, an exception", false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        HoldlessHost host;
        std::map<std::string, int> deleted;
        PlainTree tree;
        auto* input = new Counted("G:a", deleted);
        ASSERT_TRUE(tree.AddInserter(input));
        std::vector<std::string> callsDuring;
        bool passedOn = false;
        try {
            const RunBracket run(row.withHost ? &host : nullptr);
            callsDuring = host.calls;
            // A result filed under the input's name replaces it; the input stays readable.
            ASSERT_TRUE(tree.AddInserter(new Counted("G:a", deleted)));
            EXPECT_EQ(deleted["G:a"], 0);
            EXPECT_EQ(input->value, "G:a");
            if (row.throws)
                throw std::runtime_error("kaputt");
        } catch (const std::runtime_error&) {
            passedOn = true;
        }
        EXPECT_EQ(passedOn, row.throws);
        EXPECT_FALSE(ns_tree::AreFreesHeld());
        EXPECT_EQ(deleted["G:a"], 1);
        if (row.withHost) {
            EXPECT_EQ(callsDuring, std::vector<std::string>{"StartCalculation"});
            EXPECT_EQ(host.calls, (std::vector<std::string>{"StartCalculation", "EndCalculation"}));
        } else {
            EXPECT_TRUE(host.calls.empty());
        }
    }
}

} // namespace

// The bracket of a run: the host's StartCalculation and EndCalculation (or a run of its own
// kind) around the scope on every way out, and frees held meanwhile, also with a host that
// holds none itself.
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

// A host that brackets calculations without holding frees of its own, and runs of its own
// kind (as the document brackets a project open).
class HoldlessHost : public ModuleInterface {
public:
    void StartCalculation() override { calls.push_back("StartCalculation"); }
    void EndCalculation() override { calls.push_back("EndCalculation"); }
    void StartOwn() { calls.push_back("StartOwn"); }
    void EndOwn() { calls.push_back("EndOwn"); }
    std::vector<std::string> calls;
};

TEST(RunBracket, HoldsFreesForItsScopeAndEndsTheCalculationOnEveryWayOut)
{
    enum class Bracket { Calculation, OwnRun, None };
    const struct {
        const char* what;
        Bracket bracket;
        bool throws;
    } rows[] = {
        {"a host, a return", Bracket::Calculation, false},
        {"a host, an exception", Bracket::Calculation, true},
        {"the host's own run, a return", Bracket::OwnRun, false},
        {"the host's own run, an exception", Bracket::OwnRun, true},
        {"no host, a return", Bracket::None, false},
        {"no host, an exception", Bracket::None, true},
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
            const RunBracket run = row.bracket == Bracket::OwnRun
                                       ? RunBracket(&host, &HoldlessHost::StartOwn, &HoldlessHost::EndOwn)
                                       : RunBracket(row.bracket == Bracket::Calculation ? &host : nullptr);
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
        if (row.bracket == Bracket::Calculation) {
            EXPECT_EQ(callsDuring, std::vector<std::string>{"StartCalculation"});
            EXPECT_EQ(host.calls, (std::vector<std::string>{"StartCalculation", "EndCalculation"}));
        } else if (row.bracket == Bracket::OwnRun) {
            EXPECT_EQ(callsDuring, std::vector<std::string>{"StartOwn"});
            EXPECT_EQ(host.calls, (std::vector<std::string>{"StartOwn", "EndOwn"}));
        } else {
            EXPECT_TRUE(host.calls.empty());
        }
    }
}

} // namespace

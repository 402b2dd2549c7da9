#pragma once
// The bracket of a run: the host's StartCalculation when it is made, its EndCalculation when
// the scope ends, on every way out (a return, an exception). Meanwhile frees are held
// (ns_tree::FreeHold), so an operation may still read an input that it replaced in a tree,
// whatever the host; with the document the hold nests in its own. A null host brackets
// nothing but the frees. Every form and module that runs an operation between
// StartCalculation and EndCalculation uses it; calc::RunBracketed holds one.
//
//   void CMyForm::OnRun()
//   {
//       auto* module = GetModule();
//       if (!module || !UpdateData(true))
//           return;
//       const RunBracket run(module->GetModuleInterface());
//       module->Run();
//   }
//
// A run that is no calculation (opening a project) is bracketed the same way by its owner's
// own pair: RunBracket run(&document, &ProjectDocument::StartOpen, &ProjectDocument::EndOpen).
// What an aborted load hands to the freeing thread is freed once the run has ended
// (calc::DisposalHold).
#include "core/disposal.h"
#include "core/module_interface.h"
#include "core/tree.h"

#include <functional>
#include <optional>

class RunBracket {
public:
    explicit RunBracket(ModuleInterface* host)
        : RunBracket(host, &ModuleInterface::StartCalculation, &ModuleInterface::EndCalculation)
    {
    }
    // The run of owner between its start and end (a null owner: the frees only).
    template <class Owner>
    RunBracket(Owner* owner, void (Owner::*start)(), void (Owner::*end)())
    {
        if (owner) {
            (owner->*start)();
            m_end = [owner, end] { (owner->*end)(); };
        }
        m_frees.emplace();
    }
    // The hold ends inside the host's run: with the document, its own hold frees.
    ~RunBracket()
    {
        m_frees.reset();
        if (m_end)
            m_end();
        m_disposals.reset();
    }
    RunBracket(const RunBracket&) = delete;
    RunBracket& operator=(const RunBracket&) = delete;

private:
    std::optional<calc::DisposalHold> m_disposals{std::in_place};
    std::function<void()> m_end;
    std::optional<ns_tree::FreeHold> m_frees;
};

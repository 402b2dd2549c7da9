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
#include "core/module_interface.h"
#include "core/tree.h"

#include <optional>

class RunBracket {
public:
    explicit RunBracket(ModuleInterface* host) : m_host(host)
    {
        if (m_host)
            m_host->StartCalculation();
        m_frees.emplace();
    }
    // The hold ends inside the host's calculation: with the document, its own hold frees.
    ~RunBracket()
    {
        m_frees.reset();
        if (m_host)
            m_host->EndCalculation();
    }
    RunBracket(const RunBracket&) = delete;
    RunBracket& operator=(const RunBracket&) = delete;

private:
    ModuleInterface* m_host;
    std::optional<ns_tree::FreeHold> m_frees;
};

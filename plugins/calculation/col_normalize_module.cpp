/*
 * Copies colours from reference spectra onto target spectra whose short names contain a
 * reference's short name or are contained in it. normalize resolves both selections from SpecDesc
 * and RefSpecDesc and stops with a logged error when either comes out empty. It then replaces each
 * matching target in the tree by a recoloured copy, setting status text and progress as it goes
 * and checking for an abort before each target.
 */
#include "calculation/col_normalize_module.h"

#include "core/module_interface.h"

#include <memory>
#include <set>
#include <utility>

namespace {

constexpr char kNoSpectra[] = "Fehler: Es wurden keine Spektren angegeben! ";
constexpr char kNoReferences[] = "Fehler: Es wurden keine Referenzspektren zur Farbübernahme angegeben! ";

} // namespace

ColNormalizeModule::ColNormalizeModule()
    : calc::CalcModule("ColNormalizeModule")
{
    ns_param::Paramora& p = getParameters();
    p.addStringParameter("SpecDesc", "", "", "");
    p.addStringParameter("RefSpecDesc", "", "", "");
}

ColNormalizeModule::~ColNormalizeModule() = default;

std::vector<SAutomationPtrList> ColNormalizeModule::GetAutomationPtr()
{
    return {{"normalize", static_cast<SAutomationPtrList::Function>(&ColNormalizeModule::normalize)}};
}

bool ColNormalizeModule::NamesMatch(const std::string& name, const std::string& reference)
{
    // Matching is by substring in either direction on the text after the last ":": "g:red" and
    // "x:reddish" match, and so do equal names; an empty short name matches every name.
    const std::string a = calc::ShortName(name), b = calc::ShortName(reference);
    return a.find(b) != std::string::npos || b.find(a) != std::string::npos;
}

bool ColNormalizeModule::normalize()
{
    RunScope run(*this);
    if (!run)
        return false;
    SpectrumTree* tree = run.spectra;
    ModuleInterface* host = run.host;
    ns_param::Paramora& p = run.p;

    // Names and colours are taken before anything is replaced: the two selections may
    // overlap or list a spectrum twice, and a replaced spectrum is freed.
    std::vector<std::string> targets;
    std::set<std::string> seen;
    // The set drops repeated names, so a spectrum selected twice is recoloured only once.
    for (const Spectrum* s : tree->GetInserters(*p.getStringParameter("SpecDesc"), false))
        if (seen.insert(s->GetName()).second)
            targets.push_back(s->GetName());
    if (targets.empty()) {
        calc::LogError(host, kNoSpectra);
        return false;
    }
    std::vector<std::pair<std::string, COLORREF>> references;
    // References keep their order and their duplicates; because of the break below, the first
    // matching reference in that order gives the colour.
    for (const Spectrum* s : tree->GetInserters(*p.getStringParameter("RefSpecDesc"), false))
        references.emplace_back(s->GetName(), s->GetColor());
    if (references.empty()) {
        calc::LogError(host, kNoReferences);
        return false;
    }

    host->SetProgressBarPercentage(0);
    const std::size_t n = targets.size();
    // Asked before each spectrum; an abort keeps the colours taken before it.
    calc::PointPoll poll(host);
    for (std::size_t i = 0; i < n; ++i) {
        if (poll.Now()) {
            calc::LogHint(host, calc::kAborted);
            break;
        }
        host->SetStatusText(platform::Format("Übernehme Farbe für Spektrum %zu aus Referenzmenge %zu", i + 1,
                                             references.size()));
        const std::string& name = targets[i];
        for (const auto& [reference, colour] : references) {
            if (!NamesMatch(name, reference))
                continue;
            // Replaced by a recoloured copy, so that the views show the new colour.
            if (const Spectrum* current = tree->GetInserterByName(name)) {
                auto copy = std::make_unique<Spectrum>(*current);
                copy->SetColor(colour);
                // The original is deleted before the copy is filed, so the tree holds only one
                // spectrum of that name; if the tree refuses the copy, FileSpectrum deletes it and
                // the name stays absent.
                tree->DeleteInserters(name);
                calc::FileSpectrum(*tree, std::move(copy));
            }
            // Only the first matching reference is applied, and a target with no match keeps its
            // colour.
            break;
        }
        // With 4 targets the bar reads 25, 50, 75 and 100 after each one.
        host->SetProgressBarPercentage(static_cast<double>(i + 1) * 100.0 / static_cast<double>(n));
    }
    // True is returned after an abort as well.
    return true;
}

/*
 * Base of the save modules. It registers the shared parameters and offers the automation command
 * "save". SaveObjects gathers the selected spectra and clipboard objects from the host's trees and
 * hands one list to the save method that matches the module's object kind. Here both save methods
 * give false.
 */
#include "save_module_base.h"

#include "messages.h"
#include "module_support.h"

#include "core/clipboard_object.h"
#include "core/module_interface.h"
#include "core/run_bracket.h"
#include "core/spectrum.h"

SaveModuleBase::SaveModuleBase(const std::string& typeText)
    : Module("Save_" + typeText)
{
    ns_param::Paramora& p = getParameters();
    p.addStringParameter("SpecListDesc", "", "", "");
    p.addStringParameter("FileName", "", "", "");
    p.addStringParameter("Trennzeichen", "", "", "");
    p.addBoolParameter("SaveNames", "", false, false);
    p.addBoolParameter("CompactFile", "", false, false);
    p.addBoolParameter("NoNames", "", false, false);
}

SaveModuleBase::~SaveModuleBase() = default;

// Automation saves through RunSave, which takes the file name and selection from the parameters
// rather than from the form.
std::vector<SAutomationPtrList> SaveModuleBase::GetAutomationPtr()
{
    return {{"save", static_cast<SAutomationPtrList::Function>(&SaveModuleBase::RunSave)}};
}

void SaveModuleBase::GetFileDescription(std::string& extensions, std::string& description, bool* separatorUsed,
                                        bool*, bool*, bool*)
{
    extensions = "*.*";
    description = "Datenobjekt\r\n\r\nSyntax:\r\n\r\n";
    *separatorUsed = false;
}

void SaveModuleBase::GetObjectKind(std::string& kind) { kind = "Spektren- oder Clipboardobjekte"; }

bool SaveModuleBase::SaveObjects(const std::string& fileName, const std::string& selection)
{
    ModuleInterface* host = GetModuleInterface();
    if (!host)
        return false;
    // Lives until the method returns, so it spans both the gathering and the save.
    const RunBracket run(host);

    SpectrumList spectra;
    if (SpectrumTree* tree = host->GetSpectrumTree())
        spectra = tree->GetInserters(selection, false);
    std::list<ClipboardObject*> objects;
    if (ClipboardTree* tree = host->GetClipboardTree())
        objects = tree->GetInserters(selection, false);

    std::string kind;
    GetObjectKind(kind);
    // Only the exact kind "Spektrenobjekte" saves spectra, even an empty list of them. Every other
    // kind saves clipboard objects, and an empty selection of those gives false without calling
    // the save.
    if (kind == "Spektrenobjekte")
        return SaveSpectra(fileName, spectra);
    return !objects.empty() && SaveClipboardObjects(fileName, objects);
}

bool SaveModuleBase::SaveSpectra(const std::string&, const SpectrumList&) { return false; }

bool SaveModuleBase::SaveClipboardObjects(const std::string&, const std::list<ClipboardObject*>&) { return false; }

bool SaveModuleBase::RunSave() { return SaveObjects(loadsave::StringParameter(*this, "FileName"), loadsave::StringParameter(*this, "SpecListDesc")); }

// The name is "Save_" plus the type text, so the type text decides whether it contains "Clip".
bool SaveModuleBase::IsClipboardModule() const { return GetName().find("Clip") != std::string::npos; }




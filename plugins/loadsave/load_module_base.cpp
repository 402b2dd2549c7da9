/*
 * Implements the part every loader shares. The constructor registers all parameters the form and
 * the loaders read, with their defaults (separator ";", wavelength factor 1 within 0 to 1000000).
 * Load wraps the virtual LoadFile so that running out of memory becomes an error line and false,
 * and RunLoad gives the "load" command the stored file name and group. The protected helpers serve
 * a loader's read in order: TextSeparator and TargetGroup before reading, OpenLoad to start the
 * stream, then ReadSoFar after reading; both of the last two log through LogUnreadable.
 */
#include "load_module_base.h"

#include "messages.h"
#include "module_support.h"
#include "text_layer.h"

#include "core/module_interface.h"
#include "core/spectrum.h"

#include <memory>
#include <new>

LoadModuleBase::LoadModuleBase(const std::string& typeText)
    : Module("Load_" + typeText)
{
    ns_param::Paramora& p = getParameters();
    p.addStringParameter("ObjBaseName", "", "", "");
    p.addStringParameter("PreName", "", "", "");
    p.addStringParameter("FileName", "", "", "");
    p.addStringParameter("File", "", "", "");
    p.addStringParameter("XStart", "", "380", "");
    p.addStringParameter("YStart", "", "0", "");
    p.addStringParameter("XEnd", "", "780", "");
    p.addStringParameter("YEnd", "", "1", "");
    p.addStringParameter("PicOff", "", "0", "");
    p.addStringParameter("Trennzeichen", "", ";", "");
    p.addBoolParameter("UseNamesFromFile", "", false, false);
    p.addBoolParameter("YLog", "", false, false);
    p.addBoolParameter("XLog", "", false, false);
    p.addDoubleParameter("WavelengthNorm2nm", "", 1.0, 0.0, 1000000.0, 1.0);
}

LoadModuleBase::~LoadModuleBase() = default;

std::vector<SAutomationPtrList> LoadModuleBase::GetAutomationPtr()
{
    // The command name maps to RunLoad, cast to the function type the automation list holds.
    return {{"load", static_cast<SAutomationPtrList::Function>(&LoadModuleBase::RunLoad)}};
}

void LoadModuleBase::GetFileDescription(std::string& extensions, std::string& description, bool*, bool*, bool*)
{
    extensions = "*.*";
    description = "Datenobjekt\r\n\r\nSyntax:\r\n\r\n\r\n";
}

bool LoadModuleBase::LoadFile(const std::string&, const std::string&) { return false; }

bool LoadModuleBase::Load(const std::string& fileName, const std::string& targetGroup)
{
    try {
        return LoadFile(fileName, targetGroup);
    } catch (const std::bad_alloc&) {
        loadsave::LogError(*this, loadsave::msg::kOutOfMemory);
        return false;
    }
}

bool LoadModuleBase::RunLoad() { return Load(loadsave::StringParameter(*this, "FileName"), loadsave::StringParameter(*this, "PreName")); }

std::optional<std::string> LoadModuleBase::TextSeparator()
{
    std::string separator = loadsave::cleanSeparator(loadsave::StringParameter(*this, "Trennzeichen"));
    if (!loadsave::isRefusedSeparator(separator))
        return separator;
    loadsave::LogError(*this, loadsave::msg::kSeparatorRefused);
    return std::nullopt;
}

std::string LoadModuleBase::TargetGroup(const std::string& fileName)
{
    const std::string preName(loadsave::trimBlanks(loadsave::StringParameter(*this, "PreName")));
    // A "PreName" of blanks only counts as empty, so the group then comes from the file name.
    return preName.empty() ? loadsave::groupFromFileName(fileName) : preName;
}

void LoadModuleBase::LogUnreadable(const calc::LoadStream& load, const char* text)
{
    // Without a loader's own line, the common kLoadFailed text is used; the stream's failure
    // reason is appended in either case.
    loadsave::LogError(*this, loadsave::msg::WithReason(text ? text : loadsave::msg::kLoadFailed, load.FailureReason()).c_str());
}

bool LoadModuleBase::ReadSoFar(const calc::LoadStream& load, const char* unreadable)
{
    // Only a read error is logged: a stopped load (aborted or refused) returns false without a
    // line here.
    if (load.ReadFailed())
        LogUnreadable(load, unreadable);
    return !load.ReadFailed() && load.Stopped() == calc::LoadStream::Stop::None;
}

bool LoadModuleBase::OpenLoad(calc::LoadStream& load, const std::string_view* text, const char* unreadable)
{
    // Text in memory has no opening step that can fail, so only a stop at once is checked.
    if (text) {
        load.OpenText(*text);
        return load.Stopped() == calc::LoadStream::Stop::None;
    }
    if (load.Open())
        return true;
    // An open that failed because the load stopped gets no unreadable line; the stop has given its
    // own account.
    if (load.Stopped() == calc::LoadStream::Stop::None)
        LogUnreadable(load, unreadable);
    return false;
}


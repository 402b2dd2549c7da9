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

LoadModuleBase::LoadWatch::LoadWatch(LoadModuleBase& module, const std::string& fileName, std::string_view text,
                                     const char* what)
    : m_module(module)
    , m_fileName(fileName)
    , m_what(what)
    , m_progress(module.GetModuleInterface(), text.size())
{
}

bool LoadModuleBase::LoadWatch::Take(double bytes)
{
    if (m_stopped)
        return false;
    if (m_holding.Take(bytes))
        return true;
    m_stopped = true;
    if (ModuleInterface* host = m_module.GetModuleInterface())
        host->AddLogColorMessage(kErrorColour, calc::kOverBudgetLine, m_what, m_fileName.c_str(),
                                 m_holding.BudgetMegabytes());
    return false;
}

bool LoadModuleBase::LoadWatch::At(std::uint64_t bytesRead)
{
    if (m_stopped)
        return false;
    if (m_progress.At(bytesRead))
        return true;
    m_stopped = true;
    if (ModuleInterface* host = m_module.GetModuleInterface())
        host->AddLogColorMessage(kHintColour, calc::kLoadAbortedLine, m_fileName.c_str());
    return false;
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
    return preName.empty() ? loadsave::groupFromFileName(fileName) : preName;
}

std::optional<platform::FileBytes> LoadModuleBase::ReadText(const std::string& fileName)
{
    platform::FileBytes bytes;
    bytes.Read(fileName);
    if (bytes.TooLarge()) {
        loadsave::LogError(*this, loadsave::msg::kFileTooLarge);
        return std::nullopt;
    }
    if (bytes.NotRegularFile()) {
        loadsave::LogError(*this, loadsave::msg::kNotRegularFile);
        return std::nullopt;
    }
    return bytes;
}

void LoadModuleBase::LogUnreadable(const calc::LoadStream& load, const char* text)
{
    loadsave::LogError(*this, loadsave::msg::WithReason(text ? text : loadsave::msg::kLoadFailed, load.FailureReason()).c_str());
}

bool LoadModuleBase::ReadSoFar(const calc::LoadStream& load, const char* unreadable)
{
    if (load.ReadFailed())
        LogUnreadable(load, unreadable);
    return !load.ReadFailed() && load.Stopped() == calc::LoadStream::Stop::None;
}

bool LoadModuleBase::OpenLoad(calc::LoadStream& load, const std::string_view* text, const char* unreadable)
{
    if (text) {
        load.OpenText(*text);
        return load.Stopped() == calc::LoadStream::Stop::None;
    }
    if (load.Open())
        return true;
    if (load.Stopped() == calc::LoadStream::Stop::None)
        LogUnreadable(load, unreadable);
    return false;
}

bool LoadModuleBase::InsertSpectrum(Spectrum* spectrum)
{
    std::unique_ptr<Spectrum> owned(spectrum);
    ModuleInterface* host = GetModuleInterface();
    SpectrumTree* tree = host ? host->GetSpectrumTree() : nullptr;
    if (!tree || !tree->AddInserter(spectrum))
        return false;
    owned.release();
    return true;
}

void LoadModuleBase::Filed(std::size_t count)
{
    constexpr std::size_t kFiledPerEvents = 256;
    ModuleInterface* host = GetModuleInterface();
    if (host && count % kFiledPerEvents == 0)
        host->SetProgressBarPercentage(100.0);
}

#include "load_ascii_module.h"

#include "messages.h"
#include "module_support.h"
#include "text_layer.h"

#include "core/calc_form.h"
#include "core/module_interface.h"
#include "core/spectrum.h"

#include <memory>
#include <vector>

using namespace loadsave;

LoadASCIIModule::LoadASCIIModule()
    : LoadModuleBase("SpecASCII")
{
}

LoadASCIIModule::~LoadASCIIModule() = default;

void LoadASCIIModule::GetFileDescription(std::string& extensions, std::string& description, bool* separatorUsed,
                                         bool* baseNameUsed, bool* namesFromFileOffered)
{
    extensions = "*.txt, *.csv, *.*";
    description = "Spektren aus ASCII-Text-Datei\r\n\r\nSyntax:\r\nSpektrenblock [k x n] aus n Spektren mit k "
                  "Wellenlängen, optionale Namenszeile [1, n]:\r\nOPTIONAL <Trennzeichen><Spektrumbezeichner "
                  "1><Trennzeichen>...<Spektrumbezeichner n>\r\n<Wellenlänge><Trennzeichen><Wert Spektrum "
                  "1><Trennzeichen>...<Wert Spektrum n>\r\n\r\n";
    for (bool* flag : {separatorUsed, baseNameUsed, namesFromFileOffered}) {
        if (flag)
            *flag = true;
    }
}

bool LoadASCIIModule::LoadFile(const std::string& fileName, const std::string&)
{
    const std::optional<platform::FileBytes> bytes = ReadSeparatedText(fileName);
    return bytes && LoadText(bytes->View(), fileName);
}

std::optional<ColumnSettings> LoadASCIIModule::ReadSettings()
{
    const std::optional<std::string> separator = TextSeparator();
    if (!separator)
        return std::nullopt;
    ns_param::Paramora& p = getParameters();
    if (!calc::ParametersInRange(p, GetModuleInterface()))
        return std::nullopt;
    return ColumnSettings{*separator, *p.getDoubleParameter("WavelengthNorm2nm"),
                          *p.getBoolParameter("UseNamesFromFile")};
}

void LoadASCIIModule::FileSpectra(ColumnSpectra& read, const std::string& fileName)
{
    // Names: from the name line by position; generated where it has none or an empty one.
    const std::string baseName(trimBlanks(StringParameter(*this, "ObjBaseName")));
    const std::string group = TargetGroup(fileName);
    for (std::size_t i = 0; i < read.spectra.size(); ++i) {
        std::string path;
        if (i < read.names.size())
            path = objectPath(group, read.names[i]);
        if (path.empty())
            path = generatedPath(group, baseName, "Spec", static_cast<int>(i));
        read.spectra[i]->SetName(path);
        read.spectra[i]->SetColor(0);
    }
    if (read.missing)
        GetModuleInterface()->AddLogColorMessage(kHintColour, "%s", msg::kMissingValues);
    std::size_t filed = 0;
    for (std::unique_ptr<Spectrum>& spectrum : read.spectra) {
        InsertSpectrum(spectrum.release());
        Filed(++filed);
    }
}

bool LoadASCIIModule::LoadText(std::string_view text, const std::string& fileName)
{
    ModuleInterface* host = GetModuleInterface();
    if (!host || !host->GetSpectrumTree())
        return false;
    const std::optional<ColumnSettings> settings = ReadSettings();
    if (!settings)
        return false;
    LoadWatch watch(*this, fileName, text, "Spektren");
    if (!watch.Take(static_cast<double>(text.size())))
        return false;
    ColumnWatch columns;
    columns.spectrumBytes = kSpectrumBytes;
    columns.pointBytes = kPointBytes;
    columns.take = [&](double bytes) { return watch.Take(bytes); };
    columns.at = [&](std::size_t offset) { return watch.At(offset); };
    ColumnSpectra read;
    ColumnFault fault;
    if (!ParseColumnText(text, *settings, read, fault, columns)) {
        if (fault.stopped)
            return false;
        if (fault.line)
            host->AddLogColorMessage(kErrorColour, msg::kValueUnreadable, fault.line, fault.field.c_str());
        else
            LogError(*this, fault.error);
        return false;
    }
    watch.Done();
    FileSpectra(read, fileName);
    return true;
}

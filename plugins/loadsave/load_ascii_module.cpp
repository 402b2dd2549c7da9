/*
 * Loads spectra from column text. LoadFile and LoadText both run ReadFrom, differing only in
 * whether bytes are passed. ReadFrom needs a host with a spectrum tree, reads and checks the
 * settings, opens the load, parses the whole text, and files the spectra only after parsing
 * succeeds. A parse fault is logged by kind, and nothing is filed.
 */
#include "load_ascii_module.h"

#include "messages.h"
#include "module_support.h"
#include "text_layer.h"

#include "core/calc_form.h"
#include "core/module_interface.h"
#include "core/spectrum.h"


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
    // Each flag pointer that is given is set to true; null pointers are skipped.
    for (bool* flag : {separatorUsed, baseNameUsed, namesFromFileOffered}) {
        if (flag)
            *flag = true;
    }
}

// The target group is ignored, and a null text makes ReadFrom read the file itself.
bool LoadASCIIModule::LoadFile(const std::string& fileName, const std::string&) { return ReadFrom(fileName, nullptr); }

bool LoadASCIIModule::LoadText(std::string_view text, const std::string& fileName) { return ReadFrom(fileName, &text); }

std::optional<ColumnSettings> LoadASCIIModule::ReadSettings(const std::string& fileName)
{
    const std::optional<std::string> separator = TextSeparator();
    // A missing separator ends the load before any parameter is read.
    if (!separator)
        return std::nullopt;
    ns_param::Paramora& p = getParameters();
    if (!calc::ParametersInRange(p, GetModuleInterface()))
        return std::nullopt;
    // The base name for generated names is trimmed of blanks.
    return ColumnSettings{*separator, *p.getDoubleParameter("WavelengthNorm2nm"), *p.getBoolParameter("UseNamesFromFile"),
                          TargetGroup(fileName), std::string(trimBlanks(StringParameter(*this, "ObjBaseName")))};
}

bool LoadASCIIModule::ReadFrom(const std::string& fileName, const std::string_view* text)
{
    ModuleInterface* host = GetModuleInterface();
    if (!host || !host->GetSpectrumTree())
        return false;
    const std::optional<ColumnSettings> settings = ReadSettings(fileName);
    if (!settings)
        return false;
    calc::LoadStream load(host, fileName, "Spektren");
    // The objects are filed once the file is read: reading and filing share the bar.
    load.FilesAfterReading();
    if (!OpenLoad(load, text, msg::kFileMaybeOpen))
        return false;
    LineReader lines(load);
    ColumnSpectra read;
    const calc::FreedWithEvents freeSpectra(load, read.spectra);
    ColumnFault fault;
    // On failure, a stopped parse returns without a log line. Otherwise a read failure logs the
    // file as unreadable, a fault with a line number logs the line and field as out of range or
    // unreadable, and any other fault logs its error text.
    if (!ParseColumnText(lines, load, *settings, read, fault)) {
        if (fault.stopped)
            return false;
        if (fault.readFailed)
            LogUnreadable(load, fault.error);
        else if (fault.line)
            host->AddLogColorMessage(kErrorColour, 
                                     fault.cause == number_text::FieldCause::OutOfRange ? msg::kValueOutOfRange
                                                                                        : msg::kValueUnreadable,
                                     fault.line, fault.field.c_str());
        else
            LogError(*this, fault.error);
        return false;
    }
    // The load is finished before the missing-values hint and the filing.
    load.Done();
    if (read.missing)
        host->AddLogColorMessage(kHintColour, "%s", msg::kMissingValues);
    // The spectra are filed only after the whole text parsed without fault.
    return FileAll(load, host->GetSpectrumTree(), read.spectra);
}

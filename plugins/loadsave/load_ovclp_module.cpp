#include "load_ovclp_module.h"

#include "clipboard_values.h"
#include "module_support.h"
#include "text_layer.h"

#include "core/clipboard_object.h"
#include "core/module_interface.h"

using namespace loadsave;

LoadOVClpModule::LoadOVClpModule()
    : LoadModuleBase("OVClp")
{
}

LoadOVClpModule::~LoadOVClpModule() = default;

void LoadOVClpModule::GetFileDescription(std::string& extensions, std::string& description, bool* separatorUsed,
                                         bool* baseNameUsed, bool* namesFromFileOffered)
{
    extensions = "*.txt, *.*";
    description = "Clipboard-Daten aus ASCII-Text-Datei\r\n\r\nSyntax: Orvanta-internes Format\r\n\r\n";
    if (separatorUsed)
        *separatorUsed = false;
    if (baseNameUsed)
        *baseNameUsed = true;
    if (namesFromFileOffered)
        *namesFromFileOffered = false;
}

bool LoadOVClpModule::LoadFile(const std::string& fileName, const std::string&) { return ReadFrom(fileName, nullptr); }

bool LoadOVClpModule::LoadText(std::string_view text, const std::string& fileName) { return ReadFrom(fileName, &text); }

bool LoadOVClpModule::ReadFrom(const std::string& fileName, const std::string_view* text)
{
    ModuleInterface* host = GetModuleInterface();
    if (!host || !host->GetClipboardTree())
        return false;

    const std::string baseName(trimBlanks(StringParameter(*this, "ObjBaseName")));
    const std::string group = TargetGroup(fileName);

    calc::LoadStream load(host, fileName, "Clipboard-Daten");
    // The objects are filed once the file is read: reading and filing share the bar.
    load.FilesAfterReading();
    if (!OpenLoad(load, text, nullptr))
        return false;
    // The records go into the tree once the whole file is read: a refused or aborted load, a
    // value that is no finite number and a read error leave the tree as it was.
    LineReader lines(load);
    ClipboardRecords records(load, lines);
    std::string_view line;
    lines.Next(line); // the header
    lines.NextNonBlank(line, false);
    const std::size_t firstColon = line.find(':');
    if (!ReadSoFar(load, nullptr) || firstColon == std::string_view::npos)
        return false;

    // The first record's values decide the decimal mark of the file. Every value is read as a
    // decimal, also when the first record holds whole numbers only, so that the decimals of
    // later records are kept.
    const char mark = decimalMarkOf(line.substr(line.rfind(':') + 1));

    int counter = 0; // counts every record, named or not
    bool first = true;
    do {
        const std::size_t colon = line.find(':');
        std::string_view name = line.substr(0, colon);
        if (first)
            name = trimBlanks(name);
        first = false;
        const std::string_view values = colon == std::string_view::npos ? line : line.substr(line.rfind(':') + 1);

        std::string path;
        if (baseName.empty() && !trimBlanks(name).empty())
            path = objectPath(group, decodeName(name));
        if (path.empty())
            path = objectPath(group, generatedName(baseName.empty() ? "ClpObj" : baseName, counter));
        ++counter;

        ClipboardValues record(&load);
        if (!records.BlankSeparated(values, mark, record) || (!record.Empty() && !records.Add(path, record)))
            break;
    } while (lines.NextNonBlank(line, false));
    if (!ReadSoFar(load, nullptr) || records.Refused())
        return false;
    load.Done();
    return FileAll(load, host->GetClipboardTree(), records.Objects());
}

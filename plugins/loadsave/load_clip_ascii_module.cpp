#include "load_clip_ascii_module.h"

#include "clipboard_values.h"
#include "messages.h"
#include "module_support.h"
#include "text_layer.h"

#include "core/load_stream.h"
#include "core/clipboard_object.h"
#include "core/module_interface.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

using namespace loadsave;

namespace {

// A record's first field stands for a value, not a name, when its leading whole number (atoi's
// prefix rule) is not 0: "3", "007", "+3", "-2", "3.0" and "3Probe" are values; "0", "00",
// "0.5" and "A" are names.
bool ReadsAsWholeNumber(std::string_view field)
{
    return parseIntPrefix(field) != 0;
}

// One "name=value" entry of a Meta line.
struct MetaEntry {
    std::string name;
    std::string value;
};

// The entries of a Meta line after its record name. An entry is a blank-separated token with
// "=": its name is the text before the first "=", its value the rest of the token and every
// following token without "=" (blanks kept between them, removed at the end), so values with
// blanks lose nothing. Tokens before the first entry are not read. What the entries hold is
// counted with the load's budget as they are made (counted: the bytes of their texts); false
// when it refuses them.
bool MetaEntries(std::string_view text, calc::LoadStream& load, std::vector<MetaEntry>& entries, std::size_t& counted)
{
    std::size_t pos = 0;
    const std::size_t n = text.size();
    std::size_t valueStart = std::string_view::npos;
    const auto closeEntry = [&](std::size_t end) {
        if (valueStart == std::string_view::npos)
            return true;
        std::string_view value = text.substr(valueStart, end - valueStart);
        const std::size_t last = value.find_last_not_of(' ');
        value = last == std::string_view::npos ? std::string_view() : value.substr(0, last + 1);
        MetaEntry& entry = entries.back();
        entry.value = decodeName(value);
        const std::size_t bytes = calc::HeapBytesOf(entry.name) + calc::HeapBytesOf(entry.value);
        counted += bytes;
        return load.Take(static_cast<double>(bytes));
    };
    while (pos < n) {
        while (pos < n && text[pos] == ' ')
            ++pos;
        if (pos == n)
            break;
        std::size_t end = text.find(' ', pos);
        if (end == std::string_view::npos)
            end = n;
        const std::string_view token = text.substr(pos, end - pos);
        const std::size_t equals = token.find('=');
        if (equals != std::string_view::npos) {
            if (!closeEntry(pos) || !load.Poll() || !calc::ReserveOneMore(load, entries))
                return false;
            entries.push_back({decodeName(token.substr(0, equals)), {}});
            valueStart = pos + equals + 1;
        }
        pos = end;
    }
    return closeEntry(n);
}

// A Meta value becomes a number only when its whole text is one; 0 stays text. Without "." or
// "," it is an int when it is a whole number in int range; other numbers are doubles.
void AddMetaParameter(ns_param::Paramora& parameters, const MetaEntry& entry, char mark)
{
    const std::optional<double> number = parseWholeDouble(entry.value, mark);
    if (!number || *number == 0) {
        parameters.addStringParameter(entry.name, "", entry.value, "");
        return;
    }
    const double v = *number;
    if (!holdsDecimalMark(entry.value) && v == std::trunc(v) && v >= INT_MIN && v <= INT_MAX) {
        parameters.addIntParameter(entry.name, "", static_cast<int>(v), INT_MIN, INT_MAX, 0);
        return;
    }
    parameters.addDoubleParameter(entry.name, "", v, -DBL_MAX, DBL_MAX, 0);
}

// The object of a Meta record at path: its entries are added from the last to the first, so
// the first of two equal names wins. Null when the budget refuses the entries.
std::unique_ptr<ClipboardObject> MetaObject(const std::string& path, std::string_view entriesText, char mark,
                                            calc::LoadStream& load)
{
    std::vector<MetaEntry> entries;
    std::size_t counted = 0;
    const bool read = MetaEntries(entriesText, load, entries, counted);
    // The entries are copied into the object and let go of: the object is counted as a whole.
    load.Give(static_cast<double>(counted + calc::HeapBytesOf(entries)));
    if (!read)
        return nullptr;
    auto object = std::make_unique<ClipboardObject>();
    object->SetName(path);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        AddMetaParameter(object->GetParameters(), *it, mark);
    return object;
}

} // namespace

// The paths of the records of one load: the record's own name, or a generated one. Generated
// names count on across the file, whatever kind of line asked for them.
class LoadClipASCIIModule::RecordNames {
public:
    RecordNames(std::string group, std::string baseName)
        : m_group(std::move(group))
        , m_baseName(std::move(baseName))
    {
    }

    // The group of the blank-separated layouts' header line.
    void SetGroup(std::string group) { m_group = std::move(group); }

    // The path for a record named name; a generated one when generate is set, when
    // "ObjBaseName" is given, or when the name gives no path.
    std::string For(std::string_view name, bool generate)
    {
        std::string path;
        if (!generate && m_baseName.empty())
            path = objectPath(m_group, decodeName(trimBlanks(name)));
        if (path.empty())
            path = generatedPath(m_group, m_baseName, "ClpObj", m_generated++);
        return path;
    }

private:
    std::string m_group;
    std::string m_baseName;
    int m_generated = 0;
};

LoadClipASCIIModule::LoadClipASCIIModule()
    : LoadModuleBase("ClipASCII")
{
}

LoadClipASCIIModule::~LoadClipASCIIModule() = default;

void LoadClipASCIIModule::GetFileDescription(std::string& extensions, std::string& description,
                                             bool* separatorUsed, bool* baseNameUsed, bool* namesFromFileOffered)
{
    extensions = "*.txt, *.csv, *.*";
    description = "Clipboard-Daten aus ASCII-Text-Datei\r\n"
                  "\r\n"
                  "Syntax:\r\n"
                  "numerischer Clipboard-Datenblock aus n Datensätzen mit jeweils k numerischen Dateneinträgen, "
                  "zeilenweise\r\n"
                  "<Name n><Trennzeichen><Wert 1><Trennzeichen>...<Wert k>\r\n"
                  "ODER\r\n"
                  "Clipboard-Metadatenblock aus n Datensätzen mit jeweils k numerischen und nicht numerischen "
                  "Dateneinträgen \r\n"
                  "Initialzeile: Meta-Parametervektor(en) aus Gruppe \"<optionaler Gruppename>\" + zeilenweise\r\n"
                  "<Name n>:<Leerzeichen><Variablenname 1>=<Wert 1> ...<Leerzeichen><Variablenname k>=<Wert k>\r\n"
                  "\r\n";
    if (separatorUsed)
        *separatorUsed = true;
    if (baseNameUsed)
        *baseNameUsed = true;
    if (namesFromFileOffered)
        *namesFromFileOffered = false;
}

bool LoadClipASCIIModule::LoadFile(const std::string& fileName, const std::string&) { return ReadFrom(fileName, nullptr); }

bool LoadClipASCIIModule::LoadText(std::string_view text, const std::string& fileName)
{
    return ReadFrom(fileName, &text);
}

bool LoadClipASCIIModule::ReadFrom(const std::string& fileName, const std::string_view* text)
{
    ModuleInterface* host = GetModuleInterface();
    if (!host || !host->GetClipboardTree())
        return false;

    const std::optional<std::string> separator = TextSeparator();
    if (!separator)
        return false;
    std::string baseName(trimBlanks(StringParameter(*this, "ObjBaseName")));
    std::erase(baseName, ' ');
    RecordNames names(TargetGroup(fileName), std::move(baseName));

    // A file that cannot be read has no first line: the separated layout says its separator
    // is not used, and why.
    const char* unreadable = isWhitespaceSeparator(*separator) ? nullptr : msg::kSeparatorNotUsedClipboard;
    calc::LoadStream load(host, fileName, "Clipboard-Daten");
    // The objects are filed once the file is read: reading and filing share the bar.
    load.FilesAfterReading();
    if (!OpenLoad(load, text, unreadable))
        return false;
    LineReader lines(load);
    ClipboardRecords records(load, lines);
    std::string_view line;
    lines.Next(line);
    if (!ReadSoFar(load, unreadable))
        return false;
    const bool meta = line.find("Meta") != std::string_view::npos;
    const bool loaded = !meta && !isWhitespaceSeparator(*separator)
                            ? LoadSeparated(lines, line, *separator, names, records)
                            : LoadBlankSeparated(lines, line, meta, names, records);
    // The records go into the tree once the whole file is read: a refused or aborted load, a
    // value that is no finite number and a read error leave the tree as it was. A layout's own
    // failure keeps what it read before.
    if (!ReadSoFar(load, nullptr) || records.Refused())
        return false;
    load.Done();
    const bool filed = FileAll(load, host->GetClipboardTree(), records.Objects());
    return loaded && filed;
}

bool LoadClipASCIIModule::LoadSeparated(LineReader& lines, std::string_view line, const std::string& separator,
                                        RecordNames& names, ClipboardRecords& records)
{
    // The first line decides the decimal mark and whether the lines carry names. Every value
    // is read as a decimal, also when the first line holds whole numbers only, so that the
    // decimals of later lines are kept.
    const SeparatorSet separators(separator);
    const std::size_t first = separators.Find(line);
    if (first == std::string_view::npos) {
        LogError(*this, msg::kSeparatorNotUsedClipboard);
        return false;
    }
    const char mark = decimalMarkOf(line, separators);
    const bool named = !ReadsAsWholeNumber(line.substr(0, first));
    do {
        std::string_view values = line;
        std::string_view name;
        if (named) {
            const std::size_t end = separators.Find(line);
            name = line.substr(0, end);
            values = end == std::string_view::npos ? std::string_view() : line.substr(end + 1);
        }
        ClipboardValues record(&records.Load());
        bool read = true;
        forEachField(values, separators, false, [&](std::string_view field) {
            const std::optional<double> value = records.Value(field, mark);
            read = value && record.Add(*value);
            return read;
        });
        if (!read || !records.Add(names.For(name, !named), record))
            return false;
    } while (lines.NextNonBlank(line, true));
    return true;
}

bool LoadClipASCIIModule::LoadBlankSeparated(LineReader& lines, std::string_view line, bool meta, RecordNames& names,
                                             ClipboardRecords& records)
{
    // A first line with a double quote names the group.
    if (const std::size_t open = line.find('"'); open != std::string_view::npos) {
        const std::size_t close = line.rfind('"');
        names.SetGroup(decodeName(close > open ? line.substr(open + 1, close - open - 1) : std::string_view()));
        // A Meta header alone is an empty block; a numeric one lacks its first record.
        if (!lines.NextNonBlank(line, false))
            return meta;
    }
    bool firstRecord = true;
    do {
        const std::size_t blank = line.find(' ');
        // A first record without a blank (a file separated by tabs or by another character)
        // does not use the blank that separates its fields: the separated layout's line says so.
        if (!meta && firstRecord && blank == std::string_view::npos) {
            LogError(*this, msg::kSeparatorNotUsedClipboard);
            return false;
        }
        firstRecord = false;
        std::string_view name = line.substr(0, blank);
        const std::string_view rest = blank == std::string_view::npos ? std::string_view() : line.substr(blank);
        const char mark = decimalMarkOf(line);
        if (meta) {
            if (!name.empty() && name.back() == ':')
                name.remove_suffix(1);
            std::unique_ptr<ClipboardObject> object =
                MetaObject(names.For(name, ReadsAsWholeNumber(name)), rest, mark, records.Load());
            if (!object || !records.Add(std::move(object)))
                return false;
            continue;
        }
        // Each blank-separated line decides by itself. A first field that is a number as a
        // whole is a value also when its whole number is 0 ("0.125", "0"): the compact form
        // without names writes such lines, and they read back with every value.
        const bool nameIsValue = ReadsAsWholeNumber(name) || parseWholeDouble(name, mark).has_value();
        const std::string path = names.For(name, nameIsValue);
        ClipboardValues record(&records.Load());
        if (!records.BlankSeparated(nameIsValue ? line : rest, mark, record))
            return false;
        if (!record.Empty() && !records.Add(path, record))
            return false;
    } while (lines.NextNonBlank(line, false));
    return true;
}

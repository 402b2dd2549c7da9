#include "engine/param_container_set.h"

#include "core/char_stream.h"
#include "core/load_stream.h"
#include "core/number_text.h"
#include "engine/engine_log.h"
#include "platform/file_contents.h"
#include "platform/heap_bytes.h"
#include "platform/vformat.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <new>
#include <utility>

namespace {

const char kBeginEntry[] = "[BeginEntry]";
const char kEndEntry[] = "[EndEntry]";

bool IsFileSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The set file's words: white-space separated, each at most kMaxWordBytes long. Counts the
// lines (LF, CR LF and CR each end one) for the line of a failure.
class SetFileReader {
public:
    explicit SetFileReader(CCharStream& in) : m_in(in) {}

    bool AtEnd() const { return m_in.IsEOF(); }
    // True once a word or value was cut at kMaxWordBytes.
    bool TooLong() const { return m_tooLong; }
    // The line the last word began on, counted from 1.
    std::uint64_t WordLine() const { return m_wordLine; }

    void SkipSpace()
    {
        while (!m_in.IsEOF() && IsFileSpace(m_in.Peek())) {
            const char c = m_in.Get();
            if (c == '\n' || (c == '\r' && m_in.Peek() != '\n'))
                ++m_line;
        }
    }

    // The next word into word (its room is kept from word to word); empty at the end of the
    // file. The white space behind it stays, so that a value can start right behind an "=".
    void Word(std::string& word)
    {
        SkipSpace();
        word.clear();
        if (!m_in.IsEOF())
            m_wordLine = m_line;
        while (!m_in.IsEOF() && !IsFileSpace(m_in.Peek()) && Room(word))
            word += m_in.Get();
    }

    // The rest of the line without its leading blanks and tabs into value; the line end (LF,
    // CR LF or CR) and the white space behind it are taken too.
    void RestOfLine(std::string& value)
    {
        while (!m_in.IsEOF() && (m_in.Peek() == ' ' || m_in.Peek() == '\t'))
            m_in.Get();
        value.clear();
        while (!m_in.IsEOF() && m_in.Peek() != '\r' && m_in.Peek() != '\n' && Room(value))
            value += m_in.Get();
        SkipSpace();
    }

private:
    bool Room(const std::string& text)
    {
        if (text.size() < ParamContainerSet::kMaxWordBytes)
            return true;
        m_tooLong = true;
        return false;
    }

    CCharStream& m_in;
    bool m_tooLong = false;
    std::uint64_t m_line = 1;
    std::uint64_t m_wordLine = 1;
};

bool IsBinary(const std::string& text)
{
    return text.find('\0') != std::string::npos;
}

// A text of the file as a log line shows it: at most kShownBytes of it.
std::string Shown(const std::string& text)
{
    constexpr std::size_t kShownBytes = 40;
    return text.size() > kShownBytes ? text.substr(0, kShownBytes) + "..." : text;
}

// How a parse ended.
enum class Parse { Ok, NoEquals, NoEnd, Binary, TooLong, Stopped, ReadError };

// What a parse makes: the entries in file order, and the keys the set did not know, in order
// of first appearance, each as the place of its first pair.
struct ParsedSet {
    struct KeyPlace {
        std::size_t entry;
        int pair;
    };
    std::deque<ParamContainer> records;
    std::vector<KeyPlace> newKeys;
    Parse result = Parse::Ok;
    std::uint64_t line = 0; // where a damaged file stopped the load
    std::string key;        // the key without its "="
};

// The room an entry takes in a deque: libstdc++ keeps them in blocks of 512 bytes (at least
// one entry each), and a list of the blocks, which doubles as it fills.
constexpr std::size_t kEntriesPerBlock = std::max<std::size_t>(1, 512 / sizeof(ParamContainer));
constexpr std::size_t kEntryBlockBytes =
    platform::HeapBytes(kEntriesPerBlock * sizeof(ParamContainer)) + 3 * sizeof(void*);

// Reads the file's blocks into parsed.records. A key new to the set goes into its lookup keys
// at once and is listed in parsed.newKeys (the caller takes them out again when the load
// fails). What the records and keys hold is counted against the load's budget while they
// grow: a parse beyond it stops with the load's refusal line. A block without its "=" or end
// marker is damaged, a zero byte makes a binary file no set file even without blocks.
void ParseSetFile(calc::LoadStream& load, SplitTable<std::unordered_set<std::string>>& keys, ParsedSet& parsed)
{
    CCharStream in(1024);
    in.Open(load);
    SetFileReader reader(in);
    std::string word, key, value;
    auto stop = [&](Parse result) {
        parsed.line = reader.WordLine();
        if (in.ReadFailed())
            result = Parse::ReadError;
        else if (load.Stopped() != calc::LoadStream::Stop::None)
            result = Parse::Stopped;
        else if (reader.TooLong())
            result = Parse::TooLong;
        parsed.result = result;
    };
    while (!reader.AtEnd() && load.Poll()) {
        reader.Word(word);
        if (reader.TooLong() || IsBinary(word))
            return stop(Parse::Binary);
        if (word != kBeginEntry)
            continue; // text between blocks is ignored
        if (parsed.records.size() % kEntriesPerBlock == 0 && !load.Take(kEntryBlockBytes))
            return stop(Parse::Stopped);
        ParamContainer& record = parsed.records.emplace_back();
        for (reader.Word(key); key != kEndEntry; reader.Word(key)) {
            if (!load.Poll())
                return stop(Parse::Stopped);
            if (reader.TooLong() || IsBinary(key))
                return stop(Parse::Binary);
            const std::uint64_t keyLine = reader.WordLine();
            reader.Word(word);
            if (word != "=") {
                // The end of the file inside a block reads as an empty word.
                stop(word.empty() && reader.AtEnd() ? Parse::NoEnd : Parse::NoEquals);
                if (parsed.result == Parse::NoEquals) {
                    parsed.line = keyLine;
                    parsed.key = key;
                }
                return;
            }
            reader.RestOfLine(value);
            if (reader.TooLong() || IsBinary(value))
                return stop(Parse::Binary);
            int source = ParamContainer::kNotFound;
            record.FindValue(key, &source);
            if (source == ParamContainer::kOwnValue)
                continue; // a repeated key keeps its first value
            const HeapGrowth growth = record.GrowthOfAdd(key, value);
            if (!load.Take(static_cast<double>(growth.peak)))
                return stop(Parse::Stopped);
            // Copies of the exact size: the buffers keep their room for the next word.
            record.AddValue(ParamPair(key, value));
            load.Give(static_cast<double>(growth.peak - growth.kept));
            if (!keys.contains(key)) {
                // Its node and text in the lookup (with a grown bucket list beside the old
                // one), and its text in the key list, whose slots are counted when the list
                // grows for all new keys.
                const HeapGrowth lookup = keys.GrowthOfInsert(key);
                const std::size_t bytes = lookup.peak + platform::HeapBytesOfCopy(key);
                if (!load.Take(static_cast<double>(bytes)) || !calc::ReserveOneMore(load, parsed.newKeys))
                    return stop(Parse::Stopped);
                parsed.newKeys.push_back({parsed.records.size() - 1, record.Count() - 1});
                keys.emplace(key);
                load.Give(static_cast<double>(lookup.peak - lookup.kept));
            }
        }
    }
    stop(Parse::Ok);
}

bool KeyReadsBack(const std::string& key)
{
    if (key.empty() || key == kEndEntry)
        return false;
    for (char c : key)
        if (IsFileSpace(c))
            return false;
    return true;
}

bool ValueReadsBack(const std::string& value)
{
    return value.find_first_of("\r\n") == std::string::npos;
}

bool IsConditionSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n'; // a CR is part of a word here
}

// lhs op rhs for the six comparison operators; any other operator is no test and passes.
template <class T>
bool Compare(const std::string& op, const T& lhs, const T& rhs)
{
    if (op == "==")
        return lhs == rhs;
    if (op == "!=")
        return lhs != rhs;
    if (op == ">")
        return lhs > rhs;
    if (op == "<")
        return lhs < rhs;
    if (op == ">=")
        return lhs >= rhs;
    if (op == "<=")
        return lhs <= rhs;
    return true;
}

// Frees records nobody observes, newest first and pair by pair, letting the window's events
// through: one record may hold millions of pairs.
void FreeRecords(calc::LoadStream& load, std::deque<ParamContainer>& records)
{
    while (!records.empty()) {
        ParamContainer& record = records.back();
        while (record.Count() > 0) {
            record.DropLastValue();
            load.Pump();
        }
        records.pop_back();
        load.Pump();
    }
}

} // namespace

ParamContainer& ParamContainerSet::EntryAt(int i)
{
    if (i < 0 || i >= EntryCount()) {
        m_emptyEntry = ParamContainer(); // whatever a caller wrote into it last time
        return m_emptyEntry;
    }
    return m_entries[static_cast<std::size_t>(i)];
}

const ParamContainer& ParamContainerSet::EntryAt(int i) const
{
    if (i < 0 || i >= EntryCount())
        return m_emptyEntry;
    return m_entries[static_cast<std::size_t>(i)];
}

void ParamContainerSet::AddKey(const std::string& key)
{
    if (m_keySet.emplace(key))
        m_keys.push_back(key);
}

void ParamContainerSet::AddEntry(const ParamContainer& record)
{
    AddEntry(ParamContainer(record));
}

void ParamContainerSet::AddEntry(ParamContainer&& record)
{
    m_entries.push_back(std::move(record));
    ParamContainer& entry = m_entries.back();
    entry.SetEventHandler(m_eventHandler);
    NotifyObservers(kEventEntryAdded, this, &entry);
    for (int i = 0; i < entry.Count(); ++i)
        AddKey(entry.KeyAt(i));
}

void ParamContainerSet::DeleteAllEntries()
{
    NotifyObservers(kEventSetCleared, this, nullptr);
    m_entries.clear();
}

void ParamContainerSet::SetCondition(const std::string& text)
{
    m_condition.clear();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(';', start); // a ';' inside quotes splits too
        if (end == std::string::npos)
            end = text.size();
        const std::string segment = text.substr(start, end - start);
        start = end + 1;

        std::size_t p = 0;
        const std::size_t n = segment.size();
        auto skipSpace = [&] {
            while (p < n && IsConditionSpace(segment[p]))
                ++p;
        };
        auto field = [&] {
            const std::size_t from = p;
            while (p < n && !IsConditionSpace(segment[p]))
                ++p;
            return segment.substr(from, p - from);
        };
        skipSpace();
        if (p == n)
            continue;
        Condition c;
        c.key = field();
        skipSpace();
        c.op = field();
        skipSpace();
        if (p < n && segment[p] == '"') {
            const std::size_t close = segment.find('"', p + 1);
            c.value = segment.substr(p + 1, close == std::string::npos ? std::string::npos : close - p - 1);
            c.quoted = true;
        } else {
            c.value = field(); // anything behind the value is ignored
        }
        m_condition.push_back(std::move(c));
    }
}

bool ParamContainerSet::MatchesCondition(const ParamContainer& record) const
{
    for (const Condition& c : m_condition) {
        // A copy: further lookups may move the record's pairs.
        const std::string E = record.FindValue(c.key).second;
        bool pass;
        if (c.quoted && c.op == "==")
            pass = E.find(c.value) != std::string::npos; // containment, not equality
        else if (c.quoted)
            pass = Compare(c.op, E, c.value); // bytes as unsigned, like memcmp
        else
            pass = Compare(c.op, number_text::ToDouble(E.c_str()), number_text::ToDouble(c.value.c_str()));
        if (!pass)
            return false;
    }
    return true;
}

bool ParamContainerSet::SaveToFile(const std::string& path) const
{
    EngineLog("Speichere Daten...");
    EngineLog("Schreibe Datei...");
    for (const ParamContainer& entry : m_entries) {
        for (int i = 0; i < entry.Count(); ++i) {
            if (!KeyReadsBack(entry.KeyAt(i)) || !ValueReadsBack(entry.ValueAt(i))) {
                EngineLog("Fehler: Ungültiger Eintrag '%s' - Datei nicht gespeichert.", entry.KeyAt(i).c_str());
                return false;
            }
        }
    }
    // Only a file that was there stays unchanged; the line says so only then.
    std::error_code noThrow;
    const bool hadFile = std::filesystem::is_regular_file(path, noThrow);
    // Written in pieces: a set of any size needs no text of its size.
    platform::FileReplacement file(path);
    if (!file.Ok()) {
        EngineLog("Datei konnte nicht zum Schreiben geöffnet werden: '%s' %s", path.c_str(),
                  calc::SaveFailureReason(file.Error(), path).c_str());
        return false;
    }
    std::string& text = file.Text();
    for (const ParamContainer& entry : m_entries) {
        text += kBeginEntry;
        text += "\r\n";
        for (int i = 0; i < entry.Count(); ++i) {
            text += entry.KeyAt(i);
            text += " = ";
            text += entry.ValueAt(i);
            text += "\r\n";
            file.Spill();
        }
        text += kEndEntry;
        text += "\r\n\r\n";
        file.Spill();
    }
    if (!file.Commit()) {
        EngineLog("%s", calc::SaveFailedLine(path, hadFile, file.Error()).c_str());
        return false;
    }
    return true;
}

bool ParamContainerSet::LoadFromFile(const std::string& path)
{
    return LoadFromFile(path, nullptr);
}

bool ParamContainerSet::LoadFromFile(const std::string& path, std::string* failure)
{
    EngineLog("Lade Daten...");
    EngineLog("Lese Datei ein...");
    // The line of a failure, also for the caller.
    const auto fail = [&](const std::string& line) {
        EngineLog("%s", line.c_str());
        if (failure)
            *failure = line;
        return false;
    };
    if (failure)
        failure->clear();
    // The load before what it reads: its end gives the memory of a stopped load back.
    calc::LoadStream load(CurrentHost.load(), path, "Einträge");
    if (!load.Open()) {
        if (load.Stopped() != calc::LoadStream::Stop::None)
            return false; // aborted before: the load logged it
        return fail(platform::Format("Datei konnte nicht geöffnet werden: '%s' %s", path.c_str(),
                                     load.FailureReason().c_str()));
    }
    // The old entries go only once the whole file has been read; until then the keys new to
    // the set stand in its lookup only, and leave it again when the load fails.
    ParsedSet parsed;
    const auto forgetNewKeys = [&] {
        for (const ParsedSet::KeyPlace& place : parsed.newKeys) {
            m_keySet.erase(parsed.records[place.entry].KeyAt(place.pair));
            load.Pump();
        }
        parsed.newKeys = {};
    };
    try {
        ParseSetFile(load, m_keySet, parsed);
        if (parsed.result == Parse::Ok && !parsed.newKeys.empty())
            calc::Reserve(load, m_keys, m_keys.size() + parsed.newKeys.size());
    } catch (const std::bad_alloc&) {
        forgetNewKeys();
        parsed = ParsedSet();
        return fail(platform::Format("Fehler: Nicht genug Speicher, um die Datei '%s' zu laden.", path.c_str()));
    }
    const unsigned long long line = parsed.line;
    const Parse result = load.Refused() ? Parse::Stopped : parsed.result;
    if (result != Parse::Ok) {
        forgetNewKeys();
        FreeRecords(load, parsed.records);
    }
    switch (result) {
    case Parse::Ok:
        break;
    case Parse::NoEquals:
        return fail(platform::Format("Fehler: Die Datei '%s' ist in Zeile %llu beschädigt: Nach '%s' fehlt \"=\" - nichts "
                                     "geladen.",
                                     path.c_str(), line, Shown(parsed.key).c_str()));
    case Parse::NoEnd:
        return fail(platform::Format("Fehler: Die Datei '%s' ist in Zeile %llu beschädigt: Sie endet vor \"%s\" - "
                                     "nichts geladen.",
                                     path.c_str(), line, kEndEntry));
    case Parse::Binary:
        return fail(platform::Format("Fehler: Die Datei '%s' ist keine Parameterdatei (Zeile %llu enthält ein "
                                     "Nullzeichen) - nichts geladen.",
                                     path.c_str(), line));
    case Parse::TooLong:
        return fail(platform::Format("Fehler: Die Datei '%s' ist keine Parameterdatei (in Zeile %llu ist ein Wort "
                                     "länger als %zu MB) - nichts geladen.",
                                     path.c_str(), line, kMaxWordBytes >> 20));
    case Parse::ReadError:
        return fail(platform::Format("Fehler: Datei '%s' konnte nicht zu Ende gelesen werden - nichts geladen. %s",
                                     path.c_str(), load.FailureReason().c_str()));
    case Parse::Stopped:
        // The load logged its refusal or the abort.
        if (failure && load.Refused())
            *failure = platform::Format(calc::kOverBudgetLine, "Einträge", path.c_str(), load.Budget() / (1024.0 * 1024.0));
        return false;
    }
    load.Done();

    // Filing moves the parsed entries in whole; what is left per entry (its handler, the
    // events, the keys it brings) takes no allocation and no time worth an event.
    EngineLog("Lösche alte Einträge...");
    NotifyObservers(kEventSetCleared, this, nullptr);
    std::deque<ParamContainer> old;
    old.swap(m_entries);
    m_entries.swap(parsed.records);
    auto newKey = parsed.newKeys.begin();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        ParamContainer& entry = m_entries[i];
        entry.SetEventHandler(m_eventHandler);
        NotifyObservers(kEventEntryAdded, this, &entry);
        for (; newKey != parsed.newKeys.end() && newKey->entry == i; ++newKey)
            m_keys.push_back(entry.KeyAt(newKey->pair)); // already in the lookup
    }
    NotifyObservers(kEventSetLoaded, this, nullptr);
    FreeRecords(load, old);
    return true;
}

bool ParamContainerSet::LoadFromDataTable(const std::string&, const std::string&)
{
    EngineLog("Fehler: ODBC-Datentabellen werden nicht unterstützt.");
    return false;
}

bool ParamContainerSet::SaveToDataTable(const std::string&, const std::string&) const
{
    EngineLog("Fehler: ODBC-Datentabellen werden nicht unterstützt.");
    return false;
}

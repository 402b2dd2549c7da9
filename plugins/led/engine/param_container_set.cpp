#include "engine/param_container_set.h"

#include "core/char_stream.h"
#include "core/load_budget.h"
#include "core/number_text.h"
#include "engine/engine_log.h"
#include "platform/file_contents.h"

#include <new>
#include <utility>

namespace {

const char kBeginEntry[] = "[BeginEntry]";
const char kEndEntry[] = "[EndEntry]";

bool IsFileSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The set file's words: white-space separated, each at most kMaxWordBytes long.
class SetFileReader {
public:
    explicit SetFileReader(CCharStream& in) : m_in(in) {}

    bool AtEnd() const { return m_in.IsEOF(); }
    // True once a word or value was cut at kMaxWordBytes.
    bool TooLong() const { return m_tooLong; }

    void SkipSpace()
    {
        while (!m_in.IsEOF() && IsFileSpace(m_in.Peek()))
            m_in.Get();
    }

    // The next word into word (its room is kept from word to word); empty at the end of the
    // file. The white space behind it stays, so that a value can start right behind an "=".
    void Word(std::string& word)
    {
        SkipSpace();
        word.clear();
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
};

bool IsBinary(const std::string& text)
{
    return text.find('\0') != std::string::npos;
}

// What a text holds beyond its own object: a text longer than the inline room has a block of
// its own (with the allocator's share).
double TextBytes(const std::string& text)
{
    constexpr std::size_t kInline = 15;
    return text.size() > kInline ? static_cast<double>(text.size()) + 1.0 + 16.0 : 0.0;
}

// What the pair a record gets as its pairs-th holds: its block, its slot in the record's list
// (which may hold twice its size while it grows) and its texts; from kIndexFrom pairs on also
// its place in the record's key index, which is built for all of them at once.
double PairBytes(const std::string& key, const std::string& value, std::size_t pairs)
{
    constexpr double kBlockShare = 16.0;
    const double index = sizeof(void*) * 2 + sizeof(std::string) + sizeof(int) + kBlockShare + TextBytes(key);
    const double indexed = pairs < ParamPairIndex::kIndexFrom    ? 0.0
                           : pairs == ParamPairIndex::kIndexFrom ? static_cast<double>(pairs)
                                                                 : 1.0;
    return sizeof(ParamPair) + kBlockShare + 2.0 * sizeof(void*) + TextBytes(key) + TextBytes(value) +
           indexed * index;
}

// What an entry holds besides its pairs: the record (parsed records move into the set one at
// a time, so it is held once) with its share of the list, and the first block of its pair
// list.
constexpr double kEntryBytes = sizeof(ParamContainer) + 16.0 + 32.0;

// What a key new to the set holds: in the set's list and lookup, and in the load's own list
// of new keys.
double KeyBytes(const std::string& key)
{
    return 3.0 * (sizeof(std::string) + TextBytes(key) + 32.0);
}

enum class Parse { Ok, Refused, TooLong, OverBudget, ReadError };

// Parses the whole file into records; Refused on a block without its "=" or end marker, and
// for a binary file (one with a zero byte), which is no set file even without blocks. What
// the records will hold is counted before each is made, and the parse stops with OverBudget
// before it would pass the budget. knownKeys: the keys the set lists already.
Parse ParseSetFile(CCharStream& in, const std::unordered_set<std::string>& knownKeys, calc::LoadHolding& holding,
                   std::deque<ParamContainer>& records)
{
    SetFileReader reader(in);
    std::unordered_set<std::string> newKeys;
    std::string word, key, value;
    auto failed = [&] {
        if (in.ReadFailed())
            return Parse::ReadError;
        return reader.TooLong() ? Parse::TooLong : Parse::Refused;
    };
    while (!reader.AtEnd()) {
        reader.Word(word);
        if (reader.TooLong() || IsBinary(word))
            return failed();
        if (word != kBeginEntry)
            continue; // text between blocks is ignored
        if (!holding.Take(kEntryBytes))
            return Parse::OverBudget;
        ParamContainer& record = records.emplace_back();
        for (reader.Word(key); key != kEndEntry; reader.Word(key)) {
            if (reader.TooLong() || IsBinary(key))
                return failed();
            reader.Word(word);
            if (word != "=")
                return failed(); // also the end of the file inside a block
            reader.RestOfLine(value);
            if (reader.TooLong() || IsBinary(value))
                return failed();
            int source = ParamContainer::kNotFound;
            record.FindValue(key, &source);
            if (source == ParamContainer::kOwnValue)
                continue; // a repeated key keeps its first value
            if (!holding.Take(PairBytes(key, value, static_cast<std::size_t>(record.Count()) + 1)))
                return Parse::OverBudget;
            if (!knownKeys.count(key) && !newKeys.count(key)) {
                if (!holding.Take(KeyBytes(key)))
                    return Parse::OverBudget;
                newKeys.insert(key);
            }
            // Copies of the exact size: the buffers keep their room for the next word.
            record.AddValue(ParamPair(key, value));
        }
    }
    if (in.ReadFailed())
        return Parse::ReadError;
    return reader.TooLong() ? Parse::TooLong : Parse::Ok;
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
    if (m_keySet.insert(key).second)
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
    std::string text;
    for (const ParamContainer& entry : m_entries) {
        text += kBeginEntry;
        text += "\r\n";
        for (int i = 0; i < entry.Count(); ++i) {
            const std::string& key = entry.KeyAt(i);
            if (!KeyReadsBack(key) || !ValueReadsBack(entry.ValueAt(i))) {
                EngineLog("Fehler: Ungültiger Eintrag '%s' - Datei nicht gespeichert.", key.c_str());
                return false;
            }
            text += key;
            text += " = ";
            text += entry.ValueAt(i);
            text += "\r\n";
        }
        text += kEndEntry;
        text += "\r\n\r\n";
    }
    if (!platform::ReplaceFileContents(path, text)) {
        EngineLog("Datei konnte nicht zum Schreiben geöffnet werden: '%s'", path.c_str());
        return false;
    }
    return true;
}

bool ParamContainerSet::LoadFromFile(const std::string& path)
{
    EngineLog("Lade Daten...");
    EngineLog("Lese Datei ein...");
    CCharStream in(1024);
    if (!in.Open(path.c_str())) {
        EngineLog("Datei konnte nicht geöffnet werden: '%s'", path.c_str());
        return false;
    }
    // The old entries go only once the whole file has been read.
    std::deque<ParamContainer> records;
    calc::LoadHolding holding;
    Parse parsed;
    try {
        parsed = ParseSetFile(in, m_keySet, holding, records);
    } catch (const std::bad_alloc&) {
        records.clear();
        EngineLog("Fehler: Nicht genug Speicher, um die Datei '%s' zu laden.", path.c_str());
        return false;
    }
    if (parsed != Parse::Ok)
        records.clear();
    switch (parsed) {
    case Parse::Ok:
    case Parse::Refused:
        break;
    case Parse::TooLong:
        EngineLog("Fehler: Die Datei '%s' ist keine Parameterdatei (ein Wort ist länger als %zu MB).", path.c_str(),
                  kMaxWordBytes >> 20);
        break;
    case Parse::OverBudget:
        EngineLog(calc::kOverBudgetLine, "Einträge", path.c_str(), holding.BudgetMegabytes());
        break;
    case Parse::ReadError:
        EngineLog("Fehler: Datei '%s' konnte nicht zu Ende gelesen werden (Lesefehler) - nichts geladen.",
                  path.c_str());
        break;
    }
    if (parsed != Parse::Ok)
        return false;

    EngineLog("Lösche alte Einträge...");
    DeleteAllEntries();
    // Moved, not copied; each parsed record goes as soon as the set holds it.
    while (!records.empty()) {
        AddEntry(std::move(records.front()));
        records.pop_front();
    }
    NotifyObservers(kEventSetLoaded, this, nullptr);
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

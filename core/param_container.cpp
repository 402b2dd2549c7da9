/*
 * Implements observer lists, a pair list that keeps each pair in its own block, a lazily built key
 * index, and the parameter record. A record holds its own pairs and a cache of derived pairs, each
 * list with its own ParamPairIndex. Every change to a list must be paired with the matching index
 * call: Appended after a push, Rebuild after an erase, Dropping before a pop, or lookups return
 * stale positions. A lookup tries the own pairs, then the cache, then the event handler, whose
 * answers stay cached until an own value is set. The GrowthOf functions estimate heap use before
 * an add.
 */
#include "core/param_container.h"

#include "core/number_text.h"
#include "platform/heap_bytes.h"

#include <algorithm>

namespace {

// Function-local statics give a lasting reference to return for an index out of range or a key not
// found.
const std::string& EmptyText()
{
    static const std::string empty;
    return empty;
}

const ParamPair& EmptyPair()
{
    static const ParamPair empty;
    return empty;
}

} // namespace

void Observable::AddObserver(Observer* observer)
{
    // The duplicate check keeps one registration per observer, so each event reaches it only once.
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void Observable::RemoveObserver(Observer* observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

void Observable::NotifyObservers(int event, const void* sender, const void* data) const
{
    // By index: an observer may register further observers while it is called.
    for (std::size_t i = 0; i < m_observers.size(); ++i)
        m_observers[i]->Notify(event, sender, data);
}

ParamPairs::ParamPairs(std::initializer_list<ParamPair> pairs)
{
    m_slots.reserve(pairs.size());
    for (const ParamPair& pair : pairs)
        push_back(pair);
}

// Each pair is copied into a new block, so the copy shares no pair with other.
ParamPairs::ParamPairs(const ParamPairs& other)
{
    m_slots.reserve(other.size());
    for (const ParamPair& pair : other)
        push_back(pair);
}

ParamPairs& ParamPairs::operator=(const ParamPairs& other)
{
    if (this != &other) {
        // Copy, then swap: if the copy throws, this list stays as it was.
        ParamPairs copy(other);
        m_slots.swap(copy.m_slots);
    }
    return *this;
}

void ParamPairs::push_back(ParamPair pair)
{
    m_slots.push_back(std::make_unique<ParamPair>(std::move(pair)));
}

ParamPairIndex::ParamPairIndex(const ParamPairIndex& other)
    : m_positions(other.m_positions ? std::make_unique<Positions>(*other.m_positions) : nullptr)
{
}

ParamPairIndex& ParamPairIndex::operator=(const ParamPairIndex& other)
{
    if (this != &other)
        m_positions = other.m_positions ? std::make_unique<Positions>(*other.m_positions) : nullptr;
    return *this;
}

int ParamPairIndex::Find(const ParamPairs& pairs, const std::string& key) const
{
    // Below kIndexFrom pairs there is no index, and the list is scanned for the first match.
    if (!m_positions)
        return ParamContainer::FindKeyIndex(pairs, key);
    const auto it = m_positions->find(key);
    return it == m_positions->End(key) ? -1 : it->second;
}

void ParamPairIndex::Appended(const ParamPairs& pairs)
{
    // An existing index gets the new last position. When the list has just reached kIndexFrom
    // pairs, the index is built from all of them at once.
    if (m_positions)
        m_positions->emplace(pairs.back().first, static_cast<int>(pairs.size() - 1));
    else if (pairs.size() >= kIndexFrom)
        Rebuild(pairs);
}

void ParamPairIndex::Rebuild(const ParamPairs& pairs)
{
    // Below kIndexFrom pairs the index is dropped, and lookups scan again.
    if (pairs.size() < kIndexFrom) {
        m_positions.reset();
        return;
    }
    auto positions = std::make_unique<Positions>();
    positions->reserve(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i)
        positions->emplace(pairs[i].first, static_cast<int>(i)); // keeps the first of a repeated key
    m_positions = std::move(positions);
}

void ParamPairIndex::Dropping(const ParamPairs& pairs, const std::string& key)
{
    if (!m_positions)
        return;
    // With kIndexFrom pairs or fewer before the pop, the list falls below kIndexFrom afterwards,
    // so the index goes. Otherwise the key's entry is erased only when it points at the last pair.
    if (pairs.size() <= kIndexFrom)
        m_positions.reset();
    else if (const auto it = m_positions->find(key);
             it != m_positions->End(key) && it->second + 1 == static_cast<int>(pairs.size()))
        m_positions->erase(key); // the first pair of a repeated key keeps its place
}

HeapGrowth ParamPairIndex::GrowthOfAppend(const ParamPairs& pairs, const std::string& key) const
{
    using platform::HeapBytesOfCopy;
    constexpr std::size_t kNode = platform::HeapBytesOfHashNode<Table::value_type>();
    HeapGrowth growth;
    // after counts the pair about to be appended. With 15 pairs and no index, after is 16, and the
    // cost of a whole new index is returned, both kept and peak.
    const std::size_t after = pairs.size() + 1;
    if (m_positions) {
        // One node; a full bucket list grows, the old one freed once the nodes moved over.
        growth = m_positions->GrowthOfInsert(key);
    } else if (after >= kIndexFrom) {
        // The index of all keys at once: its one table and the table's buckets and nodes.
        std::size_t bytes = platform::HeapBytes(sizeof(Positions)) + platform::HeapBytes(sizeof(Table)) +
                            platform::HeapBytesOfBuckets(after) + after * kNode + HeapBytesOfCopy(key);
        for (const ParamPair& pair : pairs)
            bytes += HeapBytesOfCopy(pair.first);
        growth.kept = growth.peak = bytes;
    }
    return growth;
}

const std::string& ParamContainer::KeyAt(int i) const
{
    return i >= 0 && i < Count() ? m_values[static_cast<std::size_t>(i)].first : EmptyText();
}

const std::string& ParamContainer::ValueAt(int i) const
{
    return i >= 0 && i < Count() ? m_values[static_cast<std::size_t>(i)].second : EmptyText();
}

int ParamContainer::FindKeyIndex(const ParamPairs& pairs, const std::string& key)
{
    // Returns the first match, in line with the index keeping the first pair of a repeated key.
    const auto it = std::find_if(pairs.begin(), pairs.end(), [&key](const ParamPair& p) { return p.first == key; });
    return it == pairs.end() ? -1 : static_cast<int>(it - pairs.begin());
}

const ParamPair& ParamContainer::FindValue(const std::string& key, int* source) const
{
    int dummy = 0;
    // dummy lets every path write the source, even when the caller passes null.
    int& from = source ? *source : dummy;
    if (const int i = m_valueIndex.Find(m_values, key); i >= 0) {
        from = kOwnValue;
        return m_values[static_cast<std::size_t>(i)];
    }
    if (const int i = m_derivedIndex.Find(m_derivedValues, key); i >= 0) {
        from = kDerivedValue;
        return m_derivedValues[static_cast<std::size_t>(i)];
    }
    std::string value;
    // The handler may call FindValue on this record and cache further pairs first. Each pair has
    // its own block, so the reference returned from back() stays valid when later pairs are
    // appended.
    if (m_eventHandler && m_eventHandler->DeriveValue(*this, key, value)) {
        // Nothing is cached for a failed derivation, so the handler is asked again next time.
        m_derivedValues.emplace_back(key, std::move(value));
        m_derivedIndex.Appended(m_derivedValues);
        from = kDerivedValue;
        return m_derivedValues.back();
    }
    from = kNotFound;
    return EmptyPair();
}

double ParamContainer::GetDouble(const std::string& key) const
{
    // Goes through FindValue, so this may derive and cache a value. A missing key gives the empty
    // text, which reads as 0.
    return number_text::ToDouble(FindValue(key).second.c_str());
}

double ParamContainer::GetDoubleAt(int i) const
{
    return number_text::ToDouble(ValueAt(i).c_str());
}

bool ParamContainer::AddValue(const ParamPair& pair)
{
    // Copies the pair and forwards it to the move overload, which holds the one implementation.
    return AddValue(ParamPair(pair));
}

bool ParamContainer::AddValue(ParamPair&& pair)
{
    // A duplicate own key is refused before anything changes, so no event is sent.
    if (m_valueIndex.Find(m_values, pair.first) >= 0)
        return false;
    m_values.push_back(std::move(pair));
    m_valueIndex.Appended(m_values);
    // The index is updated before observers run, so a lookup inside Notify finds the new pair.
    NotifyObservers(kEventValueAdded, this, &m_values.back());
    return true;
}

HeapGrowth ParamContainer::GrowthOfAdd(const std::string& key, const std::string& value) const
{
    using platform::HeapBytes;
    // The pair's block with its texts, a slot in the list (which doubles when full, the old
    // slots freed once they moved), and its place in the key index.
    const std::size_t pair = HeapBytes(sizeof(ParamPair)) + platform::HeapBytesOfCopy(key) +
                             platform::HeapBytesOfCopy(value);
    HeapGrowth growth{pair, pair};
    const std::size_t size = m_values.size();
    const std::size_t capacity = m_values.capacity();
    // Only a full slot list reallocates. Growing from 4 to 8 slots, peak adds the 8-slot block
    // while kept adds the 8-slot block minus the freed 4-slot one.
    if (size == capacity) {
        constexpr std::size_t kSlot = sizeof(std::unique_ptr<ParamPair>);
        const std::size_t grown = HeapBytes((capacity == 0 ? 1 : 2 * capacity) * kSlot);
        const std::size_t old = capacity == 0 ? 0 : HeapBytes(capacity * kSlot);
        growth.peak += grown;
        growth.kept += grown - old;
    }
    const HeapGrowth index = m_valueIndex.GrowthOfAppend(m_values, key);
    growth.peak += index.peak;
    growth.kept += index.kept;
    return growth;
}

bool ParamContainer::AddKeyValue(const std::string& key, const std::string& value)
{
    return AddValue(ParamPair(key, value));
}

bool ParamContainer::RemoveValue(const std::string& key)
{
    const int i = m_valueIndex.Find(m_values, key);
    if (i < 0)
        return false;
    NotifyObservers(kEventValueRemoving, this, &m_values[static_cast<std::size_t>(i)]);
    // Look the key up again: an observer may have changed the pairs meanwhile.
    if (const int j = m_valueIndex.Find(m_values, key); j >= 0) {
        m_values.erase_at(static_cast<std::size_t>(j));
        // Erasing shifts the positions after it down, so the index is rebuilt in full, or dropped
        // below kIndexFrom.
        m_valueIndex.Rebuild(m_values);
    }
    // True even when an observer has already removed the pair.
    return true;
}

void ParamContainer::DropLastValue()
{
    if (m_values.empty())
        return;
    // Dropping must see the list before the pop, because its decision counts the last pair.
    m_valueIndex.Dropping(m_values, m_values.back().first);
    m_values.pop_back();
}

bool ParamContainer::SetStringAt(int i, const std::string& text)
{
    if (i < 0 || i >= Count())
        return false;
    ParamPair& pair = m_values[static_cast<std::size_t>(i)];
    pair.second = text;
    NotifyObservers(kEventValueChanged, this, &pair);
    // The whole derived cache is cleared, not only the entries linked to this key.
    ClearDerivedValues();
    return true;
}

bool ParamContainer::SetDoubleAt(int i, double x)
{
    return SetStringAt(i, number_text::FormatG(x));
}

bool ParamContainer::SetDouble(const std::string& key, double x)
{
    // An unknown key gives -1, which SetStringAt refuses, so derived values are never set this
    // way.
    return SetDoubleAt(m_valueIndex.Find(m_values, key), x);
}

void ParamContainer::ClearDerivedValues()
{
    m_derivedValues.clear();
    // Rebuild on the empty list drops the derived index.
    m_derivedIndex.Rebuild(m_derivedValues);
}

ParamContainerManager::ParamContainerManager()
{
    // The manager observes its own params from construction on.
    params.AddObserver(this);
}

ParamContainerManager::ParamContainerManager(const ParamContainerManager& other)
    : Observer(other)
    , params(other.params)
    , record(other.record)
{
    // The copied params carry no observers, so the copy registers itself; other stays the observer
    // of its own params only.
    params.AddObserver(this);
}

Observer::~Observer() = default;

ParamContainerEventHandler::~ParamContainerEventHandler() = default;

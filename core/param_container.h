#pragma once
// Parameter records: ordered key/value text pairs that tell registered observers
// of every change and ask an event handler for values they do not hold.

#include "core/split_table.h"

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Events sent to observers; sender is the changed object, data as noted.
enum ParamEvent : int {
    kEventValueAdded = 1001,     // data: the new pair
    kEventValueRemoving = 1002,  // data: the pair, still present
    kEventValueChanged = 1003,   // data: the changed pair; derived values still cached
    kEventEntryAdded = 1021,     // data: the set's new entry
    kEventSetCleared = 1023,     // data: null
    kEventSetLoaded = 1024,      // data: null
};

class Observer {
public:
    virtual ~Observer();
    virtual void Notify(int event, const void* sender, const void* data) {}
};

// Holds observers in registration order; owns none of them, and an observer
// must outlive what it observes. Copies start without observers, and an
// assignment keeps the target's own.
class Observable {
public:
    Observable() = default;
    Observable(const Observable&) {}
    Observable& operator=(const Observable&) { return *this; }

    // Ignored for a pointer already registered (or null).
    void AddObserver(Observer* observer);
    // Forgets observer (an observer that goes away before the object it observes).
    void RemoveObserver(Observer* observer);

protected:
    ~Observable() = default;
    // Calls every observer synchronously, in registration order.
    void NotifyObservers(int event, const void* sender, const void* data) const;

private:
    std::vector<Observer*> m_observers;
};

using ParamPair = std::pair<std::string, std::string>;

// The pairs of a record in order. Each pair has a block of its own, so a reference to a pair
// stays valid while pairs are appended, and an empty list holds no memory: a record costs
// about what its text holds.
class ParamPairs {
    using Slots = std::vector<std::unique_ptr<ParamPair>>;

public:
    // Random access over the pairs (not over their blocks).
    template <class Pair, class Slot>
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = ParamPair;
        using difference_type = std::ptrdiff_t;
        using pointer = Pair*;
        using reference = Pair&;

        Iterator() = default;
        explicit Iterator(Slot slot)
            : m_slot(slot)
        {
        }
        reference operator*() const { return **m_slot; }
        pointer operator->() const { return m_slot->get(); }
        reference operator[](difference_type n) const { return *m_slot[n]; }
        Iterator& operator++() { ++m_slot; return *this; }
        Iterator operator++(int) { Iterator old = *this; ++m_slot; return old; }
        Iterator& operator--() { --m_slot; return *this; }
        Iterator operator--(int) { Iterator old = *this; --m_slot; return old; }
        Iterator& operator+=(difference_type n) { m_slot += n; return *this; }
        Iterator& operator-=(difference_type n) { m_slot -= n; return *this; }
        Iterator operator+(difference_type n) const { return Iterator(m_slot + n); }
        Iterator operator-(difference_type n) const { return Iterator(m_slot - n); }
        difference_type operator-(const Iterator& other) const { return m_slot - other.m_slot; }
        bool operator==(const Iterator& other) const { return m_slot == other.m_slot; }
        bool operator!=(const Iterator& other) const { return m_slot != other.m_slot; }
        bool operator<(const Iterator& other) const { return m_slot < other.m_slot; }

    private:
        Slot m_slot{};
    };
    using iterator = Iterator<ParamPair, Slots::const_iterator>;
    using const_iterator = Iterator<const ParamPair, Slots::const_iterator>;

    ParamPairs() = default;
    ParamPairs(std::initializer_list<ParamPair> pairs);
    ParamPairs(const ParamPairs& other);
    ParamPairs& operator=(const ParamPairs& other);
    ParamPairs(ParamPairs&&) noexcept = default;
    ParamPairs& operator=(ParamPairs&&) noexcept = default;

    std::size_t size() const { return m_slots.size(); }
    std::size_t capacity() const { return m_slots.capacity(); }
    bool empty() const { return m_slots.empty(); }
    ParamPair& operator[](std::size_t i) { return *m_slots[i]; }
    const ParamPair& operator[](std::size_t i) const { return *m_slots[i]; }
    ParamPair& back() { return *m_slots.back(); }
    const ParamPair& back() const { return *m_slots.back(); }
    iterator begin() { return iterator(m_slots.cbegin()); }
    iterator end() { return iterator(m_slots.cend()); }
    const_iterator begin() const { return const_iterator(m_slots.cbegin()); }
    const_iterator end() const { return const_iterator(m_slots.cend()); }

    void push_back(ParamPair pair);
    template <class... Args>
    void emplace_back(Args&&... args)
    {
        push_back(ParamPair(std::forward<Args>(args)...));
    }
    // Erases pair i; references to the other pairs stay valid.
    void erase_at(std::size_t i) { m_slots.erase(m_slots.begin() + static_cast<std::ptrdiff_t>(i)); }
    void pop_back() { m_slots.pop_back(); }
    void clear() { m_slots.clear(); }

private:
    Slots m_slots;
};

class ParamContainer;


// Position of every key of a list of pairs, kept beside the list so that a lookup does not
// scan it. Short lists are scanned (cheaper than hashing, and copies stay light); the index
// is built once a list reaches kIndexFrom pairs. The first pair of a repeated key wins.
class ParamPairIndex {
public:
    static constexpr std::size_t kIndexFrom = 16;

    // Index of key in pairs (the list this index belongs to), or -1.
    int Find(const ParamPairs& pairs, const std::string& key) const;
    // After a pair was appended to pairs.
    void Appended(const ParamPairs& pairs);
    // After pairs changed otherwise (erased from, cleared).
    void Rebuild(const ParamPairs& pairs);
    // Before the last pair, with key, leaves pairs.
    void Dropping(const ParamPairs& pairs, const std::string& key);
    // What Appended allocates after a pair with key was appended to pairs.
    HeapGrowth GrowthOfAppend(const ParamPairs& pairs, const std::string& key) const;

    ParamPairIndex() = default;
    ParamPairIndex(const ParamPairIndex& other);
    ParamPairIndex& operator=(const ParamPairIndex& other);
    ParamPairIndex(ParamPairIndex&&) noexcept = default;
    ParamPairIndex& operator=(ParamPairIndex&&) noexcept = default;

private:
    using Table = std::unordered_map<std::string, int>;
    using Positions = SplitTable<Table>;
    std::unique_ptr<Positions> m_positions; // null below kIndexFrom pairs: a record stays small
};

class ParamContainerEventHandler {
public:
    virtual ~ParamContainerEventHandler();
    // Computes the value of key for record; false when it cannot. The handler
    // may look other keys up in record (which may cache more derived values).
    virtual bool DeriveValue(const ParamContainer& record, const std::string& key, std::string& value)
    {
        return false;
    }
};

class ParamContainer : public Observable {
public:
    enum Source { kOwnValue = 0, kDerivedValue = 1, kNotFound = 2 };

    ParamContainer() = default;
    // Copies take values, derived values and the handler, never observers; no
    // event is sent.
    ParamContainer(const ParamContainer&) = default;
    ParamContainer& operator=(const ParamContainer&) = default;
    ParamContainer(ParamContainer&&) = default;
    ParamContainer& operator=(ParamContainer&&) = default;

    int Count() const { return static_cast<int>(m_values.size()); }
    // Key or value of own pair i; an empty text for i out of range.
    const std::string& KeyAt(int i) const;
    const std::string& ValueAt(int i) const;

    // Index of the first pair whose key equals key byte for byte, or -1.
    static int FindKeyIndex(const ParamPairs& pairs, const std::string& key);

    // The own pair of key, else its cached derived pair, else a pair newly
    // derived by the handler (and cached), else an empty pair. source, when
    // given, tells which. A reference stays valid while pairs are only added.
    const ParamPair& FindValue(const std::string& key, int* source = nullptr) const;

    // Number texts read in the C locale; a missing or non-numeric value is 0.
    double GetDouble(const std::string& key) const;
    double GetDoubleAt(int i) const;

    // Append a pair unless its key is an own key already (false, no event).
    bool AddValue(const ParamPair& pair);
    bool AddValue(ParamPair&& pair);
    bool AddKeyValue(const std::string& key, const std::string& value);
    // What AddValue of a pair of these texts allocates (its key not an own key yet): readers
    // count it against their budget before they add.
    HeapGrowth GrowthOfAdd(const std::string& key, const std::string& value) const;
    // Erases the own pair of key after telling the observers; false when absent.
    bool RemoveValue(const std::string& key);
    // Frees the last own pair without telling anyone: a record nobody observes, freed pair by
    // pair with events between (a record of millions of pairs takes seconds to free).
    void DropLastValue();

    // Set own value i (false when out of range), tell the observers, then clear
    // the derived values. Doubles are stored as their "%g" text.
    bool SetStringAt(int i, const std::string& text);
    bool SetDoubleAt(int i, double x);
    // Own values only; false when key is not one of them.
    bool SetDouble(const std::string& key, double x);

    void ClearDerivedValues();

    ParamContainerEventHandler* GetEventHandler() const { return m_eventHandler; }
    // Not owned; null turns derivation off.
    void SetEventHandler(ParamContainerEventHandler* handler) { m_eventHandler = handler; }

private:
    ParamPairs m_values;
    ParamPairIndex m_valueIndex;
    // Filled by lookups of const records too.
    mutable ParamPairs m_derivedValues;
    mutable ParamPairIndex m_derivedIndex;
    ParamContainerEventHandler* m_eventHandler = nullptr;
};

// Base of objects that keep their parameters in params and observe them.
class ParamContainerManager : public Observer {
public:
    ParamContainerManager();
    // A copy observes its own params (copied records carry no observers).
    ParamContainerManager(const ParamContainerManager& other);
    // Assignment keeps params' own observers, this object among them.
    ParamContainerManager& operator=(const ParamContainerManager& other) = default;

    // The object's own parameters, observed by the object itself.
    ParamContainer params;
    // A full copy of the record the parameters were last taken from; not observed.
    ParamContainer record;
};

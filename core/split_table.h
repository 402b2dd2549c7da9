#pragma once
// A hashed table of text keys (std::unordered_map<std::string, V> or std::unordered_set<std::string>)
// that never stops the program for long while it grows: a hashed table grows by moving all its
// nodes at once, which takes seconds at millions of keys. From kSplitFrom keys on the keys stand
// in kParts tables chosen by their hash, so that a growing table moves a kParts-th of them.
// Readers count what an insert allocates before they make it (GrowthOfInsert).
#include "platform/heap_bytes.h"

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Heap bytes an addition allocates: at its peak (a grown list beside the old one) and what
// stays once it is done.
struct HeapGrowth {
    std::size_t peak = 0;
    std::size_t kept = 0;
};

template <class Table>
class SplitTable {
public:
    static constexpr std::size_t kSplitFrom = std::size_t(1) << 16;
    static constexpr std::size_t kParts = 256;

    SplitTable() : m_parts(1) {}

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    bool Split() const { return m_parts.size() > 1; }

    // The key's entry in its table; End() when it has none.
    auto find(const std::string& key) const { return PartOf(key).find(key); }
    auto End(const std::string& key) const { return PartOf(key).end(); }
    bool contains(const std::string& key) const { return PartOf(key).count(key) != 0; }

    // Inserts as the table's emplace does (a key there already stays as it is); true when the
    // key was new.
    template <class... Args>
    bool emplace(const std::string& key, Args&&... args)
    {
        const bool inserted = PartOf(key).emplace(key, std::forward<Args>(args)...).second;
        if (inserted && ++m_size >= kSplitFrom && !Split())
            SplitUp();
        return inserted;
    }
    bool erase(const std::string& key)
    {
        const bool erased = PartOf(key).erase(key) != 0;
        m_size -= erased ? 1 : 0;
        return erased;
    }
    void reserve(std::size_t n)
    {
        if (!Split() && n < kSplitFrom)
            m_parts.front().reserve(n);
    }

    // What inserting a key that is not in the table allocates: its node and its copy, a grown
    // bucket list of its table (the old one freed once the nodes moved over) or, when the key
    // splits the table, the tables of the parts.
    HeapGrowth GrowthOfInsert(const std::string& key) const
    {
        using NodeValue = typename Table::value_type;
        const Table& table = PartOf(key);
        const std::size_t entry = platform::HeapBytesOfHashNode<NodeValue>() + platform::HeapBytesOfCopy(key);
        const std::size_t buckets = platform::HeapBytesOfBuckets(table.bucket_count());
        const std::size_t grown = platform::HeapBytesOfBucketsAfterInsert(table);
        HeapGrowth growth;
        growth.kept = entry + grown - std::min(grown, buckets);
        growth.peak = entry + (grown != buckets ? grown : 0);
        if (!Split() && m_size + 1 >= kSplitFrom) {
            const std::size_t parts = PartsBytes();
            growth.peak += parts;
            growth.kept = entry + parts - std::min(parts, buckets);
        }
        return growth;
    }

    // Every entry once, in no particular order.
    template <class F>
    void ForEach(F&& f) const
    {
        for (const Table& part : m_parts)
            for (const auto& entry : part)
                f(entry);
    }

private:
    // Room for four times the keys a part gets on average when the table splits, so that no
    // part grows while the keys move over.
    static constexpr std::size_t kPartRoom = 4 * kSplitFrom / kParts;

    static std::size_t PartsBytes()
    {
        return platform::HeapBytes(kParts * sizeof(Table)) + kParts * platform::HeapBytesOfBuckets(kPartRoom);
    }

    static std::size_t PartIndex(const std::string& key)
    {
        return std::hash<std::string>{}(key) >> (8 * sizeof(std::size_t) - 8);
    }

    Table& PartOf(const std::string& key) { return m_parts[Split() ? PartIndex(key) : 0]; }
    const Table& PartOf(const std::string& key) const { return m_parts[Split() ? PartIndex(key) : 0]; }

    void SplitUp()
    {
        std::vector<Table> parts(kParts);
        for (Table& part : parts)
            part.reserve(kPartRoom);
        Table& whole = m_parts.front();
        while (!whole.empty()) {
            auto node = whole.extract(whole.begin());
            parts[PartIndex(KeyOf(node))].insert(std::move(node));
        }
        m_parts = std::move(parts);
    }

    template <class Node>
    static const std::string& KeyOf(const Node& node)
    {
        if constexpr (requires { node.key(); })
            return node.key();
        else
            return node.value();
    }

    std::vector<Table> m_parts;
    std::size_t m_size = 0;
};

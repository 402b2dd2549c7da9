#pragma once
// A tree of named objects. Objects (derived from Inserter) stand at the nodes given by their
// ":"-separated names (Gruppe:Untergruppe:Objekt); nodes without an object are groups. The
// tree owns its objects, creates groups on demand, drops groups that become empty and tells
// one event handler (a tree view) about every node that is added, changed or removed.
//
// Paths: tree operations take every ":"-separated piece as one level and do not tidy a path;
// a path with an empty level (":A", "A::B", "A:", "") resolves to nothing. Callers tidy names
// with NormalizePath first.
//
// Busy state: every tree operation holds a BusyGuard while it runs. The count behind it is
// one atomic counter in Corvane, shared by every tree of every library and plug-in that
// compiles this template (they all link Corvane), so IsTreeBusy() is true while any tree
// operation anywhere is under way, also when operations nest.
#include "platform/heap_bytes.h"
#include "platform/huge_pages.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <list>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ns_tree {

// The path rule: removes one leading ":", collapses every run of ":" to one ":", then removes
// one trailing ":". "::A" becomes ":A", ":Gruppe::A:" becomes "Gruppe:A".
std::string NormalizePath(std::string path);

// True for a non-empty path without empty levels (no leading, trailing or doubled ":").
bool IsValidPath(std::string_view path);

// Held by every tree operation; nests. Constructed and destroyed on one thread.
class BusyGuard {
public:
    BusyGuard();
    ~BusyGuard();
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
};

// True while a tree operation runs (any tree, any library). Safe to call from any thread;
// the plot's drawing worker uses it to skip work while a tree changes.
bool IsTreeBusy();

// Frees held for a running operation. While at least one FreeHold lives, the objects that a
// tree replaces (AddInserter) or deletes (DeleteInserters, DeleteMarkedInserters) leave it at
// once, with the same events and in the same order as otherwise, so views and lookups see the
// new state, but they are freed only when the last hold ends. An operation can therefore read
// an input it took before it filed a result under the input's name. Held by the host's
// calculation bracket and by every calculation module's run; nests; counted per thread (the
// trees belong to the GUI thread). Clearing a whole tree (ClearTree) always frees at once.
class FreeHold {
public:
    // Nested: what leaves the trees while the hold lives is freed when the last hold ends.
    // Own: it is freed when this hold ends, for a run whose caller keeps no pointers into the
    // trees across it (a run a script starts by name); a long script then keeps no replaced
    // objects of its finished runs.
    enum class Scope { Nested, Own };
    explicit FreeHold(Scope scope = Scope::Nested);
    ~FreeHold();
    FreeHold(const FreeHold&) = delete;
    FreeHold& operator=(const FreeHold&) = delete;

private:
    std::size_t m_mark; // held objects before this hold
    bool m_own;
};

// True while a FreeHold lives.
bool AreFreesHeld();
// The objects of this thread that wait for the last FreeHold to end.
std::size_t HeldObjectCount();

// A stretch of a run that reads none of its own results again once it has replaced or deleted
// them (it works from copies of its inputs, or files each result once and lets go of it): an
// object filed into a tree during the stretch and replaced or deleted during it is freed at
// once, frees held or not. Everything else that leaves a tree meanwhile (the user's objects,
// the run's inputs, what the plot shows) is held as FreeHold says. A run that files a result
// under the same name at each of a million passes so holds one result, not a million. Nests
// (the outermost counts); per thread, as FreeHold.
class FreeOwnResults {
public:
    FreeOwnResults();
    ~FreeOwnResults();
    FreeOwnResults(const FreeOwnResults&) = delete;
    FreeOwnResults& operator=(const FreeOwnResults&) = delete;
};

// The mark a tree gives an object it files now: the stretch of FreeOwnResults that lives,
// 0 for none.
std::uint32_t OwnResultsMark();

class Inserter;

// Frees an object that has just left its tree, or keeps it until the last FreeHold ends; a
// kept object is taken by no tree meanwhile.
void DisposeObject(Inserter* object);
template <class T> class TreeData;
template <class T, class TData> class Tree;

// An ordered list of nodes with a constant-time removal and a cheap row lookup: a removed
// node leaves a hole, a count tree over the places (present only while there are holes) gives
// the row of a place and the place of a row in logarithmic time, and the list closes its holes
// once they pass half of it, so removals cost an amortised constant. The last node leaves
// without a hole (a load's take-back removes newest first). Each node keeps its own place, in
// the member that Place names (a static function giving a reference to it). Without Rows the
// list keeps no count tree (and has no row lookup): an order with constant-time removal.
template <class Node, class Place, bool Rows = true>
class SlotList {
public:
    using value_type = Node*;

    std::size_t size() const { return m_slots.size() - m_holes; }
    bool empty() const { return size() == 0; }

    // The node at row (0 <= row < size()).
    Node* At(std::size_t row) const
        requires Rows
    {
        if (m_holes == 0)
            return m_slots[row];
        // The first place whose prefix holds row + 1 nodes.
        std::size_t pos = 0;
        std::size_t left = row + 1;
        for (std::size_t step = HighestBit(m_count.size() - 1); step > 0; step >>= 1) {
            if (pos + step < m_count.size() && m_count[pos + step] < left) {
                pos += step;
                left -= m_count[pos];
            }
        }
        return m_slots[pos];
    }
    // The row of the node at place.
    std::size_t RowOf(std::size_t place) const
        requires Rows
    {
        return m_holes == 0 ? place : Prefix(place);
    }
    // The row of a node in the list.
    std::size_t RowOfNode(const Node* node) const
        requires Rows
    {
        return RowOf(Place::Of(const_cast<Node*>(node)));
    }
    // The node in the place after node's (a node of this list); null at the end or at a hole.
    Node* NextInPlace(const Node* node) const
    {
        const std::size_t place = Place::Of(const_cast<Node*>(node)) + std::size_t{1};
        return place < m_slots.size() ? m_slots[place] : nullptr;
    }
    bool Contains(const Node* node) const
    {
        const std::size_t place = Place::Of(const_cast<Node*>(node));
        return place < m_slots.size() && m_slots[place] == node;
    }

    void PushBack(Node* node)
    {
        Place::Of(node) = m_slots.size();
        m_slots.push_back(node);
        if (Rows && m_holes > 0) {
            // The new count entry covers its own place and the range below it.
            const std::size_t i = m_slots.size();
            m_count.push_back(1 + Prefix(i - 1) - Prefix(i - LowBit(i)));
        }
    }
    // Places node before the node at place (or at the end for size of the places).
    void InsertAt(std::size_t row, Node* node)
        requires Rows
    {
        Compact();
        m_slots.insert(m_slots.begin() + static_cast<std::ptrdiff_t>(row), node);
        for (std::size_t i = row; i < m_slots.size(); ++i)
            Place::Of(m_slots[i]) = i;
    }
    void Erase(const Node* node)
    {
        const std::size_t place = Place::Of(const_cast<Node*>(node));
        if (place >= m_slots.size() || m_slots[place] != node)
            return;
        if (place + 1 == m_slots.size()) {
            // The last place goes with the holes before it: a count entry covers only its
            // own place and places before it, so the others stay as they are.
            m_slots.pop_back();
            while (!m_slots.empty() && !m_slots.back()) {
                m_slots.pop_back();
                --m_holes;
            }
            if (Rows && m_holes > 0)
                m_count.resize(m_slots.size() + 1);
            else
                ForgetCounts();
            if (m_slots.empty())
                Clear();
            else if (m_slots.size() < m_slots.capacity() / 4)
                m_slots.shrink_to_fit();
            return;
        }
        m_slots[place] = nullptr;
        if constexpr (Rows) {
            if (++m_holes == 1) {
                BuildCounts();
            } else {
                for (std::size_t i = place + 1; i < m_count.size(); i += LowBit(i))
                    --m_count[i];
            }
        } else {
            ++m_holes;
        }
        if (size() == 0)
            Clear();
        else if (m_holes > 16 && 2 * m_holes > m_slots.size())
            Compact();
    }
    void Clear()
    {
        m_slots.clear();
        m_slots.shrink_to_fit();
        m_count.clear();
        m_count.shrink_to_fit();
        m_holes = 0;
    }
    void Reserve(std::size_t n) { m_slots.reserve(n); }

    // The nodes in order, holes passed over.
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Node*;
        using difference_type = std::ptrdiff_t;
        using pointer = Node* const*;
        using reference = Node* const&;
        Iterator() = default;
        Iterator(Node* const* at, Node* const* end) : m_at(at), m_end(end) { Skip(); }
        Node* operator*() const { return *m_at; }
        Iterator& operator++()
        {
            ++m_at;
            Skip();
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const Iterator& other) const { return m_at == other.m_at; }
        bool operator!=(const Iterator& other) const { return m_at != other.m_at; }

    private:
        void Skip()
        {
            while (m_at != m_end && !*m_at)
                ++m_at;
        }
        Node* const* m_at = nullptr;
        Node* const* m_end = nullptr;
    };
    Iterator begin() const { return Iterator(m_slots.data(), m_slots.data() + m_slots.size()); }
    Iterator end() const { return Iterator(m_slots.data() + m_slots.size(), m_slots.data() + m_slots.size()); }
    Node* front() const { return *begin(); }
    // The last node (a hole never stands last).
    Node* back() const { return m_slots.back(); }

    // The heap of one more node's place.
    static constexpr std::size_t kBytesPerNode = sizeof(Node*);

private:
    static std::size_t LowBit(std::size_t i) { return i & (~i + 1); }
    static std::size_t HighestBit(std::size_t n)
    {
        std::size_t bit = 1;
        while (bit <= n / 2)
            bit <<= 1;
        return n == 0 ? 0 : bit;
    }
    // Nodes at the places before place.
    std::size_t Prefix(std::size_t place) const
    {
        std::size_t sum = 0;
        for (std::size_t i = place; i > 0; i -= LowBit(i))
            sum += m_count[i];
        return sum;
    }
    void BuildCounts()
    {
        m_count.assign(m_slots.size() + 1, 0);
        for (std::size_t i = 1; i <= m_slots.size(); ++i) {
            m_count[i] += m_slots[i - 1] ? 1 : 0;
            const std::size_t up = i + LowBit(i);
            if (up <= m_slots.size())
                m_count[up] += m_count[i];
        }
    }
    void Compact()
    {
        if (m_holes == 0)
            return;
        std::size_t out = 0;
        for (Node* node : m_slots) {
            if (node) {
                Place::Of(node) = out;
                m_slots[out++] = node;
            }
        }
        m_slots.resize(out);
        ForgetCounts();
        m_holes = 0;
    }
    void ForgetCounts()
    {
        m_count.clear();
        m_count.shrink_to_fit();
    }

    // A list of a large group or tree grows by moving: from a huge page on, a mapping of its own.
    std::vector<Node*, platform::HugePageAllocator<Node*>> m_slots;
    std::vector<std::size_t> m_count; // 1-based count tree over the places, while there are holes
    std::size_t m_holes = 0;
};

// The hash of a name in a node's name table: keyed with a number drawn once per process, so
// that no file can choose names whose entries pile up in one run of a table.
std::size_t NameHash(std::string_view name);

// The children of a node by name: an open-addressing table of the nodes (linear probing, at
// most three quarters full), each slot with its name's hash beside the node, so that a lookup
// reads one run of slots and compares names only where the hashes match. Nothing is allocated
// per entry. A removal moves the later entries of its run back (no tombstones in the table).
// The table grows to twice its size and shrinks to half once it is less than an eighth full,
// and goes once it is empty; the entries of the old table move over a few at a time with each
// later change (the old table meanwhile answers for those not yet moved, and a removal there
// leaves a tombstone), so that no change of a large group moves all its entries at once.
// Node gives its name with GetName(); an entry's name must not change while it is in the table.
template <class Node>
class NameIndex {
public:
    NameIndex() = default;
    NameIndex(NameIndex&& other) noexcept { Swap(other); }
    NameIndex& operator=(NameIndex&& other) noexcept
    {
        NameIndex gone(std::move(other));
        Swap(gone);
        return *this;
    }

    static std::size_t Hash(std::string_view name) { return NameHash(name); }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    // The node of that name (hash: Hash(name)), or null.
    Node* Find(std::string_view name, std::size_t hash) const
    {
        if (m_size == 0)
            return nullptr;
        if (const std::size_t at = m_table.Seek(name, hash, 0); at != kNone)
            return m_table.cells[at].node;
        if (m_old.cells)
            if (const std::size_t at = m_old.Seek(name, hash, m_moved); at != kNone)
                return m_old.cells[at].node;
        return nullptr;
    }
    Node* Find(std::string_view name) const { return Find(name, Hash(name)); }
    // Asks the processor to fetch the slot where a lookup of that hash starts. Always inlined:
    // gcc takes a function that only prefetches for one without effect and drops its calls.
    [[gnu::always_inline]] void Prefetch(std::size_t hash) const
    {
        if (m_table.cells)
            __builtin_prefetch(&m_table.cells[hash & m_table.mask]);
        if (m_old.cells)
            __builtin_prefetch(&m_old.cells[hash & m_old.mask]);
    }

    // Adds a node whose name (of that hash) no entry has.
    void Insert(Node* node, std::size_t hash)
    {
        if ((m_size + 1) * 4 > m_table.Capacity() * 3) {
            FinishMove();
            StartMove(std::max(kFirstCapacity, 2 * m_table.Capacity()));
        }
        m_table.Place({node, hash});
        ++m_size;
        MoveSome();
    }

    // Takes the node out; nothing happens for a node the table does not hold.
    void Erase(const Node* node)
    {
        if (m_size == 0)
            return;
        const std::size_t hash = Hash(node->GetName());
        if (!m_table.Erase(node, hash)) {
            const std::size_t at = m_old.cells ? m_old.SeekNode(node, hash, m_moved) : kNone;
            if (at == kNone)
                return;
            m_old.cells[at].node = Tombstone();
        }
        if (--m_size == 0) {
            *this = NameIndex();
            return;
        }
        if (!m_old.cells && m_size * 8 < m_table.Capacity() && m_table.Capacity() > kFirstCapacity)
            StartMove(m_table.Capacity() / 2);
        MoveSome();
    }

    struct Slot {
        Node* node = nullptr; // null: free
        std::size_t hash = 0;
    };
    // The heap one more entry can take: a table that has just grown is three eighths full.
    static constexpr std::size_t kBytesPerNode = (sizeof(Slot) * 8 + 2) / 3;

private:
    static constexpr std::size_t kFirstCapacity = 2;
    // Old entries moved with each change: the move ends long before the new table could fill.
    static constexpr std::size_t kMoveStep = 16;
    static constexpr std::size_t kNone = ~std::size_t{0};

    // A removed entry of the old table: lookups go on past it, the move skips it.
    static Node* Tombstone() { return reinterpret_cast<Node*>(alignof(Node)); }

    struct Table {
        Slot* cells = nullptr; // null: no table
        std::size_t mask = 0;

        Table() = default;
        Table(Table&& other) noexcept
            : cells(std::exchange(other.cells, nullptr))
            , mask(std::exchange(other.mask, 0))
        {
        }
        Table& operator=(Table&& other) noexcept
        {
            if (this != &other) {
                Release();
                cells = std::exchange(other.cells, nullptr);
                mask = std::exchange(other.mask, 0);
            }
            return *this;
        }
        ~Table() { Release(); }

        std::size_t Capacity() const { return cells ? mask + 1 : 0; }
        // Zeroed memory; a large table on huge pages, so that lookups spread over all of it do
        // not each miss the processor's cache of page addresses.
        static Table Make(std::size_t capacity)
        {
            if (capacity > SIZE_MAX / sizeof(Slot))
                throw std::bad_alloc();
            Table table;
            table.cells = static_cast<Slot*>(platform::AllocateBlock(capacity * sizeof(Slot), true));
            if (!table.cells)
                throw std::bad_alloc();
            table.mask = capacity - 1;
            return table;
        }
        void Release()
        {
            if (cells)
                platform::FreeBlock(cells, Capacity() * sizeof(Slot));
            cells = nullptr;
            mask = 0;
        }
        // The place of the entry of that name at or after place `from` (kNone: none).
        std::size_t Seek(std::string_view name, std::size_t hash, std::size_t from) const
        {
            if (!cells)
                return kNone;
            for (std::size_t i = hash & mask; cells[i].node; i = (i + 1) & mask)
                if (i >= from && cells[i].hash == hash && cells[i].node != Tombstone()
                    && cells[i].node->GetName() == name)
                    return i;
            return kNone;
        }
        std::size_t SeekNode(const Node* node, std::size_t hash, std::size_t from) const
        {
            for (std::size_t i = hash & mask; cells[i].node; i = (i + 1) & mask)
                if (i >= from && cells[i].node == node)
                    return i;
            return kNone;
        }
        void Place(const Slot& slot)
        {
            std::size_t i = slot.hash & mask;
            while (cells[i].node)
                i = (i + 1) & mask;
            cells[i] = slot;
        }
        // Removes the node, moving later entries of its run back unless their home lies after
        // the hole (cyclically, up to where they stand): a lookup from its home must still
        // meet each. False when the table does not hold the node.
        bool Erase(const Node* node, std::size_t hash)
        {
            if (!cells)
                return false;
            std::size_t hole = SeekNode(node, hash, 0);
            if (hole == kNone)
                return false;
            for (std::size_t at = (hole + 1) & mask; cells[at].node; at = (at + 1) & mask) {
                const std::size_t home = cells[at].hash & mask;
                const bool stays = hole <= at ? (home > hole && home <= at) : (home > hole || home <= at);
                if (stays)
                    continue;
                cells[hole] = cells[at];
                hole = at;
            }
            cells[hole] = Slot();
            return true;
        }
    };

    // The entries go to a new table of that capacity; the current one becomes the old table.
    void StartMove(std::size_t capacity)
    {
        Table fresh = Table::Make(capacity); // first: a failure leaves the index as it was
        m_old = std::exchange(m_table, std::move(fresh));
        m_moved = 0;
        if (m_old.Capacity() <= kMoveStep)
            FinishMove();
    }
    // Moves the next few places of the old table; the old table goes once all are moved.
    void MoveSome()
    {
        if (!m_old.cells)
            return;
        const std::size_t end = std::min(m_old.Capacity(), m_moved + kMoveStep);
        for (; m_moved < end; ++m_moved) {
            const Slot& slot = m_old.cells[m_moved];
            if (slot.node && slot.node != Tombstone())
                m_table.Place(slot);
        }
        if (m_moved == m_old.Capacity())
            m_old = Table();
    }
    void FinishMove()
    {
        while (m_old.cells)
            MoveSome();
    }
    void Swap(NameIndex& other) noexcept
    {
        std::swap(m_table, other.m_table);
        std::swap(m_old, other.m_old);
        std::swap(m_moved, other.m_moved);
        std::swap(m_size, other.m_size);
    }

    Table m_table;
    // While entries move: the old table, and the places of it moved so far (an entry at an
    // earlier place stands in m_table, or is gone).
    Table m_old;
    std::size_t m_moved = 0;
    std::size_t m_size = 0;
};

// Untyped base of every node payload, so that an object can be told of its payload's end
// whatever tree it stands in.
class TreeDataBase {
public:
    virtual ~TreeDataBase() = default;
    // Called just before the payload is destroyed together with its node.
    virtual void Detach() = 0;
};

// Payload of a node: the object shown there (not owned).
template <class T>
class TreeData : public TreeDataBase {
public:
    explicit TreeData(T* object = nullptr) : m_object(object) {}
    void Detach() override
    {
        if (m_object)
            m_object->OnDetach(this);
    }
    T* GetObject() const { return m_object; }
    void SetObject(T* object) { m_object = object; }

private:
    T* m_object;
};

// Untyped base of every tree node: a node that left its tree can be freed by whoever holds it.
class NodeBase {
public:
    virtual ~NodeBase() = default;
};

template <class T, class TData>
class Tree {
public:
    class TreeNode : public NodeBase {
        struct ChildPlace {
            static std::uint32_t& Of(TreeNode* node) { return node->m_place; }
        };

    public:
        using ChildList = SlotList<TreeNode, ChildPlace>;
        using Index = NameIndex<TreeNode>;

        explicit TreeNode(std::string name = {}) : m_name(std::move(name)) {}
        // Destroys the payload (Detach, then delete); child nodes are not deleted.
        ~TreeNode() override { SetData(nullptr); }
        TreeNode(const TreeNode&) = delete;
        TreeNode& operator=(const TreeNode&) = delete;

        // One level of the path, not the full path.
        const std::string& GetName() const { return m_name; }
        // Renames the node and moves its entry in the parent's index. False (no change) when a
        // sibling already has that name.
        bool SetName(std::string_view name)
        {
            if (name == m_name)
                return true;
            if (m_parent) {
                Index& index = m_parent->m_family->index;
                const std::size_t hash = Index::Hash(name);
                if (index.Find(name, hash))
                    return false;
                index.Erase(this);
                m_name = name;
                index.Insert(this, hash);
            }
            m_name = name;
            return true;
        }

        // The payload, owned by the node; null for a group.
        TData* GetData() const { return m_data; }
        // Takes the payload; a previous payload is detached and destroyed.
        void SetData(TData* data)
        {
            if (m_data == data)
                return;
            if (m_data) {
                // The object stood here: it no longer does.
                if (T* object = m_data->GetObject(); object && object->m_node == this)
                    object->m_node = nullptr;
                m_data->Detach();
                if (static_cast<void*>(m_data) == static_cast<void*>(m_own))
                    m_data->~TData();
                else
                    delete m_data;
            }
            m_data = data;
        }
        // Makes the payload from args, as SetData(new TData(args...)) would, but within the node
        // where it fits: a large tree's nodes then take one allocation each, not two.
        template <class... Args>
        void EmplaceData(Args&&... args)
        {
            if constexpr (DataFitsInNode()) {
                SetData(nullptr);
                m_data = ::new (static_cast<void*>(m_own)) TData(std::forward<Args>(args)...);
            } else {
                SetData(new TData(std::forward<Args>(args)...));
            }
        }
        // Whether EmplaceData makes the payload within the node.
        static constexpr bool DataFitsInNode()
        {
            return sizeof(TData) <= sizeof(m_own) && alignof(TData) <= alignof(void*);
        }

        TreeNode* GetParent() const { return m_parent; }
        // Children in the order they were added (the order the views show unsorted).
        const ChildList& GetChildren() const { return m_family ? m_family->children : NoChildren(); }
        bool HasChildren() const { return m_family && !m_family->children.empty(); }
        std::size_t GetChildCount() const { return m_family ? m_family->children.size() : 0; }
        // The child at row of that order (row < GetChildCount()).
        TreeNode* GetChildAt(std::size_t row) const { return m_family->children.At(row); }
        // The node's row among its parent's children; 0 for the root.
        std::size_t GetRow() const { return m_parent ? m_parent->m_family->children.RowOf(m_place) : 0; }
        TreeNode* GetChild(std::string_view name) const
        {
            return m_family ? m_family->index.Find(name) : nullptr;
        }
        // Appends a node without a parent at the end of the children; false (nothing changed)
        // when the node is null or linked, or a child of that name exists.
        bool AddChild(TreeNode* child) { return InsertChild(child, nullptr); }
        // Unlinks a child (the child is not deleted); nothing happens for a node that is not
        // a child of this one.
        void RemoveChild(TreeNode* child)
        {
            if (!child || child->m_parent != this)
                return;
            m_family->children.Erase(child);
            m_family->index.Erase(child);
            child->m_parent = nullptr;
        }

        // The full ":"-path from the root; empty for the root.
        std::string GetPath() const
        {
            std::vector<const TreeNode*> chain;
            for (const TreeNode* n = this; n && n->m_parent; n = n->m_parent)
                chain.push_back(n);
            std::string path;
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                if (!path.empty() || it != chain.rbegin())
                    path += ':';
                path += (*it)->m_name;
            }
            return path;
        }

        // One number for the event handler: a view keeps the node's place in an order of its
        // own there (the tree never uses it).
        std::uint32_t& ViewPlace() { return m_viewPlace; }

    private:
        friend class Tree;

        // Links a node without a parent before `before` (one of the children), or at the end.
        bool InsertChild(TreeNode* child, TreeNode* before)
        {
            if (!child || child == this || child->m_parent)
                return false;
            // The name's hash answers whether it is taken and serves its entry.
            const auto place = FindPlace(child->m_name);
            if (place.second)
                return false;
            LinkAt(child, before, place.first);
            return true;
        }
        // Brings the index slot where a child of that name is looked up into the cache.
        [[gnu::always_inline]] void PrefetchChild(std::string_view name) const
        {
            if (m_family)
                m_family->index.Prefetch(Index::Hash(name));
        }
        // The hash of name and the child of that name or null.
        std::pair<std::size_t, TreeNode*> FindPlace(std::string_view name) const
        {
            const std::size_t hash = Index::Hash(name);
            return {hash, m_family ? m_family->index.Find(name, hash) : nullptr};
        }
        // Links a node without a parent whose name (of that hash) no child has.
        void LinkAt(TreeNode* child, TreeNode* before, std::size_t hash)
        {
            Kin& family = Family();
            if (before && before->m_parent == this)
                family.children.InsertAt(before->GetRow(), child);
            else
                family.children.PushBack(child);
            family.index.Insert(child, hash);
            child->m_parent = this;
        }
        // Drops every child link at once (the children are being deleted).
        void ForgetChildren() { m_family.reset(); }

        // The child list and name index: only a node that has had children has them, so that a
        // leaf (most nodes of a large tree) carries neither.
        struct Kin {
            ChildList children;
            Index index;
        };
        Kin& Family()
        {
            if (!m_family)
                m_family = std::make_unique<Kin>();
            return *m_family;
        }
        static const ChildList& NoChildren()
        {
            static const ChildList none;
            return none;
        }

        std::string m_name;
        TData* m_data = nullptr;
        // Room for a small payload (EmplaceData); a payload is the object's pointer and its class.
        alignas(void*) std::byte m_own[2 * sizeof(void*)];
        std::unique_ptr<Kin> m_family;
        TreeNode* m_parent = nullptr;
        // Places in a list fit 32 bits (no list holds four billion nodes): a node of a large
        // tree stays one allocation size smaller.
        std::uint32_t m_place = 0;
        std::uint32_t m_viewPlace = 0;
    };

    // Told about every change of the tree's nodes (the tree views implement it).
    class EventHandler {
    public:
        virtual ~EventHandler() = default;
        // A node was added; previousSibling is the sibling it now follows, or null (null also
        // for a node appended at the end by GetNodeByName).
        virtual void OnInsertNode(TreeNode* node, TreeNode* previousSibling) {}
        // The node is about to be destroyed (children are reported before their parents).
        virtual void OnDeleteNode(TreeNode* node) {}
        // A handler that can let go of every node at once (HandlesDeleteAll) hears of DetachAll
        // once, in OnDeleteAll, instead of once per node: the tree is empty already, its nodes
        // and objects are still alive, and the objects still belong to it (BelongsTo).
        virtual bool HandlesDeleteAll() const { return false; }
        virtual void OnDeleteAll() {}
        // A node is about to leave its parent with its whole subtree (before the subtree's
        // OnDeleteNode events), and has left it (node is still alive, unlinked). Once per
        // removed subtree, not per node; a clear of the whole tree reports none (it is a bulk
        // change).
        virtual void OnRemoveNode(TreeNode* node) {}
        virtual void OnNodeRemoved(TreeNode* parent, TreeNode* node) {}
        // The node got an object or was renamed.
        virtual void OnUpdateNode(TreeNode* node) {}
        // Asked before AddInserter replaces what stands at the object's path.
        virtual bool CanReplace(T* object) { return true; }
        // A bulk change begins (a clear, a load's filing and take-back, a removal of many
        // nodes) or ends. The node events still come in between, but a view may pass them
        // over and show the outcome at the end at once, instead of one change per node.
        virtual void OnBeginBulk() {}
        virtual void OnEndBulk() {}
        // The tree took another handler (or none): this one hears nothing more from it.
        virtual void OnHandlerReleased() {}
    };

    // Holds a bulk change of the tree while it lives; nests (the handler hears the outermost).
    class BulkChange {
    public:
        explicit BulkChange(Tree& tree) : m_tree(tree) { m_tree.BeginBulk(); }
        ~BulkChange() { m_tree.EndBulk(); }
        BulkChange(const BulkChange&) = delete;
        BulkChange& operator=(const BulkChange&) = delete;

    private:
        Tree& m_tree;
    };

    // The objects in insertion order; removing one costs a constant.
    struct ObjectPlace {
        static std::size_t& Of(T* object) { return object->m_objectPlace; }
    };
    using ObjectList = SlotList<T, ObjectPlace, false>;

    // Nodes or objects a clear deletes between two calls of its between.
    static constexpr std::size_t kClearStep = 256;

    Tree() = default;
    virtual ~Tree() { ClearTree(); }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    // The heap that the place of an object at path takes in the tree: the node of its last
    // level and that name, the parent's index and list entries, the object list's entry and the
    // payload. For a reader's count before it files (group nodes on the way are shared and not
    // counted).
    static std::size_t EntryBytes(std::string_view path)
    {
        using platform::HeapBytes;
        const std::size_t colon = path.rfind(':');
        const std::string_view leaf = colon == std::string_view::npos ? path : path.substr(colon + 1);
        const std::size_t name = platform::HeapBytesOfCopy(leaf);
        const std::size_t listNode = HeapBytes(3 * sizeof(void*));
        // The parent's index keeps the node in its table (no allocation of its own).
        const std::size_t indexNode = TreeNode::Index::kBytesPerNode;
        // The parent's child places grow by doubling: up to two places per child.
        const std::size_t childPlace = 2 * TreeNode::ChildList::kBytesPerNode;
        const std::size_t data = TreeNode::DataFitsInNode() ? 0 : HeapBytes(sizeof(TData));
        return HeapBytes(sizeof(TreeNode)) + name + indexNode + childPlace + listNode + data;
    }

    TreeNode* GetRootNode() { return &m_root; }
    // The objects in insertion order; the tree owns every one of them.
    const ObjectList& GetInserters() const { return m_objects; }
    EventHandler* GetEventHandler() const { return m_handler; }
    // A handler that leaves during a bulk change hears its end; one that comes hears its start.
    void SetEventHandler(EventHandler* handler)
    {
        if (handler == m_handler)
            return;
        EventHandler* old = m_handler;
        m_handler = handler;
        if (m_bulkDepth > 0) {
            if (old)
                old->OnEndBulk();
            if (handler)
                handler->OnBeginBulk();
        }
        if (old)
            old->OnHandlerReleased();
    }
    bool IsInBulkChange() const { return m_bulkDepth > 0; }
    void BeginBulk()
    {
        if (m_bulkDepth++ == 0 && m_handler)
            m_handler->OnBeginBulk();
    }
    void EndBulk()
    {
        if (m_bulkDepth > 0 && --m_bulkDepth == 0 && m_handler)
            m_handler->OnEndBulk();
    }

    // The node at path. With stopAtObject the walk ends at the first node holding an object,
    // even when levels remain. With create, missing levels are made one by one (parents first,
    // each reported with a null previous sibling). Null for an invalid or absent path.
    TreeNode* GetNodeByName(std::string_view path, bool create, bool stopAtObject)
    {
        BusyGuard busy;
        if (!IsValidPath(path))
            return nullptr;
        TreeNode* node = &m_root;
        std::size_t start = 0;
        for (;;) {
            if (stopAtObject && node->m_data)
                return node;
            const std::size_t end = std::min(path.find(':', start), path.size());
            const std::string_view level = path.substr(start, end - start);
            TreeNode* next = nullptr;
            if (!create) {
                next = node->GetChild(level);
                if (!next)
                    return nullptr;
            } else if (const auto place = node->FindPlace(level); place.second) {
                next = place.second;
            } else {
                return MakeLevels(node, place.first, path, start);
            }
            node = next;
            if (end == path.size())
                return node;
            start = end + 1;
        }
    }

    // Payload at exactly path; null when absent or a group.
    TData* GetTreeDataByName(std::string_view path)
    {
        TreeNode* node = GetNodeByName(path, false, false);
        return node ? node->m_data : nullptr;
    }
    // Object at exactly path; null when absent or a group.
    T* GetInserterByName(std::string_view path)
    {
        TData* data = GetTreeDataByName(path);
        return data ? data->GetObject() : nullptr;
    }
    T* GetInserter(std::string_view path) { return GetInserterByName(path); }

    // Places the object at the path given by its name and takes it; true when the object now
    // stands there, owned by the tree. What stands at the path (an object, a whole group, or
    // an object met higher up the path) is replaced and its objects deleted, unless the event
    // handler's CanReplace refuses. False, with nothing changed, for a refusal, for a name
    // that is no valid path and for an object that a tree already owns elsewhere; the caller
    // then keeps an object it created. Adding the object that already stands at its path keeps
    // it and only reports OnUpdateNode.
    bool AddInserter(T* object) { return Add(object, false); }
    // Brings the place where an object of that path will be filed into the cache: a loader
    // asks when it knows the path and reads the rest of the object meanwhile, so that the
    // lookup in a large group does not wait for memory.
    void PrefetchPlace(std::string_view path)
    {
        const auto [parentPath, name] = SplitLastLevel(path);
        TreeNode* parent = &m_root;
        if (!parentPath.empty()) {
            // A loader files many objects into one group: the group found last is asked for
            // again only once its path differs or a node left or moved (then it may be gone).
            if (!m_prefetchParent || m_prefetchRemovals != m_removals || parentPath != m_prefetchPath) {
                m_prefetchPath.assign(parentPath);
                m_prefetchParent = GetNodeByName(parentPath, false, false);
                m_prefetchRemovals = m_removals;
            }
            parent = m_prefetchParent;
        }
        if (parent)
            parent->PrefetchChild(name);
    }
    // As AddInserter, but only an entry at exactly the path is replaced (never asking the
    // handler); an object higher up the path stays and the new node is made below it.
    bool AddInserterStrict(T* object) { return Add(object, true); }

    // Objects below the ";"-separated paths, in tree order (a node holding an object gives
    // that object; its children are not visited). A path whose last level is "*" stands for
    // the group before it (the form tree views use for a selected group), unless a node is
    // named "*". Paths that do not resolve give nothing; overlapping paths can list an object
    // twice. With remove, each node found is deleted as DeleteNode(node, true) does; its
    // objects stay owned by the tree.
    std::list<T*> GetInserters(std::string_view names, bool remove)
    {
        BusyGuard busy;
        std::list<T*> result;
        if (!remove) {
            ForEachPathInOrder(names, [&](TreeNode* node) { AddSubInserters(result, node); });
            return result;
        }
        const auto bulk = BulkFor(names);
        ForEachPath(names, [&](TreeNode* node) {
            AddSubInserters(result, node);
            DeleteNode(node, true);
        });
        return result;
    }

    // The same objects (without removal) in a vector: no allocation per object. Paths of
    // one level that follow each other (a pane's selection text) cost no full lookup each.
    std::vector<T*> GetInserterVector(std::string_view names)
    {
        BusyGuard busy;
        std::vector<T*> result;
        // Room for an object a path, made once rather than by doubling; no more than the tree
        // holds, whatever paths that name nothing the text lists.
        if (!names.empty())
            result.reserve(std::min(m_objects.size(),
                                    static_cast<std::size_t>(std::count(names.begin(), names.end(), ';')) + 1));
        ForEachPathInOrder(names, [&](TreeNode* node) { AddSubInserters(result, node); });
        return result;
    }

    // Appends the objects of a subtree: a node's own object, else its children's in order.
    template <class Container>
    void AddSubInserters(Container& out, TreeNode* node)
    {
        if (!node)
            return;
        if (node->m_data) {
            out.push_back(node->m_data->GetObject());
            return;
        }
        for (TreeNode* child : node->GetChildren())
            AddSubInserters(out, child);
    }

    // Deletes the nodes named (";"-separated paths) and every object below them. Each path's
    // objects go as soon as its nodes have gone, so a selection of a million paths costs what
    // it deletes. between (when given) is called every few hundred paths, as a clear calls it:
    // it may let the window's events through; the paths still to come are resolved after it,
    // so they see what it changed.
    // A group larger than a step goes in steps as DeleteNodes says; should nodes leave the tree
    // by another hand meanwhile, what is left of that group stays and the next path follows.
    void DeleteInserters(std::string_view names, const std::function<void()>& between = {})
    {
        BusyGuard busy;
        auto bulk = BulkFor(names);
        DeletionSteps steps(between);
        ForEachPath(
            names, [&](TreeNode* node) { DeleteSubtree(node, steps, bulk); }, between);
    }

    // Deletes the given nodes with their subtrees and every object below them, as
    // DeleteInserters does for these nodes' paths: a pane that holds its selected nodes spares
    // the paths and their lookups. No node may stand below another one of them. between (when
    // given) is called every few hundred nodes deleted, also inside a large group: such a group
    // goes node by node, children first, each node leaving the tree whole with its object, in a
    // bulk change (the panes show the outcome at its end). Should nodes leave the tree by another
    // hand meanwhile, those still to come may be gone: the deletion ends there and leaves them,
    // and what is left of a group under way stays in the tree as it stands, whole.
    // The number of given nodes deleted.
    std::size_t DeleteNodes(const std::vector<TreeNode*>& nodes, const std::function<void()>& between = {})
    {
        BusyGuard busy;
        auto bulk = nodes.size() > 1 ? std::make_unique<BulkChange>(*this) : nullptr;
        DeletionSteps steps(between);
        std::size_t done = 0;
        for (TreeNode* node : nodes) {
            if (!steps.Pass(*this) || !DeleteSubtree(node, steps, bulk))
                break;
            ++done;
        }
        return done;
    }

    // While a sink is set, what AddInserter replaces leaves the tree as usual (same events and
    // order) but goes to the sink, owned by the caller, instead of being deleted: a load that
    // can still be aborted puts it back. Null ends it.
    void SetReplacedSink(std::vector<T*>* sink) { m_replacedSink = sink; }
    // While a node sink is set, the nodes that leave the tree (with the same events and in the
    // same order) go to it instead of being deleted: their payloads still point at their
    // objects, so the caller frees them before those objects. Null ends it.
    void SetNodeSink(std::vector<NodeBase*>* sink) { m_nodeSink = sink; }

    // Takes the object out of the tree: its node goes (with events), the caller owns it again.
    // False, with nothing changed, for an object the tree does not own.
    bool RemoveInserter(T* object)
    {
        BusyGuard busy;
        if (!object || object->m_ownerTree != this)
            return false;
        auto* node = static_cast<TreeNode*>(object->m_node);
        if (!node)
            node = GetNodeByName(object->GetName(), false, false);
        if (node && node->m_data && node->m_data->GetObject() == object)
            DeleteNode(node, true);
        m_objects.Erase(object);
        object->m_ownerTree = nullptr;
        return true;
    }

    void MarkInserters(std::list<T*>& objects)
    {
        BusyGuard busy;
        for (T* object : objects)
            object->SetMarked(true);
    }

    // Deletes every marked object of the tree; a marked object still standing at a node
    // loses its node first (with events), so no node is left pointing at a deleted object.
    void DeleteMarkedInserters()
    {
        BusyGuard busy;
        std::vector<TreeNode*> nodes;
        FindMarkedNodes(&m_root, nodes);
        BulkChange bulk(*this);
        for (TreeNode* node : nodes)
            DeleteNode(node, true);
        DeleteObjectsIf([](T* object) { return object->IsMarked(); });
    }

    // Deletes a node and its subtree, children first (reported bottom-up); the objects stay
    // owned by the tree. With unlink the node leaves its parent, and parents that become
    // empty groups are deleted too (never the root). Without unlink the caller must be about
    // to drop the parent's child list.
    void DeleteNode(TreeNode* node, bool unlink)
    {
        if (!node || node == &m_root)
            return;
        BusyGuard busy;
        ++m_removals;
        while (node) {
            TreeNode* parent = node->m_parent;
            const bool leaves = unlink && parent;
            if (leaves && m_handler)
                m_handler->OnRemoveNode(node);
            for (TreeNode* child : node->GetChildren())
                DeleteNode(child, false);
            node->ForgetChildren();
            // Reported while still linked, so that the handler can see where the node stood.
            if (m_handler)
                m_handler->OnDeleteNode(node);
            if (leaves) {
                parent->RemoveChild(node);
                if (m_handler)
                    m_handler->OnNodeRemoved(parent, node);
            }
            // Counted again as the node goes: a handler above may have looked it up meanwhile.
            ++m_removals;
            if (m_nodeSink)
                m_nodeSink->push_back(node);
            else
                delete node;
            node = nullptr;
            if (unlink && parent && parent != &m_root && !parent->HasChildren() && !parent->m_data)
                node = parent;
        }
    }

    // Renames a node (one level) and the objects below it. False for the root, for a name
    // that is empty or holds ":" or ";", and when a sibling (or the node itself) has the name.
    bool RenameNode(TreeNode* node, const std::string& newName)
    {
        BusyGuard busy;
        if (!node || node == &m_root || !node->m_parent || newName.empty()
            || newName.find_first_of(":;") != std::string::npos || node->m_parent->GetChild(newName))
            return false;
        node->SetName(newName);
        RenameObjects(node);
        m_prefetchParent = nullptr; // its path may now name another group, or none
        if (m_handler)
            m_handler->OnUpdateNode(node);
        return true;
    }

    // Moves a node with its subtree so that it stands just before target, among target's
    // siblings; the objects' names follow. False for the root, for a target inside the moved
    // subtree (the node itself included), and when target's parent is another parent that
    // already has a child of the node's name.
    bool MoveNode(TreeNode* node, TreeNode* target)
    {
        BusyGuard busy;
        if (!node || !target || node == &m_root || target == &m_root || !node->m_parent || !target->m_parent)
            return false;
        for (TreeNode* n = target; n; n = n->m_parent) {
            if (n == node)
                return false;
        }
        TreeNode* newParent = target->m_parent;
        if (newParent != node->m_parent && newParent->GetChild(node->m_name))
            return false;
        TreeNode* oldParent = node->m_parent;
        // A move changes which nodes stand below which: a deletion in steps that holds nodes
        // must see it as it sees a removal (a held node may now stand below another held one).
        ++m_removals;
        if (m_handler)
            m_handler->OnRemoveNode(node);
        PropagateDeleteEvent(node);
        oldParent->RemoveChild(node);
        if (m_handler)
            m_handler->OnNodeRemoved(oldParent, node);
        newParent->InsertChild(node, target);
        RenameObjects(node);
        const std::size_t row = node->GetRow();
        PropagateInsertEvent(node, row > 0 ? newParent->GetChildAt(row - 1) : nullptr);
        return true;
    }

    // Deletes every node (reported bottom-up) and every object, at once even while frees are
    // held (the project's end, not an operation's filing).
    // The tree is empty before the first node goes, so between (when given) may let the
    // window's events through every few hundred nodes and objects of a large tree.
    void ClearTree(const std::function<void()>& between = {})
    {
        std::size_t done = 0;
        const auto step = [&] {
            if (between && ++done % kClearStep == 0)
                between();
        };
        EmptyTree(
            [&](TreeNode* node) { node->ForgetChildren(); },
            [&](TreeNode* node) {
                delete node;
                step();
            },
            [&](T* object) {
                object->m_ownerTree = nullptr;
                delete object;
                step();
            });
    }

    // Empties the tree as ClearTree does, with the same events, but frees nothing of weight:
    // the nodes go to nodes (their child lists and name tables, a few blocks each, go at once),
    // the objects to objects, for a caller that frees them elsewhere, the nodes first (their
    // payloads still point at the objects).
    // between (when given) is called every few hundred nodes.
    // When the handler lets go of every node at once, nothing is walked here: the whole tree
    // goes to nodes as one entry that frees its nodes and then its objects.
    void DetachAll(std::vector<NodeBase*>& nodes, std::vector<Inserter*>& objects,
                   const std::function<void()>& between = {})
    {
        if (m_handler && m_handler->HandlesDeleteAll()) {
            BusyGuard busy;
            BulkChange bulk(*this);
            ++m_removals;
            auto* whole = new DetachedTree;
            whole->top = std::move(m_root.m_family);
            whole->objects = std::exchange(m_objects, ObjectList());
            nodes.push_back(whole);
            m_handler->OnDeleteAll();
            return;
        }
        std::size_t done = 0;
        EmptyTree(
            [&](TreeNode* node) { node->ForgetChildren(); },
            [&](TreeNode* node) {
                nodes.push_back(node);
                if (between && ++done % kClearStep == 0)
                    between();
            },
            [&](T* object) {
                object->m_ownerTree = nullptr;
                objects.push_back(object);
            });
    }

    // No node and no object.
    bool IsEmpty() const { return !m_root.HasChildren() && m_objects.empty(); }

    // Reports a node and its subtree as inserted, parents before children.
    void PropagateInsertEvent(TreeNode* node, TreeNode* previousSibling)
    {
        if (!m_handler || !node)
            return;
        m_handler->OnInsertNode(node, previousSibling);
        TreeNode* previous = nullptr;
        for (TreeNode* child : node->GetChildren()) {
            PropagateInsertEvent(child, previous);
            previous = child;
        }
    }

    // Reports a node and its subtree as deleted, children before parents.
    void PropagateDeleteEvent(TreeNode* node)
    {
        if (!m_handler || !node)
            return;
        for (TreeNode* child : node->GetChildren())
            PropagateDeleteEvent(child);
        m_handler->OnDeleteNode(node);
    }

private:
    // Detaches every node and object at once (the tree is empty from then on), then goes
    // through the nodes, children before parents: each lets go of its children (forget), is
    // reported deleted and handed to takeNode; then each object goes to takeObject.
    template <class Forget, class TakeNode, class TakeObject>
    void EmptyTree(const Forget& forget, const TakeNode& takeNode, const TakeObject& takeObject)
    {
        BusyGuard busy;
        BulkChange bulk(*this);
        ++m_removals;
        std::vector<std::pair<TreeNode*, bool>> pending; // a node, and whether its children wait above it
        PushChildren(m_root, pending);
        m_root.ForgetChildren();
        const ObjectList objects = std::exchange(m_objects, ObjectList());
        // Children before their parents, as DeleteNode reports them, one node at a time.
        while (!pending.empty()) {
            if (!pending.back().second) {
                pending.back().second = true;
                PushChildren(*pending.back().first, pending);
                continue;
            }
            TreeNode* node = pending.back().first;
            pending.pop_back();
            forget(node);
            if (m_handler)
                m_handler->OnDeleteNode(node);
            takeNode(node);
        }
        for (T* object : objects)
            takeObject(object);
    }

    // The steps of a deletion that lets others act: the nodes deleted since between was last
    // called, and whether nodes left the tree by another hand while it ran.
    struct DeletionSteps {
        explicit DeletionSteps(const std::function<void()>& step) : between(step) {}
        // Calls between once a step's nodes went since the last call; false when nodes left or
        // moved meanwhile (a node held across it may be gone).
        bool Pass(const Tree& tree)
        {
            if (!between || work < kClearStep)
                return true;
            work = 0;
            const std::uint64_t removals = tree.m_removals;
            between();
            return tree.m_removals == removals;
        }
        const std::function<void()>& between;
        std::size_t work = 0;
        std::vector<T*> objects; // the objects of the node being deleted, room kept for the next
    };

    // The nodes of a subtree, counted up to limit (limit for a larger one).
    static std::size_t CountNodes(TreeNode* node, std::size_t limit)
    {
        std::vector<TreeNode*> pending{node};
        std::size_t count = 0;
        while (!pending.empty()) {
            TreeNode* at = pending.back();
            pending.pop_back();
            if (++count >= limit)
                return limit;
            for (TreeNode* child : at->GetChildren()) {
                if (count + pending.size() >= limit)
                    return limit;
                pending.push_back(child);
            }
        }
        return count;
    }

    // Deletes a node with its subtree and every object standing there, as DeleteNode(node, true)
    // with the objects after it. A subtree larger than a step, when steps lets others act, goes
    // node by node instead, children first (the last child first: its place goes without a
    // hole): each node leaves whole (events, unlink, its object freed, the groups it empties
    // with it), so the tree is sound whenever others act; bulk is begun for it. An object met
    // again below its own node (a module at its parameters) goes with its own node. False when
    // nodes left the tree by another hand meanwhile: the rest of the subtree stays.
    bool DeleteSubtree(TreeNode* node, DeletionSteps& steps, std::unique_ptr<BulkChange>& bulk)
    {
        std::vector<T*>& objects = steps.objects;
        const std::size_t size = steps.between && node->HasChildren() ? CountNodes(node, kClearStep + 1) : 1;
        if (size <= kClearStep) {
            CollectObjects(node, objects);
            DeleteNode(node, true);
            DeleteObjects(objects);
            steps.work += size;
            return true;
        }
        if (!bulk)
            bulk = std::make_unique<BulkChange>(*this);
        for (TreeNode* at = node;;) {
            // Others may have filed below at meanwhile: at's children go first.
            if (!steps.Pass(*this))
                return false;
            while (at->HasChildren())
                at = at->m_family->children.back();
            // DeleteNode drops the groups that at leaves empty: the first node above that stays.
            bool lastGoes = at == node;
            TreeNode* stays = at->m_parent;
            while (!lastGoes && stays != &m_root && stays->GetChildCount() == 1 && !stays->m_data) {
                lastGoes = stays == node;
                stays = stays->m_parent;
            }
            T* object = at->m_data ? at->m_data->GetObject() : nullptr;
            const bool own = object && object->m_node == at;
            DeleteNode(at, true);
            if (own) {
                objects.assign(1, object);
                DeleteObjects(objects);
            }
            ++steps.work;
            if (lastGoes)
                return true;
            at = stays;
        }
    }

    // Puts a node's children on a stack of nodes to delete, the first child on top, so that
    // siblings go in their order.
    static void PushChildren(TreeNode& node, std::vector<std::pair<TreeNode*, bool>>& pending)
    {
        const std::size_t first = pending.size();
        for (TreeNode* child : node.GetChildren())
            pending.emplace_back(child, false);
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
    }

    // A bulk change for an operation on several ";"-separated paths; none for one path.
    std::unique_ptr<BulkChange> BulkFor(std::string_view names)
    {
        return names.find(';') == std::string_view::npos ? nullptr : std::make_unique<BulkChange>(*this);
    }

    bool Add(T* object, bool strict)
    {
        BusyGuard busy;
        if (!object)
            return false;
        const std::string& path = object->GetName();
        if (!IsValidPath(path))
            return false;
        // One walk down the path answers both questions: what stands at exactly the path, and
        // the first object met on the way (the node a walk stopping at objects ends on). Where
        // the walk ends short of the path, it keeps the deepest node met and the index place of
        // the missing level, so that a new node is linked there without a second walk.
        TreeNode* exact = &m_root;
        TreeNode* firstObject = nullptr;
        TreeNode* deepest = nullptr;
        std::size_t missing = 0; // where the first missing level starts in path
        std::size_t hash = 0; // of the missing level's name
        for (std::size_t start = 0;;) {
            if (!firstObject && exact->m_data)
                firstObject = exact;
            const std::size_t end = std::min(path.find(':', start), path.size());
            const std::string_view level = std::string_view(path).substr(start, end - start);
            const auto [levelHash, next] = exact->FindPlace(level);
            hash = levelHash;
            if (!next) {
                deepest = exact;
                missing = start;
                exact = nullptr;
                break;
            }
            exact = next;
            if (end == path.size())
                break;
            start = end + 1;
        }
        if (exact && exact->m_data && exact->m_data->GetObject() == object) {
            if (m_handler)
                m_handler->OnUpdateNode(exact);
            return true;
        }
        if (object->m_ownerTree)
            return false;
        TreeNode* node = strict || !firstObject ? exact : firstObject;
        if (node) {
            if (!strict && m_handler && !m_handler->CanReplace(object))
                return false;
            std::vector<T*> replaced;
            CollectObjects(node, replaced);
            DeleteNode(node, true);
            if (m_replacedSink)
                ReleaseObjects(replaced, *m_replacedSink);
            else
                DeleteObjects(replaced);
            node = GetNodeByName(path, true, false);
        } else {
            node = MakeLevels(deepest, hash, path, missing);
        }
        object->Insert(node);
        object->m_node = node;
        object->m_filedIn = OwnResultsMark();
        if (m_handler)
            m_handler->OnUpdateNode(node);
        m_objects.PushBack(object);
        object->m_ownerTree = this;
        return true;
    }

    // Makes the levels of path from start on below parent, which has no child of the first
    // of them (hash is that one's name hash), each reported as GetNodeByName reports the
    // levels it makes; the node of the last level.
    TreeNode* MakeLevels(TreeNode* parent, std::size_t hash, std::string_view path, std::size_t start)
    {
        for (bool first = true;; first = false) {
            const std::size_t end = std::min(path.find(':', start), path.size());
            const std::string_view level = path.substr(start, end - start);
            auto* next = new TreeNode(std::string(level));
            parent->LinkAt(next, nullptr, first ? hash : TreeNode::Index::Hash(level));
            if (m_handler)
                m_handler->OnInsertNode(next, nullptr);
            if (end == path.size())
                return next;
            parent = next;
            start = end + 1;
        }
    }

    // Calls f with the node of every ";"-separated path that resolves (exact levels, with the
    // trailing "*" for a whole group). Each path is resolved when its turn comes, so an
    // earlier removal is seen by later paths. between (when given) is called after every
    // kClearStep paths.
    template <class F>
    void ForEachPath(std::string_view names, F&& f, const std::function<void()>& between = {})
    {
        SplitPaths(names, [this](std::string_view path) { return ResolveSelection(path); }, f, between);
    }

    // ForEachPath for a walk that changes nothing in the tree: paths of one level that follow
    // each other cost no full lookup each (PathCursor).
    template <class F>
    void ForEachPathInOrder(std::string_view names, F&& f)
    {
        PathCursor cursor(*this);
        SplitPaths(names, [&](std::string_view path) { return cursor.Resolve(path); }, f, {});
    }

    // ForEachPath with resolve(path) giving each path's node (null: none).
    template <class R, class F>
    void SplitPaths(std::string_view names, R&& resolve, F&& f, const std::function<void()>& between)
    {
        std::size_t start = 0;
        for (std::size_t done = 1;; ++done) {
            const std::size_t end = std::min(names.find(';', start), names.size());
            if (TreeNode* node = resolve(names.substr(start, end - start)))
                f(node);
            if (end == names.size())
                return;
            start = end + 1;
            if (between && done % kClearStep == 0)
                between();
        }
    }

    // The path of a path's parent (empty at the top level) and its last level.
    static std::pair<std::string_view, std::string_view> SplitLastLevel(std::string_view path)
    {
        const std::size_t colon = path.rfind(':');
        if (colon == std::string_view::npos)
            return {std::string_view(), path};
        return {path.substr(0, colon), path.substr(colon + 1)};
    }

    // Resolves paths as ResolveSelection does, for a tree that does not change meanwhile.
    // It keeps the parent of the last path with that parent's path, and the node it found
    // last: paths of one level that follow each other in the children's order (a selection
    // written from a view) cost one name comparison each, others one lookup in the parent's
    // name index.
    class PathCursor {
    public:
        explicit PathCursor(Tree& tree) : m_tree(tree) {}
        TreeNode* Resolve(std::string_view path)
        {
            return ResolveSelection(path, [this](std::string_view exact) { return Exact(exact); });
        }

    private:
        TreeNode* Exact(std::string_view path)
        {
            if (!IsValidPath(path))
                return nullptr;
            const auto [parentPath, name] = SplitLastLevel(path);
            if (!m_known || parentPath != m_parentPath) {
                m_parentPath.assign(parentPath);
                m_parent = parentPath.empty() ? m_tree.GetRootNode() : m_tree.GetNodeByName(parentPath, false, false);
                m_known = true;
                m_last = nullptr;
            }
            if (!m_parent)
                return nullptr;
            if (m_last) {
                TreeNode* next = m_parent->GetChildren().NextInPlace(m_last);
                if (next && next->GetName() == name)
                    return m_last = next;
            }
            TreeNode* found = m_parent->GetChild(name);
            if (found)
                m_last = found;
            return found;
        }

        Tree& m_tree;
        bool m_known = false;
        std::string m_parentPath;
        TreeNode* m_parent = nullptr;
        TreeNode* m_last = nullptr;
    };

    TreeNode* ResolveSelection(std::string_view path)
    {
        return ResolveSelection(path, [this](std::string_view exact) { return GetNodeByName(exact, false, false); });
    }
    // A selection path's node by find(exact path): the path itself, or a group written "G:*".
    template <class Find>
    static TreeNode* ResolveSelection(std::string_view path, Find&& find)
    {
        if (TreeNode* node = find(path))
            return node;
        constexpr std::string_view group = ":*";
        if (path.size() > group.size() && path.substr(path.size() - group.size()) == group)
            return find(path.substr(0, path.size() - group.size()));
        return nullptr;
    }

    // Appends every object standing in a subtree, also below other objects. An object met
    // again (a module at its parameter nodes) is appended again: ReleaseObjects takes each
    // object once, so no set of what was collected is needed.
    void CollectObjects(TreeNode* node, std::vector<T*>& out)
    {
        if (node->m_data) {
            if (T* object = node->m_data->GetObject())
                out.push_back(object);
        }
        for (TreeNode* child : node->GetChildren())
            CollectObjects(child, out);
    }

    // Gives every object in the subtree the path of the node where it stands (an object met
    // again further down, such as a module at its parameter nodes, keeps its own node's path).
    // The path grows and shrinks along the walk instead of being made anew at every node. An
    // object at a leaf that is its own node stands nowhere else, so only the others are
    // remembered.
    void RenameObjects(TreeNode* node)
    {
        std::unordered_set<T*> seen;
        std::string path = node->GetPath();
        RenameObjects(node, path, seen);
    }
    void RenameObjects(TreeNode* node, std::string& path, std::unordered_set<T*>& seen)
    {
        if (node->m_data) {
            if (T* object = node->m_data->GetObject()) {
                const bool onlyHere = object->m_node == node && !node->HasChildren();
                if (onlyHere ? seen.empty() || seen.count(object) == 0 : seen.insert(object).second)
                    object->SetName(path);
            }
        }
        const std::size_t length = path.size();
        for (TreeNode* child : node->GetChildren()) {
            path += ':';
            path += child->GetName();
            RenameObjects(child, path, seen);
            path.resize(length);
        }
    }

    // The highest nodes whose object is marked.
    void FindMarkedNodes(TreeNode* node, std::vector<TreeNode*>& out)
    {
        for (TreeNode* child : node->GetChildren()) {
            if (child->m_data && child->m_data->GetObject() && child->m_data->GetObject()->IsMarked())
                out.push_back(child);
            else
                FindMarkedNodes(child, out);
        }
    }

    // Deletes the given objects of the tree (each once, marking it on the way as the bulk
    // delete does); their nodes must be gone already.
    void DeleteObjects(std::vector<T*>& objects)
    {
        // The tree's objects are taken out first, each once (an object met again is no longer
        // the tree's), kept in place of the list given, then deleted: no list of the owned
        // ones is made (a selection of a million paths comes here once per path).
        std::size_t owned = 0;
        for (T* object : objects) {
            if (object->m_ownerTree != this)
                continue;
            m_objects.Erase(object);
            object->m_ownerTree = nullptr;
            objects[owned++] = object;
        }
        objects.resize(owned);
        for (T* object : objects) {
            object->SetMarked(true);
            DisposeObject(object);
        }
        objects.clear();
    }

    // Takes the given objects of the tree out of the object list (each once) without deleting
    // them; they go to out.
    void ReleaseObjects(const std::vector<T*>& objects, std::vector<T*>& out)
    {
        for (T* object : objects) {
            if (object->m_ownerTree != this)
                continue;
            m_objects.Erase(object);
            object->m_ownerTree = nullptr;
            out.push_back(object);
        }
    }

    template <class Pred>
    void DeleteObjectsIf(Pred&& pred)
    {
        std::vector<T*> doomed;
        for (T* object : m_objects) {
            if (pred(object))
                doomed.push_back(object);
        }
        for (T* object : doomed) {
            m_objects.Erase(object);
            object->m_ownerTree = nullptr;
            DisposeObject(object);
        }
    }

    TreeNode m_root;
    ObjectList m_objects;
    EventHandler* m_handler = nullptr;
    // Counts the removals and moves of nodes (a deletion, a clear, a move): a step that lets
    // others act sees whether nodes went or moved meanwhile, and so does PrefetchPlace, which
    // keeps the group it found last while the count stands.
    std::uint64_t m_removals = 0;
    // The group PrefetchPlace found last, its path, and m_removals then.
    TreeNode* m_prefetchParent = nullptr;
    std::string m_prefetchPath;
    std::uint64_t m_prefetchRemovals = 0;
    std::vector<T*>* m_replacedSink = nullptr;
    // A whole detached tree: its top-level nodes with everything below them, the root's name
    // index and the objects. Frees the nodes, children before their parents (a payload still
    // points at its object), then the objects.
    struct DetachedTree : NodeBase {
        std::unique_ptr<typename TreeNode::Kin> top; // the root's children and name index
        ObjectList objects;

        ~DetachedTree() override
        {
            using Children = typename TreeNode::ChildList::Iterator;
            // One entry per level: the node and its next child to free.
            std::vector<std::pair<TreeNode*, Children>> path;
            for (TreeNode* first : top ? top->children : TreeNode::NoChildren()) {
                path.emplace_back(first, first->GetChildren().begin());
                while (!path.empty()) {
                    auto& [node, next] = path.back();
                    if (next != node->GetChildren().end()) {
                        TreeNode* child = *next;
                        ++next;
                        path.emplace_back(child, child->GetChildren().begin());
                        continue;
                    }
                    TreeNode* done = node;
                    path.pop_back();
                    done->ForgetChildren();
                    delete done;
                }
            }
            top.reset();
            for (T* object : objects) {
                object->m_ownerTree = nullptr;
                delete object;
            }
        }
    };
    std::vector<NodeBase*>* m_nodeSink = nullptr;
    int m_bulkDepth = 0;
};

// Base of everything that can stand in a tree.
class Inserter {
public:
    using InserterTree = Tree<Inserter, TreeData<Inserter>>;

    Inserter() = default;
    virtual ~Inserter() = default;
    // A copy takes name and marked flag; it belongs to no tree.
    Inserter(const Inserter& other) : m_name(other.m_name), m_marked(other.m_marked) {}
    Inserter& operator=(const Inserter& other)
    {
        m_name = other.m_name;
        m_marked = other.m_marked;
        return *this;
    }

    // The full ":"-path in its tree.
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    bool IsMarked() const { return m_marked; }
    void SetMarked(bool marked) { m_marked = marked; }
    // Whether tree owns the object.
    bool BelongsTo(const void* tree) const { return tree != nullptr && m_ownerTree == tree; }

    // Called when the payload that points to this object is destroyed with its node.
    virtual void OnDetach(TreeDataBase* data) {}
    // Placing on a node of a tree of plain inserters: attaches a payload and names the node
    // after the last level of the name. Each class adds the same for its own tree's nodes.
    virtual void Insert(InserterTree::TreeNode* node);

protected:
    // The last level of a name (the whole name when it has no ":").
    static std::string_view LastLevel(std::string_view name);

private:
    template <class, class> friend class Tree;
    friend void DisposeObject(Inserter* object);

    std::string m_name;
    bool m_marked = false;
    // The FreeOwnResults stretch it was last filed in (0: none).
    std::uint32_t m_filedIn = 0;
    // The tree that owns the object, so that no tree takes it twice.
    const void* m_ownerTree = nullptr;
    // While it is owned: its place in the tree's object list, and the node it stands at (its
    // tree's node type; null once that node went).
    std::size_t m_objectPlace = 0;
    void* m_node = nullptr;
};

extern template class Tree<Inserter, TreeData<Inserter>>;

} // namespace ns_tree

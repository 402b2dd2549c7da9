#pragma once
// What the loaders' objects hold on the heap, counted with their load's budget while they are
// made (calc::HeapBytes: what each allocation really takes): room that a list grows by, and an
// object's place in its tree.
#include "core/load_stream.h"
#include "core/tree.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace loadsave {

// Room for one more element in values: a larger block is counted with the load's budget
// before it is allocated, and the old block given back once the elements moved. False when
// the budget refuses it. The owner gives HeapBytesOf(values) back when it lets go of them.
template <class T>
bool RoomForOneMore(calc::LoadStream& load, std::vector<T>& values)
{
    if (values.size() < values.capacity())
        return true;
    const std::size_t capacity = std::max<std::size_t>(8, 2 * values.capacity());
    if (!load.Take(static_cast<double>(calc::HeapBytes(capacity * sizeof(T)))))
        return false;
    const std::size_t old = calc::HeapBytesOf(values);
    values.reserve(capacity);
    load.Give(static_cast<double>(old));
    return true;
}

// What a tree allocates to hold one more object whose last level is leaf: its node with the
// name and the payload, the node's entries in its parent's index and child list, and the
// object's entry in the object list (a tree of T with the payload TData).
template <class T, class TData>
std::size_t TreeEntryBytes(std::string_view leaf)
{
    using Node = typename ns_tree::Tree<T, TData>::TreeNode;
    using IndexEntry = std::pair<const std::string, typename Node::ChildList::iterator>;
    // A name of up to 15 characters lives inside its string; the node and its index entry
    // each hold one.
    const std::size_t name = leaf.size() > 15 ? calc::HeapBytes(leaf.size() + 1) : 0;
    constexpr std::size_t kListLinks = 2 * sizeof(void*);
    constexpr std::size_t kMapLinks = 4 * sizeof(void*);
    return calc::HeapBytes(sizeof(Node)) + 2 * name + calc::HeapBytes(kMapLinks + sizeof(IndexEntry)) +
           calc::HeapBytes(kListLinks + sizeof(Node*)) + calc::HeapBytes(sizeof(TData)) +
           calc::HeapBytes(kListLinks + sizeof(T*));
}

} // namespace loadsave

/*
 * Implements the clipboard entry, its node payload and the tree, and instantiates the tree
 * template here for the header's extern declaration. The heap count adds up the object, its name,
 * its parameter container and its tree entry.
 */
#include "core/clipboard_object.h"

#include "platform/heap_bytes.h"

template class ns_tree::Tree<ClipboardObject, ClipboardData>;

ClipboardObject::ClipboardObject()
    : m_parameters("ObjectData")
{
}

ClipboardObject::ClipboardObject(const ClipboardObject& other) = default;
ClipboardObject& ClipboardObject::operator=(const ClipboardObject& other) = default;
ClipboardObject::~ClipboardObject() = default;

void ClipboardObject::Insert(ClipboardTreeBase::TreeNode* node)
{
    node->EmplaceData(this);
    // The node takes only the last level of the object's path as its name, after the payload is
    // attached.
    node->SetName(LastLevel(GetName()));
}

ClipboardData::ClipboardData(ClipboardObject* object)
    : ns_tree::TreeData<ClipboardObject>(object)
{
}

ClipboardData::~ClipboardData() = default;

std::size_t ClipboardObjectHeapBytes(const ClipboardObject& object)
{
    return platform::HeapBytes(sizeof(ClipboardObject)) + platform::HeapBytesOf(object.GetName()) +
           object.GetParameters().heapBytes() + ClipboardTree::EntryBytes(object.GetName());
}

ClipboardTree::ClipboardTree() = default;
ClipboardTree::~ClipboardTree() = default;

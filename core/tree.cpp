#include "core/tree.h"

#include "platform/huge_pages.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace ns_tree {

namespace {
// One count for every tree of the process: the template is compiled into several libraries,
// but they all reach this counter through BusyGuard.
std::atomic<int> g_busyCount{0};

// Held frees: the nesting count and the objects waiting for its end, in the order they left
// their trees. Per thread: the trees live on the GUI thread, and a run on a worker (which
// touches no tree) neither holds nor frees what the GUI thread files.
thread_local int g_freeHolds = 0;
std::vector<Inserter*>& HeldObjects()
{
    thread_local std::vector<Inserter*> objects;
    return objects;
}
// The FreeOwnResults stretches of this thread: their nesting and the mark of the one that
// lives (each outermost stretch has a new one; 0 is none).
thread_local int t_ownResultsDepth = 0;
thread_local std::uint32_t t_ownResultsMark = 0;
thread_local std::uint32_t t_lastOwnResultsMark = 0;
// Owner mark of a held object: no tree takes an object that has an owner.
const char g_heldOwner = 0;
// The guards of this thread: only the outermost counts in the shared counter (an operation
// on millions of nodes nests two or three per node).
thread_local int t_depth = 0;
} // namespace

namespace {
// The key of NameHash, drawn once per process.
struct NameKey {
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;
    NameKey()
    {
        std::random_device device;
        k0 = (std::uint64_t{device()} << 32) ^ device();
        k1 = (std::uint64_t{device()} << 32) ^ device();
    }
};

inline void SipRound(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3)
{
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
}
} // namespace

// SipHash-1-3 of the name's bytes under the process's key.
std::size_t NameHash(std::string_view name)
{
    static const NameKey key;
    std::uint64_t v0 = key.k0 ^ 0x736f6d6570736575ULL;
    std::uint64_t v1 = key.k1 ^ 0x646f72616e646f6dULL;
    std::uint64_t v2 = key.k0 ^ 0x6c7967656e657261ULL;
    std::uint64_t v3 = key.k1 ^ 0x7465646279746573ULL;
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    const std::size_t length = name.size();
    const std::size_t whole = length & ~std::size_t{7};
    for (std::size_t i = 0; i < whole; i += 8) {
        std::uint64_t m = 0;
        for (int b = 7; b >= 0; --b)
            m = (m << 8) | bytes[i + static_cast<std::size_t>(b)];
        v3 ^= m;
        SipRound(v0, v1, v2, v3);
        v0 ^= m;
    }
    std::uint64_t last = static_cast<std::uint64_t>(length) << 56;
    for (std::size_t i = whole; i < length; ++i)
        last |= std::uint64_t{bytes[i]} << (8 * (i - whole));
    v3 ^= last;
    SipRound(v0, v1, v2, v3);
    v0 ^= last;
    v2 ^= 0xff;
    SipRound(v0, v1, v2, v3);
    SipRound(v0, v1, v2, v3);
    SipRound(v0, v1, v2, v3);
    return static_cast<std::size_t>(v0 ^ v1 ^ v2 ^ v3);
}

BusyGuard::BusyGuard()
{
    if (t_depth++ == 0)
        g_busyCount.fetch_add(1);
}

BusyGuard::~BusyGuard()
{
    if (--t_depth == 0)
        g_busyCount.fetch_sub(1);
}

bool IsTreeBusy()
{
    return g_busyCount.load() > 0;
}

FreeHold::FreeHold(Scope scope)
    : m_mark(HeldObjects().size())
    , m_own(scope == Scope::Own)
{
    ++g_freeHolds;
}

FreeHold::~FreeHold()
{
    std::vector<Inserter*>& held = HeldObjects();
    const std::size_t from = --g_freeHolds == 0 ? 0 : m_own ? std::min(m_mark, held.size()) : held.size();
    if (from == held.size())
        return;
    const std::vector<Inserter*> freed(held.begin() + static_cast<std::ptrdiff_t>(from), held.end());
    held.resize(from);
    for (Inserter* object : freed)
        delete object;
}

bool AreFreesHeld()
{
    return g_freeHolds > 0;
}

std::size_t HeldObjectCount()
{
    return HeldObjects().size();
}

FreeOwnResults::FreeOwnResults()
{
    if (t_ownResultsDepth++ == 0) {
        // Wraps after four billion stretches; 0 stays "none".
        if (++t_lastOwnResultsMark == 0)
            ++t_lastOwnResultsMark;
        t_ownResultsMark = t_lastOwnResultsMark;
    }
}

FreeOwnResults::~FreeOwnResults()
{
    if (--t_ownResultsDepth == 0)
        t_ownResultsMark = 0;
}

std::uint32_t OwnResultsMark()
{
    return t_ownResultsMark;
}

void DisposeObject(Inserter* object)
{
    if (!object)
        return;
    const bool ownResult = t_ownResultsMark != 0 && object->m_filedIn == t_ownResultsMark;
    if (g_freeHolds > 0 && !ownResult) {
        object->m_ownerTree = &g_heldOwner;
        HeldObjects().push_back(object);
        return;
    }
    object->m_ownerTree = nullptr;
    delete object;
}

std::string NormalizePath(std::string path)
{
    // Most names are tidy already: they stay as they are, without a copy.
    if (path.empty() || IsValidPath(path))
        return path;
    if (path.front() == ':')
        path.erase(0, 1);
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == ':' && !out.empty() && out.back() == ':')
            continue;
        out += c;
    }
    if (!out.empty() && out.back() == ':')
        out.pop_back();
    return out;
}

bool IsValidPath(std::string_view path)
{
    return !path.empty() && path.front() != ':' && path.back() != ':'
        && path.find("::") == std::string_view::npos;
}

void Inserter::Insert(InserterTree::TreeNode* node)
{
    node->EmplaceData(this);
    node->SetName(LastLevel(GetName()));
}

std::string_view Inserter::LastLevel(std::string_view name)
{
    const auto colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

template class Tree<Inserter, TreeData<Inserter>>;

} // namespace ns_tree

#pragma once
// What an allocation really takes on the heap, for readers that count what they hold against a
// budget. Header only, so that Xandril below Corvane counts the same way.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The heap n requested bytes take with glibc's allocator: a chunk with one size word, in steps
// of 16 bytes, at least 32 bytes; from the mapping threshold on a mapping of whole pages.
constexpr std::size_t HeapBytes(std::size_t n)
{
    constexpr std::size_t kHeader = sizeof(std::size_t);
    constexpr std::size_t kAlign = 16;
    constexpr std::size_t kMinChunk = 32;
    constexpr std::size_t kMapThreshold = std::size_t(128) << 10;
    constexpr std::size_t kPage = 4096;
    if (n >= kMapThreshold)
        return (n + 2 * kHeader + kPage - 1) / kPage * kPage;
    return std::max((n + kHeader + kAlign - 1) / kAlign * kAlign, kMinChunk);
}

// The heap a string's characters take beyond the string itself (none while they fit inside).
inline std::size_t HeapBytesOf(const std::string& text)
{
    constexpr std::size_t kInside = 15;
    return text.capacity() > kInside ? HeapBytes(text.capacity() + 1) : 0;
}

// The heap a vector's elements take (its capacity, not its size).
template <class T>
std::size_t HeapBytesOf(const std::vector<T>& values)
{
    return values.capacity() == 0 ? 0 : HeapBytes(values.capacity() * sizeof(T));
}

// The heap a copy of a text of length characters takes beyond its string object (a copy has
// room for its size only).
inline std::size_t HeapBytesOfCopy(std::size_t length)
{
    constexpr std::size_t kInside = 15;
    return length > kInside ? HeapBytes(length + 1) : 0;
}

inline std::size_t HeapBytesOfCopy(std::string_view text) { return HeapBytesOfCopy(text.size()); }

// Hashed containers (std::unordered_map and _set): one node per element (its link, the value
// and the cached hash of a text key), and a list of at least n buckets, which the library
// rounds up to a prime (at most an eighth more); it grows to twice its buckets, or a little
// more, when an element more would pass one element per bucket.
template <class Value>
constexpr std::size_t HeapBytesOfHashNode()
{
    return HeapBytes(sizeof(void*) + sizeof(Value) + sizeof(std::size_t));
}
constexpr std::size_t HeapBytesOfBuckets(std::size_t n)
{
    return n > 1 ? HeapBytes((n + n / 8 + 1) * sizeof(void*)) : 0;
}
// The bucket list a hashed container takes after one element more (its own when it stays).
template <class Hashed>
std::size_t HeapBytesOfBucketsAfterInsert(const Hashed& hashed)
{
    const std::size_t buckets = hashed.bucket_count();
    if (static_cast<double>(hashed.size() + 1) <= static_cast<double>(buckets) * hashed.max_load_factor())
        return HeapBytesOfBuckets(buckets);
    return HeapBytesOfBuckets(std::max<std::size_t>(2 * buckets, hashed.size() + 1));
}

} // namespace platform

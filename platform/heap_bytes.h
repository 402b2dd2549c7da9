#pragma once
// What an allocation really takes on the heap, for readers that count what they hold against a
// budget. Header only, so that Xandril below Corvane counts the same way.
#include <algorithm>
#include <cstddef>
#include <string>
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

} // namespace platform

#pragma once
// The least any load of an XML spectrum or project file must do: one streaming pass of
// libxml2's SAX2 parser over the file (read in blocks straight into the parser, no document
// tree), every number of every "doubles" element converted with std::from_chars into a vector
// reserved by the element's count, and every vector kept until the peer goes. Names, comments
// and whole numbers are passed over: the peer keeps only the numbers, so any real load can
// only be slower than it by what it does beyond them.
#include <libxml/parser.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace bench_peer {

// A load timed beside the peer: seconds of the wall clock and of the process's CPU (what a busy
// machine disturbs less).
struct Timed {
    double wall = 0;
    double cpu = 0;
};

inline double CpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <class Run>
Timed TimeIt(Run&& run)
{
    const double cpu = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    run();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), CpuSeconds() - cpu};
}

class StreamingPeer {
public:
    // Reads the file; the count of numbers kept. Aborts the process on a file it cannot read.
    std::size_t Read(const std::string& path)
    {
        m_arrays.clear();
        m_numbers = 0;
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            std::abort();
        xmlSAXHandler sax{};
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = &StreamingPeer::OnStart;
        sax.endElementNs = &StreamingPeer::OnEnd;
        sax.characters = &StreamingPeer::OnText;
        xmlParserCtxtPtr ctxt =
            xmlCreateIOParserCtxt(&sax, this, &StreamingPeer::OnRead, nullptr, this, XML_CHAR_ENCODING_NONE);
        if (!ctxt)
            std::abort();
        xmlCtxtUseOptions(ctxt, XML_PARSE_HUGE | XML_PARSE_NONET);
        const bool ok = xmlParseDocument(ctxt) == 0 && ctxt->wellFormed;
        xmlFreeParserCtxt(ctxt);
        ::close(m_fd);
        if (!ok)
            std::abort();
        return m_numbers;
    }

    // Lets go of what the last read kept.
    void Clear() { std::vector<std::vector<double>>().swap(m_arrays); }

private:
    static StreamingPeer& Of(void* ctx) { return *static_cast<StreamingPeer*>(ctx); }

    static int OnRead(void* ctx, char* buffer, int length)
    {
        return static_cast<int>(::read(Of(ctx).m_fd, buffer, static_cast<std::size_t>(length)));
    }

    static void OnStart(void* ctx, const xmlChar* name, const xmlChar*, const xmlChar*, int, const xmlChar**,
                        int attributeCount, int, const xmlChar** attributes)
    {
        StreamingPeer& p = Of(ctx);
        if (std::strcmp(reinterpret_cast<const char*>(name), "doubles") != 0)
            return;
        p.m_inArray = true;
        p.m_carry.clear();
        std::size_t count = 0;
        for (int i = 0; i < attributeCount; ++i) {
            const xmlChar** a = attributes + 5 * i;
            if (std::strcmp(reinterpret_cast<const char*>(a[0]), "count") == 0)
                std::from_chars(reinterpret_cast<const char*>(a[3]), reinterpret_cast<const char*>(a[4]), count);
        }
        p.m_arrays.emplace_back().reserve(count);
    }

    static void OnEnd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        StreamingPeer& p = Of(ctx);
        if (!p.m_inArray)
            return;
        if (!p.m_carry.empty())
            p.Number(p.m_carry.data(), p.m_carry.data() + p.m_carry.size());
        p.m_carry.clear();
        p.m_inArray = false;
    }

    static bool Blank(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

    void Number(const char* begin, const char* end)
    {
        double value = 0;
        std::from_chars(begin, end, value);
        m_arrays.back().push_back(value);
        ++m_numbers;
    }

    // A number cut at the end of one piece of text is completed from the next.
    static void OnText(void* ctx, const xmlChar* text, int length)
    {
        StreamingPeer& p = Of(ctx);
        if (!p.m_inArray)
            return;
        const char* s = reinterpret_cast<const char*>(text);
        const char* const end = s + length;
        if (!p.m_carry.empty()) {
            const char* q = s;
            while (q != end && !Blank(*q))
                ++q;
            p.m_carry.append(s, q);
            if (q == end)
                return;
            p.Number(p.m_carry.data(), p.m_carry.data() + p.m_carry.size());
            p.m_carry.clear();
            s = q;
        }
        for (;;) {
            while (s != end && Blank(*s))
                ++s;
            const char* q = s;
            while (q != end && !Blank(*q))
                ++q;
            if (q == end) {
                p.m_carry.assign(s, q);
                return;
            }
            p.Number(s, q);
            s = q;
        }
    }

    int m_fd = -1;
    bool m_inArray = false;
    std::string m_carry;
    std::vector<std::vector<double>> m_arrays;
    std::size_t m_numbers = 0;
};

} // namespace bench_peer

// The reader parses a document as its blocks come, with libxml2's parser pulling them and SAX2
// handlers of its own (no document tree of libxml2): it keeps the groups and keys that the
// writer's layout describes (see xml_writer.cpp) in compact nodes, and converts the text of an
// array into doubles while it is parsed, so neither the file nor an array's text ever stands
// whole in memory. What it holds is counted while it grows (platform::HeapBytes) and told to
// its source, which may stop the parse; a group that a taker wants leaves the document once
// taken. Documents with a document type declaration are refused: no entity is ever expanded or
// fetched. Elements nested deeper than the groups may nest are refused while parsing, before
// any reader above could recurse into them.
#include "xandril.h"
#include "xml_text.h"

#include "platform/heap_bytes.h"
#include "platform/regular_file.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <unordered_map>

namespace ns_xandril {

ReadSource::~ReadSource() = default;
bool ReadSource::Step(std::uint64_t, std::uint64_t) { return true; }
bool ReadSource::Fits(std::uint64_t) { return true; }

namespace {

using platform::HeapBytes;
using platform::HeapBytesOf;

// The root element, kMaxNesting groups and the key elements inside the deepest of them.
constexpr int kMaxElementDepth = kMaxNesting + 2;
// The source is told after every piece of this many bytes the parser took.
constexpr std::size_t kPiece = std::size_t{64} << 10;
// An array's first storage, in doubles.
constexpr std::size_t kFirstCapacity = 16;

// The kinds of key elements the writer writes; any other element is Other.
enum class Tag : std::uint8_t { Other, String, Int, Double, Doubles };

// The attributes of the layout: those of a key element, and a group's name.
enum class Attribute : std::uint8_t { Key, Comment, Min, Max, Count, Name, Other };
constexpr std::size_t kAttributes = 6;
constexpr const char* kAttributeNames[kAttributes] = {"key", "comment", "min", "max", "count", "name"};
// The attributes a group keeps, and those a key element keeps (bits of Attribute).
constexpr std::uint8_t kNameAttribute = 1u << static_cast<int>(Attribute::Name);
constexpr std::uint8_t kKeyAttributes = (1u << static_cast<int>(Attribute::Name)) - 1;

// The element and attribute names of the layout as the parser's dictionary holds them. The
// parser hands every element and attribute name over from its dictionary, one copy per name,
// so a name is told by its address alone, without comparing its characters.
struct LayoutNames {
    const xmlChar* group = nullptr;
    const xmlChar* tags[4] = {}; // string, int, double, doubles
    const xmlChar* attributes[kAttributes] = {};

    // False when the dictionary could not take them.
    bool Look(xmlDict* dict)
    {
        const char* const names[4] = {"string", "int", "double", "doubles"};
        group = xmlDictLookup(dict, BAD_CAST "group", -1);
        bool all = group != nullptr;
        for (int i = 0; i < 4; ++i)
            all &= (tags[i] = xmlDictLookup(dict, BAD_CAST names[i], -1)) != nullptr;
        for (std::size_t i = 0; i < kAttributes; ++i)
            all &= (attributes[i] = xmlDictLookup(dict, BAD_CAST kAttributeNames[i], -1)) != nullptr;
        return all;
    }

    Attribute AttributeOf(const xmlChar* name) const
    {
        for (std::size_t i = 0; i < kAttributes; ++i)
            if (name == attributes[i])
                return static_cast<Attribute>(i);
        // A name from elsewhere than the dictionary is still told by its characters.
        const std::string_view text(reinterpret_cast<const char*>(name));
        for (std::size_t i = 0; i < kAttributes; ++i)
            if (text == kAttributeNames[i])
                return static_cast<Attribute>(i);
        return Attribute::Other;
    }

    Tag TagOf(const xmlChar* name) const
    {
        constexpr Tag kinds[4] = {Tag::String, Tag::Int, Tag::Double, Tag::Doubles};
        for (int i = 0; i < 4; ++i)
            if (name == tags[i])
                return kinds[i];
        return Tag::Other;
    }
};

// The fields of an array key, converted while its text was parsed.
struct Array {
    std::vector<double> values; // every field; one that is no number is NaN
    std::size_t textBytes = 0;  // the length of its text
    bool numbers = true;        // every field a number within the doubles
};

// The fields a key element keeps of its attributes: key, comment, min, max and count, in the
// order of Attribute.
constexpr int kKeyFields = 5;

// A key element of a group: its text (not for arrays), and the attributes it has (as they
// read, the first of each name), which stand one after the other in its group's characters
// from `at` on. The attributes of all keys of a group take one allocation, and a short text
// none, so that the many small groups of a load allocate little for each.
struct Key {
    std::string text;
    std::size_t at = 0;
    std::uint32_t lengths[kKeyFields] = {}; // of the attributes; 0 for one it does not have
    std::uint32_t array = 0;                // 1 + the index of its fields in its group's arrays; 0: no array
    Tag tag = Tag::Other;
    std::uint8_t written = 0;               // bit i: attribute i (of Attribute) was written
};

// Characters one after the other, in room that grows (not zeroed).
struct Chars {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::size_t capacity = 0;
};

std::size_t HeapBytesOf(const Chars& chars)
{
    return chars.capacity == 0 ? 0 : HeapBytes(chars.capacity);
}

// The keys of a group. Kept apart, so that the groups that hold only groups stay small.
struct Keys {
    std::vector<Key> keys;
    Chars chars;               // the attributes of its keys
    std::vector<Array> arrays; // the fields of its array keys
};

struct Group {
    bool hasName = false;
    std::string name;
    std::vector<std::unique_ptr<Group>> groups;
    std::unique_ptr<Keys> keys; // null until its first key
};

// The attribute a (Key to Count) of a key as it reads, empty when it has none.
std::string_view fieldOf(const Keys& group, const Key& key, Attribute a)
{
    std::size_t at = key.at;
    for (int i = 0; i < static_cast<int>(a); ++i)
        at += key.lengths[i];
    return {group.chars.data.get() + at, key.lengths[static_cast<int>(a)]};
}

// A key found in a group, for the readers.
struct KeyIn {
    const Keys* group = nullptr;
    const Key* key = nullptr;

    explicit operator bool() const { return key != nullptr; }
    std::string_view text() const { return key->text; }
    const Array* array() const { return key->array != 0 ? &group->arrays[key->array - 1] : nullptr; }
    // The value of min, max or count as written; none where the element has none.
    std::optional<std::string_view> attribute(Attribute a) const
    {
        if (!(key->written >> static_cast<int>(a) & 1))
            return std::nullopt;
        return fieldOf(*group, *key, a);
    }
    std::string comment() const
    {
        const auto written = attribute(Attribute::Comment);
        return written ? detail::fromDocumentForm(*written) : std::string();
    }
};

// What the keys of a group take on the heap, with their storage.
std::size_t heldBy(const Keys& keys)
{
    std::size_t bytes =
        HeapBytes(sizeof(Keys)) + HeapBytesOf(keys.keys) + HeapBytesOf(keys.chars) + HeapBytesOf(keys.arrays);
    for (const Key& key : keys.keys)
        bytes += HeapBytesOf(key.text);
    for (const Array& array : keys.arrays)
        bytes += HeapBytesOf(array.values);
    return bytes;
}

// What a group and everything in it takes on the heap, beyond the slot its parent keeps for it.
std::size_t heldBy(const Group& group)
{
    std::size_t bytes = HeapBytes(sizeof(Group)) + HeapBytesOf(group.name) + HeapBytesOf(group.groups) +
                        (group.keys ? heldBy(*group.keys) : 0);
    for (const auto& child : group.groups)
        bytes += heldBy(*child);
    return bytes;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A whole number text (blanks around it allowed); nullopt for anything else.
template <typename T>
std::optional<T> parseNumber(std::string_view text)
{
    if constexpr (std::is_integral_v<T>) {
        // Most values are a few digits alone: read without the general conversion. Fewer
        // digits than the type holds cannot overflow it.
        if (!text.empty() && text.size() <= static_cast<std::size_t>(std::numeric_limits<T>::digits10)) {
            T value = 0;
            std::size_t i = 0;
            for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
                value = static_cast<T>(value * 10 + (text[i] - '0'));
            if (i == text.size())
                return value;
        }
    }
    text = trimmed(text);
    T value{};
    std::from_chars_result res{};
    if constexpr (std::is_same_v<T, double>) {
        // A value too small for the doubles reads as 0; one too large is refused (ReadDecimal).
        res = ReadDecimal(text.data(), text.data() + text.size(), value);
    } else {
        res = std::from_chars(text.data(), text.data() + text.size(), value);
    }
    if (text.empty() || res.ec != std::errc() || res.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

// libxml2 prints some errors (failed encoding conversions) through its generic handler,
// whatever the parse options say; the reader reports errors itself.
void silentError(void*, const char*, ...) {}

void initLibxml()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

struct CtxtDeleter {
    void operator()(xmlParserCtxt* ctxt) const
    {
        // libxml2 keeps the entity declarations of a parse without a tree in a document of its
        // own, which it frees only when the parse reaches the end; a parse that stops inside
        // the document type declaration leaves it to the context, which does not free it.
        if (ctxt->myDoc) {
            xmlFreeDoc(ctxt->myDoc);
            ctxt->myDoc = nullptr;
        }
        xmlFreeParserCtxt(ctxt);
    }
};

[[noreturn]] void fail(const std::string& path, const std::string& reason)
{
    throw XMLException("cannot read XML file '" + path + "': " + reason);
}

std::string describe(const xmlError* err)
{
    if (err == nullptr || err->message == nullptr)
        return "not well-formed XML";
    std::string msg = err->message;
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' '))
        msg.pop_back();
    if (err->line > 0)
        msg = "line " + std::to_string(err->line) + ": " + msg;
    return msg;
}

// Large arrays exceed libxml2's default limit for one text (10 MB): XML_PARSE_HUGE lifts it.
// Entities stay unexpanded (no XML_PARSE_NOENT), nothing is loaded from outside, and a
// document type declaration stops the parse before any entity.
constexpr int kParseOptions = XML_PARSE_HUGE | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Whether the document is read as UTF-8 (no byte order mark of a wider encoding, no other
// encoding declared): its bytes then follow TextToUtf8's rule, so a file of the Windows
// version that holds Windows-1252 bytes without saying so is read as that.
bool readsAsUtf8(std::string_view head)
{
    const auto byte = [&](std::size_t i) { return i < head.size() ? static_cast<unsigned char>(head[i]) : 0x100u; };
    if ((byte(0) == 0xFE && byte(1) == 0xFF) || (byte(0) == 0xFF && byte(1) == 0xFE) ||
        (byte(0) == 0 && byte(1) == 0 && byte(2) == 0xFE && byte(3) == 0xFF) || (byte(0) == '<' && byte(1) == 0) ||
        (byte(0) == 0 && byte(1) == '<') || (byte(0) == 0 && byte(1) == 0 && byte(2) == 0 && byte(3) == '<'))
        return false;
    if (head.substr(0, 5) != "<?xml")
        return true;
    const std::size_t close = head.find("?>");
    const std::string_view declaration = head.substr(0, close);
    const std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return true;
    std::size_t quote = declaration.find_first_of("\"'", at);
    if (quote == std::string_view::npos)
        return true;
    const std::size_t end = declaration.find(declaration[quote], quote + 1);
    std::string name(declaration.substr(quote + 1, end == std::string_view::npos ? 0 : end - quote - 1));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    return name == "UTF-8" || name == "UTF8";
}

} // namespace

struct XMLReadModul::Impl {
    struct Frame {
        Group* group;
        std::string walkName;        // name of the walk started here by enterFirstGroup
        std::size_t walkPos = 0;     // 1 + index of the group of that walk entered last
    };
    struct Taker {
        std::vector<std::string> path; // document form
        std::function<bool(XMLReadModul&)> take;
    };

    std::unique_ptr<Group> root;
    std::size_t held = 0; // what root holds
    std::vector<Frame> frames;
    // Per parent group and name: 1 + the index of the group enterUnclaimedGroup entered last.
    std::unordered_map<const Group*, std::unordered_map<std::string, std::size_t>> claims;
    std::vector<Taker> takers;
    std::string scratch;

    // The index of the first group of that name from index from on in group; npos when none.
    std::size_t groupFrom(const Group& group, std::size_t from, const std::string& name)
    {
        const std::string_view want = detail::toDocumentForm(name, scratch);
        for (std::size_t i = from; i < group.groups.size(); ++i)
            if (group.groups[i]->hasName && group.groups[i]->name == want)
                return i;
        return std::string::npos;
    }

    // The first key element of the current group with that key.
    KeyIn findKey(std::string_view key)
    {
        if (frames.empty())
            return {};
        const std::string_view want = detail::toDocumentForm(key, scratch);
        const Keys* keys = frames.back().group->keys.get();
        if (keys == nullptr)
            return {};
        for (const Key& k : keys->keys)
            if (k.lengths[0] == want.size() && fieldOf(*keys, k, Attribute::Key) == want)
                return {keys, &k};
        return {};
    }

    KeyIn findKey(std::string_view key, Tag tag)
    {
        const KeyIn k = findKey(key);
        return k && k.key->tag == tag ? k : KeyIn{};
    }

    void enter(Group* group) { frames.push_back(Frame{group, {}, 0}); }

    // Takes a parsed document; the walk starts at its root element.
    void install(std::unique_ptr<Group> parsed, std::size_t bytes)
    {
        root = std::move(parsed);
        held = bytes;
        frames.clear();
        claims.clear();
        enter(root.get());
    }

    template <typename T>
    bool readNumber(Tag tag, std::string_view key, std::string& comment, T& value)
    {
        const KeyIn k = findKey(key, tag);
        if (!k)
            return false;
        const auto v = parseNumber<T>(k.text());
        if (!v)
            return false;
        comment = k.comment();
        value = *v;
        return true;
    }

    // The array of the key when every field is a number and the count it declares (if any) is
    // right; none otherwise. A count is checked against the text: every number takes a
    // character and a blank, so a declared count beyond that is refused however large it is.
    KeyIn numbers(std::string_view key)
    {
        const KeyIn k = findKey(key, Tag::Doubles);
        if (!k || !k.array())
            return {};
        const Array& a = *k.array();
        if (const auto c = k.attribute(Attribute::Count)) {
            const auto declared = parseNumber<long long>(*c);
            if (!declared || *declared < 0 || *declared > INT_MAX ||
                static_cast<unsigned long long>(*declared) > a.textBytes / 2 + 1 ||
                static_cast<std::size_t>(*declared) != a.values.size())
                return {};
        }
        if (!a.numbers || a.values.size() > INT_MAX)
            return {};
        return k;
    }
};

namespace {

// One parse: the SAX2 handlers' state and the document they build.
class Parse {
public:
    Parse(XMLReadModul& reader, XMLReadModul::Impl& impl, ReadSource& source)
        : m_reader(reader)
        , m_impl(impl)
        , m_source(source)
    {
    }

    // Runs the parse over the source's blocks; the document, or an exception.
    void Run(const std::string& name)
    {
        initLibxml();
        xmlSetGenericErrorFunc(nullptr, silentError); // per thread in libxml2
        xmlSAXHandler sax{};
        sax.initialized = XML_SAX2_MAGIC;
        sax.internalSubset = &Parse::onDtd;
        sax.startElementNs = &Parse::onStart;
        sax.endElementNs = &Parse::onEnd;
        sax.characters = &Parse::onText;
        sax.ignorableWhitespace = &Parse::onText;
        sax.cdataBlock = &Parse::onText;
        // The parser pulls the document through Read: a pulling parse needs none of the
        // look-ahead a pushed one makes before each piece of markup.
        m_ctxt.reset(xmlCreateIOParserCtxt(&sax, this, &Parse::onRead, nullptr, this, XML_CHAR_ENCODING_NONE));
        if (!m_ctxt)
            fail(name, "out of memory");
        xmlCtxtUseOptions(m_ctxt.get(), kParseOptions);
        if (!m_names.Look(m_ctxt->dict))
            fail(name, "out of memory");
        xmlParseDocument(m_ctxt.get());
        m_text.clear();
        if (m_error)
            std::rethrow_exception(m_error);
        if (m_stopped)
            throw XMLReadStopped("reading XML file '" + name + "' was stopped");
        if (m_dtdSeen)
            fail(name, "document type declarations are not accepted");
        if (m_tooDeep)
            fail(name, "groups nest deeper than " + std::to_string(kMaxNesting) + " levels");
        if (!m_ctxt->wellFormed || !m_open.empty()) {
            const xmlError* err = xmlCtxtGetLastError(m_ctxt.get());
            fail(name, m_read == 0 ? "the file is empty" : describe(err));
        }
        if (!m_root)
            fail(name, "the document has no element");
        // The parse's own buffers and the storage kept between taken groups go; the source is
        // told what the document holds.
        m_text = std::string();
        m_spare.reset();
        m_spareFields.clear();
        m_held = heldBy(*m_root);
        if (!Tell())
            throw XMLReadStopped("reading XML file '" + name + "' was stopped");
    }

    std::unique_ptr<Group> TakeRoot() { return std::move(m_root); }
    std::size_t Held() const { return m_held; }

private:
    struct Open {
        Group* group;
        std::uint32_t onPath = 0;   // takers whose path leads through this group
        std::uint32_t targetOf = 0; // takers that want this group
        std::size_t level = 0;      // 0: the root element
        std::vector<std::string> passed; // names of path groups met among its children
    };

    static Parse& of(void* ctx) { return *static_cast<Parse*>(ctx); }

    bool Halted() const
    {
        return m_stopped || m_error || m_dtdSeen || m_tooDeep || m_ctxt->disableSAX || m_ctxt->instate == XML_PARSER_EOF;
    }

    void Stop() { xmlStopParser(m_ctxt.get()); }

    // Tells the source what the parse holds; false (the parse stops) when it says stop.
    bool Tell()
    {
        if (m_source.Step(m_read, m_held))
            return true;
        m_stopped = true;
        Stop();
        return false;
    }

    // Counts bytes more (or fewer) held.
    void Grew(std::size_t before, std::size_t after)
    {
        m_held = m_held + after - before;
    }

    // Whether the first bytes tell how the document is read (readsAsUtf8): its byte order mark
    // and its declaration, when it has one, are whole.
    static bool Decidable(std::string_view head)
    {
        constexpr std::string_view kDeclaration = "<?xml";
        if (head.size() < 4)
            return false;
        if (head.substr(0, kDeclaration.size()) != kDeclaration.substr(0, std::min(head.size(), kDeclaration.size())))
            return true;
        return head.size() >= 1024 || (head.size() >= kDeclaration.size() && head.find("?>") != std::string_view::npos);
    }

    // The bytes of text from its start that form UTF-8 characters.
    static std::size_t Utf8Run(std::string_view text)
    {
        std::size_t i = 0;
        const std::size_t n = text.size();
        constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
        while (i < n) {
            // Thirty-two ASCII bytes at a time, then eight: every block of the document passes here.
            std::uint64_t words[4];
            while (i + 32 <= n && (std::memcpy(words, text.data() + i, 32), ((words[0] | words[1] | words[2] | words[3]) & kHigh) == 0))
                i += 32;
            std::uint64_t word = 0;
            while (i + 8 <= n && (std::memcpy(&word, text.data() + i, 8), (word & kHigh) == 0))
                i += 8;
            if (i == n)
                break;
            const std::size_t length = detail::charLength(text, i);
            if (length == 0)
                break;
            i += length;
        }
        return i;
    }

    // Feeds a block: as it stands, or with bytes that are no UTF-8 taken as Windows-1252.
    bool Feed(std::string_view block)
    {
        if (!m_utf8)
            return Push(block);
        if (!m_carry.empty()) {
            // A character cut at the end of the last block: its first one completed from this one.
            const std::size_t carried = m_carry.size();
            const std::size_t taken = std::min(block.size(), 4 - carried);
            std::string joined = m_carry;
            joined.append(block.substr(0, taken));
            m_carry.clear();
            const std::size_t length = detail::charLength(joined, 0);
            if (length == 0 && taken == block.size() && joined.size() < 4 && MayGoOn(joined)) {
                m_carry = joined;
                return true;
            }
            const std::size_t used = length != 0 ? length : 1;
            if (!Push(length != 0 ? std::string_view(joined).substr(0, length) : std::string_view(TextToUtf8(joined.substr(0, 1)))))
                return false;
            if (used < carried) {
                // Bytes of the carry after a byte that began no character: read again.
                if (!Feed(std::string_view(joined).substr(used, carried - used)))
                    return false;
            } else {
                block.remove_prefix(used - carried);
            }
            return block.empty() || Feed(block);
        }
        while (!block.empty()) {
            const std::size_t run = Utf8Run(block);
            if (run > 0 && !Push(block.substr(0, run)))
                return false;
            block.remove_prefix(run);
            if (block.empty())
                break;
            if (block.size() < 4 && MayGoOn(block)) {
                m_carry.assign(block);
                break;
            }
            if (!Push(TextToUtf8(block.substr(0, 1))))
                return false;
            block.remove_prefix(1);
        }
        return true;
    }

    // Whether the bytes may begin a UTF-8 character that the next block completes.
    static bool MayGoOn(std::string_view bytes)
    {
        const auto lead = static_cast<unsigned char>(bytes[0]);
        const std::size_t need = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        if (need == 0 || bytes.size() >= need || lead > 0xF4)
            return false;
        for (std::size_t i = 1; i < bytes.size(); ++i)
            if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80)
                return false;
        return true;
    }

    // Queues bytes for the parser (Read hands them over).
    bool Push(std::string_view bytes)
    {
        m_own.append(bytes);
        m_out = m_own;
        return true;
    }

    // The next bytes for the parser from the source's next block (none after the document's
    // end or once the parse stopped): a block of UTF-8 as it stands, without a copy.
    bool Refill()
    {
        m_own.clear();
        m_out = {};
        while (m_out.empty()) {
            if (m_ended || Halted())
                return false;
            const std::string_view block = m_source.Next();
            if (block.empty()) {
                m_ended = true;
                if (!m_decided) {
                    m_decided = true;
                    m_utf8 = readsAsUtf8(m_head);
                    Feed(m_head);
                    m_head = std::string();
                }
                if (!m_carry.empty()) {
                    const std::string rest = TextToUtf8(m_carry);
                    m_carry.clear();
                    Push(rest);
                }
                continue;
            }
            m_read += block.size();
            if (!m_decided) {
                m_head.append(block);
                if (!Decidable(m_head))
                    continue;
                m_decided = true;
                m_utf8 = readsAsUtf8(m_head);
                Feed(m_head);
                m_head = std::string();
            } else if (!m_utf8 || (m_carry.empty() && Utf8Run(block) == block.size())) {
                m_out = block;
            } else {
                Feed(block);
            }
        }
        return true;
    }

    // The parser's read: up to length bytes of the document into buffer; 0 at its end, -1 once
    // the parse stopped. The source is told after every piece handed over. The parser's input
    // is in use here: a stop only marks the parse (the handlers then take nothing more), the
    // parser ends on the failed read.
    int Read(char* buffer, std::size_t length)
    {
        if (m_stopped || m_error)
            return -1;
        // A read shorter than asked can cut a character or a piece of markup that the parser
        // then takes as cut short: it is given all it asks for while there is more.
        std::size_t n = 0;
        while (n < length) {
            if (m_out.empty() && !Refill())
                break;
            const std::size_t piece = std::min(length - n, m_out.size());
            std::memcpy(buffer + n, m_out.data(), piece);
            m_out.remove_prefix(piece);
            n += piece;
        }
        if (m_stopped || m_error || (n == 0 && Halted()))
            return -1;
        m_handed += n;
        if (m_handed - m_told >= kPiece) {
            m_told = m_handed;
            if (!m_source.Step(m_read, m_held)) {
                m_stopped = true;
                return -1;
            }
        }
        return static_cast<int>(n);
    }

    static int onRead(void* ctx, char* buffer, int length)
    {
        Parse& p = of(ctx);
        try {
            return p.Read(buffer, static_cast<std::size_t>(std::max(length, 0)));
        } catch (...) {
            if (!p.m_error)
                p.m_error = std::current_exception();
            return -1;
        }
    }

    // --- SAX2 handlers: no exception leaves them, it stops the parse and comes out of Run.

    template <typename F>
    void Guarded(F&& f)
    {
        try {
            f();
        } catch (...) {
            if (!m_error)
                m_error = std::current_exception();
            Stop();
        }
    }

    static void onDtd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        Parse& p = of(ctx);
        p.m_dtdSeen = true;
        p.Stop();
    }

    static void onStart(void* ctx, const xmlChar* localName, const xmlChar*, const xmlChar*, int, const xmlChar**,
                        int nbAttributes, int, const xmlChar** attributes)
    {
        Parse& p = of(ctx);
        if (p.m_stopped || p.m_error)
            return; // what the parser still had when a read stopped it
        p.Guarded([&] { p.Start(localName, nbAttributes, attributes); });
    }

    static void onEnd(void* ctx, const xmlChar* localName, const xmlChar*, const xmlChar*)
    {
        Parse& p = of(ctx);
        if (p.m_stopped || p.m_error)
            return;
        p.Guarded([&] { p.End(localName); });
    }

    static void onText(void* ctx, const xmlChar* text, int length)
    {
        Parse& p = of(ctx);
        // Most texts are the blanks between elements, outside any key: they return before the
        // guarded part, which saves and restores the registers.
        if (p.m_key == nullptr || p.m_stopped || p.m_error)
            return;
        p.GuardedText(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
    }

    [[gnu::noinline]] void GuardedText(const char* text, std::size_t length)
    {
        Guarded([&] { Text(text, length); });
    }

    // The first value of each attribute of the layout on an element, as the parser hands it.
    struct Found {
        // Set where seen has the attribute's bit, and only read there.
        const char* begin[kAttributes];
        const char* end[kAttributes];
        std::uint8_t seen = 0; // bit i: attribute i was met
        std::uint8_t longValues = 0; // bit i: attribute i's value is longer than a string holds inside

        bool Has(Attribute a) const { return seen >> static_cast<int>(a) & 1; }
        std::string_view operator[](Attribute a) const
        {
            const int i = static_cast<int>(a);
            return std::string_view(begin[i], static_cast<std::size_t>(end[i] - begin[i]));
        }
    };

    // Five pointers per attribute: name, prefix, URI, value and the value's end. Attributes of
    // a namespace are no attributes of the layout.
    Found Collect(int count, const xmlChar** attributes) const
    {
        Found found;
        for (int i = 0; i < count; ++i) {
            const xmlChar** a = attributes + 5 * i;
            if (a[1] != nullptr || a[2] != nullptr)
                continue;
            const Attribute kind = m_names.AttributeOf(a[0]);
            if (kind == Attribute::Other || found.Has(kind))
                continue;
            found.seen |= std::uint8_t(1u << static_cast<int>(kind));
            found.begin[static_cast<int>(kind)] = reinterpret_cast<const char*>(a[3]);
            found.end[static_cast<int>(kind)] = reinterpret_cast<const char*>(a[4]);
            if (platform::HeapBytesOfCopy(static_cast<std::size_t>(a[4] - a[3])) != 0)
                found.longValues |= std::uint8_t(1u << static_cast<int>(kind));
        }
        return found;
    }

    // An attribute's value as the parser hands it: without entity substitution an escaped
    // ampersand comes as "&#38;".
    static constexpr std::string_view kAmpersand = "&#38;";

    // The length of the value once its escaped ampersands are decoded.
    static std::size_t DecodedLength(std::string_view value)
    {
        std::size_t length = value.size();
        for (std::size_t at = value.find(kAmpersand); at != std::string_view::npos;
             at = value.find(kAmpersand, at + kAmpersand.size()))
            length -= kAmpersand.size() - 1;
        return length;
    }

    // The length of an attribute's value once decoded, without a search for the many values
    // without an ampersand.
    static std::size_t ValueLength(std::string_view value)
    {
        return value.empty() || std::memchr(value.data(), '&', value.size()) == nullptr ? value.size()
                                                                                         : DecodedLength(value);
    }

    // Copies an attribute's value to out, its escaped ampersands decoded; the length copied.
    // One pass without a call: most values are a few characters.
    static std::size_t CopyValue(char* out, std::string_view value)
    {
        const char* p = value.data();
        const char* const end = p + value.size();
        char* o = out;
        while (p != end) {
            const char c = *p++;
            *o++ = c;
            if (c == '&' && static_cast<std::size_t>(end - p) >= kAmpersand.size() - 1 &&
                std::memcmp(p, kAmpersand.data() + 1, kAmpersand.size() - 1) == 0)
                p += kAmpersand.size() - 1;
        }
        return static_cast<std::size_t>(o - out);
    }

    // Sets out to an attribute's value, its escaped ampersands decoded; out takes no more room
    // than the decoded value needs.
    static void AssignValue(std::string& out, std::string_view value)
    {
        out.clear();
        // Most comments are empty: no copy.
        if (value.empty())
            return;
        out.resize(ValueLength(value));
        CopyValue(out.data(), value);
    }

    // Whether the parse may hold the copies of the attributes in which (bits of Attribute) that
    // the element has: a long value is asked for before it is copied.
    bool MayCopy(const Found& found, std::uint8_t which)
    {
        const unsigned asked = found.longValues & which;
        if (asked == 0)
            return true;
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < kAttributes; ++i)
            if (asked >> i & 1)
                bytes += platform::HeapBytesOfCopy(DecodedLength(found[static_cast<Attribute>(i)]));
        return MayHold(bytes);
    }

    void Start(const xmlChar* name, int nbAttributes, const xmlChar** attributes)
    {
        const bool group = name == m_names.group;
        ++m_depth;
        if (m_depth > kMaxElementDepth || (group && ++m_groupDepth > kMaxNesting)) {
            m_tooDeep = true;
            Stop();
            return;
        }
        if (m_keyDepth != 0)
            return; // inside a key element: not part of the layout
        if (!m_root) {
            m_root = std::make_unique<Group>();
            m_held += HeapBytes(sizeof(Group));
            Open root{m_root.get(), 0, 0, 0, {}};
            root.onPath = m_impl.takers.empty() ? 0 : (std::uint32_t(1) << m_impl.takers.size()) - 1;
            m_open.push_back(std::move(root));
            return;
        }
        Open& parent = m_open.back();
        if (group) {
            const Found found = Collect(nbAttributes, attributes);
            if (!MayCopy(found, kNameAttribute))
                return;
            std::size_t room = 0;
            std::unique_ptr<Group> made = Spare(room);
            if (found.Has(Attribute::Name)) {
                made->hasName = true;
                AssignValue(made->name, found[Attribute::Name]);
            }
            Open open{made.get(), 0, 0, 0, {}};
            open.level = parent.level + 1;
            Follow(parent, open);
            if (room != 0 && open.targetOf == 0) {
                // A group that stays in the document gets no more room than it needs: the kept
                // storage waits for the next group a taker takes.
                auto fresh = std::make_unique<Group>();
                fresh->hasName = made->hasName;
                fresh->name = std::move(made->name);
                made->name = std::string();
                made->hasName = false;
                Keep(std::move(made));
                made = std::move(fresh);
                open.group = made.get();
                room = 0;
            }
            std::vector<std::unique_ptr<Group>>& siblings = parent.group->groups;
            if (!RoomForOneMore(siblings))
                return;
            siblings.push_back(std::move(made));
            m_held += HeapBytes(sizeof(Group)) + HeapBytesOf(open.group->name) + room;
            m_open.push_back(std::move(open));
            return;
        }
        m_keyDepth = m_depth;
        const Found found = Collect(nbAttributes, attributes);
        if (!found.Has(Attribute::Key))
            return; // no reader finds it
        const Tag tag = m_names.TagOf(name);
        std::unique_ptr<Keys>& held = parent.group->keys;
        if (!held) {
            if (!MayHold(HeapBytes(sizeof(Keys))))
                return;
            held = std::make_unique<Keys>();
            m_held += HeapBytes(sizeof(Keys));
        }
        Keys& in = *held;
        // Room for all the attributes it keeps is asked for before any is copied: as long as
        // they are written, which an escaped ampersand only shortens, or for long values as long
        // as they read.
        const unsigned kept = found.seen & kKeyAttributes;
        std::size_t bytes = 0;
        for (unsigned bits = kept; bits != 0; bits &= bits - 1) {
            const std::size_t written = found[static_cast<Attribute>(std::countr_zero(bits))].size();
            // The parser hands no value of more than a gigabyte.
            if (written > UINT32_MAX)
                throw std::length_error("attribute value too long");
            bytes += written;
        }
        if (bytes > kMeasuredValues) {
            bytes = 0;
            for (unsigned bits = kept; bits != 0; bits &= bits - 1)
                bytes += ValueLength(found[static_cast<Attribute>(std::countr_zero(bits))]);
        }
        if (tag == Tag::Doubles && in.arrays.size() >= UINT32_MAX)
            throw std::length_error("too many arrays in a group");
        if (!RoomForOneMore(in.keys) || (tag == Tag::Doubles && !RoomForOneMore(in.arrays)) ||
            !CharsRoom(in.chars, bytes))
            return;
        Key& key = in.keys.emplace_back();
        key.at = in.chars.size;
        key.tag = tag;
        key.written = static_cast<std::uint8_t>(kept);
        char* const start = in.chars.data.get();
        char* out = start + in.chars.size;
        for (unsigned bits = kept; bits != 0; bits &= bits - 1) {
            const int i = std::countr_zero(bits);
            const std::size_t length = CopyValue(out, found[static_cast<Attribute>(i)]);
            key.lengths[i] = static_cast<std::uint32_t>(length);
            out += length;
        }
        in.chars.size = static_cast<std::size_t>(out - start);
        m_key = &key;
        m_keyGroup = &in;
        if (tag != Tag::Doubles)
            return;
        // Kept room for fields goes only to an array of a group a taker takes: a group that
        // stays in the document gets no more room than it needs. The room moves from the kept
        // storage to the group; both are counted.
        Array& array = in.arrays.emplace_back();
        key.array = static_cast<std::uint32_t>(in.arrays.size());
        if (parent.targetOf != 0 && !m_spareFields.empty()) {
            array.values = std::move(m_spareFields.back());
            m_spareFields.pop_back();
        }
        Reserve();
    }

    // Marks the path takers of a group opened in parent.
    void Follow(Open& parent, Open& open)
    {
        if (parent.onPath == 0 || !open.group->hasName)
            return;
        bool passing = false;
        const std::string& name = open.group->name;
        const bool passedBefore = std::find(parent.passed.begin(), parent.passed.end(), name) != parent.passed.end();
        for (std::size_t t = 0; t < m_impl.takers.size(); ++t) {
            const std::vector<std::string>& path = m_impl.takers[t].path;
            if (!(parent.onPath & (std::uint32_t(1) << t)) || path.size() < open.level || path[open.level - 1] != name)
                continue;
            if (path.size() == open.level) {
                open.targetOf |= std::uint32_t(1) << t;
            } else {
                passing = true;
                if (!passedBefore)
                    open.onPath |= std::uint32_t(1) << t;
            }
        }
        if (passing && !passedBefore)
            parent.passed.push_back(name);
    }

    // Reserves an array's declared count, as far as the bytes left can hold it and the source
    // lets the reader grow.
    void Reserve()
    {
        if (!(m_key->written >> static_cast<int>(Attribute::Count) & 1))
            return;
        const auto declared = parseNumber<long long>(fieldOf(*m_keyGroup, *m_key, Attribute::Count));
        if (!declared || *declared <= 0 || *declared > INT_MAX)
            return;
        const std::uint64_t size = m_source.Size();
        // Bytes not yet parsed: those of the file not yet read, those of the block read not yet
        // given to the parser, and at most a piece the parser has but has not parsed.
        const std::uint64_t left = (size > m_read ? size - m_read : 0) + m_out.size();
        const std::uint64_t room = left / 2 + 1 + kPiece;
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(*declared), room));
        std::vector<double>& values = OpenArray().values;
        if (values.capacity() >= count)
            return; // kept room, counted with its key
        const std::size_t now = HeapBytesOf(values);
        const std::size_t bytes = HeapBytes(count * sizeof(double));
        if (!m_source.Fits(m_held + bytes))
            return; // it grows as its fields come
        values.reserve(count);
        m_held += HeapBytesOf(values) - now;
        Tell();
    }

    // Whether the parse may hold bytes more, the old room of what grows still beside the new
    // one while its contents move; when not, the source is told, refuses, and the parse stops.
    bool MayHold(std::size_t more)
    {
        if (m_source.Fits(m_held + more))
            return true;
        m_held += more;
        Tell();
        m_stopped = true;
        Stop();
        return false;
    }

    // Makes room for one more field of the open array; false when the source refused it.
    bool Grow()
    {
        std::vector<double>& values = OpenArray().values;
        const std::size_t capacity = values.capacity();
        const std::size_t now = HeapBytesOf(values);
        std::size_t next = std::max(kFirstCapacity, 2 * capacity);
        if (!m_source.Fits(m_held + HeapBytes(next * sizeof(double))))
            next = capacity + std::max(kFirstCapacity, capacity / 8);
        if (!MayHold(HeapBytes(next * sizeof(double))))
            return false;
        values.reserve(next);
        Grew(now, HeapBytesOf(values));
        return Tell();
    }

    // Makes room for one more element, as the vector would grow; false when the source refused
    // it.
    template <class T>
    bool RoomForOneMore(std::vector<T>& values)
    {
        if (values.size() < values.capacity())
            return true;
        const std::size_t now = HeapBytesOf(values);
        const std::size_t next = values.empty() ? 1 : 2 * values.capacity();
        if (!MayHold(HeapBytes(next * sizeof(T))))
            return false;
        values.reserve(next);
        Grew(now, HeapBytesOf(values));
        return true;
    }

    // Makes room for more bytes in text, as the string would grow; false when the source
    // refused it.
    bool TextRoom(std::string& text, std::size_t more)
    {
        return text.size() + more <= text.capacity() || GrowText(text, more);
    }

    // Makes room for more characters, as TextRoom does.
    bool CharsRoom(Chars& chars, std::size_t more)
    {
        return chars.size + more <= chars.capacity || GrowChars(chars, more);
    }

    [[gnu::cold, gnu::noinline]] bool GrowChars(Chars& chars, std::size_t more)
    {
        const std::size_t now = HeapBytesOf(chars);
        const std::size_t next = std::max({chars.size + more, 2 * chars.capacity, kFirstChars});
        if (!MayHold(HeapBytes(next)))
            return false;
        std::unique_ptr<char[]> grown(new char[next]);
        if (chars.size != 0)
            std::memcpy(grown.get(), chars.data.get(), chars.size);
        chars.data = std::move(grown);
        chars.capacity = next;
        Grew(now, HeapBytesOf(chars));
        return true;
    }

    // TextRoom when the text must move: kept out of the handlers that run per piece.
    [[gnu::cold, gnu::noinline]] bool GrowText(std::string& text, std::size_t more)
    {
        const std::size_t need = text.size() + more;
        const std::size_t now = HeapBytesOf(text);
        const std::size_t next = std::max(need, 2 * text.capacity());
        if (!MayHold(HeapBytes(next + 1)))
            return false;
        text.reserve(next);
        Grew(now, HeapBytesOf(text));
        return true;
    }

    // A field's value: the number it reads as (0 or an infinity beyond the doubles, then no
    // number within them), or NaN when it is no number.
    void Value(double v, bool number) { Value(OpenArray(), v, number); }
    // The same for the open array a, which a caller converting many fields looks up once.
    void Value(Array& a, double v, bool number)
    {
        if (!number)
            a.numbers = false;
        if (a.values.size() == a.values.capacity() && !Grow())
            return;
        a.values.push_back(v);
    }

    void Field(const char* begin, const char* end)
    {
        double v = 0;
        // A value beyond the doubles reads as 0 or as an infinity (ReadDecimal).
        const auto res = ReadDecimal(begin, end, v);
        const bool whole = res.ptr == end && (res.ec == std::errc() || res.ec == std::errc::result_out_of_range);
        Value(whole ? v : std::numeric_limits<double>::quiet_NaN(), whole && res.ec == std::errc());
    }

    // Text of the open array: fields are converted as they come, each read where it stands
    // (the number ends at the blank behind it); one cut at the end of this text waits for the
    // rest.
    void ArrayText(const char* p, std::size_t length)
    {
        Array& a = OpenArray();
        a.textBytes += length;
        const char* const end = p + length;
        if (!m_text.empty()) {
            const char* q = p;
            while (q != end && !isBlank(*q))
                ++q;
            if (q != p) {
                // The field goes on: what it read as so far no longer holds.
                m_cut.read = false;
                if (!TextRoom(m_text, static_cast<std::size_t>(q - p)))
                    return;
                m_text.append(p, q);
            }
            if (q == end)
                return;
            CutField();
            p = q;
        }
        while (!Halted()) {
            while (p != end && isBlank(*p))
                ++p;
            if (p == end)
                return;
            double v = 0;
            // ReadDecimal, with its rule for values beyond the doubles taken only for them.
            auto res = std::from_chars(p, end, v, std::chars_format::general);
            if (res.ec == std::errc::result_out_of_range)
                res = ReadDecimal(p, end, v);
            const bool parsed = res.ec == std::errc() || res.ec == std::errc::result_out_of_range;
            const char* q = parsed ? res.ptr : p;
            const bool whole = parsed && q != end && isBlank(*q);
            // A field with more than a number, or none, is no number as a whole.
            if (!whole)
                while (q != end && !isBlank(*q))
                    ++q;
            if (q == end) {
                // The field may go on in the next text. What it reads as so far is kept with
                // it: a field that the next blank or the element's end closes is not read again.
                if (TextRoom(m_text, static_cast<std::size_t>(q - p))) {
                    m_text.assign(p, q);
                    const bool all = parsed && res.ptr == end;
                    m_cut = {all ? v : std::numeric_limits<double>::quiet_NaN(), all && res.ec == std::errc(), true};
                }
                return;
            }
            Value(a, whole ? v : std::numeric_limits<double>::quiet_NaN(), whole && res.ec == std::errc());
            p = q;
        }
    }

    // The field waiting in m_text ends: its value is taken, read from its text unless the
    // text is what it was read from before.
    void CutField()
    {
        if (m_cut.read)
            Value(m_cut.value, m_cut.number);
        else
            Field(m_text.data(), m_text.data() + m_text.size());
        EndField();
    }

    // The field waiting in m_text is taken: it lets go of its text.
    void EndField()
    {
        m_cut.read = false;
        const std::size_t before = HeapBytesOf(m_text);
        if (before > (std::size_t{1} << 16))
            m_text = std::string();
        else
            m_text.clear();
        Grew(before, HeapBytesOf(m_text));
    }

    void Text(const char* text, std::size_t length)
    {
        if (m_key == nullptr || m_depth != m_keyDepth)
            return;
        if (m_key->array != 0) {
            ArrayText(text, length);
            return;
        }
        if (m_key->tag == Tag::Other)
            return;
        const std::size_t before = HeapBytesOf(m_key->text);
        if (!TextRoom(m_key->text, length))
            return;
        m_key->text.append(text, length);
        if (HeapBytesOf(m_key->text) - before > kPiece)
            Tell();
    }

    void End(const xmlChar* name)
    {
        const bool group = name == m_names.group;
        const int depth = m_depth--;
        if (group)
            --m_groupDepth;
        if (m_keyDepth != 0) {
            if (depth != m_keyDepth)
                return;
            m_keyDepth = 0;
            if (m_key && m_key->array != 0 && !m_text.empty())
                CutField();
            m_key = nullptr;
            m_keyGroup = nullptr;
            return;
        }
        if (m_open.empty())
            return;
        Open closed = std::move(m_open.back());
        m_open.pop_back();
        if (closed.targetOf == 0 || m_open.empty())
            return;
        // What the group holds before a taker takes its arrays away.
        const std::size_t groupBytes = heldBy(*closed.group);
        {
            // The reader stands in the group for the taker and in nothing else; a document read
            // before comes back after it.
            // The taker's frames are the last taker's, emptied: their room is kept between groups.
            std::vector<XMLReadModul::Impl::Frame>& frames = m_takerFrames;
            std::unordered_map<const Group*, std::unordered_map<std::string, std::size_t>> claims;
            frames.swap(m_impl.frames);
            claims.swap(m_impl.claims);
            struct Restore {
                XMLReadModul::Impl& impl;
                decltype(frames)& f;
                decltype(claims)& c;
                ~Restore()
                {
                    impl.frames.swap(f);
                    impl.claims.swap(c);
                }
            } restore{m_impl, frames, claims};
            for (std::size_t t = 0; t < m_impl.takers.size(); ++t) {
                if (!(closed.targetOf & (std::uint32_t(1) << t)))
                    continue;
                m_impl.frames.clear();
                m_impl.claims.clear();
                m_impl.enter(closed.group);
                if (!m_impl.takers[t].take(m_reader)) {
                    m_stopped = true;
                    Stop();
                    return;
                }
            }
        }
        // The taken group leaves the document: it is the last group of its parent.
        std::vector<std::unique_ptr<Group>>& siblings = m_open.back().group->groups;
        m_held -= std::min(m_held, groupBytes);
        std::unique_ptr<Group> taken = std::move(siblings.back());
        siblings.pop_back();
        Keep(std::move(taken));
        Tell();
    }

    // A taken group's storage stays for the next group: the room of its keys, their characters
    // and its arrays, and the room of its small arrays' fields, so that a load of many small
    // groups does not allocate them again for each. What is kept is counted as held while it
    // waits.
    void Keep(std::unique_ptr<Group> group)
    {
        if (Keys* keys = group->keys.get()) {
            for (Array& array : keys->arrays)
                KeepFields(std::move(array.values));
            keys->arrays.clear();
            keys->keys.clear();
            if (HeapBytesOf(keys->chars) > kKeptChars)
                keys->chars = Chars();
            else
                keys->chars.size = 0;
        }
        group->groups.clear();
        group->name = std::string();
        group->hasName = false;
        if (m_spare)
            m_held -= std::min(m_held, m_spareBytes);
        m_spare = std::move(group);
        m_spareBytes = HeapBytes(sizeof(Group)) + Room(*m_spare);
        m_held += m_spareBytes;
    }

    // What an emptied group's storage holds beyond the group itself.
    static std::size_t Room(const Group& group)
    {
        return HeapBytesOf(group.groups) + (group.keys ? heldBy(*group.keys) : 0);
    }

    // A group to fill: the kept one or a new one; room is what the kept one's storage holds
    // beyond the group itself, which counts again once the group stands in the document.
    std::unique_ptr<Group> Spare(std::size_t& room)
    {
        room = 0;
        if (!m_spare)
            return std::make_unique<Group>();
        m_held -= std::min(m_held, m_spareBytes);
        m_spareBytes = 0;
        room = Room(*m_spare);
        return std::move(m_spare);
    }

    // The room of a small array's fields, emptied, for the next array of a taken group (a few
    // are kept); a larger one goes.
    void KeepFields(std::vector<double> values)
    {
        if (values.capacity() == 0 || values.capacity() > kKeptFields || m_spareFields.size() >= kSpareFields)
            return;
        values.clear();
        m_held += HeapBytesOf(values);
        m_spareFields.push_back(std::move(values));
    }

    // The fields of the open array key.
    Array& OpenArray() { return m_keyGroup->arrays[m_key->array - 1]; }

    XMLReadModul& m_reader;
    XMLReadModul::Impl& m_impl;
    ReadSource& m_source;
    std::unique_ptr<xmlParserCtxt, CtxtDeleter> m_ctxt;
    LayoutNames m_names;
    std::unique_ptr<Group> m_root;
    std::vector<Open> m_open;
    std::vector<XMLReadModul::Impl::Frame> m_takerFrames; // see End
    static constexpr std::size_t kSpareFields = 8;  // kept rooms of fields
    static constexpr std::size_t kKeptFields = 512; // the most fields whose room is kept
    static constexpr std::size_t kKeptChars = std::size_t{1} << 16; // the most room of characters kept
    static constexpr std::size_t kFirstChars = 32; // a group's first room for characters
    static constexpr std::size_t kMeasuredValues = 256; // values longer in all are measured first
    std::unique_ptr<Group> m_spare; // see Keep
    std::size_t m_spareBytes = 0;   // what it holds
    std::vector<std::vector<double>> m_spareFields; // see KeepFields
    Key* m_key = nullptr;   // the key element open directly in a group
    Keys* m_keyGroup = nullptr; // its group's keys
    int m_keyDepth = 0;     // its element depth; 0 when none is open
    int m_depth = 0;        // open elements
    int m_groupDepth = 0;   // open groups
    std::string m_text;     // an array field cut at the end of a text
    // What m_text reads as, while it holds the field as it was read (Field's value and kind).
    struct {
        double value = 0;
        bool number = false;
        bool read = false;
    } m_cut;
    std::string m_carry;    // a character cut at the end of a block
    std::string m_head;     // the first bytes, until the rule for the encoding is known
    bool m_decided = false; // whether it is known
    bool m_utf8 = true;
    bool m_ended = false;   // the source's blocks are all read
    std::string_view m_out; // bytes read that the parser has not been given yet
    std::string m_own;      // where they stand when they are no block of the source
    std::uint64_t m_read = 0;
    std::uint64_t m_handed = 0; // bytes given to the parser
    std::uint64_t m_told = 0;   // m_handed when the source was told last
    std::size_t m_held = 0;
    bool m_stopped = false;
    bool m_dtdSeen = false;
    bool m_tooDeep = false;
    std::exception_ptr m_error;
};

// The blocks of a regular file, or of a document in memory, under a watch.
class WatchedSource : public ReadSource {
public:
    explicit WatchedSource(const ReadWatch& watch)
        : m_watch(watch)
    {
    }
    bool Step(std::uint64_t bytesRead, std::uint64_t bytesHeld) override
    {
        return !m_watch || m_watch(bytesRead, bytesHeld);
    }

private:
    const ReadWatch& m_watch;
};

class FileSource : public WatchedSource {
public:
    FileSource(const std::string& path, const ReadWatch& watch)
        : WatchedSource(watch)
        , m_path(path)
    {
        // A pipe is refused, not waited on.
        platform::FileRefusal refusal = platform::FileRefusal::None;
        m_fd = platform::OpenRegularFile(path.c_str(), &refusal);
        if (m_fd < 0 && refusal == platform::FileRefusal::NotRegular)
            fail(path, errno == EISDIR ? "it is a folder" : "it is not a regular file");
        if (m_fd < 0)
            fail(path, std::strerror(errno));
        struct stat st {};
        if (::fstat(m_fd, &st) == 0 && st.st_size > 0)
            m_size = static_cast<std::uint64_t>(st.st_size);
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    ~FileSource() override { ::close(m_fd); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::string_view Next() override
    {
        if (!m_block)
            m_block = std::make_unique<char[]>(kBlock);
        ssize_t n = 0;
        do
            n = ::read(m_fd, m_block.get(), kBlock);
        while (n < 0 && errno == EINTR);
        if (n < 0)
            fail(m_path, std::strerror(errno));
        return {m_block.get(), static_cast<std::size_t>(n)};
    }
    std::uint64_t Size() const override { return m_size; }

private:
    static constexpr std::size_t kBlock = std::size_t{1} << 20;
    std::string m_path;
    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::unique_ptr<char[]> m_block;
};

class MemorySource : public WatchedSource {
public:
    MemorySource(std::string_view data, const ReadWatch& watch)
        : WatchedSource(watch)
        , m_data(data)
    {
    }
    std::string_view Next() override
    {
        const std::string_view block = m_data.substr(0, std::min(m_data.size(), kBlock));
        m_data.remove_prefix(block.size());
        return block;
    }
    std::uint64_t Size() const override { return m_size; }

private:
    static constexpr std::size_t kBlock = std::size_t{1} << 20;
    std::string_view m_data;
    std::uint64_t m_size = m_data.size();
};

} // namespace

XMLReadModul::XMLReadModul()
    : m_impl(std::make_unique<Impl>())
{
}

XMLReadModul::~XMLReadModul() = default;

void XMLReadModul::readFromSource(ReadSource& source, const std::string& name)
{
    // The document read before stays until the new one is whole.
    Parse parse(*this, *m_impl, source);
    parse.Run(name);
    const std::size_t held = parse.Held();
    m_impl->install(parse.TakeRoot(), held);
}

void XMLReadModul::readFromFile(const std::string& path)
{
    readFromFile(path, ReadWatch());
}

void XMLReadModul::readFromFile(const std::string& path, const ReadWatch& watch)
{
    FileSource source(path, watch);
    readFromSource(source, path);
}

void XMLReadModul::readFromMemory(std::string_view data, const std::string& name)
{
    readFromMemory(data, name, ReadWatch());
}

void XMLReadModul::readFromMemory(std::string_view data, const std::string& name, const ReadWatch& watch)
{
    MemorySource source(data, watch);
    readFromSource(source, name);
}

void XMLReadModul::takeGroups(std::vector<std::string> path, std::function<bool(XMLReadModul&)> take)
{
    // One bit per taker in each open group.
    if (m_impl->takers.size() >= 32)
        throw std::length_error("too many group takers");
    for (std::string& name : path) {
        std::string scratch;
        name = std::string(detail::toDocumentForm(name, scratch));
    }
    m_impl->takers.push_back(Impl::Taker{std::move(path), std::move(take)});
}

bool XMLReadModul::enterGroup(const std::string& name)
{
    Impl& d = *m_impl;
    if (d.frames.empty())
        return false;
    Group& here = *d.frames.back().group;
    const std::size_t at = d.groupFrom(here, 0, name);
    if (at == std::string::npos)
        return false;
    d.enter(here.groups[at].get());
    return true;
}

bool XMLReadModul::enterFirstGroup(const std::string& name)
{
    Impl& d = *m_impl;
    if (d.frames.empty())
        return false;
    Group& here = *d.frames.back().group;
    const std::size_t at = d.groupFrom(here, 0, name);
    if (at == std::string::npos)
        return false;
    d.frames.back().walkName = name;
    d.frames.back().walkPos = at + 1;
    d.enter(here.groups[at].get());
    return true;
}

bool XMLReadModul::enterNextGroup()
{
    Impl& d = *m_impl;
    if (d.frames.empty() || d.frames.back().walkPos == 0)
        return false;
    Impl::Frame& frame = d.frames.back();
    const std::size_t at = d.groupFrom(*frame.group, frame.walkPos, frame.walkName);
    if (at == std::string::npos)
        return false;
    frame.walkPos = at + 1;
    d.enter(frame.group->groups[at].get());
    return true;
}

bool XMLReadModul::enterUnclaimedGroup(const std::string& name)
{
    Impl& d = *m_impl;
    if (d.frames.empty())
        return false;
    Group& parent = *d.frames.back().group;
    std::size_t& last = d.claims[&parent][name];
    const std::size_t at = d.groupFrom(parent, last, name);
    if (at == std::string::npos)
        return false;
    last = at + 1;
    d.enter(parent.groups[at].get());
    return true;
}

std::vector<std::string> XMLReadModul::unclaimedGroups()
{
    Impl& d = *m_impl;
    std::vector<std::string> names;
    if (d.frames.empty())
        return names;
    const Group& parent = *d.frames.back().group;
    // Per name as it stands in the document: the groups up to the one claimed last are
    // claimed (claims go in document order), later ones are not.
    std::unordered_map<std::string, std::size_t> claimedUpTo;
    if (const auto claims = d.claims.find(&parent); claims != d.claims.end())
        for (const auto& [name, last] : claims->second)
            if (last != 0)
                claimedUpTo.emplace(std::string(detail::toDocumentForm(name, d.scratch)), last);
    for (std::size_t i = 0; i < parent.groups.size(); ++i) {
        const std::string& name = parent.groups[i]->name;
        const auto claimed = claimedUpTo.find(name);
        if (claimed == claimedUpTo.end() || i + 1 > claimed->second)
            names.push_back(detail::fromDocumentForm(name));
    }
    return names;
}

bool XMLReadModul::leaveGroup()
{
    Impl& d = *m_impl;
    if (d.frames.size() <= 1)
        return false;
    d.frames.pop_back();
    return true;
}

bool XMLReadModul::readString(std::string_view key, std::string& value)
{
    const KeyIn k = m_impl->findKey(key, Tag::String);
    if (!k)
        return false;
    value = detail::fromDocumentForm(k.text());
    return true;
}

bool XMLReadModul::readString(std::string_view key, std::string& comment, std::string& value)
{
    const KeyIn k = m_impl->findKey(key, Tag::String);
    if (!k)
        return false;
    std::string text = detail::fromDocumentForm(k.text());
    comment = k.comment();
    value = std::move(text);
    return true;
}

bool XMLReadModul::readInt(std::string_view key, std::string& comment, int& value)
{
    return m_impl->readNumber(Tag::Int, key, comment, value);
}

bool XMLReadModul::readInt(std::string_view key, std::string& comment, int& value, int& min, int& max)
{
    const KeyIn k = m_impl->findKey(key, Tag::Int);
    if (!k)
        return false;
    const auto v = parseNumber<int>(k.text());
    std::optional<int> lo;
    std::optional<int> hi;
    if (const auto a = k.attribute(Attribute::Min); a && !(lo = parseNumber<int>(*a)))
        return false;
    if (const auto a = k.attribute(Attribute::Max); a && !(hi = parseNumber<int>(*a)))
        return false;
    if (!v)
        return false;
    comment = k.comment();
    value = *v;
    if (lo)
        min = *lo;
    if (hi)
        max = *hi;
    return true;
}

bool XMLReadModul::readDouble(std::string_view key, std::string& comment, double& value)
{
    return m_impl->readNumber(Tag::Double, key, comment, value);
}

bool XMLReadModul::read1DDoubleArray(std::string_view key, std::string& comment, double*& values, int& count)
{
    values = nullptr;
    count = 0;
    const KeyIn k = m_impl->numbers(key);
    if (!k)
        return false;
    const std::vector<double>& read = k.array()->values;
    values = new double[read.size()];
    std::copy(read.begin(), read.end(), values);
    count = static_cast<int>(read.size());
    comment = k.comment();
    return true;
}

bool XMLReadModul::read1DDoubleArray(std::string_view key, std::string& comment, std::vector<double>& values)
{
    const KeyIn k = m_impl->numbers(key);
    if (!k)
        return false;
    values = k.array()->values;
    comment = k.comment();
    return true;
}

bool XMLReadModul::read1DDoubleArrayFields(std::string_view key, std::vector<double>& values)
{
    return read1DDoubleArrayFields(key, values, ArrayWatch());
}

bool XMLReadModul::read1DDoubleArrayFields(std::string_view key, std::vector<double>& values,
                                           const ArrayWatch& watch)
{
    values.clear();
    const KeyIn k = m_impl->findKey(key, Tag::Doubles);
    if (!k || !k.array())
        return false;
    const Array& array = *k.array();
    if (watch && !watch(array.textBytes, array.textBytes)) {
        values = std::vector<double>();
        return false;
    }
    values = array.values;
    return true;
}

bool XMLReadModul::viewArrayFields(std::string_view key, std::span<const double>& values)
{
    values = {};
    const KeyIn k = m_impl->findKey(key, Tag::Doubles);
    if (!k || !k.array())
        return false;
    values = k.array()->values;
    return true;
}

bool XMLReadModul::countArrayFields(std::string_view key, std::size_t& count)
{
    count = 0;
    const KeyIn k = m_impl->findKey(key, Tag::Doubles);
    if (!k || !k.array())
        return false;
    count = k.array()->values.size();
    return true;
}

std::uint64_t XMLReadModul::groupBytes() const
{
    return m_impl->frames.empty() ? 0 : heldBy(*m_impl->frames.back().group);
}

} // namespace ns_xandril

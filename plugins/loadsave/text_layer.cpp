/*
 * Text-reading helpers for the text loaders. LineReader pulls blocks from a calc::LoadStream one
 * at a time and cuts them into lines, handing out views into the block. It copies only lines that
 * cross a block end, taking the copy's memory from the load's budget and giving it back.
 * SeparatorSet and the number helpers split and read fields. The remaining functions trim text,
 * pick the decimal mark and form object names and paths under the tree's ':' rule.
 */
#include "text_layer.h"

#include "core/load_stream.h"
#include "core/number_text.h"

#include <xandril/xandril.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace loadsave {

LineReader::LineReader(calc::LoadStream& load)
    : m_load(load)
{
}

// Returns the bytes still counted for the carry copy to the load's budget.
LineReader::~LineReader() { m_load.Give(static_cast<double>(m_carryCounted)); }

bool LineReader::Fill()
{
    // Adds the size of the block being left, so Taken stays an offset into the file.
    m_blockStart += m_block.size();
    m_block = m_load.Next();
    m_pos = m_nextLf = m_nextCr = 0;
    if (!m_started && !m_block.empty()) {
        m_started = true;
        // Only the first non-empty block is checked, so a byte order mark later in the file stays
        // text.
        if (m_block.substr(0, 3) == "\xEF\xBB\xBF")
            m_pos = m_nextLf = m_nextCr = 3;
    }
    return !m_block.empty();
}

bool LineReader::Carry(std::string_view piece)
{
    const std::size_t size = m_carry.size() + piece.size();
    if (size > m_carry.capacity()) {
        // Capacity at least doubles: with capacity 100, growing to 130 reserves 200, so a long
        // line is not counted again for every piece.
        const std::size_t capacity = std::max(size, 2 * m_carry.capacity());
        const std::size_t counted = calc::HeapBytes(capacity + 1);
        // The new amount is taken before the reserve and the old one given back after it, so a
        // refusal leaves the carry and its count unchanged.
        if (!m_load.Take(static_cast<double>(counted)))
            return false;
        m_carry.reserve(capacity);
        m_load.Give(static_cast<double>(m_carryCounted));
        m_carryCounted = counted;
    }
    m_carry.append(piece);
    return true;
}

std::size_t LineReader::NextOf(char c, std::size_t& cached) const
{
    // The cached hit is reused while it is still ahead of the read position. It is searched again
    // once the position has passed it, or when it sits on the position without the wanted byte, as
    // after Fill resets both to the block start.
    if (cached < m_pos || (cached == m_pos && cached < m_block.size() && m_block[cached] != c)) {
        const void* hit = std::memchr(m_block.data() + m_pos, c, m_block.size() - m_pos);
        cached = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - m_block.data()) : m_block.size();
    }
    return cached;
}

bool LineReader::Next(std::string_view& line)
{
    line = {};
    // Poll runs once per line, so each line is a point where the load can stop.
    if (!m_load.Poll())
        return false;
    bool carried = false;
    // Clearing the carry ends the life of a line that the previous call handed out from it.
    m_carry.clear();
    for (;;) {
        if (m_pos >= m_block.size()) {
            if (!Fill()) {
                // A last line without a line end counts, unless the file could not be read whole.
                if (!carried || m_load.Stopped() != calc::LoadStream::Stop::None || m_load.ReadFailed())
                    return false;
                line = m_carry;
                ++m_number;
                return true;
            }
            continue;
        }
        // The nearer of LF and CR ends the line; the block size means neither is left in this
        // block.
        const std::size_t end = std::min(NextOf('\n', m_nextLf), NextOf('\r', m_nextCr));
        const std::string_view piece = m_block.substr(m_pos, end - m_pos);
        // A CR on the block's last byte may be the first half of a CR LF split across blocks, so
        // the line is carried and the next block is looked at.
        if (end == m_block.size() || (m_block[end] == '\r' && end + 1 == m_block.size())) {
            // The line goes on in the next block, or its CR may be followed by the next
            // block's LF: its text is copied before the block is left.
            if (!Carry(piece))
                return false;
            carried = true;
            m_pos = m_block.size();
            if (end == m_block.size())
                continue;
            // Fill resets the position to 0, so a leading LF moves it to 1, and the split CR LF
            // counts as one line end.
            if (Fill() && m_block.front() == '\n')
                m_pos = m_nextLf = m_nextCr = m_pos + 1;
            // A stop or read error while fetching that block ends reading even though the line is
            // complete.
            if (m_load.Stopped() != calc::LoadStream::Stop::None || m_load.ReadFailed())
                return false;
        } else {
            // Here end + 1 lies inside the block, because a CR on the last byte took the branch
            // above. CR LF skips two bytes, a lone CR or LF one.
            m_pos = end + (m_block[end] == '\r' && m_block[end + 1] == '\n' ? 2 : 1);
            if (carried && !Carry(piece))
                return false;
            if (!carried) {
                line = piece;
                ++m_number;
                return true;
            }
        }
        // Reached for a carried line: either one whose split CR was handled above, or one finished
        // in this block after its earlier pieces were copied.
        line = m_carry;
        ++m_number;
        return true;
    }
}

bool LineReader::NextNonBlank(std::string_view& line, bool stripLeading)
{
    while (Next(line)) {
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos)
            continue;
        if (stripLeading)
            line.remove_prefix(first);
        return true;
    }
    line = {};
    return false;
}

SeparatorSet::SeparatorSet(std::string_view separators)
{
    for (const char c : separators)
        m_table[static_cast<unsigned char>(c)] = true;
    // A text of one repeated character, such as ";" or ";;", uses the single-character path in
    // Find.
    if (separators.find_first_not_of(separators.front()) == std::string_view::npos && !separators.empty()) {
        m_isSingle = true;
        m_single = separators.front();
    }
}

std::size_t SeparatorSet::Find(std::string_view text, std::size_t from) const
{
    if (from >= text.size())
        return std::string_view::npos;
    if (m_isSingle) {
        // Fields are short: a plain loop beats a call for the first few characters.
        const std::size_t near = std::min(text.size(), from + 32);
        for (std::size_t i = from; i < near; ++i) {
            if (text[i] == m_single)
                return i;
        }
        // When the text ends inside the near window, nothing is left for memchr.
        if (near == text.size())
            return std::string_view::npos;
        const void* hit = std::memchr(text.data() + near, m_single, text.size() - near);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) : std::string_view::npos;
    }
    // With several separator characters, each byte is checked against the table.
    for (std::size_t i = from; i < text.size(); ++i) {
        if (Contains(text[i]))
            return i;
    }
    return std::string_view::npos;
}

std::optional<double> parseWholeDouble(std::string_view text, char mark)
{
    // Blank text gives nothing without asking the number rule, and any cause other than None from
    // ReadField also gives nothing.
    if (trimBlanks(text).empty())
        return std::nullopt;
    const number_text::FieldValue read = number_text::ReadField(text, mark);
    if (read.cause != number_text::FieldCause::None)
        return std::nullopt;
    return read.value;
}

int parseIntPrefix(std::string_view text)
{
    // Starts at 0; the result is what ToInt leaves in it.
    int value = 0;
    number_text::ToInt(text, value);
    return value;
}

char decimalMarkOf(std::string_view text)
{
    // Example: "1,5 2,5" gives ',', while "1.5" and "15" give '.'.
    return text.find(',') != std::string_view::npos ? ',' : '.';
}

bool holdsDecimalMark(std::string_view text)
{
    return text.find_first_of(".,") != std::string_view::npos;
}

std::string decodeName(std::string_view bytes)
{
    return ns_xandril::TextToUtf8(bytes);
}

std::string_view trimBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string_view skipLeadingBlanks(std::string_view text)
{
    // Only blanks are skipped here, not tabs.
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string groupFromFileName(const std::string& path)
{
    std::string_view name = path;
    // Only '/' splits folders, and the dot search then runs on the last part alone.
    const std::size_t slash = name.rfind('/');
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos)
        name = name.substr(0, dot);
    // The '!' cut comes first: "a?b!c" gives "c", since nothing is left to cut at '?'.
    if (const std::size_t bang = name.find('!'); bang != std::string_view::npos)
        name.remove_prefix(bang + 1);
    if (const std::size_t question = name.find('?'); question != std::string_view::npos)
        name.remove_prefix(question + 1);
    return decodeName(trimBlanks(name));
}

std::string cleanSeparator(const std::string& text)
{
    // Example: " ;\t, " trims to ";\t," and keeps the tab. A text of only blanks, tabs, CR or LF
    // trims to empty and gives an empty separator.
    const std::string_view trimmed = trimBlanks(text);
    if (trimmed.empty())
        return {};
    std::string separator;
    for (const char c : trimmed) {
        if (c != ' ')
            separator += c;
    }
    return separator.empty() ? std::string(" ") : separator;
}

char decimalMarkOf(std::string_view text, const SeparatorSet& separators)
{
    // Example: separators ",;" give '.', even for a text holding commas.
    return separators.Contains(',') ? '.' : decimalMarkOf(text);
}

bool isRefusedSeparator(const std::string& separator)
{
    return separator == "." || separator == ",";
}

bool isWhitespaceSeparator(const std::string& separator)
{
    return separator.empty() || separator == " ";
}

std::string generatedName(const std::string& base, int counter)
{
    return base + std::to_string(counter);
}

namespace {

// The path rule, applied until the path is valid: runs of ":" collapsed, every leading and
// trailing ":" removed.
std::string TidyPath(std::string_view path)
{
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        // Example: "::a::b:" gives "a:b". Leading and repeated colons are skipped, and a last one
        // is dropped below.
        if (c == ':' && (out.empty() || out.back() == ':'))
            continue;
        out += c;
    }
    if (!out.empty() && out.back() == ':')
        out.pop_back();
    return out;
}

} // namespace

std::string objectPath(const std::string& group, const std::string& leaf)
{
    const std::string tidyLeaf = TidyPath(leaf);
    // A leaf of colons only, such as ":::", tidies to empty and gives an empty path. An empty
    // group leaves the leaf alone.
    if (tidyLeaf.empty())
        return {};
    const std::string tidyGroup = TidyPath(group);
    return tidyGroup.empty() ? tidyLeaf : tidyGroup + ":" + tidyLeaf;
}

std::string generatedPath(const std::string& group, const std::string& base, const char* defaultBase, int counter)
{
    // Example: group "G", an empty base with defaultBase "S", and counter 3 give "G:S3".
    return objectPath(group, generatedName(base.empty() ? defaultBase : base, counter));
}

} // namespace loadsave

#include "column_text.h"

#include "messages.h"
#include "text_layer.h"

#include "core/load_stream.h"
#include "core/number_text.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>

namespace loadsave {

namespace {

// x = wavelength × factor; false when that lies beyond the doubles.
bool ScaledWavelength(double wavelength, double factor, double& x)
{
    x = wavelength * factor;
    return std::isfinite(x);
}

// Data rows waiting to be added: the x of each row, its values, and how many it has (the
// spectra after those lack a value in that row).
class PointBlock {
public:
    // At most rows rows (the rows expected), at most 8192 values in all (within the
    // processor's cache).
    PointBlock(std::size_t columns, std::size_t rows)
        : m_columns(columns)
        , m_capacity(std::clamp<std::size_t>(rows, 1, std::max<std::size_t>(1, 8192 / columns)))
    {
        m_values.resize(m_capacity * m_columns);
        m_xs.reserve(m_capacity);
        m_filled.reserve(m_capacity);
        m_points.reserve(m_capacity);
    }

    // Room for the values of the next row.
    double* NextRow() { return m_values.data() + m_xs.size() * m_columns; }
    // Takes the next row: its x and how many of its values are filled.
    void EndRow(double x, std::size_t filled)
    {
        m_xs.push_back(x);
        m_filled.push_back(filled);
    }
    bool Full() const { return m_xs.size() == m_capacity; }
    // What the block holds on the heap.
    std::size_t HeapBytes() const
    {
        return calc::HeapBytesOf(m_values) + calc::HeapBytesOf(m_xs) + calc::HeapBytesOf(m_filled) +
               calc::HeapBytesOf(m_points);
    }

    void FlushTo(std::vector<std::unique_ptr<Spectrum>>& spectra)
    {
        for (std::size_t s = 0; s < m_columns; ++s) {
            m_points.clear();
            for (std::size_t row = 0; row < m_xs.size(); ++row) {
                if (s < m_filled[row])
                    m_points.emplace_back(m_xs[row], m_values[row * m_columns + s]);
            }
            spectra[s]->AddPoints(m_points.data(), m_points.size());
        }
        m_xs.clear();
        m_filled.clear();
    }

private:
    std::size_t m_columns;
    std::size_t m_capacity;
    std::vector<double> m_values;
    std::vector<double> m_xs;
    std::vector<std::size_t> m_filled;
    std::vector<SPoint> m_points;
};

// Reads a data row whose fields are all plain decimals (scanPlainDecimal) in one pass over the
// line, with the same fields, counts and values as the general rule (forEachField and
// ColumnParser::ValueOf). sep is the single separator character, or 0 for whitespace mode; blanks may
// pad a field. False when some field needs the general rule: the row is then read again by it.
bool ReadPlainRow(std::string_view line, char sep, char mark, double& x, double* values, std::size_t count,
                  std::size_t& filled)
{
    const char* p = line.data();
    const char* const end = p + line.size();
    const auto isGap = [](char c) { return c == ' '; };
    const auto isSep = [sep](char c) { return sep ? c == sep : c == ' '; };
    filled = 0;
    // x: the text up to the first separator.
    while (p < end && *p == ' ')
        ++p;
    p = scanPlainDecimal(p, end, mark, x);
    if (!p)
        return false;
    if (sep) {
        while (p < end && *p == ' ')
            ++p;
    }
    if (p == end)
        return true;
    if (!isSep(*p))
        return false;
    ++p;
    while (filled < count) {
        while (p < end && isGap(*p))
            ++p;
        // Blanks after the last separator are no field.
        if (p == end)
            return true;
        // An empty field (between two separators) is 0.
        if (sep && *p == sep) {
            values[filled++] = 0;
            ++p;
            continue;
        }
        double v;
        p = scanPlainDecimal(p, end, mark, v);
        if (!p)
            return false;
        if (sep) {
            while (p < end && *p == ' ')
                ++p;
        }
        if (p != end && !isSep(*p))
            return false;
        values[filled++] = v;
        if (p == end)
            return true;
        ++p;
    }
    return true;
}

// The names of a name line: the fields after its first separator, by position, counted with
// the load's budget as they are made (counted: the bytes of their texts); false when it
// refuses them or the load stopped.
bool NamesOf(std::string_view line, const SeparatorSet& separators, std::size_t firstSeparator,
             calc::LoadStream& load, std::vector<std::string>& names, std::size_t& counted)
{
    std::size_t pos = firstSeparator + 1;
    for (;;) {
        const std::size_t next = separators.Find(line, pos);
        if (!load.Poll() || !calc::ReserveOneMore(load, names))
            return false;
        names.push_back(decodeName(trimBlanks(line.substr(pos, next == std::string_view::npos ? next : next - pos))));
        const std::size_t name = calc::HeapBytesOf(names.back());
        if (!load.Take(static_cast<double>(name)))
            return false;
        counted += name;
        if (next == std::string_view::npos)
            return true;
        pos = next + 1;
    }
}

// What a spectrum holds beside its points: itself, its name and its place in the tree.
std::size_t SpectrumBytes(const Spectrum& spectrum)
{
    return SpectrumHeapBytes(spectrum.GetName(), spectrum.GetComment().size(), 0);
}

// The room of rows points in a spectrum.
double PointBytes(std::size_t rows)
{
    return static_cast<double>(calc::HeapBytes(rows * sizeof(SPoint)));
}

// One pass over a column text: the head (name line, first data line), then the rows. The
// spectra are made with room for the rows the file's size lets expect, and that room grows
// by what the rest of the file lets expect; every block is counted before it is allocated.
class ColumnParser {
public:
    ColumnParser(LineReader& lines, calc::LoadStream& load, const ColumnSettings& settings)
        : m_lines(lines)
        , m_load(load)
        , m_settings(settings)
        , m_whitespace(isWhitespaceSeparator(settings.separator))
        , m_separators(m_whitespace ? std::string_view(" ") : std::string_view(settings.separator))
    {
    }

    ~ColumnParser() { ForgetNames(); }

    bool Parse(ColumnSpectra& out, ColumnFault& fault)
    {
        const bool parsed = ReadHead(fault) && StartSpectra(out.spectra, fault) && ReadRows(out, fault);
        // A load that stopped or a file that could not be read to its end refuses the text,
        // whatever was made of it.
        if (m_load.Stopped() != calc::LoadStream::Stop::None) {
            fault = ColumnFault{};
            fault.stopped = true;
            return false;
        }
        if (m_load.ReadFailed()) {
            fault = ColumnFault{};
            fault.error = msg::kFileMaybeOpen;
            fault.readFailed = true;
            return false;
        }
        return parsed;
    }

private:
    // The next line: blank lines are passed over; with a separator, leading blanks and tabs
    // vanish as well (in whitespace mode a leading blank makes an empty first field).
    std::string_view Advance()
    {
        m_lines.NextNonBlank(m_line, !m_whitespace);
        return m_line;
    }

    static bool Fail(ColumnFault& fault, const char* error)
    {
        fault.error = error;
        return false;
    }

    // A value is read by the one number rule with the decimal mark of the first data line ("."
    // when "," separates fields): a field that is not one number as a whole fails the load,
    // naming the line, instead of loading a silently cut number; so does a number beyond the
    // doubles.
    double ValueOf(std::string_view field)
    {
        const number_text::FieldValue read = number_text::ReadField(field, m_mark);
        if (read.cause == number_text::FieldCause::None)
            return read.value;
        NoteBadField(field, read.cause);
        return 0.0;
    }

    void NoteBadField(std::string_view field, number_text::FieldCause cause)
    {
        if (m_badField.empty()) {
            m_badField = field;
            m_badCause = cause;
        }
    }

    // The x of a row from its wavelength field; a product beyond the doubles refuses the file,
    // naming the wavelength.
    double XOf(double wavelength, std::string_view field)
    {
        double x = 0.0;
        if (!ScaledWavelength(wavelength, m_settings.factor, x))
            NoteBadField(field, number_text::FieldCause::OutOfRange);
        return x;
    }

    // The fault of the first unreadable value, in the current line.
    bool RefuseBadValue(ColumnFault& fault) const
    {
        fault.line = m_lines.Number();
        fault.field = number_text::ShownField(m_badField);
        fault.cause = m_badCause;
        return false;
    }

    // The first field of a line of the head, read by the one number rule with the decimal mark
    // of its line: the wavelength, or 0 for a name line (a field that is empty, 0, or that does
    // not start as a number). A field that starts as a number and is not one as a whole is
    // noted as the line's fault, never read as its start.
    double HeadWavelength()
    {
        const std::string_view field = m_line.substr(0, m_firstSeparator);
        const char mark = decimalMarkOf(m_line, m_separators);
        const number_text::FieldValue read = number_text::ReadField(field, mark);
        if (read.cause == number_text::FieldCause::None)
            return read.value;
        if (number_text::StartsAsNumber(field, mark))
            NoteBadField(field, read.cause);
        return 0;
    }

    // The optional name line and the first data line, which sets the decimal mark; the
    // current line is then the first data line.
    bool ReadHead(ColumnFault& fault)
    {
        m_lines.Next(m_line);
        if (m_line.empty())
            return Fail(fault, msg::kFileMaybeOpen);
        m_firstSeparator = m_separators.Find(m_line);
        if (m_firstSeparator == std::string_view::npos)
            return Fail(fault, msg::kSeparatorNotUsedSpectra);
        if (m_settings.useNames) {
            if (!NamesOf(m_line, m_separators, m_firstSeparator, m_load, m_names, m_namesCounted))
                return false;
            Advance();
            m_firstSeparator = m_separators.Find(m_line);
        }
        // A first field that reads as 0 (empty, 0, or no number at all) marks a name line.
        m_wavelength = HeadWavelength();
        if (m_wavelength == 0 && m_badField.empty()) {
            Advance();
            m_firstSeparator = m_separators.Find(m_line);
            m_wavelength = HeadWavelength();
            if (m_wavelength == 0 && m_badField.empty())
                return Fail(fault, msg::kDataLineUnreadable);
        }
        if (!m_badField.empty())
            return RefuseBadValue(fault);
        m_mark = decimalMarkOf(m_line, m_separators);
        return true;
    }

    // The path of spectrum i: the name line's name by position, else a generated one.
    std::string PathOf(std::size_t i) const
    {
        std::string path;
        if (i < m_names.size())
            path = objectPath(m_settings.group, m_names[i]);
        if (path.empty())
            path = generatedPath(m_settings.group, m_settings.baseName, "Spec", static_cast<int>(i));
        return path;
    }

    // The names are used up once the spectra are named.
    void ForgetNames()
    {
        m_load.Give(static_cast<double>(m_namesCounted + calc::HeapBytesOf(m_names)));
        m_namesCounted = 0;
        std::vector<std::string>().swap(m_names);
    }

    // The rows to make room for first: rows like the first data line in the rest of the file,
    // at most 16 MiB of points in all (at least one row); the room grows once the rows read
    // show what the rest of the file holds.
    std::size_t FirstRoom(std::size_t count) const
    {
        constexpr std::uint64_t kFirstRoomBytes = std::uint64_t(16) << 20;
        const std::uint64_t size = m_load.Size();
        const std::uint64_t taken = m_lines.Taken();
        const std::uint64_t rest = size > taken ? size - taken : 0;
        const std::uint64_t expected = std::min<std::uint64_t>(
            rest / (m_line.size() + 1), std::max<std::uint64_t>(1, kFirstRoomBytes / (count * sizeof(SPoint))));
        return static_cast<std::size_t>(std::min<std::uint64_t>(expected, INT_MAX - 1));
    }

    // One spectrum per value of the first data line, named, holding that point, with room for
    // the rows expected.
    bool StartSpectra(std::vector<std::unique_ptr<Spectrum>>& spectra, ColumnFault& fault)
    {
        if (m_firstSeparator != std::string_view::npos) {
            const std::string_view values = m_line.substr(m_firstSeparator + 1);
            std::size_t count = 0;
            forEachField(values, m_separators, m_whitespace, [&](std::string_view) {
                ++count;
                return true;
            });
            if (count > 0) {
                m_room = FirstRoom(count) + 1;
                if (!m_load.Take(static_cast<double>(calc::HeapBytes(count * sizeof(spectra.front())))))
                    return false;
                spectra.reserve(count);
            }
            const double x = XOf(m_wavelength, m_line.substr(0, m_firstSeparator));
            bool stopped = false;
            forEachField(values, m_separators, m_whitespace, [&](std::string_view field) {
                // A line of many columns is read field by field: the abort answers within it.
                if (!m_load.Poll() || !m_load.Take(PointBytes(m_room))) {
                    stopped = true;
                    return false;
                }
                auto spectrum = std::make_unique<Spectrum>();
                spectrum->SetName(PathOf(spectra.size()));
                spectrum->SetColor(0);
                spectrum->ReservePoints(static_cast<int>(m_room));
                spectrum->AddPoint(SPoint(x, ValueOf(field)));
                const std::size_t bytes = SpectrumBytes(*spectrum);
                spectra.push_back(std::move(spectrum));
                if (!m_load.Take(static_cast<double>(bytes))) {
                    stopped = true;
                    return false;
                }
                return true;
            });
            ForgetNames();
            if (stopped)
                return false;
        }
        if (spectra.empty())
            return Fail(fault, msg::kDataLineUnreadable);
        if (!m_badField.empty())
            return RefuseBadValue(fault);
        m_dataStart = m_lines.Taken();
        return true;
    }

    // Rows beyond the room made: every spectrum gets room for the rows read and for rows like
    // them in the rest of the file (a quarter of the rows read at least, so that the room
    // grows seldom, but never more than the rest of the file can hold), one spectrum after the
    // other.
    bool Grow(std::vector<std::unique_ptr<Spectrum>>& spectra, std::size_t rows)
    {
        const std::uint64_t size = m_load.Size();
        const std::uint64_t taken = m_lines.Taken();
        const std::uint64_t rest = size > taken ? size - taken : 0;
        const double perRow = std::max(1.0, static_cast<double>(taken - m_dataStart) / static_cast<double>(rows - 1));
        const std::uint64_t like = static_cast<std::uint64_t>(static_cast<double>(rest) / perRow);
        // A row takes two bytes at least: a digit and its line end. A file that grew while it is
        // read has rows beyond its size at the start: a quarter more each time.
        const std::uint64_t more = rest > 0 ? std::min<std::uint64_t>(std::max<std::uint64_t>(like + like / 32, rows / 4), rest / 2)
                                            : taken > size ? rows / 4 : 0;
        const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(INT_MAX, rows + more));
        for (std::unique_ptr<Spectrum>& spectrum : spectra) {
            if (!m_load.Poll() || !m_load.Take(PointBytes(room)))
                return false;
            spectrum->ReservePoints(static_cast<int>(room));
            m_load.Give(PointBytes(m_room));
        }
        m_room = room;
        return true;
    }

    // The data rows after the first one.
    bool ReadRows(ColumnSpectra& out, ColumnFault& fault)
    {
        const std::size_t count = out.spectra.size();
        const std::string& separator = m_settings.separator;
        // Rows are gathered in a block and handed to the spectra one spectrum at a time: adding
        // to a hundred point arrays in turn, row by row, defeats the processor's prefetching.
        PointBlock block(count, m_room);
        if (!m_load.Take(static_cast<double>(block.HeapBytes())))
            return false;
        // Rows of plain decimals are read in one pass when fields are split by blanks or by one
        // character that cannot be part of a number or its padding.
        const bool plainRows = m_whitespace
            || (separator.size() == 1 && std::string_view("0123456789+-.,eE \t").find(separator[0]) == std::string_view::npos);
        const char plainSep = m_whitespace ? '\0' : separator[0];
        std::string_view& line = m_line;
        bool missing = false;
        std::size_t rows = 1; // the first data line is read
        while (!Advance().empty()) {
            std::size_t start = 0;
            while (start < line.size() && m_separators.Contains(line[start]))
                ++start;
            line.remove_prefix(start);
            if (line.empty())
                continue;
            double* values = block.NextRow();
            double x = 0;
            std::size_t k = 0;
            if (!plainRows || !ReadPlainRow(line, plainSep, m_mark, x, values, count, k)) {
                const std::size_t separator = m_separators.Find(line);
                x = ValueOf(line.substr(0, separator));
                k = 0;
                if (separator != std::string_view::npos) {
                    forEachField(line.substr(separator + 1), m_separators, m_whitespace, [&](std::string_view field) {
                        values[k] = ValueOf(field);
                        return ++k < count;
                    });
                }
            }
            block.EndRow(XOf(x, line.substr(0, m_separators.Find(line))), k);
            if (!m_badField.empty())
                return RefuseBadValue(fault);
            missing = missing || k < count;
            if (++rows > m_room && !Grow(out.spectra, rows))
                return false;
            if (block.Full())
                block.FlushTo(out.spectra);
        }
        block.FlushTo(out.spectra);
        m_load.Give(static_cast<double>(block.HeapBytes()));
        out.missing = missing;
        return true;
    }

    LineReader& m_lines;
    calc::LoadStream& m_load;
    const ColumnSettings& m_settings;
    bool m_whitespace;
    SeparatorSet m_separators;
    std::string_view m_line;                 // the current line
    std::size_t m_firstSeparator = 0;        // in the head: the first separator of the current line
    double m_wavelength = 0;                 // the first field of the first data line
    char m_mark = '.';                       // the decimal mark of the first data line
    std::vector<std::string> m_names;        // the names of the name line
    std::size_t m_namesCounted = 0;          // the bytes of their texts, counted
    std::string_view m_badField;             // the first value that is no number
    number_text::FieldCause m_badCause{};    // ... and why
    std::size_t m_room = 0;                  // the rows each spectrum has room for
    std::uint64_t m_dataStart = 0;           // bytes of the file up to the end of the first data line
};

} // namespace

bool ParseColumnText(LineReader& lines, calc::LoadStream& load, const ColumnSettings& settings, ColumnSpectra& out,
                     ColumnFault& fault)
{
    return ColumnParser(lines, load, settings).Parse(out, fault);
}

} // namespace loadsave

#include "column_text.h"

#include "messages.h"
#include "text_layer.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <optional>

namespace loadsave {

namespace {

// 1-based number of the line that starts at line.data() within text (CR LF, LF or CR ends a line).
int LineNumberOf(std::string_view text, std::string_view line)
{
    const std::size_t end = static_cast<std::size_t>(line.data() - text.data());
    int number = 1;
    for (std::size_t i = 0; i < end && i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            ++number;
    }
    return number;
}

// x = wavelength × factor, kept finite.
double ScaledWavelength(double wavelength, double factor)
{
    const double x = wavelength * factor;
    if (std::isnan(x))
        return 0.0;
    if (std::isinf(x))
        return x > 0 ? DBL_MAX : -DBL_MAX;
    return x;
}

// Data rows waiting to be added: the x of each row, its values, and how many it has (the
// spectra after those lack a value in that row).
class PointBlock {
public:
    // At most rows rows (the rows expected), at most 32768 values in all.
    PointBlock(std::size_t columns, std::size_t rows)
        : m_columns(columns)
        , m_capacity(std::clamp<std::size_t>(rows, 1, std::max<std::size_t>(1, 32768 / columns)))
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
// parseField). sep is the single separator character, or 0 for whitespace mode; blanks may
// pad a field. False when some field needs the general rule: the row is then read again by it.
bool ReadPlainRow(std::string_view line, char sep, char mark, double& x, double* values, std::size_t count,
                  std::size_t& filled)
{
    const char* p = line.data();
    const char* const end = p + line.size();
    const auto isGap = [sep](char c) { return sep ? c == ' ' : c == ' ' || c == '\t'; };
    const auto isSep = [sep](char c) { return sep ? c == sep : c == ' ' || c == '\t'; };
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

// The names of a name line: the fields after its first separator, by position.
std::vector<std::string> NamesOf(std::string_view line, const SeparatorSet& separators, std::size_t firstSeparator)
{
    std::vector<std::string> names;
    std::size_t pos = firstSeparator + 1;
    for (;;) {
        const std::size_t next = separators.Find(line, pos);
        names.push_back(decodeName(trimBlanks(line.substr(pos, next == std::string_view::npos ? next : next - pos))));
        if (next == std::string_view::npos)
            break;
        pos = next + 1;
    }
    return names;
}

// One pass over a column text: the head (name line, first data line), then the rows.
class ColumnParser {
public:
    ColumnParser(std::string_view text, const ColumnSettings& settings, const ColumnWatch& watch)
        : m_text(text)
        , m_settings(settings)
        , m_watch(watch)
        , m_whitespace(isWhitespaceSeparator(settings.separator))
        , m_separators(m_whitespace ? std::string_view(" \t") : std::string_view(settings.separator))
        , m_lines(text)
    {
    }

    bool Parse(ColumnSpectra& out, ColumnFault& fault)
    {
        if (!ReadHead(out.names, fault) || !StartSpectra(out.spectra, fault))
            return false;
        const std::optional<std::size_t> expected = ReserveRows(out.spectra);
        if (!expected)
            return Stop(fault);
        return ReadRows(out, *expected, fault);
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

    static bool Stop(ColumnFault& fault)
    {
        fault.stopped = true;
        return false;
    }

    // Counts room for points more points in each of count spectra; false when the watch refuses.
    bool TakePoints(std::size_t count, std::size_t points) const
    {
        return !m_watch.take || m_watch.take(static_cast<double>(count) * static_cast<double>(points) * m_watch.pointBytes);
    }

    // A value is read to its end with the decimal mark of the first data line ("." when ","
    // separates fields); anything left over fails the load, naming the line, instead of
    // loading a silently cut number.
    double ValueOf(std::string_view field)
    {
        if (const std::optional<double> value = parseField(field, m_mark))
            return *value;
        if (m_badField.empty())
            m_badField = field;
        return 0.0;
    }

    // The fault of the first unreadable value, in the current line.
    bool RefuseBadValue(ColumnFault& fault) const
    {
        fault.line = LineNumberOf(m_text, m_line);
        fault.field = std::string(trimBlanks(m_badField.substr(0, std::min<std::size_t>(m_badField.size(), 40))));
        return false;
    }

    // The optional name line and the first data line, which sets the decimal mark; the
    // current line is then the first data line.
    bool ReadHead(std::vector<std::string>& names, ColumnFault& fault)
    {
        m_lines.Next(m_line);
        if (m_line.empty())
            return Fail(fault, msg::kFileMaybeOpen);
        m_firstSeparator = m_separators.Find(m_line);
        if (m_firstSeparator == std::string_view::npos)
            return Fail(fault, msg::kSeparatorNotUsedSpectra);
        if (m_settings.useNames) {
            names = NamesOf(m_line, m_separators, m_firstSeparator);
            Advance();
            m_firstSeparator = m_separators.Find(m_line);
        }
        // The first field is read with "." before the decimal mark is known; 0 marks a name line.
        // A wavelength too large for the doubles is no number, as any value.
        bool overflow = false;
        m_wavelength = parseDoublePrefix(m_line.substr(0, m_firstSeparator), '.', nullptr, &overflow);
        if (m_wavelength == 0) {
            Advance();
            m_firstSeparator = m_separators.Find(m_line);
            m_wavelength = parseDoublePrefix(m_line.substr(0, m_firstSeparator), '.', nullptr, &overflow);
            if (m_wavelength == 0)
                return Fail(fault, msg::kDataLineUnreadable);
        }
        if (overflow) {
            m_badField = m_line.substr(0, m_firstSeparator);
            return RefuseBadValue(fault);
        }
        m_mark = decimalMarkOf(m_line, m_separators);
        return true;
    }

    // One spectrum per value of the first data line, holding that point.
    bool StartSpectra(std::vector<std::unique_ptr<Spectrum>>& spectra, ColumnFault& fault)
    {
        if (m_firstSeparator != std::string_view::npos) {
            if (m_watch.take) {
                std::size_t fields = 0;
                forEachField(m_line.substr(m_firstSeparator + 1), m_separators, m_whitespace, [&](std::string_view) {
                    ++fields;
                    return true;
                });
                if (!m_watch.take(static_cast<double>(fields) * (m_watch.spectrumBytes + m_watch.pointBytes)))
                    return Stop(fault);
            }
            const double x = ScaledWavelength(m_wavelength, m_settings.factor);
            bool stopped = false;
            forEachField(m_line.substr(m_firstSeparator + 1), m_separators, m_whitespace, [&](std::string_view field) {
                // A line of many columns is read field by field: the abort answers within it.
                if (m_watch.at && !m_watch.at(static_cast<std::size_t>(field.data() - m_text.data()))) {
                    stopped = true;
                    return false;
                }
                auto spectrum = std::make_unique<Spectrum>();
                spectrum->AddPoint(SPoint(x, ValueOf(field)));
                spectra.push_back(std::move(spectrum));
                return true;
            });
            if (stopped)
                return Stop(fault);
        }
        if (spectra.empty())
            return Fail(fault, msg::kDataLineUnreadable);
        if (!m_badField.empty())
            return RefuseBadValue(fault);
        return true;
    }

    // Room for the points of lines like the first one in the rest of the text, never more
    // than twice the text's size in memory; the rows expected (counted with the watch:
    // nothing when it refuses them).
    std::optional<std::size_t> ReserveRows(std::vector<std::unique_ptr<Spectrum>>& spectra)
    {
        const std::size_t count = spectra.size();
        const std::size_t rest =
            static_cast<std::size_t>(m_text.data() + m_text.size() - (m_line.data() + m_line.size()));
        const std::size_t expected = std::min(rest / (m_line.size() + 1), 2 * rest / (count * sizeof(SPoint)));
        if (!TakePoints(count, expected))
            return std::nullopt;
        m_roomRows = expected + 1;
        if (expected < static_cast<std::size_t>(INT_MAX)) {
            for (std::unique_ptr<Spectrum>& spectrum : spectra)
                spectrum->ReservePoints(static_cast<int>(expected) + 1);
        }
        return expected;
    }

    // The data rows after the first one.
    bool ReadRows(ColumnSpectra& out, std::size_t expected, ColumnFault& fault)
    {
        const std::size_t count = out.spectra.size();
        const std::string& separator = m_settings.separator;
        // Rows are gathered in a block and handed to the spectra one spectrum at a time: adding
        // to a hundred point arrays in turn, row by row, defeats the processor's prefetching.
        PointBlock block(count, expected + 1);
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
            block.EndRow(ScaledWavelength(x, m_settings.factor), k);
            if (!m_badField.empty())
                return RefuseBadValue(fault);
            missing = missing || k < count;
            if (m_watch.at && !m_watch.at(static_cast<std::size_t>(line.data() - m_text.data())))
                return Stop(fault);
            // Rows beyond the room made grow the spectra's points to twice their rows.
            if (++rows > m_roomRows) {
                const std::size_t grown = 2 * m_roomRows;
                if (!TakePoints(count, grown))
                    return Stop(fault);
                m_roomRows += grown;
            }
            if (block.Full())
                block.FlushTo(out.spectra);
        }
        block.FlushTo(out.spectra);
        out.missing = missing;
        return true;
    }

    std::string_view m_text;
    const ColumnSettings& m_settings;
    const ColumnWatch& m_watch;
    bool m_whitespace;
    SeparatorSet m_separators;
    LineReader m_lines;
    std::string_view m_line;                 // the current line
    std::size_t m_firstSeparator = 0;        // in the head: the first separator of the current line
    double m_wavelength = 0;                 // the first field of the first data line
    char m_mark = '.';                       // the decimal mark of the first data line
    std::string_view m_badField;             // the first value that is no number
    std::size_t m_roomRows = 0;              // the rows counted with the watch
};

} // namespace

bool ParseColumnText(std::string_view text, const ColumnSettings& settings, ColumnSpectra& out, ColumnFault& fault,
                     const ColumnWatch& watch)
{
    return ColumnParser(text, settings, watch).Parse(out, fault);
}

} // namespace loadsave

#pragma once
// The text of the plot script, without the host or the trees: the table of values a script
// holds, its head and its inline series. The module reads the table from the clipboard
// objects and writes the script to the file with progress and abort between the series
// (gnuplot_export_module.cpp).
#include "core/number_text.h"

#include <charconv>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace gnuplot_script {

// count values per row, copied: value t of row i at values[i * count + t].
struct Table {
    int count = 0;
    std::vector<double> values;

    std::size_t rows() const { return count > 0 ? values.size() / static_cast<std::size_t>(count) : 0; }
};

// The init sequence as it stands, a line end, then the plot command of count inline series,
// each "'-' " + style, separated by ", ".
void AppendHead(std::string& out, const std::string& init, const std::string& style, int count);

// Series t: per row "\t<row number>\t", the value as "%16.8f" (a wider value in full) and
// a line end, then "e\n"; spill() after each row lets the caller write the text out in blocks.
// A template, so that the call per row inlines.
template <class Spill>
void AppendSeries(std::string& out, const Table& table, int t, Spill&& spill)
{
    char row[32 + number_text::kFormatFixedSize];
    char number[number_text::kFormatFixedSize];
    constexpr std::size_t kWidth = 16;
    const std::size_t rows = table.rows();
    // Held in locals: the appends could otherwise make the compiler reload them every row.
    const double* const values = table.values.data() + t;
    const std::size_t count = static_cast<std::size_t>(table.count);
    for (std::size_t i = 0; i < rows; ++i) {
        char* end = row;
        *end++ = '\t';
        end = std::to_chars(end, row + 24, i).ptr;
        *end++ = '\t';
        const double value = values[i * count];
        const std::size_t length = static_cast<std::size_t>(number_text::FormatFixed(value, 8, number) - number);
        if (length < kWidth) {
            std::memset(end, ' ', kWidth - length);
            end += kWidth - length;
        }
        std::memcpy(end, number, length);
        end += length;
        *end++ = '\n';
        out.append(row, end);
        spill();
    }
    out += "e\n";
}

} // namespace gnuplot_script

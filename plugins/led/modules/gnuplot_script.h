#pragma once
// The text of the plot script, without the host or the trees: the table of values a script
// holds, its head and its inline series. The module reads the table from the clipboard
// objects and writes the script to the file with progress and abort between the series
// (gnuplot_export_module.cpp).
#include <cstddef>
#include <functional>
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
void AppendSeries(std::string& out, const Table& table, int t, const std::function<void()>& spill);

} // namespace gnuplot_script

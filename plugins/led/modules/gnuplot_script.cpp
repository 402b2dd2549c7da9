#include "modules/gnuplot_script.h"

#include "core/number_text.h"

#include <charconv>
#include <cstring>

namespace gnuplot_script {

void AppendHead(std::string& out, const std::string& init, const std::string& style, int count)
{
    out += init;
    out += "\nplot ";
    for (int t = 0; t < count; ++t) {
        out += "'-' ";
        out += style;
        if (t + 1 < count)
            out += ", ";
    }
    out += '\n';
}

void AppendSeries(std::string& out, const Table& table, int t, const std::function<void()>& spill)
{
    char row[32 + number_text::kFormatFixedSize];
    char number[number_text::kFormatFixedSize];
    constexpr std::size_t kWidth = 16;
    const std::size_t rows = table.rows();
    for (std::size_t i = 0; i < rows; ++i) {
        char* end = row;
        *end++ = '\t';
        end = std::to_chars(end, row + 24, i).ptr;
        *end++ = '\t';
        const double value = table.values[i * static_cast<std::size_t>(table.count) + static_cast<std::size_t>(t)];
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

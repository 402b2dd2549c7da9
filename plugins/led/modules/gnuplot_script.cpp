/*
 * Builds the head of the plot script: the init text, then one plot command naming count inline
 * series.
 */
#include "modules/gnuplot_script.h"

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

} // namespace gnuplot_script

#include "script/script_file.h"

#include "core/load_budget.h"
#include "core/load_progress.h"
#include "core/log_colours.h"
#include "core/module_interface.h"
#include "platform/file_contents.h"

#include <xandril/xandril.h>

#include <algorithm>

namespace script {

namespace {

// Every CR LF, CR and LF as LF.
std::string ToLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Bytes converted at a time between two progress reports.
constexpr std::size_t kPieceBytes = std::size_t(64) << 10;

// Where the piece from start ends, near start + kPieceBytes: before an ASCII byte that does not
// follow a CR, so that no UTF-8 sequence and no CR LF is cut; the end of bytes when there is none.
std::size_t PieceEnd(std::string_view bytes, std::size_t start)
{
    std::size_t end = start + kPieceBytes;
    while (end < bytes.size()
           && (static_cast<unsigned char>(bytes[end]) >= 0x80 || bytes[end - 1] == '\r'))
        ++end;
    return end < bytes.size() ? end : bytes.size();
}

} // namespace

std::string ScriptFromFile(std::string_view bytes)
{
    return ToLf(ns_xandril::TextToUtf8(bytes));
}

std::string ScriptToFile(std::string_view text)
{
    const std::string lf = ToLf(text);
    std::string out;
    out.reserve(lf.size() + lf.size() / 16);
    for (char c : lf) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

bool LoadScriptFile(const std::string& path, std::string& text)
{
    platform::FileBytes bytes;
    if (!bytes.Read(path))
        return false;
    text = ScriptFromFile(bytes.View());
    return true;
}

ScriptRead ReadScriptFile(const std::string& path, std::string& text, ModuleInterface* host)
{
    calc::LoadHolding holding;
    const auto overBudget = [&] {
        if (host)
            host->AddLogColorMessage(kErrorColour,
                                     "Fehler: Skript in Datei '%s' braucht mehr als %.0f MB Speicher - nichts geladen.",
                                     path.c_str(), holding.BudgetMegabytes());
        return ScriptRead::kOverBudget;
    };
    platform::FileBytes bytes;
    if (!bytes.Read(path))
        return ScriptRead::kUnreadable;
    const std::string_view view = bytes.View();
    if (!holding.Take(static_cast<double>(view.size())))
        return overBudget();
    calc::LoadProgress progress(host, view.size());
    // Room for the text as long as the file and a little more (line ends shrink it, Windows-1252
    // bytes grow it); it grows further only when that is not enough.
    const std::size_t room = view.size() + view.size() / 64 + 16;
    if (!holding.Take(static_cast<double>(room)))
        return overBudget();
    std::string read;
    read.reserve(room);
    for (std::size_t start = 0; start < view.size();) {
        const std::size_t end = PieceEnd(view, start);
        const std::string piece = ScriptFromFile(view.substr(start, end - start));
        // A larger block for the text: the old one is given back once the text has moved.
        if (read.size() + piece.size() > read.capacity()) {
            const std::size_t grown = std::max(2 * read.capacity(), read.size() + piece.size());
            if (!holding.Take(static_cast<double>(grown)))
                return overBudget();
            holding.Give(static_cast<double>(read.capacity()));
            read.reserve(grown);
        }
        read += piece;
        start = end;
        if (!progress.At(start)) {
            host->AddLogColorMessage(kHintColour, calc::kLoadAbortedLine, path.c_str());
            return ScriptRead::kAborted;
        }
    }
    progress.Done();
    text = std::move(read);
    return ScriptRead::kRead;
}

bool SaveScriptFile(const std::string& path, std::string_view text)
{
    return platform::ReplaceFileContents(path, ScriptToFile(text));
}

} // namespace script

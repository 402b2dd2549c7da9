#include "script/script_file.h"

#include "script/syntax_rules.h"

#include "core/load_stream.h"
#include "core/log_colours.h"
#include "core/module_interface.h"
#include "platform/file_contents.h"
#include "platform/vformat.h"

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

// Bytes converted at a time: the conversion's own texts stay small enough for the heap's
// ordinary blocks (larger ones would be mapped and unmapped for every piece).
constexpr std::size_t kPieceBytes = std::size_t(16) << 10;

// True when a cut of bytes before position p (0 < p <= size) could split what the conversion
// reads as one: a CR LF, or a UTF-8 sequence whose lead byte stands within the three bytes
// before p and whose continuation goes on at p. At the end of bytes the next byte is not
// known: a CR or a lead byte near the end may split.
bool SplitsAt(std::string_view bytes, std::size_t p)
{
    if (p < bytes.size()) {
        const auto next = static_cast<unsigned char>(bytes[p]);
        if (next == '\n')
            return bytes[p - 1] == '\r';
        if (next < 0x80 || next >= 0xC0)
            return false;
    } else if (bytes[p - 1] == '\r') {
        return true;
    }
    for (std::size_t back = 1; back <= 3 && back <= p; ++back) {
        const auto c = static_cast<unsigned char>(bytes[p - back]);
        if (c < 0x80)
            return false;
        if (c >= 0xC0)
            return (c >= 0xF0 ? 4u : c >= 0xE0 ? 3u : 2u) > back;
    }
    return false;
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
    return ReadScriptFile(path, text, nullptr) == ScriptRead::kRead;
}

ScriptRead ReadScriptFile(const std::string& path, std::string& text, ModuleInterface* host, std::string* reason,
                          const ScriptKeeping& keeping, const ScriptTaking& taking)
{
    calc::LoadStream load(host, path, "Skript", true);
    LongLineFinder longLine;
    const auto ended = [&] {
        if (longLine.Found()) {
            if (host)
                host->AddLogColorMessage(kErrorColour,
                                         "Fehler: Skript in Datei '%s' hat in Zeile %zu mehr als %zu Zeichen - nichts "
                                         "geladen.",
                                         path.c_str(), longLine.Found(), kLongestLine);
            if (reason)
                *reason = platform::Format("Grund: Zeile %zu hat mehr als %zu Zeichen.", longLine.Found(), kLongestLine);
            return ScriptRead::kLongLine;
        }
        if (load.Aborted())
            return ScriptRead::kAborted;
        if (load.Refused()) {
            if (reason)
                *reason = platform::Format("Grund: Das Skript braucht mehr als %.0f MB Speicher.",
                                           load.Budget() / (1024.0 * 1024.0));
            return ScriptRead::kOverBudget;
        }
        if (reason)
            *reason = load.FailureReason();
        return ScriptRead::kUnreadable;
    };
    if (!load.Open())
        return ended();
    // Room for the text as long as the file and a little more (line ends shrink it, Windows-1252
    // bytes grow it), and for the conversion of one piece (each byte may become three, twice);
    // the text grows further only when that is not enough.
    const std::size_t size = static_cast<std::size_t>(load.Size());
    const std::size_t room = size + size / 64 + 16;
    if (!load.Take(static_cast<double>(calc::HeapBytes(room + 1) + 2 * calc::HeapBytes(3 * (kPieceBytes + 16)))))
        return ended();
    std::string read;
    read.reserve(room);
    const auto append = [&](std::string_view piece) {
        const std::string converted = ScriptFromFile(piece);
        if (longLine.Feed(converted))
            return false;
        if (read.size() + converted.size() > read.capacity()) {
            // A larger block for the text: the old one is given back once the text has moved.
            const std::size_t grown = std::max(2 * read.capacity(), read.size() + converted.size());
            if (!load.Take(static_cast<double>(calc::HeapBytes(grown + 1))))
                return false;
            const std::size_t old = calc::HeapBytesOf(read);
            read.reserve(grown);
            load.Give(static_cast<double>(old));
        }
        read += converted;
        // What the caller will hold for it, before it is copied anywhere.
        if (keeping && !load.Take(keeping(converted)))
            return false;
        return load.Poll();
    };
    // The file in pieces that end where they split no line end and no character; the bytes at
    // a block's end that may belong to the next block's first ones wait in tail.
    std::string tail;
    for (std::string_view rest = load.Next(); !rest.empty(); rest = load.Next()) {
        if (!tail.empty()) {
            const std::string window = tail + std::string(rest.substr(0, std::min<std::size_t>(rest.size(), 8)));
            std::size_t taken = 0;
            while (taken < rest.size() && tail.size() + taken < window.size() && SplitsAt(window, tail.size() + taken))
                ++taken;
            if (taken == rest.size()) {
                tail = window;
                continue;
            }
            if (!append(std::string_view(window).substr(0, tail.size() + taken)))
                return ended();
            tail.clear();
            rest.remove_prefix(taken);
        }
        while (!rest.empty()) {
            std::size_t end = std::min(rest.size(), kPieceBytes);
            while (end < rest.size() && SplitsAt(rest, end))
                ++end;
            const bool last = end == rest.size();
            if (last) {
                while (end > 0 && SplitsAt(rest, end))
                    --end;
                tail.assign(rest.substr(end));
            }
            if (!append(rest.substr(0, end)))
                return ended();
            rest = last ? std::string_view() : rest.substr(end);
        }
    }
    if (load.Stopped() != calc::LoadStream::Stop::None || load.ReadFailed() || !append(tail))
        return ended();
    load.Done();
    if (taking && !taking(load, read))
        return ended();
    text = std::move(read);
    return ScriptRead::kRead;
}

bool SaveScriptFile(const std::string& path, std::string_view text, std::string* reason)
{
    platform::FileReplacement file(path);
    file.Write(ScriptToFile(text));
    if (file.Commit())
        return true;
    if (reason)
        *reason = calc::SaveFailureReason(file.Error(), path);
    return false;
}

} // namespace script

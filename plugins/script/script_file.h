#pragma once
// Script files ("*.mcc"): read as UTF-8 (other bytes as Windows-1252) with any line end,
// written as UTF-8 with CR LF, the line end of the Windows version's text files.
#include <functional>
#include <string>
#include <string_view>

class ModuleInterface;

namespace calc {
class LoadStream;
}

namespace script {

// The bytes of a file as the editor's text: UTF-8, line ends LF.
std::string ScriptFromFile(std::string_view bytes);
// The editor's text as file bytes: every line end CR LF.
std::string ScriptToFile(std::string_view text);

// Reads the file at path into text (ReadScriptFile without a host); false (text untouched)
// when it cannot be read.
bool LoadScriptFile(const std::string& path, std::string& text);

// How ReadScriptFile ended.
enum class ScriptRead {
    kRead,
    kUnreadable, // missing, no regular file or a read error
    kOverBudget, // the text would pass the load budget (logged)
    kLongLine,   // a line is longer than the editor takes (logged)
    kAborted,    // the user aborted (logged)
};
// What a reader's caller will hold beside the text for each piece of it, in bytes (an editor's
// document and its copies of the text). The pieces come in the order of the text.
using ScriptKeeping = std::function<double(std::string_view piece)>;
// Takes the whole text over while the load still runs (to show it with the load's bar and
// abort): false when the load stopped meanwhile.
using ScriptTaking = std::function<bool(calc::LoadStream& load, const std::string& text)>;

// Reads the file at path into text for the editor, in blocks: the text, and what keeping says
// the caller will hold beside it, are counted against the load budget as the text is made, so a
// script the caller could not hold is refused (with the refusal line) before anything is copied.
// A line longer than the editor takes (kLongestLine) is refused as soon as it is read.
// The read shows its progress in host's bar and answers its abort button; taking, when given,
// then takes the text over within the same load. text is untouched unless the file is read;
// for a file not read (unreadable, refused) reason (when given) receives why ("Grund: ...").
ScriptRead ReadScriptFile(const std::string& path, std::string& text, ModuleInterface* host,
                          std::string* reason = nullptr, const ScriptKeeping& keeping = {},
                          const ScriptTaking& taking = {});
// Writes text to path through a temporary file; false (the old file kept) on failure, and
// reason (when given) then receives why ("Grund: ...").
bool SaveScriptFile(const std::string& path, std::string_view text, std::string* reason = nullptr);

} // namespace script

#pragma once
// Script files ("*.mcc"): read as UTF-8 (other bytes as Windows-1252) with any line end,
// written as UTF-8 with CR LF, the line end of the Windows version's text files.
#include <string>
#include <string_view>

class ModuleInterface;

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
    kAborted,    // the user aborted (logged)
};
// Reads the file at path into text for the editor, in blocks: the text is counted against the
// load budget as it is made, and the read shows its progress in host's bar and answers its
// abort button. text is untouched unless the file is read; for an unreadable file reason (when
// given) receives why ("Grund: ...").
ScriptRead ReadScriptFile(const std::string& path, std::string& text, ModuleInterface* host,
                          std::string* reason = nullptr);
// Writes text to path through a temporary file; false (the old file kept) on failure, and
// reason (when given) then receives why ("Grund: ...").
bool SaveScriptFile(const std::string& path, std::string_view text, std::string* reason = nullptr);

} // namespace script

/*
 * Reads module parameters with fallbacks, writes error lines through the module's host, and saves
 * text through a replacement file. WriteOrReport checks the path before writing, and on failure
 * SaveFailure picks the logged line from whether the file could be opened and whether a file stood
 * there before.
 */
#include "module_support.h"

#include "messages.h"

#include "core/module.h"
#include "core/module_interface.h"
#include "core/load_stream.h"
#include "platform/file_contents.h"

#include <cerrno>
#include <filesystem>

namespace loadsave {

std::string StringParameter(Module& module, const std::string& name)
{
    const std::string* value = module.getParameters().getStringParameter(name);
    return value ? *value : std::string();
}

bool BoolParameter(Module& module, const std::string& name)
{
    const bool* value = module.getParameters().getBoolParameter(name);
    return value && *value;
}

void LogError(Module& module, const char* text)
{
    if (ModuleInterface* host = module.GetModuleInterface())
        host->AddLogColorMessage(kErrorColour, "%s", text);
}

bool RegularFileAt(const std::string& path)
{
    // The error_code overload gives false for a missing or unreachable path instead of throwing.
    std::error_code noThrow;
    return std::filesystem::is_regular_file(path, noThrow);
}

bool FolderAt(const std::string& path)
{
    std::error_code noThrow;
    return std::filesystem::is_directory(path, noThrow);
}

std::string SaveFailure(const std::string& path, bool opened, bool oldFileStays, int error)
{
    if (!opened)
        return msg::WithReason(msg::kCannotOpen, calc::SaveFailureReason(error, path));
    return calc::SaveFailedLine(path, oldFileStays, error);
}

bool WriteOrReport(Module& module, const std::string& path, const std::string& content)
{
    // Taken before writing, because after a failed commit only this tells whether there was an old
    // file to stay whole.
    const bool hadFile = RegularFileAt(path);
    // A folder of that name cannot be opened as a file.
    if (FolderAt(path)) {
        LogError(module, SaveFailure(path, false, false, EISDIR).c_str());
        return false;
    }
    platform::FileReplacement file(path);
    // Recorded before writing so that the logged line can tell a failed open from a failure after
    // it.
    const bool opened = file.Ok();
    file.Write(content);
    if (file.Commit())
        return true;
    LogError(module, SaveFailure(path, opened, hadFile, file.Error()).c_str());
    return false;
}

} // namespace loadsave

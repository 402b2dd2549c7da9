#pragma once
// Small helpers the load and save modules share: parameter values and error lines.
#include <string>

class Module;

namespace loadsave {

// The value of a string or bool parameter; empty or false when there is none of that kind.
std::string StringParameter(Module& module, const std::string& name);
bool BoolParameter(Module& module, const std::string& name);
// One line in the error colour through the module's host (nothing without a host).
void LogError(Module& module, const char* text);
// Writes the file through a temporary file renamed over it; a failure is logged with its cause
// (SaveFailure) and gives false, and an old file stays whole.
bool WriteOrReport(Module& module, const std::string& path, const std::string& content);
// The line of a save of path that failed with error: the open line ("... konnte nicht geöffnet
// werden !") and the reason where the file could not be opened, otherwise the line of a save
// that failed after that (calc::SaveFailedLine: whether an old file stays, and why).
std::string SaveFailure(const std::string& path, bool opened, bool oldFileStays, int error);
// Whether a regular file stands at path (one that a failed save leaves unchanged) / a folder.
bool RegularFileAt(const std::string& path);
bool FolderAt(const std::string& path);

} // namespace loadsave

#pragma once
// Folders and files as the operating system names them.
#include <string>

namespace tav::platform {

std::string envVar(const char* name);  // empty when unset
// APPDATA/Tavrin710 when APPDATA is set, else the per-user configuration folder
// ($XDG_CONFIG_HOME or $HOME/.config on POSIX) joined with Tavrin710, else "Tavrin710".
std::string configDir();
std::string tempDir();
std::string exePath();  // full path of the running program
std::string exeDir();
std::string joinPath(const std::string& dir, const std::string& name);
bool makeDirs(const std::string& dir);  // mode 0755 where modes apply
bool readFile(const std::string& path, std::string& out);
// Writes to a temporary file in the same folder, then replaces `path`: readers see either the
// old or the new content, never a mix. Mode 0644 where modes apply.
bool writeFileAtomic(const std::string& path, const std::string& content);
bool appendFile(const std::string& path, const std::string& content);

}  // namespace tav::platform

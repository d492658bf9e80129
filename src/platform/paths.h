#pragma once
// Folders and files as the operating system names them.
#include <cstdint>
#include <string>

namespace tav::platform {

std::string envVar(const char* name);  // empty when unset
// APPDATA/Tavrin710 when APPDATA is set, else the per-user configuration folder
// ($XDG_CONFIG_HOME or $HOME/.config on POSIX) joined with Tavrin710, else "Tavrin710".
std::string configDir();
// The user's temporary folder. On POSIX $XDG_RUNTIME_DIR comes first: /tmp is shared by every
// user, and what we keep there (a browser profile, a library we load) must not be.
std::string tempDir();
std::string exePath();  // full path of the running program; empty when unknown
std::string exeDir();
std::string joinPath(const std::string& dir, const std::string& name);
bool makeDirs(const std::string& dir);  // mode 0755 where modes apply
bool readFile(const std::string& path, std::string& out);
enum class ReadOutcome { Read, Missing, NotRegular, TooLarge, Failed };
// Reads `path` only when what it names (a link followed) is a regular file of at most
// `maxBytes`: a FIFO, a device or a folder is judged after opening without blocking and never
// read, so no name planted there can hang or exhaust the reader.
ReadOutcome readRegularFile(const std::string& path, size_t maxBytes, std::string& out);
// Writes to a temporary file in the same folder, then replaces `path`: readers see either the
// old or the new content, never a mix. Mode 0644 where modes apply. When `path` is a symbolic
// link the file it points to is replaced (the temporary file beside it), the link stays.
bool writeFileAtomic(const std::string& path, const std::string& content);
// The same for a secret: only the running user may read or write the file (mode 0600; on
// Windows an access list naming that user alone).
bool writePrivateFileAtomic(const std::string& path, const std::string& content);
// Removes the temporary files that writeFileAtomic(path, ...) leaves beside `path` when the
// process is killed in the middle: only regular files of that exact name pattern that belong
// to the running user, never what a link points to. Returns how many were removed.
int removeInterruptedWrites(const std::string& path);
bool appendFile(const std::string& path, const std::string& content);

// Size in bytes, -1 when the file cannot be examined.
int64_t fileSize(const std::string& path);
bool removeFile(const std::string& path);
// Replaces `to` when it exists. On failure returns false with the system's message in `error`.
bool renameFile(const std::string& from, const std::string& to, std::string& error);
// True when only the running user could have written the file: a regular file, not a link,
// owned by that user and not writable by group or others (where the system has no notion of
// owners, a regular file that is not a link or other reparse point).
bool fileIsPrivate(const std::string& path);
// fileIsPrivate, and no other user may read it either (mode 0600 or stricter). Where the system
// has no modes, a file that writePrivateFileAtomic gave its access list.
bool fileIsOwnerOnly(const std::string& path);
// True when no other local user could have put or replaced what is at `path` (a file or a
// folder): it and every folder above it, as named and as resolved, belong to the running user
// or the administrator, and only their owner may write them (folders with the sticky bit,
// like /tmp, excepted). Always true where the system has no such notion.
bool placedByUsOnly(const std::string& path);
// Adds execute permission for whoever may read the file (no-op where modes do not apply).
bool makeExecutable(const std::string& path);

}  // namespace tav::platform

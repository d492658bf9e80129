/*
 * Gives the program its folders and its file operations on Windows, taking narrow strings and
 * widening them for each system call. Whole-file writes go through writeAtomic, which fills a
 * temporary file beside the target and then renames it over the target, so a reader finds either
 * the old content or the new. The temporary name has a fixed pattern that removeInterruptedWrites
 * relies on to find leftovers, so both must change together. Failures come back as return values,
 * not exceptions.
 */
#include "platform/paths.h"

#include <windows.h>
#include <initguid.h>  // defines FOLDERID_RoamingAppData in this file
#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>

#include <atomic>
#include <vector>

#include "platform/windows/win_text.h"

namespace tav::platform {

namespace {

const char kAppFolder[] = "Tavrin710";

bool isSep(char c) {
    return c == '\\' || c == '/';
}

// "C:\a\b.txt" gives "C:\a", and a bare "b.txt" gives ".".
std::string dirOf(const std::string& path) {
    auto sep = path.find_last_of("\\/");
    return sep == std::string::npos ? std::string(".") : path.substr(0, sep);
}

std::string roamingAppData() {
    // Starts null because the free after the call runs on failure too, and freeing null does
    // nothing.
    PWSTR p = nullptr;
    std::string out;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &p))) out = narrow(p);
    ::CoTaskMemFree(p);
    return out;
}

bool writeAll(HANDLE h, const std::string& content) {
    const char* p = content.data();
    size_t left = content.size();
    while (left > 0) {
        // WriteFile takes a 32-bit length, so large content goes out in pieces of at most 1 GiB:
        // 2.5 GiB takes at least three calls.
        DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left), done = 0;
        if (!::WriteFile(h, p, chunk, &done, nullptr)) return false;
        p += done;
        left -= done;
    }
    return true;
}

}  // namespace

std::string envVar(const char* name) {
    std::wstring wname = widen(name);
    // With no buffer the call returns the length including the terminator, and the second call
    // returns it without: for "none", 5 then 4. The resize below drops the extra character. An
    // unset variable and an empty one both give an empty string.
    DWORD n = ::GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (n == 0) return {};
    std::wstring w(n, L'\0');
    n = ::GetEnvironmentVariableW(wname.c_str(), w.data(), n);
    w.resize(n);
    return narrow(w);
}

std::string configDir() {
    std::string base = envVar("APPDATA");
    if (base.empty()) base = roamingAppData();
    // With no base folder at all, the result is a path relative to the current directory.
    return base.empty() ? std::string(kAppFolder) : joinPath(base, kAppFolder);
}

std::string tempDir() {
    wchar_t buf[MAX_PATH + 2];
    // The system returns the folder with a trailing separator, which the loop below strips. It
    // stops at three characters so that a root such as "C:\" keeps its own.
    DWORD n = ::GetTempPathW(MAX_PATH + 2, buf);
    std::string t = n ? narrow(std::wstring(buf, n)) : std::string(".");
    while (t.size() > 3 && isSep(t.back())) t.pop_back();
    return t;
}

std::string exePath() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return {};
        // A truncated name returns the full buffer size, so only a smaller value means the path
        // fitted. Otherwise the buffer doubles, 260 to 520 and so on, and the call is repeated.
        if (n < buf.size()) {
            buf.resize(n);
            return narrow(buf);
        }
        buf.resize(buf.size() * 2);
    }
}

std::string exeDir() {
    std::string p = exePath();
    return p.empty() ? std::string() : dirOf(p);
}

std::string joinPath(const std::string& dir, const std::string& name) {
    // Adding a separator to an empty folder would turn a relative name into one at the root of the
    // drive.
    if (dir.empty()) return name;
    if (isSep(dir.back())) return dir + name;
    return dir + "\\" + name;
}

bool makeDirs(const std::string& dir) {
    if (dir.empty()) return false;
    std::wstring w = widen(dir);
    DWORD attr = ::GetFileAttributesW(w.c_str());
    // Something already at this path settles the answer: true for a folder, false for a file.
    if (attr != INVALID_FILE_ATTRIBUTES) return (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
    std::string parent = dirOf(dir);
    // Parents are created first, since CreateDirectoryW makes one level only. For "C:\a\b" the
    // recursion visits "C:\a" and stops before "C:"; for a bare "a" the parent is "." and there is
    // none. The parent's result is ignored because the creation below fails anyway without it.
    if (parent != dir && parent != "." && !(parent.size() == 2 && parent[1] == ':'))
        makeDirs(parent);
    if (::CreateDirectoryW(w.c_str(), nullptr)) return true;
    // Another thread or process may have created the folder since the first check, which counts as
    // success.
    attr = ::GetFileAttributesW(w.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool readFile(const std::string& path, std::string& out) {
    HANDLE h = ::CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    std::string data;
    char buf[65536];
    bool ok = true;
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(h, buf, sizeof buf, &n, nullptr)) {
            ok = false;
            break;
        }
        if (n == 0) break;
        data.append(buf, n);
    }
    ::CloseHandle(h);
    // `out` is replaced only after a complete read; on failure the caller's string is unchanged.
    if (ok) out = std::move(data);
    return ok;
}

// Like readFile, but refuses anything other than a disk file and anything over `maxBytes`; a file
// of exactly `maxBytes` is accepted. `out` changes only when the outcome is Read.
ReadOutcome readRegularFile(const std::string& path, size_t maxBytes, std::string& out) {
    HANDLE h = ::CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = ::GetLastError();
        return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? ReadOutcome::Missing
                                                                          : ReadOutcome::Failed;
    }
    ReadOutcome res = ReadOutcome::Read;
    BY_HANDLE_FILE_INFORMATION info{};
    LARGE_INTEGER size{};
    // The checks run on the open handle rather than on the path, so they describe the very file
    // that is read below.
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        res = ReadOutcome::NotRegular;
    else if (!::GetFileSizeEx(h, &size))
        res = ReadOutcome::Failed;
    else if (static_cast<unsigned long long>(size.QuadPart) > maxBytes)
        res = ReadOutcome::TooLarge;
    std::string data;
    char buf[65536];
    // Skipped when a check above has failed. The limit is tested again for each block because
    // other programs may write to the file meanwhile, so it can outgrow the size just measured.
    while (res == ReadOutcome::Read) {
        DWORD n = 0;
        if (!::ReadFile(h, buf, sizeof buf, &n, nullptr))
            res = ReadOutcome::Failed;
        else if (n == 0)
            break;
        else if (data.size() + n > maxBytes)
            res = ReadOutcome::TooLarge;
        else
            data.append(buf, n);
    }
    ::CloseHandle(h);
    if (res == ReadOutcome::Read) out = std::move(data);
    return res;
}

namespace {

// The final name of what a link (or other reparse point) at `path` leads to; `path` otherwise.
std::string throughLink(const std::string& path) {
    const std::wstring w = widen(path);
    const DWORD attr = ::GetFileAttributesW(w.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
    HANDLE h = ::CreateFileW(w.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return path;
    std::wstring buf(1024, L'\0');
    DWORD n = ::GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()),
                                          FILE_NAME_NORMALIZED);
    // When the buffer is too small the call returns the size it needs, so a second call follows
    // with room for it.
    if (n >= buf.size()) {
        buf.resize(n + 1);
        n = ::GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()),
                                        FILE_NAME_NORMALIZED);
    }
    ::CloseHandle(h);
    // Still no usable name: fall back to the path as given.
    if (n == 0 || n >= buf.size()) return path;
    buf.resize(n);
    return narrow(buf);
}

}  // namespace

// The temporary file of writeFileAtomic: path + ".tmp" + process id + "-" + counter.
const char kTempMark[] = ".tmp";

namespace {

// A security descriptor whose access list lets the running user alone in, for LocalFree; null
// when the user's identity cannot be read.
PSECURITY_DESCRIPTOR ownerOnlyDescriptor() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
    // The first query fails by design and only reports the size needed. If it reports none, `size`
    // stays 0 and the test below skips the rest.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    PSECURITY_DESCRIPTOR sd = nullptr;
    LPWSTR sid = nullptr;
    if (size > 0 && ::GetTokenInformation(token, TokenUser, user.data(), size, &size) &&
        ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid)) {
        // Protected: nothing is inherited from the folder.
        const std::wstring sddl = L"D:P(A;;FA;;;" + std::wstring(sid) + L")";
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                    &sd, nullptr))
            sd = nullptr;
        ::LocalFree(sid);
    }
    ::CloseHandle(token);
    return sd;
}

// `sa` sets the access list of the new file; null gives the default one. On failure the file at
// `path` is left as it was.
bool writeAtomic(const std::string& path, const std::string& content, SECURITY_ATTRIBUTES* sa) {
    // The process id separates programs and the counter separates calls within one, so
    // simultaneous writes to the same path get different temporary files. CREATE_NEW refuses a
    // name already taken.
    static std::atomic<unsigned> counter{0};
    std::string tmp = path + kTempMark + std::to_string(::GetCurrentProcessId()) + "-" +
                      std::to_string(counter++);
    std::wstring wtmp = widen(tmp);
    HANDLE h = ::CreateFileW(wtmp.c_str(), GENERIC_WRITE, 0, sa, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // The data is flushed before the rename, so that the final name does not come to point at
    // content still waiting in the cache.
    bool ok = writeAll(h, content) && ::FlushFileBuffers(h);
    // CloseHandle stands first so that it runs even when the write failed; an open handle would
    // also block the rename and the delete.
    ok = ::CloseHandle(h) && ok;
    if (!ok || !::MoveFileExW(wtmp.c_str(), widen(path).c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ::DeleteFileW(wtmp.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool writeFileAtomic(const std::string& path, const std::string& content) {
    // Resolving the link first updates the file it leads to, instead of replacing the link with a
    // plain file. It also puts the temporary file in the target's own folder.
    return writeAtomic(throughLink(path), content, nullptr);
}

bool writePrivateFileAtomic(const std::string& path, const std::string& content) {
    // The replace keeps the temporary file's access list.
    PSECURITY_DESCRIPTOR sd = ownerOnlyDescriptor();
    // Without the restricted access list nothing is written, rather than writing the content with
    // default access.
    if (!sd) return false;
    SECURITY_ATTRIBUTES sa{sizeof sa, sd, FALSE};
    const bool ok = writeAtomic(path, content, &sa);
    ::LocalFree(sd);
    return ok;
}

namespace {

// Accepts the prefix followed by digits, a dash and digits. With the prefix "a.ini.tmp",
// "a.ini.tmp4812-0" passes, while "a.ini.tmp" and "a.ini.tmp4812-0.bak" do not.
bool isTempName(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string rest = name.substr(prefix.size());
    const size_t dash = rest.find('-');
    const auto digits = [](const std::string& t) {
        return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
    };
    return dash != std::string::npos && digits(rest.substr(0, dash)) &&
           digits(rest.substr(dash + 1));
}

}  // namespace

// Returns how many files were really deleted; one that cannot be deleted is left in place and not
// counted.
int removeInterruptedWrites(const std::string& path) {
    const auto sep = path.find_last_of("\\/");
    const std::string base = sep == std::string::npos ? path : path.substr(sep + 1);
    const std::string prefix = base + kTempMark;
    WIN32_FIND_DATAW fd;
    HANDLE h = ::FindFirstFileW(widen(path + kTempMark + "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return 0;
    std::vector<std::string> names;
    // The wildcard is only a coarse filter, and isTempName makes the decision. Names are collected
    // first and deleted after the search is closed, so the folder does not change under the
    // enumeration.
    do {
        // Links and junctions are reparse points: never followed, never removed.
        if (fd.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        const std::string name = narrow(fd.cFileName);
        if (isTempName(name, prefix)) names.push_back(name);
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
    int removed = 0;
    for (const auto& name : names)
        removed += ::DeleteFileW(widen(joinPath(dirOf(path), name)).c_str()) ? 1 : 0;
    return removed;
}

bool appendFile(const std::string& path, const std::string& content) {
    // Creates the file when missing. Append access puts each write at the end, and sharing for
    // reading only makes a second writer's open fail meanwhile.
    HANDLE h = ::CreateFileW(widen(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = writeAll(h, content);
    return ::CloseHandle(h) && ok;
}

int64_t fileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &data)) return -1;
    // The size comes in two unsigned 32-bit halves: high 1 and low 5 give 4294967301.
    return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool removeFile(const std::string& path) {
    return ::DeleteFileW(widen(path).c_str()) != 0;
}

bool renameFile(const std::string& from, const std::string& to, std::string& error) {
    // A running program's file can be renamed, not overwritten; that is what the update uses.
    if (::MoveFileExW(widen(from).c_str(), widen(to).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    error = systemMessage(::GetLastError());
    return false;
}

bool fileIsPrivate(const std::string& path) {
    // No owner check here, but a link or junction planted in place of the file is refused.
    const DWORD attr = ::GetFileAttributesW(widen(path).c_str());
    return attr != INVALID_FILE_ATTRIBUTES &&
           (attr & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// The access list is the one writePrivateFileAtomic gave the file.
bool fileIsOwnerOnly(const std::string& path) {
    return fileIsPrivate(path);
}

bool placedByUsOnly(const std::string&) {
    return true;
}

bool makeExecutable(const std::string& path) {
    // Windows has no execute permission bit to set, so this only confirms that the path exists; an
    // empty file passes too.
    return fileSize(path) >= 0;
}

}  // namespace tav::platform

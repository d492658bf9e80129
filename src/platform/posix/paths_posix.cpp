/*
 * Works out the program's folders and does its file work on plain POSIX calls, keeping no state
 * between calls. A save goes to a temporary file beside the destination, which is then renamed
 * over it; saving and clean-up share one naming scheme, so what an interrupted save left can be
 * recognised later. The readers fill their output only on success. The ownership checks look at
 * owner and mode bits, of a single file or of a whole chain of folders.
 */
#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tav::platform {

namespace {

const char kAppFolder[] = "Tavrin710";

// write() may take fewer bytes than asked, so this goes on from where it stopped. On false, part
// of the data may already be in the file.
bool writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// "a/b" gives "a", "/a" gives "/" and "a" gives ".". "/" and "." give themselves, which is what
// ends the upward walks in makeDirs and chainIsSafe.
std::string dirOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name mkostemp gives the temporary file of writeFileAtomic: "." + base + "." and six
// letters or digits.
constexpr size_t kTempSuffix = 6;
std::string tempPrefix(const std::string& path) {
    return "." + baseOf(path) + ".";
}

// For "a.txt" the prefix is ".a.txt.", 7 characters, so only names of exactly 13 can match. The
// length test also keeps out longer names that merely begin the same way.
bool isTempName(const std::string& name, const std::string& prefix) {
    if (name.size() != prefix.size() + kTempSuffix || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

}  // namespace

std::string envVar(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The first variable that is set and not empty wins. With none of them, the result is a bare
// folder name, relative to the current directory.
std::string configDir() {
    std::string base = envVar("APPDATA");
    if (base.empty()) base = envVar("XDG_CONFIG_HOME");
    if (base.empty()) {
        std::string home = envVar("HOME");
        if (!home.empty()) base = joinPath(home, ".config");
    }
    return base.empty() ? std::string(kAppFolder) : joinPath(base, kAppFolder);
}

std::string tempDir() {
    for (const char* var : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        std::string v = envVar(var);
        if (!v.empty()) return v;
    }
    return "/tmp";
}

std::string exePath() {
    std::string buf(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    // readlink neither ends the text with a null nor reports truncation, so a completely filled
    // buffer counts as failure rather than as a path that may be cut short.
    if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return {};
    buf.resize(static_cast<size_t>(n));
    return buf;
}

std::string exeDir() {
    std::string p = exePath();
    return p.empty() ? std::string() : dirOf(p);
}

std::string joinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// Creates missing parents first, by recursion: for "a/b/c" it makes "a", then "a/b", then "a/b/c".
// The parent's result is ignored because the mkdir below fails anyway if the parent is missing.
// Something already there that is not a folder gives false.
bool makeDirs(const std::string& dir) {
    if (dir.empty()) return false;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    std::string parent = dirOf(dir);
    if (parent != dir && parent != "." && parent != "/") makeDirs(parent);
    if (::mkdir(dir.c_str(), 0755) == 0) return true;
    // Another thread or process may have created it meanwhile.
    return errno == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool readFile(const std::string& path, std::string& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string data;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    out = std::move(data);
    return true;
}

ReadOutcome readRegularFile(const std::string& path, size_t maxBytes, std::string& out) {
    // O_NONBLOCK keeps the open from hanging on a named pipe without a writer. The type and size
    // are then taken from the descriptor, so they describe the very file that is read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? ReadOutcome::Missing : ReadOutcome::Failed;
    struct stat st {};
    ReadOutcome res = ReadOutcome::Read;
    if (::fstat(fd, &st) != 0)
        res = ReadOutcome::Failed;
    else if (!S_ISREG(st.st_mode))
        res = ReadOutcome::NotRegular;
    else if (static_cast<uint64_t>(st.st_size) > maxBytes)
        res = ReadOutcome::TooLarge;
    std::string data;
    if (res == ReadOutcome::Read) {
        // The size may change under us: never more than the cap, whatever fstat said.
        data.resize(std::min<size_t>(static_cast<size_t>(st.st_size), maxBytes) + 1);
        size_t have = 0;
        while (res == ReadOutcome::Read) {
            // The buffer starts one byte larger than the reported size, so an unchanged file
            // reaches its end without growing it. With a cap of 100 and a reported size of 10 it
            // can grow 11, 22, 44, 88, 101; filling all 101 proves the file exceeds the cap.
            if (have == data.size()) {
                if (data.size() > maxBytes)
                    res = ReadOutcome::TooLarge;
                else
                    data.resize(std::min(data.size() * 2, maxBytes + 1));
                continue;
            }
            ssize_t n = ::read(fd, data.data() + have, data.size() - have);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) res = ReadOutcome::Failed;
            if (n <= 0) break;
            have += static_cast<size_t>(n);
        }
        data.resize(have);
    }
    ::close(fd);
    if (res == ReadOutcome::Read) out = std::move(data);
    return res;
}

namespace {

// What a link at `path` points to, as an absolute name; `path` itself otherwise (also for a
// link that leads nowhere: the save then puts a file in its place).
std::string throughLink(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    // Given a null buffer, realpath allocates the result, which must be released with free().
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string target = real;
    std::free(real);
    return target;
}

}  // namespace

namespace {

// The temporary file sits in the destination's folder because rename cannot cross file systems.
// Its data is synced before the rename, so the final name does not come to stand for content still
// unwritten. Until the rename, a failure leaves the old file untouched.
bool writeAtomic(const std::string& path, const std::string& content, mode_t mode) {
    std::string dir = dirOf(path);
    std::string tmpl = joinPath(dir, tempPrefix(path) + std::string(kTempSuffix, 'X'));
    // mkostemp replaces the X's inside tmpl itself, so from here on tmpl holds the real name for
    // rename and unlink.
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok =
        ::fchmod(fd, mode) == 0 && writeAll(fd, content.data(), content.size()) && ::fsync(fd) == 0;
    // close() stands on the left so that it runs even after a failed write; its own error also
    // counts, as some file systems report a failed write only then.
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(tmpl.c_str(), path.c_str()) != 0) {
        ::unlink(tmpl.c_str());
        return false;
    }
    // The rename itself must reach the disk too, or a power cut could bring back the old name.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace

// The link is resolved first, since renaming onto it would replace the link and leave its target
// with the old content.
bool writeFileAtomic(const std::string& path, const std::string& content) {
    return writeAtomic(throughLink(path), content, 0644);
}

// Does not follow a link at `path`: the rename puts the new file in the link's place. Mode 0600 is
// set before any content is written.
bool writePrivateFileAtomic(const std::string& path, const std::string& content) {
    return writeAtomic(path, content, 0600);
}

// Returns how many files were removed. A save still in progress looks the same as an interrupted
// one, so this must not run while the same path is being saved: that save would lose its temporary
// file and fail at the rename.
int removeInterruptedWrites(const std::string& path) {
    // Names are looked at relative to the folder, opened once, so no name is followed twice.
    int dfd = ::open(dirOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return 0;
    DIR* d = ::fdopendir(dfd);
    if (!d) {
        ::close(dfd);
        return 0;
    }
    const std::string prefix = tempPrefix(path);
    // Names are collected before anything is deleted, so the folder does not change while readdir
    // walks it.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d))
        if (isTempName(e->d_name, prefix)) names.emplace_back(e->d_name);
    int removed = 0;
    for (const auto& name : names) {
        struct stat st {};
        if (::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        // Should the name be swapped for a link meanwhile, unlinking removes the link only.
        if (::unlinkat(dfd, name.c_str(), 0) == 0) ++removed;
    }
    ::closedir(d);
    return removed;
}

// Not atomic: when it returns false, part of `content` may already have been appended.
bool appendFile(const std::string& path, const std::string& content) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = writeAll(fd, content.data(), content.size());
    return (::close(fd) == 0) && ok;
}

int64_t fileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool removeFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

// An existing file at `to` is replaced. `error` is written only on failure.
bool renameFile(const std::string& from, const std::string& to, std::string& error) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    error = std::strerror(errno);
    return false;
}

namespace {

// An own regular file none of whose `denied` mode bits are set.
bool ownFileWithout(const std::string& path, mode_t denied) {
    // Judged on what opening the name gives, a link refused: a link planted by someone else
    // could point at one of our own files and pass a look at its target.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                    (st.st_mode & denied) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

// Others may still read the file; only their write bits are refused. Mode 0644 passes, 0664 does
// not.
bool fileIsPrivate(const std::string& path) {
    return ownFileWithout(path, S_IWGRP | S_IWOTH);
}

// Refuses every group and other bit, so 0600 passes and 0644 does not.
bool fileIsOwnerOnly(const std::string& path) {
    return ownFileWithout(path, S_IRWXG | S_IRWXO);
}

namespace {

// Root counts as an owner beside ourselves, since it can change anything anyway. A root-owned
// folder of mode 1777, as /tmp usually is, passes through its sticky bit; a file with the same
// bits does not.
bool ownedSafely(const struct stat& st, bool folder) {
    if (st.st_uid != ::geteuid() && st.st_uid != 0) return false;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
    // In a sticky folder others may add names but not replace ours.
    return folder && (st.st_mode & S_ISVTX);
}

// `path` and the folders above it, as named (a symbolic link itself counts as a name).
bool chainIsSafe(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    // A link is judged by its owner alone: its mode bits usually read 0777 and would fail the
    // write-bit test although they mean nothing.
    if (!S_ISLNK(st.st_mode) && !ownedSafely(st, S_ISDIR(st.st_mode))) return false;
    if (S_ISLNK(st.st_mode) && st.st_uid != ::geteuid() && st.st_uid != 0) return false;
    // For "/a/b/c" this checks "/a/b", "/a" and "/". One folder that fails is enough to refuse,
    // because whoever can write there could swap what lies below it.
    for (std::string dir = dirOf(path);; dir = dirOf(dir)) {
        if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !ownedSafely(st, true))
            return false;
        if (dir == "/" || dir == "." || dir == dirOf(dir)) return true;
    }
}

}  // namespace

// Checks both the resolved path and the path as given: the first covers where the file really
// lies, the second the folders holding any link on the way, where the name could be pointed
// elsewhere.
bool placedByUsOnly(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return false;
    const std::string resolved = real;
    std::free(real);
    std::string named = path;
    if (named.empty() || named[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        if (!cwd) return false;
        // Made absolute so that the walk goes up to "/" instead of stopping at ".".
        named = joinPath(cwd, named);
        std::free(cwd);
    }
    return chainIsSafe(resolved) && chainIsSafe(named);
}

// Adds execute permission just where read permission exists: 0644 becomes 0755 and 0600 becomes
// 0700. The mask 07777 drops the file type bits and keeps setuid, setgid and sticky as they were.
bool makeExecutable(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    mode_t add = 0;
    if (st.st_mode & S_IRUSR) add |= S_IXUSR;
    if (st.st_mode & S_IRGRP) add |= S_IXGRP;
    if (st.st_mode & S_IROTH) add |= S_IXOTH;
    return ::chmod(path.c_str(), (st.st_mode & 07777) | add) == 0;
}

}  // namespace tav::platform

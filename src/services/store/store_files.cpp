/*
 * Wraps the POSIX calls for reading, creating, syncing, locking and setting aside files, and
 * reports failure by return value, with errno or a short text for the reason. Reads go through
 * readFile; a new file goes through createExclusive, writeAll and syncFd in that order, as
 * copyDurably does. The syncs share one process-wide watcher, which may be changed from another
 * thread. openLockFile only returns a descriptor: flockNow takes the lock on it, and closing the
 * descriptor gives it up.
 */
#include "services/store/store_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <system_error>

#include "services/device/settings.h"
#include "services/store/store.h"

namespace vel::store_files {

namespace fs = std::filesystem;

static_assert(Store::kMaxSaveBytes == 16u * 1024u * 1024u, "readFile's default size is a save file's");

namespace {
std::atomic<SyncWatch> gSyncWatch{nullptr};
}  // namespace

std::string errnoText(int err) {
    return std::system_category().message(err);
}

ReadResult readFile(const fs::path& p, std::string& out, std::string& what, size_t maxBytes, Links links) {
    out.clear();
    // Non-blocking, so that a pipe planted under the name is refused below instead of waited on.
    const int fd =
        ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (links == Links::kRefuse ? O_NOFOLLOW : 0));
    if (fd < 0) {
        if (errno == ENOENT) return ReadResult::kMissing;
        what = errno == ELOOP && links == Links::kRefuse ? std::string("is a symbolic link")
                                                         : "cannot be read: " + errnoText(errno);
        return ReadResult::kFailed;
    }
    struct stat st {};
    // The check is made on the open descriptor, so the file that is checked is the file that is
    // read, even if the name changes meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        what = "is not a regular file";
        ::close(fd);
        return ReadResult::kFailed;
    }
    const auto tooLarge = [&](const std::string& size) {
        what = "is too large (" + size + " bytes, at most " + std::to_string(maxBytes) + ")";
        ::close(fd);
        return ReadResult::kFailed;
    };
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) return tooLarge(std::to_string(st.st_size));
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    char extra[4096];
    for (;;) {
        // Read past the size from fstat too, in case the file grew; the cap still applies.
        char* dst = got < out.size() ? out.data() + got : extra;
        const size_t room = got < out.size() ? out.size() - got : sizeof extra;
        const ssize_t n = ::read(fd, dst, room);
        if (n < 0) {
            if (errno == EINTR) continue;
            what = "cannot be read: " + errnoText(errno);
            ::close(fd);
            return ReadResult::kFailed;
        }
        if (n == 0) break;
        // Bytes past the expected size are appended, which keeps `got` equal to out.size() and
        // sends the next read to `extra` again. With 10 bytes expected and 15 present, the first
        // read can fill 10 and the second append 5.
        if (dst == extra) {
            out.append(extra, static_cast<size_t>(n));
            if (out.size() > maxBytes) return tooLarge("more than " + std::to_string(maxBytes));
        }
        got += static_cast<size_t>(n);
    }
    // A file that shrank ends early: 10 bytes expected and 6 read leaves 6, without four trailing
    // zeros.
    out.resize(got);
    ::close(fd);
    return ReadResult::kOk;
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

int createExclusive(const fs::path& p) {
    const int unlinked = ::unlink(p.c_str()) == 0 ? 0 : errno;
    // Linux reports EISDIR for a folder and POSIX allows EPERM, so both go on and let the create
    // fail on the name. Any other error returns at once with unlink's errno.
    if (unlinked != 0 && unlinked != ENOENT && unlinked != EISDIR && unlinked != EPERM) return -1;
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // A folder under the name is why the create fails: say so rather than "exists".
    if (fd < 0 && errno == EEXIST && (unlinked == EISDIR || unlinked == EPERM)) errno = EISDIR;
    return fd;
}

bool isPlainFile(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int openLockFile(const fs::path& p, std::string& what, std::string& note) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
        struct stat st {};
        const char* kind = nullptr;
        if (fd < 0) {
            if (errno != ELOOP) {
                what = errnoText(errno);
                return -1;
            }
            kind = "a symbolic link";
        } else if (::fstat(fd, &st) != 0) {
            what = errnoText(errno);
            ::close(fd);
            return -1;
        } else if (!S_ISREG(st.st_mode)) {
            kind = "not a regular file";
        } else if (st.st_nlink != 1) {
            // A second name means the same content is reachable elsewhere, and FolderLock::take
            // truncates the file it gets from here.
            kind = "a hard link to another file";
        } else {
            return fd;
        }
        if (fd >= 0) ::close(fd);
        if (::unlink(p.c_str()) != 0) {
            what = std::string("it is ") + kind + " and cannot be replaced: " + errnoText(errno);
            return -1;
        }
        note = "velmora: the lock file " + quotedPath(p) + " was " + kind + "; replaced by a new lock file";
    }
    what = "it keeps being replaced while it is opened";
    return -1;
}

// Only an interruption is retried; a lock held by someone else returns at once with EWOULDBLOCK.
int flockNow(int fd) {
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

bool syncFd(int fd, const fs::path& p) {
    // Loaded once into a local, so that a watcher removed by another thread cannot turn null
    // between the test and the call.
    if (const SyncWatch watch = gSyncWatch.load(std::memory_order_acquire)) watch(p);
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

void watchSyncs(SyncWatch watch) {
    gSyncWatch.store(watch, std::memory_order_release);
}

// Syncing a file does not by itself make its name last; a create or rename needs its folder synced
// as well.
bool fsyncDir(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = syncFd(fd, dir);
    ::close(fd);
    return ok;
}

bool copyDurably(const fs::path& from, const fs::path& to) {
    std::string content, what;
    // The source is read in full before createExclusive unlinks `to`, so an unreadable source
    // leaves the old copy in place.
    if (readFile(from, content, what) != ReadResult::kOk) return false;
    const int fd = createExclusive(to);
    if (fd < 0) return false;
    bool ok = writeAll(fd, content) && syncFd(fd, to);
    // close stands first so that it runs after a failed write too, and its own error also counts
    // as failure.
    ok = (::close(fd) == 0) && ok;
    return ok;
}

fs::path keepAside(const fs::path& p, std::string& what) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    const std::string base = p.string() + ".damaged-" + stamp;
    for (int n = 1; n < 1000; ++n) {
        fs::path target = n == 1 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
        std::error_code ec;
        // symlink_status does not follow links, so a dangling link counts as a taken name; rename
        // would otherwise replace it silently.
        if (fs::exists(fs::symlink_status(target, ec))) continue;
        // We hold the folder lock, so nobody creates the name between the check and the rename.
        if (::rename(p.c_str(), target.c_str()) != 0) {
            what = errnoText(errno);
            return {};
        }
        return target;
    }
    what = "too many damaged files kept aside already";
    return {};
}

}  // namespace vel::store_files

#include "services/store/store_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>

#include "services/store/store_files.h"

namespace vel {

namespace fs = std::filesystem;
using namespace store_files;

void Store::FolderLock::release() {
    // Closing the descriptors drops the locks.
    if (fileFd >= 0) ::close(fileFd);
    if (dirFd >= 0) ::close(dirFd);
    fileFd = dirFd = -1;
}

bool Store::FolderLock::heldAt(const fs::path& dir) const {
    struct stat st {};
    return dirFd >= 0 && ::stat(dir.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino;
}

bool Store::FolderLock::take(const fs::path& dir, std::string& error, bool& busy) {
    release();
    busy = false;
    const std::string folder = quotedPath(dir);
    const fs::path lockPath = dir / kLockName;
    // A folder or lock file replaced between being opened and being locked is not the one at the
    // path: each is checked against the path after locking, and taken again when it was replaced.
    for (int attempt = 0; attempt < 5; ++attempt) {
        release();
        dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat dst {};
        if (dirFd < 0 || ::fstat(dirFd, &dst) != 0) {
            error = "velmora: cannot use the save folder " + folder + ": " + errnoText(errno);
            release();
            return false;
        }
        if (flockNow(dirFd) != 0) return refuse(lockPath, folder, errno, error, busy);
        dev = dst.st_dev;
        ino = dst.st_ino;
        if (!heldAt(dir)) continue;
        std::string what, note;
        fileFd = openLockFile(lockPath, what, note);
        if (fileFd < 0) {
            error = "velmora: cannot use the save folder " + folder + ": cannot open its lock file " +
                    quotedPath(lockPath) + ": " + what;
            release();
            return false;
        }
        if (flockNow(fileFd) != 0) return refuse(lockPath, folder, errno, error, busy);
        struct stat fst {
        }, pst{};
        if (::fstat(fileFd, &fst) != 0 || ::lstat(lockPath.c_str(), &pst) != 0 || fst.st_dev != pst.st_dev ||
            fst.st_ino != pst.st_ino || !heldAt(dir))
            continue;
        if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
        // The descriptor is a regular file with this one name (see openLockFile): truncating it is safe.
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fileFd, 0) == 0) (void)!::pwrite(fileFd, pid.data(), pid.size(), 0);
        return true;
    }
    error = "velmora: cannot lock the save folder " + folder + ": it keeps being replaced";
    release();
    return false;
}

bool Store::FolderLock::refuse(const fs::path& lockPath, const std::string& folder, int err,
                               std::string& error, bool& busy) {
    if (err == EWOULDBLOCK) {
        busy = true;
        // The owner writes its process id into the lock file; name it when we can.
        long pid = 0;
        const int fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            char buf[32] = {};
            const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
            if (n > 0) std::from_chars(buf, buf + n, pid);
            ::close(fd);
        }
        error = "velmora: another VELMORA is already running with the save folder " + folder;
        if (pid > 0) error += " (process " + std::to_string(pid) + ")";
    } else {
        error = "velmora: cannot lock the save folder " + folder + ": " + errnoText(err);
    }
    release();
    return false;
}

}  // namespace vel

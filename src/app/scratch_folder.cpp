#include "app/scratch_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "services/device/settings.h"
#include "services/store/store.h"
#include "state/ghost_track.h"

namespace vel {

namespace fs = std::filesystem;

namespace {

// A scratch folder's name as makeScratchFolder() makes them: "velmora-" and six letters or digits.
bool isScratchName(std::string_view name) {
    constexpr std::string_view prefix = "velmora-";
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
    for (char c : name.substr(prefix.size()))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// What the marker of the folder `st` describes says.
std::string markerText(const struct stat& st) {
    return "VELMORA scratch folder " + std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
           std::to_string(static_cast<unsigned long long>(st.st_ino)) + "\n";
}

// Closes a descriptor when it goes.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// True when the folder open as `dirFd` (described by `st`) carries its own marker, a plain file.
bool hasOwnMarker(int dirFd, const struct stat& st) {
    const Fd m(::openat(dirFd, kScratchMarkerName.data(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat ms {};
    if (m.fd < 0 || ::fstat(m.fd, &ms) != 0 || !S_ISREG(ms.st_mode)) return false;
    const std::string want = markerText(st);
    std::array<char, 128> buf{};
    if (want.size() >= buf.size()) return false;
    const ssize_t n = ::read(m.fd, buf.data(), buf.size());
    return n == static_cast<ssize_t>(want.size()) && std::memcmp(buf.data(), want.data(), want.size()) == 0;
}

// The names a game puts in its save folder, and nothing else: the files beside the save (the daily
// road's ghost) too, each with its temporary file.
bool isGameFileName(std::string_view name) {
    if (name == kScratchMarkerName || name == Store::kLockName) return true;
    for (const std::string_view file : {Store::kSaveName, Store::kBackupName, kGhostFileName}) {
        if (name == file ||
            (name.size() == file.size() + 4 && name.starts_with(file) && name.ends_with(".tmp")))
            return true;
    }
    return false;
}

// Removes the folder `name` in the folder open as `parentFd` when it is a leftover (see the header).
void removeIfLeftover(int parentFd, const char* name, double minAgeSeconds) {
    const Fd dir(::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (dir.fd < 0 || ::fstat(dir.fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return;
    // A folder that is still being set up has not taken its lock yet: only old ones are looked at.
    const auto changed = std::chrono::system_clock::from_time_t(st.st_mtime);
    if (std::chrono::duration<double>(std::chrono::system_clock::now() - changed).count() < minAgeSeconds)
        return;
    if (!hasOwnMarker(dir.fd, st)) return;

    // Everything inside must be a plain file the game makes.
    std::vector<std::string> files;
    {
        const int listFd = ::dup(dir.fd);
        if (listFd < 0) return;
        DIR* d = ::fdopendir(listFd);
        if (!d) {
            ::close(listFd);
            return;
        }
        bool ours = true;
        while (const dirent* e = ::readdir(d)) {
            const std::string_view n = e->d_name;
            if (n == "." || n == "..") continue;
            struct stat fst {};
            if (!isGameFileName(n) || ::fstatat(dir.fd, e->d_name, &fst, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISREG(fst.st_mode)) {
                ours = false;
                break;
            }
            files.emplace_back(n);
        }
        ::closedir(d);
        if (!ours) return;
    }

    // Its own lock must be free, and stays taken by us while the folder goes.
    const Fd lock(::openat(dir.fd, Store::kLockName.data(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat lst {};
    if (lock.fd < 0 || ::fstat(lock.fd, &lst) != 0 || !S_ISREG(lst.st_mode)) return;
    if (::flock(lock.fd, LOCK_EX | LOCK_NB) != 0) return;
    for (const std::string& f : files) {
        if (f != Store::kLockName && f != kScratchMarkerName) (void)::unlinkat(dir.fd, f.c_str(), 0);
    }
    (void)::unlinkat(dir.fd, Store::kLockName.data(), 0);
    (void)::unlinkat(dir.fd, kScratchMarkerName.data(), 0);
    // Only an empty folder is removed: anything that appeared meanwhile keeps it, and what it holds.
    (void)::unlinkat(parentFd, name, AT_REMOVEDIR);
}

}  // namespace

fs::path makeScratchFolder(const fs::path& tempDir, std::string& error) {
    std::string pattern = (tempDir / "velmora-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        error = "velmora: cannot create a temporary save folder in \"" + printablePath(tempDir.native()) +
                "\": " + std::strerror(errno);
        return {};
    }
    const fs::path dir = pattern;
    struct stat st {};
    const int fd = ::lstat(dir.c_str(), &st) == 0
                       ? ::open((dir / kScratchMarkerName).c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)
                       : -1;
    const std::string text = markerText(st);
    const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const int err = errno;
    if (fd >= 0) ::close(fd);
    if (!ok) {
        error = "velmora: cannot mark the temporary save folder \"" + printablePath(dir.native()) +
                "\": " + std::strerror(err);
        std::error_code ec;
        fs::remove_all(dir, ec);
        return {};
    }
    return dir;
}

bool isMarkedScratchFolder(const fs::path& dir) {
    const Fd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    return d.fd >= 0 && ::fstat(d.fd, &st) == 0 && hasOwnMarker(d.fd, st);
}

void unmarkScratchFolder(const fs::path& dir) {
    // Only the folder's own marker is ours to remove; a file of the same name that is not one stays.
    const Fd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (d.fd >= 0 && ::fstat(d.fd, &st) == 0 && hasOwnMarker(d.fd, st))
        (void)::unlinkat(d.fd, kScratchMarkerName.data(), 0);
}

void removeStaleScratchFolders(const fs::path& tempDir, double minAgeSeconds) {
    const Fd parent(::open(tempDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.fd < 0) return;
    std::vector<std::string> names;
    {
        const int listFd = ::dup(parent.fd);
        if (listFd < 0) return;
        DIR* d = ::fdopendir(listFd);
        if (!d) {
            ::close(listFd);
            return;
        }
        while (const dirent* e = ::readdir(d))
            if (isScratchName(e->d_name)) names.emplace_back(e->d_name);
        ::closedir(d);
    }
    for (const std::string& n : names) removeIfLeftover(parent.fd, n.c_str(), minAgeSeconds);
}

}  // namespace vel

// The single-owner lock of a save folder (see Store::FolderLock).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "services/store/store.h"

namespace vel {

// The single-owner lock of a save folder: the folder itself and its lock file, both held with flock.
// The folder's own lock is the one that cannot be taken from under a running game (removing the lock
// file leaves it held); the lock file names the owner's process and is what older games look at.
struct Store::FolderLock {
    int dirFd = -1, fileFd = -1;
    dev_t dev = 0;  // the locked folder
    ino_t ino = 0;

    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock() { release(); }

    void release();

    // True while the folder at `dir` is the one locked.
    bool heldAt(const std::filesystem::path& dir) const;

    // Takes both locks of the folder `dir` (which exists). On failure `error` holds one line and `busy`
    // says whether another running game holds them.
    bool take(const std::filesystem::path& dir, std::string& error, bool& busy);

  private:
    // Fills `error` for a lock that could not be taken (`err` from flock) and lets go of both.
    bool refuse(const std::filesystem::path& lockPath, const std::string& folder, int err, std::string& error,
                bool& busy);
};

}  // namespace vel

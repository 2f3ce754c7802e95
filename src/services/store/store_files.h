// The file-safety helpers of the save folder, for the save and every file beside it: whole-file reads
// that refuse what is not a plain file (also used for the other small files the game reads by name),
// creates that never go through a link, the syncs, the lock file, durable copies, and damaged files kept
// aside.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "services/device/settings.h"  // quotedPath(): every message shows a path that way

namespace vel::store_files {

std::string errnoText(int err);

enum class ReadResult { kOk, kMissing, kFailed };
enum class Links { kFollow, kRefuse };
// Reads a whole regular file of at most `maxBytes` (a save file's size unless told); `what` is filled on
// kFailed, without the path. With Links::kRefuse a symbolic link under the name is refused, not read.
ReadResult readFile(const std::filesystem::path& p, std::string& out, std::string& what,
                    size_t maxBytes = 16u * 1024u * 1024u, Links links = Links::kFollow);
// Every sync of the save folder's files and of the folder itself goes through here: fsync(fd) of the
// file or folder at `p`, again when interrupted; false with errno set when it fails.
bool syncFd(int fd, const std::filesystem::path& p);
// A test's view of the syncs: `watch` is called with the path of each one syncFd makes from now on (on
// the thread that makes it); nullptr stops it.
using SyncWatch = void (*)(const std::filesystem::path& p);
void watchSyncs(SyncWatch watch);
// Writes all of `data`; false with errno set when it cannot.
bool writeAll(int fd, std::string_view data);
// Creates `p` afresh for writing, never through a link: whatever sits under the name (a stale temporary,
// a planted symbolic or hard link) is unlinked first, and the create is exclusive and does not follow
// links. The caller holds the folder lock, so no game of ours races for the name; anything else that
// does makes it fail. -1 with errno set on failure.
int createExclusive(const std::filesystem::path& p);
// True when `p` is a regular file itself (a symbolic link, even to one, is not).
bool isPlainFile(const std::filesystem::path& p);
// Opens the folder's lock file, creating it if missing, without following links and without blocking.
// Only a regular file with no other name is used: a link or a pipe planted under the name is replaced by
// a fresh lock file (`note` then says so), so nothing outside the folder is ever written through it.
// Returns -1 with `what` filled when the name cannot be used.
int openLockFile(const std::filesystem::path& p, std::string& what, std::string& note);
// flock(LOCK_EX | LOCK_NB), again when interrupted.
int flockNow(int fd);
bool fsyncDir(const std::filesystem::path& dir);
// Copies `from` to `to` durably; the fallback when the folder's filesystem has no hard links.
bool copyDurably(const std::filesystem::path& from, const std::filesystem::path& to);
// Moves a damaged file to `<name>.damaged-YYYYMMDD-HHMMSS` (with a counter if that exists already).
// Returns the new path, or empty with `what` filled when it could not be moved.
std::filesystem::path keepAside(const std::filesystem::path& p, std::string& what);

}  // namespace vel::store_files

/*
 * Replaces small files in one step and reads them back under a size limit. Writing fills a
 * temporary neighbour, syncs it, renames it over the target and then syncs the folder; that order
 * is what keeps a half-written file from appearing under the real name. Reading opens first and
 * checks the opened file afterwards, then counts the bytes again as they arrive.
 */
#include "services/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vel {

namespace fs = std::filesystem;

namespace {

std::string errnoText(int err) {
    return std::system_category().message(err);
}

std::string quoted(const fs::path& p) {
    std::string q(1, '"');
    q += p.string();
    q += '"';
    return q;
}

}  // namespace

bool writeFileAtomically(const fs::path& path, std::string_view bytes, std::string& error) {
    // The temporary file shares the target's folder because a rename cannot cross file systems.
    // The name is fixed, so two writers of the same path must not run at once.
    const fs::path tmp = path.string() + ".tmp";
    auto fail = [&](const std::string& what, int err) {
        error = "velmora: cannot write " + quoted(path) + ": " + what + ": " + errnoText(err);
        return false;
    };
    // Whatever sits under the temporary name (a stale file, a planted link) goes first; the create is
    // exclusive and does not follow links.
    if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) return fail("cannot clear " + quoted(tmp), errno);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot create " + quoted(tmp), errno);
    std::string_view rest = bytes;
    // A write may accept only part of the data; the rest is sent on the next round.
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, since close and unlink may overwrite errno before the message is built.
            const int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            return fail("writing " + quoted(tmp), err);
        }
        rest.remove_prefix(static_cast<size_t>(n));
    }
    // Data must reach the disk before the rename, or a power loss could leave the new name on
    // incomplete content.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return fail("writing " + quoted(tmp), err);
    }
    // The rename replaces the name itself: a link planted under `path` is replaced, never followed.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return fail("renaming " + quoted(tmp), err);
    }
    // Syncing the folder makes the rename itself durable. This is best effort: the new content is
    // already in place, so a failure here does not fail the write.
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// Callers should use `out` only on kOk: it is emptied first, but a failure midway leaves the bytes
// read so far. `what` is set only for kFailed.
SmallRead readSmallFile(const fs::path& path, size_t maxBytes, std::string& out, std::string& what) {
    out.clear();
    // Non-blocking keeps the open from waiting on a pipe with no writer. Only a link in the last
    // part of the path is refused, with ELOOP; linked parent folders are still followed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return SmallRead::kMissing;
        what =
            errno == ELOOP ? std::string("it is a symbolic link") : "it cannot be read: " + errnoText(errno);
        return SmallRead::kFailed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        what = "it is not a regular file";
        ::close(fd);
        return SmallRead::kFailed;
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        what = "it is too large (" + std::to_string(st.st_size) + " bytes, at most " +
               std::to_string(maxBytes) + ")";
        ::close(fd);
        return SmallRead::kFailed;
    }
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            what = "it cannot be read: " + errnoText(errno);
            ::close(fd);
            return SmallRead::kFailed;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
        // Checked after each chunk, so a growing file overshoots the limit by at most one buffer.
        if (out.size() > maxBytes) {  // it grew while being read
            what = "it is too large (more than " + std::to_string(maxBytes) + " bytes)";
            ::close(fd);
            return SmallRead::kFailed;
        }
    }
    ::close(fd);
    return SmallRead::kOk;
}

}  // namespace vel

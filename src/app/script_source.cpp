#include "app/script_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/script_syntax.h"
#include "services/device/quit_signal.h"

namespace vel {

namespace {

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a pipe (FIFO)";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Rounds down to whole MiB: 16u << 20 bytes gives "16 MiB", and a limit below 1 MiB would read "0
// MiB".
std::string megabytes(size_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

// Reads `fd` to its end, at most `maxBytes`; a signal's request ends it.
ScriptRead readAll(int fd, const std::string& name, std::string& text, std::string& error, size_t maxBytes) {
    text.clear();
    char buf[64 * 1024];
    for (;;) {
        if (quitSignalled()) return ScriptRead::kStopped;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) return ScriptRead::kOk;
        if (n < 0) {
            if (errno == EINTR) continue;  // the loop looks at the quit request first
            error = "velmora: cannot read the script " + name + ": " + std::strerror(errno);
            return ScriptRead::kRefused;
        }
        // Tested before appending, so the text never exceeds maxBytes; exactly maxBytes is
        // accepted. Standard input has had no size check before this one.
        if (text.size() + static_cast<size_t>(n) > maxBytes) {
            error = "velmora: the script " + name + " is longer than " + megabytes(maxBytes) +
                    "; no scenario needs that much";
            return ScriptRead::kRefused;
        }
        text.append(buf, static_cast<size_t>(n));
    }
}

}  // namespace

ScriptRead readScript(const std::string& path, std::string& text, std::string& error, size_t maxBytes) {
    if (path == "-") return readAll(STDIN_FILENO, "stdin", text, error, maxBytes);
    // No path is longer than the system allows: a longer one is shown by its start.
    const std::string name = path.size() > 4096 ? quoteStart(path, 4096) : scriptWord(path);
    // Non-blocking: opening a FIFO would otherwise wait for a writer before anything could be checked.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = "velmora: cannot read the script " + name + ": " + std::strerror(errno);
        return ScriptRead::kRefused;
    }
    struct stat st = {};
    ScriptRead r = ScriptRead::kRefused;
    if (::fstat(fd, &st) != 0) {
        error = "velmora: cannot read the script " + name + ": " + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        error = "velmora: the script " + name + " is " + kindOf(st.st_mode) + ", not a file";
    } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        error = "velmora: the script " + name + " is longer than " + megabytes(maxBytes) +
                "; no scenario needs that much";
    } else {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        r = readAll(fd, name, text, error, maxBytes);
    }
    ::close(fd);
    return r;
}

}  // namespace vel

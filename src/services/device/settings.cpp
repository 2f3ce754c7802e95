/*
 * Reads settings files into a key-value map, rewrites single settings in such a text, and escapes
 * text for messages. loadFile() first checks and reads the whole file, and only then parses it, so
 * a file it refuses changes no value. Problems come back as lines for the caller to print, with
 * paths and bad lines passed through printable() first.
 */
#include "services/device/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace vel {

namespace {

// Length of the well-formed UTF-8 sequence at the start of `s` that is a printable character (not one
// of the C1 controls U+0080 to U+009F); 0 when there is none.
size_t printableUtf8(std::string_view s) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    // The bounds check comes before the byte is read, and the && chains below stop at the first
    // byte that fails, so a sequence cut off by the end of the text gives 0. Only b(0) is
    // unchecked: `s` must not be empty.
    const auto cont = [&](size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
        return i < s.size() && b(i) >= lo && b(i) <= hi;
    };
    const unsigned c = b(0);
    // C0 and C1 could only start overlong forms. After C2 the second byte must be A0 or more: C2
    // 85 is a control and gives 0, C2 A9 gives 2.
    if (c >= 0xC2 && c <= 0xDF) return cont(1) && !(c == 0xC2 && b(1) < 0xA0) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        // E0 with a second byte below A0 would be overlong, and ED with one above 9F would be a
        // surrogate.
        const bool second = c == 0xE0 ? cont(1, 0xA0) : c == 0xED ? cont(1, 0x80, 0x9F) : cont(1);
        return second && cont(2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        // F0 needs 90 or more to avoid an overlong form; F4 allows at most 8F, as U+10FFFF is the
        // last code point.
        const bool second = c == 0xF0 ? cont(1, 0x90) : c == 0xF4 ? cont(1, 0x80, 0x8F) : cont(1);
        return second && cont(2) && cont(3) ? 4 : 0;
    }
    return 0;
}

}  // namespace

std::string printable(std::string_view text, size_t maxBytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    size_t i = 0;
    // The limit counts bytes of input, not of output, which escapes make longer. A character that
    // starts below the limit is copied whole, so a cut never splits one.
    while (i < text.size() && i < maxBytes) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f) {
            if (c == '\\' || c == '"') out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c == '\n' || c == '\t' || c == '\r') {
            out += '\\';
            out += c == '\n' ? 'n' : c == '\t' ? 't' : 'r';
            ++i;
        } else if (const size_t n = c >= 0x80 ? printableUtf8(text.substr(i)) : 0) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            // Just one byte is escaped and the next is judged afresh, so a broken sequence does
            // not swallow the good text after it. Byte 1B becomes \x1b.
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
            ++i;
        }
    }
    if (i < text.size()) out += "...";
    return out;
}

std::string printablePath(std::string_view path) {
    return printable(path, 4096);
}

std::string quotedPath(const std::filesystem::path& path) {
    return '"' + printablePath(path.native()) + '"';
}

std::string Settings::get(const std::string& key, const std::string& def) const {
    auto it = values_.find(key);
    return it == values_.end() ? def : it->second;
}

std::vector<std::string> Settings::loadFile(const std::filesystem::path& file) {
    std::vector<std::string> problems;
    const std::string name = "velmora: settings file " + quotedPath(file);
    const std::string unused = "; using the default settings";
    auto systemError = [](int err) { return std::system_category().message(err); };

    // Non-blocking, so that a pipe under the name is refused instead of waited on.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A missing file is no problem to report: the empty list means the values stay as they
        // are.
        if (errno == ENOENT) return problems;
        problems.push_back(name + " cannot be read: " + systemError(errno) + unused);
        return problems;
    }
    std::string text;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        problems.push_back(name + " cannot be read: " + systemError(errno) + unused);
    } else if (S_ISDIR(st.st_mode)) {
        problems.push_back(name + " is a folder, not a file" + unused);
    } else if (!S_ISREG(st.st_mode)) {
        problems.push_back(name + " is not a regular file" + unused);
    } else if (static_cast<unsigned long long>(st.st_size) > kMaxFileBytes) {
        problems.push_back(name + " is too large (" + std::to_string(st.st_size) + " bytes, at most " +
                           std::to_string(kMaxFileBytes) + ")" + unused);
    } else {
        // Read up to one byte past the cap, in case the file grew since fstat.
        text.resize(kMaxFileBytes + 1);
        size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            // A read interrupted by a signal is tried again. Short reads add up in `got` until a
            // read of 0 marks the end.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                problems.push_back(name + " cannot be read: " + systemError(errno) + unused);
                break;
            }
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        text.resize(got);
        if (problems.empty() && got > kMaxFileBytes)
            problems.push_back(name + " is too large (more than " + std::to_string(kMaxFileBytes) +
                               " bytes)" + unused);
    }
    ::close(fd);
    // Nothing has been stored up to here, so returning now leaves values_ untouched.
    if (!problems.empty()) return problems;

    // Trimming \r as well lets files with Windows line ends work.
    auto trim = [](std::string_view s) {
        const auto b = s.find_first_not_of(" \t\r");
        const auto e = s.find_last_not_of(" \t\r");
        return b == std::string_view::npos ? std::string_view() : s.substr(b, e - b + 1);
    };
    const std::string_view all = text;
    size_t number = 0;
    size_t badLines = 0;
    for (size_t pos = 0; pos < all.size();) {
        ++number;
        // A last line without a newline ends at the text's size; `pos` then lands one past it and
        // the loop stops.
        const size_t end = std::min(all.find('\n', pos), all.size());
        const std::string_view t = trim(all.substr(pos, end - pos));
        pos = end + 1;
        if (t.empty() || t[0] == '#') continue;
        const auto eq = t.find('=');
        const std::string_view key =
            eq == std::string_view::npos ? std::string_view() : trim(t.substr(0, eq));
        // Covers both a line without '=' and one with nothing before it, such as "=5".
        if (key.empty()) {
            // A file of nothing but bad lines would bury the terminal: the first few, then a count.
            if (++badLines > kMaxLineReports) continue;
            problems.push_back(name + " line " + std::to_string(number) + ": expected KEY=VALUE, got \"" +
                               printable(t) + "\"; line ignored");
            continue;
        }
        // Only the first '=' splits: "a = b=c" stores "b=c" under "a". A later line for the same
        // key wins, and so does the file over a value set earlier. An empty value is stored too,
        // so get() then returns it and not the default.
        values_[std::string(key)] = std::string(trim(t.substr(eq + 1)));
    }
    // With 8 bad lines, 5 were reported one by one and this adds "3 more".
    if (badLines > kMaxLineReports)
        problems.push_back(name + ": " + std::to_string(badLines - kMaxLineReports) +
                           " more lines are not KEY=VALUE; ignored");
    return problems;
}

// Works on text alone and writes the new line where the key first stood. Setting a to 5 in "a=1,
// b=2, a=3", one per line, gives a=5, then b=2. Key and value go in unescaped, so neither may hold
// a newline.
std::string Settings::withValue(std::string_view text, std::string_view key, std::string_view value) {
    std::string out;
    bool placed = false;
    const auto line = [&] {
        out.append(key);
        out += '=';
        out.append(value);
        out += '\n';
    };
    for (size_t pos = 0; pos < text.size();) {
        const size_t end = std::min(text.find('\n', pos), text.size());
        const std::string_view l = text.substr(pos, end - pos);
        pos = end + 1;
        const size_t eq = l.find('=');
        std::string_view k = eq == std::string_view::npos ? std::string_view() : l.substr(0, eq);
        while (!k.empty() && (k.front() == ' ' || k.front() == '\t')) k.remove_prefix(1);
        while (!k.empty() && (k.back() == ' ' || k.back() == '\t')) k.remove_suffix(1);
        // A commented-out "#a=1" has the key "#a", so it does not match "a" and is kept.
        if (!k.empty() && k == key) {
            if (!placed) line();
            placed = true;
            continue;
        }
        out.append(l);
        // Each kept line gets a newline, even a last one that had none, so a line added below
        // starts on its own.
        out += '\n';
    }
    if (!placed) line();
    return out;
}

}  // namespace vel

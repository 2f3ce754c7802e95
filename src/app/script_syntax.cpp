/*
 * Converts between text and values in both directions. tokenizeLine cuts a line into words, and
 * the parse functions turn a whole word into a number or flag, leaving `out` alone when they fail.
 * quoteText, with quoteStart and scriptWord built on it, writes text using the escapes
 * tokenizeLine understands, so a change to the escapes on one side needs the same change on the
 * other. jsonString follows JSON's rules instead. The functions share no state, and wrapText is
 * helpEntry with no head and no margin.
 */
#include "app/script_syntax.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vel {

namespace {
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// One pass with `i` as the read position; each turn of the outer loop skips a space or takes one
// word. On failure `out` still holds the words before the bad one.
bool tokenizeLine(std::string_view line, std::vector<Token>& out, std::string& error) {
    out.clear();
    size_t i = 0;
    const size_t n = line.size();
    while (i < n) {
        if (isSpace(line[i])) {
            ++i;
            continue;
        }
        Token t;
        if (line[i] == '"') {
            // The mark keeps "" as a real, empty word and lets callers tell a quoted text from a
            // bare one.
            t.quoted = true;
            const size_t start = i++;
            bool closed = false;
            while (i < n) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // The bound check covers a backslash at the end of the line. A backslash that
                // starts no known escape is kept as it is: \q stays two characters.
                if (c == '\\' && i < n && (line[i] == '"' || line[i] == '\\')) {
                    t.text += line[i++];
                    continue;
                }
                // Characters a line cannot hold: \n, \r, \t and \xHH (two hex digits).
                if (c == '\\' && i < n && (line[i] == 'n' || line[i] == 'r' || line[i] == 't')) {
                    t.text += line[i] == 'n' ? '\n' : line[i] == 'r' ? '\r' : '\t';
                    ++i;
                    continue;
                }
                // Both digits must lie inside the line. \x41 gives 4 * 16 + 1 = 65, the letter A;
                // with fewer than two hex digits the backslash is an ordinary character.
                if (c == '\\' && i + 2 < n && line[i] == 'x' && hexDigit(line[i + 1]) >= 0 &&
                    hexDigit(line[i + 2]) >= 0) {
                    t.text += static_cast<char>(hexDigit(line[i + 1]) * 16 + hexDigit(line[i + 2]));
                    i += 3;
                    continue;
                }
                t.text += c;
            }
            if (!closed) {
                error = "unterminated quote starting at column " + std::to_string(start + 1);
                return false;
            }
            // Here `i` is just past the closing quote: for "a"b it is 3, reported as column 4.
            if (i < n && !isSpace(line[i])) {
                error = "a closing quote must be followed by a space (column " + std::to_string(i + 1) + ")";
                return false;
            }
        } else {
            // Backslashes have no special meaning in a bare word.
            while (i < n && !isSpace(line[i])) {
                if (line[i] == '"') {
                    error = "a quote inside a word (column " + std::to_string(i + 1) +
                            "); quote the whole text instead";
                    return false;
                }
                t.text += line[i++];
            }
        }
        out.push_back(std::move(t));
    }
    return true;
}

bool parseReal(std::string_view s, double& out) {
    if (s.empty()) return false;
    const char* b = s.data();
    const char* e = b + s.size();
    if (*b == '+') ++b;  // from_chars does not take a leading plus
    double v = 0;
    auto [p, ec] = std::from_chars(b, e, v, std::chars_format::general);
    // from_chars stops at the first character it cannot use, so `p != e` refuses "12x". It also
    // accepts "inf" and "nan", which the finite check turns away.
    if (ec != std::errc() || p != e || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool parseInteger(std::string_view s, int64_t& out, int64_t lo, int64_t hi) {
    if (s.empty()) return false;
    const char* b = s.data();
    const char* e = b + s.size();
    if (*b == '+') ++b;
    int64_t v = 0;
    auto [p, ec] = std::from_chars(b, e, v);
    // A value too large for 64 bits sets `ec`, so `v` is compared with the limits only after a
    // real conversion.
    if (ec != std::errc() || p != e || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool parseUnsigned(std::string_view s, uint64_t& out) {
    if (s.empty()) return false;
    uint64_t v = 0;
    // For an unsigned type from_chars takes no sign, so "-1" is refused rather than wrapped round,
    // and so is "+1".
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size()) return false;
    out = v;
    return true;
}

bool parseYesNo(std::string_view s, bool& out) {
    // The comma operator stores the answer and then returns success, so "no" also returns true.
    if (s == "yes") return out = true, true;
    if (s == "no") return out = false, true;
    return false;
}

// Kept apart from the double version because the shortest text depends on the type: 0.1f gives
// "0.1" here, but widened to double it would give "0.10000000149011612".
std::string formatReal(float v) {
    if (v == 0) v = 0;  // no "-0" in messages and dumps
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, p) : std::string("?");
}

std::string formatReal(double v) {
    if (v == 0) v = 0;
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, p) : std::string("?");
}

std::string quoteText(std::string_view s) {
    std::string r = "\"";
    for (char c : s) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters below; unsigned, they are copied unchanged and UTF-8 text survives.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            r += '\\';
            r += c;
        } else if (c == '\n') {
            r += "\\n";
        } else if (c == '\r') {
            r += "\\r";
        } else if (c == '\t') {
            r += "\\t";
        } else if (u < 0x20 || u == 0x7f) {
            // Never a raw control character: not in a script line, not on a terminal.
            char buf[8];
            // Always two digits, as the tokenizer takes exactly two: byte 0x1b followed by the
            // character 5 becomes \x1b5 and reads back as those two.
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(u));
            r += buf;
        } else {
            r += c;
        }
    }
    return r + "\"";
}

std::string quoteStart(std::string_view s, size_t shown) {
    if (s.size() <= shown) return quoteText(s);
    // s[cut] exists because the text is longer than `shown`. If a two-byte character fills bytes
    // 47 and 48 and `shown` is 48, the cut moves back to 47 and drops it whole.
    size_t cut = shown;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;  // whole characters only
    std::string q = quoteText(s.substr(0, cut));
    // Goes in before the closing quote, after escaping.
    q.insert(q.size() - 1, "...");
    return q + " (" + std::to_string(s.size()) + " bytes)";
}

std::string scriptWord(std::string_view s) {
    // An empty text must be quoted, since a bare word has at least one character.
    bool plain = !s.empty() && s[0] != '#';
    for (char c : s)
        if (isSpace(c) || c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20 ||
            static_cast<unsigned char>(c) == 0x7f)
            plain = false;
    return plain ? std::string(s) : quoteText(s);
}

std::string jsonString(std::string_view s) {
    std::string r = "\"";
    for (char c : s) {
        switch (c) {
            case '"':
                r += "\\\"";
                break;
            case '\\':
                r += "\\\\";
                break;
            case '\n':
                r += "\\n";
                break;
            case '\t':
                r += "\\t";
                break;
            case '\r':
                r += "\\r";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x",
                                  static_cast<unsigned>(static_cast<unsigned char>(c)));
                    r += buf;
                } else {
                    r += c;
                }
        }
    }
    return r + "\"";
}

std::string helpEntry(std::string_view head, std::string_view text, size_t column, size_t width) {
    std::string r(head);
    // The head needs one space after it: with column 20, a head of 19 bytes shares the line and
    // one of 20 gets its own.
    if (!head.empty() && r.size() + 1 > column) {
        r += '\n';
        r.append(column, ' ');
    } else {
        // Only ever pads, because a head that reaches the column took the other branch.
        r.resize(column, ' ');
    }
    size_t lineLen = column;
    bool first = true;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find(' ', i);
        if (j == std::string_view::npos) j = text.size();
        const std::string_view word = text.substr(i, j - i);
        i = j + 1;
        // Runs of spaces give empty words, so they shrink to one space.
        if (word.empty()) continue;
        // A word too long for any line is not split; it stands alone and runs past `width`.
        // Lengths are counted in bytes.
        if (!first && lineLen + 1 + word.size() > width) {
            r += '\n';
            r.append(column, ' ');
            lineLen = column;
            first = true;
        }
        if (!first) r += ' ', ++lineLen;
        r += word;
        lineLen += word.size();
        first = false;
    }
    return r + "\n";
}

// The parts must not point into `out`, which may move its storage as it grows.
void appendAll(std::string& out, std::initializer_list<std::string_view> parts) {
    for (std::string_view p : parts) out += p;
}

std::string wrapText(std::string_view text, size_t width) {
    return helpEntry("", text, 0, width);
}

}  // namespace vel

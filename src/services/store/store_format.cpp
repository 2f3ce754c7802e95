/*
 * Encodes and decodes the text of a save file and computes the CRC-32 that guards it. parse checks
 * the frame first (final newline, header, checksum line), then the checksum, then the entries, so
 * `add` gets no key from an image whose checksum fails. A later bad line can still end the parse
 * after some keys were handed over, so false means dropping them. When writing, each call appends
 * to the same string, and appendChecksum comes last because it hashes everything before it.
 */
#include "services/store/store_format.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "services/store/store.h"

namespace vel {

namespace {

constexpr std::array<uint32_t, 256> makeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        // The table is for the bit-reversed CRC-32: the low bit is handled first, and the
        // polynomial is folded in when a 1 is shifted out. Entry 128 shifts down to 1 in seven
        // steps, and the eighth turns it into 0xEDB88320.
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();

constexpr std::string_view kCrcPrefix = "crc32 ";

}  // namespace

uint32_t crc32(std::string_view data) {
    uint32_t c = 0xFFFFFFFFu;
    for (const char ch : data) c = kCrcTable[(c ^ static_cast<unsigned char>(ch)) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

bool checksumMatches(uint32_t stored, std::string_view content, std::string& what) {
    const uint32_t computed = crc32(content);
    if (stored == computed) return true;
    char buf[96];
    std::snprintf(buf, sizeof buf, "checksum mismatch: stored %08x, content gives %08x", stored, computed);
    what = buf;
    return false;
}

namespace save_format {

namespace {

bool needsEscape(unsigned char c) {
    // parse ends a line at a newline and splits it at the first '=', and '%' starts an escape, so
    // none of them may stand raw in a key. For example a=b is written a%3Db; bytes from 0x80 up
    // pass unchanged.
    return c == '%' || c == '=' || c < 0x20 || c == 0x7f;
}

}  // namespace

void appendEscaped(std::string& out, std::string_view key) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : key) {
        const auto c = static_cast<unsigned char>(ch);
        if (needsEscape(c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += ch;
        }
    }
}

std::string escaped(std::string_view key) {
    std::string out;
    appendEscaped(out, key);
    return out;
}

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

bool unescape(std::string_view in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        // Both digits must be there: "%4" fails, "%41" gives A. On false `out` holds what was
        // decoded so far.
        if (i + 2 >= in.size()) return false;
        const int hi = hexValue(in[i + 1]);
        const int lo = hexValue(in[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

bool parse(std::string_view text, const AddKey& add, std::string& what) {
    if (text.empty()) {
        what = "the file is empty";
        return false;
    }
    if (text.back() != '\n') {
        what = "truncated: the last line is incomplete";
        return false;
    }
    const size_t headerEnd = text.find('\n');
    const std::string_view header = text.substr(0, headerEnd);
    if (header != Store::kHeader) {
        what = "bad header line: not a VELMORA save file, or an unknown version";
        return false;
    }
    // The checksum line is the last line; it covers every byte before it.
    const std::string_view body = text.substr(0, text.size() - 1);
    // With no newline left rfind gives npos, and adding 1 wraps it to 0, which the test below
    // refuses.
    const size_t lastStart = body.rfind('\n') + 1;  // 0 when only the header is left
    const std::string_view last = body.substr(lastStart);
    if (lastStart <= headerEnd || last.substr(0, kCrcPrefix.size()) != kCrcPrefix) {
        what = "truncated: the checksum line is missing";
        return false;
    }
    const std::string_view hex = last.substr(kCrcPrefix.size());
    uint32_t stored = 0;
    const auto [ptr, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), stored, 16);
    // from_chars alone would accept fewer digits or stop at trailing junk, so the length and the
    // end pointer are checked as well.
    if (hex.size() != 8 || ec != std::errc() || ptr != hex.data() + hex.size()) {
        what = "bad checksum line";
        return false;
    }
    if (!checksumMatches(stored, text.substr(0, lastStart), what)) return false;
    std::string key;
    size_t lineNo = 1;
    size_t pos = headerEnd + 1;
    while (pos < lastStart) {
        ++lineNo;
        // find cannot miss here: the byte before `lastStart` is a newline.
        const size_t end = text.find('\n', pos);
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            what = "bad line " + std::to_string(lineNo) + ": no '='";
            return false;
        }
        if (!unescape(line.substr(0, eq), key)) {
            what = "bad line " + std::to_string(lineNo) + ": bad escape in the key";
            return false;
        }
        const std::string_view num = line.substr(eq + 1);
        int32_t value = 0;
        const auto [vp, vec] = std::from_chars(num.data(), num.data() + num.size(), value);
        // from_chars takes no plus sign or leading space and reports overflow: -2147483648 is
        // accepted, 2147483648 is not.
        if (num.empty() || vec != std::errc() || vp != num.data() + num.size()) {
            what = "bad line " + std::to_string(lineNo) + ": the value is not a 32-bit integer";
            return false;
        }
        if (!add(key, value)) {
            what = "bad line " + std::to_string(lineNo) + ": key \"" + escaped(key) + "\" appears twice";
            return false;
        }
    }
    return true;
}

void begin(std::string& image) {
    image.clear();
    image += Store::kHeader;
    image += '\n';
}

void appendEntry(std::string& image, std::string_view key, int32_t value) {
    appendEscaped(image, key);
    image += '=';
    // The longest value, -2147483648, has 11 characters, so to_chars cannot run out of room.
    char num[16];
    const auto res = std::to_chars(num, num + sizeof num, value);
    image.append(num, res.ptr);
    image += '\n';
}

void appendChecksum(std::string& image) {
    char crcLine[24];
    // The sum is taken before this line is appended, so it covers the image up to and including
    // its last newline, the same range parse checks.
    std::snprintf(crcLine, sizeof crcLine, "crc32 %08x\n", crc32(image));
    image += crcLine;
}

}  // namespace save_format
}  // namespace vel

// The small syntax scenario files are written in: words, quoted texts, numbers, and how values are
// printed back (in messages, dumps and JSON).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

// One word of a scenario line. A quoted text keeps its spaces and is marked as quoted.
struct Token {
    std::string text;
    bool quoted = false;
    bool operator==(const Token&) const = default;
};

// Splits a line into words; "..." is one word (\" and \\ escape inside). False with `error` for an
// unterminated quote or a quote glued to a word.
bool tokenizeLine(std::string_view line, std::vector<Token>& out, std::string& error);

// A finite decimal number ("1", "-0.5", "1e-3"); false for anything else.
bool parseReal(std::string_view s, double& out);
// A whole number within [lo, hi]; false for anything else.
bool parseInteger(std::string_view s, int64_t& out, int64_t lo, int64_t hi);
// An unsigned 64-bit number (seeds).
bool parseUnsigned(std::string_view s, uint64_t& out);
// "yes" / "no".
bool parseYesNo(std::string_view s, bool& out);

// Shortest text that reads back as the same float / double ("0.01", "5", "-1.5e-07").
std::string formatReal(float v);
std::string formatReal(double v);
// A text in double quotes as scripts write it: " and \ escaped, newline, return and tab as \n \r \t,
// other control characters as \xHH; the tokenizer reads it back exactly.
std::string quoteText(std::string_view s);
// A value as a message echoes it: quoteText(), and when longer than `shown` bytes only its start (whole
// characters) with "..." and its length in bytes, so that a value of any size makes a short line.
std::string quoteStart(std::string_view s, size_t shown = 48);
// The text as one script word: as it is when it needs no quotes, else quoteText.
std::string scriptWord(std::string_view s);
// A JSON string literal (quotes, backslashes and control characters escaped).
std::string jsonString(std::string_view s);

// Appends every part to `out` (builds texts without temporaries).
void appendAll(std::string& out, std::initializer_list<std::string_view> parts);

// One entry of a help listing: `head` in the first column, `text` wrapped into lines of at most `width`
// characters starting at `column`.
std::string helpEntry(std::string_view head, std::string_view text, size_t column, size_t width = 100);
// A paragraph wrapped into lines of at most `width` characters.
std::string wrapText(std::string_view text, size_t width = 100);

}  // namespace vel

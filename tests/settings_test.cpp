#include "services/device/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using vel::Settings;

namespace {

// True when `s` holds no byte a terminal would act on (C0 controls and DEL).
bool noControlBytes(const std::string& s) {
    for (const char ch : s) {
        // Where plain char is signed, bytes from 0x80 up are negative and would pass the < 0x20
        // test, so the accented letters a problem line may keep would count as control bytes.
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

class SettingsFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int counter = 0;
        // The process id separates test programs running side by side and the counter separates
        // fixtures within one program. Only the folder is made, not settings.ini, because the
        // missing-file check needs it absent.
        dir_ = fs::temp_directory_path() /
               ("velmora-settings-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        file_ = dir_ / "settings.ini";
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Binary mode keeps \r\n and stray bytes exactly as given. The temporary stream closes at the
    // end of the statement, so the text is complete before loadFile reads it, and opening it
    // truncates the previous case's text.
    void write(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }

    fs::path dir_, file_;
};

struct FileCase {
    const char* name;
    std::string text;
    std::map<std::string, std::string> values;  // what the file sets
    std::vector<std::string> problems;          // a part of each problem line, in order
};

TEST_F(SettingsFileTest, LinesAreReadAndEachBadOneIsNamedAndSkipped) {
    const std::string longLine(5000, 'x');
    std::string manyBad, fiveBad;
    // The first five bad lines are named and the rest share one summary entry: 100000 - 5 = 99995.
    // With six bad lines the summary therefore counts 1, and with five there is none.
    for (int i = 0; i < 100000; ++i) manyBad += "bad\n";
    for (int i = 0; i < 5; ++i) fiveBad += "bad\n";
    const FileCase cases[] = {
        {"good",
         "# comment\n\n  ads.gameId = 7654321 \r\nsocial.link=https://e.org/a=b\n",
         {{"ads.gameId", "7654321"}, {"social.link", "https://e.org/a=b"}},
         {}},
        {"no newline at the end", "a=1\nb=2", {{"a", "1"}, {"b", "2"}}, {}},
        {"empty value", "a=\n", {{"a", ""}}, {}},
        {"later line wins", "a=1\na=2\n", {{"a", "2"}}, {}},
        {"malformed among good ones",
         "ads.gameId=7654321\n\nnot a setting\nsocial.link=https://e.org\n",
         {{"ads.gameId", "7654321"}, {"social.link", "https://e.org"}},
         {"line 3: expected KEY=VALUE, got \"not a setting\"; line ignored"}},
        {"empty key", "=7\n  = 8\nok=1\n", {{"ok", "1"}}, {"line 1:", "line 2:"}},
        {"terminal escapes",
         "\x1b]0;owned\x07\x1b[2J\x9b"
         "31m\n",
         {},
         {"got \"\\x1b]0;owned\\x07\\x1b[2J\\x9b31m\""}},
        {"C1 control and stray bytes",
         "caf\xc3\xa9 \xc2\x9b \xff \xe2\x9c\x93\n",
         {},
         {"got \"caf\xc3\xa9 \\xc2\\x9b \\xff \xe2\x9c\x93\""}},
        {"quotes and backslashes", "say \"hi\" \\ there\n", {}, {"got \"say \\\"hi\\\" \\\\ there\""}},
        {"long line", longLine + "\n", {}, {"got \"" + longLine.substr(0, 120) + "...\""}},
        // A file of bad lines does not bury the terminal: the first five lines, then a count.
        {"five bad lines", fiveBad, {}, {"line 1:", "line 2:", "line 3:", "line 4:", "line 5:"}},
        {"six bad lines",
         fiveBad + "ok=1\nbad\n",
         {{"ok", "1"}},
         {"line 1:", "line 2:", "line 3:", "line 4:", "line 5:",
          ": 1 more lines are not KEY=VALUE; ignored"}},
        {"a hundred thousand bad lines",
         manyBad + "ok=2\n",
         {{"ok", "2"}},
         {"line 1:", "line 2:", "line 3:", "line 4:", "line 5:", ": 99995 more lines are not KEY=VALUE"}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.text);
        Settings s;
        const std::vector<std::string> problems = s.loadFile(file_);
        EXPECT_EQ(s.values(), c.values);
        // Must stop the test on a mismatch, since the loop below indexes c.problems by the
        // position in problems.
        ASSERT_EQ(problems.size(), c.problems.size());
        for (size_t i = 0; i < problems.size(); ++i) {
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a prefix check.
            EXPECT_EQ(problems[i].rfind("velmora: settings file \"" + file_.string() + "\"", 0), 0u)
                << problems[i];
            EXPECT_NE(problems[i].find(c.problems[i]), std::string::npos) << problems[i];
            EXPECT_TRUE(noControlBytes(problems[i])) << problems[i];
            EXPECT_LT(problems[i].size(), 400u);
        }
    }
}

// A file that cannot be used at all leaves every setting at its default, with one line saying why.
TEST_F(SettingsFileTest, UnusableFileIsNamedAndIgnored) {
    Settings s;
    s.set("ads.gameId", "1112223");  // a value set before stays as it was
    EXPECT_TRUE(s.loadFile(file_).empty()) << "a missing file is fine";

    fs::create_directory(file_);
    std::vector<std::string> p = s.loadFile(file_);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NE(p[0].find("is a folder, not a file; using the default settings"), std::string::npos) << p[0];
    // The folder is empty, so a plain remove frees the name for the regular file written next.
    fs::remove(file_);

    // The padding alone fills the limit and the 19 bytes of the first line push the file over it.
    // That line is a valid setting, so applying any part of the file would replace 1112223.
    write("ads.gameId=7654321\n" + std::string(Settings::kMaxFileBytes, '#'));
    p = s.loadFile(file_);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NE(p[0].find("is too large"), std::string::npos) << p[0];
    EXPECT_EQ(s.get("ads.gameId"), "1112223");
    fs::remove(file_);

    // Nothing ever opens the other end, so a blocking open would hang the test instead of failing
    // it.
    ASSERT_EQ(::mkfifo(file_.c_str(), 0644), 0);  // read without waiting for a writer
    p = s.loadFile(file_);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NE(p[0].find("is not a regular file"), std::string::npos) << p[0];
    EXPECT_EQ(s.values().size(), 1u);
}

// A setting changed in the game is kept in the file it came from: the key's line replaced (its repeats
// dropped) or added, every other line and comment as it was, and the file read back gives the value.
TEST_F(SettingsFileTest, AChangedSettingRewritesOnlyItsLine) {
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"", "motion.reduced=1\n"},
        {"# mine\nads.gameId=7654321\n", "# mine\nads.gameId=7654321\nmotion.reduced=1\n"},
        {"motion.reduced = 0\n# motion.reduced=0\nsocial.link=https://a.example\n motion.reduced=0",
         "motion.reduced=1\n# motion.reduced=0\nsocial.link=https://a.example\n"},
        {"a=1\nno equals here\nmotion.reducedx=0\n",
         "a=1\nno equals here\nmotion.reducedx=0\nmotion.reduced=1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        const std::string text = Settings::withValue(c.before, "motion.reduced", "1");
        EXPECT_EQ(text, c.after);
        write(text);
        Settings again;
        again.loadFile(file_);
        EXPECT_EQ(again.get("motion.reduced"), "1");
    }
}

TEST(Printable, EscapesWhatATerminalWouldActOn) {
    // The string with a NUL gives its length, 3 + 1 + 4 = 8, because construction from the bare
    // literal would stop at the zero. Malformed UTF-8 is escaped byte by byte, while valid
    // printable sequences pass unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"plain text 123", "plain text 123"},
        {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"\x7f\x1b", "\\x7f\\x1b"},
        {"\xc2\xa0\xc2\x80\xc2\x9f", "\xc2\xa0\\xc2\\x80\\xc2\\x9f"},  // NBSP kept, C1 escaped
        {"\xe0\x80\xaf", "\\xe0\\x80\\xaf"},                           // overlong
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                           // surrogate
        {"\xf0\x9f\x9a\x97", "\xf0\x9f\x9a\x97"},                      // a car, four bytes
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},                  // above U+10FFFF
        {"\xe2\x9c", "\\xe2\\x9c"},                                    // cut short
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(vel::printable(in), out);
    EXPECT_EQ(vel::printable("abcdef", 3), "abc...");
}

// Paths come from the command line and the environment: shown whole, never with a raw control character.
TEST(Printable, PathsAreShownWholeAndEscaped) {
    // At 306 characters this is well past the 120 at which a quoted settings line is cut.
    const std::string deep = "/" + std::string(300, 'd') + "/save";
    EXPECT_EQ(vel::printablePath(deep), deep);
    EXPECT_EQ(vel::printablePath("a/\x1b[31mRED"), "a/\\x1b[31mRED");
    EXPECT_EQ(vel::printablePath("/x\x1b[2J\n"), "/x\\x1b[2J\\n");
}

}  // namespace

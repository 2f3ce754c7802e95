// The scenario language: words and quotes, numbers, command lines, errors with line numbers.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/reflection_access.h"
#include "app/scenario.h"
#include "app/script_syntax.h"
#include "services/device/quit_signal.h"

namespace vel {
namespace {

// Reads the text as if it came from a file called t.scn; that name opens each error string
// expected further down, as in "t.scn:1: for without an end".
Script parse(const std::string& text) {
    std::istringstream in(text);
    return parseScenario(in, "t.scn");
}

// The bool in an expected Token says whether the word was quoted. A line of nothing but blanks
// succeeds with no tokens, while a pair of quotes with nothing between them still yields one empty
// quoted token. The text holding \x00 is built with an explicit length of 7, since a plain C
// string would end at the NUL and drop the z after it.
TEST(ScriptTokens, SplitsWordsAndQuotedTexts) {
    struct Case {
        const char* line;
        std::vector<Token> want;
    } cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"frames 10", {{"frames", false}, {"10", false}}},
        {"  tilt   0.5\t-1  ", {{"tilt", false}, {"0.5", false}, {"-1", false}}},
        {"expect text A \"two  words\"",
         {{"expect", false}, {"text", false}, {"A", false}, {"two  words", true}}},
        {"echo \"\"", {{"echo", false}, {"", true}}},
        {"echo \"say \\\"hi\\\" \\\\ ok\"", {{"echo", false}, {"say \"hi\" \\ ok", true}}},
        {"echo \"a\\nb\\r\\tc\"", {{"echo", false}, {"a\nb\r\tc", true}}},
        {"echo \"\\x1b[2J\\x7F\\x00z\"", {{"echo", false}, {std::string("\x1b[2J\x7f\0z", 7), true}}},
        // Anything else after a backslash is kept as written, as is a \x without two hex digits.
        {"echo \"\\q \\x4 \\xg1\"", {{"echo", false}, {"\\q \\x4 \\xg1", true}}},
        {"load game\r", {{"load", false}, {"game", false}}},
    };
    for (const Case& c : cases) {
        // Both outputs are new for each line, so the comparison does not depend on what an earlier
        // line left in them.
        std::vector<Token> got;
        std::string error;
        ASSERT_TRUE(tokenizeLine(c.line, got, error)) << c.line << ": " << error;
        EXPECT_EQ(got, c.want) << c.line;
    }
}

// A quoted text has to be a whole word with both ends: the cases are a quote left open, one
// opening in mid-word, letters straight after the closing quote, and a last quote that a backslash
// escapes, so that the text is still open at the end of the line.
TEST(ScriptTokens, RejectsBrokenQuotes) {
    const char* bad[] = {"expect text A \"open", "echo ab\"cd\"", "echo \"ab\"cd", "echo \"trailing\\\""};
    for (const char* line : bad) {
        std::vector<Token> got;
        std::string error;
        EXPECT_FALSE(tokenizeLine(line, got, error)) << line;
        // A failure must also come with a message, because a bare false would leave nothing to
        // report for the line.
        EXPECT_FALSE(error.empty()) << line;
    }
}

// The full string has to be the number. Several rejected forms are ones that strtod accepts or
// skips over, namely nan, inf, 0x10 and a leading space, so replacing the parsing with a plain
// strtod call would break this.
TEST(ScriptNumbers, ParsesOnlyWholeFiniteNumbers) {
    double d = 0;
    EXPECT_TRUE(parseReal("1e-3", d));
    EXPECT_DOUBLE_EQ(d, 1e-3);
    EXPECT_TRUE(parseReal("+2.5", d));
    EXPECT_DOUBLE_EQ(d, 2.5);
    EXPECT_TRUE(parseReal("-0", d));
    for (const char* s : {"", "nan", "inf", "1.5x", "0x10", "1,5", " 1", "--1"})
        EXPECT_FALSE(parseReal(s, d)) << s;

    // The range is passed in by the caller and both ends belong to it: INT32_MAX and INT32_MIN
    // parse, and the first value beyond each end fails.
    int64_t i = 0;
    EXPECT_TRUE(parseInteger("2147483647", i, INT32_MIN, INT32_MAX));
    EXPECT_EQ(i, INT32_MAX);
    EXPECT_TRUE(parseInteger("-2147483648", i, INT32_MIN, INT32_MAX));
    EXPECT_EQ(i, INT32_MIN);
    for (const char* s : {"2147483648", "-2147483649", "1.0", "", "+", "7a"})
        EXPECT_FALSE(parseInteger(s, i, INT32_MIN, INT32_MAX)) << s;

    // The top value is 2^64 - 1 and the next one up must fail instead of wrapping to 0. A minus
    // sign is refused too; strtoull would turn -1 into UINT64_MAX.
    uint64_t u = 0;
    EXPECT_TRUE(parseUnsigned("18446744073709551615", u));
    EXPECT_EQ(u, UINT64_MAX);
    EXPECT_FALSE(parseUnsigned("-1", u));
    EXPECT_FALSE(parseUnsigned("18446744073709551616", u));
}

TEST(ScriptNumbers, FormatsShortestAndWithoutNegativeZero) {
    // A float has to be formatted at float precision. Widened to double, 0.01f is about
    // 0.0099999998, and the shortest text for that double would show those digits.
    EXPECT_EQ(formatReal(0.01f), "0.01");
    EXPECT_EQ(formatReal(5.0f), "5");
    EXPECT_EQ(formatReal(-0.0f), "0");
    EXPECT_EQ(formatReal(0.1), "0.1");
    EXPECT_EQ(quoteText("a \"b\" \\"), "\"a \\\"b\\\" \\\\\"");
    EXPECT_EQ(jsonString("a\"\n\x01"), "\"a\\\"\\n\\u0001\"");
}

TEST(ScriptFieldPath, NamesAndIndexes) {
    FieldPath p;
    ASSERT_TRUE(parseFieldPath("cars[3]", p));
    EXPECT_EQ(p.name, "cars");
    EXPECT_EQ(p.index, 3);
    // The same FieldPath still holds index 3 from the call before, so this also checks that a path
    // without brackets resets the index to -1.
    ASSERT_TRUE(parseFieldPath("score", p));
    EXPECT_EQ(p.index, -1);
    // An index of -1 written out is refused, which keeps that value free to mean "no index".
    for (const char* s : {"", "[1]", "cars[]", "cars[-1]", "cars[x]", "cars[1", "cars]"})
        EXPECT_FALSE(parseFieldPath(s, p)) << s;
}

TEST(ScenarioParser, SkipsCommentsAndBlankLinesAndKeepsLineNumbers) {
    const Script s = parse(
        "# a comment\n"
        "\n"
        "   # indented comment with \"unbalanced quote\n"
        "#\n"
        "store playeralive 1\n"
        "load game\r\n"
        "expect text GameUIManager.ScoreText \"0\"\n");
    // The streamed errors[0] is evaluated only when the assertion fails, and then there is at
    // least one error, so indexing an empty vector cannot happen here.
    ASSERT_TRUE(s.errors.empty()) << s.errors[0];
    ASSERT_EQ(s.steps.size(), 3u);
    EXPECT_EQ(s.steps[0].line, 5);
    EXPECT_STREQ(commandName(s.steps[0]), "store");
    EXPECT_EQ(s.steps[0].name, "playeralive");
    EXPECT_EQ(s.steps[0].integer, 1);
    EXPECT_EQ(s.steps[1].line, 6);
    EXPECT_EQ(s.steps[1].name, "game");
    EXPECT_EQ(s.steps[2].line, 7);
    EXPECT_STREQ(commandName(s.steps[2]), "expect text");
    EXPECT_EQ(s.steps[2].name, "GameUIManager.ScoreText");
    ASSERT_EQ(s.steps[2].value.size(), 1u);
    EXPECT_EQ(s.steps[2].value[0].text, "0");
    EXPECT_EQ(s.steps[2].what, "text GameUIManager.ScoreText \"0\"");
}

// What a script parses to, one line per step: its line number, then the words it was parsed from.
std::vector<std::string> stepLines(const Script& s) {
    // For the expect commands the step's text starts after the word expect, while for load it
    // includes the command word. That is why the joined lines repeat a word, as in "1 load load
    // mainmenu" and "3 expect text text ...".
    std::vector<std::string> out;
    for (const Step& step : s.steps)
        out.push_back(std::to_string(step.line) + " " + commandName(step) + " " + step.what);
    return out;
}

// Two names before "in" take the values in pairs, giving the rows blue/2500 and big red/5000. Each
// row yields one text step and two active steps, so 2 * 3 steps plus the two lines outside make 8.
// Steps carry the line number of the source text, so numbers repeat and go back. Braces outside a
// loop are left as written.
TEST(ScenarioParser, LoopsUnrollIntoTheSameStepsAsWrittenOut) {
    const Script looped = parse(
        "load mainmenu\n"
        "for CAR NEED in blue 2500 \"big red\" 5000\n"
        "  expect text {CAR}Text \"{NEED}/{NEED}\"\n"
        "  for STATE in yes no\n"
        "    expect active {CAR}Slider {STATE}\n"
        "  end\n"
        "end\n"
        "expect text Label \"{not a variable}\"\n");
    ASSERT_TRUE(looped.errors.empty()) << looped.errors[0];
    const std::vector<std::string> want = {
        "1 load load mainmenu",
        "3 expect text text blueText \"2500/2500\"",
        "5 expect active active blueSlider yes",
        "5 expect active active blueSlider no",
        "3 expect text text \"big redText\" \"5000/5000\"",  // a quoted value makes the word quoted
        "5 expect active active \"big redSlider\" yes",
        "5 expect active active \"big redSlider\" no",
        "8 expect text text Label \"{not a variable}\"",
    };
    EXPECT_EQ(stepLines(looped), want);
    EXPECT_EQ(looped.steps[1].name, "blueText");
    EXPECT_EQ(looped.steps[1].value[0].text, "2500/2500");
}

TEST(ScenarioParser, BrokenLoopsAreReportedOncePerLine) {
    struct Case {
        const char* script;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"for A in 1 2\nframes {A}\n", {"t.scn:1: for without an end"}},
        {"frames 1\nend\nend now\n", {"t.scn:2: end without a for", "t.scn:3: end takes nothing after it"}},
        {"for A B in 1 2 3\nend\n", {"t.scn:1: for: 3 values do not make rows of 2"}},
        {"for A in\nend\n", {"t.scn:1: for: 0 values do not make rows of 1"}},
        {"for in 1\nend\n",
         {"t.scn:1: for: usage: for VAR... in VALUE... (then the lines to repeat, then end)"}},
        {"for A 1 2\nend\n",
         {"t.scn:1: for: usage: for VAR... in VALUE... (then the lines to repeat, then end)"}},
        {"for car in 1\nend\n",
         {"t.scn:1: for: a loop variable is written in capitals (A-Z, 0-9, _), got \"car\""}},
        // A bad line inside a loop is reported once, however often the loop repeats it.
        {"for A in 1 2 3\nframes {B}\nframes x{A}\n\"open\nend\n",
         {"t.scn:2: no loop variable B here", "t.scn:3: frames: needs a frame count (0 or more), got \"x1\"",
          "t.scn:4: unterminated quote starting at column 1",
          "t.scn:3: frames: needs a frame count (0 or more), got \"x2\"",
          "t.scn:3: frames: needs a frame count (0 or more), got \"x3\""}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.script).errors, c.errors) << c.script;
}

// Nested loops multiply: a few lines may stand for more steps than memory holds. Loops unrolling to up to
// 100000 lines parse; beyond that it is one error, and parsing ends (also for 10^9).
TEST(ScenarioParser, LoopsUnrollToAtMostAHundredThousandLines) {
    // Loops nested to the depth of `counts`, one value per row each, around one line (line depth + 1).
    auto nested = [](const std::vector<int>& counts) {
        // For example, {2, 3} gives "for A in 0 1", "for B in 0 1 2", "frames 1" and two ends,
        // which unrolls to 6 steps.
        std::ostringstream text;
        for (size_t k = 0; k < counts.size(); ++k) {
            text << "for " << static_cast<char>('A' + k) << " in";
            for (int i = 0; i < counts[k]; ++i) text << ' ' << i;
            text << '\n';
        }
        text << "frames 1\n";
        for (size_t k = 0; k < counts.size(); ++k) text << "end\n";
        return text.str();
    };
    // 100 * 1000 is exactly the limit, so the limit itself is still allowed.
    const Script fits = parse(nested({100, 1000}));
    EXPECT_TRUE(fits.errors.empty()) << fits.errors[0];
    EXPECT_EQ(fits.steps.size(), 100000u);
    // Lines outside loops do not count: a long recording has more.
    std::string plain;
    // 150000 plain lines and 100000 unrolled ones make 250000 steps, well over the loop limit, yet
    // there is no error.
    for (int i = 0; i < 150000; ++i) plain += "frames 1\n";
    const Script recording = parse(plain + nested({100, 1000}));
    EXPECT_TRUE(recording.errors.empty()) << recording.errors[0];
    EXPECT_EQ(recording.steps.size(), 250000u);
    // The first entry is barely over, at 100100 lines; the others stand for 10^6 and 10^9 and
    // would take too long or too much memory if the count were checked only after unrolling.
    const std::vector<int> tooMany[] = {{100, 1001}, {100, 100, 100}, {1000, 1000, 1000}};
    for (const std::vector<int>& counts : tooMany) {
        const Script s = parse(nested(counts));
        const std::vector<std::string> want = {
            "t.scn:" + std::to_string(counts.size() + 1) +
            ": the for loops unroll to more than 100000 lines; no scenario "
            "needs that many"};
        EXPECT_EQ(s.errors, want) << counts.size() << " loops";
        // Steps gathered before the limit was hit may remain in the script; what is checked is
        // that they stay bounded.
        EXPECT_LE(s.steps.size(), 100000u);
    }
}

// Rows count too, with lines in them or none: three empty loops of 1000 values stand for 10^9 rows of
// work and no line. Up to 300000 rows parse; beyond that it is one error at the loop that passed it.
TEST(ScenarioParser, LoopsWithoutLinesCountTheirRows) {
    auto empty = [](const std::vector<int>& counts, const char* body) {
        std::ostringstream text;
        for (size_t k = 0; k < counts.size(); ++k) {
            text << "for " << static_cast<char>('A' + k) << " in";
            for (int i = 0; i < counts[k]; ++i) text << ' ' << i;
            text << '\n';
        }
        text << body;
        for (size_t k = 0; k < counts.size(); ++k) text << "end\n";
        return text.str();
    };
    // Rows of all levels are added together, and an inner loop runs through its rows before the
    // outer one moves on. Nearly all of the count therefore comes from the innermost loop, and the
    // error names its line: 9 for nine loops of 10.
    struct Case {
        std::vector<int> counts;
        const char* body;
        int errorLine;  // 0: parses
    } cases[] = {
        {{500, 599}, "", 0},                    // 500 + 299500 rows: just inside
        {{500, 599}, "# only a comment\n", 0},  // a comment is no line either
        {{600, 500}, "", 2},                    // 600 + 300000 rows
        {{1000, 1000, 1000}, "", 3},
        {{1000, 1000, 1000}, "\n\n# nothing\n", 3},
        {{10, 10, 10, 10, 10, 10, 10, 10, 10}, "", 9},
    };
    for (const Case& c : cases) {
        const Script s = parse(empty(c.counts, c.body));
        // Holds for the failing cases too, since no body contains a command.
        EXPECT_TRUE(s.steps.empty());
        if (c.errorLine == 0) {
            EXPECT_TRUE(s.errors.empty()) << s.errors[0];
            continue;
        }
        const std::vector<std::string> want = {"t.scn:" + std::to_string(c.errorLine) +
                                               ": the for loops repeat more than 300000 times; no scenario "
                                               "needs that many"};
        EXPECT_EQ(s.errors, want) << c.counts.size() << " loops";
    }
}

// A termination signal ends the reading of a script that is still being parsed: nothing of it runs.
TEST(ScenarioParser, ASignalStopsTheParsing) {
    // The statement runs in a child process, so neither the handlers nor the raised signal reach
    // the other tests. The handlers must be installed before the raise, or SIGTERM would kill the
    // child and the exit code check would fail. The signal is in place before parsing starts, so
    // not even the first plain line may give a step; exit code 0 stands for stopped with no steps
    // and no errors.
    EXPECT_EXIT(
        {
            installQuitSignals();
            std::raise(SIGTERM);
            const Script s = parse("frames 1\nfor A in 1 2\nframes 1\nend\n");
            std::_Exit(s.stopped && s.steps.empty() && s.errors.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Covers the forms a position can take: two plain coordinates, an @ anchor followed by offsets
// from it, and a * for an axis that is not compared. The anchor is stored without its @ and is
// empty for absolute positions.
TEST(ScenarioParser, PositionsAbsoluteRelativeAndUnchecked) {
    const Script s = parse(
        "place Car 1.5 -2\n"
        "place Car @Lane 0 3\n"
        "expect position Car * 4\n"
        "expect position Car @Lane 1 *\n"
        "touch began @ScoreText 10 -10\n"
        "spawn Crate 0 5 90\n"
        "spawn CarSpawner.cars[3] @Car 0 2\n");
    ASSERT_TRUE(s.errors.empty()) << s.errors[0];
    ASSERT_EQ(s.steps.size(), 7u);
    const PositionArg& abs = s.steps[0].position;
    EXPECT_TRUE(abs.anchor.empty());
    EXPECT_DOUBLE_EQ(abs.x, 1.5);
    EXPECT_DOUBLE_EQ(abs.y, -2);
    EXPECT_EQ(s.steps[1].position.anchor, "Lane");
    EXPECT_DOUBLE_EQ(s.steps[1].position.y, 3);
    EXPECT_TRUE(s.steps[2].position.anyX);
    EXPECT_FALSE(s.steps[2].position.anyY);
    EXPECT_DOUBLE_EQ(s.steps[2].position.y, 4);
    EXPECT_EQ(s.steps[3].position.anchor, "Lane");
    // The star works per axis and together with an anchor: here x is still compared, relative to
    // Lane, and y is left open.
    EXPECT_FALSE(s.steps[3].position.anyX);
    EXPECT_TRUE(s.steps[3].position.anyY);
    EXPECT_EQ(s.steps[4].mode, "began");
    EXPECT_EQ(s.steps[4].position.anchor, "ScoreText");
    EXPECT_DOUBLE_EQ(s.steps[4].position.y, -10);
    // The number after the position is not part of it and lands in the step's list of numbers.
    ASSERT_EQ(s.steps[5].numbers.size(), 1u);
    EXPECT_DOUBLE_EQ(s.steps[5].numbers[0], 90);
    EXPECT_EQ(s.steps[6].name, "CarSpawner.cars[3]");
    EXPECT_EQ(s.steps[6].position.anchor, "Car");
}

// Leaving an axis open makes sense for a comparison but not for placing or touching, which need a
// real coordinate.
TEST(ScenarioParser, StarIsOnlyForExpectPosition) {
    const Script s = parse("place Car * 1\ntouch began * 1\n");
    ASSERT_EQ(s.errors.size(), 2u);
    EXPECT_EQ(s.errors[0], "t.scn:1: place: needs a coordinate, got \"*\"");
}

TEST(ScenarioParser, ReportsEveryBadLineWithItsNumber) {
    const Script s = parse(
        "load game\n"
        "frobnicate 3\n"
        "\n"
        "frames ten\n"
        "expect sparkle A\n"
        "expect text A \"open\n"
        "load nowhere\n"
        "store k 1 2\n"
        "back sideways\n"
        "dt 0\n"
        "expect color A 256 0 0 255\n"
        "set GameData.score\n"
        "call Pause\n"
        "touch began @ 1 2\n"
        "expect active A maybe\n"
        "ads result video sometimes\n"
        "expect count Enemy,,Pickup 2\n");
    const std::vector<std::string> want = {
        "t.scn:2: unknown command \"frobnicate\"",
        "t.scn:4: frames: needs a frame count (0 or more), got \"ten\"",
        "t.scn:5: unknown expect command \"expect sparkle\"",
        "t.scn:6: unterminated quote starting at column 15",
        "t.scn:7: load: no scene named \"nowhere\"",
        "t.scn:8: store: wrong number of arguments (usage: store KEY VALUE)",
        "t.scn:9: back: needs down or up, got \"sideways\"",
        "t.scn:10: dt: the frame time must be above 0 and at most 10 seconds, got 0",
        "t.scn:11: expect color: colour channel 256 is outside 0..255",
        "t.scn:12: set: wrong number of arguments (usage: set COMPONENT.FIELD VALUE...)",
        "t.scn:13: call: needs COMPONENT.ACTION, got \"Pause\"",
        "t.scn:14: touch: @ needs an object name (@OBJ DX DY)",
        "t.scn:15: expect active: needs yes or no, got \"maybe\"",
        "t.scn:16: ads result: needs finished, skipped, failed or a number, got \"sometimes\"",
        "t.scn:17: expect count: empty tag in \"Enemy,,Pickup\"",
    };
    EXPECT_EQ(s.errors, want);
    ASSERT_EQ(s.steps.size(), 1u);  // only "load game" was usable
}

// The quoted mark from the tokenizer decides, not the spelling: a quoted word is plain text even
// if it reads like a keyword or a number.
TEST(ScenarioParser, QuotedWordsAreNeverCommandsOrNumbers) {
    const Script s = parse("\"load\" game\nframes \"3\"\ndump \"store\"\n");
    ASSERT_EQ(s.errors.size(), 2u);
    EXPECT_EQ(s.errors[0], "t.scn:1: unknown command \"load\"");
    EXPECT_EQ(s.errors[1], "t.scn:2: frames: needs a frame count (0 or more), got \"3\"");
    ASSERT_EQ(s.steps.size(), 1u);
    EXPECT_STREQ(commandName(s.steps[0]), "dump");  // an entity called "store"
    EXPECT_EQ(s.steps[0].name, "store");
}

TEST(ScenarioParser, ValuesAndArguments) {
    const Script s = parse(
        "set GameUIManager.PickupText \"x 2\"\n"
        "set CarSpawner.cars[1] none\n"
        "expect value GameData.score 12\n"
        "call GameUIManager.Replay\n"
        "call Spawner.Spawn -4\n"
        "ads result video 7\n"
        "ads ready video no\n"
        "tilt 0.25\n"
        "seed 18446744073709551615\n"
        "touch none\n"
        "echo hello \"big world\"\n");
    ASSERT_TRUE(s.errors.empty()) << s.errors[0];
    ASSERT_EQ(s.steps.size(), 11u);
    ASSERT_EQ(s.steps[0].value.size(), 1u);
    // The mark is kept on the value, so a quoted text can still be told from a bare word after
    // parsing.
    EXPECT_TRUE(s.steps[0].value[0].quoted);
    EXPECT_EQ(s.steps[1].name, "CarSpawner.cars[1]");
    // For call, the flag says whether an argument was given: Replay has none, while Spawn sets it
    // and stores -4. For ads ready, the same field holds the yes or no instead.
    EXPECT_FALSE(s.steps[3].flag);
    EXPECT_TRUE(s.steps[4].flag);
    EXPECT_EQ(s.steps[4].integer, -4);
    EXPECT_EQ(s.steps[5].integer, 7);
    EXPECT_FALSE(s.steps[6].flag);
    // Tilt accepts fewer than three numbers and fills the rest with 0.
    EXPECT_EQ(s.steps[7].numbers, (std::vector<double>{0.25, 0, 0}));
    // This seed does not fit a signed 64-bit integer, hence the separate unsigned field.
    EXPECT_EQ(s.steps[8].unsignedValue, UINT64_MAX);
    EXPECT_EQ(s.steps[9].mode, "none");
    // Echo joins its words with single spaces, quoted or not, and keeps the result in the name
    // field.
    EXPECT_EQ(s.steps[10].name, "hello big world");
}

TEST(ScenarioParser, HelpListsTheCommandTable) {
    const std::string help = scenarioHelp();
    // The two leading spaces are part of the search, so a command merely mentioned after a single
    // space in a description does not count.
    for (const char* cmd : {"  store KEY VALUE", "  load SCENE", "  touch [FINGER] began|moved", "  hold OBJ",
                            "  ads duration S", "  expect plays OBJ N", "  dump scene", "  echo TEXT"})
        EXPECT_NE(help.find(cmd), std::string::npos) << cmd;
    // The lambda is called on the spot to split the help into lines, each of which may be at most
    // 104 characters long.
    for (const std::string& line : [&] {
             std::vector<std::string> lines;
             std::istringstream in(help);
             for (std::string l; std::getline(in, l);) lines.push_back(l);
             return lines;
         }())
        EXPECT_LE(line.size(), 104u) << line;
}

TEST(ScriptHelp, WrapsAtTheWidth) {
    // The description starts at column 6 and lines may be 12 wide. Adding "two" to the first line
    // would make it 13, so it wraps, and "two three" would need 15, so it wraps again.
    EXPECT_EQ(helpEntry("  a", "one two three", 6, 12), "  a   one\n      two\n      three\n");
    // This head is 13 characters long and already past column 6, so the description starts on a
    // line of its own.
    EXPECT_EQ(helpEntry("  a long head", "x", 6, 40), "  a long head\n      x\n");
}

}  // namespace
}  // namespace vel

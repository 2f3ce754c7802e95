// The velmora command line: option checks, exit codes, the scenario driver behind --headless --script.
#include "app/cli.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/scenario.h"
#include "engine/engine.h"
#include "engine/reflect.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

// A path in the temporary folder that no other test process uses.
std::filesystem::path tempPath(const std::string& name) {
    // The process id keeps test processes running in parallel apart. Within one process the same
    // name gives the same path, so tests must pick distinct names.
    return std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
}

// Runs the command line in this process as main() would and returns its exit code. The two output
// strings are optional and are replaced on each call, so one variable can serve several runs.
int runArgs(std::vector<std::string> args, std::string* errText = nullptr, std::string* outText = nullptr) {
    std::string program = "velmora";
    std::vector<char*> argv{program.data()};
    // argv points into the strings of `args`, which is taken by value so that they are writable
    // and outlive the call.
    for (std::string& a : args) argv.push_back(a.data());
    // The closing null that argv must have is not an argument, hence the size - 1 below: for
    // "--help" argv holds three entries and argc is 2.
    argv.push_back(nullptr);
    // GoogleTest allows one capture per stream at a time, so both are ended right after the run,
    // before a second runArgs can start its own.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const int rc = runMain(static_cast<int>(argv.size() - 1), argv.data());
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    if (errText) *errText = err;
    if (outText) *outText = out;
    return rc;
}

fs::path writeScript(const std::string& name, const std::string& text) {
    const fs::path p = tempPath(name);
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // anything opens the path.
    std::ofstream(p) << text;
    return p;
}

TEST(CommandLine, BadOptionsNameTheOptionAndExitTwo) {
    // A valid script, so that it cannot be the reason for a refusal below.
    const fs::path script = writeScript("velmora-cli-ok.scn", "expect scene none\n");
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    } cases[] = {
        {{"--frobnicate"}, "--frobnicate"},
        {{"stray"}, "stray"},
        {{"--headless"}, "--headless needs --script FILE or --autoplay"},
        {{"--headless", "--script"}, "--script needs a value"},
        {{"--headless", "--script", script, "--seed", "-3"}, "--seed"},
        {{"--headless", "--script", script, "--seed", "12x"}, "--seed"},
        {{"--headless", "--autoplay", "--daily", "2026-02-30"}, "--daily needs a date YYYY-MM-DD"},
        {{"--headless", "--script", script, "--daily", "today"}, "--daily needs a date YYYY-MM-DD"},
        {{"--headless", "--script", script, "--daily"}, "--daily needs a value"},
        {{"--headless", "--autoplay", "--seconds", "0"}, "--seconds"},
        {{"--headless", "--autoplay", "--runs", "many"}, "--runs"},
        {{"--headless", "--autoplay", "--script", script}, "cannot be combined"},
        {{"--headless", "--script", script, "--windowed", "540x960"}, "--windowed is for the desktop player"},
        {{"--headless", "--script", script, "--seconds", "5"},
         "--seconds is only used with --autoplay or in the player"},
        {{"--autoplay"}, "--autoplay needs --headless"},
        {{"--headless", "--autoplay", "--autopilot"}, "--autopilot is for the desktop player"},
        {{"--autopilot", "--script", script}, "--script and --autopilot cannot be combined"},
        {{"--headless", "--script", script, "--preset", "2"}, "--preset is only used with --autoplay"},
        {{"--headless", "--autoplay", "--preset", "3"},
         "--preset needs 0 (tilt), 1 (buttons) or 2 (touch-drag)"},
        {{"--headless", "--script", script, "--set", "=b"}, "--set"},
        {{"--windowed", "540by960"}, "--windowed"},
        {{"--fullscreen=yes"}, "--fullscreen takes no value"},
        {{"--headless", "--script", script, "--data-dir", ""}, "--data-dir"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(runArgs(c.args, &err), kExitUnusable) << c.mentions;
        EXPECT_NE(err.find(c.mentions), std::string::npos) << err;
        // Exactly one line: a second complaint or a usage text after the message would fail here.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    fs::remove(script);
}

TEST(CommandLine, RefusedValuesAreEchoedShortAndEscaped) {
    const fs::path script = writeScript("velmora-cli-long.scn", "expect scene none\n");
    // Starts with a terminal colour sequence that must come out as readable text, not raw. Its 5
    // bytes and the 100000 letters make the 100005 in the messages.
    const std::string huge = "\x1b[31m" + std::string(100000, 'x');
    // Its first 48 bytes, escaped, and its length.
    const std::string shown = "\"\\x1b[31m" + std::string(43, 'x') + "...\" (100005 bytes)";
    // In the --windowed= form only the part after the equals sign is quoted and counted. In the
    // unknown option the two dashes count as well: 2 + 5 + 41 letters fill the 48 bytes, and the
    // total is 100007.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--headless", "--autoplay", "--daily", huge},
         "--daily needs a date YYYY-MM-DD (1970 or later), got " + shown},
        {{"--headless", "--autoplay", "--seconds", huge}, "got " + shown},
        {{"--headless", "--script", script, "--set", huge}, "--set needs KEY=VALUE, got " + shown},
        {{"--windowed", huge}, "got " + shown},
        {{"--windowed=" + huge}, "got " + shown},
        {{huge}, "unexpected argument " + shown},
        {{"--" + huge}, "unknown option \"--\\x1b[31m" + std::string(41, 'x') + "...\" (100007 bytes)"},
    };
    for (const auto& [args, says] : cases) {
        std::string err;
        EXPECT_EQ(runArgs(args, &err), kExitUnusable) << says;
        EXPECT_NE(err.find(says), std::string::npos) << err;
        // The whole message stays short, not just the quoted part, although the value is 100 kB
        // long.
        EXPECT_LT(err.size(), 200u) << says;
    }
    // A path is shown whole up to the longest a path can be.
    std::string err;
    EXPECT_EQ(runArgs({"--headless", "--script", huge}, &err), kExitUnusable);
    // A failure prints only the first 200 characters, since a message that was not cut would flood
    // the log.
    EXPECT_NE(err.find("...\" (100005 bytes)"), std::string::npos) << err.substr(0, 200);
    EXPECT_LT(err.size(), 4300u);
    // A value cut in the middle of a character keeps the character whole or leaves it out.
    const std::string accented = std::string(47, 'x') + "\xC3\xA9" + std::string(100, 'x');
    // The two-byte character occupies bytes 48 and 49, so a cut after 48 would split it. The
    // excerpt ends after 47 letters instead, while the length still counts everything: 47 + 2 +
    // 100 = 149.
    EXPECT_EQ(runArgs({"--headless", "--autoplay", "--daily", accented}, &err), kExitUnusable);
    EXPECT_NE(err.find("got \"" + std::string(47, 'x') + "...\" (149 bytes)"), std::string::npos) << err;
    fs::remove(script);
}

TEST(CommandLine, HelpAndVersion) {
    std::string out;
    EXPECT_EQ(runArgs({"--help"}, nullptr, &out), kExitOk);
    for (const char* s : {"--headless", "--script FILE", "--autoplay", "--seconds S", "--runs K", "--seed N",
                          "--data-dir DIR", "--windowed WxH", "--fullscreen", "--mute", "--record FILE",
                          "--screenshot-every N", "--screenshot-dir DIR", "expect value", "dump scene"})
        EXPECT_NE(out.find(s), std::string::npos) << s;
    EXPECT_EQ(runArgs({"-h"}), kExitOk);
    EXPECT_EQ(runArgs({"--frobnicate", "--help"}), kExitUnusable);  // a bad option is never ignored
    EXPECT_EQ(runArgs({"--version"}, nullptr, &out), kExitOk);
    // rfind with position 0 can match only at the very start, so this checks the prefix.
    EXPECT_EQ(out.rfind("velmora ", 0), 0u) << out;
}

TEST(CommandLine, ScriptExitCodesInAnyOptionOrder) {
    const fs::path dir = tempPath("velmora-cli-data");
    // Starts from an empty save folder; one left by an earlier process with the same id could hold
    // another marker.
    fs::remove_all(dir);
    const fs::path good = writeScript("velmora-cli-good.scn", "store marker 5\nexpect store marker 5\n");
    const fs::path failing = writeScript("velmora-cli-fail.scn", "expect store marker 6\n");
    const fs::path unusable = writeScript("velmora-cli-bad.scn", "frobnicate\n");
    std::string out;
    // Must run before the failing script: it leaves marker 5 in the shared save folder, which the
    // next run reads back. Of its two lines only the expect is counted, hence 1 passed.
    EXPECT_EQ(runArgs({"--data-dir", dir, "--seed", "9", "--script", good, "--headless"}, nullptr, &out),
              kExitOk);
    EXPECT_NE(out.find("1 passed, 0 failed"), std::string::npos) << out;
    // The same options in their = form. A failed expectation has its own exit code, apart from a
    // script that cannot be run at all.
    EXPECT_EQ(
        runArgs({"--headless", "--script=" + failing.string(), "--data-dir=" + dir.string()}, nullptr, &out),
        kExitFailed);
    EXPECT_NE(out.find("expected store marker 6, got 5"), std::string::npos) << out;
    std::string err;
    // An unknown command makes the script unusable, not failed, and the message quotes the word.
    EXPECT_EQ(runArgs({"--script", unusable, "--headless"}, &err), kExitUnusable);
    EXPECT_NE(err.find("unknown command \"frobnicate\""), std::string::npos) << err;
    EXPECT_EQ(runArgs({"--headless", "--script", "/nonexistent/velmora.scn"}, &err), kExitUnusable);
    EXPECT_NE(err.find("/nonexistent/velmora.scn"), std::string::npos) << err;

    // A save folder that cannot be used: a plain file where the folder should be.
    const fs::path notDir = writeScript("velmora-cli-notdir", "x");
    // The script is the one that passed above, so only the save folder can cause this exit code.
    EXPECT_EQ(runArgs({"--headless", "--script", good, "--data-dir", notDir}, &err), kExitSaveFolder);
    EXPECT_FALSE(err.empty());
    for (const fs::path& p : {good, failing, unusable, notDir}) fs::remove(p);
    fs::remove_all(dir);
}

TEST(CommandLine, SettingsFromTheCommandLine) {
    registerStatics("CliSettings", [](Describer& d) {
        // Looked up when the value is asked for, not at registration, so each run below sees the
        // setting of its own engine.
        std::string id = engine().settings.get("ads.gameId");
        d.field("gameId", id);
    });
    // The expected value contains an equals sign itself: --set must split at the first one only,
    // giving the key ads.gameId and the value a=42.
    const fs::path script = writeScript("velmora-cli-set.scn", "expect value CliSettings.gameId \"a=42\"\n");
    EXPECT_EQ(runArgs({"--headless", "--script", script, "--set", "ads.gameId=a=42"}), kExitOk);
    // The same script with another value must fail, which shows that the expectation really reads
    // the setting and that nothing lingers from the run before.
    EXPECT_EQ(runArgs({"--headless", "--script", script, "--set", "ads.gameId=7"}), kExitFailed);
    fs::remove(script);
}

#ifdef VELMORA_BINARY
// The real executable, with the script on standard input.
TEST(CommandLine, ScriptFromStandardInput) {
    const std::string bin = VELMORA_BINARY;
    auto code = [&](const std::string& script) {
        // The shell's printf turns each \n into a line break. The script sits inside single quotes
        // and serves as the format, so it must hold no single quote and no percent sign.
        const std::string cmd =
            "printf '" + script + "' | '" + bin + "' --headless --script - >/dev/null 2>&1";
        // A pipeline's status is that of its last command, here the program and not printf. -1
        // stands for a shell that did not exit normally; no exit code can equal it.
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(code("load game\\nexpect scene game\\n"), kExitOk);
    EXPECT_EQ(code("load game\\nexpect scene mainmenu\\n"), kExitFailed);
    // A scene that does not exist counts as an unusable script, unlike the wrong expectation above
    // it.
    EXPECT_EQ(code("load nowhere\\n"), kExitUnusable);
}
#endif

}  // namespace
}  // namespace vel

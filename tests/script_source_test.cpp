// Reading a scenario's text: only regular files, never more than the cap, nothing that blocks or grows
// without end (a FIFO with no writer, /dev/zero, a directory).
#include "app/script_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vel {
namespace {

namespace fs = std::filesystem;

TEST(ScriptSource, ReadsRegularFilesAndRefusesEverythingElse) {
    const fs::path dir = fs::temp_directory_path() / ("velmora-source-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "ok.scn") << "frames 1\n";
    std::ofstream(dir / "long.scn") << std::string(4097, '#');
    std::ofstream(dir / "exact.scn") << std::string(4096, '#');
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir / "ok.scn", dir / "link.scn");
    struct Case {
        fs::path path;
        ScriptRead want;
        const char* says;  // part of the error line
    } cases[] = {
        {dir / "ok.scn", ScriptRead::kOk, ""},
        {dir / "link.scn", ScriptRead::kOk, ""},  // a link to a file is that file
        {dir / "exact.scn", ScriptRead::kOk, ""},
        {dir / "long.scn", ScriptRead::kRefused, "longer than"},
        {dir, ScriptRead::kRefused, "is a directory"},
        {dir / "fifo", ScriptRead::kRefused, "is a pipe (FIFO)"},  // would wait for a writer forever
        {"/dev/zero", ScriptRead::kRefused, "is a character device"},
        {"/dev/urandom", ScriptRead::kRefused, "is a character device"},
        {dir / "missing.scn", ScriptRead::kRefused, "No such file"},
    };
    for (const Case& c : cases) {
        std::string text, error;
        EXPECT_EQ(readScript(c.path.string(), text, error, 4096), c.want) << c.path;
        if (c.want == ScriptRead::kOk) {
            EXPECT_EQ(error, "");
            EXPECT_FALSE(text.empty());
        } else {
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        }
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vel

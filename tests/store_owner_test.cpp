// One game owns a save folder, and nothing takes it from under a running game: not removing its lock
// file, not removing or replacing the folder. A last save that fails says so.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "services/store/store.h"

namespace fs = std::filesystem;
using vel::Store;

namespace {

// A file that cannot be opened gives an empty string, not an error, so a missing save shows up as
// a failed search for its line.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class StoreOwnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart. Tests within one
        // process share the name, so leftovers are cleared before each.
        root_ = fs::temp_directory_path() / ("velmora-owner-test-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        // Only the parent is made here. The save folder itself does not exist yet, so the first
        // open has to create it.
        dir_ = root_ / "save";
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_, dir_;
};

// An empty text is found at position 0 of any line, so a case that expects "" accepts whatever was
// reported.
bool says(const std::string& line, const std::string& what) {
    return line.find(what) != std::string::npos;
}

TEST_F(StoreOwnerTest, RemovingTheLockFileDoesNotLetASecondGameIn) {
    Store a(Store::Writes::kOnCaller);
    std::string err;
    ASSERT_TRUE(a.open(dir_, err)) << err;
    a.setInt("runs", 28);
    a.flush();
    // With the name gone from the folder, B's refusal cannot rest on finding A's file there.
    fs::remove(dir_ / Store::kLockName);

    Store b(Store::Writes::kOnCaller);
    EXPECT_FALSE(b.open(dir_, err));
    EXPECT_TRUE(says(err, "another VELMORA is already running")) << err;
    b.setInt("runs", 32);  // memory only: never reaches A's save
    b.flush();
    a.setInt("runs", 29);
    a.flush();
    EXPECT_TRUE(says(readAll(dir_ / Store::kSaveName), "runs=29\n"));

    a.close();  // and once A is gone, B is let in
    EXPECT_TRUE(b.open(dir_, err)) << err;
    EXPECT_EQ(b.getInt("runs"), 32);  // its own value, written before the open, is newer
}

TEST_F(StoreOwnerTest, AFolderRemovedWhileRunningIsMadeAgainAndLockedAgain) {
    Store a(Store::Writes::kOnCaller);
    std::string err;
    ASSERT_TRUE(a.open(dir_, err)) << err;
    a.setInt("runs", 1);
    a.flush();
    // Renaming instead of deleting keeps the old save readable, so the test can tell which folder
    // the next write went to: runs=1 stays here, runs=2 goes to the new one.
    fs::rename(dir_, root_ / "moved-away");

    a.setInt("runs", 2);
    a.flush();
    EXPECT_EQ(a.lastWriteError(), "");
    EXPECT_TRUE(says(readAll(dir_ / Store::kSaveName), "runs=2\n"));
    EXPECT_TRUE(says(readAll(root_ / "moved-away" / Store::kSaveName), "runs=1\n"));
    EXPECT_TRUE(a.save(err)) << err;

    Store b(Store::Writes::kOnCaller);
    EXPECT_FALSE(b.open(dir_, err));
    EXPECT_TRUE(says(err, "another VELMORA is already running")) << err;
}

TEST_F(StoreOwnerTest, AFolderAnotherGameMadeMeanwhileIsNeverWritten) {
    Store a(Store::Writes::kOnCaller);
    std::string err;
    ASSERT_TRUE(a.open(dir_, err)) << err;
    a.setInt("runs", 1);
    a.flush();
    fs::rename(dir_, root_ / "moved-away");

    // B comes first to the empty name: the folder it makes is B's.
    Store b(Store::Writes::kOnCaller);
    ASSERT_TRUE(b.open(dir_, err)) << err;
    b.setInt("runs", 50);
    b.flush();

    a.setInt("runs", 2);
    EXPECT_FALSE(a.save(err));
    EXPECT_TRUE(says(err, "the game is not saved")) << err;
    EXPECT_TRUE(says(err, "another game uses it now")) << err;
    EXPECT_TRUE(says(err, (dir_ / Store::kSaveName).string())) << err;
    EXPECT_TRUE(says(readAll(dir_ / Store::kSaveName), "runs=50\n"));

    // Once B has left, A's values are saved there.
    b.close();
    // No setInt comes before this save: the 2 that was refused above is still pending and now
    // replaces B's 50.
    EXPECT_TRUE(a.save(err)) << err;
    EXPECT_TRUE(says(readAll(dir_ / Store::kSaveName), "runs=2\n"));
}

TEST_F(StoreOwnerTest, LastSaveSaysWhetherItReachedTheDisk) {
    struct Case {
        const char* what;
        // Runs after a good flush of 7 and before the save of 8, so the fault meets a store that
        // is already open and has saved once.
        void (*spoil)(const fs::path& dir);
        bool saved;
        const char* says;
    };
    const Case cases[] = {
        {"nothing wrong", [](const fs::path&) {}, true, ""},
        {"a folder planted as the temporary file",
         [](const fs::path& dir) { fs::create_directory(dir / "save.dat.tmp"); }, false,
         "save.dat.tmp\": Is a directory"},
        {"the folder's name taken by a file",
         [](const fs::path& dir) {
             // The renamed folder stays under root_, so the next round or TearDown removes it. The
             // plain file then occupies the name where a folder would have to be made.
             fs::rename(dir, dir.string() + "-gone");
             std::ofstream(dir) << "x";
         },
         false, "cannot be made again"},
    };
    for (const Case& c : cases) {
        // The previous round's store was destroyed at the end of the loop body, so no open store
        // still uses the folder being wiped.
        fs::remove_all(root_);
        fs::create_directories(root_);
        Store s(Store::Writes::kOnCaller);
        std::string err;
        ASSERT_TRUE(s.open(dir_, err)) << err;
        s.setInt("runs", 7);
        s.flush();
        c.spoil(dir_);
        // The value has to differ from the flushed 7, because setting an equal value is not a
        // change and would leave nothing to write.
        s.setInt("runs", 8);
        err.clear();
        EXPECT_EQ(s.save(err), c.saved) << c.what << ": " << err;
        EXPECT_TRUE(says(err, c.says)) << c.what << ": " << err;
        if (!c.saved) {
            EXPECT_TRUE(says(err, "velmora: the game is not saved: ")) << c.what << ": " << err;
            EXPECT_EQ(err.find('\n'), std::string::npos) << c.what;
            EXPECT_TRUE(s.dirty()) << c.what;  // the values wait for a save that works
        }
    }
    // A store that was never opened has no folder to fail on, so its save counts as a success.
    Store memoryOnly;
    memoryOnly.setInt("runs", 1);
    std::string err;
    EXPECT_TRUE(memoryOnly.save(err)) << err;
}

}  // namespace

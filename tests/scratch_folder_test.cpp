// The scratch-folder sweeper removes only what a killed game provably left behind.
#include "app/scratch_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "services/store/store.h"
#include "state/ghost_track.h"

namespace fs = std::filesystem;

namespace vel {
namespace {

// Every name under `root` (links not followed), with what it is and its size.
std::vector<std::string> listing(const fs::path& root) {
    std::vector<std::string> out;
    std::error_code ec;
    // The root itself is tested without following links, so a missing root or one that is a link
    // gives an empty list.
    if (!fs::is_directory(fs::symlink_status(root, ec))) return out;
    // The iterator does not enter linked folders by default. An error ends the walk and leaves the
    // list with what was read so far.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status st = it->symlink_status(ec);
        // Each line is path, type number and, for a regular file, its size. A file swapped for a
        // link shows up as a change, but new content of the same length does not.
        out.push_back(it->path().string() + " " + std::to_string(static_cast<int>(st.type())) + " " +
                      (fs::is_regular_file(st) ? std::to_string(it->file_size(ec)) : std::string()));
    }
    // Directory order is unspecified, so two listings can be compared only once sorted.
    std::sort(out.begin(), out.end());
    return out;
}

// The stream is a temporary, so the file is flushed and closed before the function returns.
void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Sets a folder's change time an hour back, as a leftover's is.
void backdate(const fs::path& dir) {
    struct timespec times[2] = {};
    // The hour has to exceed kStaleScratchSeconds, or the folders expected to go would count as
    // too young.
    times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - 3600;
    // With AT_SYMLINK_NOFOLLOW a link gets the old time itself and its target keeps its own.
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << dir;
}

// Each test works in a fresh tree: tmp_ is the folder that gets swept, and elsewhere_ holds what a
// sweep of tmp_ must not reach through links or copies.
class ScratchFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's trees.
        root_ = fs::temp_directory_path() / ("velmora-sweep-test-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(tmp_ = root_ / "tmp");
        fs::create_directories(elsewhere_ = root_ / "elsewhere");
    }
    void TearDown() override {
        // The stores are closed while their folders still exist; left to the fixture's destructor,
        // they would close after the tree is gone.
        held_.clear();
        fs::remove_all(root_);
    }

    // The folder a game killed outright leaves: made and marked, its store opened, written and closed;
    // a daily game's with the day's ghost beside the save.
    fs::path killedGame(const fs::path& in, bool daily = false) {
        std::string err;
        const fs::path dir = makeScratchFolder(in, err);
        EXPECT_FALSE(dir.empty()) << err;
        // The store closes when this function returns, so the files remain but no store is open on
        // them, unlike the folders kept by held_.
        Store s(Store::Writes::kOnCaller);
        EXPECT_TRUE(s.open(dir, err)) << err;
        s.setInt("highscore", 12);
        if (daily) s.putFile(kGhostFileName, "the day's best run");
        s.flush();
        s.setInt("highscore", 13);  // a second write, so the backup is there too
        s.flush();
        return dir;
    }

    fs::path root_, tmp_, elsewhere_;
    std::vector<std::unique_ptr<Store>> held_;  // stores of games still running
};

TEST_F(ScratchFolderTest, OnlyProvableLeftoversAreRemoved) {
    struct Case {
        const char* what;
        std::function<fs::path()> plant;  // the folder in tmp_ the sweeper looks at
        bool removed;
        // These paths are fixed when the table is built. Paths known only after planting, such as
        // a name chosen by makeScratchFolder, go into `stay` instead.
        std::vector<fs::path> mustStay = {};  // files that must be there afterwards
    };
    fs::path outsideFile = elsewhere_ / "precious.txt";
    writeFile(outsideFile, "mine");
    std::vector<fs::path> stay;  // filled by the cases
    const std::vector<Case> cases = {
        {"a killed game's folder", [&] { return killedGame(tmp_); }, true},
        {"a killed daily game's folder, with the ghost and one half-written",
         [&] {
             // The ghost and its ".tmp" must both count as the game's own files, or this folder
             // would be kept like the one with notes.txt.
             const fs::path dir = killedGame(tmp_, true);
             writeFile(dir / (std::string(kGhostFileName) + ".tmp"), "half a run");
             return dir;
         },
         true},
        {"a running game's folder",
         [&] {
             std::string err;
             const fs::path dir = makeScratchFolder(tmp_, err);
             // Kept in held_ so that the store is still open during the sweep; a local one would
             // close on return and leave a killed game's folder.
             held_.push_back(std::make_unique<Store>(Store::Writes::kOnCaller));
             EXPECT_TRUE(held_.back()->open(dir, err)) << err;
             return dir;
         },
         false},
        {"a user's folder with a scratch-like name",
         [&] {
             fs::create_directory(tmp_ / "velmora-photos");
             writeFile(tmp_ / "velmora-photos/a.jpg", "x");
             return tmp_ / "velmora-photos";
         },
         false,
         {tmp_ / "velmora-photos/a.jpg"}},
        {"an empty folder with a scratch-like name",
         [&] {
             fs::create_directory(tmp_ / "velmora-empty1");
             return tmp_ / "velmora-empty1";
         },
         false},
        {"a --data-dir folder a game has used and left",
         [&] {
             std::string err;
             // The store is opened directly, without makeScratchFolder. There is no flush either,
             // so the save.dat expected below has to be written by the time the store is closed.
             Store s(Store::Writes::kOnCaller);
             EXPECT_TRUE(s.open(tmp_ / "velmora-backup", err)) << err;
             s.setInt("highscore", 5);
             return tmp_ / "velmora-backup";
         },
         false,
         {tmp_ / "velmora-backup/save.dat"}},
        {"a killed game's folder later chosen with --data-dir",
         [&] {
             const fs::path dir = killedGame(tmp_);
             // The session ends before the sweep, so an open store cannot be what protects the
             // folder: opening it as dataDir has to be enough.
             Session session;
             SessionOptions o;
             o.dataDir = dir;
             o.quietLog = true;
             std::string err;
             EXPECT_TRUE(session.open(o, err)) << err;
             stay.push_back(dir / "save.dat");
             return dir;
         },
         false},
        {"a killed game's folder with a user's file in it",
         [&] {
             const fs::path dir = killedGame(tmp_);
             // One unknown file keeps the whole folder, the game's own files included, as the
             // comparison of listings checks.
             writeFile(dir / "notes.txt", "keep");
             stay.push_back(dir / "notes.txt");
             return dir;
         },
         false},
        {"a killed game's folder with a folder in it",
         [&] {
             const fs::path dir = killedGame(tmp_);
             fs::create_directory(dir / "sub");
             writeFile(dir / "sub/deep.txt", "keep");
             stay.push_back(dir / "sub/deep.txt");
             return dir;
         },
         false},
        {"a killed game's folder whose save is a link to a file outside",
         [&] {
             const fs::path dir = killedGame(tmp_);
             fs::remove(dir / "save.dat");
             fs::create_symlink(outsideFile, dir / "save.dat");
             return dir;
         },
         false},
        {"a marked folder without its lock file",
         [&] {
             const fs::path dir = killedGame(tmp_);
             fs::remove(dir / Store::kLockName);
             return dir;
         },
         false},
        {"a marker copied from another folder",
         [&] {
             const fs::path real = killedGame(elsewhere_);
             fs::create_directory(tmp_ / "velmora-copied");
             // The copy has the same names and contents as a real leftover and differs only in its
             // folder, so a marker must count only where it was made. copy_file throws if one of
             // these names no longer exists.
             for (const char* f : {"velmora-scratch", "velmora.lock", "save.dat"})
                 fs::copy_file(real / f, tmp_ / "velmora-copied" / f);
             return tmp_ / "velmora-copied";
         },
         false},
        {"a marker that is a link to a real marker",
         [&] {
             const fs::path dir = killedGame(tmp_);
             const fs::path real = killedGame(elsewhere_);
             fs::remove(dir / kScratchMarkerName);
             fs::create_symlink(real / kScratchMarkerName, dir / kScratchMarkerName);
             return dir;
         },
         false},
        {"a link named like a scratch folder, to a killed game's folder",
         [&] {
             const fs::path real = killedGame(elsewhere_);
             // The loop below backdates only the link, so the real folder is aged here; otherwise
             // its youth alone could explain why it stays.
             backdate(real);
             fs::create_directory_symlink(real, tmp_ / "velmora-linked");
             stay.push_back(real / "save.dat");
             stay.push_back(real / Store::kLockName);
             return tmp_ / "velmora-linked";
         },
         false},
    };
    std::vector<fs::path> planted;
    for (const Case& c : cases) {
        planted.push_back(c.plant());
        // Backdating comes after planting, because adding or removing a file renews the folder's
        // change time.
        backdate(planted.back());
    }
    // What is left must be left as it was, down to each file.
    const std::vector<std::string> before = listing(root_);
    // A leftover that changed a moment ago may be a game still setting up: it stays.
    const fs::path young = killedGame(tmp_);

    removeStaleScratchFolders(tmp_, kStaleScratchSeconds);

    for (size_t i = 0; i < cases.size(); ++i) {
        std::error_code ec;
        // The status is that of the path itself, so a link left in place counts as present
        // whatever its target.
        EXPECT_EQ(!fs::exists(fs::symlink_status(planted[i], ec)), cases[i].removed) << cases[i].what;
        for (const fs::path& f : cases[i].mustStay) EXPECT_TRUE(fs::exists(f)) << cases[i].what << ": " << f;
    }
    for (const fs::path& f : stay) EXPECT_TRUE(fs::exists(f)) << f;
    std::vector<std::string> after = listing(root_), expected;
    for (const std::string& line : before) {
        bool inRemoved = false;
        // A removed folder's own line and those of its contents all begin with its path, so the
        // prefix drops them together.
        for (size_t i = 0; i < cases.size(); ++i)
            inRemoved = inRemoved || (cases[i].removed && line.starts_with(planted[i].string()));
        if (!inRemoved) expected.push_back(line);
    }
    // The young folder was planted after the first listing.
    std::erase_if(after, [&](const std::string& line) { return line.starts_with(young.string()); });
    // The listings cover root_, so a change in elsewhere_ fails here as well.
    EXPECT_EQ(after, expected);
    EXPECT_TRUE(fs::exists(young / "save.dat"));
    EXPECT_TRUE(fs::exists(outsideFile));
    std::ifstream in(outsideFile);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "mine");
}

TEST_F(ScratchFolderTest, ASessionsScratchFolderIsMarkedAndGoesWithIt) {
    // Declared outside the block so that the path outlives the session, whose destructor must
    // remove the folder.
    fs::path dir;
    {
        Session session;
        SessionOptions o;
        o.quietLog = true;
        std::string err;
        ASSERT_TRUE(session.open(o, err)) << err;
        dir = session.dataDir();
        EXPECT_TRUE(session.usesTemporaryFolder());
        EXPECT_TRUE(isMarkedScratchFolder(dir)) << dir;
    }
    EXPECT_FALSE(fs::exists(dir));
}

}  // namespace
}  // namespace vel

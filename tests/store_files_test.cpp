// The small files beside the save (Store::putFile): written with the save and by its rules, read back
// without following links; and the syncs behind every durable write, seen one by one.
#include "services/store/store_files.h"  // the sync seam, private to the store

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "services/store/store.h"

namespace fs = std::filesystem;
using vel::Store;

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The syncs seen, by file name (the folder by its own name).
std::mutex gSeenMutex;
std::vector<std::string> gSeen;
void seeSync(const fs::path& p) {
    const std::lock_guard<std::mutex> hold(gSeenMutex);
    gSeen.push_back(p.filename().string());
}

class StoreFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("velmora-files-test-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        dir_ = root_ / "save";
    }
    void TearDown() override {
        vel::store_files::watchSyncs(nullptr);
        fs::remove_all(root_);
    }

    fs::path root_, dir_;
};

TEST_F(StoreFilesTest, EveryWriteThatEndsOnTheDiskSyncsEachFileThenTheFolder) {
    Store s(Store::Writes::kOnCaller);
    std::string err;
    ASSERT_TRUE(s.open(dir_, err)) << err;
    s.setMinFlushInterval(0);
    vel::store_files::watchSyncs(&seeSync);
    double now = 10;
    struct Step {
        const char* what;
        std::function<void(Store&)> act;
        std::vector<std::string> synced;  // in this order: each file before its rename, the folder last
    };
    const Step steps[] = {
        {"a durable write of the save and a file beside it",
         [](Store& st) {
             st.setInt("runs", 1);
             st.putFile("ghost.dat", "first");
             st.flush();
         },
         {"save.dat.tmp", "ghost.dat.tmp", "save"}},
        {"a periodic write: nothing synced",
         [&now](Store& st) {
             st.setInt("runs", 2);
             st.putFile("ghost.dat", "second");
             st.tick(now += 5);
         },
         {}},
        {"the periodic write made durable: the files it wrote, then the folder",
         [](Store& st) { st.flush(); },
         {"save.dat", "ghost.dat", "save"}},
        {"a periodic write of the save alone, made durable by the last save",
         [&now](Store& st) {
             st.setInt("runs", 3);
             st.tick(now += 5);
             std::string e;
             EXPECT_TRUE(st.save(e)) << e;
         },
         {"save.dat", "save"}},
        {"nothing new to write", [](Store& st) { st.flush(); }, {}},
    };
    for (const Step& step : steps) {
        {
            const std::lock_guard<std::mutex> hold(gSeenMutex);
            gSeen.clear();
        }
        step.act(s);
        const std::lock_guard<std::mutex> hold(gSeenMutex);
        EXPECT_EQ(gSeen, step.synced) << step.what;
    }
    EXPECT_EQ(readAll(dir_ / "ghost.dat"), "second");
}

TEST_F(StoreFilesTest, AFileBesideTheSaveGoesWhereverTheSaveGoes) {
    Store s(Store::Writes::kOnCaller);
    s.putFile("ghost.dat", "put while memory-only");
    std::string out, what;
    EXPECT_EQ(s.readFile("ghost.dat", 100, out, what), Store::FileRead::kOk);
    EXPECT_EQ(out, "put while memory-only");
    std::string err;
    ASSERT_TRUE(s.open(dir_, err)) << err;
    s.flush();
    EXPECT_EQ(readAll(dir_ / "ghost.dat"), "put while memory-only");

    // A folder removed while the game runs is made again with the save, and the file with it.
    fs::rename(dir_, root_ / "moved-away");
    s.setInt("runs", 2);
    s.flush();
    EXPECT_EQ(s.lastWriteError(), "");
    EXPECT_EQ(readAll(dir_ / "ghost.dat"), "put while memory-only");

    // A file not put by this game is the folder's own: read from the disk, never through a link, and
    // refused when larger than asked for.
    std::ofstream(dir_ / "other.dat") << "on the disk";
    EXPECT_EQ(s.readFile("other.dat", 100, out, what), Store::FileRead::kOk);
    EXPECT_EQ(out, "on the disk");
    EXPECT_EQ(s.readFile("other.dat", 5, out, what), Store::FileRead::kFailed);
    EXPECT_NE(what.find("too large"), std::string::npos) << what;
    fs::create_symlink(dir_ / "other.dat", dir_ / "linked.dat");
    EXPECT_EQ(s.readFile("linked.dat", 100, out, what), Store::FileRead::kFailed);
    EXPECT_EQ(what, "is a symbolic link");
    EXPECT_EQ(s.readFile("missing.dat", 100, out, what), Store::FileRead::kMissing);

    // Another folder opened starts from its own files.
    std::ofstream(root_ / "moved-away" / "ghost.dat") << "the other folder's";
    ASSERT_TRUE(s.open(root_ / "moved-away", err)) << err;
    EXPECT_EQ(s.readFile("ghost.dat", 100, out, what), Store::FileRead::kOk);
    EXPECT_EQ(out, "the other folder's");
}

TEST_F(StoreFilesTest, FilesPutWhileTheWriterThreadWritesEndWithTheNewest) {
    Store s(Store::Writes::kBackground);
    std::string err;
    ASSERT_TRUE(s.open(dir_, err)) << err;
    s.setMinFlushInterval(0);
    for (int i = 0; i < 300; ++i) {
        s.setInt("runs", i);
        s.putFile("ghost.dat", "run " + std::to_string(i));
        if (i % 7 == 0) s.putFile("other.dat", std::string(static_cast<size_t>(i) * 10, 'o'));
        s.tick(i);  // hands over whatever the writer is not busy with
    }
    EXPECT_TRUE(s.save(err)) << err;
    EXPECT_EQ(readAll(dir_ / "ghost.dat"), "run 299");
    EXPECT_EQ(readAll(dir_ / "other.dat"), std::string(2940, 'o'));
    EXPECT_NE(readAll(dir_ / Store::kSaveName).find("runs=299\n"), std::string::npos);
}

}  // namespace

#include "services/store/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "services/store/store_format.h"
#include "services/store/store_keys.h"  // the key table, private to the store, tested on its own

namespace fs = std::filesystem;
using vel::Store;

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeAll(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// A save file image with a correct checksum around the given body lines.
std::string withChecksum(const std::string& lines) {
    std::string text = std::string(Store::kHeader) + "\n" + lines;
    char crc[24];
    std::snprintf(crc, sizeof crc, "crc32 %08x\n", vel::crc32(text));
    return text + crc;
}

std::vector<fs::path> damagedFiles(const fs::path& dir, const std::string& stem) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().filename().string().rfind(stem + ".damaged-", 0) == 0) out.push_back(e.path());
    }
    return out;
}

class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int counter = 0;
        dir_ = fs::temp_directory_path() /
               ("velmora-store-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path save() const { return dir_ / Store::kSaveName; }
    fs::path backup() const { return dir_ / Store::kBackupName; }

    void openOk(Store& s) {
        std::string err;
        ASSERT_TRUE(s.open(dir_, err)) << err;
    }

    fs::path dir_;
};

TEST_F(StoreTest, RoundTripAcrossReopen) {
    const std::vector<std::pair<std::string, int32_t>> keys = {
        {"highscore", 1234},
        {"stats_car_crashes", -7},
        {"max", kMax},
        {"min", kMin},
        {"zero", 0},
        {"with space", 5},
        {"a=b", 6},
        {"two\nlines", 7},
        {"percent%41", 8},
        {"", 9},
        {"tab\there", 10},
        {"caf\xc3\xa9 \xe2\x9c\x93", 11},
        {std::string("nul\0byte", 8), 12},
        {std::string(20000, 'L'), 13},  // longer than any block of key text
        {"stats_police_in_a", 14},
        {"stats_police_in_b", 15},
    };
    {
        Store s;
        openOk(s);
        EXPECT_EQ(s.path(), fs::absolute(save()));
        for (const auto& [k, v] : keys) s.setInt(k, v);
    }  // the destructor flushes
    // One header, one line per key, one checksum line: the escaped keys never split a line.
    const std::string text = readAll(save());
    EXPECT_EQ(text.rfind(std::string(Store::kHeader) + "\n", 0), 0u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(keys.size() + 2));

    Store s;
    openOk(s);
    EXPECT_EQ(s.lastReport(), "");
    ASSERT_EQ(s.entries().size(), keys.size());
    for (const auto& [k, v] : keys) EXPECT_EQ(s.getInt(k, 99), v) << k;
    EXPECT_EQ(s.diskWrites(), 0u);  // loading writes nothing
}

// The in-memory table: keys of every length (the hash reads them in pieces of 8, 4 and single bytes),
// keys that differ only in one byte or in length, past many growths of the index and the slots.
TEST(KeyTable, FindsEveryKeyAndNothingElse) {
    vel::KeyTable t;
    std::vector<std::string> keys;
    for (size_t len = 0; len <= 40; ++len) {
        for (char c : {'a', 'b'}) {
            std::string k(len, 'x');
            if (len > 0) k[len - 1] = c;
            if (c == 'b' && len == 0) continue;
            keys.push_back(k);
        }
    }
    for (int i = 0; i < 5000; ++i) keys.push_back("key" + std::to_string(i));
    for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(t.find(keys[i]), nullptr) << keys[i];
        ASSERT_EQ(t.add(keys[i], static_cast<int32_t>(i)), i);
    }
    ASSERT_EQ(t.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        const vel::KeyTable::Slot* s = t.find(keys[i]);
        ASSERT_NE(s, nullptr) << keys[i];
        EXPECT_EQ(s->value, static_cast<int32_t>(i));
        EXPECT_EQ(s->number, i);
        EXPECT_EQ(s->key(), keys[i]);
        EXPECT_EQ(&t.slot(static_cast<uint32_t>(i)), s);
    }
    for (const std::string miss :
         {"key5000", "key-1", "ke", "xxxc", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxa"})
        EXPECT_EQ(t.find(miss), nullptr) << miss;
    // Slots and their text never move: the writer keeps pointing at them while keys are added.
    const vel::KeyTable::Slot* first = t.find("key0");
    const char* text = first->text;
    vel::KeyTable moved = std::move(t);
    for (int i = 0; i < 20000; ++i) moved.add("more" + std::to_string(i), i);
    EXPECT_EQ(moved.find("key0"), first);
    EXPECT_EQ(moved.find("key0")->text, text);
}

TEST_F(StoreTest, MissingKeysReadTheirDefault) {
    Store mem;  // memory-only works without a folder
    EXPECT_EQ(mem.getInt("adsreplaycount"), 0);
    EXPECT_EQ(mem.getInt("adsreplaycount", 3), 3);
    EXPECT_EQ(mem.getInt("adsreplaycount", -1), -1);
    EXPECT_TRUE(mem.path().empty());
    mem.setInt("adsreplaycount", 2);
    EXPECT_EQ(mem.getInt("adsreplaycount", 3), 2);

    Store s;
    openOk(s);  // first start: no file yet
    EXPECT_TRUE(s.entries().empty());
    EXPECT_EQ(s.getInt("controlpreset", 1), 1);
    EXPECT_EQ(s.lastReport(), "");
}

// A handle answers what the key's name answers after every kind of change: a write, a key written for
// the first time after it was read as missing, the table growing past its first room, a save folder
// opened (its table replaces the one in memory), another folder opened, writes through handles, and a
// second store read in turn.
TEST_F(StoreTest, HandlesReadWhatTheirNamesRead) {
    {
        Store old;
        openOk(old);
        old.setInt("highscore", 700);
        old.setInt("saved_only", 3);
    }
    const fs::path other = dir_.string() + "-other";
    fs::remove_all(other);
    const vel::StoreKey handles[] = {vel::StoreKey("highscore"), vel::StoreKey("playeralive"),
                                     vel::StoreKey("saved_only"), vel::StoreKey("")};
    Store a, b;
    b.setInt("playeralive", -5);
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"memory only, nothing written", [] {}},
        {"a key written", [&] { a.setInt("playeralive", 1); }},
        {"a value changed", [&] { a.setInt("playeralive", 0); }},
        {"the empty key written", [&] { a.setInt("", 9); }},
        {"many keys added",
         [&] {
             for (int i = 0; i < 3000; ++i) a.setInt("filler" + std::to_string(i), i);
         }},
        {"the save folder opened", [&] { openOk(a); }},
        {"a key the save holds changed", [&] { a.setInt("highscore", 701); }},
        {"another folder opened",
         [&] {
             std::string err;
             ASSERT_TRUE(a.open(other, err)) << err;
         }},
        {"a key missing there written", [&] { a.setInt("saved_only", 4); }},
        {"values written through handles",
         [&] {
             a.setInt(handles[0], 702);
             a.setInt(handles[1], 0);  // as it was
             a.setInt(handles[2], 5);
             b.setInt(handles[2], 6);  // missing in b
         }},
        {"closed", [&] { a.close(); }},
    };
    for (const auto& [what, step] : steps) {
        step();
        for (const Store* s : {&a, &b, &a}) {
            for (const vel::StoreKey& h : handles) {
                EXPECT_EQ(s->getInt(h, -1), s->getInt(h.name(), -1))
                    << "after " << what << ", key \"" << h.name() << "\" in store " << (s == &a ? "a" : "b");
            }
        }
    }
    fs::remove_all(other);
}

TEST_F(StoreTest, StoredZeroDiffersFromMissingWhenDefaultsDiffer) {
    {
        Store s;
        openOk(s);
        s.setInt("controlpreset", 0);
        EXPECT_EQ(s.getInt("controlpreset", 1), 0);
        EXPECT_EQ(s.getInt("soundenabled", 1), 1);
    }
    Store s;
    openOk(s);
    EXPECT_EQ(s.getInt("controlpreset", 1), 0);
    EXPECT_EQ(s.getInt("controlpreset"), 0);
    EXPECT_EQ(s.getInt("soundenabled", 1), 1);
}

TEST_F(StoreTest, KeysWrittenBeforeOpenAreKeptOverTheSave) {
    {
        Store s;
        openOk(s);
        s.setInt("highscore", 10);
        s.setInt("cars_unlocked", 2);
    }
    Store s;
    s.setInt("highscore", 50);
    openOk(s);
    EXPECT_EQ(s.getInt("highscore"), 50);
    EXPECT_EQ(s.getInt("cars_unlocked"), 2);
    EXPECT_TRUE(s.dirty());
    s.close();
    Store again;
    openOk(again);
    EXPECT_EQ(again.getInt("highscore"), 50);
}

TEST_F(StoreTest, HandWrittenValidFileLoads) {
    fs::create_directories(dir_);
    writeAll(save(), withChecksum("alltotality=2500\nneg=-3\nk%3Dv=1\n"));
    Store s;
    openOk(s);
    EXPECT_EQ(s.lastReport(), "");
    EXPECT_EQ(s.getInt("alltotality"), 2500);
    EXPECT_EQ(s.getInt("neg"), -3);
    EXPECT_EQ(s.getInt("k=v"), 1);
}

// A key's %XX escapes are read only inside the key: an escape cut short at the key's end is refused even
// when the bytes after the key (the rest of the line) would complete it.
TEST(SaveFormat, EscapesAreReadOnlyInsideTheKey) {
    struct Case {
        const char* line;
        size_t keyLength;  // the key: the line's first bytes, the rest lies beyond it in memory
        bool ok;
        const char* key;
    } cases[] = {
        {"%41", 3, true, "A"}, {"k%41", 4, true, "kA"}, {"%3D%0A", 6, true, "=\n"}, {"", 0, true, ""},
        {"%41", 2, false, ""}, {"%41", 1, false, ""},   {"k%41", 3, false, ""},     {"k%41", 2, false, ""},
        {"%4G", 3, false, ""}, {"%%41", 4, false, ""},  {"ab%", 3, false, ""},      {"%7e%", 4, false, ""},
    };
    for (const Case& c : cases) {
        const std::string_view whole(c.line);
        SCOPED_TRACE(std::string(whole.substr(0, c.keyLength)) + " of " + c.line);
        std::string out;
        EXPECT_EQ(vel::save_format::unescape(whole.substr(0, c.keyLength), out), c.ok);
        if (c.ok) {
            EXPECT_EQ(out, c.key);
        }
    }
}

TEST(Crc32, KnownValue) {
    EXPECT_EQ(vel::crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(vel::crc32(""), 0u);
}

// Damaged saves: each is reported in one line, kept aside byte for byte, and the backup is used.
struct Damage {
    const char* name;
    std::function<std::string(const std::string&)> mutate;
    const char* expectWhat;  // part of the reported reason
};

class DamagedSaveTest : public StoreTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedSaveTest, ReportedKeptAsideAndBackupUsed) {
    {
        Store s;
        openOk(s);
        s.setInt("highscore", 100);
        s.setInt("alltotality", 7000);
        s.flush();  // the first good save
        s.setInt("highscore", 200);
        s.flush();  // the second; the first is now the backup
        EXPECT_EQ(s.diskWrites(), 2u);
    }
    const std::string damaged = GetParam().mutate(readAll(save()));
    writeAll(save(), damaged);

    testing::internal::CaptureStderr();
    Store s;
    openOk(s);
    const std::string err = testing::internal::GetCapturedStderr();

    const std::string report = s.lastReport();
    EXPECT_EQ(err, report + "\n");  // exactly one line on stderr
    EXPECT_NE(report.find(fs::absolute(save()).string()), std::string::npos) << report;
    EXPECT_NE(report.find("damaged"), std::string::npos) << report;
    EXPECT_NE(report.find(GetParam().expectWhat), std::string::npos) << report;
    EXPECT_NE(report.find("restored from backup"), std::string::npos) << report;

    const auto aside = damagedFiles(dir_, std::string(Store::kSaveName));
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readAll(aside[0]), damaged);
    EXPECT_NE(report.find(aside[0].string()), std::string::npos) << report;

    // The backup's content, and it is already written back as the current save.
    EXPECT_EQ(s.getInt("highscore"), 100);
    EXPECT_EQ(s.getInt("alltotality"), 7000);
    EXPECT_FALSE(s.dirty());
    s.close();

    Store again;
    openOk(again);
    EXPECT_EQ(again.lastReport(), "");
    EXPECT_EQ(again.getInt("highscore"), 100);
    EXPECT_EQ(again.getInt("alltotality"), 7000);
    EXPECT_EQ(damagedFiles(dir_, std::string(Store::kSaveName)).size(), 1u);
}

const Damage kDamages[] = {
    Damage{"FlippedValueByte",
           [](std::string text) {
               text[text.find("=200") + 1] ^= 0x01;  // 200 -> 300, still a number
               return text;
           },
           "checksum mismatch"},
    Damage{"TruncatedMidLine", [](const std::string& text) { return text.substr(0, text.size() / 2); },
           "truncated"},
    Damage{"TruncatedWholeLines", [](const std::string& text) { return text.substr(0, text.find('\n') + 1); },
           "truncated"},
    Damage{"Garbage", [](const std::string&) { return std::string("\x7f\x01garbage\xff\n"); }, "bad header"},
    Damage{"Empty", [](const std::string&) { return std::string(); }, "empty"},
    Damage{"OtherVersion",
           [](const std::string& text) { return "VELMORA save 9" + text.substr(text.find('\n')); },
           "bad header"},
    Damage{"BadChecksumLine",
           [](const std::string& text) { return text.substr(0, text.rfind("crc32 ")) + "crc32 zz\n"; },
           "bad checksum line"},
    Damage{"ValueNotANumber", [](const std::string&) { return withChecksum("highscore=12x\n"); },
           "bad line 2"},
    Damage{"ValueOutOfRange", [](const std::string&) { return withChecksum("a=1\nhighscore=2147483648\n"); },
           "bad line 3"},
    Damage{"NoEquals", [](const std::string&) { return withChecksum("highscore\n"); }, "no '='"},
    Damage{"BadEscape", [](const std::string&) { return withChecksum("bad%zz=1\n"); }, "escape"},
    Damage{"DuplicateKey", [](const std::string&) { return withChecksum("a=1\na=2\n"); }, "appears twice"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DamagedSaveTest, ::testing::ValuesIn(kDamages),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(StoreTest, DamagedWithoutBackupStartsEmpty) {
    fs::create_directories(dir_);
    writeAll(save(), "not a save\n");
    testing::internal::CaptureStderr();
    Store s;
    openOk(s);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, s.lastReport() + "\n");
    EXPECT_NE(s.lastReport().find("empty store"), std::string::npos) << s.lastReport();
    EXPECT_TRUE(s.entries().empty());
    EXPECT_FALSE(fs::exists(save()));
    ASSERT_EQ(damagedFiles(dir_, "save.dat").size(), 1u);
    // Writing afterwards never touches the file kept aside.
    s.setInt("x", 1);
    s.flush();
    s.setInt("x", 2);
    s.flush();
    EXPECT_EQ(readAll(damagedFiles(dir_, "save.dat")[0]), "not a save\n");
}

TEST_F(StoreTest, DamagedSaveAndBackupAreBothKeptAside) {
    fs::create_directories(dir_);
    writeAll(save(), "broken save\n");
    writeAll(backup(), "broken backup\n");
    testing::internal::CaptureStderr();
    Store s;
    openOk(s);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, s.lastReport() + "\n");
    EXPECT_NE(s.lastReport().find("backup"), std::string::npos);
    EXPECT_NE(s.lastReport().find("empty store"), std::string::npos);
    EXPECT_TRUE(s.entries().empty());
    ASSERT_EQ(damagedFiles(dir_, "save.dat").size(), 1u);
    ASSERT_EQ(damagedFiles(dir_, "save.bak").size(), 1u);
    EXPECT_EQ(readAll(damagedFiles(dir_, "save.bak")[0]), "broken backup\n");
    // Two damages in the same second get distinct names.
    s.close();
    writeAll(save(), "broken again\n");
    Store t;
    testing::internal::CaptureStderr();
    openOk(t);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(damagedFiles(dir_, "save.dat").size(), 2u);
}

TEST_F(StoreTest, MissingSaveIsRestoredFromBackup) {
    {
        Store s;
        openOk(s);
        s.setInt("highscore", 1);
        s.flush();
        s.setInt("highscore", 2);
        s.flush();
    }
    fs::remove(save());
    testing::internal::CaptureStderr();
    Store s;
    openOk(s);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.getInt("highscore"), 1);
    EXPECT_NE(s.lastReport().find("missing"), std::string::npos);
    EXPECT_TRUE(fs::exists(save()));
}

TEST_F(StoreTest, BackupHoldsThePreviousSave) {
    Store s;
    openOk(s);
    s.setInt("k", 1);
    s.flush();
    EXPECT_FALSE(fs::exists(backup()));  // nothing to back up before the first save
    s.setInt("k", 2);
    s.flush();
    const std::string previous = readAll(backup());
    s.setInt("k", 3);
    s.flush();
    EXPECT_NE(readAll(backup()), previous);
    EXPECT_NE(readAll(backup()).find("k=2\n"), std::string::npos);
    EXPECT_NE(readAll(save()).find("k=3\n"), std::string::npos);
}

TEST_F(StoreTest, SecondOwnerInSameProcessIsRefused) {
    Store first;
    openOk(first);
    first.setInt("highscore", 5);
    Store second;
    second.setInt("mine", 1);
    std::string err;
    EXPECT_FALSE(second.open(dir_, err));
    EXPECT_NE(err.find("another VELMORA is already running with the save folder"), std::string::npos) << err;
    EXPECT_NE(err.find(fs::absolute(dir_).string()), std::string::npos) << err;
    EXPECT_NE(err.find("process " + std::to_string(::getpid())), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), std::string::npos);
    EXPECT_EQ(second.getInt("mine"), 1);  // a refused open leaves memory alone
    EXPECT_TRUE(second.path().empty());

    first.close();  // releasing the lock lets the next one in
    std::string err2;
    EXPECT_TRUE(second.open(dir_, err2)) << err2;
    EXPECT_EQ(second.getInt("highscore"), 5);
}

TEST_F(StoreTest, SecondOwnerInAnotherProcessIsRefused) {
    Store owner;
    openOk(owner);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Store s;
        std::string err;
        const bool opened = s.open(dir_, err);
        const bool says = err.find("another VELMORA is already running") != std::string::npos;
        ::_exit(!opened && says ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // And the other way round: while a child owns the folder, this process is refused.
    owner.close();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        Store s;
        std::string err;
        const char ok = s.open(dir_, err) ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 'y');
    Store s;
    std::string err;
    EXPECT_FALSE(s.open(dir_, err));
    EXPECT_NE(err.find("process " + std::to_string(holder)), std::string::npos) << err;
    ::kill(holder, SIGKILL);
    ::waitpid(holder, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_TRUE(s.open(dir_, err)) << err;  // a dead owner's lock is gone with it
}

TEST_F(StoreTest, UnusableFolderIsReportedClearly) {
    fs::create_directories(dir_);
    const fs::path file = dir_ / "plainfile";
    writeAll(file, "x");
    Store s;
    std::string err;
    EXPECT_FALSE(s.open(file, err));
    EXPECT_NE(err.find("cannot use the save folder"), std::string::npos) << err;
    EXPECT_NE(err.find(file.string()), std::string::npos) << err;
    EXPECT_FALSE(s.open(file / "below", err));
    EXPECT_NE(err.find((file / "below").string()), std::string::npos) << err;
    EXPECT_FALSE(s.open(fs::path(), err));
    EXPECT_FALSE(err.empty());
}

// Tests of writing, run with the writer on its thread and on the caller's. Waits are explicit
// (waitForWrites), so that what a write in progress does is the same on every run.
class StoreWritesTest : public StoreTest, public ::testing::WithParamInterface<Store::Writes> {};

INSTANTIATE_TEST_SUITE_P(Modes, StoreWritesTest,
                         ::testing::Values(Store::Writes::kBackground, Store::Writes::kOnCaller),
                         [](const auto& p) {
                             return std::string(p.param == Store::Writes::kBackground ? "Background"
                                                                                      : "OnCaller");
                         });

TEST_P(StoreWritesTest, WritesAreCoalesced) {
    Store s(GetParam());
    openOk(s);
    const double t = 1000.0;
    for (int i = 0; i < 59; ++i) {  // 59 frames within a second
        s.setInt("alltotality", i);
        s.setInt("playeralive", i % 2);
        s.tick(t + i / 60.0);
        s.waitForWrites();
    }
    EXPECT_EQ(s.diskWrites(), 1u);  // the first at once, the others wait for the interval
    EXPECT_TRUE(s.dirty());
    s.tick(t + 1.0);  // the interval has passed: the pending change goes out
    s.waitForWrites();
    EXPECT_EQ(s.diskWrites(), 2u);
    EXPECT_FALSE(s.dirty());
    EXPECT_NE(readAll(save()).find("alltotality=58\n"), std::string::npos);

    for (int i = 0; i < 100; ++i) s.tick(t + 2.0 + i);  // nothing changed: no writes
    s.flush();
    s.waitForWrites();
    EXPECT_EQ(s.diskWrites(), 2u);

    s.setInt("alltotality", 58);  // same value: not a change
    s.tick(t + 500.0);
    s.waitForWrites();
    EXPECT_EQ(s.diskWrites(), 2u);

    s.setInt("highscore", 77);  // explicit flush writes at once, interval or not
    s.flush();
    EXPECT_EQ(s.diskWrites(), 3u);
    s.setInt("highscore", 78);
    s.tick(t + 500.5);  // flush counted as a write at the last tick time
    s.waitForWrites();
    EXPECT_EQ(s.diskWrites(), 3u);

    // At most one write a second while values change every frame.
    const size_t before = s.diskWrites();
    for (int i = 0; i < 600; ++i) {  // 10 s at 60 frames a second
        s.setInt("ingamescore", i);
        s.tick(t + 600.0 + i / 60.0);
        s.waitForWrites();
    }
    EXPECT_EQ(s.diskWrites() - before, 10u);
    s.close();

    Store again;
    openOk(again);
    EXPECT_EQ(again.getInt("ingamescore"), 599);
    EXPECT_EQ(again.getInt("highscore"), 78);
}

// A periodic write handed to the writer between writes wakes no thread: the writer finds it itself and
// writes it with no wait asked for. Once the writer has slept past its naps, a periodic write wakes it;
// a flush always does.
TEST_F(StoreTest, PeriodicWritesFindANappingWriterWithoutWakingIt) {
    if constexpr (!Store::kHasWriterThread) GTEST_SKIP() << "no writer thread in this build";
    Store s(Store::Writes::kBackground);
    openOk(s);
    s.setMinFlushInterval(0.5);  // the writer naps for 1 s after a write
    const auto writtenSoon = [&](const std::string& line) {
        for (int i = 0; i < 500; ++i) {  // up to 5 s on a busy machine; normally one nap slice
            if (readAll(save()).find(line) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    s.setInt("ingamescore", 1);
    s.tick(10.0);
    s.waitForWrites();
    const size_t woken = s.writerWakes();
    for (int v = 2; v <= 4; ++v) {
        s.setInt("ingamescore", v);
        s.tick(10.0 + v);
        EXPECT_TRUE(writtenSoon("ingamescore=" + std::to_string(v) + "\n")) << v;
        s.tick(10.0 + v + 0.01);  // the store takes note of the finished write
    }
    EXPECT_EQ(s.writerWakes(), woken);
    EXPECT_EQ(s.diskWrites(), 4u);

    std::this_thread::sleep_for(std::chrono::milliseconds(1600));  // past the naps: the writer sleeps
    s.setInt("ingamescore", 5);
    s.tick(20.0);
    EXPECT_TRUE(writtenSoon("ingamescore=5\n"));
    EXPECT_EQ(s.writerWakes(), woken + 1);

    s.tick(30.0);
    s.setInt("ingamescore", 6);
    s.flush();
    EXPECT_NE(readAll(save()).find("ingamescore=6\n"), std::string::npos);
    EXPECT_EQ(s.writerWakes(), woken + 2);
}

TEST_P(StoreWritesTest, MinFlushIntervalIsConfigurable) {
    Store s(GetParam());
    openOk(s);
    s.setMinFlushInterval(0.25);
    s.setInt("a", 1);
    s.tick(10.0);
    s.waitForWrites();
    s.setInt("a", 2);
    s.tick(10.2);
    s.waitForWrites();
    EXPECT_EQ(s.diskWrites(), 1u);
    s.tick(10.25);
    s.waitForWrites();
    EXPECT_EQ(s.diskWrites(), 2u);
}

// A flush while a periodic write is in progress waits for it and then writes the newer values: on the
// disk the newest always wins, and the periodic write became the backup.
TEST_P(StoreWritesTest, FlushWinsOverAWriteInProgress) {
    Store s(GetParam());
    openOk(s);
    for (int32_t i = 1; i <= 100; ++i) {
        s.setInt("a", i);
        s.setInt("b", -i);
        s.tick(i * 2.0);  // a periodic write begins
        s.setInt("a", i * 10);
        s.flush();
        ASSERT_FALSE(s.dirty());
        ASSERT_NE(readAll(save()).find("\na=" + std::to_string(i * 10) + "\nb=" + std::to_string(-i) + "\n"),
                  std::string::npos)
            << i;
        ASSERT_NE(readAll(backup()).find("\na=" + std::to_string(i) + "\n"), std::string::npos) << i;
    }
    EXPECT_EQ(s.diskWrites(), 200u);
}

// Keys arrive in batches between writes, in no order, and values change under writes in progress: the
// file always holds every key once, sorted, with its latest value (checked against a plain map).
TEST_P(StoreWritesTest, ManyKeysAddedBetweenWrites) {
    std::mt19937 rng(7);
    std::map<std::string, int32_t> model;
    Store s(GetParam());
    openOk(s);
    double now = 0;
    for (int batch = 0; batch < 20; ++batch) {
        for (int n = 0; n < 5000; ++n) {
            const std::string key = "key" + std::to_string(rng() % 60000);
            const auto value = static_cast<int32_t>(rng());
            s.setInt(key, value);
            model[key] = value;
        }
        s.tick(now += 1.0);  // often still in progress when the next batch changes values
        if (batch % 5 == 4) {
            s.flush();
            const std::string text = readAll(save());
            std::string expect = std::string(Store::kHeader) + "\n";
            for (const auto& [k, v] : model) expect += k + "=" + std::to_string(v) + "\n";
            ASSERT_EQ(text.substr(0, text.rfind("crc32 ")), expect) << "batch " << batch;
        }
    }
    s.close();
    Store again;
    openOk(again);
    EXPECT_EQ(again.lastReport(), "");
    const auto& e = again.entries();
    EXPECT_TRUE(std::equal(e.begin(), e.end(), model.begin(), model.end()));
}

// A periodic write that is already on the disk is made durable by the next flush, even with nothing new
// to write; the platform hears of each finished write.
TEST_P(StoreWritesTest, EachFinishedWriteIsReported) {
    Store s(GetParam());
    std::vector<bool> heard;
    s.setOnWritten([&heard](bool durable) { heard.push_back(durable); });
    openOk(s);
    s.setInt("a", 1);
    s.tick(1.0);
    s.waitForWrites();
    EXPECT_EQ(heard, std::vector<bool>({false}));
    s.flush();  // nothing new: the last periodic write is synced
    EXPECT_EQ(heard, std::vector<bool>({false, true}));
    s.flush();  // already durable: nothing to do
    s.setInt("a", 2);
    s.flush();
    EXPECT_EQ(heard, std::vector<bool>({false, true, true}));
    EXPECT_EQ(s.diskWrites(), 2u);

    const fs::path tmp = dir_ / (std::string(Store::kSaveName) + ".tmp");
    fs::create_directory(tmp);  // the next write fails
    s.setInt("a", 3);
    testing::internal::CaptureStderr();
    s.flush();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(heard.size(), 3u);  // a failed write is not reported as written
    fs::remove(tmp);
    s.close();
    EXPECT_EQ(heard.size(), 4u);
}

TEST_F(StoreTest, MemoryOnlyStoreNeverWrites) {
    Store s;
    s.setInt("a", 1);
    s.tick(1.0);
    s.flush();
    EXPECT_EQ(s.diskWrites(), 0u);
    EXPECT_EQ(s.getInt("a"), 1);
}

TEST_P(StoreWritesTest, FailedWriteKeepsDataAndRetries) {
    Store s(GetParam());
    openOk(s);
    s.setInt("highscore", 1);
    s.flush();
    // A folder where the temporary file must go makes the write fail.
    const fs::path tmp = dir_ / (std::string(Store::kSaveName) + ".tmp");
    fs::create_directory(tmp);
    s.setInt("highscore", 2);
    testing::internal::CaptureStderr();
    s.flush();
    s.flush();  // the same fault is printed once
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, s.lastWriteError() + "\n");
    EXPECT_NE(err.find(fs::absolute(save()).string()), std::string::npos) << err;
    EXPECT_TRUE(s.dirty());
    EXPECT_EQ(s.diskWrites(), 1u);
    EXPECT_EQ(s.getInt("highscore"), 2);
    EXPECT_NE(readAll(save()).find("highscore=1\n"), std::string::npos);  // the old save is intact

    fs::remove(tmp);
    s.flush();
    EXPECT_FALSE(s.dirty());
    EXPECT_EQ(s.lastWriteError(), "");
    EXPECT_NE(readAll(save()).find("highscore=2\n"), std::string::npos);

    // A periodic write that fails is tried again at the next interval, with the values it missed.
    fs::create_directory(tmp);
    s.setInt("highscore", 3);
    testing::internal::CaptureStderr();
    s.tick(100.0);
    s.waitForWrites();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot create"), std::string::npos);
    fs::remove(tmp);
    s.tick(100.5);
    s.waitForWrites();
    EXPECT_EQ(s.diskWrites(), 2u);  // not before the interval
    s.tick(101.0);
    s.waitForWrites();
    EXPECT_EQ(s.diskWrites(), 3u);
    EXPECT_FALSE(s.dirty());
    EXPECT_NE(readAll(save()).find("highscore=3\n"), std::string::npos);
}

// A save that would be larger than a save file may be is not written (it could not be loaded again):
// one line says so, and the last save stays as it was.
TEST_F(StoreTest, SaveAboveTheSizeCapIsRefused) {
    Store s;
    openOk(s);
    s.setInt("highscore", 5);
    s.flush();
    const std::string good = readAll(save());
    const std::string pad(100, 'k');
    for (size_t i = 0; i * 100 < Store::kMaxSaveBytes; ++i) s.setInt(pad + std::to_string(i), 1);
    testing::internal::CaptureStderr();
    s.flush();
    s.close();  // tries again, and says nothing new
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("more than the " + std::to_string(Store::kMaxSaveBytes)), std::string::npos) << err;
    EXPECT_NE(err.find(fs::absolute(save()).string()), std::string::npos) << err;
    EXPECT_EQ(readAll(save()), good);
    Store again;
    openOk(again);
    EXPECT_EQ(again.lastReport(), "");
    EXPECT_EQ(again.getInt("highscore"), 5);
}

// Opening another folder while a write to the first is in progress finishes that folder's save first.
TEST_F(StoreTest, ReopeningElsewhereFinishesTheSaveInProgress) {
    Store s;
    openOk(s);
    s.setInt("a", 1);
    s.tick(1.0);
    s.setInt("a", 2);
    std::string err;
    ASSERT_TRUE(s.open(dir_ / "other", err)) << err;
    EXPECT_EQ(s.getInt("a"), 0);  // the other folder's save alone
    s.close();
    Store first;
    openOk(first);
    EXPECT_EQ(first.getInt("a"), 2);
}

// A quit signal sent to the process must reach the game's thread, never the save writer's: the writer
// thread blocks SIGTERM, SIGINT and SIGHUP (read from the kernel's view of each thread).
TEST_F(StoreTest, WriterThreadTakesNoQuitSignals) {
    if (!Store::kHasWriterThread) GTEST_SKIP() << "no writer thread in this build";
    const auto threads = [] {
        std::vector<std::string> out;
        for (const auto& t : fs::directory_iterator("/proc/self/task")) out.push_back(t.path().filename());
        return out;
    };
    const auto before = threads();
    Store s(Store::Writes::kBackground);
    openOk(s);
    s.setInt("a", 1);
    s.tick(1.0);
    s.waitForWrites();  // the writer has done a write: it runs with the mask it keeps
    ASSERT_EQ(s.diskWrites(), 1u);
    const auto after = threads();
    std::vector<std::string> added;
    for (const auto& t : after)
        if (std::find(before.begin(), before.end(), t) == before.end()) added.push_back(t);
    // The writer, and under ThreadSanitizer also the runtime's own thread started beside it.
    ASSERT_FALSE(added.empty());
    for (const auto& task : added) {
        std::ifstream status("/proc/self/task/" + task + "/status");
        std::string line;
        unsigned long long blocked = 0;
        while (std::getline(status, line))
            if (line.rfind("SigBlk:", 0) == 0) blocked = std::stoull(line.substr(7), nullptr, 16);
        for (int sig : {SIGTERM, SIGINT, SIGHUP})
            EXPECT_TRUE(blocked >> (sig - 1) & 1u) << task << ": " << sig;
    }
    // The game's own thread still takes them.
    sigset_t mine;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &mine), 0);
    EXPECT_FALSE(sigismember(&mine, SIGTERM));
}

TEST_F(StoreTest, EntriesAreSortedAndCurrent) {
    Store s;
    s.setInt("b", 1);
    s.setInt("a", 2);
    using Pairs = std::vector<std::pair<std::string, int32_t>>;
    const auto pairs = [&s] { return Pairs(s.entries().begin(), s.entries().end()); };
    EXPECT_EQ(pairs(), Pairs({{"a", 2}, {"b", 1}}));
    s.setInt("a", 3);
    EXPECT_EQ(pairs(), Pairs({{"a", 3}, {"b", 1}}));
    s.setInt("", 0);
    EXPECT_EQ(pairs(), Pairs({{"", 0}, {"a", 3}, {"b", 1}}));
    openOk(s);
    s.setInt("c", 4);
    EXPECT_EQ(pairs(), Pairs({{"", 0}, {"a", 3}, {"b", 1}, {"c", 4}}));
}

// Every file the store writes in the save folder, planted beforehand as a link to a file outside it (or
// to where such a file would be made): saving never writes through the link, the outside file keeps its
// bytes (or is never made), and the saves still work.
struct PlantedLink {
    const char* name;  // the file of the save folder
    bool hard;         // a hard link to the outside file rather than a symbolic one
    bool dangling;     // a symbolic link to an outside path that does not exist
};

class PlantedLinkTest : public StoreTest, public ::testing::WithParamInterface<PlantedLink> {};

TEST_P(PlantedLinkTest, NothingIsWrittenThroughIt) {
    const PlantedLink& c = GetParam();
    fs::create_directories(dir_);
    {
        Store s;  // a first save, so that the backup is made on the next writes
        openOk(s);
        s.setInt("highscore", 1);
    }
    const fs::path outside = dir_.string() + "-outside";
    fs::remove_all(outside);
    fs::create_directories(outside);
    const fs::path victim = outside / "victim";
    const std::string original = "the user's own file\n";
    if (!c.dangling) writeAll(victim, original);
    const fs::path planted = dir_ / c.name;
    fs::remove(planted);
    if (c.hard) {
        fs::create_hard_link(victim, planted);
    } else {
        fs::create_symlink(victim, planted);
    }

    testing::internal::CaptureStderr();
    {
        Store s;
        openOk(s);
        for (int32_t v = 2; v <= 4; ++v) {
            s.setInt("highscore", v);
            s.flush();
            EXPECT_EQ(s.lastWriteError(), "");
        }
    }
    Store again;
    openOk(again);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(again.getInt("highscore"), 4);
    again.close();

    if (c.dangling) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(victim))) << "a file was made through the link";
    } else {
        EXPECT_EQ(readAll(victim), original) << "the outside file was written through the link";
    }
    // What the folder holds under that name now is the store's own file (or nothing, for temporaries).
    const auto st = fs::symlink_status(planted);
    EXPECT_TRUE(st.type() == fs::file_type::not_found || st.type() == fs::file_type::regular) << c.name;
    fs::remove_all(outside);
}

const PlantedLink kPlantedLinks[] = {
    {"save.dat.tmp", false, false}, {"save.dat.tmp", false, true},  {"save.dat.tmp", true, false},
    {"save.bak.tmp", false, false}, {"save.bak.tmp", true, false},  {"save.bak", false, false},
    {"save.bak", true, false},      {"save.dat", false, false},     {"save.dat", false, true},
    {"save.dat", true, false},      {"velmora.lock", false, false}, {"velmora.lock", false, true},
    {"velmora.lock", true, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, PlantedLinkTest, ::testing::ValuesIn(kPlantedLinks), [](const auto& p) {
    std::string name = p.param.name;
    std::replace(name.begin(), name.end(), '.', '_');
    return name + (p.param.hard ? "_HardLink" : p.param.dangling ? "_DanglingLink" : "_SymbolicLink");
});

// A damaged save is moved aside under a name of its own; links already sitting under the names it would
// take are passed over, never renamed onto or written through.
TEST_F(StoreTest, DamagedFileIsNotMovedOntoAPlantedLink) {
    fs::create_directories(dir_);
    const fs::path victim = dir_.string() + "-victim";
    writeAll(victim, "keep me\n");
    const std::time_t now = std::time(nullptr);
    std::vector<fs::path> links;
    for (int ahead = 0; ahead < 5; ++ahead) {  // the names of the next few seconds
        const std::time_t t = now + ahead;
        std::tm tm{};
        ::localtime_r(&t, &tm);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
        links.push_back(dir_ / (std::string("save.dat.damaged-") + stamp));
        fs::create_symlink(victim, links.back());
    }
    writeAll(save(), "not a save\n");
    testing::internal::CaptureStderr();
    Store s;
    openOk(s);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(readAll(victim), "keep me\n");
    for (const fs::path& l : links) EXPECT_TRUE(fs::is_symlink(l)) << l;
    size_t kept = 0;
    for (const fs::path& p : damagedFiles(dir_, "save.dat"))
        if (!fs::is_symlink(p) && readAll(p) == "not a save\n") ++kept;
    EXPECT_EQ(kept, 1u);
    fs::remove(victim);
}

// The lock file is opened without blocking and only as a regular file: a folder or a pipe under its name
// is named in one line (or replaced), never waited on.
TEST_F(StoreTest, LockFileThatIsNotAFile) {
    fs::create_directories(dir_ / Store::kLockName);
    Store s;
    std::string err;
    EXPECT_FALSE(s.open(dir_, err));
    EXPECT_NE(err.find(std::string(Store::kLockName)), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), std::string::npos) << err;
    fs::remove(dir_ / Store::kLockName);

    ASSERT_EQ(::mkfifo((dir_ / Store::kLockName).c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(save().c_str(), 0644), 0);  // a pipe where the save is: damaged, not waited on
    testing::internal::CaptureStderr();
    openOk(s);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("velmora.lock\" was not a regular file; replaced"), std::string::npos) << out;
    EXPECT_NE(out.find("is damaged (is not a regular file)"), std::string::npos) << out;
    s.setInt("a", 1);
    s.close();
    EXPECT_TRUE(fs::is_regular_file(dir_ / Store::kLockName));
    EXPECT_TRUE(fs::is_regular_file(save()));
}

struct SatCase {
    int32_t a, b, sum;
};

TEST(SatAdd, Table) {
    const SatCase cases[] = {
        {0, 0, 0},
        {1, 2, 3},
        {-5, 3, -2},
        {kMax, 0, kMax},
        {kMax, 1, kMax},
        {kMax, kMax, kMax},
        {kMax - 1, 1, kMax},
        {kMin, 0, kMin},
        {kMin, -1, kMin},
        {kMin, kMin, kMin},
        {kMin + 1, -1, kMin},
        {kMax, kMin, -1},
        {kMin, kMax, -1},
        {kMax, -1, kMax - 1},
        {kMin, 1, kMin + 1},
        {2000000000, 2000000000, kMax},
    };
    for (const auto& c : cases) EXPECT_EQ(vel::satAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
}

// A game killed at any moment leaves either the old or the new save, never a broken one.
TEST_P(StoreWritesTest, KillNineNeverLeavesABrokenSave) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> waitUs(500, 40000);
    int32_t last = 0;
    const auto start = std::chrono::steady_clock::now();
    int rounds = 0;
    while (rounds < 40 && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2500)) {
        ++rounds;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Store s(GetParam());
            std::string err;
            if (!s.open(dir_, err)) ::_exit(3);
            s.setMinFlushInterval(0);
            for (int32_t i = s.getInt("a");;) {  // periodic writes in between the flushes
                ++i;
                s.setInt("a", i);
                s.setInt("b", i);
                s.tick(i);
                if (i % 2) s.flush();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(waitUs(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;

        Store s;
        openOk(s);
        ASSERT_EQ(s.lastReport(), "") << "round " << rounds;
        const int32_t a = s.getInt("a");
        ASSERT_EQ(a, s.getInt("b")) << "round " << rounds;
        ASSERT_GE(a, last) << "round " << rounds;  // a save never goes back
        last = a;
    }
    EXPECT_GT(last, 0);  // the writers made progress, so the kills hit real writes
    EXPECT_TRUE(damagedFiles(dir_, "save.dat").empty());
    EXPECT_TRUE(damagedFiles(dir_, "save.bak").empty());
}

}  // namespace

// The day's board: runs ranked by score within their day, each day capped and the window following the
// newest day; its file reads back exactly and refuses anything a board could not have written.
#include "state/daily_board.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/store/store_files.h"

namespace vel {
namespace {

BoardEntry entry(DayStamp day, int32_t score, const std::string& code, uint32_t ticks = 600) {
    return {day, score, ticks, code};
}

std::vector<int32_t> scores(const std::vector<BoardEntry>& es) {
    std::vector<int32_t> out;
    for (const BoardEntry& e : es) out.push_back(e.score);
    return out;
}

TEST(DailyBoard, RanksEachDaysRunsAndKeepsTheWindowAndTheCap) {
    DailyBoard b;
    EXPECT_EQ(b.join(entry(20261226, 40, "AAA")), DailyBoard::Join::kJoined);
    EXPECT_EQ(b.join(entry(20261226, 140, "BBB")), DailyBoard::Join::kJoined);
    EXPECT_EQ(b.join(entry(20261225, 90, "CCC")), DailyBoard::Join::kJoined);
    EXPECT_EQ(b.join(entry(20261226, 90, "DDD", 500)), DailyBoard::Join::kJoined);
    EXPECT_EQ(scores(b.day(20261226)), (std::vector<int32_t>{140, 90, 40}));
    EXPECT_EQ(scores(b.day(20261225)), (std::vector<int32_t>{90}));

    const struct {
        BoardEntry e;
        DailyBoard::Join j;
    } refused[] = {
        {entry(20261226, 999, "BBB"), DailyBoard::Join::kAlreadyThere},  // the same code, whatever it claims
        {entry(20261126, 10, "EEE"), DailyBoard::Join::kTooOld},         // 30 days before the newest
        {entry(20261226, 10, ""), DailyBoard::Join::kUnfit},
        {entry(20261226, 10, "AB/C"), DailyBoard::Join::kUnfit},
        {entry(20261226, 10, std::string(kMaxBoardCode + 1, 'A')), DailyBoard::Join::kUnfit},
        {entry(20261299, 10, "FFF"), DailyBoard::Join::kUnfit},
    };
    for (const auto& c : refused) {
        const std::vector<BoardEntry> before = b.entries;
        EXPECT_EQ(b.join(c.e), c.j) << c.e.code.substr(0, 8);
        EXPECT_EQ(b.entries, before);
    }

    // A day holds its best kBoardPerDay: a worse run is outranked, a better one pushes the worst out.
    for (size_t i = 0; i < kBoardPerDay; ++i)
        b.join(entry(20261224, static_cast<int32_t>(100 + i), std::string(1, 'X').append(std::to_string(i))));
    EXPECT_EQ(b.day(20261224).size(), kBoardPerDay);
    EXPECT_EQ(b.join(entry(20261224, 50, "LOW")), DailyBoard::Join::kOutranked);
    EXPECT_EQ(b.join(entry(20261224, 500, "HIGH")), DailyBoard::Join::kJoined);
    EXPECT_EQ(b.day(20261224).size(), kBoardPerDay);
    EXPECT_EQ(b.day(20261224).front().score, 500);
    EXPECT_EQ(b.day(20261224).back().score, 101);

    // A newer day moves the window: days 30 or more days before it leave the board.
    EXPECT_EQ(b.join(entry(20270123, 7, "NEW")), DailyBoard::Join::kJoined);
    EXPECT_TRUE(b.day(20261224).empty());
    EXPECT_EQ(b.day(20261225).size(), 1u);
}

TEST(DailyBoard, ItsFileReadsBackAndRefusesWhatNoBoardWrites) {
    DailyBoard b;
    b.join(entry(20261226, 140, "BBB"));
    b.join(entry(20261226, 40, "AAA"));
    b.join(entry(20261225, -3, "CCC"));
    const std::string bytes = encodeBoard(b);
    DailyBoard read;
    std::string what;
    ASSERT_TRUE(decodeBoard(bytes, read, what)) << what;
    EXPECT_EQ(read.entries, b.entries);

    // Made by hand: entries in an order no board keeps, or more than a day holds, with a sound checksum.
    auto written = [](std::vector<BoardEntry> es) {
        DailyBoard raw;
        raw.entries = std::move(es);
        return encodeBoard(raw);
    };
    std::vector<BoardEntry> crowd;
    for (size_t i = 0; i <= kBoardPerDay; ++i)
        crowd.push_back(
            entry(20261226, static_cast<int32_t>(1000 - i), std::string(1, 'R').append(std::to_string(i))));
    std::string other = "VGHOST1\n";
    other.append(bytes, 8);
    std::string flipped = bytes;
    flipped[20] ^= 0x10;
    const struct {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"empty", "", "not a board"},
        {"another file", other, "not a board"},
        {"a changed byte", flipped, "checksum"},
        {"cut short", bytes.substr(0, bytes.size() - 6), "checksum"},
        {"worse run first", written({entry(20261226, 4, "A"), entry(20261226, 9, "B")}), "run 2"},
        {"older day first", written({entry(20261225, 9, "A"), entry(20261226, 4, "B")}), "run 2"},
        {"one code twice", written({entry(20261226, 9, "A"), entry(20261226, 4, "A")}), "run 2"},
        {"a code with a slash", written({entry(20261226, 9, "A/B")}), "run 1"},
        {"no real date", written({entry(20261232, 9, "A")}), "run 1"},
        {"a crowded day", written(crowd), "run 51"},
    };
    for (const auto& c : cases) {
        DailyBoard d;
        d.join(entry(20261226, 1, "KEEP"));
        std::string why;
        EXPECT_FALSE(decodeBoard(c.bytes, d, why)) << c.name;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
        EXPECT_TRUE(d.entries.empty()) << c.name;
    }
}

// The fuzzer's seed is a board this build reads (so fuzzing starts from a sound file).
TEST(DailyBoard, TheFuzzersSeedIsASoundBoard) {
    std::string bytes, what;
    ASSERT_EQ(store_files::readFile(VELMORA_SOURCE_DIR "/tests/fuzz/corpus/board_file/seed_three_runs", bytes,
                                    what, 4096),
              store_files::ReadResult::kOk)
        << what;
    DailyBoard b;
    ASSERT_TRUE(decodeBoard(bytes, b, what)) << what;
    EXPECT_EQ(scores(b.day(20261226)), (std::vector<int32_t>{140, 40}));
}

TEST(DailyBoard, AReasonOnTheScreenIsOneLineOfCapitals) {
    EXPECT_EQ(notVerifiedText("the run scores 4, not 9"), "THE RUN SCORES 4, NOT 9");
    EXPECT_EQ(notVerifiedText("a\nb\x7f\xC3\xA9"), "A B ");
    EXPECT_EQ(notVerifiedText(std::string(500, 'x')).size(), 120u);
}

}  // namespace
}  // namespace vel

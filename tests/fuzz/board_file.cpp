// The day's board file as found beside the save: reading it never crashes, a damaged one is one line with
// no control character in it, and a file that reads back as a board is exactly what writing that board
// gives, holding no more than a board keeps: each day at most its cap of runs, every code plain base64url.
#include <cctype>
#include <map>
#include <string>

#include "fuzz_util.h"
#include "services/store/store_files.h"
#include "state/daily_board.h"

using namespace vel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path file = fuzz::scratchFolder() / kBoardFileName;
    fuzz::writeFile(file, input);
    std::string bytes, what;
    if (store_files::readFile(file, bytes, what, kMaxBoardFileBytes, store_files::Links::kRefuse) !=
        store_files::ReadResult::kOk)
        return 0;
    DailyBoard b;
    if (!decodeBoard(bytes, b, what)) {
        if (what.empty()) fuzz::fault("a refused board says nothing about why");
        for (char c : what)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                fuzz::fault("the reason holds a control character");
        if (!b.entries.empty()) fuzz::fault("a refused board left runs behind");
        return 0;
    }
    if (encodeBoard(b) != bytes) fuzz::fault("a board read back is not what writing it gives");
    std::map<DayStamp, size_t> perDay;
    for (const BoardEntry& e : b.entries) {
        if (++perDay[e.day] > kBoardPerDay) fuzz::fault("a day holds more runs than its cap");
        if (e.code.empty() || e.code.size() > kMaxBoardCode) fuzz::fault("a code no board keeps");
        for (char c : e.code)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
                fuzz::fault("a code holds a character outside base64url");
        // Joining a run the board holds changes nothing.
        DailyBoard again = b;
        if (again.join(e) != DailyBoard::Join::kAlreadyThere || !(again.entries == b.entries))
            fuzz::fault("a run the board holds joined it again");
    }
    return 0;
}

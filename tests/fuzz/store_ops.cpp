// The store's operations in any order: setInt on old and new keys, tick at any time, flush, new keys
// while a write is in progress, reopening. After each flush the save file holds exactly what was written
// (checked against a plain map), and every read answers from the newest value.
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "fuzz_util.h"
#include "services/store/store.h"
#include "services/store/store_format.h"

using namespace vel;

namespace {

// Reads the input a byte at a time; zeros once it is used up.
struct Bytes {
    const uint8_t* p;
    size_t n;
    uint8_t next() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
    int32_t value() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | next();
        int32_t out;
        std::memcpy(&out, &v, sizeof out);
        return out;
    }
};

using Model = std::map<std::string, int32_t>;

// A key: one of a few fixed ones, or made of the input's bytes (any byte, the line format's own too).
std::string key(Bytes& in) {
    static const char* const kFixed[] = {"highscore", "stats_games_played", "a=b", "100%", "", "line\nbreak"};
    const uint8_t k = in.next();
    if (k < 128) return kFixed[k % (sizeof kFixed / sizeof kFixed[0])];
    std::string out;
    const int len = k % 24;
    for (int i = 0; i < len; ++i) out += static_cast<char>(in.next());
    return out;
}

void checkReads(const Store& s, const Model& model, const char* when) {
    for (const auto& [k, v] : model)
        if (s.getInt(k, v ^ 1) != v) fuzz::fault(std::string("a read answers an old value ") + when);
    if (s.entries().size() != model.size()) fuzz::fault(std::string("the key count differs ") + when);
}

// The save file on the disk must hold exactly the model.
void checkFile(const std::filesystem::path& dir, const Model& model) {
    std::ifstream f(dir / Store::kSaveName, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    Model onDisk;
    std::string what;
    const bool parsed = save_format::parse(
        ss.str(), [&onDisk](const std::string& k, int32_t v) { return onDisk.emplace(k, v).second; }, what);
    if (model.empty() && !f) return;  // nothing was ever written
    if (!parsed) fuzz::fault("the save file does not parse after a flush: " + what);
    if (onDisk != model) fuzz::fault("the save file differs from what was written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path& dir = fuzz::scratchFolder();
    Bytes in{data, size};
    const Store::Writes writes = in.next() & 1 ? Store::Writes::kOnCaller : Store::kDefaultWrites;
    Model model;
    double now = 0;
    {
        Store store(writes);
        std::string error;
        if (!store.open(dir, error)) fuzz::fault("the folder could not be opened: " + error);
        store.setMinFlushInterval((in.next() % 4) * 0.25);
        for (int op = 0; op < 4000 && in.n > 0; ++op) {
            switch (in.next() % 7) {
                case 0:
                case 1: {  // a write, to an old key or a new one
                    const std::string k = key(in);
                    const int32_t v = in.value();
                    store.setInt(k, v);
                    model[k] = v;
                    if (store.getInt(k, v ^ 1) != v) fuzz::fault("a write is not seen by the next read");
                    break;
                }
                case 2:  // time passes; a write may start
                    now += (in.next() % 8) * 0.125;
                    store.tick(now);
                    break;
                case 3: {  // a write starts, and new keys come while it runs
                    now += 2;
                    store.tick(now);
                    const int burst = in.next() % 64;
                    for (int i = 0; i < burst; ++i) {
                        const std::string k = "burst" + std::to_string(op) + "_" + std::to_string(i);
                        store.setInt(k, i);
                        model[k] = i;
                    }
                    break;
                }
                case 4:  // the save on the disk
                    store.flush();
                    if (!store.lastWriteError().empty())
                        fuzz::fault("a flush failed: " + store.lastWriteError());
                    if (store.dirty()) fuzz::fault("dirty after a flush");
                    checkFile(dir, model);
                    checkReads(store, model, "after a flush");
                    break;
                case 5:
                    store.waitForWrites();
                    break;
                case 6:  // quit and start again on the folder
                    store.close();
                    if (!store.open(dir, error))
                        fuzz::fault("the folder could not be opened again: " + error);
                    checkFile(dir, model);
                    checkReads(store, model, "after reopening");
                    break;
            }
        }
        checkReads(store, model, "at the end");
    }
    checkFile(dir, model);
    Store again;
    std::string error;
    if (!again.open(dir, error)) fuzz::fault("the folder could not be opened at last: " + error);
    checkReads(again, model, "in the next game");
    return 0;
}

#pragma once
// The persistent integer store: text keys mapped to 32-bit signed integers, answered from memory and
// saved to one small checksummed text file in the save folder.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

// Saturating 32-bit add: counters in the store never overflow into undefined behaviour.
int32_t satAdd(int32_t a, int32_t b);

// CRC-32 (IEEE 802.3, the zlib polynomial) of `data`; the save file's checksum.
uint32_t crc32(std::string_view data);

// The store's keys in memory: each key's value in a slot and its text in a block of key text, neither of
// which moves once made (slots are numbered in the order the keys came), found through an open-addressing
// index with a seeded hash. Lookups never allocate; adding a key allocates only when the slots, the text
// block or the index run out of room (the first room, made with the table, holds a few hundred keys).
class KeyTable {
  public:
    struct Slot {
        const char* text = nullptr;
        uint32_t size = 0;
        int32_t value = 0;
        uint32_t number = 0;  // the slot's number
        bool queued = false;  // the store's mark: the change waits for the writer
        std::string_view key() const noexcept { return {text, size}; }
    };

    KeyTable();
    KeyTable(KeyTable&&) noexcept = default;
    KeyTable& operator=(KeyTable&&) noexcept = default;
    KeyTable(const KeyTable&) = delete;
    KeyTable& operator=(const KeyTable&) = delete;

    // The slot holding `key`, or null.
    const Slot* find(std::string_view key) const noexcept {
        if (count_ == 0) return nullptr;
        const uint64_t h = hash(key);
        const auto tag = static_cast<uint32_t>(h >> 32);
        for (size_t i = static_cast<size_t>(h) & mask_;; i = (i + 1) & mask_) {
            const Bucket b = buckets_[i];
            if (b.slotPlus1 == 0) return nullptr;
            if (b.tag == tag) {
                const Slot& s = slot(b.slotPlus1 - 1);
                if (s.size == key.size() && (key.empty() || std::memcmp(s.text, key.data(), key.size()) == 0))
                    return &s;
            }
        }
    }
    Slot* find(std::string_view key) noexcept {
        return const_cast<Slot*>(static_cast<const KeyTable&>(*this).find(key));
    }
    // Adds a key that is not in the table yet; returns its slot number.
    uint32_t add(std::string_view key, int32_t value);
    // Number of keys, which is also the next slot number.
    uint32_t size() const noexcept { return count_; }
    Slot& slot(uint32_t n) noexcept { return chunks_[n >> kChunkBits][n & (kChunkSize - 1)]; }
    const Slot& slot(uint32_t n) const noexcept { return chunks_[n >> kChunkBits][n & (kChunkSize - 1)]; }

  private:
    static constexpr uint32_t kChunkBits = 8;
    static constexpr uint32_t kChunkSize = 1u << kChunkBits;
    static constexpr size_t kTextBlock = 16 * 1024;
    static constexpr size_t kFirstIndex = 1024;
    struct Bucket {
        uint32_t tag;        // the hash's upper half
        uint32_t slotPlus1;  // 0: empty
    };

    __extension__ typedef unsigned __int128 Wide;
    static uint64_t mix(uint64_t a, uint64_t b) noexcept {
        const Wide r = static_cast<Wide>(a) * b;
        return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
    }
    static uint64_t load64(const char* p) noexcept {
        uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static uint64_t load32(const char* p) noexcept {
        uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    // Seeded, so that a save file cannot be made of keys that all fall into one place of the index.
    uint64_t hash(std::string_view key) const noexcept {
        const char* p = key.data();
        size_t n = key.size();
        uint64_t h = seed_ ^ (n * 0x9E3779B97F4A7C15ull);
        for (; n > 8; p += 8, n -= 8) h = mix(load64(p) ^ seed_, h ^ 0xA0761D6478BD642Full);
        uint64_t tail = 0;
        if (n >= 4) {
            tail = load32(p) << 32 | load32(p + n - 4);
        } else if (n > 0) {
            tail = uint64_t{static_cast<unsigned char>(p[0])} << 16 |
                   uint64_t{static_cast<unsigned char>(p[n >> 1])} << 8 |
                   static_cast<unsigned char>(p[n - 1]);
        }
        return mix(tail ^ seed_ ^ 0xE7037ED1A0B428DBull, h ^ 0x8EBC6AF09C88C6E3ull);
    }
    void grow();
    // Room for the text of one more key.
    char* textRoom(size_t size);

    std::vector<std::unique_ptr<Slot[]>> chunks_;
    std::vector<std::unique_ptr<char[]>> text_;  // blocks of key text
    size_t textUsed_ = 0;                        // in the last block
    size_t textSize_ = 0;                        // of the last block
    std::vector<Bucket> buckets_;
    size_t mask_ = 0;
    uint32_t count_ = 0;
    uint64_t seed_;
};

// The store. Reads and writes touch memory only; tick() and flush() bring the save file up to date.
// Save folder layout: `save.dat` (current save), `save.bak` (the save before the last write),
// `velmora.lock` (held while a game owns the folder), and `save.dat.damaged-*` files kept aside.
//
// The game uses the store from one thread. Behind it, the save file is written by a writer of its own:
// tick() hands the changed values over and returns at once, the file is composed and written on a
// background thread, and flush() waits until the file is on the disk. Where threads are not available
// (or with Writes::kOnCaller) the writer does the same work inside tick() and flush().
class Store {
  public:
    // Name of the save file inside the folder.
    static constexpr std::string_view kSaveName = "save.dat";
    // Name of the backup of the previous save inside the folder.
    static constexpr std::string_view kBackupName = "save.bak";
    // Name of the lock file inside the folder.
    static constexpr std::string_view kLockName = "velmora.lock";
    // First line of every save file.
    static constexpr std::string_view kHeader = "VELMORA save 1";
    // A save file larger than this is not one of ours: it is not read, and never written either.
    static constexpr size_t kMaxSaveBytes = 16u * 1024u * 1024u;

    // Where the save file is written.
    enum class Writes {
        kBackground,  // on a thread of the store's own
        kOnCaller,    // inside tick() and flush(), on the game's thread
    };
    // A build without threads (the browser build without pthreads, or VELMORA_STORE_WRITES_ON_CALLER)
    // always writes on the caller, whatever is asked for.
#if defined(VELMORA_STORE_WRITES_ON_CALLER) || (defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__))
    static constexpr bool kHasWriterThread = false;
#else
    static constexpr bool kHasWriterThread = true;
#endif
    static constexpr Writes kDefaultWrites = kHasWriterThread ? Writes::kBackground : Writes::kOnCaller;

    // Memory-only store (no file) until open() is called.
    explicit Store(Writes writes = kDefaultWrites);
    // Flushes and releases the lock.
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens the save folder (created if missing), takes its lock, loads the save file.
    // Returns false and fills `error` with one clear line when the folder cannot be used, or when another
    // running game already owns it (error then says so, naming the folder).
    // On success the store holds the saved keys; keys written while memory-only are newer and kept on top.
    // A store already open on a folder is flushed and closed first and starts from the new folder's save
    // alone; otherwise a failed open leaves the keys in memory as they were.
    bool open(const std::filesystem::path& dir, std::string& error);
    // Reads a key; `def` when never written. Answered from memory, never allocates, never does I/O.
    int32_t getInt(std::string_view key, int32_t def = 0) const noexcept {
        const KeyTable::Slot* s = entries_.find(key);
        return s ? s->value : def;
    }
    // Writes a key; visible to every later read at once. Persisted by the coalesced flush. Allocates only
    // for a key never written before.
    void setInt(std::string_view key, int32_t value);
    // Called once per frame with a monotonic wall-clock time in seconds: when dirty and at least
    // `minFlushInterval` (default 1 s) has passed since the last write began, hands the changes to the
    // writer. Never waits for the disk or for a write in progress, and allocates nothing.
    void tick(double wallSeconds);
    // Writes now if anything changed (scene loads, pause/background, quit) and returns once the save is
    // durably on the disk. A write in progress is waited for first, so the newest values always win.
    void flush();
    // The last save (quitting): flush(), then true when the save file holds everything in memory. When it
    // does not, false with one line in `error` naming the file and the reason (the store prints nothing
    // itself then: the caller reports it). A memory-only store has nothing to save and returns true.
    bool save(std::string& error);
    // Flush, then release the lock. The keys stay readable in memory; the store is memory-only again.
    void close();
    // All keys in sorted order (for "dump store"). Built when asked for after a change.
    const std::map<std::string, int32_t, std::less<>>& entries() const;
    // Number of save files written so far (writes in progress count once they have finished and a later
    // tick(), flush() or waitForWrites() has seen them finish).
    size_t diskWrites() const;
    // Waits until the write in progress, if any, has finished, and takes note of its outcome.
    void waitForWrites();
    // The save file path (empty when memory-only).
    const std::filesystem::path& path() const;
    // The one line printed when a damaged file was met (empty if none).
    std::string lastReport() const;
    // The one line printed when the last disk write failed (empty when it succeeded or none happened).
    std::string lastWriteError() const;
    // True when memory holds changes the save file does not have yet (or not known to have yet).
    bool dirty() const {
        return dirty_ || unseenWrite_;
    }
    // Sets the shortest time between two writes begun by tick().
    void setMinFlushInterval(double seconds);
    // Called on the game's thread after each save file write that succeeded, with whether it was a
    // durable one (flush()) or a periodic one (tick()). Lets a platform copy the save elsewhere.
    void setOnWritten(std::function<void(bool durable)> onWritten);

  private:
    class Writer;
    struct FolderLock;

    // Hands every queued change to the writer and starts a write (the writer is idle).
    void startWrite(bool durable);
    // Takes note of a finished write: the count, the error line, the retry when it failed.
    void noteFinishedWrite();
    // Says that the writer made the save folder again (and locked it) after it was removed.
    void noteRemadeFolder();
    void releaseLock();

    KeyTable entries_;
    std::vector<uint32_t> changed_;  // slots changed since the last hand-over, each once
    Writes writes_;
    std::unique_ptr<Writer> writer_;  // while open
    std::filesystem::path path_;
    std::unique_ptr<FolderLock> lock_;  // while open
    bool dirty_ = false;                // changes not handed to the writer yet, or a failed write to retry
    bool unseenWrite_ = false;          // a write was started and its outcome is not noted yet
    bool durableOnDisk_ = true;         // the last good write was durable
    bool haveWriteTime_ = false;        // lastWriteTime_ is meaningful
    double lastWriteTime_ = 0.0;
    double lastTickTime_ = 0.0;
    double minFlushInterval_ = 1.0;
    size_t diskWrites_ = 0;
    std::string report_;
    std::string writeError_;
    bool printWriteErrors_ = true;  // false while save() runs: its caller reports the fault
    std::function<void(bool)> onWritten_;
    mutable std::map<std::string, int32_t, std::less<>> sorted_;
    mutable bool sortedKeysStale_ = true;    // a key was added since sorted_ was built
    mutable bool sortedValuesStale_ = true;  // a value changed since
};

}  // namespace vel

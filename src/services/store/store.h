#pragma once
// The persistent integer store: text keys mapped to 32-bit signed integers, answered from memory and
// saved to one small checksummed text file in the save folder.
//
// This header is the store's whole face; its parts are private to it: store_format (the save file's
// lines and checksum), store_files (file-safety helpers: reads, exclusive creates, the lock file, files
// kept aside), store_keys (the key table), store_lock (the folder's single-owner lock), store_writer
// (the writer and its thread). store.cpp holds the policy: what is loaded, when it is written, what is
// reported.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

// Saturating 32-bit add: counters in the store never overflow into undefined behaviour.
inline int32_t satAdd(int32_t a, int32_t b) {
    const int64_t sum = static_cast<int64_t>(a) + static_cast<int64_t>(b);
    if (sum > INT32_MAX) return INT32_MAX;
    if (sum < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(sum);
}

// CRC-32 (IEEE 802.3, the zlib polynomial) of `data`; the save file's checksum.
uint32_t crc32(std::string_view data);
// Whether `content` gives the checksum `stored`; if not, `what` says both ("checksum mismatch: ...").
bool checksumMatches(uint32_t stored, std::string_view content, std::string& what);

// The store's keys in memory (private to the store: store_keys.h).
class KeyTable;
class Store;

// A key the game reads often, looked up once: it keeps the place of the key's value in the store it was
// read from, so that later reads go there straight. Reads through it answer exactly what getInt(name)
// answers: a write is seen by the next read, a key written for the first time after a read of it is
// found then. The place holds while the store keeps its key table (keys are never removed, and a value
// never moves); opening a save folder makes a new table, and the key is looked up again. One handle can
// serve several stores (it looks the key up again when the store changes), on the store's own thread.
class StoreKey {
  public:
    explicit constexpr StoreKey(std::string_view name) noexcept : name_(name) {}
    std::string_view name() const noexcept { return name_; }

  private:
    friend class Store;
    std::string_view name_;
    mutable const int32_t* value_ = nullptr;  // null: not in the table when looked up
    mutable uint64_t table_ = 0;              // the table looked up in (0: not yet)
    mutable uint32_t keys_ = 0;               // that table's key count then
};

// The store. Reads and writes touch memory only; tick() and flush() bring the save file up to date.
// Save folder layout: `save.dat` (current save), `save.bak` (the save before the last write),
// `velmora.lock` (held while a game owns the folder), `save.dat.damaged-*` files kept aside, and the
// small files the game keeps beside the save through putFile().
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
    int32_t getInt(std::string_view key, int32_t def = 0) const noexcept;
    // The same through a handle: the key is looked up only the first time, and again when the table
    // changed (another folder opened) or, while the key is missing, when keys were added.
    int32_t getInt(const StoreKey& key, int32_t def = 0) const noexcept {
        if (key.table_ != table_ || (!key.value_ && key.keys_ != keyCount_)) find(key);
        return key.value_ ? *key.value_ : def;
    }
    // Writes a key; visible to every later read at once. Persisted by the coalesced flush. Allocates only
    // for a key never written before.
    void setInt(std::string_view key, int32_t value);
    // The same through a handle: a value written again as it was costs no lookup.
    void setInt(const StoreKey& key, int32_t value) {
        if (key.table_ != table_ || (!key.value_ && key.keys_ != keyCount_)) find(key);
        if (key.value_ && *key.value_ == value) return;
        setInt(key.name_, value);
    }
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
    // All keys in sorted order (for "dump store"). Built when asked for after a change: that walks every
    // key, so a caller that follows changes frame by frame uses the change log instead.
    const std::map<std::string, int32_t, std::less<>>& entries() const;
    // Number of times entries() walked every key (to build the sorted view or bring it up to date).
    size_t fullWalks() const {
        return fullWalks_;
    }
    // Keeps a log of the keys written from now on, each once until taken: what changed between two
    // moments without walking every key (the recorder does this each frame).
    void logChanges(bool on);
    // Appends the keys written (new ones too) since the last call, or since the log began or the store
    // was opened, and empties the log. A key written back to its old value is in it too.
    void takeChangedKeys(std::vector<std::string>& out);
    // Number of save files written so far (writes in progress count once they have finished and a later
    // tick(), flush() or waitForWrites() has seen them finish).
    size_t diskWrites() const;
    // Times the game's thread woke the writer's thread since the folder was opened: a periodic write
    // hands over without a wake while the writer is between writes, a durable one or a wait wakes it.
    size_t writerWakes() const;
    // Waits until the write in progress, if any, has finished, and takes note of its outcome.
    void waitForWrites();
    // The save file path (empty when memory-only).
    const std::filesystem::path& path() const;
    // The one line printed when a damaged file was met (empty if none).
    std::string lastReport() const;
    // The one line printed when the last disk write failed (empty when it succeeded or none happened).
    std::string lastWriteError() const;
    // Moves on whenever a value may have changed (a new value written, a new key, a save loaded); with
    // serial(), which no two stores share, it lets a reader that follows a few keys frame by frame skip
    // the lookups while nothing changed.
    uint64_t revision() const {
        return revision_;
    }
    uint64_t serial() const {
        return serial_;
    }
    // True when memory holds changes the save file does not have yet (or not known to have yet).
    bool dirty() const {
        return dirty_ || unseenWrite_;
    }
    // Sets the shortest time between two writes begun by tick().
    void setMinFlushInterval(double seconds);
    // Small files of the game's own beside the save (the daily road's ghost), by plain file name.
    // putFile keeps `bytes` as the file `name`: the writer writes it with the next write, right after the
    // save and by the save's rules (only into the folder this game owns; through a fresh temporary file
    // `name.tmp`, created exclusively and never through a link; synced whenever the save is; renamed
    // over the old one). One that cannot be written fails that write as the save does (lastWriteError(),
    // save()), and is written again with the next one; none is written while the save itself fails. A
    // memory-only store keeps it in memory, and writes it to the folder it opens.
    void putFile(std::string_view name, std::string bytes);
    enum class FileRead { kOk, kMissing, kFailed };
    // The file `name` beside the save: the one put last since the folder was opened (or while
    // memory-only), else the folder's own, a regular file of at most `maxBytes` and never read through a
    // link. kFailed with `what` saying why (without the path).
    FileRead readFile(std::string_view name, size_t maxBytes, std::string& out, std::string& what) const;
    // Where the file `name` beside the save is (empty when memory-only).
    std::filesystem::path filePath(std::string_view name) const;

    // Called on the game's thread after each save file write that succeeded, with whether it was a
    // durable one (flush()) or a periodic one (tick()). Lets a platform copy the save elsewhere.
    void setOnWritten(std::function<void(bool durable)> onWritten);

  private:
    class Writer;
    struct FolderLock;

    // Makes the keys loaded from the folder the store's, with those written while memory-only kept on top;
    // true when that changed anything the file has.
    bool takeLoaded(KeyTable& loaded);
    // Starts the writer on the folder with every key.
    void startWriter(const std::filesystem::path& dir);
    // Hands every queued change to the writer and starts a write (the writer is idle).
    void startWrite(bool durable);
    // Takes note of a finished write: the count, the error line, the retry when it failed.
    void noteFinishedWrite();
    // Says that the writer made the save folder again (and locked it) after it was removed.
    void noteRemadeFolder();
    void releaseLock();
    // Points `key` at its value in the table, or at nothing while the table lacks it.
    void find(const StoreKey& key) const noexcept;
    // A new table in entries_: handles look their keys up again.
    void newTable();

    std::unique_ptr<KeyTable> entries_;
    uint64_t table_;                 // the table's number, shared with no other table of any store
    uint32_t keyCount_ = 0;          // keys in the table
    std::vector<uint32_t> changed_;  // slots changed since the last hand-over, each once
    std::map<std::string, std::string, std::less<>> files_;  // putFile()'s, the newest of each name
    std::vector<std::string> filesChanged_;                  // names put since the last hand-over
    Writes writes_;
    std::unique_ptr<Writer> writer_;  // while open
    std::filesystem::path path_;
    std::unique_ptr<FolderLock> lock_;  // while open
    bool dirty_ = false;                // changes not handed to the writer yet, or a failed write to retry
    uint64_t revision_ = 0;
    uint64_t serial_;
    bool unseenWrite_ = false;    // a write was started and its outcome is not noted yet
    bool durableOnDisk_ = true;   // the last good write was durable
    bool haveWriteTime_ = false;  // lastWriteTime_ is meaningful
    double lastWriteTime_ = 0.0;
    double lastTickTime_ = 0.0;
    double minFlushInterval_ = 1.0;
    size_t diskWrites_ = 0;
    std::string report_;
    std::string writeError_;
    bool printWriteErrors_ = true;  // false while save() runs: its caller reports the fault
    std::function<void(bool)> onWritten_;
    mutable std::map<std::string, int32_t, std::less<>> sorted_;
    mutable size_t fullWalks_ = 0;
    bool logging_ = false;
    std::vector<uint32_t> logged_;           // slots written since the log was last taken, each once
    mutable bool sortedKeysStale_ = true;    // a key was added since sorted_ was built
    mutable bool sortedValuesStale_ = true;  // a value changed since
};

}  // namespace vel

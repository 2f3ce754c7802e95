#pragma once
// The persistent integer store: text keys mapped to 32-bit signed integers, answered from memory and
// saved to one small checksummed text file in the save folder.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace vel {

// Saturating 32-bit add: counters in the store never overflow into undefined behaviour.
int32_t satAdd(int32_t a, int32_t b);

// CRC-32 (IEEE 802.3, the zlib polynomial) of `data`; the save file's checksum.
uint32_t crc32(std::string_view data);

// The store. Reads and writes touch memory only; tick() and flush() bring the save file up to date.
// Save folder layout: `save.dat` (current save), `save.bak` (the save before the last write),
// `velmora.lock` (held while a game owns the folder), and `save.dat.damaged-*` files kept aside.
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

    // Memory-only store (no file) until open() is called.
    Store();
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
    int32_t GetInt(std::string_view key, int32_t def = 0) const;
    // Writes a key; visible to every later read at once. Persisted by the coalesced flush.
    void SetInt(std::string_view key, int32_t value);
    // Called once per frame with a monotonic wall-clock time in seconds: writes the file when dirty and at
    // least `minFlushInterval` (default 0.25 s) has passed since the last disk write.
    void tick(double wallSeconds);
    // Writes now if anything changed (scene loads, pause/background, quit).
    void flush();
    // Flush, then release the lock. The keys stay readable in memory; the store is memory-only again.
    void close();
    // All keys in sorted order (for "dump store").
    const std::map<std::string, int32_t, std::less<>>& entries() const;
    // Number of files written so far.
    size_t diskWrites() const;
    // The save file path (empty when memory-only).
    const std::filesystem::path& path() const;
    // The one line printed when a damaged file was met (empty if none).
    std::string lastReport() const;
    // The one line printed when the last disk write failed (empty when it succeeded or none happened).
    std::string lastWriteError() const;
    // True when memory holds changes the save file does not have yet.
    bool dirty() const { return dirty_; }
    // Sets the shortest time between two writes made by tick().
    void setMinFlushInterval(double seconds);

  private:
    // Writes the save atomically; `durable` also syncs it to the disk before returning.
    bool writeFile(bool durable);
    void releaseLock();

    std::map<std::string, int32_t, std::less<>> entries_;
    std::filesystem::path dir_;
    std::filesystem::path path_;
    int lockFd_ = -1;
    bool dirty_ = false;
    bool haveWriteTime_ = false;  // lastWriteTime_ is meaningful
    double lastWriteTime_ = 0.0;
    double lastTickTime_ = 0.0;
    double minFlushInterval_ = 0.25;
    size_t diskWrites_ = 0;
    std::string report_;
    std::string writeError_;
    std::string buffer_;  // reused for the file image, so steady-state flushes do not reallocate
};

}  // namespace vel

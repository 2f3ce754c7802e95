#include "services/store/store.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <limits>
#include <memory>
#include <utility>

#include "services/store/store_files.h"
#include "services/store/store_format.h"
#include "services/store/store_keys.h"
#include "services/store/store_lock.h"
#include "services/store/store_writer.h"

namespace vel {

namespace fs = std::filesystem;
using namespace store_files;

namespace {
std::atomic<uint64_t> gStores{0};
std::atomic<uint64_t> gTables{0};
}  // namespace

Store::Store(Writes writes)
    : entries_(std::make_unique<KeyTable>()),
      table_(gTables.fetch_add(1, std::memory_order_relaxed) + 1),
      writes_(writes),
      serial_(gStores.fetch_add(1, std::memory_order_relaxed) + 1) {}

void Store::newTable() {
    table_ = gTables.fetch_add(1, std::memory_order_relaxed) + 1;
    keyCount_ = entries_->size();
}

void Store::find(const StoreKey& key) const noexcept {
    const KeyTable::Slot* s = entries_->find(key.name_);
    key.value_ = s ? &s->value : nullptr;
    key.table_ = table_;
    key.keys_ = keyCount_;
}

Store::~Store() {
    close();
}

int32_t Store::getInt(std::string_view key, int32_t def) const noexcept {
    const KeyTable::Slot* s = entries_->find(key);
    return s ? s->value : def;
}

namespace {

// Makes the save folder (when missing) and gives its absolute path, so that a later change of the working
// directory cannot redirect the saves. Empty with `error` filled when it is not a usable folder.
fs::path prepareFolder(const fs::path& dirArg, std::string& error) {
    std::error_code ec;
    const fs::path dir = dirArg.empty() ? dirArg : fs::absolute(dirArg, ec);
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec)) {
        error = "velmora: cannot use the save folder " + quotedPath(dir.empty() ? dirArg : dir) + ": " +
                (ec ? ec.message() : std::string("it is not a folder"));
        return {};
    }
    return dir;
}

// What loading a save folder found.
struct Loaded {
    KeyTable keys;
    bool fromBackup = false;  // the save was damaged or gone and the backup stood in
    std::string report;       // the one line about a damaged or missing file (empty: none)
};

// Reads `path` into `into`; false with `what` filled (or kMissing) when it is not a good save.
bool readSave(const fs::path& path, KeyTable& into, ReadResult& rr, std::string& what) {
    std::string text;
    rr = readFile(path, text, what);
    if (rr != ReadResult::kOk) return false;
    into = KeyTable();
    return save_format::parse(
        text,
        [&into](const std::string& key, int32_t value) {
            if (into.find(key)) return false;
            into.add(key, value);
            return true;
        },
        what);
}

// Loads the save, falling back to the backup when the save is damaged or gone; a damaged file is kept
// aside, never overwritten. False with `error` filled when a damaged file cannot be moved aside (writing
// on would overwrite it).
bool loadFolder(const fs::path& dir, Loaded& out, std::string& error) {
    const fs::path savePath = dir / Store::kSaveName;
    const fs::path backupPath = dir / Store::kBackupName;
    ReadResult rr, br;
    std::string what, bwhat;
    if (readSave(savePath, out.keys, rr, what)) return true;
    std::string line;
    if (rr != ReadResult::kMissing) {
        std::string moveErr;
        const fs::path aside = keepAside(savePath, moveErr);
        if (aside.empty()) {
            error = "velmora: save file " + quotedPath(savePath) + " is damaged (" + what +
                    ") and cannot be moved aside (" + moveErr + ")";
            return false;
        }
        line = "velmora: save file " + quotedPath(savePath) + " is damaged (" + what + "); kept as " +
               quotedPath(aside);
    }
    if (readSave(backupPath, out.keys, br, bwhat)) {
        out.fromBackup = true;
        if (line.empty()) line = "velmora: save file " + quotedPath(savePath) + " is missing";
        line += "; restored from backup " + quotedPath(backupPath);
    } else if (br != ReadResult::kMissing) {
        out.keys = KeyTable();
        if (line.empty()) line = "velmora: save file " + quotedPath(savePath) + " is missing";
        line += "; backup " + quotedPath(backupPath) +
                (rr == ReadResult::kMissing ? " is damaged (" : " is damaged too (") + bwhat + ")";
        std::string moveErr;
        const fs::path aside = keepAside(backupPath, moveErr);
        if (aside.empty()) {
            error = line + " and cannot be moved aside (" + moveErr + ")";
            return false;
        }
        line += ", kept as " + quotedPath(aside) + "; starting with an empty store";
    } else {
        out.keys = KeyTable();
        if (!line.empty()) line += "; no backup, starting with an empty store";
    }
    out.report = line;
    return true;
}

}  // namespace

bool Store::open(const fs::path& dirArg, std::string& error) {
    if (lock_) {
        close();
        *entries_ = KeyTable();
        newTable();
        files_.clear();
        filesChanged_.clear();
        ++revision_;
        logged_.clear();
        changed_.clear();
        sortedKeysStale_ = true;
        dirty_ = false;
    }
    report_.clear();
    writeError_.clear();
    const fs::path dir = prepareFolder(dirArg, error);
    if (dir.empty()) return false;
    auto lock = std::make_unique<FolderLock>();
    bool busy = false;
    if (!lock->take(dir, error, busy)) return false;
    Loaded loaded;
    if (!loadFolder(dir, loaded, error)) return false;
    if (!loaded.report.empty()) {
        report_ = loaded.report;
        std::fprintf(stderr, "%s\n", report_.c_str());
    }
    const bool changed = takeLoaded(loaded.keys) || loaded.fromBackup || !files_.empty();
    lock_ = std::move(lock);
    startWriter(dir);
    path_ = dir / kSaveName;
    dirty_ = changed;
    unseenWrite_ = false;
    durableOnDisk_ = true;
    haveWriteTime_ = false;
    // A save restored from the backup is written back at once, so save.dat exists again.
    if (loaded.fromBackup) flush();
    return true;
}

bool Store::takeLoaded(KeyTable& loaded) {
    // Keys written while memory-only are newer than the file.
    bool changed = false;
    for (uint32_t n = 0; n < entries_->size(); ++n) {
        const KeyTable::Slot& mem = entries_->slot(n);
        if (KeyTable::Slot* got = loaded.find(mem.key())) {
            changed = changed || got->value != mem.value;
            got->value = mem.value;
        } else {
            loaded.add(mem.key(), mem.value);
            changed = true;
        }
    }
    *entries_ = std::move(loaded);
    newTable();
    ++revision_;
    logged_.clear();  // the slots are new: what was logged before the open is in the table as loaded
    sortedKeysStale_ = true;
    return changed;
}

void Store::startWriter(const fs::path& dir) {
    // The writer starts with every key; from here on it is handed only what changes.
    writer_ = std::make_unique<Writer>(dir, dir / kSaveName, *lock_, writes_ == Writes::kBackground);
    for (uint32_t n = 0; n < entries_->size(); ++n) {
        KeyTable::Slot& slot = entries_->slot(n);
        slot.queued = false;
        writer_->addSlot(slot.key(), slot.value);
    }
    changed_.clear();
    // Files put while memory-only are newer than the folder's, as keys are.
    filesChanged_.clear();
    for (const auto& [name, bytes] : files_) filesChanged_.push_back(name);
    // Room for every key to change before a hand-over, so that queuing a change never allocates.
    const size_t room = std::max<size_t>(64, size_t{entries_->size()} * 2);
    changed_.reserve(room);
    writer_->changes.reserve(room);
    writer_->setNapSeconds(2 * minFlushInterval_);
    writer_->begin();
}

void Store::setInt(std::string_view key, int32_t value) {
    KeyTable::Slot* slot = entries_->find(key);
    if (!slot) {
        slot = &entries_->slot(entries_->add(key, value));
        keyCount_ = entries_->size();
        sortedKeysStale_ = true;
        // Each key is queued at most once, so this keeps the queue from growing inside a later frame.
        if (changed_.capacity() < entries_->size()) changed_.reserve(size_t{entries_->size()} * 2);
    } else if (slot->value != value) {
        slot->value = value;
        sortedValuesStale_ = true;
    } else {
        return;
    }
    ++revision_;
    dirty_ = true;
    if (writer_ && !slot->queued) {
        slot->queued = true;
        changed_.push_back(slot->number);
    }
    if (logging_ && !slot->logged) {
        slot->logged = true;
        logged_.push_back(slot->number);
    }
}

void Store::logChanges(bool on) {
    logging_ = on;
    for (const uint32_t n : logged_) entries_->slot(n).logged = false;
    logged_.clear();
}

void Store::takeChangedKeys(std::vector<std::string>& out) {
    for (const uint32_t n : logged_) {
        KeyTable::Slot& slot = entries_->slot(n);
        slot.logged = false;
        out.emplace_back(slot.key());
    }
    logged_.clear();
}

void Store::startWrite(bool durable) {
    Writer& w = *writer_;
    w.changes.clear();
    for (const uint32_t n : changed_) {
        KeyTable::Slot& slot = entries_->slot(n);
        w.changes.push_back({slot.key(), n, slot.value});
        slot.queued = false;
    }
    changed_.clear();
    w.files.clear();
    for (std::string& name : filesChanged_) {
        const auto it = files_.find(name);
        w.files.push_back({std::move(name), it->second});
    }
    filesChanged_.clear();
    w.reserveFor = changed_.capacity();
    w.job = Writer::Job::kWrite;
    w.durable = durable;
    dirty_ = false;
    unseenWrite_ = true;
    w.start();
}

void Store::noteFinishedWrite() {
    if (!unseenWrite_ || !writer_ || writer_->busy()) return;
    unseenWrite_ = false;
    const Writer& w = *writer_;
    if (!w.ok) {
        // Once per distinct fault.
        if (w.error != writeError_ && printWriteErrors_) std::fprintf(stderr, "%s\n", w.error.c_str());
        writeError_ = w.error;
        dirty_ = true;  // the writer still holds every value: the next write sends them all
    } else {
        writeError_.clear();
    }
    // The save may be on the disk even when a file beside it is not.
    if (w.wroteSave && w.job == Writer::Job::kWrite) ++diskWrites_;
    if (w.ok) durableOnDisk_ = w.job == Writer::Job::kSync || w.durable;
    if (w.remadeFolder) noteRemadeFolder();
    if ((w.ok || w.wroteSave) && onWritten_) onWritten_(w.ok && durableOnDisk_);
}

void Store::tick(double wallSeconds) {
    lastTickTime_ = wallSeconds;
    if (!writer_ || writer_->busy()) return;  // a write in progress: the changes wait for the next one
    noteFinishedWrite();
    if (!dirty_) return;
    if (haveWriteTime_) {
        if (wallSeconds < lastWriteTime_) lastWriteTime_ = wallSeconds;  // clock stepped back
        if (wallSeconds - lastWriteTime_ < minFlushInterval_) return;
    }
    // Periodic writes skip fsync: they are as safe against a killed process (the rename is atomic and the
    // data is in the page cache) and never wait on the disk. flush() makes it durable.
    startWrite(false);
    lastWriteTime_ = wallSeconds;
    haveWriteTime_ = true;
    noteFinishedWrite();  // done already when written on this thread
}

void Store::flush() {
    if (!writer_) return;
    writer_->wait();  // a periodic write in progress goes first: the values below are newer
    noteFinishedWrite();
    if (dirty_) {
        startWrite(true);
        lastWriteTime_ = lastTickTime_;
        haveWriteTime_ = true;
    } else if (!durableOnDisk_) {
        writer_->changes.clear();
        writer_->job = Writer::Job::kSync;
        writer_->durable = true;
        unseenWrite_ = true;
        writer_->start();
    } else {
        return;
    }
    writer_->wait();
    noteFinishedWrite();
}

void Store::noteRemadeFolder() {
    writer_->remadeFolder = false;
    std::fprintf(stderr, "velmora: the save folder %s was removed while the game ran; made it again\n",
                 quotedPath(path_.parent_path()).c_str());
}

bool Store::save(std::string& error) {
    if (!writer_) return true;
    printWriteErrors_ = false;
    flush();
    printWriteErrors_ = true;
    if (!dirty() && writeError_.empty()) return true;
    std::string why = writeError_.empty() ? "cannot write the save file " + quotedPath(path_) : writeError_;
    if (why.rfind("velmora: ", 0) == 0) why.erase(0, 9);
    error = "velmora: the game is not saved: " + why;
    return false;
}

void Store::waitForWrites() {
    if (!writer_) return;
    writer_->wait();
    noteFinishedWrite();
}

void Store::close() {
    flush();
    writer_.reset();  // the writer's thread ends here
    unseenWrite_ = false;
    releaseLock();
}

void Store::releaseLock() {
    lock_.reset();
    path_.clear();
}

const std::map<std::string, int32_t, std::less<>>& Store::entries() const {
    if (sortedKeysStale_) {
        ++fullWalks_;
        sorted_.clear();
        for (uint32_t n = 0; n < entries_->size(); ++n) {
            const KeyTable::Slot& slot = entries_->slot(n);
            sorted_.emplace(slot.key(), slot.value);
        }
    } else if (sortedValuesStale_) {
        ++fullWalks_;
        for (auto& [key, value] : sorted_) {
            if (const KeyTable::Slot* slot = entries_->find(key)) value = slot->value;
        }
    }
    sortedKeysStale_ = sortedValuesStale_ = false;
    return sorted_;
}

size_t Store::diskWrites() const {
    return diskWrites_;
}

const fs::path& Store::path() const {
    return path_;
}

std::string Store::lastReport() const {
    return report_;
}

std::string Store::lastWriteError() const {
    return writeError_;
}

void Store::putFile(std::string_view name, std::string bytes) {
    const auto [it, added] = files_.try_emplace(std::string(name));
    it->second = std::move(bytes);
    if (std::find(filesChanged_.begin(), filesChanged_.end(), name) == filesChanged_.end())
        filesChanged_.emplace_back(name);
    dirty_ = true;
}

Store::FileRead Store::readFile(std::string_view name, size_t maxBytes, std::string& out,
                                std::string& what) const {
    if (const auto it = files_.find(name); it != files_.end()) {
        out = it->second;
        return FileRead::kOk;
    }
    out.clear();
    if (path_.empty()) return FileRead::kMissing;
    switch (store_files::readFile(filePath(name), out, what, maxBytes, Links::kRefuse)) {
        case ReadResult::kOk:
            return FileRead::kOk;
        case ReadResult::kMissing:
            return FileRead::kMissing;
        case ReadResult::kFailed:
            break;
    }
    return FileRead::kFailed;
}

fs::path Store::filePath(std::string_view name) const {
    return path_.empty() ? fs::path() : path_.parent_path() / name;
}

void Store::setMinFlushInterval(double seconds) {
    minFlushInterval_ = seconds;
    if (writer_) writer_->setNapSeconds(2 * seconds);
}

size_t Store::writerWakes() const {
    return writer_ ? writer_->wakes() : 0;
}

void Store::setOnWritten(std::function<void(bool durable)> onWritten) {
    onWritten_ = std::move(onWritten);
}

}  // namespace vel

#include "services/store/store_writer.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <linux/futex.h>
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <ctime>
#include <iterator>
#include <system_error>

#include "services/store/store_files.h"
#include "services/store/store_format.h"
#include "services/store/store_lock.h"

namespace vel {

namespace fs = std::filesystem;
using namespace store_files;

namespace {

// Waiting on and waking the hand-over word. On Linux a futex, which can also wait for a while only (the
// writer's naps); elsewhere the atomic's own wait, where a nap is a sleep.
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
void sleepWhile(std::atomic<int>& word, int value, double seconds) {
    static_assert(sizeof(std::atomic<int>) == sizeof(int));
    timespec t{};
    const bool timed = seconds >= 0;
    if (timed) {
        t.tv_sec = static_cast<time_t>(seconds);
        t.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
    }
    (void)::syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAIT_PRIVATE, value, timed ? &t : nullptr,
                    nullptr, 0);
}
void wakeAll(std::atomic<int>& word) {
    (void)::syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr,
                    0);
}
#else
void sleepWhile(std::atomic<int>& word, int value, double seconds) {
    if (seconds < 0)
        word.wait(value, std::memory_order_acquire);
    else
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}
void wakeAll(std::atomic<int>& word) {
    word.notify_all();
}
#endif

}  // namespace

Store::Writer::~Writer() {
    if (!thread_.joinable()) return;
    wait();  // the write in progress, if any, ends first
    state_.store(kStop, std::memory_order_seq_cst);
    wakeAll(state_);
    thread_.join();
}

void Store::Writer::wait() {
    if (!threaded_) return;
    // A job the napping writer has not found yet is started now.
    if (!woken_ && state_.load(std::memory_order_acquire) == kJob) {
        ++wakes_;
        woken_ = true;
        wakeAll(state_);
    }
    for (int s; (s = state_.load(std::memory_order_acquire)) == kJob;) sleepWhile(state_, s, -1);
}

void Store::Writer::begin() {
    // Room for new keys to come, as for the order in compose().
    keys_.reserve(std::max<size_t>(256, keys_.size() * 2));
    values_.reserve(keys_.capacity());
    if constexpr (!kHasWriterThread) threaded_ = false;
    if (!threaded_) return;
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    // Signals sent to the process (a quit request) are for the game's thread, which waits for them:
    // the writer starts with every signal blocked, so none is handed to it.
    sigset_t all, old;
    sigfillset(&all);
    const bool masked = ::pthread_sigmask(SIG_SETMASK, &all, &old) == 0;
#endif
    try {
        thread_ = std::thread([this] { loop(); });
    } catch (const std::system_error&) {
        threaded_ = false;
    }
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    if (masked) ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
#endif
}

void Store::Writer::start() {
    if (!threaded_) {
        run();
        return;
    }
    // No lock is shared with the writer, so the game's thread never waits for it here. A writer that
    // naps finds a periodic job itself; one asleep, or a durable job, is woken. (Against the writer's
    // "asleep, then look again": at least one of the two sides sees the other's store.)
    state_.store(kJob, std::memory_order_seq_cst);
    woken_ = durable || asleep_.load(std::memory_order_seq_cst);
    if (woken_) {
        ++wakes_;
        wakeAll(state_);
    }
}

int Store::Writer::awaitJob() {
    // Counted in slices, not read off a clock: a slice cut short (the game's thread woke the writer)
    // only ends the nap sooner.
    const double nap = napSeconds_.load(std::memory_order_relaxed);
    const int slices = std::isfinite(nap) && nap > 0
                           ? static_cast<int>(std::ceil(std::min(nap, kLongestNap) / kNapSlice))
                           : 0;
    for (int i = 0;; ++i) {
        const int s = state_.load(std::memory_order_acquire);
        if (s != kIdle) return s;
        if (i >= slices) break;
        sleepWhile(state_, kIdle, kNapSlice);
    }
    asleep_.store(true, std::memory_order_seq_cst);
    for (;;) {
        const int s = state_.load(std::memory_order_seq_cst);
        if (s != kIdle) {
            asleep_.store(false, std::memory_order_relaxed);
            return s;
        }
        sleepWhile(state_, kIdle, -1);
    }
}

void Store::Writer::loop() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    // A batch job: when the game's thread wakes the writer, the writer does not take that thread's
    // core from it, and it yields to the game when the machine is busy.
    const sched_param batch{};
    (void)::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &batch);
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 5);
#endif
    for (;;) {
        if (awaitJob() == kStop) return;
        run();
        state_.store(kIdle, std::memory_order_release);
        wakeAll(state_);  // the game's thread may wait for the job
    }
}

void Store::Writer::run() {
    for (const Change& c : changes) {
        if (c.slot >= keys_.size()) {
            keys_.resize(c.slot + 1);
            values_.resize(c.slot + 1, 0);
        }
        keys_[c.slot] = c.key;
        values_[c.slot] = c.value;
    }
    for (File& f : files) files_[std::move(f.name)] = Kept{std::move(f.bytes)};
    files.clear();
    error.clear();
    wroteSave = false;
    ok = job == Job::kSync ? syncSave() : writeSave();
    // Room for the next hand-over is made here, off the game's thread.
    if (changes.capacity() < reserveFor) changes.reserve(reserveFor);
}

bool Store::Writer::fail(const std::string& step, int err) {
    error = "velmora: cannot write the save file " + quotedPath(save_) + ": " + step + ": " + errnoText(err);
    return false;
}

void Store::Writer::compose() {
    if (order_.size() < keys_.size()) {  // new keys: sort them in
        // With room to spare, so that a few new keys later on are sorted in without allocating.
        if (order_.capacity() < keys_.size()) {
            order_.reserve(std::max<size_t>(256, keys_.size() * 2));
            merged_.reserve(order_.capacity());
        }
        const size_t old = order_.size();
        for (size_t s = old; s < keys_.size(); ++s) order_.push_back(static_cast<uint32_t>(s));
        const auto less = [this](uint32_t a, uint32_t b) { return keys_[a] < keys_[b]; };
        const auto mid = order_.begin() + static_cast<std::ptrdiff_t>(old);
        std::sort(mid, order_.end(), less);
        merged_.clear();
        std::merge(order_.begin(), mid, mid, order_.end(), std::back_inserter(merged_), less);
        order_.swap(merged_);
    }
    save_format::begin(image_);
    for (const uint32_t s : order_) save_format::appendEntry(image_, keys_[s], values_[s]);
    save_format::appendChecksum(image_);
}

bool Store::Writer::writeSave() {
    compose();
    if (image_.size() > kMaxSaveBytes) {
        // It could not be read back: keep the last save that can.
        error = "velmora: cannot write the save file " + quotedPath(save_) + ": it would be " +
                std::to_string(image_.size()) + " bytes, more than the " + std::to_string(kMaxSaveBytes) +
                " a save file may have; the last save is kept";
        return false;
    }
    if (!ownFolder()) return false;
    const int fd = createExclusive(tmp_);
    if (fd < 0) return fail("cannot create " + quotedPath(tmp_), errno);
    if (!writeAll(fd, image_) || (durable && !syncFd(fd, tmp_))) {
        const int err = errno;
        ::close(fd);
        ::unlink(tmp_.c_str());
        return fail("writing " + quotedPath(tmp_), err);
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp_.c_str());
        return fail("writing " + quotedPath(tmp_), err);
    }

    // The current save becomes the backup: a hard link costs nothing; copy where links are unsupported.
    // The backup is replaced by rename too, so it is always a complete file. Only a save of our own is
    // kept: a link planted under the save's name never becomes the backup.
    if (isPlainFile(save_)) {
        ::unlink(backupTmp_.c_str());
        const bool staged = ::link(save_.c_str(), backupTmp_.c_str()) == 0 || copyDurably(save_, backupTmp_);
        if (!staged || ::rename(backupTmp_.c_str(), backup_.c_str()) != 0) {
            // Not fatal: the older backup stays, and the new save below is still written atomically.
            ::unlink(backupTmp_.c_str());
        }
    }

    if (::rename(tmp_.c_str(), save_.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp_.c_str());
        return fail("renaming " + quotedPath(tmp_), err);
    }
    wroteSave = true;
    // The files beside the save come right after it, in the same job: a kill leaves them at most one
    // rename apart, which their reader sees (the daily road's ghost names the best it belongs to).
    const bool filesOk = writeFiles();
    if (durable) fsyncDir(dir_);
    return filesOk;
}

bool Store::Writer::writeFiles() {
    bool allOk = true;
    for (auto& [name, kept] : files_) {
        if (kept.written) continue;
        const fs::path path = dir_ / name, tmp = dir_ / (name + ".tmp");
        const auto fileFail = [&](const std::string& step, int err) {
            if (error.empty())
                error = "velmora: cannot write " + quotedPath(path) + " beside the save file: " + step +
                        ": " + errnoText(err);
            allOk = false;
        };
        const int fd = createExclusive(tmp);
        if (fd < 0) {
            fileFail("cannot create " + quotedPath(tmp), errno);
            continue;
        }
        if (!writeAll(fd, kept.bytes) || (durable && !syncFd(fd, tmp))) {
            const int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            fileFail("writing " + quotedPath(tmp), err);
            continue;
        }
        if (::close(fd) != 0) {
            const int err = errno;
            ::unlink(tmp.c_str());
            fileFail("writing " + quotedPath(tmp), err);
            continue;
        }
        // The rename replaces the name itself: a link planted under it is replaced, never followed.
        if (::rename(tmp.c_str(), path.c_str()) != 0) {
            const int err = errno;
            ::unlink(tmp.c_str());
            fileFail("renaming " + quotedPath(tmp), err);
            continue;
        }
        kept.written = true;
        kept.synced = durable;
    }
    return allOk;
}

bool Store::Writer::syncFiles() {
    bool allOk = true;
    for (auto& [name, kept] : files_) {
        if (!kept.written || kept.synced) continue;
        const fs::path path = dir_ / name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0 && errno == ENOENT) {
            kept.written = false;  // gone meanwhile: written again
            continue;
        }
        const bool synced = fd >= 0 && syncFd(fd, path);
        const int err = errno;
        if (fd >= 0) ::close(fd);
        if (!synced) {
            if (error.empty())
                error = "velmora: cannot write " + quotedPath(path) +
                        " beside the save file: syncing it: " + errnoText(err);
            allOk = false;
            continue;
        }
        kept.synced = true;
    }
    return allOk;
}

bool Store::Writer::ownFolder() {
    if (lock_.heldAt(dir_)) return true;
    std::error_code ec;
    fs::create_directories(dir_, ec);
    std::string why;
    bool busy = false;
    if (!lock_.take(dir_, why, busy)) {
        error = "velmora: cannot write the save file " + quotedPath(save_) +
                (busy ? ": the save folder was replaced while the game ran, and another game uses it now"
                      : ": the save folder was removed while the game ran and cannot be made again (" +
                            (ec ? ec.message() : why) + ")");
        return false;
    }
    remadeFolder = true;
    for (auto& [name, kept] : files_) kept.written = kept.synced = false;  // the folder has none of them
    return true;
}

bool Store::Writer::syncSave() {
    if (!lock_.heldAt(dir_)) return writeSave();  // the folder went: the whole save is written again
    const int fd = ::open(save_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) return writeSave();
    if (fd < 0) return fail("cannot open it to sync it", errno);
    const bool synced = syncFd(fd, save_);
    const int err = errno;
    ::close(fd);
    if (!synced) return fail("syncing it", err);
    const bool filesSynced = syncFiles();
    const bool filesOk = writeFiles() && filesSynced;
    fsyncDir(dir_);
    return filesOk;
}

}  // namespace vel

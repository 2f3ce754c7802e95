#include "services/store.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "services/settings.h"

namespace vel {

namespace fs = std::filesystem;

int32_t satAdd(int32_t a, int32_t b) {
    const int64_t sum = static_cast<int64_t>(a) + static_cast<int64_t>(b);
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}

namespace {

constexpr std::array<uint32_t, 256> makeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();

constexpr size_t kMaxSaveBytes = Store::kMaxSaveBytes;

constexpr std::string_view kCrcPrefix = "crc32 ";

std::string errnoText(int err) {
    return std::system_category().message(err);
}

// A path in double quotes, as every message shows it.
std::string quoted(const fs::path& p) {
    std::string out;
    out += '"';
    out += printablePath(p.native());  // a path's control characters never reach the terminal raw
    out += '"';
    return out;
}

// Keys are free text; the few bytes that would break the line format are written as %XX.
bool needsEscape(unsigned char c) {
    return c == '%' || c == '=' || c < 0x20 || c == 0x7f;
}

void appendEscaped(std::string& out, std::string_view key) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : key) {
        const auto c = static_cast<unsigned char>(ch);
        if (needsEscape(c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += ch;
        }
    }
}

std::string escaped(std::string_view key) {
    std::string out;
    appendEscaped(out, key);
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool unescape(std::string_view in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        if (i + 2 >= in.size()) return false;
        const int hi = hexValue(in[i + 1]);
        const int lo = hexValue(in[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// Checks and decodes a whole save file image, handing each key and value to `add`, which returns false
// for a key it has seen already. On failure `what` says what is wrong, briefly.
template <class Add>
bool parseSave(std::string_view text, Add&& add, std::string& what) {
    if (text.empty()) {
        what = "the file is empty";
        return false;
    }
    if (text.back() != '\n') {
        what = "truncated: the last line is incomplete";
        return false;
    }
    const size_t headerEnd = text.find('\n');
    const std::string_view header = text.substr(0, headerEnd);
    if (header != Store::kHeader) {
        what = "bad header line: not a VELMORA save file, or an unknown version";
        return false;
    }
    // The checksum line is the last line; it covers every byte before it.
    const std::string_view body = text.substr(0, text.size() - 1);
    const size_t lastStart = body.rfind('\n') + 1;  // 0 when only the header is left
    const std::string_view last = body.substr(lastStart);
    if (lastStart <= headerEnd || last.substr(0, kCrcPrefix.size()) != kCrcPrefix) {
        what = "truncated: the checksum line is missing";
        return false;
    }
    const std::string_view hex = last.substr(kCrcPrefix.size());
    uint32_t stored = 0;
    const auto [ptr, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), stored, 16);
    if (hex.size() != 8 || ec != std::errc() || ptr != hex.data() + hex.size()) {
        what = "bad checksum line";
        return false;
    }
    const uint32_t computed = crc32(text.substr(0, lastStart));
    if (stored != computed) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "checksum mismatch: stored %08x, content gives %08x", stored,
                      computed);
        what = buf;
        return false;
    }
    std::string key;
    size_t lineNo = 1;
    size_t pos = headerEnd + 1;
    while (pos < lastStart) {
        ++lineNo;
        const size_t end = text.find('\n', pos);
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            what = "bad line " + std::to_string(lineNo) + ": no '='";
            return false;
        }
        if (!unescape(line.substr(0, eq), key)) {
            what = "bad line " + std::to_string(lineNo) + ": bad escape in the key";
            return false;
        }
        const std::string_view num = line.substr(eq + 1);
        int32_t value = 0;
        const auto [vp, vec] = std::from_chars(num.data(), num.data() + num.size(), value);
        if (num.empty() || vec != std::errc() || vp != num.data() + num.size()) {
            what = "bad line " + std::to_string(lineNo) + ": the value is not a 32-bit integer";
            return false;
        }
        if (!add(key, value)) {
            what = "bad line " + std::to_string(lineNo) + ": key \"" + escaped(key) + "\" appears twice";
            return false;
        }
    }
    return true;
}

enum class ReadResult { kOk, kMissing, kFailed };

// Reads a whole regular file; `what` is filled on kFailed.
ReadResult readFile(const fs::path& p, std::string& out, std::string& what) {
    out.clear();
    // Non-blocking, so that a pipe planted under the name is refused below instead of waited on.
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return ReadResult::kMissing;
        what = "cannot be read: " + errnoText(errno);
        return ReadResult::kFailed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        what = "is not a regular file";
        ::close(fd);
        return ReadResult::kFailed;
    }
    if (static_cast<unsigned long long>(st.st_size) > kMaxSaveBytes) {
        what = "is too large to be a save file (" + std::to_string(st.st_size) + " bytes)";
        ::close(fd);
        return ReadResult::kFailed;
    }
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    char extra[4096];
    for (;;) {
        // Read past the size from fstat too, in case the file grew; the cap still applies.
        char* dst = got < out.size() ? out.data() + got : extra;
        const size_t room = got < out.size() ? out.size() - got : sizeof extra;
        const ssize_t n = ::read(fd, dst, room);
        if (n < 0) {
            if (errno == EINTR) continue;
            what = "cannot be read: " + errnoText(errno);
            ::close(fd);
            return ReadResult::kFailed;
        }
        if (n == 0) break;
        if (dst == extra) {
            out.append(extra, static_cast<size_t>(n));
            if (out.size() > kMaxSaveBytes) {
                what = "is too large to be a save file";
                ::close(fd);
                return ReadResult::kFailed;
            }
        }
        got += static_cast<size_t>(n);
    }
    out.resize(got);
    ::close(fd);
    return ReadResult::kOk;
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Creates `p` afresh for writing, never through a link: whatever sits under the name (a stale temporary, a
// planted symbolic or hard link) is unlinked first, and the create is exclusive and does not follow links.
// We hold the folder lock, so no game of ours races for the name; anything else that does makes it fail.
int createExclusive(const fs::path& p) {
    const int unlinked = ::unlink(p.c_str()) == 0 ? 0 : errno;
    if (unlinked != 0 && unlinked != ENOENT && unlinked != EISDIR && unlinked != EPERM) return -1;
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // A folder under the name is why the create fails: say so rather than "exists".
    if (fd < 0 && errno == EEXIST && (unlinked == EISDIR || unlinked == EPERM)) errno = EISDIR;
    return fd;
}

// True when `p` is a regular file itself (a symbolic link, even to one, is not).
bool isPlainFile(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Opens the folder's lock file, creating it if missing, without following links and without blocking.
// Only a regular file with no other name is used: a link or a pipe planted under the name is replaced by
// a fresh lock file (`note` then says so), so nothing outside the folder is ever written through it.
// Returns -1 with `what` filled when the name cannot be used.
int openLockFile(const fs::path& p, std::string& what, std::string& note) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
        struct stat st {};
        const char* kind = nullptr;
        if (fd < 0) {
            if (errno != ELOOP) {
                what = errnoText(errno);
                return -1;
            }
            kind = "a symbolic link";
        } else if (::fstat(fd, &st) != 0) {
            what = errnoText(errno);
            ::close(fd);
            return -1;
        } else if (!S_ISREG(st.st_mode)) {
            kind = "not a regular file";
        } else if (st.st_nlink != 1) {
            kind = "a hard link to another file";
        } else {
            return fd;
        }
        if (fd >= 0) ::close(fd);
        if (::unlink(p.c_str()) != 0) {
            what = std::string("it is ") + kind + " and cannot be replaced: " + errnoText(errno);
            return -1;
        }
        note = "velmora: the lock file " + quoted(p) + " was " + kind + "; replaced by a new lock file";
    }
    what = "it keeps being replaced while it is opened";
    return -1;
}

int flockNow(int fd) {
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

}  // namespace

// The single-owner lock of a save folder: the folder itself and its lock file, both held with flock.
// The folder's own lock is the one that cannot be taken from under a running game (removing the lock
// file leaves it held); the lock file names the owner's process and is what older games look at.
struct Store::FolderLock {
    int dirFd = -1, fileFd = -1;
    dev_t dev = 0;  // the locked folder
    ino_t ino = 0;

    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock() { release(); }

    void release() {
        // Closing the descriptors drops the locks.
        if (fileFd >= 0) ::close(fileFd);
        if (dirFd >= 0) ::close(dirFd);
        fileFd = dirFd = -1;
    }

    // True while the folder at `dir` is the one locked.
    bool heldAt(const fs::path& dir) const {
        struct stat st {};
        return dirFd >= 0 && ::stat(dir.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino;
    }

    // Takes both locks of the folder `dir` (which exists). On failure `error` holds one line and `busy`
    // says whether another running game holds them.
    bool take(const fs::path& dir, std::string& error, bool& busy) {
        release();
        busy = false;
        const std::string folder = quoted(dir);
        const fs::path lockPath = dir / kLockName;
        // A folder or lock file replaced between being opened and being locked is not the one at the
        // path: each is checked against the path after locking, and taken again when it was replaced.
        for (int attempt = 0; attempt < 5; ++attempt) {
            release();
            dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            struct stat dst {};
            if (dirFd < 0 || ::fstat(dirFd, &dst) != 0) {
                error = "velmora: cannot use the save folder " + folder + ": " + errnoText(errno);
                release();
                return false;
            }
            if (flockNow(dirFd) != 0) return refuse(lockPath, folder, errno, error, busy);
            dev = dst.st_dev;
            ino = dst.st_ino;
            if (!heldAt(dir)) continue;
            std::string what, note;
            fileFd = openLockFile(lockPath, what, note);
            if (fileFd < 0) {
                error = "velmora: cannot use the save folder " + folder + ": cannot open its lock file " +
                        quoted(lockPath) + ": " + what;
                release();
                return false;
            }
            if (flockNow(fileFd) != 0) return refuse(lockPath, folder, errno, error, busy);
            struct stat fst {
            }, pst{};
            if (::fstat(fileFd, &fst) != 0 || ::lstat(lockPath.c_str(), &pst) != 0 ||
                fst.st_dev != pst.st_dev || fst.st_ino != pst.st_ino || !heldAt(dir))
                continue;
            if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
            // The descriptor is a regular file with this one name (see openLockFile): truncating it is safe.
            const std::string pid = std::to_string(::getpid()) + "\n";
            if (::ftruncate(fileFd, 0) == 0) (void)!::pwrite(fileFd, pid.data(), pid.size(), 0);
            return true;
        }
        error = "velmora: cannot lock the save folder " + folder + ": it keeps being replaced";
        release();
        return false;
    }

  private:
    bool refuse(const fs::path& lockPath, const std::string& folder, int err, std::string& error,
                bool& busy) {
        if (err == EWOULDBLOCK) {
            busy = true;
            // The owner writes its process id into the lock file; name it when we can.
            long pid = 0;
            const int fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                char buf[32] = {};
                const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
                if (n > 0) std::from_chars(buf, buf + n, pid);
                ::close(fd);
            }
            error = "velmora: another VELMORA is already running with the save folder " + folder;
            if (pid > 0) error += " (process " + std::to_string(pid) + ")";
        } else {
            error = "velmora: cannot lock the save folder " + folder + ": " + errnoText(err);
        }
        release();
        return false;
    }
};

namespace {

bool fsyncDir(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Copies `from` to `to` durably; the fallback when the folder's filesystem has no hard links.
bool copyDurably(const fs::path& from, const fs::path& to) {
    std::string content, what;
    if (readFile(from, content, what) != ReadResult::kOk) return false;
    const int fd = createExclusive(to);
    if (fd < 0) return false;
    bool ok = writeAll(fd, content) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    return ok;
}

// Moves a damaged file to `<name>.damaged-YYYYMMDD-HHMMSS` (with a counter if that exists already).
// Returns the new path, or empty with `what` filled when it could not be moved.
fs::path keepAside(const fs::path& p, std::string& what) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    const std::string base = p.string() + ".damaged-" + stamp;
    for (int n = 1; n < 1000; ++n) {
        fs::path target = n == 1 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
        std::error_code ec;
        if (fs::exists(fs::symlink_status(target, ec))) continue;
        // We hold the folder lock, so nobody creates the name between the check and the rename.
        if (::rename(p.c_str(), target.c_str()) != 0) {
            what = errnoText(errno);
            return {};
        }
        return target;
    }
    what = "too many damaged files kept aside already";
    return {};
}

}  // namespace

uint32_t crc32(std::string_view data) {
    uint32_t c = 0xFFFFFFFFu;
    for (const char ch : data) c = kCrcTable[(c ^ static_cast<unsigned char>(ch)) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

KeyTable::KeyTable() {
    // A different seed for every table of every run; only the index's layout depends on it.
    const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    seed_ = mix(now ^ reinterpret_cast<uintptr_t>(this), 0x9E3779B97F4A7C15ull) | 1u;
    // The first room, so that the game's own keys never allocate when first written during a frame.
    chunks_.reserve(16);
    chunks_.push_back(std::make_unique<Slot[]>(kChunkSize));
    text_.reserve(16);
    textRoom(0);
    buckets_.assign(kFirstIndex, Bucket{0, 0});
    mask_ = kFirstIndex - 1;
}

char* KeyTable::textRoom(size_t size) {
    if (text_.empty() || textSize_ - textUsed_ < size) {
        textSize_ = std::max(kTextBlock, size);
        text_.push_back(std::make_unique<char[]>(textSize_));
        textUsed_ = 0;
    }
    char* room = text_.back().get() + textUsed_;
    textUsed_ += size;
    return room;
}

uint32_t KeyTable::add(std::string_view key, int32_t value) {
    if (count_ == std::numeric_limits<uint32_t>::max() - 1 ||
        key.size() > std::numeric_limits<uint32_t>::max())
        throw std::length_error("too many store keys");
    if ((size_t{count_} + 1) * 2 > buckets_.size()) grow();
    const uint32_t n = count_;
    if ((n >> kChunkBits) >= chunks_.size()) chunks_.push_back(std::make_unique<Slot[]>(kChunkSize));
    char* text = textRoom(key.size());
    if (!key.empty()) std::memcpy(text, key.data(), key.size());
    Slot& s = slot(n);
    s.text = text;
    s.size = static_cast<uint32_t>(key.size());
    s.value = value;
    s.number = n;
    s.queued = false;
    const uint64_t h = hash(key);
    size_t i = static_cast<size_t>(h) & mask_;
    while (buckets_[i].slotPlus1 != 0) i = (i + 1) & mask_;
    buckets_[i] = {static_cast<uint32_t>(h >> 32), n + 1};
    ++count_;
    return n;
}

void KeyTable::grow() {
    const size_t size = buckets_.empty() ? kFirstIndex : buckets_.size() * 2;
    buckets_.assign(size, Bucket{0, 0});
    mask_ = size - 1;
    for (uint32_t n = 0; n < count_; ++n) {
        const uint64_t h = hash(slot(n).key());
        size_t i = static_cast<size_t>(h) & mask_;
        while (buckets_[i].slotPlus1 != 0) i = (i + 1) & mask_;
        buckets_[i] = {static_cast<uint32_t>(h >> 32), n + 1};
    }
}

// The save file's writer. It keeps its own copy of every key's value, numbered by slot, so that composing
// the file never touches the game's table: the game hands over only what changed. The game's thread
// fills the job while the writer is idle; the writer works on it while busy; each side reads the other's
// data only after seeing the hand-over through `state_`.
class Store::Writer {
  public:
    struct Change {
        std::string_view key;  // the key's text in the game's table: fixed for the writer's lifetime
        uint32_t slot;
        int32_t value;
    };
    enum class Job { kWrite, kSync };

    Writer(const fs::path& dir, const fs::path& save, FolderLock& lock, bool threaded)
        : lock_(lock),
          dir_(dir),
          save_(save),
          tmp_(dir / (std::string(kSaveName) + ".tmp")),
          backup_(dir / kBackupName),
          backupTmp_(dir / (std::string(kBackupName) + ".tmp")),
          threaded_(threaded) {}

    ~Writer() {
        if (!thread_.joinable()) return;
        wait();  // the write in progress, if any, ends first
        state_.store(kStop, std::memory_order_release);
        state_.notify_one();
        thread_.join();
    }

    // Starts the background thread (once the slots are filled). Without one, jobs run on the caller.
    void begin() {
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

    // The slots: filled by the game's thread before begin(), owned by the writer afterwards.
    void addSlot(std::string_view key, int32_t value) {
        keys_.push_back(key);
        values_.push_back(value);
    }

    // The next job: filled while idle, then start().
    std::vector<Change> changes;
    Job job = Job::kWrite;
    bool durable = false;
    size_t reserveFor = 0;  // room `changes` should have for the next job

    // Runs the job, in the background when there is a thread (busy() until it is done).
    void start() {
        if (!threaded_) {
            run();
            return;
        }
        // No lock is shared with the writer, so the game's thread never waits for it here.
        state_.store(kJob, std::memory_order_release);
        state_.notify_one();
    }
    bool busy() const {
        return state_.load(std::memory_order_acquire) == kJob;
    }
    void wait() {
        for (int s; (s = state_.load(std::memory_order_acquire)) == kJob;)
            state_.wait(s, std::memory_order_acquire);
    }

    // Outcome of the last job (read while idle).
    bool ok = true;
    bool remadeFolder = false;  // the job made the save folder again (reset by the store)
    std::string error;          // the line to print when !ok

  private:
    void loop() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
        // A batch job: when the game's thread wakes the writer, the writer does not take that thread's
        // core from it, and it yields to the game when the machine is busy.
        const sched_param batch{};
        (void)::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &batch);
        (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 5);
#endif
        for (;;) {
            int s;
            while ((s = state_.load(std::memory_order_acquire)) == kIdle)
                state_.wait(kIdle, std::memory_order_acquire);
            if (s == kStop) return;
            run();
            state_.store(kIdle, std::memory_order_release);
            state_.notify_all();
        }
    }

    void run() {
        for (const Change& c : changes) {
            if (c.slot >= keys_.size()) {
                keys_.resize(c.slot + 1);
                values_.resize(c.slot + 1, 0);
            }
            keys_[c.slot] = c.key;
            values_[c.slot] = c.value;
        }
        error.clear();
        ok = job == Job::kSync ? syncSave() : writeSave();
        // Room for the next hand-over is made here, off the game's thread.
        if (changes.capacity() < reserveFor) changes.reserve(reserveFor);
    }

    bool fail(const std::string& step, int err) {
        error = "velmora: cannot write the save file " + quoted(save_) + ": " + step + ": " + errnoText(err);
        return false;
    }

    // The file image, keys in sorted order, in a buffer that keeps its size from one write to the next.
    void compose() {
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
        image_.clear();
        image_ += kHeader;
        image_ += '\n';
        char num[16];
        for (const uint32_t s : order_) {
            appendEscaped(image_, keys_[s]);
            image_ += '=';
            const auto res = std::to_chars(num, num + sizeof num, values_[s]);
            image_.append(num, res.ptr);
            image_ += '\n';
        }
        char crcLine[24];
        std::snprintf(crcLine, sizeof crcLine, "crc32 %08x\n", crc32(image_));
        image_ += crcLine;
    }

    // Writes the save atomically; `durable` also syncs it to the disk.
    bool writeSave() {
        compose();
        if (image_.size() > kMaxSaveBytes) {
            // It could not be read back: keep the last save that can.
            error = "velmora: cannot write the save file " + quoted(save_) + ": it would be " +
                    std::to_string(image_.size()) + " bytes, more than the " + std::to_string(kMaxSaveBytes) +
                    " a save file may have; the last save is kept";
            return false;
        }
        if (!ownFolder()) return false;
        const int fd = createExclusive(tmp_);
        if (fd < 0) return fail("cannot create " + quoted(tmp_), errno);
        if (!writeAll(fd, image_) || (durable && ::fsync(fd) != 0)) {
            const int err = errno;
            ::close(fd);
            ::unlink(tmp_.c_str());
            return fail("writing " + quoted(tmp_), err);
        }
        if (::close(fd) != 0) {
            const int err = errno;
            ::unlink(tmp_.c_str());
            return fail("writing " + quoted(tmp_), err);
        }

        // The current save becomes the backup: a hard link costs nothing; copy where links are unsupported.
        // The backup is replaced by rename too, so it is always a complete file. Only a save of our own is
        // kept: a link planted under the save's name never becomes the backup.
        if (isPlainFile(save_)) {
            ::unlink(backupTmp_.c_str());
            const bool staged =
                ::link(save_.c_str(), backupTmp_.c_str()) == 0 || copyDurably(save_, backupTmp_);
            if (!staged || ::rename(backupTmp_.c_str(), backup_.c_str()) != 0) {
                // Not fatal: the older backup stays, and the new save below is still written atomically.
                ::unlink(backupTmp_.c_str());
            }
        }

        if (::rename(tmp_.c_str(), save_.c_str()) != 0) {
            const int err = errno;
            ::unlink(tmp_.c_str());
            return fail("renaming " + quoted(tmp_), err);
        }
        if (durable) fsyncDir(dir_);
        return true;
    }

    // True when the folder at the path is still the one locked. A folder removed while the game ran is
    // made again, and one put in its place is taken over, both locked first; one that another game
    // holds now is that game's, and nothing is written there.
    bool ownFolder() {
        if (lock_.heldAt(dir_)) return true;
        std::error_code ec;
        fs::create_directories(dir_, ec);
        std::string why;
        bool busy = false;
        if (!lock_.take(dir_, why, busy)) {
            error = "velmora: cannot write the save file " + quoted(save_) +
                    (busy ? ": the save folder was replaced while the game ran, and another game uses it now"
                          : ": the save folder was removed while the game ran and cannot be made again (" +
                                (ec ? ec.message() : why) + ")");
            return false;
        }
        remadeFolder = true;
        return true;
    }

    // Makes the save written last by a periodic write durable.
    bool syncSave() {
        if (!lock_.heldAt(dir_)) return writeSave();  // the folder went: the whole save is written again
        const int fd = ::open(save_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0 && errno == ENOENT) return writeSave();
        if (fd < 0) return fail("cannot open it to sync it", errno);
        const bool synced = ::fsync(fd) == 0;
        const int err = errno;
        ::close(fd);
        if (!synced) return fail("syncing it", err);
        fsyncDir(dir_);
        return true;
    }

    FolderLock& lock_;  // the store's, used by the writer only while a job runs
    const fs::path dir_, save_, tmp_, backup_, backupTmp_;
    bool threaded_;
    std::vector<std::string_view> keys_;  // by slot
    std::vector<int32_t> values_;         // by slot
    std::vector<uint32_t> order_;         // slots in key order
    std::vector<uint32_t> merged_;        // room for merging new keys into order_
    std::string image_;

    // The hand-over: kJob is set by the game's thread once the job is filled, kIdle by the writer once it
    // is done (release, then acquire by the other side), kStop by the destructor while idle.
    static constexpr int kIdle = 0, kJob = 1, kStop = 2;
    std::atomic<int> state_{kIdle};
    std::thread thread_;
};

Store::Store(Writes writes) : writes_(writes) {}

Store::~Store() {
    close();
}

bool Store::open(const fs::path& dirArg, std::string& error) {
    if (lock_) {
        close();
        entries_ = KeyTable();
        changed_.clear();
        sortedKeysStale_ = true;
        dirty_ = false;
    }
    report_.clear();
    writeError_.clear();
    std::error_code ec;
    // Absolute, so a later change of the working directory cannot redirect the saves.
    const fs::path dir = dirArg.empty() ? dirArg : fs::absolute(dirArg, ec);
    const std::string folder = quoted(dir.empty() ? dirArg : dir);
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec)) {
        error = "velmora: cannot use the save folder " + folder + ": " +
                (ec ? ec.message() : std::string("it is not a folder"));
        return false;
    }

    auto lock = std::make_unique<FolderLock>();
    bool busy = false;
    if (!lock->take(dir, error, busy)) return false;

    // Load the save, falling back to the backup when the save is damaged or gone.
    const fs::path savePath = dir / kSaveName;
    const fs::path backupPath = dir / kBackupName;
    KeyTable loaded;
    const auto add = [&loaded](const std::string& key, int32_t value) {
        if (loaded.find(key)) return false;
        loaded.add(key, value);
        return true;
    };
    const auto parse = [&](std::string_view text, std::string& what) {
        loaded = KeyTable();
        return parseSave(text, add, what);
    };
    bool fromBackup = false;
    std::string text, what;
    const ReadResult rr = readFile(savePath, text, what);
    const bool saveOk = rr == ReadResult::kOk && parse(text, what);
    if (!saveOk) {
        std::string line;
        if (rr != ReadResult::kMissing) {
            std::string moveErr;
            const fs::path aside = keepAside(savePath, moveErr);
            if (aside.empty()) {
                // Writing on would overwrite the damaged file; refuse the folder instead.
                error = "velmora: save file " + quoted(savePath) + " is damaged (" + what +
                        ") and cannot be moved aside (" + moveErr + ")";
                return false;
            }
            line = "velmora: save file " + quoted(savePath) + " is damaged (" + what + "); kept as " +
                   quoted(aside);
        }
        std::string btext, bwhat;
        const ReadResult br = readFile(backupPath, btext, bwhat);
        if (br == ReadResult::kOk && parse(btext, bwhat)) {
            fromBackup = true;
            if (line.empty()) line = "velmora: save file " + quoted(savePath) + " is missing";
            line += "; restored from backup " + quoted(backupPath);
        } else if (br != ReadResult::kMissing) {
            loaded = KeyTable();
            if (line.empty()) line = "velmora: save file " + quoted(savePath) + " is missing";
            line += "; backup " + quoted(backupPath) +
                    (rr == ReadResult::kMissing ? " is damaged (" : " is damaged too (") + bwhat + ")";
            std::string moveErr;
            const fs::path aside = keepAside(backupPath, moveErr);
            if (aside.empty()) {
                error = line + " and cannot be moved aside (" + moveErr + ")";
                return false;
            }
            line += ", kept as " + quoted(aside) + "; starting with an empty store";
        } else {
            loaded = KeyTable();
            if (!line.empty()) line += "; no backup, starting with an empty store";
        }
        if (!line.empty()) {
            report_ = line;
            std::fprintf(stderr, "%s\n", report_.c_str());
        }
    }

    // Keys written while memory-only are newer than the file.
    bool changed = fromBackup;
    for (uint32_t n = 0; n < entries_.size(); ++n) {
        const KeyTable::Slot& mem = entries_.slot(n);
        if (KeyTable::Slot* got = loaded.find(mem.key())) {
            changed = changed || got->value != mem.value;
            got->value = mem.value;
        } else {
            loaded.add(mem.key(), mem.value);
            changed = true;
        }
    }
    entries_ = std::move(loaded);
    sortedKeysStale_ = true;

    // The writer starts with every key; from here on it is handed only what changes.
    lock_ = std::move(lock);
    writer_ = std::make_unique<Writer>(dir, savePath, *lock_, writes_ == Writes::kBackground);
    for (uint32_t n = 0; n < entries_.size(); ++n) {
        KeyTable::Slot& slot = entries_.slot(n);
        slot.queued = false;
        writer_->addSlot(slot.key(), slot.value);
    }
    changed_.clear();
    // Room for every key to change before a hand-over, so that queuing a change never allocates.
    const size_t room = std::max<size_t>(64, size_t{entries_.size()} * 2);
    changed_.reserve(room);
    writer_->changes.reserve(room);
    writer_->begin();

    path_ = savePath;
    dirty_ = changed;
    unseenWrite_ = false;
    durableOnDisk_ = true;
    haveWriteTime_ = false;
    // A save restored from the backup is written back at once, so save.dat exists again.
    if (fromBackup) flush();
    return true;
}

void Store::setInt(std::string_view key, int32_t value) {
    KeyTable::Slot* slot = entries_.find(key);
    if (!slot) {
        slot = &entries_.slot(entries_.add(key, value));
        sortedKeysStale_ = true;
        // Each key is queued at most once, so this keeps the queue from growing inside a later frame.
        if (changed_.capacity() < entries_.size()) changed_.reserve(size_t{entries_.size()} * 2);
    } else if (slot->value != value) {
        slot->value = value;
        sortedValuesStale_ = true;
    } else {
        return;
    }
    dirty_ = true;
    if (writer_ && !slot->queued) {
        slot->queued = true;
        changed_.push_back(slot->number);
    }
}

void Store::startWrite(bool durable) {
    Writer& w = *writer_;
    w.changes.clear();
    for (const uint32_t n : changed_) {
        KeyTable::Slot& slot = entries_.slot(n);
        w.changes.push_back({slot.key(), n, slot.value});
        slot.queued = false;
    }
    changed_.clear();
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
        if (w.job == Writer::Job::kWrite) {
            ++diskWrites_;
            durableOnDisk_ = w.durable;
        } else {
            durableOnDisk_ = true;
        }
    }
    if (w.remadeFolder) noteRemadeFolder();
    if (w.ok && onWritten_) onWritten_(durableOnDisk_);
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
                 quoted(path_.parent_path()).c_str());
}

bool Store::save(std::string& error) {
    if (!writer_) return true;
    printWriteErrors_ = false;
    flush();
    printWriteErrors_ = true;
    if (!dirty() && writeError_.empty()) return true;
    std::string why = writeError_.empty() ? "cannot write the save file " + quoted(path_) : writeError_;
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
        sorted_.clear();
        for (uint32_t n = 0; n < entries_.size(); ++n) {
            const KeyTable::Slot& slot = entries_.slot(n);
            sorted_.emplace(slot.key(), slot.value);
        }
    } else if (sortedValuesStale_) {
        for (auto& [key, value] : sorted_) {
            if (const KeyTable::Slot* slot = entries_.find(key)) value = slot->value;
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

void Store::setMinFlushInterval(double seconds) {
    minFlushInterval_ = seconds;
}

void Store::setOnWritten(std::function<void(bool durable)> onWritten) {
    onWritten_ = std::move(onWritten);
}

}  // namespace vel

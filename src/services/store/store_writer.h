// The save file's writer (private to the store).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "services/store/store.h"

namespace vel {

// The save file's writer. It keeps its own copy of every key's value, numbered by slot, so that composing
// the file never touches the game's table: the game hands over only what changed. The game's thread
// fills the job while the writer is idle; the writer works on it while busy; each side reads the other's
// data only after seeing the hand-over through `state_`.
//
// Waking a sleeping thread costs the game's thread a system call and the other core an interrupt, so a
// periodic write wakes no one while the writer naps: after each job the writer looks for the next one
// every kNapSlice seconds, for as long as two flush intervals, at most kLongestNap (while the game plays, the
// next periodic write comes before that), then sleeps until it is woken. Durable writes and waits always wake
// it.
class Store::Writer {
  public:
    struct Change {
        std::string_view key;  // the key's text in the game's table: fixed for the writer's lifetime
        uint32_t slot;
        int32_t value;
    };
    enum class Job { kWrite, kSync };

    Writer(const std::filesystem::path& dir, const std::filesystem::path& save, FolderLock& lock,
           bool threaded)
        : lock_(lock),
          dir_(dir),
          save_(save),
          tmp_(dir / (std::string(kSaveName) + ".tmp")),
          backup_(dir / kBackupName),
          backupTmp_(dir / (std::string(kBackupName) + ".tmp")),
          threaded_(threaded) {}

    ~Writer();

    // Starts the background thread (once the slots are filled). Without one, jobs run on the caller.
    void begin();

    // The slots: filled by the game's thread before begin(), owned by the writer afterwards.
    void addSlot(std::string_view key, int32_t value) {
        keys_.push_back(key);
        values_.push_back(value);
    }

    // A file beside the save (Store::putFile), handed over whole.
    struct File {
        std::string name;
        std::string bytes;
    };

    // The next job: filled while idle, then start().
    std::vector<Change> changes;
    std::vector<File> files;
    Job job = Job::kWrite;
    bool durable = false;
    size_t reserveFor = 0;  // room `changes` should have for the next job

    // Runs the job, in the background when there is a thread (busy() until it is done); a periodic job
    // given to a napping writer is found by it within kNapSlice.
    void start();
    bool busy() const { return state_.load(std::memory_order_acquire) == kJob; }
    // Waits until the job, if any, is done (waking the writer when it naps).
    void wait();
    // How long the writer naps after a job: two flush intervals (set by the store while idle).
    void setNapSeconds(double seconds) { napSeconds_.store(seconds, std::memory_order_relaxed); }
    // Times the game's thread woke the writer's thread.
    size_t wakes() const { return wakes_; }
    static constexpr double kNapSlice = 0.05;
    static constexpr double kLongestNap = 10.0;

    // Outcome of the last job (read while idle).
    bool ok = true;
    bool wroteSave = false;     // the save file was written (a file beside it may still have failed)
    bool remadeFolder = false;  // the job made the save folder again (reset by the store)
    std::string error;          // the line to print when !ok

  private:
    void loop();
    // The writer's wait for a job or a stop: naps first, then sleeps until woken. Returns the state.
    int awaitJob();
    // Takes the changes in and does the job.
    void run();
    bool fail(const std::string& step, int err);

    // The file image, keys in sorted order, in a buffer that keeps its size from one write to the next.
    void compose();

    // Writes the save atomically; `durable` also syncs it to the disk.
    bool writeSave();

    // True when the folder at the path is still the one locked. A folder removed while the game ran is
    // made again, and one put in its place is taken over, both locked first; one that another game
    // holds now is that game's, and nothing is written there.
    bool ownFolder();

    // Makes the save written last by a periodic write durable, and the files beside it.
    bool syncSave();

    // Writes each file beside the save the folder does not have yet, the way the save is written; the
    // first fault is the job's error.
    bool writeFiles();
    // Syncs the files beside the save written by a periodic write.
    bool syncFiles();

    FolderLock& lock_;  // the store's, used by the writer only while a job runs
    const std::filesystem::path dir_, save_, tmp_, backup_, backupTmp_;
    bool threaded_;
    std::vector<std::string_view> keys_;  // by slot
    std::vector<int32_t> values_;         // by slot
    std::vector<uint32_t> order_;         // slots in key order
    std::vector<uint32_t> merged_;        // room for merging new keys into order_
    std::string image_;
    struct Kept {
        std::string bytes;
        bool written = false;  // the folder has it
        bool synced = false;   // and it is on the disk
    };
    std::map<std::string, Kept, std::less<>> files_;  // every file put, by name

    // The hand-over: kJob is set by the game's thread once the job is filled, kIdle by the writer once it
    // is done (release, then acquire by the other side), kStop by the destructor while idle.
    static constexpr int kIdle = 0, kJob = 1, kStop = 2;
    std::atomic<int> state_{kIdle};
    // Set by the writer while it sleeps until woken (not napping): a periodic job must wake it then.
    std::atomic<bool> asleep_{false};
    std::atomic<double> napSeconds_{2.0};
    size_t wakes_ = 0;    // the game's thread's
    bool woken_ = false;  // the game's thread woke the writer for the job in hand
    std::thread thread_;
};

}  // namespace vel

// Writes a played session as a scenario that replays the same run headless: the seed, the save as it was
// at the start, then per frame the frame time, tilt, first touch and back key, and at the end the store
// and scene the session finished with as expectations. An ad the viewer skipped is written as an ad of
// that length reporting "skipped", so the replay ends it in the same frame.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/input.h"
#include "platform/math.h"

namespace vel {

class Engine;

class Recorder {
  public:
    Recorder() = default;
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Creates the file; false with one line in `error` when it cannot be written.
    bool open(const std::filesystem::path& file, std::string& error);
    bool isOpen() const { return file_ != nullptr; }

    // Before anything runs: the seed the session uses.
    void begin(uint64_t seed) { seed_ = seed; }
    // The inputs of the next frame, given to the engine just before it runs. The first call also writes
    // the save as it is then and the scene already loaded for that first frame.
    void frame(Engine& engine, float dt, Vec3 tilt, const Touch* firstTouch, bool backDown, bool backUp);
    // After the frame ran: notes an ad that started in it.
    void afterFrame(Engine& engine);
    // The viewer skipped or closed the showing ad (between frames, before the next frame()).
    void adEndedByViewer(const std::string& placement);
    // Writes the expectations and closes the file.
    void finish(Engine& engine);

    // Formats a float so that reading it back gives the same float.
    static std::string exact(float v);

  private:
    void line(const std::string& s);
    void flushFrames();
    void write(const std::string& s);
    void closeAd();
    void header(Engine& engine);
    void storeChanges(Engine& engine, bool write);

    std::FILE* file_ = nullptr;
    uint64_t seed_ = 0;
    std::string firstScene_;
    bool first_ = true;
    // The state the replay holds, to write only changes.
    float dt_ = 1.0f / 60.0f;
    Vec3 tilt_;
    bool hadTouch_ = false;
    Touch touch_;
    // Frames with nothing new, not written yet.
    int pendingFrames_ = 0;
    // Lines of the frame being built.
    std::string frameLines_;
    // While an ad shows, everything since the frame that started it waits here, so that a viewer's skip
    // can be written before it.
    bool adOpen_ = false;
    std::string adBuffer_;
    std::string adPlacement_;
    double adElapsed_ = 0;  // frame time the ad has counted down so far
    int adFrames_ = 0;      // frames since the one that started it
    float lastDt_ = 0;
    float adDuration_ = 3;  // as configured when the session started
    bool skipPending_ = false;
    bool restorePending_ = false;
    // What changes between frames without being an input (a script's store and load commands) is
    // written as those commands: the store as the last frame left it, and loads seen so far.
    std::vector<std::pair<std::string, int32_t>> store_;
    int loadsSeen_ = 0;
    bool outsideLoad_ = false;
    bool swallow_ = false;  // the frame after an outside load belongs to the load command
};

}  // namespace vel

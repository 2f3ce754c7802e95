// Writes a played session as a scenario that replays the same run headless: the seed, the save as it was
// at the start, then per frame the frame time, tilt, first touch and back key, and at the end the store
// and scene the session finished with as expectations. An ad the viewer skipped is written as an ad of
// that length reporting "skipped", so the replay ends it in the same frame.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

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

    // Before anything runs: the seed and every stored key.
    void begin(Engine& engine, uint64_t seed, const std::string& firstScene);
    // The inputs of the next frame, given to the engine just before it runs.
    void frame(float dt, Vec3 tilt, const Touch* firstTouch, bool backDown, bool backUp);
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

    std::FILE* file_ = nullptr;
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
};

}  // namespace vel

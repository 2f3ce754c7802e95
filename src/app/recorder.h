// Writes a played session as a scenario that replays the same run headless: the seed, the save as it was
// at the start, then per frame what the frame consumed (its input as the engine holds it when the frame
// runs: tilt, every finger's touch, the back key; whatever else was done to the game between frames, as
// the command that does the same; the viewer's Skip or Close of an ad; the frame's time where it is not
// the last one written), runs of frames with nothing new as one `frames N`, and at the end the store and
// scene the session finished with as expectations.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "services/device/input.h"

namespace vel {

class Engine;
struct Step;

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
    // Just before the engine runs a frame of `dt` seconds: the input that frame reads, as the engine
    // holds it now (whoever set it: the window, the autopilot, a script). The first call also writes the
    // save as it is then and the scene already loaded for that first frame.
    void frame(Engine& engine, float dt);
    // Something done to the game between frames other than through its input (the autopilot's press of
    // a button, an ad it turned off), just after it was done, as the scenario command that does the
    // same; written ahead of the next frame's input. A scene load it asked for is its own.
    void command(const Engine& engine, const std::string& line);
    // A step of a script played visibly, once it ran: written as a command when it acts on the game in a
    // way the recording does not see otherwise (a press, a call, a set, …; not the input, the frames, the
    // store or a load, which the recording follows by itself, nor an expectation).
    void scriptStep(const Engine& engine, const Step& step);
    // After the frame ran.
    void afterFrame(Engine& engine);
    // The viewer skipped (or, `closed`, closed) the showing ad, between frames.
    void adEndedByViewer(bool closed);
    // Writes what changed since the last frame and the expectations, and closes the file (before the
    // engine goes). False when anything could not be written (a full disk): `error` then holds one line
    // naming the file.
    bool finish(Engine& engine, std::string& error);

    // Formats a float so that reading it back gives the same float.
    static std::string exact(float v);

  private:
    void line(const std::string& s);
    void flushFrames();
    void write(const std::string& s);
    void header(Engine& engine);
    void storeChanges(Engine& engine, bool write);

    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
    int writeErrno_ = 0;  // the first failed write (0: none)
    uint64_t seed_ = 0;
    std::string firstScene_;
    bool first_ = true;
    // The state the replay holds, to write only changes.
    float dt_ = 1.0f / 60.0f;
    // Tilt: the x axis in g (the only one the game reads), held as the exact float.
    float tilt_ = 0;
    std::array<bool, Input::kMaxTouches> held_{};  // by finger: down in the replay
    std::array<Touch, Input::kMaxTouches> touch_{};
    // Frames with nothing new, not written yet.
    int pendingFrames_ = 0;
    // Lines of the frame being built.
    std::string frameLines_;
    // The viewer's Skip or Close since the last frame ("ads skip" / "ads close"; empty: none).
    std::string viewerAd_;
    // Commands done since the last frame, and whether they left a scene load pending.
    std::vector<std::string> commands_;
    bool commandLoad_ = false;
    // What changes between frames without being an input (a script's store and load commands) is
    // written as those commands: the store as the last frame left it, and loads seen so far.
    // The values the replay holds, and the keys written since the last look.
    std::unordered_map<std::string, int32_t> known_;
    std::vector<std::string> changedKeys_;
    int loadsSeen_ = 0;
    bool outsideLoad_ = false;
    bool swallow_ = false;  // the frame after an outside load belongs to the load command
};

}  // namespace vel

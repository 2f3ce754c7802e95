// The recorder's output read back: a session played with any inputs (touches of two fingers anywhere,
// tilt, the back key, Skip and Close on ads, keys of any text written between frames) is recorded,
// the recording parses without an error, and replayed headless it ends with exactly the live store.
#include "app/recorder.h"

#include <fstream>
#include <sstream>
#include <string>

#include "app/game_app.h"
#include "app/scenario.h"
#include "fuzz_util.h"
#include "runtime/engine.h"

using namespace vel;

namespace {

// Reads the input a byte at a time; zeros once it is used up.
struct Bytes {
    const uint8_t* p;
    size_t n;
    // The decrement comes first and the byte is read through the old pointer, so nothing past the
    // end is touched. A short input still plays at least 20 frames, its missing bytes read as 0.
    uint8_t next() { return n ? (--n, *p++) : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 2048) return 0;
    registerGame();
    Bytes in{data, size};
    const std::filesystem::path file = fuzz::scratchFolder() / "session.scn";
    // Declared outside the block because it must outlive the live engine, which is destroyed
    // before the replay engine is built.
    std::map<std::string, int32_t, std::less<>> liveStore;
    {
        Engine live;
        // One byte, so 0 to 255; the engine and the recorder must get the same value.
        const uint64_t seed = in.next();
        live.random.setSeed(seed);
        live.simulatedAds().setDuration(0.1 * (in.next() % 8));
        Recorder rec;
        std::string error;
        if (!rec.open(file, error)) fuzz::fault(error);
        rec.begin(seed);
        live.loadScene(in.next() % 2 ? "game" : "mainmenu");
        Touch fingers[2] = {{0, {}, TouchPhase::Ended}, {1, {}, TouchPhase::Ended}};
        bool down[2] = {false, false};
        const int frames = 20 + in.next() % 180;
        for (int i = 0; i < frames; ++i) {
            // One byte steers the frame: 0x80 ends a showing ad (0x40 picks Close over Skip), 0x30
            // writes a key, 0x0c works the back key and the low two bits choose the time step. So
            // 0xf5 closes an ad, writes a key, presses back and steps 1/30.
            const uint8_t op = in.next();
            if ((op & 0x80) && live.simulatedAds().isShowing()) {
                const bool close = op & 0x40;
                if (close)
                    live.simulatedAds().close();
                else
                    live.simulatedAds().skip();
                rec.adEndedByViewer(close);
            }
            if ((op & 0x30) == 0x30) {  // a script's write between frames, of a key of any bytes
                std::string key;
                for (int k = 1 + in.next() % 6; k > 0; --k) key += static_cast<char>(in.next());
                live.store.setInt(key, static_cast<int32_t>(in.next()) - 128);
            }
            Touch now[2];
            int n = 0;
            for (int f = 0; f < 2; ++f) {
                const uint8_t t = in.next();
                // Braces evaluate left to right, so x is always read before y. The bytes are
                // consumed even when the finger ignores them.
                const Vec2 at{static_cast<float>(in.next()) * 1080.0f / 255.0f,
                              static_cast<float>(in.next()) * 1920.0f / 255.0f};
                if (!down[f]) {
                    if (t & 1) down[f] = true, fingers[f] = {f, at, TouchPhase::Began};
                } else {
                    switch (t % 4) {
                        case 0:
                            fingers[f].phase = TouchPhase::Stationary;
                            break;
                        case 1:
                            fingers[f].phase = TouchPhase::Moved, fingers[f].position = at;
                            break;
                        case 2:
                            fingers[f].phase = TouchPhase::Ended, fingers[f].position = at;
                            break;
                        default:
                            fingers[f].phase = TouchPhase::Canceled;
                    }
                }
                // The touch is copied before the finger is marked up, so its Ended or Canceled
                // phase still reaches the engine once. Fingers are packed: the second one alone
                // sits in slot 0 but keeps id 1.
                if (down[f]) now[n++] = fingers[f];
                if (fingers[f].phase == TouchPhase::Ended || fingers[f].phase == TouchPhase::Canceled)
                    down[f] = false;
            }
            const float dt = (op & 3) == 0   ? 1.0f / 60
                             : (op & 3) == 1 ? 1.0f / 30
                                             : 0.004f * static_cast<float>(op % 13 + 1);
            const Vec3 tilt{static_cast<float>(static_cast<int8_t>(in.next())) / 100.0f, 0, -1};
            // With both bits set or both clear the key is left alone, and a release may come
            // without a press.
            const bool backDown = (op & 0x0c) == 0x04, backUp = (op & 0x0c) == 0x08;
            live.input.setTouches(now, n);
            live.input.setAcceleration(tilt);
            if (backDown) live.input.pressBack();
            if (backUp) live.input.releaseBack();
            // Called once this frame's input and writes are in place but before the engine runs
            // them.
            rec.frame(live, dt);
            live.frame(dt);
            rec.afterFrame(live);
        }
        // No further frame follows this write, so only finish can still record it.
        if (in.next() & 1) live.store.setInt("after the last frame", 5);
        if (!rec.finish(live, error)) fuzz::fault(error);
        liveStore = live.store.entries();
    }
    std::ifstream recording(file);
    const Script script = parseScenario(recording, file.string());
    if (!script.errors.empty()) fuzz::fault("the recording does not parse: " + script.errors[0]);
    // Given no seed, scene or ad duration here: what the replay needs must come from the script.
    Engine replay;
    std::ostringstream out;
    const ScenarioTally t = runScript(script, replay, out);
    if (t.failed > 0 || replay.store.entries() != liveStore) fuzz::fault("the replay differs:\n" + out.str());
    return 0;
}

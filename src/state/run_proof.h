// The proof of a run: the road it was driven on and what the game read tick by tick, so that replaying
// those inputs on the same road gives the same run, and its score with it. A proof says the run is
// possible under the game's rules on that road, not who drove it.
//
// Code format (all numbers little-endian; "varint": 7 bits a byte, low bits first, at most 5 bytes):
//   2 bytes  "VR"
//   1 byte   format version (kProofFormat)
//   varint   road version (kDailyRoadVersion of the build that drove it)
//   varint   the day, YYYYMMDD
//   1 byte   control preset; 1 byte car index
//   varint   screen width, varint screen height (pixels)
//   4 × 4    safe area x, y, width, height (float bits)
//   varint   the score, zigzag
//   varint   ticks N (at most kMaxProofTicks)
//   varint   checksums K, then K × 4 bytes: the state's checksum after every kProofChecksumEvery ticks
//   varint   length of the tick stream, then the stream: every tick's inputs, range coded
//   4 bytes  CRC-32 of every byte before it
// As text, the bytes are base64url without padding; a link carries the text after "#run=".
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "services/device/input.h"
#include "state/daily_road.h"

namespace vel {

inline constexpr int kProofFormat = 1;
// One hour of ticks at 60 a second; a longer run is cut there and cannot be proven.
inline constexpr uint32_t kMaxProofTicks = 60u * 60u * 60u;
inline constexpr uint32_t kProofChecksumEvery = 1200;
// Fingers a tick may hold.
inline constexpr int kProofTouches = 10;
// The longest code read as text (a link of an hour's tilt-steered run fits).
inline constexpr size_t kMaxProofText = 512 * 1024;
// Tilt and touches as the game reads them (in Input's steps) are written in a few bits; any other value
// costs 32.
inline constexpr float kTiltSteps = Input::kTiltSteps;
inline constexpr float kTouchSteps = Input::kTouchSteps;

// What one tick read: the accelerometer's x (the only axis that steers), the touches, the back key.
struct ProofTick {
    struct Finger {
        uint8_t id = 0;
        uint8_t phase = 0;  // TouchPhase
        float x = 0, y = 0;
        bool operator==(const Finger&) const = default;
    };
    float tiltX = 0;
    uint8_t touchCount = 0;
    std::array<Finger, kProofTouches> touches{};
    bool backDown = false, backUp = false;
    bool operator==(const ProofTick& o) const;
};

struct RunProof {
    uint32_t roadVersion = 0;
    DayStamp day = 0;
    uint8_t controlPreset = 0;
    uint8_t car = 0;
    uint32_t screenWidth = 0, screenHeight = 0;
    std::array<float, 4> safeArea{};
    int32_t score = 0;
    std::vector<ProofTick> ticks;
    std::vector<uint32_t> checksums;
    bool operator==(const RunProof&) const = default;
};

// Why a code could not be read.
enum class ProofRefusal { kNone, kDamaged, kNewerFormat };

// The code's bytes, and the code as text.
std::string encodeProof(const RunProof& proof);
std::string proofText(const RunProof& proof);
// Reads a code; on failure `why` holds one line with no control character in it. A code from a newer
// format is told apart from a damaged one.
ProofRefusal decodeProof(std::string_view bytes, RunProof& proof, std::string& why);
// Reads a code given as text: the bare code, or a link whose fragment holds "run=CODE"; blanks around it
// are ignored.
ProofRefusal readProofText(std::string_view text, RunProof& proof, std::string& why);

// A float's bits and back (the browser build's library has no std::bit_cast).
inline uint32_t floatBits(float v) {
    uint32_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
inline float bitsFloat(uint32_t b) {
    float v = 0;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// base64url without padding, and back (false on any other character or an impossible length).
std::string base64url(std::string_view bytes);
bool unbase64url(std::string_view text, std::string& bytes);

}  // namespace vel

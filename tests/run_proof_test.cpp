// The run's code: every run reads back as it was written, held inputs cost little, and a code that was
// changed, cut short, inflated or made by a newer build is refused with one line.
#include "state/run_proof.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/random.h"
#include "services/store/store.h"

namespace vel {
namespace {

RunProof header(size_t ticks) {
    RunProof p;
    p.roadVersion = kDailyRoadVersion;
    p.day = 20261226;
    p.controlPreset = 1;
    p.car = 3;
    p.screenWidth = 540;
    p.screenHeight = 960;
    p.safeArea = {0, 24.5f, 540, 900};
    p.score = 147;
    p.ticks.resize(ticks);
    for (size_t i = 0; i < ticks / kProofChecksumEvery; ++i) p.checksums.push_back(0x9E3779B9u * (i + 1));
    return p;
}

// A button held in turn with one thumb, the other, then none: what the on-screen arrows give.
RunProof buttons(size_t ticks, uint64_t seed) {
    RunProof p = header(ticks);
    Random r(seed);
    int held = 0, left = 0;
    uint8_t finger = 0;
    for (size_t i = 0; i < ticks; ++i) {
        ProofTick& t = p.ticks[i];
        if (left-- <= 0) {
            held = r.Range(-1, 2);
            left = r.Range(10, 90);
            finger = static_cast<uint8_t>(r.Range(0, 2));
            if (held != 0) {
                t.touchCount = 1;
                t.touches[0] = {finger, 0, held < 0 ? 90.0f : 450.0f, 80};
                continue;
            }
        }
        if (held != 0 && i > 0 && p.ticks[i - 1].touchCount == 1) {
            t.touchCount = 1;
            t.touches[0] = {finger, left == 0 ? uint8_t{3} : uint8_t{2}, p.ticks[i - 1].touches[0].x, 80};
        }
    }
    return p;
}

// A person's tilt: a slow sway with sensor noise, read at the game's resolution.
RunProof tilt(size_t ticks, uint64_t seed) {
    RunProof p = header(ticks);
    p.controlPreset = 0;
    Random r(seed);
    for (size_t i = 0; i < ticks; ++i) {
        const float sway = 0.25f * std::sin(static_cast<float>(i) / 90.0f);
        const float noise = r.Range(-0.01f, 0.01f);
        p.ticks[i].tiltX = std::nearbyint((sway + noise) * kTiltSteps) / kTiltSteps;
    }
    return p;
}

// A finger dragged to where the car should go, in whole pixels, now and then lifted.
RunProof drag(size_t ticks, uint64_t seed) {
    RunProof p = header(ticks);
    p.controlPreset = 2;
    Random r(seed);
    float x = 270, target = 270;
    bool down = false;
    for (size_t i = 0; i < ticks; ++i) {
        ProofTick& t = p.ticks[i];
        if (r.Range(0, 120) == 0) target = static_cast<float>(r.Range(60, 480));
        const bool wasDown = down;
        down = std::fabs(target - x) > 1 || (wasDown && r.Range(0, 30) != 0);
        if (!down && !wasDown) continue;
        x += std::clamp(target - x, -6.0f, 6.0f);
        t.touchCount = 1;
        const uint8_t phase = !wasDown ? 0 : !down ? 3 : (std::fabs(target - x) > 0 ? 1 : 2);
        t.touches[0] = {0, phase, std::nearbyint(x), 200};
    }
    return p;
}

TEST(RunProofCode, EveryKindOfRunReadsBackAsItWasWritten) {
    RunProof odd = header(7);
    odd.ticks[0].tiltX = 0.1f;                    // off the tilt grid: raw bits
    odd.ticks[1].tiltX = -0.0f;                   // a zero of its own
    odd.ticks[2].tiltX = bitsFloat(0x7FC00001u);  // a NaN keeps its bits
    odd.ticks[3].touchCount = kProofTouches;
    for (int i = 0; i < kProofTouches; ++i)
        odd.ticks[3].touches[static_cast<size_t>(i)] = {static_cast<uint8_t>(200 + i), 4, 1e9f, -3.3f};
    odd.ticks[4].backDown = true;
    odd.ticks[5].backUp = true;
    odd.score = -5;
    const std::vector<std::pair<const char*, RunProof>> cases = {
        {"no ticks", header(0)},     {"an hour of nothing", header(kMaxProofTicks)},
        {"odd values", odd},         {"buttons", buttons(3 * 3600, 1)},
        {"tilt", tilt(3 * 3600, 2)}, {"drag", drag(3 * 3600, 3)},
    };
    for (const auto& [name, proof] : cases) {
        SCOPED_TRACE(name);
        RunProof back;
        std::string why;
        ASSERT_EQ(readProofText(proofText(proof), back, why), ProofRefusal::kNone) << why;
        EXPECT_TRUE(back == proof);
        // One way to write each run: reading and writing again gives the same code.
        EXPECT_EQ(proofText(back), proofText(proof));
    }
}

TEST(RunProofCode, ALinkOrACodeWithBlanksReadsTheSame) {
    const RunProof p = buttons(600, 9);
    const std::string code = proofText(p);
    for (const std::string& text : {code, "  " + code + "\n", "https://example.org/velmora/#run=" + code,
                                    "VELMORA DAILY 2026-12-26 · 147 https://example.org/#run=" + code}) {
        RunProof back;
        std::string why;
        EXPECT_EQ(readProofText(text, back, why), ProofRefusal::kNone) << text.substr(0, 60) << ": " << why;
        EXPECT_TRUE(back == p);
    }
}

// The link sizes the share line can promise, three minutes of each way to steer.
TEST(RunProofCode, ThreeMinutesFitALink) {
    const size_t three = 3 * 60 * 60;
    EXPECT_LE(proofText(buttons(three, 4)).size(), 2000u);
    EXPECT_LE(proofText(drag(three, 5)).size(), 2000u);
    EXPECT_LE(proofText(tilt(three, 6)).size(), 8000u);
}

TEST(RunProofCode, AnyChangedByteOrCutIsRefusedAsDamaged) {
    const std::string bytes = encodeProof(drag(2400, 7));
    RunProof back;
    std::string why;
    for (size_t i = 0; i < bytes.size(); ++i)
        for (int bit : {0x01, 0x80, 0xFF}) {
            std::string changed = bytes;
            changed[i] = static_cast<char>(changed[i] ^ bit);
            const ProofRefusal r = decodeProof(changed, back, why);
            if (i == 2 && static_cast<uint8_t>(changed[2]) > kProofFormat) {
                EXPECT_EQ(r, ProofRefusal::kNewerFormat) << i;
                continue;
            }
            ASSERT_EQ(r, ProofRefusal::kDamaged) << "byte " << i << " ^ " << bit;
            EXPECT_NE(why.find("damaged"), std::string::npos);
        }
    for (size_t n = 0; n < bytes.size(); n += 7)
        EXPECT_EQ(decodeProof(bytes.substr(0, n), back, why), ProofRefusal::kDamaged) << n;
    EXPECT_EQ(decodeProof(bytes + "x", back, why), ProofRefusal::kDamaged);
}

// A code a hostile page could craft: right checksum, absurd contents.
TEST(RunProofCode, CraftedCodesWithTheirChecksumsRightAreRefused) {
    const auto withCrc = [](std::string b) {
        const uint32_t c = crc32(b);
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((c >> (8 * i)) & 0xFF));
        return b;
    };
    const auto varint = [](std::string& b, uint32_t v) {
        while (v >= 0x80) {
            b.push_back(static_cast<char>((v & 0x7F) | 0x80));
            v >>= 7;
        }
        b.push_back(static_cast<char>(v));
    };
    // Everything up to the tick stream's length, as a real code has it.
    const auto head = [&](uint32_t ticks, uint32_t checks) {
        std::string b = "VR";
        b.push_back(static_cast<char>(kProofFormat));
        for (uint32_t v : {kDailyRoadVersion, 20261226u}) varint(b, v);
        b += std::string("\x01\x00", 2);
        for (uint32_t v : {540u, 960u}) varint(b, v);
        b += std::string(16, '\0');
        for (uint32_t v : {2u, ticks, checks}) varint(b, v);
        b += std::string(static_cast<size_t>(checks) * 4, '\x11');
        return b;
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"a billion ticks in a few bytes",
         withCrc(head(1000000000u, 833333u) + "\x05" + std::string(5, '\0'))},
        {"an hour claimed by ten bytes", withCrc(head(kMaxProofTicks, kMaxProofTicks / kProofChecksumEvery) +
                                                 "\x0a" + std::string(10, '\0'))},
        {"checksums that do not fit the ticks", withCrc(head(10, 3) + "\x00")},
        {"a stream longer than the code", withCrc(head(10, 0) + "\x7f")},
        {"a number in a longer form than it needs",
         withCrc(std::string("VR\x01\x81\x00", 5) + std::string(40, '\0'))},
        {"format 0", withCrc(std::string("VR\x00\x01", 4))},
    };
    {
        // A real code of 300 ticks that claims 1000: the stream runs out part of the way.
        RunProof p = drag(300, 11);
        p.screenWidth = 540;
        std::string b = encodeProof(p);
        b.resize(b.size() - 4);
        const size_t at = 2 + 1 + 1 + 4 + 1 + 1 + 2 + 2 + 16 + 2;  // the tick count, after the header's start
        ASSERT_EQ(b.substr(at, 2), std::string("\xac\x02", 2));    // 300
        b.replace(at, 2, std::string("\xe8\x07", 2));              // 1000
        cases.push_back({"more ticks than its stream holds", withCrc(b)});
    }
    for (const Case& c : cases) {
        RunProof back = header(5);  // what a refused code must not leave behind
        std::string why;
        EXPECT_EQ(decodeProof(c.bytes, back, why), ProofRefusal::kDamaged) << c.name;
        EXPECT_TRUE(back.ticks.empty()) << c.name;
        for (char ch : why) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << c.name;
    }
    std::string newer = encodeProof(header(0));
    newer[2] = static_cast<char>(kProofFormat + 1);
    RunProof back;
    std::string why;
    EXPECT_EQ(decodeProof(newer, back, why), ProofRefusal::kNewerFormat);
    EXPECT_NE(why.find("newer"), std::string::npos);
}

TEST(RunProofCode, Base64urlHasOneFormForEachCode) {
    for (const std::string& bytes : {std::string(), std::string("\x00", 1), std::string("\xff\xfe"),
                                     std::string("abc"), std::string("\x00\x01\x02\x03\x04", 5)}) {
        std::string back;
        ASSERT_TRUE(unbase64url(base64url(bytes), back));
        EXPECT_EQ(back, bytes);
    }
    // Left-over bits past the last byte must be zero, and nothing but the 64 letters is read.
    const std::pair<const char*, bool> texts[] = {{"A", false},    {"AB=C", false}, {"AB+/", false},
                                                  {"AB C", false}, {"AB", false},   {"AQ", true},
                                                  {"AAE", true},   {"AAB", false}};
    std::string out;
    for (const auto& [text, ok] : texts) EXPECT_EQ(unbase64url(text, out), ok) << text;
}

}  // namespace
}  // namespace vel

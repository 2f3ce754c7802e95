/*
 * Records a run's input one tick at a time and turns it into a text code at the end. begin()
 * empties the record, tick() appends what the input service reports and at intervals a checksum of
 * the game state, and finish() adds the score, settings and screen before encoding. One frame that
 * breaks the limits in tick() leaves the run without a code until begin() is called again.
 */
#include "game/run_proof_track.h"

#include "runtime/engine.h"
#include "services/store/store.h"
#include "state/game_data.h"
#include "state/keys.h"
#include "state/little_endian.h"
#include "state/prefs.h"

namespace vel {

uint32_t runStateChecksum(Engine& e) {
    std::string b;
    putLittle(b, static_cast<uint32_t>(GameData::score), 4);
    for (const char* k : {keys::ingamescore, keys::shieldscore, keys::rocketscore, keys::playeralive})
        putLittle(b, static_cast<uint32_t>(e.store.getInt(k)), 4);
    if (Scene* s = e.scene())
        for (const Entity* en : s->entities()) {
            // Bytes enter the CRC in list order, so the same entities in another order give
            // another checksum.
            if (en->tag.empty() || en->destroyPending()) continue;
            b += en->tag;
            putLittle(b, floatBits(en->position.x), 4);
            putLittle(b, floatBits(en->position.y), 4);
        }
    return crc32(b);
}

void RunProofTrack::begin(DayStamp day) {
    proof_ = RunProof{};
    proof_.roadVersion = kDailyRoadVersion;
    proof_.day = day;
    code_.clear();
    provable_ = true;
}

void RunProofTrack::tick(Engine& e) {
    if (!provable_) return;
    // The comparison is exact: a frame of 1/30 s ends the record, and so does one tick more than
    // kMaxProofTicks.
    if (e.time.unscaledDeltaTime != kProofTick || proof_.ticks.size() >= kMaxProofTicks) {
        provable_ = false;
        proof_.ticks.clear();
        proof_.checksums.clear();
        return;
    }
    ProofTick t;
    t.tiltX = e.input.acceleration().x;
    const int n = e.input.touchCount() < kProofTouches ? e.input.touchCount() : kProofTouches;
    t.touchCount = static_cast<uint8_t>(n);
    for (int i = 0; i < n; ++i) {
        const Touch touch = e.input.getTouch(i);
        t.touches[static_cast<size_t>(i)] = {static_cast<uint8_t>(touch.fingerId & 0xFF),
                                             static_cast<uint8_t>(touch.phase), touch.position.x,
                                             touch.position.y};
    }
    t.backDown = e.input.backDown();
    t.backUp = e.input.backUp();
    proof_.ticks.push_back(t);
    // Taken after the push, so the first checksum belongs to tick number kProofChecksumEvery,
    // counted from 1.
    if (proof_.ticks.size() % kProofChecksumEvery == 0) proof_.checksums.push_back(runStateChecksum(e));
}

void RunProofTrack::finish(Engine& e, int32_t score) {
    code_.clear();
    if (!provable_) return;
    proof_.score = score;
    proof_.controlPreset = static_cast<uint8_t>(prefGet(keys::controlpreset) & 0xFF);
    proof_.car = static_cast<uint8_t>(prefGet(keys::playercarpref) & 0xFF);
    proof_.screenWidth = static_cast<uint32_t>(e.screen.width);
    proof_.screenHeight = static_cast<uint32_t>(e.screen.height);
    const Rect& a = e.screen.safeArea;
    proof_.safeArea = {a.x, a.y, a.width, a.height};
    code_ = proofText(proof_);
}

std::string shareLineWithLink(Engine& e, const std::string& line, const std::string& code) {
    // Without a code the line goes out unchanged, with no link.
    if (code.empty()) return line;
    return line + " " + e.settings.get(kSharePageSetting, kDefaultSharePage) + "#run=" + code;
}

}  // namespace vel

#include "state/run_proof.h"

#include <cmath>
#include <cstring>

#include "services/store/store.h"
#include "state/little_endian.h"
#include "state/range_coder.h"

namespace vel {

bool ProofTick::operator==(const ProofTick& o) const {
    if (floatBits(tiltX) != floatBits(o.tiltX)) return false;
    if (touchCount != o.touchCount || backDown != o.backDown || backUp != o.backUp) return false;
    for (int i = 0; i < touchCount && i < kProofTouches; ++i) {
        const Finger &a = touches[static_cast<size_t>(i)], &b = o.touches[static_cast<size_t>(i)];
        if (a.id != b.id || a.phase != b.phase || floatBits(a.x) != floatBits(b.x) ||
            floatBits(a.y) != floatBits(b.y))
            return false;
    }
    return true;
}

namespace {

using namespace rangecode;

// A float that is usually a whole number of 1/steps (the game reads its inputs in such steps), written as
// the first of these that says it: the same as before, what going on as the last change went predicts,
// one of the few values before (a thumb back on the other button), a number of steps away from the last,
// or its raw bits. The kind of each is coded under the kind of the one before.
enum ValueKind : uint8_t { kSame = 0, kPredicted = 1, kRecent = 2, kGrid = 6, kRaw = 7 };
constexpr int kRecentValues = 4;

struct ValueModel {
    std::array<SymbolModel<3>, 64> kind;  // by the kinds of the last two changes
    // Steps from the last value, or (while it moves on a curve) from where going on as the last change
    // went takes it.
    NumberModel delta, curve;
    float last = 0, prev = 0;
    // The values before `last`, newest first: none equal to another or to `last`.
    std::array<float, kRecentValues> recent{};
    int recentCount = 0;
    uint8_t lastKind = kSame, kindBefore = kSame;
    size_t context() const { return static_cast<size_t>(lastKind) * 8 + kindBefore; }
};

bool sameBits(float a, float b) {
    return floatBits(a) == floatBits(b);
}

bool onGrid(float v, float steps, int32_t& n) {
    const float s = v * steps;
    if (!(std::fabs(s) < 1.0e6f) || s != std::nearbyint(s)) return false;
    n = static_cast<int32_t>(s);
    return sameBits(static_cast<float>(n) / steps, v);
}

int32_t stepsOf(float v, float steps) {
    int32_t n = 0;
    return onGrid(v, steps, n) ? n : 0;
}

// The steps a grid value is written from, and with which model: along a curve while the value moves by
// steps, else from the last value.
int32_t gridBase(const ValueModel& m, float steps, bool& curve) {
    const int32_t last = stepsOf(m.last, steps);
    curve = m.lastKind == kGrid || m.lastKind == kPredicted;
    if (!curve) return last;
    return static_cast<int32_t>(2u * static_cast<uint32_t>(last) -
                                static_cast<uint32_t>(stepsOf(m.prev, steps)));
}

// The kind `v` is written as, and for kRecent the index.
uint8_t kindOf(const ValueModel& m, float v, float steps, int& index) {
    if (sameBits(v, m.last)) return kSame;
    if (sameBits(v, m.last + (m.last - m.prev))) return kPredicted;
    for (int i = 0; i < m.recentCount; ++i)
        if (sameBits(v, m.recent[static_cast<size_t>(i)])) {
            index = i;
            return kRecent;
        }
    int32_t n = 0;
    return onGrid(v, steps, n) ? kGrid : kRaw;
}

void remember(ValueModel& m, float v, uint8_t kind) {
    m.kindBefore = m.lastKind;
    m.lastKind = kind;
    if (kind == kSame) return;
    std::array<float, kRecentValues> r{};
    int n = 0;
    r[static_cast<size_t>(n++)] = m.last;
    for (int i = 0; i < m.recentCount && n < kRecentValues; ++i) {
        const float w = m.recent[static_cast<size_t>(i)];
        if (!sameBits(w, v) && !sameBits(w, m.last)) r[static_cast<size_t>(n++)] = w;
    }
    m.recent = r;
    m.recentCount = n;
    m.prev = m.last;
    m.last = v;
}

void putValue(Encoder& e, ValueModel& m, float v, float steps) {
    int index = 0;
    const uint8_t kind = kindOf(m, v, steps, index);
    putSymbol(e, m.kind[m.context()], kind == kRecent ? kRecent + static_cast<uint32_t>(index) : kind);
    if (kind == kGrid) {
        bool curve = false;
        const int32_t base = gridBase(m, steps, curve);
        putNumber(e, curve ? m.curve : m.delta,
                  zigzag(static_cast<int32_t>(static_cast<uint32_t>(stepsOf(v, steps)) -
                                              static_cast<uint32_t>(base))));
    } else if (kind == kRaw) {
        e.direct(floatBits(v), 32);
    }
    remember(m, v, kind);
}

bool getValue(Decoder& d, ValueModel& m, float steps, float& v) {
    const uint32_t symbol = getSymbol(d, m.kind[m.context()]);
    uint8_t kind = static_cast<uint8_t>(symbol);
    if (symbol == kSame) {
        v = m.last;
    } else if (symbol == kPredicted) {
        v = m.last + (m.last - m.prev);
    } else if (symbol < kGrid) {
        const int i = static_cast<int>(symbol - kRecent);
        if (i >= m.recentCount) return false;
        v = m.recent[static_cast<size_t>(i)];
        kind = kRecent;
    } else if (symbol == kGrid) {
        uint32_t z = 0;
        bool curve = false;
        const int32_t base = gridBase(m, steps, curve);
        if (!getNumber(d, curve ? m.curve : m.delta, z)) return false;
        const int32_t n =
            static_cast<int32_t>(static_cast<uint32_t>(base) + static_cast<uint32_t>(unzigzag(z)));
        v = static_cast<float>(n) / steps;
    } else {
        v = bitsFloat(d.direct(32));
    }
    // One way to say each value: it must be what the encoder would have written it as.
    int index = 0;
    if (kindOf(m, v, steps, index) != kind ||
        (kind == kRecent && static_cast<uint32_t>(kRecent + index) != symbol))
        return false;
    remember(m, v, kind);
    return true;
}

constexpr int kPhases = 5;

// Everything the tick stream's probabilities are kept for, with the last tick as context.
constexpr int kRecentTicks = 4;

struct TickModels {
    // A tick is the same as the last, one of the few distinct ticks before it (a thumb rocking between
    // the arrows), or written in full: its kind under the kinds of the last two ticks.
    std::array<SymbolModel<3>, 64> kind;
    std::array<ProofTick, kRecentTicks> recent{};
    int recentCount = 0;
    uint8_t lastKind = 0, kindBefore = 0;
    ValueModel tilt;
    std::array<SymbolModel<4>, kProofTouches + 1> count;  // by the last count
    // Which finger holds each place in the list of touches.
    struct PlaceModels {
        std::array<uint16_t, 2> sameId{kProbHalf, kProbHalf};  // by whether it changed last time
        std::array<SymbolModel<8>, 4> id;                      // by the last id's low bits
        bool changed = false;
    };
    std::array<PlaceModels, kProofTouches> places;
    // Each finger's own (by its id): a thumb keeps to its button whatever place it has in the list.
    struct FingerModels {
        std::array<SymbolModel<3>, 16> phase;  // by the finger's last phase and whether it moved
        ValueModel x, y;
        uint8_t lastPhase = 0;
    };
    std::array<FingerModels, kProofTouches> fingers;
    std::array<uint16_t, 2> backDown{kProbHalf, kProbHalf}, backUp{kProbHalf, kProbHalf};
    ProofTick last;
};

constexpr uint8_t kTickSame = 0, kTickRecent = 1, kTickNew = 1 + kRecentTicks;

uint8_t tickKind(const TickModels& m, const ProofTick& t) {
    if (t == m.last) return kTickSame;
    for (int i = 0; i < m.recentCount; ++i)
        if (t == m.recent[static_cast<size_t>(i)]) return static_cast<uint8_t>(kTickRecent + i);
    return kTickNew;
}

void rememberTick(TickModels& m, const ProofTick& t, uint8_t kind) {
    m.kindBefore = m.lastKind;
    m.lastKind = kind;
    if (kind == kTickSame) return;
    std::array<ProofTick, kRecentTicks> r{};
    int n = 0;
    r[static_cast<size_t>(n++)] = m.last;
    for (int i = 0; i < m.recentCount && n < kRecentTicks; ++i) {
        const ProofTick& w = m.recent[static_cast<size_t>(i)];
        if (!(w == t) && !(w == m.last)) r[static_cast<size_t>(n++)] = w;
    }
    m.recent = r;
    m.recentCount = n;
    m.last = t;
}

// A finger's phase is told by its last phase and whether it just moved.
size_t phaseContext(const TickModels::FingerModels& fm) {
    const bool moved = fm.x.lastKind != kSame || fm.y.lastKind != kSame;
    return static_cast<size_t>(fm.lastPhase & 7u) * 2 + (moved ? 1u : 0u);
}

ProofTick normalized(const ProofTick& t) {
    ProofTick n;
    n.tiltX = t.tiltX;
    n.touchCount = t.touchCount > kProofTouches ? kProofTouches : t.touchCount;
    for (int i = 0; i < n.touchCount; ++i) {
        n.touches[static_cast<size_t>(i)] = t.touches[static_cast<size_t>(i)];
        if (n.touches[static_cast<size_t>(i)].phase >= kPhases)
            n.touches[static_cast<size_t>(i)].phase = kPhases - 1;
    }
    n.backDown = t.backDown;
    n.backUp = t.backUp;
    return n;
}

void putTick(Encoder& e, TickModels& m, const ProofTick& t) {
    const uint8_t kind = tickKind(m, t);
    putSymbol(e, m.kind[static_cast<size_t>(m.lastKind) * 8 + m.kindBefore], kind);
    if (kind != kTickNew) {
        rememberTick(m, t, kind);
        return;
    }
    putValue(e, m.tilt, t.tiltX, kTiltSteps);
    putSymbol(e, m.count[m.last.touchCount], t.touchCount);
    for (int i = 0; i < t.touchCount; ++i) {
        const ProofTick::Finger& f = t.touches[static_cast<size_t>(i)];
        auto& place = m.places[static_cast<size_t>(i)];
        const uint8_t wasId = m.last.touches[static_cast<size_t>(i)].id;
        const bool sameId = f.id == wasId;
        e.bit(place.sameId[place.changed ? 1 : 0], sameId);
        if (!sameId) putSymbol(e, place.id[wasId & 3u], f.id);
        place.changed = !sameId;
        auto& fm = m.fingers[f.id % kProofTouches];
        putValue(e, fm.x, f.x, kTouchSteps);
        putValue(e, fm.y, f.y, kTouchSteps);
        putSymbol(e, fm.phase[phaseContext(fm)], f.phase);
        fm.lastPhase = f.phase;
    }
    e.bit(m.backDown[m.last.backDown ? 1 : 0], t.backDown);
    e.bit(m.backUp[m.last.backUp ? 1 : 0], t.backUp);
    rememberTick(m, t, kind);
}

bool getTick(Decoder& d, TickModels& m, ProofTick& t) {
    const auto kind =
        static_cast<uint8_t>(getSymbol(d, m.kind[static_cast<size_t>(m.lastKind) * 8 + m.kindBefore]));
    if (kind > kTickNew) return false;
    if (kind == kTickSame) {
        t = m.last;
        rememberTick(m, t, kind);
        return true;
    }
    if (kind != kTickNew) {
        const int i = kind - kTickRecent;
        if (i >= m.recentCount) return false;
        t = m.recent[static_cast<size_t>(i)];
        rememberTick(m, t, kind);
        return true;
    }
    t = ProofTick{};
    if (!getValue(d, m.tilt, kTiltSteps, t.tiltX)) return false;
    const uint32_t count = getSymbol(d, m.count[m.last.touchCount]);
    if (count > kProofTouches) return false;
    t.touchCount = static_cast<uint8_t>(count);
    for (int i = 0; i < t.touchCount; ++i) {
        ProofTick::Finger& f = t.touches[static_cast<size_t>(i)];
        auto& place = m.places[static_cast<size_t>(i)];
        const uint8_t wasId = m.last.touches[static_cast<size_t>(i)].id;
        if (d.bit(place.sameId[place.changed ? 1 : 0])) {
            f.id = wasId;
            place.changed = false;
        } else {
            f.id = static_cast<uint8_t>(getSymbol(d, place.id[wasId & 3u]));
            if (f.id == wasId) return false;
            place.changed = true;
        }
        auto& fm = m.fingers[f.id % kProofTouches];
        if (!getValue(d, fm.x, kTouchSteps, f.x) || !getValue(d, fm.y, kTouchSteps, f.y)) return false;
        const uint32_t phase = getSymbol(d, fm.phase[phaseContext(fm)]);
        if (phase >= kPhases) return false;
        f.phase = static_cast<uint8_t>(phase);
        fm.lastPhase = f.phase;
    }
    t.backDown = d.bit(m.backDown[m.last.backDown ? 1 : 0]);
    t.backUp = d.bit(m.backUp[m.last.backUp ? 1 : 0]);
    // A tick written in full is none of those it could have been written as.
    if (tickKind(m, t) != kTickNew) return false;
    rememberTick(m, t, kind);
    return !d.overrun();
}

// ---- The header's plain numbers.

void putVarint(std::string& out, uint32_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7Fu) | 0x80u));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}
void putU32(std::string& out, uint32_t v) {
    putLittle(out, v, 4);
}

class Reader {
  public:
    explicit Reader(std::string_view in) : in_(in) {}
    bool byte(uint8_t& v) {
        if (pos_ >= in_.size()) return false;
        v = static_cast<uint8_t>(in_[pos_++]);
        return true;
    }
    // The shortest form only: one way to write each number.
    bool varint(uint32_t& v) {
        v = 0;
        for (int i = 0; i < 5; ++i) {
            uint8_t b = 0;
            if (!byte(b)) return false;
            if (i == 4 && b > 0x0F) return false;
            v |= static_cast<uint32_t>(b & 0x7Fu) << (7 * i);
            if (!(b & 0x80u)) return !(b == 0 && i > 0);
        }
        return false;
    }
    bool u32(uint32_t& v) {
        if (in_.size() - pos_ < 4) return false;
        v = getLittle(in_, pos_, 4);
        pos_ += 4;
        return true;
    }
    bool take(size_t n, std::string_view& out) {
        if (n > in_.size() - pos_) return false;
        out = in_.substr(pos_, n);
        pos_ += n;
        return true;
    }
    size_t left() const { return in_.size() - pos_; }

  private:
    std::string_view in_;
    size_t pos_ = 0;
};

ProofRefusal damaged(std::string& why, const char* what) {
    why = std::string("the run's code is damaged (") + what + ")";
    return ProofRefusal::kDamaged;
}

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

}  // namespace

namespace {
ProofRefusal decodeInto(std::string_view bytes, RunProof& proof, std::string& why);
}  // namespace

std::string encodeProof(const RunProof& proof) {
    std::string out = "VR";
    out.push_back(static_cast<char>(kProofFormat));
    putVarint(out, proof.roadVersion);
    putVarint(out, static_cast<uint32_t>(proof.day));
    out.push_back(static_cast<char>(proof.controlPreset));
    out.push_back(static_cast<char>(proof.car));
    putVarint(out, proof.screenWidth);
    putVarint(out, proof.screenHeight);
    for (float v : proof.safeArea) putU32(out, floatBits(v));
    putVarint(out, zigzag(proof.score));
    const size_t ticks = proof.ticks.size() < kMaxProofTicks ? proof.ticks.size() : kMaxProofTicks;
    putVarint(out, static_cast<uint32_t>(ticks));
    putVarint(out, static_cast<uint32_t>(proof.checksums.size()));
    for (uint32_t c : proof.checksums) putU32(out, c);
    Encoder e;
    TickModels m;
    for (size_t i = 0; i < ticks; ++i) putTick(e, m, normalized(proof.ticks[i]));
    const std::string stream = e.finish();
    putVarint(out, static_cast<uint32_t>(stream.size()));
    out += stream;
    putU32(out, crc32(out));
    return out;
}

ProofRefusal decodeProof(std::string_view bytes, RunProof& proof, std::string& why) {
    const ProofRefusal r = decodeInto(bytes, proof, why);
    if (r != ProofRefusal::kNone) proof = RunProof{};  // nothing of a refused code is kept
    return r;
}

namespace {

ProofRefusal decodeInto(std::string_view bytes, RunProof& proof, std::string& why) {
    proof = RunProof{};
    if (bytes.size() < 2 + 1 + 4 || bytes.substr(0, 2) != "VR") return damaged(why, "not a run's code");
    const auto version = static_cast<uint8_t>(bytes[2]);
    if (version > kProofFormat) {
        why = "the run's code is of a newer format (" + std::to_string(version) +
              ") than this build reads; a newer VELMORA can verify it";
        return ProofRefusal::kNewerFormat;
    }
    if (version != kProofFormat) return damaged(why, "unknown format");
    const uint32_t stored = getLittle(bytes, bytes.size() - 4, 4);
    if (crc32(bytes.substr(0, bytes.size() - 4)) != stored) return damaged(why, "checksum");
    Reader r(bytes.substr(3, bytes.size() - 3 - 4));
    uint32_t day = 0, score = 0, ticks = 0, checks = 0, length = 0;
    uint8_t preset = 0, car = 0;
    if (!r.varint(proof.roadVersion) || !r.varint(day) || !r.byte(preset) || !r.byte(car) ||
        !r.varint(proof.screenWidth) || !r.varint(proof.screenHeight))
        return damaged(why, "header");
    proof.day = static_cast<DayStamp>(day);
    proof.controlPreset = preset;
    proof.car = car;
    for (float& v : proof.safeArea) {
        uint32_t b = 0;
        if (!r.u32(b)) return damaged(why, "header");
        v = bitsFloat(b);
    }
    if (!r.varint(score) || !r.varint(ticks) || !r.varint(checks)) return damaged(why, "header");
    proof.score = unzigzag(score);
    if (ticks > kMaxProofTicks) return damaged(why, "longer than a run can be");
    if (checks != ticks / kProofChecksumEvery) return damaged(why, "checksums");
    if (static_cast<size_t>(checks) * 4 > r.left()) return damaged(why, "checksums");
    proof.checksums.resize(checks);
    for (uint32_t& c : proof.checksums)
        if (!r.u32(c)) return damaged(why, "checksums");
    std::string_view stream;
    if (!r.varint(length) || !r.take(length, stream) || r.left() != 0) return damaged(why, "length");
    // A tick costs the coder at least 1/46 of a bit (a repeat at its most likely), so a stream holds at
    // most about 363 ticks a byte: a code that claims more is refused before anything is made for it.
    if (ticks > (static_cast<uint64_t>(stream.size()) + 1) * 400) return damaged(why, "tick stream");
    Decoder d(stream);
    TickModels m;
    proof.ticks.resize(ticks);
    for (ProofTick& t : proof.ticks)
        if (!getTick(d, m, t)) return damaged(why, "tick stream");
    if (d.overrun()) return damaged(why, "tick stream");
    why.clear();
    return ProofRefusal::kNone;
}

}  // namespace

std::string base64url(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() * 4 + 2) / 3);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = (static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16) |
                           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8) |
                           static_cast<uint8_t>(bytes[i + 2]);
        for (int k = 3; k >= 0; --k) out.push_back(kAlphabet[(v >> (6 * k)) & 63u]);
    }
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
        if (rest == 2) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
        out.push_back(kAlphabet[(v >> 18) & 63u]);
        out.push_back(kAlphabet[(v >> 12) & 63u]);
        if (rest == 2) out.push_back(kAlphabet[(v >> 6) & 63u]);
    }
    return out;
}

bool unbase64url(std::string_view text, std::string& bytes) {
    bytes.clear();
    if (text.size() % 4 == 1) return false;
    std::array<int8_t, 256> value;
    value.fill(-1);
    for (size_t i = 0; i < kAlphabet.size(); ++i)
        value[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        const int8_t v = value[static_cast<uint8_t>(c)];
        if (v < 0) return false;
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((acc >> bits) & 0xFFu));
        }
    }
    // The bits left over are padding and must be zero: one way to write each code.
    return (acc & ((1u << bits) - 1u)) == 0;
}

std::string proofText(const RunProof& proof) {
    return base64url(encodeProof(proof));
}

ProofRefusal readProofText(std::string_view text, RunProof& proof, std::string& why) {
    proof = RunProof{};
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (const size_t at = text.rfind("run="); at != std::string_view::npos) text.remove_prefix(at + 4);
    if (text.size() > kMaxProofText) return damaged(why, "longer than any run's code");
    std::string bytes;
    if (!unbase64url(text, bytes)) return damaged(why, "not a run's code");
    return decodeProof(bytes, proof, why);
}

}  // namespace vel

// A binary range coder with adaptive probabilities (11 bits each, adapting by 1/32 a step), and the
// models a stream of small numbers and symbols is coded with: what a run's code packs its ticks with.
// The decoder reads past its input as zeros and says so (overrun()): a stream cut short is damaged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vel::rangecode {

constexpr uint32_t kTop = 1u << 24;
constexpr int kProbBits = 11;
constexpr uint16_t kProbHalf = 1u << (kProbBits - 1);

// Writes decisions, each under the probability it is coded with, into bytes (finish() hands them over).
class Encoder {
  public:
    void bit(uint16_t& p, bool b) {
        const uint32_t bound = (range_ >> kProbBits) * p;
        if (!b) {
            range_ = bound;
            p = static_cast<uint16_t>(p + (((1u << kProbBits) - p) >> 5));
        } else {
            low_ += bound;
            range_ -= bound;
            p = static_cast<uint16_t>(p - (p >> 5));
        }
        while (range_ < kTop) {
            range_ <<= 8;
            shiftLow();
        }
    }
    // Bits of even odds (raw values).
    void direct(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            range_ >>= 1;
            if ((value >> i) & 1u) low_ += range_;
            while (range_ < kTop) {
                range_ <<= 8;
                shiftLow();
            }
        }
    }
    std::string finish() {
        for (int i = 0; i < 5; ++i) shiftLow();
        return std::move(out_);
    }

  private:
    void shiftLow() {
        if (static_cast<uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
            const auto carry = static_cast<uint8_t>(low_ >> 32);
            uint8_t temp = cache_;
            do {
                out_.push_back(static_cast<char>(static_cast<uint8_t>(temp + carry)));
                temp = 0xFF;
            } while (--cacheSize_ != 0);
            cache_ = static_cast<uint8_t>(low_ >> 24);
        }
        ++cacheSize_;
        low_ = (low_ & 0x00FFFFFFu) << 8;
    }

    uint64_t low_ = 0;
    uint32_t range_ = 0xFFFFFFFFu;
    uint8_t cache_ = 0;
    uint64_t cacheSize_ = 1;
    std::string out_;
};

// Reads the decisions an Encoder wrote, under the same probabilities in the same order.
class Decoder {
  public:
    explicit Decoder(std::string_view in) : in_(in) {
        for (int i = 0; i < 5; ++i) code_ = (code_ << 8) | next();
    }
    bool bit(uint16_t& p) {
        const uint32_t bound = (range_ >> kProbBits) * p;
        bool b;
        if (code_ < bound) {
            range_ = bound;
            p = static_cast<uint16_t>(p + (((1u << kProbBits) - p) >> 5));
            b = false;
        } else {
            code_ -= bound;
            range_ -= bound;
            p = static_cast<uint16_t>(p - (p >> 5));
            b = true;
        }
        normalize();
        return b;
    }
    uint32_t direct(int bits) {
        uint32_t v = 0;
        for (int i = 0; i < bits; ++i) {
            range_ >>= 1;
            uint32_t b = 0;
            if (code_ >= range_) {
                code_ -= range_;
                b = 1;
            }
            v = (v << 1) | b;
            normalize();
        }
        return v;
    }
    // Read past the stream's end: the stream is damaged.
    bool overrun() const { return overrun_; }
    bool consumedAll() const { return pos_ == in_.size(); }

  private:
    void normalize() {
        while (range_ < kTop) {
            range_ <<= 8;
            code_ = (code_ << 8) | next();
        }
    }
    uint32_t next() {
        if (pos_ >= in_.size()) {
            overrun_ = true;
            return 0;
        }
        return static_cast<uint8_t>(in_[pos_++]);
    }

    std::string_view in_;
    size_t pos_ = 0;
    uint32_t code_ = 0, range_ = 0xFFFFFFFFu;
    bool overrun_ = false;
};

// What the coder's probabilities are kept for.

// A number of up to 32 bits as an Elias-gamma code: its length in adaptive unary, then its bits below the
// top one (the first few adaptive, the rest even odds).
struct NumberModel {
    std::array<uint16_t, 33> length;
    std::array<std::array<uint16_t, 4>, 33> mantissa;
    NumberModel() {
        length.fill(kProbHalf);
        for (auto& m : mantissa) m.fill(kProbHalf);
    }
};

inline void putNumber(Encoder& e, NumberModel& m, uint32_t v) {
    // v + 1 >= 1: its bit length n (1..33), as n - 1 ones and a zero (none after the 33rd).
    const uint64_t w = uint64_t{v} + 1;
    const int n = 64 - __builtin_clzll(w);  // w >= 1
    for (int i = 1; i < n; ++i) e.bit(m.length[static_cast<size_t>(i - 1)], true);
    if (n < 33) e.bit(m.length[static_cast<size_t>(n - 1)], false);
    for (int i = n - 2, k = 0; i >= 0; --i, ++k) {
        const bool b = (w >> i) & 1u;
        if (k < 4)
            e.bit(m.mantissa[static_cast<size_t>(n - 1)][static_cast<size_t>(k)], b);
        else
            e.direct(b ? 1u : 0u, 1);
    }
}

inline bool getNumber(Decoder& d, NumberModel& m, uint32_t& v) {
    int n = 1;
    while (n < 33 && d.bit(m.length[static_cast<size_t>(n - 1)])) ++n;
    uint64_t w = 1;
    for (int i = n - 2, k = 0; i >= 0; --i, ++k) {
        const bool b =
            k < 4 ? d.bit(m.mantissa[static_cast<size_t>(n - 1)][static_cast<size_t>(k)]) : d.direct(1) != 0;
        w = (w << 1) | (b ? 1u : 0u);
    }
    if (w - 1 > 0xFFFFFFFFull) return false;
    v = static_cast<uint32_t>(w - 1);
    return true;
}

inline uint32_t zigzag(int32_t v) {
    return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31);
}
inline int32_t unzigzag(uint32_t v) {
    return static_cast<int32_t>((v >> 1) ^ (~(v & 1u) + 1u));
}

// A small symbol (below 2^bits) as a bit tree under a context.
template <int Bits>
struct SymbolModel {
    std::array<uint16_t, (1u << Bits)> p;
    SymbolModel() { p.fill(kProbHalf); }
};
template <int Bits>
void putSymbol(Encoder& e, SymbolModel<Bits>& m, uint32_t s) {
    uint32_t node = 1;
    for (int i = Bits - 1; i >= 0; --i) {
        const bool b = (s >> i) & 1u;
        e.bit(m.p[node], b);
        node = (node << 1) | (b ? 1u : 0u);
    }
}
template <int Bits>
uint32_t getSymbol(Decoder& d, SymbolModel<Bits>& m) {
    uint32_t node = 1;
    for (int i = 0; i < Bits; ++i) node = (node << 1) | (d.bit(m.p[node]) ? 1u : 0u);
    return node - (1u << Bits);
}

}  // namespace vel::rangecode

// The store's key table (private to the store).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace vel {

// The store's keys in memory: each key's value in a slot and its text in a block of key text, neither of
// which moves once made (slots are numbered in the order the keys came), found through an open-addressing
// index with a seeded hash. Lookups never allocate; adding a key allocates only when the slots, the text
// block or the index run out of room (the first room, made with the table, holds a few hundred keys).
class KeyTable {
  public:
    struct Slot {
        const char* text = nullptr;
        uint32_t size = 0;
        int32_t value = 0;
        uint32_t number = 0;  // the slot's number
        bool queued = false;  // the store's mark: the change waits for the writer
        bool logged = false;  // the store's mark: the change is in its change log
        std::string_view key() const noexcept { return {text, size}; }
    };

    KeyTable();
    KeyTable(KeyTable&&) noexcept = default;
    KeyTable& operator=(KeyTable&&) noexcept = default;
    KeyTable(const KeyTable&) = delete;
    KeyTable& operator=(const KeyTable&) = delete;

    // The slot holding `key`, or null.
    const Slot* find(std::string_view key) const noexcept {
        if (count_ == 0) return nullptr;
        const uint64_t h = hash(key);
        const auto tag = static_cast<uint32_t>(h >> 32);
        for (size_t i = static_cast<size_t>(h) & mask_;; i = (i + 1) & mask_) {
            const Bucket b = buckets_[i];
            if (b.slotPlus1 == 0) return nullptr;
            if (b.tag == tag) {
                const Slot& s = slot(b.slotPlus1 - 1);
                if (s.size == key.size() && (key.empty() || std::memcmp(s.text, key.data(), key.size()) == 0))
                    return &s;
            }
        }
    }
    Slot* find(std::string_view key) noexcept {
        return const_cast<Slot*>(static_cast<const KeyTable&>(*this).find(key));
    }
    // Adds a key that is not in the table yet; returns its slot number.
    uint32_t add(std::string_view key, int32_t value);
    // Number of keys, which is also the next slot number.
    uint32_t size() const noexcept { return count_; }
    Slot& slot(uint32_t n) noexcept { return chunks_[n >> kChunkBits][n & (kChunkSize - 1)]; }
    const Slot& slot(uint32_t n) const noexcept { return chunks_[n >> kChunkBits][n & (kChunkSize - 1)]; }

  private:
    static constexpr uint32_t kChunkBits = 8;
    static constexpr uint32_t kChunkSize = 1u << kChunkBits;
    static constexpr size_t kTextBlock = 16 * 1024;
    static constexpr size_t kFirstIndex = 1024;
    struct Bucket {
        uint32_t tag;        // the hash's upper half
        uint32_t slotPlus1;  // 0: empty
    };

    __extension__ typedef unsigned __int128 Wide;
    static uint64_t mix(uint64_t a, uint64_t b) noexcept {
        const Wide r = static_cast<Wide>(a) * b;
        return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
    }
    static uint64_t load64(const char* p) noexcept {
        uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static uint64_t load32(const char* p) noexcept {
        uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    // Seeded, so that a save file cannot be made of keys that all fall into one place of the index.
    uint64_t hash(std::string_view key) const noexcept {
        const char* p = key.data();
        size_t n = key.size();
        uint64_t h = seed_ ^ (n * 0x9E3779B97F4A7C15ull);
        for (; n > 8; p += 8, n -= 8) h = mix(load64(p) ^ seed_, h ^ 0xA0761D6478BD642Full);
        uint64_t tail = 0;
        if (n >= 4) {
            tail = load32(p) << 32 | load32(p + n - 4);
        } else if (n > 0) {
            tail = uint64_t{static_cast<unsigned char>(p[0])} << 16 |
                   uint64_t{static_cast<unsigned char>(p[n >> 1])} << 8 |
                   static_cast<unsigned char>(p[n - 1]);
        }
        return mix(tail ^ seed_ ^ 0xE7037ED1A0B428DBull, h ^ 0x8EBC6AF09C88C6E3ull);
    }
    void grow();
    // Room for the text of one more key.
    char* textRoom(size_t size);

    std::vector<std::unique_ptr<Slot[]>> chunks_;
    std::vector<std::unique_ptr<char[]>> text_;  // blocks of key text
    size_t textUsed_ = 0;                        // in the last block
    size_t textSize_ = 0;                        // of the last block
    std::vector<Bucket> buckets_;
    size_t mask_ = 0;
    uint32_t count_ = 0;
    uint64_t seed_;
};

}  // namespace vel

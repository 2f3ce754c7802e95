/*
 * Fills and grows the store's key table. Each new key gets a slot, a copy of its text and one
 * bucket in a power-of-two index, placed by linear probing. Slots and text live in blocks that
 * stay put, so growing rebuilds only the index and pointers to slots remain valid.
 */
#include "services/store/store_keys.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <stdexcept>

namespace vel {

KeyTable::KeyTable() {
    // A different seed for every table of every run; only the index's layout depends on it.
    const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    seed_ = mix(now ^ reinterpret_cast<uintptr_t>(this), 0x9E3779B97F4A7C15ull) | 1u;
    // The first room, so that the game's own keys never allocate when first written during a frame.
    chunks_.reserve(16);
    chunks_.push_back(std::make_unique<Slot[]>(kChunkSize));
    text_.reserve(16);
    textRoom(0);
    buckets_.assign(kFirstIndex, Bucket{0, 0});
    mask_ = kFirstIndex - 1;
}

char* KeyTable::textRoom(size_t size) {
    // What is left of the old block stays unused. A key longer than kTextBlock gets a block of
    // exactly its own size.
    if (text_.empty() || textSize_ - textUsed_ < size) {
        textSize_ = std::max(kTextBlock, size);
        text_.push_back(std::make_unique<char[]>(textSize_));
        textUsed_ = 0;
    }
    char* room = text_.back().get() + textUsed_;
    textUsed_ += size;
    return room;
}

uint32_t KeyTable::add(std::string_view key, int32_t value) {
    if (count_ == std::numeric_limits<uint32_t>::max() - 1 ||
        key.size() > std::numeric_limits<uint32_t>::max())
        throw std::length_error("too many store keys");
    // Keeps the index at most half full, so that every probe, here and in find, reaches an empty
    // bucket and ends. With 1024 buckets, the 513th key doubles them to 2048.
    if ((size_t{count_} + 1) * 2 > buckets_.size()) grow();
    const uint32_t n = count_;
    if ((n >> kChunkBits) >= chunks_.size()) chunks_.push_back(std::make_unique<Slot[]>(kChunkSize));
    char* text = textRoom(key.size());
    if (!key.empty()) std::memcpy(text, key.data(), key.size());
    Slot& s = slot(n);
    s.text = text;
    s.size = static_cast<uint32_t>(key.size());
    s.value = value;
    s.number = n;
    s.queued = false;
    s.logged = false;
    const uint64_t h = hash(key);
    size_t i = static_cast<size_t>(h) & mask_;
    while (buckets_[i].slotPlus1 != 0) i = (i + 1) & mask_;
    buckets_[i] = {static_cast<uint32_t>(h >> 32), n + 1};
    ++count_;
    return n;
}

void KeyTable::grow() {
    const size_t size = buckets_.empty() ? kFirstIndex : buckets_.size() * 2;
    buckets_.assign(size, Bucket{0, 0});
    mask_ = size - 1;
    for (uint32_t n = 0; n < count_; ++n) {
        // A bucket keeps only the hash's upper half, while its place comes from the low bits, so
        // each key is hashed again from its slot.
        const uint64_t h = hash(slot(n).key());
        size_t i = static_cast<size_t>(h) & mask_;
        while (buckets_[i].slotPlus1 != 0) i = (i + 1) & mask_;
        buckets_[i] = {static_cast<uint32_t>(h >> 32), n + 1};
    }
}

}  // namespace vel

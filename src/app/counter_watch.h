// A check that no saved counter the game raises ever goes back: it sees every write the game makes to the
// store while it is installed and notes each one that lowers a lifetime counter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state/prefs.h"

namespace vel {

class CounterWatch : public PrefWriteWatch {
  public:
    // Installs itself as the game's write watch (one at a time); the destructor removes it.
    CounterWatch();
    ~CounterWatch() override;
    CounterWatch(const CounterWatch&) = delete;
    CounterWatch& operator=(const CounterWatch&) = delete;

    void written(const char* key, int32_t before, int32_t after) override;
    // One line per write that lowered a counter ("KEY went back from 50 to 1").
    const std::vector<std::string>& decreases() const { return decreases_; }
    // True for the keys that only ever count up: the lifetime statistics, the ad counters, the high score.
    static bool isCounter(const char* key);

  private:
    std::vector<std::string> decreases_;
    PrefWriteWatch* previous_ = nullptr;
};

}  // namespace vel

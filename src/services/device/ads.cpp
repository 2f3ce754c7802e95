/*
 * Plays pretend ads against a clock the caller drives. show() only records the placement and the
 * time to run; later update() calls report the start, count the time down and hand the result to
 * finish(), which tells the listeners. skip() and close() end an ad through the same finish().
 */
#include "services/device/ads.h"

#include <algorithm>

namespace vel {

void SimulatedAdService::addListener(AdListener* l) {
    if (l && std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}

void SimulatedAdService::removeListener(AdListener* l) {
    std::erase(listeners_, l);
}

void SimulatedAdService::initialize(const std::string& gameId, bool) {
    gameId_ = gameId;
    initialized_ = true;
}

bool SimulatedAdService::isReady(const std::string& placement) const {
    auto it = config_.find(placement);
    return it == config_.end() ? true : it->second.ready;
}

void SimulatedAdService::show(const std::string& placement) {
    if (showing_) return;  // one ad at a time
    showing_ = true;
    startPending_ = true;
    placement_ = placement;
    remaining_ = duration_;
    ++shown_;
}

void SimulatedAdService::update(double unscaledDt) {
    if (!showing_) return;
    if (startPending_) {
        // The start is reported from the frame after show(), as a real service reports it later.
        startPending_ = false;
        // A callback may add or remove listeners. The copy keeps this loop's iterators valid, and
        // the lookup in the live list passes over one removed meanwhile, whose pointer may be
        // dead.
        auto ls = listeners_;
        for (AdListener* l : ls)
            if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end())
                l->OnAdStarted(placement_);
        // No time is taken off in this frame: with a duration of 3 and steps of 1, the first
        // update() reports the start and the fourth the finish.
        return;
    }
    remaining_ -= unscaledDt;
    if (remaining_ <= 0) {
        auto it = config_.find(placement_);
        finish(it == config_.end() ? static_cast<int>(ShowResult::Finished) : it->second.result);
    }
}

void SimulatedAdService::skip() {
    if (showing_) finish(static_cast<int>(ShowResult::Skipped));
}

void SimulatedAdService::close() {
    if (!showing_) return;
    if (remaining_ > 0) {
        skip();
        return;
    }
    // Reached when no time is left but the ad still shows, as with a duration of 0 before the next
    // update().
    auto it = config_.find(placement_);
    finish(it == config_.end() ? static_cast<int>(ShowResult::Finished) : it->second.result);
}

void SimulatedAdService::finish(int result) {
    const std::string placement = placement_;
    // An ad ended before its first update() still reports its start ahead of its finish.
    if (startPending_) {
        startPending_ = false;
        auto ls = listeners_;
        for (AdListener* l : ls)
            if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end())
                l->OnAdStarted(placement);
    }
    // Reset before the callbacks, so that a listener may call show() from OnAdFinished. The name
    // they receive is the local copy, as placement_ is empty by then.
    showing_ = false;
    placement_.clear();
    auto ls = listeners_;
    for (AdListener* l : ls)
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end())
            l->OnAdFinished(placement, result);
}

}  // namespace vel

#include "engine/component.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "engine/core.h"
#include "engine/entity.h"

namespace vel {

uint32_t detail::kindOf(const std::type_info& type) {
    // Keyed by the type_info object itself: one object is one class. (A class that comes with two such
    // objects, from two libraries, takes two kinds, which is only a second entry in the caches.)
    static std::mutex mutex;
    static std::unordered_map<const std::type_info*, uint32_t> kinds;
    const std::lock_guard lock(mutex);
    auto [it, added] = kinds.try_emplace(&type, static_cast<uint32_t>(kinds.size() + 1));
    return it->second;
}

Component::~Component() {
    stopAllCoroutines();
}

Entity& Component::entity() const {
    return owner_ ? *owner_ : *detail::discard<Entity>();
}

bool Component::isActiveAndEnabled() const {
    return enabled && owner_ && owner_->activeInHierarchy();
}

void Component::startCoroutine(Routine r) {
    Routine::Handle h = r.release();
    if (!h) return;
    if (!owner_ || !owner_->activeInHierarchy() || destroyed_) {
        h.destroy();  // an inactive component cannot start routines
        return;
    }
    if (!routineOwner_ && Core::exists()) {
        core().routineOwners_.emplace_back(this);
        routineOwner_ = true;
    }
    // Listed before it runs, so that a stop from its first steps reaches it too.
    routines_.push_back(h);
    resumeRoutine(h);  // run to the first wait
}

void Component::stopAllCoroutines() {
    // A routine whose body is running (it stopped itself, or hid its entity) cannot be destroyed under
    // its own feet: it is marked and destroyed by whoever resumed it, once it suspends.
    for (auto h : routines_) {
        if (h.promise().running)
            h.promise().stopped = true;
        else
            h.destroy();
    }
    routines_.clear();
}

bool Component::resumeRoutine(Routine::Handle h) {
    auto& p = h.promise();
    p.running = true;
    h.resume();
    p.running = false;
    if (p.stopped) {  // already off the list
        h.destroy();
        return false;
    }
    if (h.done()) {
        routines_.erase(std::find(routines_.begin(), routines_.end(), h));
        h.destroy();
        return false;
    }
    return true;
}

void Component::resumeRoutines(double now, uint64_t frame) {
    // Index loop: a routine body may start further routines on this component, or stop them all. Each
    // routine is resumed at most once a frame, so after a removal a rescan from the start is safe.
    for (size_t i = 0; i < routines_.size(); ++i) {
        Routine::Handle h = routines_[i];
        auto& p = h.promise();
        if (p.suspendedFrame >= frame || now < p.resumeAt) continue;
        p.suspendedFrame = frame;
        if (!resumeRoutine(h)) i = static_cast<size_t>(-1);  // the list changed under the index
    }
}

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    if (Core::exists()) {
        Core& e = core();
        p.resumeAt = e.time.time + static_cast<double>(seconds);
        p.suspendedFrame = e.time.frameCount;
    }
}

}  // namespace vel

/*
 * Runs the coroutines of a component and ties them to its lifetime. A started routine runs at once
 * to its first wait, and if unfinished it joins the component's list and is resumed from there.
 * WaitSeconds writes the wake-up time and frame that resumeRoutines() tests.
 */
#include "platform/component.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/entity.h"

namespace vel {

Component::~Component() {
    StopAllCoroutines();
}

Entity& Component::entity() const {
    return owner_ ? *owner_ : *detail::discard<Entity>();
}

bool Component::isActiveAndEnabled() const {
    return enabled && owner_ && owner_->activeInHierarchy();
}

// Takes over the coroutine frame, so each early exit must destroy it.
void Component::StartCoroutine(Routine r) {
    Routine::Handle h = r.release();
    if (!h) return;
    if (!owner_ || !owner_->activeInHierarchy() || destroyed_) {
        h.destroy();  // an inactive component cannot start routines
        return;
    }
    h.resume();  // run to the first wait
    if (h.done()) {
        h.destroy();
        return;
    }
    // Registers the component when its list goes from empty to filled, so this test must come
    // before the push.
    if (routines_.empty() && Engine::exists()) engine().routineOwners_.emplace_back(this);
    routines_.push_back(h);
}

void Component::StopAllCoroutines() {
    for (auto h : routines_) h.destroy();
    routines_.clear();
}

void Component::resumeRoutines(double now, uint64_t frame) {
    // Index loop: a routine body may start further routines on this component.
    for (size_t i = 0; i < routines_.size(); ++i) {
        Routine::Handle h = routines_[i];
        auto& p = h.promise();
        // Waiting 0.5 s at time 2.0 in frame 10 resumes once the time reaches 2.5 and the frame is
        // past 10. The frame test also keeps a zero wait from resuming within its own frame.
        if (p.suspendedFrame >= frame || now < p.resumeAt) continue;
        h.resume();
        if (routines_.empty()) return;  // the body stopped every routine of this component
        if (h.done()) {
            h.destroy();
            routines_.erase(routines_.begin() + static_cast<std::ptrdiff_t>(i));
            // At index 0 this wraps around, and the loop's increment brings it back to 0.
            --i;
        }
    }
}

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    if (Engine::exists()) {
        Engine& e = engine();
        p.resumeAt = e.time.time + static_cast<double>(seconds);
        p.suspendedFrame = e.time.frameCount;
    }
}

}  // namespace vel

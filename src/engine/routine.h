// Timed routines: C++20 coroutines that wait scaled seconds. A routine belongs to the component that
// started it and ends with it, so its body can never touch a destroyed component.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace vel {

// Returned by a routine function; hand it to Component::startCoroutine.
class Routine {
  public:
    struct promise_type {
        double resumeAt = 0;          // scaled time at which the wait is over
        uint64_t suspendedFrame = 0;  // frame in which it last suspended (resumes at most once a frame)
        bool running = false;         // its body is executing now
        bool stopped = false;         // stopped while running: destroyed once it suspends
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { destroy(); }

    bool done() const { return !h_ || h_.done(); }
    Handle handle() const { return h_; }
    Handle release() { return std::exchange(h_, {}); }

  private:
    void destroy() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

// co_await WaitSeconds{s}: resume once `s` seconds of scaled time have passed (never in the same frame).
struct WaitSeconds {
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

}  // namespace vel

// Watches the screen's safe area and tells every fitted panel when it changes.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace vel {

class SafeAreaDetection : public Behaviour {
    VEL_COMPONENT(SafeAreaDetection)
  public:
    // A list of callbacks taking the new safe area (screen pixels); invoked in the order of subscription.
    // Two callbacks are equal when they call the same method on the same component.
    class SafeAreaChanged {
      public:
        struct Callback {
            Handle<Component> target;
            void (*call)(Component&, Rect) = nullptr;
            const void* method = nullptr;  // identifies the method
            bool operator==(const Callback& o) const { return target == o.target && method == o.method; }
        };

        // A callback to `Method` of `target`.
        template <auto Method, class T>
        static Callback bind(T* target) {
            return Callback{Handle<Component>(target),
                            [](Component& c, Rect r) { (static_cast<T&>(c).*Method)(r); },
                            &MethodId<Method>::id};
        }

        // Adds a callback at the end of the list.
        void subscribe(const Callback& cb) { list_.push_back(cb); }
        // Removes the most recent callback equal to `cb` (nothing when none is).
        void unsubscribe(const Callback& cb);
        bool hasSubscribers() const { return !list_.empty(); }
        size_t subscriberCount() const { return list_.size(); }
        // Calls each callback whose target still exists, in subscription order.
        void invoke(Rect safeArea) const;

        SafeAreaChanged& operator+=(const Callback& cb) { return subscribe(cb), *this; }
        SafeAreaChanged& operator-=(const Callback& cb) { return unsubscribe(cb), *this; }

      private:
        template <auto Method>
        struct MethodId {
            static constexpr char id = 0;
        };
        std::vector<Callback> list_;
    };

    // Shared by every detector and panel of every scene; outlives scene loads.
    static inline SafeAreaChanged OnSafeAreaChanged;

    void Awake() override;
    void Update() override;

  private:
    Rect _safeArea;  // the safe area this detector saw last
};

}  // namespace vel

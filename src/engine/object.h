// Engine objects (entities and components) and the non-owning handles that refer to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <typeinfo>

namespace vel {

// Base of everything a handle can refer to. Each live object holds a slot in a global table; the slot's
// generation changes when the object dies, so stale handles see "gone" instead of a dangling pointer.
class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32_t objectSlot() const { return slot_; }
    uint32_t objectGeneration() const { return generation_; }

  private:
    uint32_t slot_;
    uint32_t generation_;
};

namespace detail {
// The live object in a slot, or null when the generation no longer matches.
Object* lookupObject(uint32_t slot, uint32_t generation);

// Development builds (debug and sanitizer ones) stop at a write through a dead handle; release builds
// hand out a discard object that takes the write and forgets it.
#ifdef VELMORA_DEAD_HANDLE_TRAP
inline constexpr bool kDeadWritesStop = true;
#else
inline constexpr bool kDeadWritesStop = false;
#endif
// Page-aligned storage of `size` bytes for the dead targets of one type, read-only until opened. A write
// into it stops the process with a line naming `typeName` and the stack of the write.
unsigned char* guardedStorage(size_t size, const std::type_info& type);
void openStorage(unsigned char* bytes, size_t size, bool writable);
// A discard object of type T: what a dead handle hands out so that using it never crashes. It is built
// afresh on every call, so it always reads as a default and nothing written through one dead handle is
// seen through another. The objects live in static storage, a few per type taken in turn (the oldest is
// rebuilt), so an object stays itself while its own methods reach further dead handles of its type, and a
// reference to one always points at a live object of that type.
template <class T>
T* discard() {
    constexpr int kTurns = 8;  // deeper nesting than this through dead handles of one type is unheard of
    struct Storage {
        alignas(T) unsigned char bytes[kTurns][sizeof(T)];
        bool built[kTurns];
        int next;
    };
    static Storage s{};
    const int i = s.next;
    s.next = (i + 1) % kTurns;
    if (s.built[i]) std::launder(reinterpret_cast<T*>(s.bytes[i]))->~T();
    s.built[i] = false;
    T* t = ::new (static_cast<void*>(s.bytes[i])) T();
    s.built[i] = true;
    return t;
}
// What a dead handle hands out: a discard object (see discard) which, in development builds, lies in
// read-only storage, so that reading it yields its defaults and writing it stops the process there.
template <class T>
T* deadTarget() {
    if constexpr (!kDeadWritesStop) {
        return discard<T>();
    } else {
        constexpr int kTurns = 8;
        static unsigned char* const bytes = guardedStorage(sizeof(T) * kTurns, typeid(T));
        static bool built[kTurns];
        static int next;
        const int i = next;
        next = (i + 1) % kTurns;
        openStorage(bytes, sizeof(T) * kTurns, true);
        unsigned char* at = bytes + sizeof(T) * static_cast<size_t>(i);
        if (built[i]) std::launder(reinterpret_cast<T*>(at))->~T();
        T* t = ::new (static_cast<void*>(at)) T();
        built[i] = true;
        if constexpr (requires { t->kind(); }) t->kind();  // a cache it would otherwise fill on a read
        openStorage(bytes, sizeof(T) * kTurns, false);
        return t;
    }
}
}  // namespace detail

// Type-erased part of a handle, for reflection.
class HandleBase {
  public:
    // The object referred to, or null when empty or gone.
    Object* object() const { return detail::lookupObject(slot_, generation_); }
    void reset() { slot_ = 0, generation_ = 0; }
    void assign(Object* o) {
        slot_ = o ? o->objectSlot() : 0;
        generation_ = o ? o->objectGeneration() : 0;
    }

  protected:
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;  // 0 never names a live object
};

// A non-owning reference to an entity or component that knows when its target is gone. get() yields
// null then; operator-> yields a fresh discard object (deadTarget), so a missing scene reference reads
// as a default. Writing through it is a mistake: development builds stop there, naming the type
// (lifetime_test: AWriteThroughADeadHandleStopsNamingItsType); release builds let it do nothing.
template <class T>
class Handle : public HandleBase {
  public:
    Handle() = default;
    Handle(T* p) { assign(p); }  // NOLINT: handles convert from raw pointers like references do
    template <class U>
    Handle(const Handle<U>& o) {  // NOLINT: a handle to a derived class converts to one to its base
        assign(static_cast<T*>(o.get()));
    }

    // The target, or null when empty or gone.
    T* get() const { return static_cast<T*>(object()); }
    // The target, or a discard object when empty or gone (never null).
    T* operator->() const {
        T* p = get();
        return p ? p : detail::deadTarget<T>();
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Handle& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
};

}  // namespace vel

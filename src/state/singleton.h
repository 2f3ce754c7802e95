// The find-or-create accessor behind each singleton component's Instance().
#pragma once

#include "runtime/engine.h"

namespace vel {

// 1. the cached component while it exists; 2. else the first active one in the loaded scene;
// 3. else a new entity named `entityName` with a new, unconfigured component. Never empty.
template <class T>
T& findOrCreateInstance(Handle<T>& cache, const char* entityName) {
    if (T* t = cache.get()) return *t;
    cache = engine().template findComponent<T>();
    if (!cache) {
        if (!engine().scene()) return *detail::discard<T>();  // between scenes: nothing to attach to
        Entity* e = engine().createEntity(entityName);
        cache = e->addComponent<T>();
    }
    return *cache.get();
}

}  // namespace vel

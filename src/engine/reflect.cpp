/*
 * Runs and finds actions that a describe function reports, and keeps a table from class names to
 * statics descriptions.
 */
#include "engine/reflect.h"

namespace vel {
namespace {
// Built on first use, so registration works even during static initialisation of other source
// files.
std::vector<std::pair<std::string, StaticsDescription>>& statics() {
    static std::vector<std::pair<std::string, StaticsDescription>> s;
    return s;
}
}  // namespace

// True means `fn` holds one of the two function kinds, even an empty one, which is not called.
// `arg` is ignored by the plain kind.
bool runAction(const ActionFn& fn, int32_t arg) {
    if (auto* plain = std::get_if<std::function<void()>>(&fn)) {
        if (*plain) (*plain)();
        return true;
    }
    if (auto* withInt = std::get_if<std::function<void(int32_t)>>(&fn)) {
        if (*withInt) (*withInt)(arg);
        return true;
    }
    return false;
}

ActionFn findAction(const std::function<void(Describer&)>& describe, std::string_view name) {
    struct Finder : Describer {
        std::string_view name;
        ActionFn found;
        void onAction(const ActionRef& a) override {
            // Index 0 stands for nothing found yet, so the first action of that name wins.
            if (found.index() == 0 && name == a.name) found = a.fn;
        }
    } finder;
    finder.name = name;
    describe(finder);
    return std::move(finder.found);
}

void registerStatics(const char* className, StaticsDescription describe) {
    for (auto& [name, fn] : statics())
        if (name == className) {
            // Registering a name again replaces its description, keeping names unique.
            fn = describe;
            return;
        }
    statics().emplace_back(className, describe);
}

StaticsDescription findStatics(const std::string& className) {
    for (auto& [name, fn] : statics())
        if (name == className) return fn;
    return nullptr;
}

const std::vector<std::pair<std::string, StaticsDescription>>& allStatics() {
    return statics();
}

}  // namespace vel

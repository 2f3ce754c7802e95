/*
 * Maps class names to functions that describe their statics, in one process-wide list searched
 * from front to back. Registering a name again replaces its function, and an unknown name gives
 * null.
 */
#include "platform/reflect.h"

namespace vel {
namespace {
// Built on first use, so registration also works during static initialisation.
std::vector<std::pair<std::string, StaticsDescription>>& statics() {
    static std::vector<std::pair<std::string, StaticsDescription>> s;
    return s;
}
}  // namespace

void registerStatics(const char* className, StaticsDescription describe) {
    for (auto& [name, fn] : statics())
        if (name == className) {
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

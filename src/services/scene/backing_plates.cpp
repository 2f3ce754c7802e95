#include "services/scene/backing_plates.h"

#include <algorithm>

#include "engine/entity.h"

namespace vel {

namespace {

// Characters of a UTF-8 text (continuation bytes do not count).
int glyphs(const std::string& s) {
    return static_cast<int>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

void BackingPlates::Update() {
    for (Plate& p : plates) {
        Image* img = p.plate.get();
        if (!img) continue;
        const Entity* backs = p.backs.get();
        bool on = backs && backs->activeInHierarchy();
        if (const Text* t = p.label.get()) {
            on = on && t->enabled && !t->text.empty();
            // Bold digits and capitals run at about 0.62 of the font size.
            const float w = 0.62f * static_cast<float>(t->fontSize) * static_cast<float>(glyphs(t->text));
            img->entity().rect.sizeDelta.x = std::max(p.minWidth, w + p.padding);
        }
        if (img->entity().activeSelf() != on) img->entity().setActive(on);
    }
}

void BackingPlates::describe(Describer& d) {
    (void)d;  // the plates are scene wiring only
}

}  // namespace vel

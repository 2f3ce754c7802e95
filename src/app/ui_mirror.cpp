/*
 * Walks the scene's UI and turns what a player can reach into a flat list, which is then written
 * as JSON or searched for a control to press. The visitor adds controls and texts as the walker
 * meets them and drops earlier ones once something later covers their middle, so the result
 * depends on nodes coming in draw order. Nothing is kept between calls: every question about the
 * mirror walks the scene again, and the entity pointers in the items are good only while those
 * entities live.
 */
#include "app/ui_mirror.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string_view>

#include "app/script_syntax.h"
#include "engine/entity.h"
#include "engine/scene.h"
#include "runtime/engine.h"
#include "services/scene/render.h"
#include "services/scene/ui.h"
#include "services/scene/ui_pointer.h"

namespace vel {

namespace {

constexpr Rect kCanvas{0, 0, 1080, 1920};
// Texts fainter than this are not there for the eye (a fade's start or end).
constexpr float kVisibleAlpha = 0.05f;

// Names for the controls that show an icon and no text.
struct IconLabel {
    std::string_view id;
    std::string_view label;
};
constexpr IconLabel kIconLabels[] = {
    {"PauseButton", "PAUSE"},         {"soundToggleImage", "SOUND"},
    {"soundImage", "SOUND"},          {"LeftButton", "STEER LEFT"},
    {"RightButton", "STEER RIGHT"},   {"TutorialToggle", "SHOW TUTORIAL"},
    {"dismissCloudButton", "CLOSE"},  {"reducedMotionToggle", "REDUCE MOTION"},
    {"vibrationToggle", "VIBRATION"},
};

// An icon control not in the table: the words of its name ("GarageBackButton": "GARAGE BACK").
std::string wordsOf(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // A space goes before every capital but the first character, so a run of capitals comes
        // apart: "FPSButton" becomes "F P S BUTTON", and then "F P S" once the last word is cut.
        if (std::isupper(c) && i > 0 && !out.empty() && out.back() != ' ') out += ' ';
        out += static_cast<char>(std::toupper(c));
    }
    // Only a last word goes. A name that is just "Button" has no space before it and stays
    // "BUTTON".
    if (const size_t at = out.rfind(" BUTTON"); at != std::string::npos && at + 7 == out.size())
        out.erase(at);
    return out;
}

// A control that is not interactable still counts, and is listed with `enabled` false. When an
// entity has both components, the Button alone decides.
bool isControl(const Entity& e) {
    if (const auto* b = e.getComponent<Button>()) return b->enabled;
    if (const auto* t = e.getComponent<Toggle>()) return t->enabled;
    return false;
}

// Whether `e` takes the touches that land on it (the same rule as the UI's hit test).
bool takesTouches(const Entity& e) {
    if (e.getComponent<Button>() || e.getComponent<Toggle>()) return true;
    const auto* img = e.getComponent<Image>();
    return img && img->raycastTarget && img->enabled;
}

const Text* shownText(const Entity& e) {
    const auto* t = e.getComponent<Text>();
    if (!t || !t->enabled || t->text.empty() || t->color.a < kVisibleAlpha) return nullptr;
    return t;
}

// Strict: an entity is not its own ancestor, and a null `of` gives false.
bool isAncestor(const Entity* a, const Entity* of) {
    for (const Entity* p = of ? of->parent() : nullptr; p; p = p->parent())
        if (p == a) return true;
    return false;
}

std::string controlLabel(const Entity& e) {
    std::string label;
    // Only direct, active children are read, joined in child order: texts "BUY" and "50" give "BUY
    // 50". The icon table and the entity's name are used only when no child shows a text.
    for (const Entity* c : e.children()) {
        if (!c->activeSelf()) continue;
        if (const Text* t = shownText(*c)) {
            if (!label.empty()) label += ' ';
            label += t->text;
        }
    }
    if (!label.empty()) return label;
    for (const IconLabel& l : kIconLabels)
        if (l.id == e.name) return std::string(l.label);
    return wordsOf(e.name);
}

class MirrorVisitor : public UiVisitor {
  public:
    struct Found {
        MirrorItem item;
        Vec2 middle;
    };
    std::vector<Found> found;

    bool enter(const UiNode& n) override {
        const Entity& e = *n.entity;
        // Only the part left after clipping can cover anything: a panel scrolled out of its view
        // hides nothing.
        const Rect shown = intersect(n.rect, intersect(n.clip, kCanvas));
        // What takes touches covers what was drawn before it, but not the control it belongs to.
        if (takesTouches(e) && shown.width > 0 && shown.height > 0) {
            // Runs before this node is added and before its own middle is checked, so a panel
            // centred off the canvas still hides what its visible part covers. An icon inside a
            // button leaves the button listed, because the button is its ancestor; a later sibling
            // over the same spot removes it.
            found.erase(std::remove_if(found.begin(), found.end(),
                                       [&](const Found& f) {
                                           return shown.contains(f.middle) &&
                                                  !isAncestor(f.item.entity, &e) && f.item.entity != &e;
                                       }),
                        found.end());
        }
        // The middle comes from the unclipped rectangle: at y 1800 and height 200 it is 1900,
        // inside the canvas; at y 1850 it is 1950 and the item is left out.
        const Vec2 middle{n.rect.x + n.rect.width / 2, n.rect.y + n.rect.height / 2};
        if (!n.clip.contains(middle) || !kCanvas.contains(middle)) return true;
        Entity* self = n.entity;
        if (isControl(e)) {
            MirrorItem it;
            it.entity = self;
            it.id = e.name;
            it.label = controlLabel(e);
            if (const auto* b = e.getComponent<Button>()) {
                it.kind = MirrorItem::Kind::Button;
                it.enabled = b->interactable;
                // The sound control shows its state by its icon.
                if (const auto* img = e.getComponent<Image>();
                    img && img->sprite &&
                    (img->sprite->name == "soundOn" || img->sprite->name == "soundOff")) {
                    it.kind = MirrorItem::Kind::Switch;
                    it.on = img->sprite->name == "soundOn";
                }
            } else if (const auto* t = e.getComponent<Toggle>()) {
                it.kind = MirrorItem::Kind::Switch;
                it.enabled = t->interactable;
                it.on = t->isOn;
            }
            found.push_back({std::move(it), middle});
        } else if (const Text* t = shownText(e); t && !(e.parent() && isControl(*e.parent()))) {
            // Only the direct parent is checked, matching controlLabel(), which reads direct
            // children. A text deeper inside a control is an item of its own.
            MirrorItem it;
            it.entity = self;
            it.id = e.name;
            it.label = t->text;
            found.push_back({std::move(it), middle});
        }
        return true;
    }
};

const char* kindName(MirrorItem::Kind k) {
    switch (k) {
        case MirrorItem::Kind::Button:
            return "button";
        case MirrorItem::Kind::Switch:
            return "switch";
        case MirrorItem::Kind::Text:
            break;
    }
    return "text";
}

}  // namespace

std::vector<MirrorItem> mirrorItems(const Scene* scene) {
    std::vector<MirrorItem> items;
    if (!scene) return items;
    MirrorVisitor v;
    UiWalker walker;
    walker.walk(*scene, v);
    std::map<std::string, int> seen;
    items.reserve(v.found.size());
    for (MirrorVisitor::Found& f : v.found) {
        // Counted after covered items are gone, in walk order: three of "Row" become "Row",
        // "Row#2" and "Row#3". If the first is covered later, the others move up, so a numbered id
        // holds only for the screen it was read from.
        const int n = ++seen[f.item.id];
        if (n > 1) {
            f.item.id.push_back('#');
            f.item.id.append(std::to_string(n));
        }
        items.push_back(std::move(f.item));
    }
    return items;
}

std::string mirrorJson(const Scene* scene) {
    std::string out = "{\"scene\": ";
    out += scene ? jsonString(scene->name()) : std::string("null");
    out += ", \"items\": [";
    bool first = true;
    for (const MirrorItem& it : mirrorItems(scene)) {
        out += first ? "" : ", ";
        first = false;
        // jsonString() brings its own quotes; the kind is a fixed word and is quoted by hand.
        out += "{\"id\": " + jsonString(it.id) + ", \"kind\": \"" + kindName(it.kind) +
               "\", \"label\": " + jsonString(it.label);
        if (it.kind != MirrorItem::Kind::Text)
            out += std::string(", \"enabled\": ") + (it.enabled ? "true" : "false");
        if (it.kind == MirrorItem::Kind::Switch)
            out += std::string(", \"on\": ") + (it.on ? "true" : "false");
        out += "}";
    }
    out += "]}";
    return out;
}

bool pressMirrored(Engine& engine, const std::string& id) {
    // The list is built afresh, so the id is matched against the screen as it is now.
    for (const MirrorItem& it : mirrorItems(engine.scene())) {
        if (it.id != id) continue;
        if (it.kind == MirrorItem::Kind::Text || !it.enabled) return false;
        // A refused press ends here, with no release sent.
        if (!engine.pointer.downOn(*it.entity)) return false;
        engine.pointer.upOn(*it.entity, true);
        return true;
    }
    return false;
}

bool answerMirror(Engine& engine, const std::string& what, std::string& answer) {
    if (what == "mirror") {
        answer = mirrorJson(engine.scene());
        return true;
    }
    if (what.rfind("press ", 0) == 0) {
        // The id is everything after the six characters of "press ". A failed press still returns
        // true, since the question was understood; `answer` carries the outcome.
        answer = pressMirrored(engine, what.substr(6)) ? "true" : "false";
        return true;
    }
    return false;
}

}  // namespace vel

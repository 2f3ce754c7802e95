// What a screen reader can read of the game: the controls and texts of the scene's UI that a player
// sees and can reach now, in the order they are drawn, each with a stable id, and a control pressed by
// that id the way a finger presses it. The browser page keeps a copy of them as elements of its own.
#pragma once

#include <string>
#include <vector>

namespace vel {

class Engine;
class Entity;
class Scene;

struct MirrorItem {
    enum class Kind { Button, Switch, Text };
    Kind kind = Kind::Text;
    // The entity's name, with "#2", "#3", ... after the first when several visible items share one.
    std::string id;
    // What the item says: a text's own words, a control's label (its text, or a name for an icon).
    std::string label;
    bool enabled = true;  // controls only: interactable
    bool on = false;      // switches only: the switch (or the sound) is on
    Entity* entity = nullptr;
};

// The items a player can see and reach now: controls whose middle a touch reaches (nothing drawn over
// it takes the touch, no scroll view clips it away), and the non-empty, visible texts not covered by
// something that takes touches (a dimmed panel over the menu hides the menu from the reader too). A
// control's own label is part of the control, not a text of its own.
std::vector<MirrorItem> mirrorItems(const Scene* scene);

// The items as JSON: {"scene": NAME, "items": [{"id", "kind" (button, switch or text), "label",
// "enabled" (controls), "on" (switches)}, ...]}.
std::string mirrorJson(const Scene* scene);

// Presses the item `id` of mirrorItems() as a finger does (down and up on it: its press, release and
// click actions, a toggle flipped); false when no such control is there now or it is not interactable.
bool pressMirrored(Engine& engine, const std::string& id);

// The page's questions about the mirror: "mirror" (mirrorJson) and "press ID" ("true" or "false").
// False for any other question.
bool answerMirror(Engine& engine, const std::string& what, std::string& answer);

}  // namespace vel

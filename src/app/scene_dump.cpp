/*
 * Builds JSON text by appending to one string that is handed down by reference. Fields come from
 * describeJson, while braces, commas and indentation are laid out here by hand. writeEntity is the
 * recursive core: dumpScene starts it at the roots, dumpEntity at the entity it is given, and it
 * calls itself for children. A `first` flag in the list loops picks the separator and tells
 * whether the closing bracket needs its own line.
 */
#include "app/scene_dump.h"

#include "app/reflection_access.h"
#include "app/script_syntax.h"
#include "engine/entity.h"
#include "engine/scene.h"
#include "services/scene/ui.h"
#include "services/store/store.h"

namespace vel {

namespace {

std::string indent(int depth) {
    return std::string(static_cast<size_t>(depth) * 2, ' ');
}

std::string vec(Vec2 v) {
    std::string r;
    // The parts are views of temporaries that live until this statement ends, long enough because
    // appendAll copies them during the call.
    appendAll(r, {"[", jsonReal(v.x), ", ", jsonReal(v.y), "]"});
    return r;
}

void writeComponent(Component& c, std::string& out) {
    const JsonDescription json = describeJson(Described{&c});
    out += "{\"type\": " + jsonString(c.typeName());
    // Written only when false, so a component without "enabled" is on.
    if (!c.enabled) out += ", \"enabled\": false";
    // The fields arrive as finished JSON members and go in unquoted; action names are plain text
    // and are quoted below.
    out += ", \"fields\": {" + json.fields + "}";
    if (!json.actions.empty()) {
        out += ", \"actions\": [";
        for (size_t i = 0; i < json.actions.size(); ++i) out += (i ? ", " : "") + jsonString(json.actions[i]);
        out += "]";
    }
    out += "}";
}

void writeEntity(const Entity& e, int depth, std::string& out) {
    const std::string in = indent(depth + 1);
    out += "{\n";
    out += in + "\"name\": " + jsonString(e.name) + ",\n";
    out += in + "\"tag\": " + jsonString(e.tag) + ",\n";
    out += in + "\"active\": " + (e.activeSelf() ? "true" : "false") + ",\n";
    out += in + "\"visible\": " + (e.activeInHierarchy() ? "true" : "false") + ",\n";
    out += in + "\"position\": [" + jsonReal(e.position.x) + ", " + jsonReal(e.position.y) + ", " +
           jsonReal(e.position.z) + "],\n";
    out += in + "\"rotation\": " + jsonReal(e.rotation) + ",\n";
    if (canvasOf(e)) {
        const RectTransform& r = e.rect;
        out += in + "\"anchors\": [" + jsonReal(r.anchorMin.x) + ", " + jsonReal(r.anchorMin.y) + ", " +
               jsonReal(r.anchorMax.x) + ", " + jsonReal(r.anchorMax.y) + "],\n";
        out += in + "\"anchoredPosition\": " + vec(r.anchoredPosition) + ",\n";
        out += in + "\"sizeDelta\": " + vec(r.sizeDelta) + ",\n";
    }
    out += in + "\"components\": [";
    bool first = true;
    for (auto& c : e.components()) {
        // Skipped before the separator is written, so a destroyed component leaves no stray comma.
        if (c->destroyed()) continue;
        out += first ? "\n" : ",\n";
        first = false;
        out += in + "  ";
        writeComponent(*c, out);
    }
    // With nothing printed the list closes at once as "[]".
    out += first ? "],\n" : "\n" + in + "],\n";
    out += in + "\"children\": [";
    first = true;
    for (const Entity* ch : e.children()) {
        if (ch->destroyPending()) continue;
        out += first ? "\n" : ",\n";
        first = false;
        // Two levels deeper, one for the "children" list and one for its items: at depth 0 a
        // child's brace stands after four spaces.
        out += indent(depth + 2);
        writeEntity(*ch, depth + 2, out);
    }
    out += first ? "]\n" : "\n" + in + "]\n";
    out += indent(depth) + "}";
}

}  // namespace

std::string dumpStore(const Store& store) {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : store.entries()) {
        out += first ? "\n  " : ",\n  ";
        first = false;
        out += jsonString(key) + ": " + std::to_string(value);
    }
    out += first ? "}" : "\n}";
    return out;
}

std::string dumpScene(const Scene* scene) {
    if (!scene) return "{\"scene\": null, \"entities\": []}";
    std::string out = "{\n  \"scene\": " + jsonString(scene->name()) + ",\n  \"entities\": [";
    bool first = true;
    for (const Entity* e : scene->entities()) {
        // Children are printed by their parent's writeEntity call, so taking them here would print
        // them twice. A root waiting for destruction takes its whole subtree out of the dump.
        if (e->parent() || e->destroyPending()) continue;
        out += first ? "\n    " : ",\n    ";
        first = false;
        writeEntity(*e, 2, out);
    }
    out += first ? "]\n}" : "\n  ]\n}";
    return out;
}

std::string dumpEntity(const Entity& e) {
    std::string out;
    writeEntity(e, 0, out);
    return out;
}

std::string dumpStatics(const std::string& className, StaticsDescription describe) {
    const JsonDescription json = describeJson(Described{nullptr, describe});
    std::string r;
    appendAll(r, {"{", jsonString(className), ": {", json.fields, "}}"});
    return r;
}

}  // namespace vel

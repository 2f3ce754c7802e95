// Scenario commands that work on the scene's objects (actions, fields, showing, spawning, placing) and
// the ones that print (dumps, echo).
#include "app/scenario_command.h"
#include "app/scene_dump.h"
#include "engine/engine.h"
#include "engine/entity.h"
#include "engine/scene.h"

namespace vel {

namespace {

// Finds entities, fields, actions and templates by the name in a step and acts on them, or prints
// state as text. The parsers settle only the form of the words; whether a name exists is known
// when the step runs, and a failed lookup then ends the step. Changes go to the loaded scene or to
// statics, while the printing commands write to r.out() and end with a newline. The two groups sit
// in separate tables with an accessor each.
void runCall(Runner& r, const Step& s) {
    // The name is split at its first dot, so the run function relies on the COMPONENT.ACTION form
    // the parser asked for. Without a dot both parts would be the whole name, as npos + 1 wraps to
    // 0.
    const size_t dot = s.name.find('.');
    const std::string cls = s.name.substr(0, dot), action = s.name.substr(dot + 1);
    // The scene may be null here; it is looked at again only after a failed lookup, to choose the
    // message.
    Described d = findDescribed(r.scene(), cls);
    if (!d) return r.fail(s, r.scene() ? "no component or statics " + quoteText(cls) : "no scene is loaded");
    const ActionFn fn = findAction(d, action);
    if (std::holds_alternative<std::monostate>(fn))
        return r.fail(s, cls + " has no action " + quoteText(action));
    // Only a surplus argument is refused. An action that takes a number but got no ARG still runs,
    // with the step's integer.
    if (s.flag && !std::holds_alternative<std::function<void(int32_t)>>(fn))
        return r.fail(s, cls + "." + action + " takes no argument");
    runAction(fn, static_cast<int32_t>(s.integer));
}

void runSet(Runner& r, const Step& s) {
    Described d;
    FieldPath path;
    if (!r.field(s, s.name, d, path)) return;
    std::string err;
    // Whether the value suits the field can only be told here, once d and path say which field it
    // is.
    if (!writeField(d, path, s.value, r.fieldContext(), err)) r.fail(s, err);
}

void runSpawn(Runner& r, const Step& s) {
    Scene* scene = r.scene();
    if (!scene) return r.fail(s, "no scene is loaded");
    TemplateRef t = nullptr;
    const size_t dot = s.name.find('.');
    // A dot means a field that holds the template; a plain name is looked up among those the scene
    // registered.
    if (dot == std::string::npos) {
        t = scene->findTemplate(s.name);
        if (!t) return r.fail(s, "the scene has no template " + quoteText(s.name));
    } else {
        Described d;
        FieldPath path;
        if (!r.field(s, s.name, d, path)) return;
        std::string err;
        if (!templateField(d, path, t, err)) return r.fail(s, err);
        // A field of the right kind may still be empty, which templateField reports as success
        // with a null t.
        if (!t) return r.fail(s, s.name + " holds no template");
    }
    Vec2 at;
    std::string err;
    if (!r.worldPoint(s.position, at, err)) return r.fail(s, err);
    // The parser leaves numbers empty when no ROTATION was given.
    const float rotation = s.numbers.empty() ? 0.0f : static_cast<float>(s.numbers[0]);
    if (!scene->instantiate(t, Vec3{at.x, at.y, 0}, rotation)) r.fail(s, "the template built nothing");
}

void runPlace(Runner& r, const Step& s) {
    Entity* e = r.entity(s, s.name);
    if (!e) return;
    Vec2 at;
    std::string err;
    if (!r.worldPoint(s.position, at, err)) return r.fail(s, err);
    e->place({at.x, at.y, e->position.z});
}

void dumpObject(Runner& r, const Step& s) {
    ObjectTarget t;
    std::string err;
    // Entities come first, so one with the same name as a statics class hides it. resolve hands
    // its error back instead of failing the step, which leaves room to try the statics before
    // reporting it.
    if (r.resolve(s.name, t, err)) {
        r.out() << dumpEntity(*t.entity) << '\n';
        return;
    }
    if (StaticsDescription d = findStatics(s.name)) {
        r.out() << dumpStatics(s.name, d) << '\n';
        return;
    }
    r.fail(s, err);
}

const Command kObjects[] = {
    {"call", "COMPONENT.ACTION [ARG]", "runs a public action of the scene's component (ARG: a whole number)",
     [](Step& s, const Args& a, std::string& e) {
         if (!arg::count(s, a, 1, 2, e) || !arg::dotted(a[0], s.name, e, "COMPONENT.ACTION")) return false;
         // The flag records that ARG was given, since the integer alone could not tell a typed 0
         // from none.
         s.flag = a.size() == 2;
         return !s.flag || arg::int32(a[1], s.integer, e);
     },
     runCall, false},
    {"set", "COMPONENT.FIELD VALUE...",
     "sets a field as the scene editor would (also GameData.FIELD); values as for expect value",
     arg::fieldValue, runSet, false},
    {"show", "OBJ", "shows an entity (setActive true)", arg::object,
     [](Runner& r, const Step& s) {
         if (Entity* e = r.entity(s, s.name)) e->setActive(true);
     },
     false},
    {"hide", "OBJ", "hides an entity (setActive false)", arg::object,
     [](Runner& r, const Step& s) {
         if (Entity* e = r.entity(s, s.name)) e->setActive(false);
     },
     false},
    {"spawn", "TEMPLATE X Y [ROTATION]",
     "spawns a template the scene registered, or the one a field holds (COMPONENT.FIELD or "
     "COMPONENT.FIELD[I]), at a world position (rotation in degrees, default 0)",
     [](Step& s, const Args& a, std::string& e) {
         // This is a rough limit that makes the first three words present; the exact count has to
         // wait until the position's length is known.
         if (!arg::count(s, a, 3, 5, e)) return false;
         if (a[0].text.find('.') != std::string::npos) {
             if (!arg::field(a[0], s.name, e)) return false;
         } else if (!arg::name(a[0], s.name, e, "a template")) {
             return false;
         }
         size_t used = 0;
         if (!arg::position(a, 1, false, s.position, used, e) || !arg::count(s, a, 1 + used, 2 + used, e))
             return false;
         s.numbers.clear();
         // "spawn car 1 2 90" has four words and used is 2, so the rotation is a[3]. Without it
         // the cleared list stays empty, which runSpawn reads as 0 degrees.
         if (a.size() == 2 + used) {
             s.numbers.resize(1);
             return arg::real(a[1 + used], s.numbers[0], e, "a rotation in degrees");
         }
         return true;
     },
     runSpawn, false},
    {"place", "OBJ X Y", "moves an entity to a world position (z kept)",
     [](Step& s, const Args& a, std::string& e) { return arg::objectAt(s, a, false, e); }, runPlace, false},
};

const Command kOutput[] = {
    {"dump store", "", "prints the store as JSON (sorted keys)", arg::nothing,
     [](Runner& r, const Step&) { r.out() << dumpStore(r.engine.store) << '\n'; }, false},
    {"dump scene", "", "prints the scene as JSON (entities, components and their fields)", arg::nothing,
     [](Runner& r, const Step&) { r.out() << dumpScene(r.scene()) << '\n'; }, false},
    {"dump", "OBJ", "prints one entity (or statics class, e.g. GameData) as JSON", arg::object, dumpObject,
     false},
    {"echo", "TEXT...", "prints the text",
     [](Step& s, const Args& a, std::string&) {
         // Words are joined by single spaces, and the loop appends, so it counts on a name that
         // starts empty. No words at all print an empty line.
         for (size_t i = 0; i < a.size(); ++i) s.name += (i ? " " : "") + a[i].text;
         return true;
     },
     [](Runner& r, const Step& s) { r.out() << s.name << '\n'; }, false},
};

}  // namespace

std::span<const Command> objectCommands() {
    return kObjects;
}

std::span<const Command> outputCommands() {
    return kOutput;
}

}  // namespace vel

// Scenes, scene assembly and entity templates.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/entity.h"

namespace vel {

class Scene;

// A named factory registered by a scene: builds an entity tree (not yet awake) in the scene.
struct EntityTemplate {
    std::string name;
    std::function<Entity*(Scene&)> build;
};

class Scene {
  public:
    explicit Scene(std::string name);
    // Tears every component down (OnDisable, OnDestroy), then frees the entities. Entities its teardown
    // creates in it are freed with it, their components never woken (lifetime_test:
    // EntitiesCreatedInASceneDuringItsTeardownAreFreedWithItUnwoken).
    ~Scene();

    const std::string& name() const { return name_; }

    // Creates an entity (active, at the origin) in this scene, optionally under `parent`.
    Entity* createEntity(const std::string& name, Entity* parent = nullptr);
    // First live entity with this exact name, or null.
    Entity* find(const std::string& name) const;
    // All live entities in creation order (destroyed ones stay until the end of the frame).
    const std::vector<Entity*>& entities() const { return order_; }

    // Registers a template owned by this scene; the result stays valid while the scene lives.
    TemplateRef addTemplate(const std::string& name, std::function<Entity*(Scene&)> build);
    // A template registered under `name` (for scripts); null when none.
    TemplateRef findTemplate(const std::string& name) const;
    // Makes a name refer to an existing template (a second name for scripts).
    void aliasTemplate(const std::string& name, TemplateRef t);
    const std::map<std::string, TemplateRef>& templateNames() const { return named_; }

    // Spawns a copy of `t` at `position` with `rotation` (degrees); null template spawns nothing.
    Entity* instantiate(TemplateRef t, Vec3 position, float rotation);

    // Runs Awake/OnEnable of every component added since the last call (on active entities).
    void awakePending();
    // Marks the scene as wrongly built (the first reason is kept): the engine refuses to load it.
    void refuse(std::string why) {
        if (refusal_.empty()) refusal_ = std::move(why);
    }
    const std::string& refusal() const { return refusal_; }
    bool assembling() const { return assembling_ > 0; }
    // Every component of the scene in creation order, destroyed ones included until the end of the frame.
    const std::vector<Component*>& components() const { return components_; }

  private:
    // Entities add their components here; the engine runs frames and destroys over these lists and
    // moves entities that survive a scene load.
    friend class Entity;
    friend class Engine;
    friend class SceneAssembly;
    std::vector<std::unique_ptr<Entity>> owned_;
    std::vector<Entity*> order_;
    std::vector<Component*> components_;  // creation order
    std::vector<Component*> behaviours_;  // the ones of them that take part in Start/Update, in that order
    std::vector<Component*> pendingAwake_;
    int assembling_ = 0;
    void adopt(std::unique_ptr<Entity> e);
    std::unique_ptr<Entity> release(Entity* e);
    std::string name_;
    std::string refusal_;
    std::vector<std::unique_ptr<EntityTemplate>> templates_;
    std::map<std::string, TemplateRef> named_;
};

// RAII guard: components added while it lives wake up together when the outermost guard ends.
class SceneAssembly {
  public:
    explicit SceneAssembly(Scene& s) : s_(s) { ++s_.assembling_; }
    ~SceneAssembly() {
        if (--s_.assembling_ == 0) s_.awakePending();
    }
    SceneAssembly(const SceneAssembly&) = delete;
    SceneAssembly& operator=(const SceneAssembly&) = delete;

  private:
    Scene& s_;
};

// Scene builders by name ("splash", "mainmenu", "game").
using SceneBuilder = std::function<void(Scene&)>;
void registerScene(const std::string& name, SceneBuilder build);
const SceneBuilder* findSceneBuilder(const std::string& name);

}  // namespace vel

// Scene pieces shared by several scenes.
#pragma once

#include "engine/scene.h"

namespace vel {

class AudioManager;
class Entity;
class MenuUIManager;

// The scene's AudioManager with its 18 sound sources, each on a child entity named like its field.
AudioManager* buildAudioManager(Scene& s);
// The background-music entity (the first one of the process survives every scene load).
Entity* buildMusic(Scene& s);

// Registers "splash", "mainmenu" and "game" (idempotent).
void registerAllScenes();

// Scene assembly functions, one per scene file.
void buildSplashScene(Scene& s);
void buildMainMenuScene(Scene& s);
void buildGameScene(Scene& s);
// The two halves of the scene "game": the driving world, and the HUD that refers into it.
void buildGameWorld(Scene& s);
void buildGameHud(Scene& s);
// The run's presentation effects (shake, flash, spark, score pops, the start countdown).
void buildGameEffects(Scene& s);
// Hands the world the HUD objects it refers to (run after both halves are built).
void linkGameWorld(Scene& s);
// The daily road's ghost and game-over lines (only in a daily run; after the HUD).
void buildDailyRun(Scene& s);
// The menu's run screen and day's board (scenes/run_screen.cpp).
void buildRunScreen(Scene& s, Entity* root, MenuUIManager* menu);

}  // namespace vel

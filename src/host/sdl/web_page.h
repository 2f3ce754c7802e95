// The browser build's link to its page (web/page.js): device motion as the tilt, the page's safe area,
// the save folder written through to IndexedDB after every save, the wake lock while the game keeps the
// screen on, the browser's Back as the back key, and the page told when the game shows its first frame
// or ends. Everything here does nothing outside the browser build.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "host/sdl/letterbox.h"
#include "services/device/screen.h"

namespace vel {
class Engine;
}

namespace vel::sdl {

class SdlInput;

// Tilt in g as the game reads it (gravity pointing down the screen of a phone held upright in
// portrait: x < 0 when the phone leans left) from a device-motion reading of accelerationIncludingGravity
// in m/s^2. Browsers following the W3C axes report the push against gravity (+9.8 on y when upright),
// so the game's value is the reading negated; iOS reports the opposite signs (`iosSigns`).
Vec3 tiltFromDeviceMotion(double x, double y, double z, bool iosSigns);

// The canvas area free for content (canvas units, origin lower-left, as Screen::safeArea) when the
// page's edges covered by notches and bars are `top`, `right`, `bottom`, `left` CSS pixels of a canvas
// element `cssW` x `cssH` CSS pixels large, letterboxed like the picture.
Rect safeAreaFromInsets(float cssW, float cssH, float top, float right, float bottom, float left);

namespace web {

// Starts listening to the page: device motion into `input`, the exported page hooks on `engine`.
void attach(Engine& engine, SdlInput& input);
// After every step: saves that reached the folder are synced to IndexedDB, the safe area and the
// wake lock follow the page and the game, the page learns of the first frame (once `shown`: a frame
// has been presented).
void afterStep(Engine& engine, bool shown);
// Sprites decoded by the browser, away from the page's thread (the game's own decoder would hold the
// page up for each image). decodeImage() answers for the file at `path` in the game's file system:
// kImageReady with its size once decoded, kImageDecoding while the browser works on it (it starts the
// decoding the first time), kImageUnavailable when the browser cannot decode it or has no such
// decoder (the game's decoder then reads it, and reports it); `opaque` says whether the file has no
// transparency at all (from its header). uploadImage() puts the decoded pixels, unpremultiplied, into
// the texture bound now, and lets the browser's copy go.
enum ImageState { kImageUnavailable = -1, kImageDecoding = 0, kImageReady = 1 };
ImageState decodeImage(const std::string& path, int& width, int& height, bool& opaque);
bool uploadImage(const std::string& path);
// Starts decoding every file in `paths` in the background, so that they are ready when first drawn.
void prefetchImages(const std::vector<std::string>& paths);
// The names of the PNG and WebP files in `folder` of the game's file system, in the order the folder
// lists them (read by the page at once: walking it from the game takes one call per file).
std::vector<std::string> imageFiles(const std::string& folder);
// The page's canvas has no WebGL (the game cannot draw): the page says so.
void noGraphics();
// The loop ended (the game quit): the last save is synced and the page says the game has closed.
void closed(Engine& engine);
// Hands `text` to the page: the share sheet on a phone, the clipboard elsewhere. Pending until the page
// settles it; kFailed when the page can do neither.
ShareOutcome share(const std::string& text);
// How far the replay of the run the page was opened with is (0 to 100; -1 once done): the page shows it
// in its loading line.
void verifyProgress(int percent);
// Opens a run's code anew: the save is written, and the page reloads itself with the code in its address
// (one engine runs at a time, and a code is verified before the game's session opens). pasteRun() asks the
// browser for the clipboard's text first.
bool openRun(const std::string& code);
bool pasteRun();
// What the page may read of the running game (velmora_web_inspect: "store", "scene", "entity NAME",
// "safearea", "mirror"; "spawn NAME X Y" makes a template of the scene there and answers true), as JSON; set
// by the player, which knows how the game describes itself. The "mirror" (the screen's controls and texts)
// goes to the page by itself whenever it changes, and the page presses its controls through velmora_web_press
// ("press ID" here).
void setInspector(std::function<std::string(const std::string& what)> inspector);

}  // namespace web

}  // namespace vel::sdl

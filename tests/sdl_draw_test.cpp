// The SDL host's drawing, checked pixel by pixel with SDL's software renderer on a surface: letterboxing,
// world sprites through the camera, the scrolling texture, UI images with fill and press feedback,
// scroll-view clipping, texts with shadows and the ad placeholder.
#ifdef VELMORA_HAVE_SDL

#include "host/sdl/sdl_draw.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/entity.h"
#include "runtime/engine.h"
#include "services/scene/render.h"
#include "services/scene/ui.h"

namespace vel {
namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Rgb& c) {
    return o << "(" << c.r << "," << c.g << "," << c.b << ")";
}
bool near(Rgb a, Rgb b, int tol = 3) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

// Run twice: copies baked (as with the software renderer) and direct (as with a GPU renderer).
struct DrawFixture : ::testing::TestWithParam<sdl::Drawer::Baking> {
    Engine engine;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<sdl::Drawer> drawer;
    Entity* canvas = nullptr;

    void SetUp() override { open(1080, 1920); }
    void open(int w, int h) {
        drawer.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        drawer = std::make_unique<sdl::Drawer>(renderer, GetParam());
        registerScene("test_draw", [this](Scene& s) {
            canvas = s.createEntity("Canvas");
            canvas->addComponent<Canvas>();
        });
        engine.loadSceneNow("test_draw");
    }
    void TearDown() override {
        drawer.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    Scene& scene() { return *engine.scene(); }
    void draw() {
        drawer->draw(engine, surface->w, surface->h);
        SDL_RenderFlush(renderer);
    }
    // The pixel at canvas point (x, y) (origin lower-left), on the full-size surface.
    Rgb at(float x, float y) const {
        const Vec2 p = drawer->letterbox().toPixels({x, y});
        const int px = static_cast<int>(p.x), py = static_cast<int>(p.y);
        const Uint32 v = static_cast<const Uint32*>(surface->pixels)[py * (surface->pitch / 4) + px];
        return {static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff),
                static_cast<int>(v & 0xff)};
    }
    Rgb pixel(int px, int py) const {
        const Uint32 v = static_cast<const Uint32*>(surface->pixels)[py * (surface->pitch / 4) + px];
        return {static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff),
                static_cast<int>(v & 0xff)};
    }
    Image* box(const std::string& name, Entity* parent, Rect r, Color c) {
        Entity* e = scene().createEntity(name, parent);
        layout(*e, {0, 0}, {0, 0}, {r.x, r.y}, {r.width, r.height}, {0, 0});
        Image* img = e->addComponent<Image>();
        img->color = c;
        return img;
    }
    // Pixels of `w` x `h` given top row first (the cache samples them without smoothing).
    SDL_Surface* pixels(int w, int h, std::initializer_list<Uint32> argb) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        int i = 0;
        for (Uint32 v : argb) static_cast<Uint32*>(s->pixels)[(i / w) * (s->pitch / 4) + i % w] = v, ++i;
        return s;
    }
};

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};

TEST_P(DrawFixture, PlainImagesFillTheirRectangleInSiblingOrder) {
    box("Red", canvas, {100, 100, 200, 200}, Color::red());
    box("Blue", canvas, {200, 100, 200, 200}, Color{0, 0, 1, 1});
    draw();
    EXPECT_EQ(at(150, 150), kRed);
    EXPECT_EQ(at(250, 150), kBlue);  // drawn later, on top
    EXPECT_EQ(at(350, 150), kBlue);
    EXPECT_EQ(at(50, 50), kBlack);
    EXPECT_EQ(at(150, 350), kBlack);
}

TEST_P(DrawFixture, FillAmountCutsImagesFromTheLeftOrTheBottom) {
    Image* h = box("H", canvas, {100, 100, 400, 100}, Color::red());
    h->fillMethod = FillMethod::Horizontal;
    h->setFillAmount(0.25f);
    Image* v = box("V", canvas, {100, 500, 100, 400}, Color::red());
    v->fillMethod = FillMethod::Vertical;
    v->setFillAmount(0.5f);
    draw();
    EXPECT_EQ(at(150, 150), kRed);
    EXPECT_EQ(at(250, 150), kBlack);  // past a quarter of 400
    EXPECT_EQ(at(150, 600), kRed);
    EXPECT_EQ(at(150, 800), kBlack);  // above half of 400
    h->setFillAmount(0);
    draw();
    EXPECT_EQ(at(110, 150), kBlack);
}

TEST_P(DrawFixture, ButtonsDarkenWhilePressedAndFadeWhenDisabled) {
    Image* img = box("B", canvas, {100, 100, 200, 200}, Color::white());
    Button* b = img->entity().addComponent<Button>();
    draw();
    EXPECT_EQ(at(200, 200), (Rgb{255, 255, 255}));
    b->pressed = true;
    draw();
    EXPECT_TRUE(near(at(200, 200), Rgb{200, 200, 200})) << at(200, 200);
    b->pressed = false;
    b->interactable = false;
    draw();
    EXPECT_TRUE(near(at(200, 200), Rgb{100, 100, 100})) << at(200, 200);  // 0.784 at half opacity on black
}

TEST_P(DrawFixture, ScrollViewsClipAndOffsetTheirContent) {
    Entity* view = scene().createEntity("View", canvas);
    layout(*view, {0, 0}, {0, 0}, {200, 200}, {400, 200}, {0, 0});
    ScrollRect* sr = view->addComponent<ScrollRect>();
    Entity* content = scene().createEntity("Content", view);
    layout(*content, {0, 0}, {0, 1}, {0, 0}, {1200, 0}, {0, 0});
    sr->content = content;
    box("First", content, {0, 0, 100, 200}, Color::red());
    box("Last", content, {1100, 0, 100, 200}, Color{0, 0, 1, 1});
    draw();
    EXPECT_EQ(at(250, 300), kRed);
    EXPECT_EQ(at(550, 300), kBlack);  // "Last" lies far right, beyond the view
    EXPECT_EQ(at(150, 300), kBlack);  // nothing leaks left of the view
    sr->horizontalNormalizedPosition = 1;
    draw();
    EXPECT_EQ(at(250, 300), kBlack);
    EXPECT_EQ(at(550, 300), kBlue);
    EXPECT_EQ(at(650, 300), kBlack);  // clipped at the view's right edge
}

TEST_P(DrawFixture, TheCanvasIsLetterboxedIntoAnyWindow) {
    open(1000, 1000);  // wider than 9:16: bars left and right
    box("All", canvas, {0, 0, 1080, 1920}, Color::red());
    draw();
    const sdl::Letterbox& lb = drawer->letterbox();
    EXPECT_NEAR(lb.scale, 1000.0f / 1920.0f, 1e-6);
    EXPECT_NEAR(lb.x, (1000 - 1080 * lb.scale) / 2, 1e-3);
    EXPECT_EQ(pixel(500, 500), kRed);
    EXPECT_EQ(pixel(5, 500), kBlack);
    EXPECT_EQ(pixel(995, 500), kBlack);
    EXPECT_EQ(pixel(static_cast<int>(lb.x) + 2, 2), kRed);
}

TEST_P(DrawFixture, TheBarsShowTheWorldOrTheBackdropBehindTheCanvas) {
    open(1000, 1000);
    // A canvas-filling backdrop (stretched over its canvas) reaches into the bars, scaled to cover them.
    Entity* back = scene().createEntity("Backdrop", canvas);
    layout(*back, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    Image* img = back->addComponent<Image>();
    img->sprite = vel::sprite("test_backdrop");
    drawer->textures().set(img->sprite, pixels(1, 1, {0xff0000ffu}), false);
    draw();
    EXPECT_EQ(pixel(5, 500), kBlue);
    EXPECT_EQ(pixel(995, 500), kBlue);
    // A backdrop that does not fill the canvas stays inside it.
    back->rect.sizeDelta = {-10, -10};
    draw();
    EXPECT_EQ(pixel(5, 500), kBlack);
    back->setActive(false);

    // The world goes on beyond the canvas's edges: a wide road and the camera's background.
    Entity* cam = scene().createEntity("Main Camera");
    Camera* c = cam->addComponent<Camera>();
    c->orthographicSize = 9.6f;
    c->background = Color{0, 1, 0, 1};
    Entity* road = scene().createEntity("Road");
    SpriteRenderer* sr = road->addComponent<SpriteRenderer>();
    sr->sprite = vel::sprite("test_road");
    drawer->textures().set(sr->sprite, pixels(1, 1, {0xffff0000u}), false);
    sr->size = {14, 30};  // 1400 canvas units wide: 160 beyond each side of the canvas
    draw();
    const sdl::Letterbox& lb = drawer->letterbox();
    const int justOutside = static_cast<int>(lb.x) - 20;
    EXPECT_EQ(pixel(justOutside, 500), kRed);
    EXPECT_EQ(pixel(2, 500), (Rgb{0, 255, 0}));
    // An ad covers the bars too.
    engine.simulatedAds().show("video");
    draw();
    EXPECT_FALSE(pixel(justOutside, 500) == kRed);
    EXPECT_FALSE(pixel(2, 500) == (Rgb{0, 255, 0}));
}

TEST_P(DrawFixture, WorldSpritesGoThroughTheCameraInSortingOrder) {
    Entity* cam = scene().createEntity("Main Camera");
    Camera* c = cam->addComponent<Camera>();
    c->orthographicSize = 9.6f;  // 100 canvas units per world unit
    c->background = Color{0, 1, 0, 1};
    cam->position = {1, 2, -10};
    auto sprite = [&](const char* name, Vec3 pos, int order, Color col) {
        Entity* e = scene().createEntity(name);
        e->position = pos;
        SpriteRenderer* sr = e->addComponent<SpriteRenderer>();
        sr->sprite = vel::sprite(std::string("test_") + name);
        drawer->textures().set(sr->sprite, pixels(1, 1, {0xffffffffu}), false);
        sr->color = col;
        sr->size = {2, 1};
        sr->sortingOrder = order;
        return e;
    };
    sprite("top", {1, 2}, 5, Color::red());
    sprite("under", {1.5f, 2}, 1, Color{0, 0, 1, 1});
    Entity* turned = sprite("turned", {-2, -4}, 0, Color::red());
    turned->rotation = 90;  // 2 x 1 becomes 1 wide, 2 high
    draw();
    EXPECT_EQ(at(540, 960), kRed);                    // the camera's centre is the canvas centre
    EXPECT_EQ(at(540 + 140, 960), kBlue);             // only the lower-order sprite reaches 1.4 units right
    EXPECT_EQ(at(540 + 260, 960), (Rgb{0, 255, 0}));  // background
    // (-2, -4) sits 3 units left of and 6 below the camera: canvas (240, 360).
    EXPECT_EQ(at(240, 360 + 80), kRed);
    EXPECT_EQ(at(240 + 80, 360), (Rgb{0, 255, 0}));
}

// Between two ticks (a display faster than the game) the world is drawn part of the way from the
// previous tick to the current one, the camera too; what was placed since is drawn where it is, and the
// UI as it is.
TEST_P(DrawFixture, BetweenTicksTheWorldIsDrawnPartOfTheWay) {
    Entity* cam = scene().createEntity("Main Camera");
    Camera* c = cam->addComponent<Camera>();
    c->orthographicSize = 9.6f;  // 100 canvas units per world unit
    c->background = Color{0, 1, 0, 1};
    cam->position = {0, 0, -10};
    auto sprite = [&](const char* name, Vec3 pos) {
        Entity* e = scene().createEntity(name);
        e->position = pos;
        SpriteRenderer* sr = e->addComponent<SpriteRenderer>();
        sr->sprite = vel::sprite(std::string("test_") + name);
        drawer->textures().set(sr->sprite, pixels(1, 1, {0xffffffffu}), false);
        sr->color = Color::red();
        sr->size = {0.2f, 0.2f};
        return e;
    };
    Entity* car = sprite("car", {0, 0, 0});
    Entity* placed = sprite("placed", {-3, 0, 0});
    Image* ui = box("ui", canvas, {900, 1700, 100, 100}, Color{0, 0, 1, 1});
    const Vec2 centre{540, 960};
    auto redAt = [&](float x, float y) { return at(centre.x + x, centre.y + y) == kRed; };
    drawer->keepTick(engine);      // the previous tick
    car->position = {0.8f, 0, 0};  // the current one: the car moved 0.8 units right
    placed->place({-3, 4, 0});
    drawer->setBlend(0.5f);
    draw();
    EXPECT_TRUE(redAt(40, 0));      // half way: 0.4 units
    EXPECT_FALSE(redAt(0, 0));      // not where it was
    EXPECT_FALSE(redAt(80, 0));     // nor yet where it is
    EXPECT_TRUE(redAt(-300, 400));  // placed: where it is
    EXPECT_FALSE(redAt(-300, 200));
    // The camera is drawn part of the way too: it moved 0.8 units with the car, so the car is drawn
    // 0.4 right of the centre at half way; the UI moved too and is drawn where it is.
    drawer->keepTick(engine);
    cam->position = {0.8f, 0, -10};
    ui->entity().rect.anchoredPosition = {700, 1700};
    draw();
    EXPECT_TRUE(redAt(40, 0));
    EXPECT_FALSE(redAt(0, 0));
    EXPECT_EQ(at(750, 1750), (Rgb{0, 0, 255}));
    EXPECT_EQ(at(950, 1750), (Rgb{0, 255, 0}));
    // At the current tick: the world as it is.
    drawer->setBlend(1);
    draw();
    EXPECT_TRUE(redAt(0, 0));
}

TEST_P(DrawFixture, TheTextureOffsetScrollsATiledTexture) {
    Entity* cam = scene().createEntity("Main Camera");
    cam->addComponent<Camera>()->orthographicSize = 9.6f;
    Entity* road = scene().createEntity("Road");
    SpriteRenderer* sr = road->addComponent<SpriteRenderer>();
    sr->sprite = sprite("test_road");
    drawer->textures().set(sr->sprite, pixels(1, 2, {0xffff0000u, 0xff0000ffu}), false);  // red over blue
    sr->size = {10.8f, 19.2f};
    draw();
    EXPECT_EQ(at(540, 1400), kRed);
    EXPECT_EQ(at(540, 500), kBlue);
    // Offset 0.25: the texture moves down a quarter; bottom quarter shows the top copy's... blue wraps in.
    sr->textureOffset = {0, 0.25f};
    draw();
    EXPECT_EQ(at(540, 0.1f * 1920), kBlue);
    EXPECT_EQ(at(540, 0.5f * 1920), kRed);
    EXPECT_EQ(at(540, 0.9f * 1920), kBlue);
    // Tiling 2: two copies over the height.
    sr->textureOffset = {0, 0};
    sr->textureTiling = {1, 2};
    draw();
    EXPECT_EQ(at(540, 0.1f * 1920), kBlue);
    EXPECT_EQ(at(540, 0.4f * 1920), kRed);
    EXPECT_EQ(at(540, 0.6f * 1920), kBlue);
    EXPECT_EQ(at(540, 0.9f * 1920), kRed);
}

// A small tile standing for a larger texture repeats inside each copy; the offset still counts copies.
TEST_P(DrawFixture, ASmallTileRepeatsInsideEachCopyOfTheTexture) {
    Entity* cam = scene().createEntity("Main Camera");
    cam->addComponent<Camera>()->orthographicSize = 9.6f;
    Entity* road = scene().createEntity("Road");
    SpriteRenderer* sr = road->addComponent<SpriteRenderer>();
    sr->sprite = tiledSprite("test_small_tile", {1, 2});
    drawer->textures().set(sr->sprite, pixels(1, 2, {0xffff0000u, 0xff0000ffu}), false);  // red over blue
    sr->size = {10.8f, 19.2f};
    struct Case {
        float offset;
        Rgb at10, at40, at60, at90;  // the colours at 10 %, 40 %, 60 % and 90 % of the height
    } cases[] = {
        {0, kBlue, kRed, kBlue, kRed},      // two tiles over one copy
        {0.25f, kRed, kBlue, kRed, kBlue},  // a quarter copy is half a tile
        {0.5f, kBlue, kRed, kBlue, kRed},   // half a copy is a whole tile
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        sr->textureOffset = {0, c.offset};
        draw();
        EXPECT_EQ(at(540, 0.1f * 1920), c.at10);
        EXPECT_EQ(at(540, 0.4f * 1920), c.at40);
        EXPECT_EQ(at(540, 0.6f * 1920), c.at60);
        EXPECT_EQ(at(540, 0.9f * 1920), c.at90);
    }
}

TEST_P(DrawFixture, TextsDrawInTheirColourWithAShadow) {
    Entity* e = scene().createEntity("Label", canvas);
    layout(*e, {0, 0}, {0, 0}, {100, 800}, {880, 300}, {0, 0});
    Text* t = e->addComponent<Text>();
    t->text = "HHHH";
    t->fontSize = 200;
    t->color = Color::red();
    draw();
    ASSERT_TRUE(drawer->text().ok());
    int red = 0, other = 0;
    for (int y = 0; y < surface->h; y += 2)
        for (int x = 0; x < surface->w; x += 2) {
            const Rgb p = pixel(x, y);
            if (p == kRed)
                ++red;
            else if (!(p == kBlack))
                ++other;
        }
    EXPECT_GT(red, 500);
    Shadow* s = e->addComponent<Shadow>();
    s->effectColor = Color{0, 0, 1, 1};
    s->effectDistance = {20, -20};
    draw();
    int blue = 0;
    for (int y = 0; y < surface->h; y += 2)
        for (int x = 0; x < surface->w; x += 2) blue += pixel(x, y) == kBlue;
    EXPECT_GT(blue, 100);  // the shadow shows right of and below the glyphs
    EXPECT_EQ(drawer->stats().texts, 1);
}

TEST_P(DrawFixture, TheAdPlaceholderCoversEverythingWhileAnAdShows) {
    box("All", canvas, {0, 0, 1080, 1920}, Color::red());
    engine.simulatedAds().show("video");
    draw();
    EXPECT_FALSE(at(20, 20) == kRed);
    EXPECT_FALSE(at(540, 1900) == kRed);
    engine.simulatedAds().skip();
    draw();
    EXPECT_EQ(at(20, 20), kRed);
}

TEST_P(DrawFixture, UnchangedTextsAreRenderedOnce) {
    Entity* e = scene().createEntity("Label", canvas);
    layout(*e, {0, 0}, {0, 0}, {100, 800}, {880, 300}, {0, 0});
    Text* t = e->addComponent<Text>();
    t->text = "SCORE";
    for (int i = 0; i < 5; ++i) draw();
    EXPECT_EQ(drawer->text().renders(), 1u);
    // A counting score renders each new value; old ones are dropped after a while.
    for (int i = 0; i < 400; ++i) {
        t->text = std::to_string(i);
        draw();
    }
    EXPECT_LT(drawer->text().size(), sdl::TextCache::kKeepFrames + 40);
}

// The signature says whether a frame would look different from the last one: every change that shows
// changes it, and a frame with no change keeps it. Finding it draws nothing.
TEST_P(DrawFixture, TheSignatureChangesWithEveryVisibleChangeAndOnlyThen) {
    Entity* cam = scene().createEntity("Main Camera");
    Camera* camera = cam->addComponent<Camera>();
    camera->orthographicSize = 9.6f;
    Entity* car = scene().createEntity("Car");
    SpriteRenderer* sr = car->addComponent<SpriteRenderer>();
    sr->sprite = sprite("test_car");
    drawer->textures().set(sr->sprite, pixels(1, 2, {0xffff0000u, 0xff0000ffu}), false);
    sr->size = {2, 4};
    Entity* road = scene().createEntity("Road");
    SpriteRenderer* tiled = road->addComponent<SpriteRenderer>();
    tiled->sprite = sr->sprite;
    tiled->size = {4, 4};
    tiled->textureTiling = {1, 2};
    tiled->sortingOrder = -1;
    Image* img = box("Bar", canvas, {100, 100, 400, 100}, Color::red());
    img->fillMethod = FillMethod::Horizontal;
    img->setFillAmount(0.5f);
    Button* button = img->entity().addComponent<Button>();
    Entity* label = scene().createEntity("Label", canvas);
    layout(*label, {0, 0}, {0, 0}, {100, 800}, {880, 300}, {0, 0});
    Text* text = label->addComponent<Text>();
    text->text = "120";
    Shadow* shadow = label->addComponent<Shadow>();
    Image* spare = box("Spare", canvas, {600, 600, 100, 100}, Color::red());
    spare->entity().setActive(false);

    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"a sprite moves a little", [&] { car->position.x += 0.001f; }},
        {"a sprite turns", [&] { car->rotation += 0.5f; }},
        {"a sprite is tinted", [&] { sr->color.a = 0.5f; }},
        {"a sprite is flipped", [&] { sr->size.x = -sr->size.x; }},
        {"the texture scrolls", [&] { tiled->textureOffset.y += 0.01f; }},
        {"the road turns", [&] { road->rotation = 10; }},  // tiled and turned: triangles on a GPU
        {"the turned road turns", [&] { road->rotation += 1; }},
        {"the camera follows", [&] { cam->position.y += 0.01f; }},
        {"the camera zooms", [&] { camera->orthographicSize += 0.1f; }},
        {"the background changes",
         [&] {
             camera->background = Color{0.1f, 0.2f, 0.3f, 1};
         }},
        {"a bar fills", [&] { img->setFillAmount(0.51f); }},
        {"a bar changes colour",
         [&] {
             img->color = Color{0, 1, 0, 1};
         }},
        {"a button is held", [&] { button->pressed = true; }},
        {"a button is disabled", [&] { button->interactable = false; }},
        {"a score counts", [&] { text->text = "121"; }},
        {"a text fades", [&] { text->color.a = 0.9f; }},
        {"a text grows", [&] { text->fontSize += 2; }},
        {"a shadow moves", [&] { shadow->effectDistance.x += 1; }},
        {"an image shows", [&] { spare->entity().setActive(true); }},
        {"an image hides", [&] { spare->entity().setActive(false); }},
        {"a widget moves",
         [&] {
             layout(*label, {0, 0}, {0, 0}, {101, 800}, {880, 300}, {0, 0});
         }},
        {"an ad covers the screen", [&] { engine.simulatedAds().show("video"); }},
        {"the ad counts down",
         [&] {
             engine.frame(1.0f);  // the start is reported
             engine.frame(1.0f);
         }},
        {"the ad goes", [&] { engine.simulatedAds().skip(); }},
    };
    uint64_t last = drawer->signature(engine, surface->w, surface->h);
    draw();
    EXPECT_EQ(drawer->signature(engine, surface->w, surface->h), last) << "drawing changed nothing";
    for (const auto& c : changes) {
        c.change();
        const uint64_t now = drawer->signature(engine, surface->w, surface->h);
        EXPECT_NE(now, last) << c.what;
        EXPECT_EQ(drawer->signature(engine, surface->w, surface->h), now) << c.what << ", then nothing";
        last = now;
    }
    // Another output size draws other pixels.
    EXPECT_NE(drawer->signature(engine, surface->w / 2, surface->h / 2), last);

    // Finding a signature leaves the target as it was.
    SDL_SetRenderDrawColor(renderer, 0, 255, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderFlush(renderer);
    drawer->signature(engine, surface->w, surface->h);
    SDL_RenderFlush(renderer);
    EXPECT_EQ(pixel(10, 10), (Rgb{0, 255, 0}));
    EXPECT_EQ(pixel(surface->w / 2, surface->h / 2), (Rgb{0, 255, 0}));
}

// A full-screen image fading in is baked anew at every step of the fade: the baked images kept stay
// within a few frames' worth of pixels, and every step still shows.
TEST_P(DrawFixture, AFadeKeepsTheBakedImagesWithinAFewFrames) {
    if (GetParam() != sdl::Drawer::Baking::On) GTEST_SKIP() << "only composed frames bake";
    Entity* e = scene().createEntity("Fade", canvas);
    layout(*e, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    Image* img = e->addComponent<Image>();
    img->sprite = sprite("test_fade");
    drawer->textures().set(img->sprite, pixels(1, 1, {0xffffffffu}), false);
    const size_t frameBytes = static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h) * 4;
    size_t most = 0;
    const int steps = 40;
    for (int i = 1; i <= steps; ++i) {
        img->color = Color{1, 0, 0, static_cast<float>(i) / steps};
        draw();
        most = std::max(most, drawer->blitter().bakedBytes());
        ASSERT_TRUE(near(at(540, 960), Rgb{255 * i / steps, 0, 0})) << "step " << i << ": " << at(540, 960);
    }
    EXPECT_LE(most, sdl::Blitter::kBudgetFrames * frameBytes);
    EXPECT_LE(drawer->blitter().bakedBytes(), drawer->blitter().budgetBytes());
}

// Tint and alpha go on as the baked pixels are put on the frame: a fading or recoloured image (the
// full-screen dimming, a panel fading in) is baked once, whatever its colour does afterwards.
TEST_P(DrawFixture, TintAndFadeChangesBakeNothingNew) {
    if (GetParam() != sdl::Drawer::Baking::On) GTEST_SKIP() << "only composed frames bake";
    box("Ground", canvas, {0, 0, 1080, 1920}, Color{0, 0.5f, 0, 1});
    Entity* e = scene().createEntity("Veil", canvas);
    layout(*e, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    Image* img = e->addComponent<Image>();
    img->sprite = sprite("test_veil");
    drawer->textures().set(img->sprite, pixels(1, 1, {0xffffffffu}), false);
    draw();
    const uint64_t bakes = drawer->blitter().bakes();
    struct Case {
        Color c;
        Rgb want;  // over the green ground (0, 128, 0)
    };
    const Case cases[] = {
        {{1, 0, 0, 1}, {255, 0, 0}},
        {{1, 0, 0, 0.5f}, {128, 64, 0}},
        {{0, 0, 1, 0.25f}, {0, 96, 64}},
        {{1, 1, 1, 0.75f}, {191, 223, 191}},
        {{0.5f, 0.5f, 0.5f, 1}, {128, 128, 128}},
    };
    for (const Case& k : cases) {
        img->color = k.c;
        draw();
        EXPECT_TRUE(near(at(540, 960), k.want))
            << k.c.r << "," << k.c.g << "," << k.c.b << "," << k.c.a << ": " << at(540, 960);
    }
    EXPECT_EQ(drawer->blitter().bakes(), bakes);
}

// The crash's shake moves the world by fractions of a pixel every frame: each image is still baked once
// (it was baked again whenever its rounded width or height changed with where it landed), and it
// covers the same whole pixels it always did.
TEST_P(DrawFixture, AShakenImageIsBakedOnce) {
    if (GetParam() != sdl::Drawer::Baking::On) GTEST_SKIP() << "only composed frames bake";
    Entity* cam = scene().createEntity("Main Camera");
    Camera* c = cam->addComponent<Camera>();
    c->orthographicSize = 9.6f;  // 100 pixels per world unit
    c->background = Color{0, 1, 0, 1};
    Entity* e = scene().createEntity("Car");
    SpriteRenderer* sr = e->addComponent<SpriteRenderer>();
    sr->sprite = sprite("test_shaken");
    drawer->textures().set(sr->sprite, pixels(2, 2, {0xffff0000u, 0xff0000ffu, 0xff0000ffu, 0xffff0000u}));
    sr->size = {3.333f, 2.222f};  // 333.3 x 222.2 pixels
    draw();
    const uint64_t bakes = drawer->blitter().bakes();
    for (int i = 1; i <= 24; ++i) {
        const float o = 0.0013f * static_cast<float>(i);  // a seventh of a pixel more every frame
        c->drawOffset = {o, -o};
        draw();
        // The left edge lands at 540 - 166.65 - 100 o, the right one 333.3 further.
        const int left = static_cast<int>(std::lround(540 - 166.65f - 100 * o));
        const int right = static_cast<int>(std::lround(540 + 166.65f - 100 * o));
        ASSERT_EQ(pixel(left - 1, 960), (Rgb{0, 255, 0})) << "frame " << i;
        ASSERT_NE(pixel(left, 960), (Rgb{0, 255, 0})) << "frame " << i;
        ASSERT_NE(pixel(right - 1, 960), (Rgb{0, 255, 0})) << "frame " << i;
        ASSERT_EQ(pixel(right, 960), (Rgb{0, 255, 0})) << "frame " << i;
    }
    EXPECT_EQ(drawer->blitter().bakes(), bakes);
}

// What a hidden panel shows (its pictures and texts) is baked a little at a time while it waits, so the
// frame that shows it (the game-over panel in the crash's frame) bakes nothing, and shows what a frame
// drawn from nothing shows.
TEST_P(DrawFixture, AHiddenPanelIsBakedBeforeItShows) {
    if (GetParam() != sdl::Drawer::Baking::On) GTEST_SKIP() << "only composed frames bake";
    box("Ground", canvas, {0, 0, 1080, 1920}, Color{0, 0.5f, 0, 1});
    Entity* panel = scene().createEntity("Panel", canvas);
    layout(*panel, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    Image* veil = panel->addComponent<Image>();
    veil->color = Color{0, 0, 0, 0.5f};
    Image* card = box("Card", panel, {90, 400, 900, 1100}, Color{0.2f, 0.3f, 0.9f, 0.9f});
    card->sprite = sprite("test_card");
    drawer->textures().set(card->sprite, pixels(2, 2, {0xffffffffu, 0x80ffffffu, 0xff808080u, 0xffffffffu}));
    Entity* title = scene().createEntity("Title", panel);
    layout(*title, {0, 0}, {0, 0}, {100, 1200}, {880, 200}, {0, 0});
    Text* t = title->addComponent<Text>();
    t->text = "GAME OVER";
    t->fontSize = 90;
    t->color = Color::white();
    panel->setActive(false);
    for (int i = 0; i < 10; ++i) draw();
    // Waiting keeps what was baked: nothing is dropped for being unseen.
    for (uint64_t i = 0; i < sdl::Blitter::kKeepFrames + 30; ++i) draw();
    const uint64_t bakes = drawer->blitter().bakes();
    panel->setActive(true);
    draw();
    EXPECT_EQ(drawer->blitter().bakes(), bakes);
    const std::vector<Uint32> shown(
        static_cast<const Uint32*>(surface->pixels),
        static_cast<const Uint32*>(surface->pixels) + surface->h * surface->pitch / 4);
    drawer = std::make_unique<sdl::Drawer>(renderer, GetParam());
    drawer->textures().set(card->sprite, pixels(2, 2, {0xffffffffu, 0x80ffffffu, 0xff808080u, 0xffffffffu}));
    draw();
    const std::vector<Uint32> fresh(
        static_cast<const Uint32*>(surface->pixels),
        static_cast<const Uint32*>(surface->pixels) + surface->h * surface->pitch / 4);
    EXPECT_TRUE(shown == fresh) << "the prepared panel differs from one drawn from nothing";
}

// An image whose every row is one colour (the middle of a nine-sliced panel, its top and bottom edges)
// is held as one pixel a row and put on the frame as fills, to the pixels a whole bake gives.
TEST_P(DrawFixture, ImagesOfOneColourARowAreHeldAsAColumn) {
    if (GetParam() != sdl::Drawer::Baking::On) GTEST_SKIP() << "only composed frames bake";
    box("Ground", canvas, {0, 0, 1080, 1920}, Color{0, 0.5f, 0, 1});
    // Rows: opaque red, see-through blue, opaque white. The second image has a fourth column that
    // differs, so it is baked whole; up to the middle of their third texels the two meet the same texels.
    const Color tint{0.9f, 0.8f, 0.7f, 0.75f};
    Image* flat = box("Flat", canvas, {0, 1000, 600, 600}, tint);
    flat->sprite = sprite("test_flat_rows");
    drawer->textures().set(
        flat->sprite, pixels(3, 3,
                             {0xffff0000u, 0xffff0000u, 0xffff0000u, 0x800000ffu, 0x800000ffu, 0x800000ffu,
                              0xffffffffu, 0xffffffffu, 0xffffffffu}));
    draw();
    EXPECT_LT(drawer->blitter().bakedBytes(), 600u * 4 * 2);
    Image* whole = box("Whole", canvas, {0, 200, 800, 600}, tint);
    whole->sprite = sprite("test_whole_rows");
    drawer->textures().set(whole->sprite, pixels(4, 3,
                                                 {0xffff0000u, 0xffff0000u, 0xffff0000u, 0xff00ff00u,
                                                  0x800000ffu, 0x800000ffu, 0x800000ffu, 0xff00ff00u,
                                                  0xffffffffu, 0xffffffffu, 0xffffffffu, 0xff00ff00u}));
    draw();
    const Vec2 a = drawer->letterbox().toPixels({0, 1600}), b = drawer->letterbox().toPixels({0, 800});
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 500; ++x)
            ASSERT_EQ(pixel(x, static_cast<int>(a.y) + y), pixel(x, static_cast<int>(b.y) + y))
                << "at " << x << ", row " << y;
}

// A sprite's pixels are held once: as a texture for a GPU renderer, or as the pixels composed frames
// bake from (a texture beside them would be a second copy that nothing draws).
TEST_P(DrawFixture, EachSpriteIsHeldOnce) {
    const Sprite* s = sprite("test_once");
    drawer->textures().set(s, pixels(2, 2, {0xffff0000u, 0xffff0000u, 0xffff0000u, 0xffff0000u}));
    const sdl::TextureCache::Entry& e = drawer->textures().get(s);
    ASSERT_TRUE(e.loaded());
    if (GetParam() == sdl::Drawer::Baking::On) {
        EXPECT_EQ(e.texture, nullptr);
        EXPECT_NE(e.surface, nullptr);
    } else {
        EXPECT_NE(e.texture, nullptr);
        EXPECT_EQ(e.surface, nullptr);
    }
    box("Held", canvas, {0, 0, 1080, 1920}, Color::white())->sprite = s;
    draw();
    EXPECT_EQ(at(540, 960), kRed);
}

// A sprite without any transparency is drawn without blending by a GPU renderer (the GPU then never
// reads what lies under it): found from its pixels, whatever their format. Tinted translucent, or with a
// single texel short of opaque, it blends; the pixels come out the same either way.
TEST_P(DrawFixture, OpaqueSpritesAreCopiedWithoutBlending) {
    auto rgb = [](int w, int h, Uint32 format) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 0, 255, 255));
        return s;
    };
    SDL_Surface* keyed = rgb(2, 2, SDL_PIXELFORMAT_RGB888);
    SDL_SetColorKey(keyed, SDL_TRUE, SDL_MapRGB(keyed->format, 0, 0, 255));
    struct Case {
        const char* name;
        SDL_Surface* pixels;
        float alpha;
        bool opaqueTexels;
        Rgb shows;
    } cases[] = {
        {"argb, all opaque", pixels(2, 2, {0xff0000ffu, 0xff0000ffu, 0xff0000ffu, 0xff0000ffu}), 1, true,
         kBlue},
        {"argb, one texel at 254", pixels(1, 1, {0xfe0000ffu}), 1, false, {1, 0, 254}},
        {"rgb without alpha", rgb(2, 2, SDL_PIXELFORMAT_RGB888), 1, true, kBlue},
        {"rgb with a colour key", keyed, 1, false, kRed},
        {"opaque, drawn at half alpha", pixels(1, 1, {0xff0000ffu}), 0.5f, true, {128, 0, 127}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sprite* s = sprite(std::string("test_opaque ") + c.name);
        drawer->textures().set(s, c.pixels, false);
        const sdl::TextureCache::Entry& e = drawer->textures().get(s);
        ASSERT_TRUE(e.loaded());
        Image* under = box("Under", canvas, {0, 0, 1080, 1920}, Color::red());
        Image* img = box("Sprite", canvas, {0, 0, 1080, 1920}, Color{1, 1, 1, c.alpha});
        img->sprite = s;
        draw();
        if (GetParam() == sdl::Drawer::Baking::Off) {
            EXPECT_EQ(e.opaque, c.opaqueTexels);
            SDL_BlendMode mode = SDL_BLENDMODE_INVALID;
            SDL_GetTextureBlendMode(e.texture, &mode);
            EXPECT_EQ(mode, c.opaqueTexels && c.alpha >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        }
        EXPECT_TRUE(near(at(540, 960), c.shows)) << at(540, 960);
        under->entity().setActive(false);
        img->entity().setActive(false);
    }
}

// Sprites loaded ahead of the frame that first shows them: that frame then loads nothing, even with no
// time at all to load in.
TEST_P(DrawFixture, PreloadedSpritesCostTheFrameNothing) {
    const char* names[] = {"bar", "lock", "star", "trophy"};
    float x = 40;
    for (const char* n : names) {
        box(n, canvas, {x, 700, 200, 200}, Color::white())->sprite = sprite(n);
        EXPECT_TRUE(drawer->textures().preload(sprite(n))) << n;
        x += 250;
    }
    EXPECT_EQ(drawer->textures().size(), 4u);
    drawer->setLoadBudget(0);
    drawer->signature(engine, surface->w, surface->h);
    EXPECT_TRUE(drawer->complete());
    EXPECT_EQ(drawer->textures().size(), 4u);
    draw();
    EXPECT_NE(at(140, 800), kBlack) << "the sprites were not found under assets/";
}

// A fill over the whole window is a clear for a GPU renderer, but only where nothing clips it.
TEST_P(DrawFixture, AWholeWindowFillKeepsToItsClip) {
    sdl::Blitter blit(renderer, GetParam() == sdl::Drawer::Baking::On);
    const int w = surface->w, h = surface->h;
    blit.begin(w, h, Color::black());
    const SDL_Rect clip{10, 20, 30, 40};
    blit.setClip(&clip);
    blit.fill({0, 0, static_cast<float>(w), static_cast<float>(h)}, Color::red());
    blit.setClip(nullptr);
    blit.end();
    SDL_RenderFlush(renderer);
    EXPECT_EQ(pixel(15, 25), kRed);
    EXPECT_EQ(pixel(5, 25), kBlack);
    EXPECT_EQ(pixel(15, 70), kBlack);
    blit.begin(w, h, Color::black());
    blit.fill({0, 0, static_cast<float>(w), static_cast<float>(h)}, Color{0, 0, 1, 1});
    blit.end();
    SDL_RenderFlush(renderer);
    EXPECT_EQ(pixel(0, 0), kBlue);
    EXPECT_EQ(pixel(w - 1, h - 1), kBlue);
}

// A composed frame leaves an opaque fill of the whole frame (and its clear) for last, and skips the rows
// opaque images then cover the whole width across: what shows is what filling first would have shown,
// whatever comes after (bands that join or not, an image narrower than the frame, a tint, a translucent
// fill over it all, a second fill).
TEST_P(DrawFixture, AWholeFrameFillLeftForLastShowsWhatFillingFirstWould) {
    if (GetParam() != sdl::Drawer::Baking::On) GTEST_SKIP() << "composed frames only";
    const int w = surface->w, h = surface->h;
    SDL_Surface* blueSurface = pixels(2, 2, {0xff0000ffu, 0xff0000ffu, 0xff0000ffu, 0xff0000ffu});
    const sdl::TexRef blue{nullptr, blueSurface, 2, 2, sdl::nextImageId(), false, true};
    const auto band = [&](float x0, float x1, float y0, float y1) {
        return SDL_FRect{x0, y0, x1 - x0, y1 - y0};
    };
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    using Op = std::function<void(sdl::Blitter&)>;
    const Op fillRed = [&](sdl::Blitter& b) { b.fill({0, 0, W, H}, Color::red()); };
    const auto blueBand = [&](float y0, float y1, Color tint = Color::white(), float x1 = -1) {
        return Op(
            [=, &blue](sdl::Blitter& b) { b.copy(blue, nullptr, band(0, x1 < 0 ? W : x1, y0, y1), tint); });
    };
    struct Probe {
        int x, y;
        Rgb want;
    };
    struct Case {
        const char* what;
        bool cleared;  // begin() clears to black
        std::vector<Op> ops;
        std::vector<Probe> probes;
    };
    const Rgb kMixRedBlue{128, 0, 127}, kBlueGreen{0, 128, 127}, kRedGreen{127, 128, 0};
    const Case cases[] = {
        {"a clear, then a band at the top",
         true,
         {blueBand(0, 960)},
         {{500, 100, kBlue}, {500, 1300, kBlack}}},
        {"bands that join",
         false,
         {fillRed, blueBand(0, 960), blueBand(900, H)},
         {{500, 100, kBlue}, {500, 930, kBlue}, {500, 1900, kBlue}}},
        {"bands apart",
         false,
         {fillRed, blueBand(0, 400), blueBand(1500, H)},
         {{500, 100, kBlue}, {500, 700, kRed}, {500, 1900, kBlue}}},
        {"a band, then a translucent fill over it all",
         false,
         {fillRed, blueBand(0, 960),
          [&](sdl::Blitter& b) {
              b.fill({0, 0, W, H}, Color{0, 1, 0, 0.5f});
          }},
         {{500, 100, kBlueGreen}, {500, 1300, kRedGreen}}},
        {"a tinted image over it all",
         false,
         {fillRed, blueBand(0, H, Color{1, 1, 1, 0.5f})},
         {{500, 100, kMixRedBlue}, {500, 1900, kMixRedBlue}}},
        {"an image narrower than the frame",
         false,
         {fillRed, blueBand(0, H, Color::white(), 540)},
         {{100, 1000, kBlue}, {800, 1000, kRed}}},
        {"a second fill",
         false,
         {fillRed, blueBand(0, 400),
          [&](sdl::Blitter& b) {
              b.fill({0, 0, W, H}, Color{0, 0, 1, 1});
          }},
         {{500, 100, kBlue}, {500, 1900, kBlue}}},
    };
    sdl::Blitter blit(renderer, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SDL_FillRect(surface, nullptr, 0xff00ff00u);  // neither black, red nor blue
        blit.begin(w, h, Color::black(), !c.cleared);
        for (const Op& op : c.ops) op(blit);
        blit.end();
        SDL_RenderFlush(renderer);
        for (const Probe& p : c.probes) {
            const Rgb got = pixel(p.x, p.y);
            EXPECT_TRUE(near(got, p.want, 2))
                << "at " << p.x << "," << p.y << ": " << got.r << " " << got.g << " " << got.b;
        }
    }
    SDL_FreeSurface(blueSurface);
}

// With a loading budget a frame that shows many new sprites and texts is spread over several calls:
// until all are loaded the frame says it is incomplete (its caller keeps the last picture), and the
// frame it then draws is the one an unlimited drawer draws. One load always goes through, so every
// call makes progress.
TEST_P(DrawFixture, ALoadingBudgetSpreadsNewSpritesOverFramesAndShowsOnlyWholeFrames) {
    const char* names[] = {"bar", "lock", "star", "trophy"};
    float x = 40;
    for (const char* n : names) {
        box(n, canvas, {x, 700, 200, 200}, Color::white())->sprite = sprite(n);
        x += 250;
    }
    Entity* label = scene().createEntity("Label", canvas);
    layout(*label, {0, 0}, {0, 0}, {100, 1200}, {880, 200}, {0, 0});
    Text* t = label->addComponent<Text>();
    t->text = "VELMORA 123";
    t->fontSize = 90;
    t->color = Color::white();

    // Without a budget (the default) the first frame is whole.
    drawer->signature(engine, surface->w, surface->h);
    ASSERT_TRUE(drawer->complete());
    draw();
    const std::vector<Uint32> whole(
        static_cast<const Uint32*>(surface->pixels),
        static_cast<const Uint32*>(surface->pixels) + surface->h * surface->pitch / 4);
    ASSERT_NE(at(140, 800), kBlack) << "the sprites were not found under "
                                    << "assets/";

    for (double budget : {0.0, 0.0005}) {
        SCOPED_TRACE(budget);
        drawer = std::make_unique<sdl::Drawer>(renderer, GetParam());
        drawer->setLoadBudget(budget);
        SDL_FillRect(surface, nullptr, 0);
        int calls = 0;
        do {
            drawer->signature(engine, surface->w, surface->h);
            ++calls;
        } while (!drawer->complete() && calls < 20);
        ASSERT_TRUE(drawer->complete());
        // Four sprites, two fonts and one text: one load per call with no time at all.
        if (budget == 0.0) {
            EXPECT_EQ(calls, 7);
        }
        EXPECT_GE(calls, 2);
        draw();
        const std::vector<Uint32> shown(
            static_cast<const Uint32*>(surface->pixels),
            static_cast<const Uint32*>(surface->pixels) + surface->h * surface->pitch / 4);
        EXPECT_TRUE(shown == whole) << "the frame drawn after loading differs from the unlimited one";
    }
}

INSTANTIATE_TEST_SUITE_P(Copies, DrawFixture,
                         ::testing::Values(sdl::Drawer::Baking::On, sdl::Drawer::Baking::Off),
                         [](const auto& p) {
                             return p.param == sdl::Drawer::Baking::On ? "Baked" : "Direct";
                         });

}  // namespace
}  // namespace vel

#endif  // VELMORA_HAVE_SDL

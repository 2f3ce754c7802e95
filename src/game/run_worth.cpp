#include "game/run_worth.h"

#include "engine/entity.h"
#include "runtime/engine.h"
#include "state/car_catalogue.h"
#include "state/totality.h"

namespace vel {

namespace {

int32_t totalityNow() {
    TotalityMirrors m;
    m.read();
    return m.sum();
}

}  // namespace

std::string RunWorth::grouped(int64_t n) {
    // Written backwards into a buffer wide enough for the longest value with its commas and sign.
    char buf[32];
    char* end = buf + sizeof buf;
    char* p = end;
    uint64_t u = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    int count = 0;
    do {
        if (count > 0 && count % 3 == 0) *--p = ',';
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
        ++count;
    } while (u > 0);
    if (n < 0) *--p = '-';
    return std::string(p, end);
}

std::string RunWorth::pointsLine(int32_t before, int32_t after) {
    const int64_t added = int64_t{after} - before;
    std::string line = added >= 0 ? "+" : "";
    line += grouped(added);
    line += added == 1 ? " TOTALITY POINT" : " TOTALITY POINTS";
    return line;
}

std::string RunWorth::nextCarLine(int32_t before, int32_t after) {
    // A car unlocks once the Totality reaches its threshold.
    for (const CarInfo& car : kCars)
        if (car.threshold > 0 && before < car.threshold && after >= car.threshold)
            return "NEW CAR UNLOCKED IN THE GARAGE";
    for (const CarInfo& car : kCars)
        if (car.threshold > after) {
            std::string line = grouped(int64_t{car.threshold} - after);
            line += " TO THE NEXT CAR";
            return line;
        }
    return "EVERY CAR IS UNLOCKED";
}

void RunWorth::Update() {
    const int32_t now = totalityNow();
    if (!started_) {
        started_ = true;
        before_ = now;
    }
    const Entity* p = panel.get();
    if (!p || !p->activeSelf()) return;
    // While the panel shows, whenever the Totality moves: the crash's own statistics and the high score
    // come in after the panel is up.
    if (!written_ || now != shown_) {
        written_ = true;
        shown_ = now;
        still_ = 0;
        if (Text* t = pointsText.get()) t->text = pointsLine(before_, now);
        if (Text* t = nextCarText.get()) t->text = nextCarLine(before_, now);
    } else {
        still_ += engine().time.unscaledDeltaTime;
    }
    if (Text* c = countingText.get()) {
        const bool counting = still_ < settleSeconds;
        if (c->entity().activeSelf() != counting) c->entity().setActive(counting);
        // One, two, three dots, three times a second.
        const int dots = 1 + static_cast<int>(engine().time.unscaledTime * 3) % 3;
        if (counting) c->text.assign(static_cast<size_t>(dots), '.');
        // Right after the points line's last letter (bold capitals and digits run at about 0.65 of
        // the font size), its own box starting there.
        if (const Text* line = pointsText.get()) {
            const float half =
                0.34f * static_cast<float>(line->fontSize) * static_cast<float>(line->text.size());
            RectTransform& r = c->entity().rect;
            r.anchoredPosition.x = line->entity().rect.anchoredPosition.x + half + 16 + r.sizeDelta.x * 0.5f;
        }
    }
}

void RunWorth::describe(Describer& d) {
    d.field("panel", panel);
    d.field("pointsText", pointsText);
    d.field("nextCarText", nextCarText);
    d.field("countingText", countingText);
    d.field("settleSeconds", settleSeconds);
    int32_t before = before_;
    d.field("totalityBefore", before);
}

}  // namespace vel

// The per-car sprite fields: catalogue position N reaches the field the catalogue names for car N, each
// position its own field, and what the scenes and dumps read by name is the same field.
#include "state/car_sprites.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <variant>

namespace vel {
namespace {

// What describe() hands out under a name: the address of the field.
class FieldFinder : public Describer {
  public:
    explicit FieldFinder(std::string name) : name_(std::move(name)) {}
    const void* found = nullptr;
    int seen = 0;

    void onField(const FieldRef& ref) override {
        ++seen;
        if (ref.name == name_)
            if (auto* s = std::get_if<const Sprite**>(&ref.ptr)) found = *s;
    }

  private:
    std::string name_;
};

TEST(CarSprites, EachPositionReachesTheFieldTheCatalogueNames) {
    CarSprites c;
    // A few by their own names: the first, one inside, the last.
    EXPECT_EQ(&c.spriteAt(0), &c.stockCarSprite);
    EXPECT_EQ(&c.spriteAt(3), &c.punkCarSprite);
    EXPECT_EQ(&c.spriteAt(8), &c.neonCarSprite);
    EXPECT_EQ(&c.spriteAt(17), &c.camoCarSprite);
    std::set<const void*> fields;
    for (int i = 0; i < kCarCount; ++i) {
        SCOPED_TRACE(kCars[static_cast<size_t>(i)].sprite);
        EXPECT_TRUE(fields.insert(&c.spriteAt(i)).second) << "two positions share a field";
        // The fields are declared in catalogue order: position N is the Nth.
        EXPECT_EQ(
            reinterpret_cast<uintptr_t>(&c.spriteAt(i)) - reinterpret_cast<uintptr_t>(&c.stockCarSprite),
            static_cast<uintptr_t>(i) * sizeof(const Sprite*));
        FieldFinder f(kCars[static_cast<size_t>(i)].sprite);
        c.describeSprites(f);
        EXPECT_EQ(f.seen, kCarCount);
        EXPECT_EQ(f.found, &c.spriteAt(i));
    }
}

}  // namespace
}  // namespace vel

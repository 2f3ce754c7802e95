// The application service: which links it opens.
#include "services/device/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace vel {
namespace {

TEST(Links, OnlyPlainHttpsAddressesOpen) {
    Application app;
    std::string opened;
    app.linkOpener = [&](const std::string& u) {
        opened = u;
        return true;
    };
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {{"https://example.org/velmora", true}, {"http://example.org", false},
                 {"https://example.org/a b", false},    {"https://x.org/\"; rm -rf ~", false},
                 {"file:///etc/passwd", false},         {"https://", false},
                 {"javascript:alert(1)", false}};
    for (const Case& c : cases) {
        // Without this, the address accepted in the first case would make the refused ones look
        // opened.
        opened.clear();
        EXPECT_EQ(app.openURL(c.url), c.ok) << c.url;
        EXPECT_EQ(opened.empty(), !c.ok) << c.url;
    }
}

}  // namespace
}  // namespace vel

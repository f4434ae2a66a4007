// The desktop's scale as the kit reads it on X11, against an X server of the
// test's own whose resources each case sets as xrdb does: GDK_SCALE first
// (a positive number, fractional too), else Xft.dpi over 96, else nothing.
#include <gtest/gtest.h>

#include "PlatformWindow.h"
#include "PrivateXServer.h"

using brisomel_test::PrivateXServer;
using brisomel_test::ScopedEnv;

// Runs a table of cases against one private server, each case setting both the resource text and
// the environment before asking for the scale again, so the answer has to be read fresh on every
// call. The second test takes the display away, which leaves the environment as the sole source.
TEST(DesktopScale, GdkScaleThenXftDpiThenNothing) {
    PrivateXServer server;
    ASSERT_TRUE(server.ok()) << "Xvfb did not start";
    ScopedEnv display("DISPLAY", server.display().c_str());
    const struct {
        const char* what;
        const char* gdkScale;
        const char* resources;
        // 0 stands for no scale found; otherwise a dpi case expects its value over 96, as 120 / 96
        // = 1.25.
        double expected;
    } cases[] = {
        {"nothing", nullptr, "", 0},
        {"GDK_SCALE 2", "2", "", 2},
        {"GDK_SCALE 1.5", "1.5", "", 1.5},
        {"GDK_SCALE over Xft.dpi", "2", "Xft.dpi:\t120\n", 2},
        {"a GDK_SCALE that is no number: Xft.dpi", "2x", "Xft.dpi:\t120\n", 1.25},
        {"GDK_SCALE 0: Xft.dpi", "0", "Xft.dpi:\t144\n", 1.5},
        {"a negative GDK_SCALE: nothing", "-2", "", 0},
        {"Xft.dpi among other resources", nullptr, "Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2},
        {"Xft.dpi with spaces, no newline", nullptr, "Xft.dpi :  168", 1.75},
        {"a fractional Xft.dpi", nullptr, "Xft.dpi:\t110.4\n", 1.15},
        {"Xft.dpi at 96 is 1", nullptr, "Xft.dpi:\t96\n", 1},
        {"another resource's name beginning so", nullptr, "Xft.dpiX:\t200\n", 0},
        {"a commented line", nullptr, "! Xft.dpi:\t144\n", 0},
        {"a value that is no number", nullptr, "Xft.dpi:\tbig\n", 0},
    };
    for (const auto& c : cases) {
        // Set even when empty: the negative GDK_SCALE case expects 0 and would otherwise see the
        // 144 dpi of the case before it.
        ASSERT_TRUE(server.setResources(c.resources)) << c.what;
        ScopedEnv gdk("GDK_SCALE", c.gdkScale);
        // A tolerance, since 110.4 / 96 need not round to the same double as 1.15.
        EXPECT_NEAR(VSTGUI::getDesktopScale(), c.expected, 1e-12) << c.what;
    }
}

TEST(DesktopScale, WithoutADisplayOnlyGdkScaleCounts) {
    ScopedEnv display("DISPLAY", nullptr);
    {
        ScopedEnv gdk("GDK_SCALE", nullptr);
        EXPECT_EQ(VSTGUI::getDesktopScale(), 0.0);
    }
    ScopedEnv gdk("GDK_SCALE", "3");
    EXPECT_EQ(VSTGUI::getDesktopScale(), 3.0);
}

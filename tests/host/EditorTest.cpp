// brisomel-host editor on real plug-ins under Xvfb: LSP's VST plug-ins know
// their editor's size only once it is open, so the host opens first and
// sizes its window after; a snapshot is written safely.
#include "HostTestSupport.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace hosttest;
namespace fs = std::filesystem;

namespace {

// Runs the host's editor command as a child process, on three LSP plug-ins and on a copy of our
// own bundle. The first test reads the window size out of the host's printed line and holds it
// against the PNG that the same run wrote, so the two outputs check each other. The second aims
// the snapshot into the bundle and expects exit status 1, no new file and an unchanged module.
const std::string kLsp = "/usr/lib/vst/lsp-plugins";

struct EditorCase {
    const char* plugin;  // in LSP's folder
};
void PrintTo(const EditorCase& c, std::ostream* os) { *os << c.plugin; }

class LspEditor : public ::testing::TestWithParam<EditorCase> {};

TEST_P(LspEditor, OpensAndTheWindowTakesTheSizeItReportsOnceOpen) {
    const std::string plugin = kLsp + "/" + GetParam().plugin + ".so";
    if (!fs::exists(plugin)) GTEST_SKIP() << plugin << " is not installed (scripts/setup.sh installs lsp-plugins-vst)";
    ScratchDir dir;
    const RunResult r = runHost({"editor", plugin, "--seconds", "1.5", "--snapshot", dir.path("shot.png")}, 60);
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    int width = 0, height = 0;
    const std::size_t at = r.out.find("editor window 0x");
    ASSERT_NE(at, std::string::npos) << r.out;
    // "editor window 0x" is 16 characters long, so the search starts at the window number's first
    // digit and finds the space that ends it. sscanf then reads the size from there, for example "
    // 640x480".
    const std::size_t space = r.out.find(' ', at + 16);
    ASSERT_EQ(std::sscanf(r.out.c_str() + space, " %dx%d", &width, &height), 2) << r.out;
    EXPECT_GT(width, 200);
    EXPECT_GT(height, 150);

    cairo_surface_t* png = cairo_image_surface_create_from_png(dir.path("shot.png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), width);
    EXPECT_EQ(cairo_image_surface_get_height(png), height);
    // The editor drew itself: many colours, not the window's black background.
    std::set<uint32_t> colours;
    // Each pixel is a 32-bit word and rows lie stride bytes apart, which may be more than width *
    // 4. The 0xffffff mask drops the top byte, so two pixels that differ in alpha alone count as
    // one colour.
    const unsigned char* data = cairo_image_surface_get_data(png);
    const int stride = cairo_image_surface_get_stride(png);
    // Every third pixel in both directions is enough: a 600x300 window still gives 200 * 100 =
    // 20000 samples.
    for (int y = 0; y < height; y += 3)
        for (int x = 0; x < width; x += 3)
            colours.insert(*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xffffffu);
    // The pixel data belongs to the surface, so it may go only after the loop has read it.
    cairo_surface_destroy(png);
    EXPECT_GT(colours.size(), 20u);
}

INSTANTIATE_TEST_SUITE_P(Lsp, LspEditor,
                         ::testing::Values(EditorCase{"limiter-stereo"}, EditorCase{"comp-delay-mono"},
                                           EditorCase{"graph-equalizer-x16-mono"}),
                         [](const auto& testInfo) {
                             std::string name = testInfo.param.plugin;
                             // gtest accepts letters, digits and underscores in a case name, so
                             // "limiter-stereo" becomes "limiter_stereo".
                             for (auto& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

TEST(EditorSnapshot, IsNeverWrittenIntoThePluginsBundle) {
    ScratchDir dir;
    // The host works on a copy, so a snapshot written by mistake would damage the copy and not the
    // built bundle that other tests load.
    fs::copy(bundleDir() + "/Brisomel.vst", dir.path("Brisomel.vst"), fs::copy_options::recursive);
    const std::string module = dir.path("Brisomel.vst/Contents/x86_64-linux/Brisomel.so");
    std::ifstream in(module, std::ios::binary);
    std::ostringstream before;
    before << in.rdbuf();
    for (const std::string& target : {module, dir.path("Brisomel.vst/Contents/shot.png")}) {
        const RunResult r = runHost({"editor", dir.path("Brisomel.vst"), "--snapshot", target}, 60);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(r.err.find("would overwrite the plug-in's module") != std::string::npos ||
                    r.err.find("lies inside the plug-in's bundle") != std::string::npos)
            << r.err;
    }
    std::ifstream again(module, std::ios::binary);
    std::ostringstream after;
    after << again.rdbuf();
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both binaries on a mismatch.
    EXPECT_TRUE(after.str() == before.str());
    EXPECT_FALSE(fs::exists(dir.path("Brisomel.vst/Contents/shot.png")));
}

}  // namespace

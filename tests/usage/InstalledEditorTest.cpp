// The editor of an installed Brisomel, moved away from where it was
// installed and opened by the host with a bare environment: it finds its
// images in its own bundle and draws what the build-tree bundle draws.
#include <gtest/gtest.h>

#include "UsageSupport.h"

using namespace usage;

namespace {

const fs::path kBundles = BRISOMEL_BUNDLE_DIR;

// Installs into a staging folder and moves the Brisomel bundle to `to`.
bool installAndMove(const fs::path& scratch, const fs::path& to, std::string& log) {
    const fs::path stage = scratch / "stage";
    const Outcome r = run("DESTDIR=" + quote(stage) + " " + quote(BRISOMEL_CMAKE) + " --install " +
                          quote(BRISOMEL_BUILD_DIR) + " --prefix " + quote(scratch / "prefix"));
    log = r.output;
    if (r.status != 0) return false;
    for (const auto& entry : fs::recursive_directory_iterator(stage)) {
        if (entry.is_directory() && entry.path().filename() == "Brisomel.vst") {
            fs::create_directories(to.parent_path());
            fs::rename(entry.path(), to);
            return true;
        }
    }
    log += "\nno Brisomel.vst was installed";
    return false;
}

// Opens the editor of `bundle` for a second and snapshots it.  Only PATH,
// DISPLAY and the sanitizers' options survive, and HOME is an empty folder:
// nothing points the plug-in at its images but its own location.
Outcome snapshot(const fs::path& bundle, const fs::path& png, const fs::path& home) {
    std::string environment = "env -i HOME=" + quote(home);
    for (const char* name : {"PATH", "DISPLAY", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"})
        if (const char* value = std::getenv(name)) environment += std::string(" ") + name + "=" + quote(value);
    return run(environment + " " + quote(BRISOMEL_HOST_PROGRAM) + " editor " + quote(bundle) + " --snapshot " +
               quote(png) + " --seconds 1");
}

}  // namespace

TEST(InstalledEditor, FindsItsImagesFromItsOwnBundle) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X display (scripts/test.sh provides one)";
    ScratchDir dir("brisomel-installed");
    fs::create_directories(dir / "home");
    const fs::path moved = dir / "elsewhere" / "Brisomel.vst";
    std::string log;
    ASSERT_TRUE(installAndMove(dir.path(), moved, log)) << log;

    const Outcome installed = snapshot(moved, dir / "installed.png", dir / "home");
    ASSERT_EQ(installed.status, 0) << installed.output;
    Picture fromInstalled;
    ASSERT_TRUE(readPicture(dir / "installed.png", fromInstalled));
    EXPECT_EQ(fromInstalled.width, 600);
    EXPECT_EQ(fromInstalled.height, 600);
    EXPECT_GT(distinctColours(fromInstalled), 100u) << "knobs and text, not a blank window";

    // The build tree's bundle draws the very same picture.
    const Outcome built = snapshot(kBundles / "Brisomel.vst", dir / "built.png", dir / "home");
    ASSERT_EQ(built.status, 0) << built.output;
    Picture fromBuilt;
    ASSERT_TRUE(readPicture(dir / "built.png", fromBuilt));
    EXPECT_EQ(fromInstalled.pixels, fromBuilt.pixels);

    // Without its images the installed copy draws something else: the
    // pictures above came from the moved bundle's own Resources folder,
    // not from the build tree.
    for (const auto& entry : fs::directory_iterator(moved / "Contents" / "Resources"))
        if (entry.path().extension() == ".png") fs::remove(entry.path());
    const Outcome bare = snapshot(moved, dir / "bare.png", dir / "home");
    ASSERT_EQ(bare.status, 0) << bare.output;
    Picture withoutImages;
    ASSERT_TRUE(readPicture(dir / "bare.png", withoutImages));
    EXPECT_NE(withoutImages.pixels, fromInstalled.pixels);
}

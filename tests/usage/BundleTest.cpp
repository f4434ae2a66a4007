// The plug-in bundles as a host finds them: the folder layout the build
// leaves, and the same layout after `cmake --install <build> --prefix <dir>`.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "UsageSupport.h"

using namespace usage;

namespace {

const fs::path kBundles = BRISOMEL_BUNDLE_DIR;

struct Strip {
    const char* file;
    int frames;
};
const Strip kStrips[] = {{"360_knob.png", 101},     {"red_knob.png", 101},   {"blue_knob.png", 101},
                         {"red_blue_knob.png", 101}, {"mode2_knob.png", 2},   {"mode4_knob.png", 4}};

std::string plistValue(const std::string& plist, const std::string& key) {
    const std::string tag = "<key>" + key + "</key>";
    const size_t at = plist.find(tag);
    if (at == std::string::npos) return "";
    const size_t open = plist.find("<string>", at + tag.size());
    const size_t close = plist.find("</string>", open);
    if (open == std::string::npos || close == std::string::npos) return "";
    return plist.substr(open + 8, close - open - 8);
}

// A loadable ELF shared object for x86-64.
void expectSharedObject(const fs::path& so) {
    ASSERT_TRUE(fs::is_regular_file(so)) << so;
    const std::string bytes = readText(so);
    ASSERT_GT(bytes.size(), 64u);
    EXPECT_EQ(bytes.substr(0, 4), "\x7f" "ELF");
    EXPECT_EQ(bytes[4], 2) << "64-bit";
    EXPECT_EQ(static_cast<unsigned char>(bytes[16]), 3) << "ET_DYN: a shared object";
    EXPECT_EQ(static_cast<unsigned char>(bytes[18]), 62) << "EM_X86_64";
}

void expectBundle(const fs::path& bundle, const std::string& name) {
    SCOPED_TRACE(bundle.string());
    ASSERT_TRUE(fs::is_directory(bundle));
    const std::string plist = readText(bundle / "Contents" / "Info.plist");
    ASSERT_FALSE(plist.empty()) << "Contents/Info.plist";
    EXPECT_EQ(plistValue(plist, "CFBundleExecutable"), name);
    EXPECT_EQ(plistValue(plist, "CFBundleName"), name);
    EXPECT_EQ(plistValue(plist, "CFBundlePackageType"), "BNDL");
    expectSharedObject(bundle / "Contents" / "x86_64-linux" / (name + ".so"));
    EXPECT_TRUE(fs::is_directory(bundle / "Contents" / "Resources"));
}

// The six strips: PNGs that load, each a vertical strip of equal frames,
// all with one frame size.
void expectImages(const fs::path& resources) {
    SCOPED_TRACE(resources.string());
    int frameWidth = -1, frameHeight = -1;
    for (const auto& strip : kStrips) {
        Picture p;
        ASSERT_TRUE(readPicture(resources / strip.file, p)) << strip.file;
        EXPECT_GT(p.width, 0) << strip.file;
        EXPECT_EQ(p.height % strip.frames, 0) << strip.file << " is " << p.height << " high";
        EXPECT_GT(distinctColours(p), 16u) << strip.file << " is drawn, not a flat fill";
        if (frameWidth < 0) {
            frameWidth = p.width;
            frameHeight = p.height / strip.frames;
        }
        EXPECT_EQ(p.width, frameWidth) << strip.file;
        EXPECT_EQ(p.height / strip.frames, frameHeight) << strip.file;
    }
}

// Relative path -> bytes of every regular file under a folder.
std::map<std::string, std::string> contents(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = readText(entry.path());
    return files;
}

}  // namespace

TEST(BuiltBundle, BrisomelIsLaidOutForAHost) {
    expectBundle(kBundles / "Brisomel.vst", "Brisomel");
    expectImages(kBundles / "Brisomel.vst" / "Contents" / "Resources");
}

TEST(BuiltBundle, BrisomelPlainIsLaidOutForAHost) {
    expectBundle(kBundles / "BrisomelPlain.vst", "BrisomelPlain");
}

// The install goes through DESTDIR as well as --prefix, so that a rule
// that ignored the prefix shows up here instead of writing into the home
// folder of whoever runs the tests.
TEST(InstalledBundle, PrefixInstallMirrorsTheBuiltBundles) {
    ScratchDir dir("brisomel-install");
    const fs::path stage = dir / "stage";
    const fs::path prefix = dir / "prefix";
    const Outcome r = run("DESTDIR=" + quote(stage) + " " + quote(BRISOMEL_CMAKE) + " --install " +
                          quote(BRISOMEL_BUILD_DIR) + " --prefix " + quote(prefix));
    ASSERT_EQ(r.status, 0) << r.output;

    // Everything the install wrote lies under the prefix.
    const fs::path stagedPrefix = stage / prefix.relative_path();
    std::set<std::string> outside;
    for (const auto& entry : fs::recursive_directory_iterator(stage)) {
        const auto rel = fs::relative(entry.path(), stagedPrefix).string();
        if (entry.is_regular_file() && rel.rfind("..", 0) == 0) outside.insert("/" + fs::relative(entry.path(), stage).string());
    }
    EXPECT_TRUE(outside.empty()) << "installed outside the prefix, e.g. " << (outside.empty() ? "" : *outside.begin());

    // The VST 2.4 bundle in <prefix>/lib/lxvst, where Linux hosts look; the
    // programs in <prefix>/bin.  BrisomelPlain is not part of a plain install.
    const fs::path bundle = stagedPrefix / "lib" / "lxvst" / "Brisomel.vst";
    ASSERT_TRUE(fs::is_directory(bundle)) << "install said:\n" << r.output;
    expectBundle(bundle, "Brisomel");
    expectImages(bundle / "Contents" / "Resources");
    EXPECT_EQ(contents(bundle), contents(kBundles / "Brisomel.vst")) << "the same files, byte for byte, as built";
    const auto perms = fs::status(bundle / "Contents" / "x86_64-linux" / "Brisomel.so").permissions();
    EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
    for (const char* program : {"brisomel-host", "BrisomelProbe"})
        EXPECT_TRUE(fs::is_regular_file(stagedPrefix / "bin" / program)) << program;
    for (const auto& entry : fs::recursive_directory_iterator(stage))
        EXPECT_EQ(entry.path().filename().string().find("BrisomelPlain"), std::string::npos) << entry.path();
}

TEST(InstalledBundle, BrisomelPlainInstallsWhenAskedFor) {
    ScratchDir dir("brisomel-install-plain");
    const fs::path stage = dir / "stage";
    const fs::path prefix = dir / "prefix";
    const Outcome r = run("DESTDIR=" + quote(stage) + " " + quote(BRISOMEL_CMAKE) + " --install " +
                          quote(BRISOMEL_BUILD_DIR) + " --prefix " + quote(prefix) + " --component plain");
    ASSERT_EQ(r.status, 0) << r.output;
    const fs::path bundle = stage / prefix.relative_path() / "lib" / "lxvst" / "BrisomelPlain.vst";
    ASSERT_TRUE(fs::is_directory(bundle)) << "install said:\n" << r.output;
    expectBundle(bundle, "BrisomelPlain");
    EXPECT_EQ(contents(bundle), contents(kBundles / "BrisomelPlain.vst"));
    EXPECT_FALSE(fs::exists(stage / prefix.relative_path() / "lib" / "lxvst" / "Brisomel.vst"))
        << "the plain component holds BrisomelPlain alone";
}

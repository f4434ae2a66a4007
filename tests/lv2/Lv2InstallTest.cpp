// `cmake --install` puts the bundle where LV2 hosts look, <prefix>/lib/lv2,
// through DESTDIR as well as --prefix, and the installed copy is the built one.
#include <map>
#include <string>

#include "Lv2TestSupport.h"

namespace {

using namespace lv2test;
using usage::quote;
using usage::run;

std::map<std::string, std::string> filesOf(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = usage::readText(entry.path());
    return files;
}

TEST(Lv2Install, PutsTheBundleInPrefixLibLv2) {
    usage::ScratchDir dir("brisomel-lv2-install");
    const fs::path stage = dir / "stage";
    const fs::path prefix = dir / "prefix";
    const usage::Outcome r = run("DESTDIR=" + quote(stage) + " " + quote(BRISOMEL_CMAKE) + " --install " +
                                 quote(BRISOMEL_BUILD_DIR) + " --prefix " + quote(prefix));
    ASSERT_EQ(r.status, 0) << r.output;
    const fs::path lv2Dir = stage / prefix.relative_path() / "lib" / "lv2";
    const fs::path installed = lv2Dir / "Brisomel.lv2";
    ASSERT_TRUE(fs::is_directory(installed)) << r.output;
    EXPECT_EQ(filesOf(installed), filesOf(fs::path(BRISOMEL_LV2_DIR) / "Brisomel.lv2"));
    const auto perms = fs::status(installed / "Contents" / "x86_64-linux" / "Brisomel.so").permissions();
    EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);

    // A host finds it there and reads it without complaint.
    const usage::Outcome info = run("LV2_PATH=" + quote(lv2Dir) + " lv2info " + kPluginUri + " 2>&1 >/dev/null");
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.output, "");
}

}  // namespace

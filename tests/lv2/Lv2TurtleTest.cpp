// The program that writes the bundle's Turtle files: the same files on every
// run, and a failure that says so and leaves nothing half written.
#include <string>

#include "Lv2TestSupport.h"

namespace {

using namespace lv2test;
using usage::quote;
using usage::run;

// The first test compares each of these with the built bundle's copy; the second requires that
// none exists after a usage error.
const char* const kFiles[] = {"manifest.ttl", "Brisomel.ttl", "presets.ttl"};

// The two module paths are relative to the bundle, and the version macro must be a string literal,
// since it is joined to the text before it at compile time.
std::string generate(const fs::path& folder) {
    return quote(BRISOMEL_LV2_TURTLE) + " " + quote(folder) +
           " Contents/x86_64-linux/Brisomel.so Contents/x86_64-linux/Brisomel_ui.so " BRISOMEL_LV2_VERSION;
}

TEST(Lv2Turtle, WritesTheBundlesFilesAgainTheSame) {
    usage::ScratchDir dir("brisomel-lv2-turtle");
    const usage::Outcome r = run(generate(dir.path()));
    ASSERT_EQ(r.status, 0) << r.output;
    for (const char* name : kFiles)
        EXPECT_EQ(usage::readText(dir / name), usage::readText(fs::path(BRISOMEL_LV2_DIR) / "Brisomel.lv2" / name))
            << name;
}

TEST(Lv2Turtle, FailsLoudlyAndWritesNothingWhereItCannot) {
    usage::ScratchDir dir("brisomel-lv2-turtle");
    // Three levels are missing, so looking for "no" afterwards shows that not even the first
    // parent folder was made.
    const fs::path missing = dir / "no" / "such" / "folder";
    const usage::Outcome r = run(generate(missing));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("cannot write"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(dir / "no"));

    // Only the folder is given, without module paths or version: status 2, where a failed write
    // gives 1.
    const usage::Outcome usageError = run(quote(BRISOMEL_LV2_TURTLE) + " " + quote(dir.path()));
    EXPECT_EQ(usageError.status, 2);
    EXPECT_NE(usageError.output.find("usage:"), std::string::npos);
    for (const char* name : kFiles) EXPECT_FALSE(fs::exists(dir / name)) << name;
}

}  // namespace

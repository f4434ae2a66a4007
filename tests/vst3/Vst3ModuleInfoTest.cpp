// The bundle's moduleinfo.json, which current hosts read to list the
// module's classes without loading it, against the loaded module's factory.
#include <string>

#include <gtest/gtest.h>

#include "ModuleInfoCheck.h"

namespace {

TEST(Vst3ModuleInfo, AgreesWithTheFactoryOfTheLoadedModule) {
    std::string error;
    auto plugin = vst3host::Vst3Plugin::open(BRISOMEL_VST3_BUNDLE, error);
    ASSERT_TRUE(plugin) << error;
    ASSERT_FALSE(plugin->classes().empty());
    brisomel_test::expectModuleInfoMatchesFactory(BRISOMEL_VST3_BUNDLE "/Contents/Resources/moduleinfo.json", *plugin,
                                                  "Brisomel", BRISOMEL_VERSION);
}

}  // namespace

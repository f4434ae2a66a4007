// The editor of the built Brisomel module, reached the way a host reaches
// it: through the exported entry and the dispatcher, with no window (parent
// 0), so the content is built offscreen.
#include <gtest/gtest.h>

#include <string>

#include "PluginHost.h"

namespace {

class ModuleEditor : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        module = vsthost::PluginModule::load(BRISOMEL_BUNDLE, error);
        ASSERT_TRUE(module) << error;
        plugin = vsthost::PluginInstance::create(*module, host, error);
        ASSERT_TRUE(plugin) << error;
        plugin->prepare(48000.0, 512);
    }
    vsthost::HostCallback host;
    std::unique_ptr<vsthost::PluginModule> module;
    std::unique_ptr<vsthost::PluginInstance> plugin;
};

}  // namespace

TEST_F(ModuleEditor, AnnouncesAnEditorOfSixHundredSquare) {
    EXPECT_TRUE(plugin->hasEditor());
    int width = 0, height = 0;
    ASSERT_TRUE(plugin->editorRect(width, height));
    EXPECT_EQ(width, 600);
    EXPECT_EQ(height, 600);
}

TEST_F(ModuleEditor, RefusesToOpenWithoutAParentAndClosesAgain) {
    // No parent, no window: the open fails and says so.
    EXPECT_FALSE(plugin->editorOpen(0));
    for (int i = 0; i < 5; ++i) plugin->editorIdle();
    plugin->editorClose();
    // Opening and idling tell the host nothing.
    EXPECT_EQ(host.count(vsthost::abi::audioMasterAutomate), 0u);
    EXPECT_EQ(host.count(vsthost::abi::audioMasterBeginEdit), 0u);
    // Idle and close without an open editor are harmless.
    plugin->editorIdle();
    plugin->editorClose();
}

TEST_F(ModuleEditor, TwoHundredOpenCloseCyclesWithParameterChangesBetween) {
    for (int cycle = 0; cycle < 200; ++cycle) {
        plugin->setParameter(cycle % 10, static_cast<float>(cycle % 7) / 6.0f);
        ASSERT_FALSE(plugin->editorOpen(0));
        plugin->editorIdle();
        plugin->editorClose();
    }
    // The last values set: Mode 1/6 in cycle 190, HiVerb 3/6 in cycle 199.
    EXPECT_EQ(plugin->paramDisplay(0), "XY");
    EXPECT_FLOAT_EQ(plugin->getParameter(9), 0.5f);
    EXPECT_EQ(host.count(vsthost::abi::audioMasterAutomate), 0u);
}

TEST_F(ModuleEditor, ClosingTheEffectAfterARefusedOpenIsClean) {
    ASSERT_FALSE(plugin->editorOpen(0));
    plugin->editorIdle();
    plugin->close();
    EXPECT_EQ(plugin->effect(), nullptr);
}

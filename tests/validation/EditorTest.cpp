// The editor without a window system: asked to open with parent 0 (it
// answers 0: there is no window to open in) and closed many times,
// parameters set before, around and after (indices -1 and 10 included),
// idle and key events with no window, repeated opens without close, and the
// effect closed after a refused open.  The AddressSanitizer build checks
// that nothing leaks or is used after free.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ValidationSupport.h"

namespace validation {
namespace {

constexpr int32_t kKeyDown = 59;
constexpr int32_t kKeyUp = 60;

// Key events as hosts send them: character in index, virtual key in value,
// modifiers in opt.
struct Key {
    int32_t character;
    intptr_t virt;
    float modifiers;
};
const std::vector<Key>& keys() {
    static const std::vector<Key> list = {{'a', 0, 0.0f}, {0, 11, 0.0f}, {0, 12, 1.0f}, {0, 16, 8.0f},
                                          {-1, -1, -1.0f}, {0, 255, 255.0f}, {' ', 9, 2.0f},
                                          // modifiers no byte holds
                                          {'b', 12, std::numeric_limits<float>::quiet_NaN()}, {'c', 13, 1e30f},
                                          {'d', 14, 256.0f}, {'e', 1000, -1e30f}};
    return list;
}

// Idle and every key; with no window nothing may use a key, and no
// parameter may move because of one.
std::string eventsWithoutWindow(Plugin& plugin) {
    const std::size_t automated = plugin.host().count(abi::audioMasterAutomate);
    for (int n = 0; n < 3; ++n) plugin.dispatch(abi::effEditIdle);
    for (const Key& key : keys())
        for (int32_t opcode : {kKeyDown, kKeyUp})
            if (plugin.dispatch(opcode, key.character, key.virt, nullptr, key.modifiers) != 0)
                return "a key was used with no window open (opcode " + std::to_string(opcode) + ")";
    if (plugin.host().count(abi::audioMasterAutomate) != automated) return "a key moved a parameter with no window";
    return "";
}

void setAround(Plugin& plugin, ReferenceModel& model, Random& random) {
    for (int32_t index : {-1, 10, INT32_MIN, INT32_MAX, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) {
        const float value = random.unit();
        plugin.setParameter(index, value);
        model.set(index, value);
    }
}

std::string audioStillRight(const PluginKind& kind, Plugin& plugin, ReferenceModel& model) {
    ChannelSet input(128);
    fillSignal(input, Signal::Noise, 31);
    return checkAgainstModel(kind, model, input, renderThrough(plugin, input, {128}, false), false);
}

TEST(Editor, FullPluginHasAnEditorOfSixHundredSquare) {
    Plugin plugin(fullPlugin());
    ASSERT_TRUE(plugin.instance().hasEditor());
    // The size is known before any open, and a refused open does not change it.
    int width = 0, height = 0;
    ASSERT_TRUE(plugin.instance().editorRect(width, height));
    EXPECT_EQ(width, 600);
    EXPECT_EQ(height, 600);
    ASSERT_EQ(plugin.dispatch(abi::effEditOpen), 0);
    ASSERT_TRUE(plugin.instance().editorRect(width, height));
    EXPECT_EQ(width, 600);
    EXPECT_EQ(height, 600);
    plugin.dispatch(abi::effEditClose);
}

TEST(Editor, TwoHundredOpenCloseCyclesWithParametersAndEvents) {
    Plugin plugin(fullPlugin());
    plugin.instance().start(44100.0, 128);
    ReferenceModel model;
    Random random(12);
    ASSERT_EQ(eventsWithoutWindow(plugin), "") << "before the first open";
    setAround(plugin, model, random);
    for (int cycle = 0; cycle < 200; ++cycle) {
        ASSERT_EQ(plugin.dispatch(abi::effEditOpen), 0) << "cycle " << cycle;  // no window: refused
        plugin.dispatch(abi::effEditIdle);
        // Parameters from the host while the editor shows them, and texts
        // for indices the plug-in does not have.
        setAround(plugin, model, random);
        for (int32_t index : {-1, 10}) {
            char text[64] = "untouched";
            EXPECT_EQ(plugin.dispatch(abi::effGetParamDisplay, index, 0, text), 0);
            EXPECT_STREQ(text, "untouched");
        }
        plugin.dispatch(abi::effEditClose);
        if (cycle % 2) plugin.dispatch(abi::effEditClose);  // hosts close twice
        ASSERT_EQ(eventsWithoutWindow(plugin), "") << "after close, cycle " << cycle;
        setAround(plugin, model, random);
        if (cycle % 25 == 0) {
            ASSERT_EQ(audioStillRight(fullPlugin(), plugin, model), "") << "cycle " << cycle;
        }
    }
    EXPECT_EQ(audioStillRight(fullPlugin(), plugin, model), "");
}

TEST(Editor, CloseWithoutOpenAndOpenTwice) {
    Plugin plugin(fullPlugin());
    plugin.dispatch(abi::effEditClose);
    plugin.dispatch(abi::effEditClose);
    ASSERT_EQ(eventsWithoutWindow(plugin), "");
    for (int n = 0; n < 20; ++n) ASSERT_EQ(plugin.dispatch(abi::effEditOpen), 0);  // each refused, none left over
    plugin.dispatch(abi::effEditIdle);
    plugin.dispatch(abi::effEditClose);
    ASSERT_EQ(eventsWithoutWindow(plugin), "");
}

TEST(Editor, EffectClosedAfterARefusedOpen) {
    for (int n = 0; n < 50; ++n) {
        Plugin plugin(fullPlugin());
        if (n % 2) plugin.instance().start(48000.0, 64);
        ASSERT_EQ(plugin.dispatch(abi::effEditOpen), 0);
        plugin.setParameter(n % 10, 0.3f);
        plugin.dispatch(abi::effEditIdle);
        plugin.close();  // no effEditClose first, as some hosts do
    }
}

TEST(Editor, ReducedPluginHasNoEditorAndIgnoresEditorCalls) {
    Plugin plugin(plainPlugin());
    EXPECT_FALSE(plugin.instance().hasEditor());
    for (int n = 0; n < 10; ++n) {
        EXPECT_EQ(plugin.dispatch(abi::effEditOpen), 0);
        EXPECT_EQ(eventsWithoutWindow(plugin), "");
        plugin.dispatch(abi::effEditClose);
    }
    int width = 0, height = 0;
    EXPECT_FALSE(plugin.instance().editorRect(width, height));
}

}  // namespace
}  // namespace validation

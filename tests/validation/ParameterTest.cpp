// Parameters from one thread: every index (also -1, 10, INT_MIN, INT_MAX)
// with every awkward value, then the stored values, the texts in canary
// buffers and the audio checked; and the display texts of values from the
// whole float range, which must stay within 12 bytes with their NUL.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "ValidationSupport.h"

namespace validation {
namespace {

constexpr unsigned char kFill = 0xA5;
constexpr std::size_t kTextBuffer = 256;
const int32_t kTextOpcodes[] = {abi::effGetParamLabel, abi::effGetParamDisplay, abi::effGetParamName};

// Asks every text of `index`; "" when each is well formed, and untouched
// (with answer 0) for an index the plug-in does not have.
std::string checkTexts(Plugin& plugin, int32_t index) {
    const bool valid = index >= 0 && index < plugin.effect()->numParams;
    for (int32_t opcode : kTextOpcodes) {
        unsigned char buffer[kTextBuffer];
        std::memset(buffer, kFill, sizeof buffer);
        const intptr_t answer = plugin.dispatch(opcode, index, 0, buffer);
        const std::string where = "opcode " + std::to_string(opcode) + " index " + std::to_string(index) + ": ";
        const std::string problem = checkText(buffer, sizeof buffer, kFill, kParamTextLimit);
        if (!problem.empty()) return where + problem;
        if (!valid && (answer != 0 || !untouched(buffer, sizeof buffer, kFill)))
            return where + "answered for an index the plug-in does not have";
    }
    return "";
}

class Parameters : public ::testing::TestWithParam<PluginKind> {};

TEST_P(Parameters, EveryIndexWithEveryAwkwardValue) {
    const PluginKind kind = GetParam();
    ChannelSet input(64);
    fillSignal(input, Signal::Noise, 3);
    for (int32_t index : awkwardIndices()) {
        for (float value : awkwardValues()) {
            const std::string where = "setParameter(" + std::to_string(index) + ", " + valueName(value) + ")";
            Plugin plugin(kind);
            plugin.instance().start(44100.0, 64);
            ReferenceModel model;
            // Move every parameter off its start first, so that an index the
            // plug-in does not have cannot hide behind starting values.
            for (int32_t i = 0; i < plugin.effect()->numParams; ++i) {
                const float start = 0.1f + 0.08f * static_cast<float>(i);
                plugin.setParameter(i, start);
                model.set(i, start);
            }
            plugin.setParameter(index, value);
            model.set(index, value);
            (void)plugin.getParameter(index);

            for (int32_t i = 0; i < plugin.effect()->numParams; ++i) {
                const float expected = kind.full ? model.stored(i) : 0.0f;
                ASSERT_EQ(bitsOf(plugin.getParameter(i)), bitsOf(expected)) << where << ", getParameter(" << i << ")";
            }
            for (int32_t i : awkwardIndices()) ASSERT_EQ(checkTexts(plugin, i), "") << where;
            auto out = renderThrough(plugin, input, {64}, false);
            ASSERT_EQ(checkAgainstModel(kind, model, input, out, false), "") << where;
        }
    }
}

// Values from all over the float range, read back exactly and shown in
// texts that fit: about 4000 values on each parameter.
TEST_P(Parameters, TextsStayBoundedOverTheWholeFloatRange) {
    const PluginKind kind = GetParam();
    Plugin plugin(kind);
    Random random(17);
    std::vector<float> values = awkwardValues();
    for (int i = 0; i < 4000; ++i) values.push_back(floatFromBits(random.next()));
    for (int32_t index = 0; index < plugin.effect()->numParams; ++index) {
        for (float value : values) {
            plugin.setParameter(index, value);
            if (kind.full) {
                ASSERT_EQ(bitsOf(plugin.getParameter(index)), bitsOf(value)) << index << " " << valueName(value);
            }
            ASSERT_EQ(checkTexts(plugin, index), "") << "value " << valueName(value);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Validation, Parameters, ::testing::ValuesIn(bothPlugins()),
                         [](const ::testing::TestParamInfo<PluginKind>& param) { return kindName(param.param); });

}  // namespace
}  // namespace validation

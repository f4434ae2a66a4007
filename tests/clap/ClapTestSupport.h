// What the CLAP tests share: the built module loaded through its exported
// clap_entry by the host's own loader, random B-format blocks, and the core
// chain as the reference.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClapLoader.h"
#include "Decoder.h"
#include "ExactFloat.h"
#include "ReferenceModel.h"
#include "TestSignal.h"

namespace clap_test {

using brisomel_test::bitsOf;
using brisomel_test::decoderWithSettings;
using brisomel_test::kOneOverRoot2;

// Parameter ids as the module promises them (stable for ever).
enum : uint32_t {
    kMode = 0, kWidth, kPattern, kRotate, kTilt, kTumble, kZoom, kZoomMethod, kRearFeed, kHighFeed,
    kInputConvention, kBypass, kParamCount
};

inline std::unique_ptr<claphost::ClapPlugin> loadModule() {
    std::string error;
    auto plugin = claphost::ClapPlugin::load(BRISOMEL_CLAP_MODULE, error);
    EXPECT_TRUE(plugin) << error;
    return plugin;
}

using Signal = brisomel_test::NoiseBlock;

// The core chain over frames [begin, end) of `in`, in the given convention
// (ambiX: W Y Z X with W at full gain; FuMa: W X Y Z).
inline void referenceRun(Decoder& d, const Signal& in, bool ambix, int begin, int end, std::vector<float>& left,
                         std::vector<float>& right) {
    const auto convention = ambix ? brisomel_test::Convention::Ambix : brisomel_test::Convention::Wxyz;
    for (int i = begin; i < end; ++i) brisomel_test::referenceFrame(d, convention, in.pointers(), i, left[i], right[i]);
}

// Renders `in` through the plug-in in blocks of the given sizes (repeated),
// from frame 0; the plug-in must be active with a maximum of at least the
// largest size.
inline void render(claphost::ClapPlugin& plugin, const Signal& in, const std::vector<int>& sizes,
                   std::vector<float>& left, std::vector<float>& right) {
    const int frames = in.frames();
    left.assign(static_cast<std::size_t>(frames), 0.0f);
    right.assign(static_cast<std::size_t>(frames), 0.0f);
    int done = 0;
    for (std::size_t k = 0; done < frames; ++k) {
        const int n = std::min(sizes[k % sizes.size()], frames - done);
        const float* inputs[4] = {in.channels[0].data() + done, in.channels[1].data() + done,
                                  in.channels[2].data() + done, in.channels[3].data() + done};
        float* outputs[2] = {left.data() + done, right.data() + done};
        ASSERT_TRUE(plugin.process(inputs, outputs, static_cast<uint32_t>(n)));
        done += n;
    }
}

}  // namespace clap_test

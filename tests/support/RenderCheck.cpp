// Rendering through the plug-in and the model, and comparing the two.
#include "RenderCheck.h"

#include <algorithm>

namespace brisomel_test {

// Renders one input through the plug-in and through the model, and describes the first
// disagreement found. renderThrough cuts the input into blocks and returns six channels;
// checkAgainstModel takes them and, for the full plug-in, calls renderReference for the expected
// pair. Both calls need the same inPlace flag, because it decides whether an output left alone
// holds the canary or the input.
std::vector<std::vector<float>> renderThrough(Plugin& plugin, const ChannelSet& input, const std::vector<int32_t>& blocks,
                                              bool inPlace) {
    const auto frames = static_cast<std::size_t>(input.frames());
    std::vector<std::vector<float>> in(kChannels), out(kChannels);
    for (int c = 0; c < kChannels; ++c) {
        // A copy, so that in-place rendering can overwrite it while the caller's input stays whole
        // for the later comparison.
        in[c].assign(input.channel(c), input.channel(c) + frames);
        out[c].assign(frames, canary());
    }
    std::size_t done = 0;
    std::size_t b = 0;
    while (done < frames) {
        // The sizes repeat in order, and blocks must not be empty because its size is the divisor.
        // A size of 0 still makes a call, with no frames.
        const auto want = static_cast<std::size_t>(blocks[b++ % blocks.size()]);
        // The last block shrinks to what is left: 100 frames in blocks of 64 go as 64 and then 36.
        const std::size_t n = std::min(want, frames - done);
        float* inPtr[kChannels];
        float* outPtr[kChannels];
        for (int c = 0; c < kChannels; ++c) {
            inPtr[c] = in[c].data() + done;
            outPtr[c] = inPlace ? inPtr[c] : out[c].data() + done;
        }
        plugin.process(inPtr, outPtr, static_cast<int32_t>(n));
        done += n;
        if (want == 0 && blocks.size() == 1) break;  // only empty blocks: nothing will ever advance
    }
    return inPlace ? in : out;
}

std::vector<std::vector<float>> renderReference(ReferenceModel& model, const ChannelSet& input) {
    const auto frames = static_cast<std::size_t>(input.frames());
    std::vector<std::vector<float>> out(2, std::vector<float>(frames));
    // The model reads four inputs only; channels 4 and 5 have no influence on the expected
    // outputs.
    const float* in[4] = {input.channel(0), input.channel(1), input.channel(2), input.channel(3)};
    model.render(in, out[0].data(), out[1].data(), static_cast<int32_t>(frames));
    return out;
}

std::string checkAgainstModel(const PluginKind& kind, ReferenceModel& model, const ChannelSet& input,
                              const std::vector<std::vector<float>>& out, bool inPlace) {
    const auto frames = static_cast<std::size_t>(input.frames());
    std::string why;
    if (kind.full) {
        auto expected = renderReference(model, input);
        for (int c = 0; c < 2; ++c)
            if (firstDifference(out[c].data(), expected[c].data(), frames, &why) >= 0)
                return "output " + std::to_string(c) + " differs from the chain at " + why;
        for (int c = 2; c < kChannels; ++c) {
            for (std::size_t i = 0; i < frames; ++i) {
                const bool kept = inPlace ? bitsOf(out[c][i]) == bitsOf(input.channel(c)[i]) : isCanary(out[c][i]);
                if (!kept) return "output " + std::to_string(c) + " was written at frame " + std::to_string(i);
            }
        }
    } else {
        // Compares raw bits, without the NaN allowance of firstDifference: a sample passed through
        // must keep even its NaN payload.
        for (int c = 0; c < kChannels; ++c)
            for (std::size_t i = 0; i < frames; ++i)
                if (bitsOf(out[c][i]) != bitsOf(input.channel(c)[i]))
                    return "channel " + std::to_string(c) + " not passed through at frame " + std::to_string(i);
    }
    return "";
}

}  // namespace brisomel_test

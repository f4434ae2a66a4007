// Threads as hosts use them: eight instances processing at once on their own
// threads with the results of one instance alone; one thread setting
// parameters (values in range on noise, whose output must stay finite, and
// awkward indices and values on mixed input) while another processes and a
// third reads names, labels and display texts; and the editor opened and
// closed while audio runs.  Built with ThreadSanitizer these must report nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ValidationSupport.h"

namespace validation {
namespace {

// Problems seen on worker threads, reported on the test's own thread.
class Problems {
public:
    void add(const std::string& problem) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (list_.size() < 20) list_.push_back(problem);
        ++count_;
    }
    std::string summary() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string text;
        for (const auto& p : list_) text += p + "\n";
        if (count_ > list_.size()) text += "... " + std::to_string(count_ - list_.size()) + " more\n";
        return text;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> list_;
    std::size_t count_ = 0;
};

// A session: a stream processed in blocks of changing size, with parameter
// moves at block boundaries, all fixed by the seed.  `each` sees every
// block: the parameter moved before it (index -1: none) and its frames.
void sessionPlan(int32_t frames, uint32_t seed, const std::function<void(int32_t, float, int32_t, int32_t)>& each) {
    Random random(seed);
    int32_t done = 0;
    while (done < frames) {
        int32_t index = -1;
        float value = 0.0f;
        if (random.below(2)) {
            index = random.below(kFullParams);
            value = random.unit();
        }
        const int32_t n = std::min(1 + random.below(1024), frames - done);
        each(index, value, done, n);
        done += n;
    }
}

std::vector<std::vector<float>> session(Plugin& plugin, const ChannelSet& input, uint32_t seed) {
    plugin.instance().start(48000.0, 1024);
    std::vector<std::vector<float>> out(kChannels, std::vector<float>(static_cast<std::size_t>(input.frames())));
    std::vector<std::vector<float>> in(kChannels);
    for (int c = 0; c < kChannels; ++c) in[c].assign(input.channel(c), input.channel(c) + input.frames());
    sessionPlan(input.frames(), seed, [&](int32_t index, float value, int32_t done, int32_t n) {
        if (index >= 0) plugin.setParameter(index, value);
        float* inPtr[kChannels];
        float* outPtr[kChannels];
        for (int c = 0; c < kChannels; ++c) {
            inPtr[c] = in[c].data() + done;
            outPtr[c] = out[c].data() + done;
        }
        plugin.process(inPtr, outPtr, n);
    });
    plugin.instance().stop();
    return out;
}

class Threads : public ::testing::TestWithParam<PluginKind> {};

TEST_P(Threads, EightInstancesAtOnceMatchOneAlone) {
    const PluginKind kind = GetParam();
    constexpr int kInstances = 8;
    ChannelSet input(96000);
    fillSignal(input, Signal::Mixed, 77);

    Plugin alone(kind);
    const auto expected = session(alone, input, 1234);
    if (kind.full) {
        // The lone instance is itself right: replay its parameter moves.
        ReferenceModel model;
        std::vector<std::vector<float>> ref(2, std::vector<float>(static_cast<std::size_t>(input.frames())));
        sessionPlan(input.frames(), 1234, [&](int32_t index, float value, int32_t done, int32_t n) {
            if (index >= 0) model.set(index, value);
            const float* in[4] = {input.channel(0) + done, input.channel(1) + done, input.channel(2) + done,
                                  input.channel(3) + done};
            model.render(in, ref[0].data() + done, ref[1].data() + done, n);
        });
        std::string why;
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(firstDifference(expected[c].data(), ref[c].data(), ref[c].size(), &why), -1) << why;
    }

    // Half the instances are created on the test's thread, half on their own.
    std::vector<std::unique_ptr<Plugin>> early;
    for (int i = 0; i < kInstances / 2; ++i) early.push_back(std::make_unique<Plugin>(kind));
    std::vector<std::vector<std::vector<float>>> results(kInstances);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kInstances; ++i) {
        threads.emplace_back([&, i] {
            std::unique_ptr<Plugin> own = i < kInstances / 2 ? std::move(early[static_cast<std::size_t>(i)])
                                                             : std::make_unique<Plugin>(kind);
            ready.fetch_add(1);
            while (ready.load() < kInstances) std::this_thread::yield();
            results[static_cast<std::size_t>(i)] = session(*own, input, 1234);
            own->close();
        });
    }
    for (auto& t : threads) t.join();
    std::string why;
    for (int i = 0; i < kInstances; ++i)
        for (int c = 0; c < kChannels; ++c)
            EXPECT_EQ(firstDifference(results[static_cast<std::size_t>(i)][c].data(), expected[c].data(),
                                      expected[c].size(), &why),
                      -1)
                << "instance " << i << " output " << c << ": " << why;
}

// One thread sets parameters, one processes, one reads every text; the
// texts must always be whole and bounded, the untouched outputs untouched,
// and once all stops the audio is what the last values give.
INSTANTIATE_TEST_SUITE_P(Validation, Threads, ::testing::ValuesIn(bothPlugins()),
                         [](const ::testing::TestParamInfo<PluginKind>& param) { return kindName(param.param); });

// What the setter sends and what the audio thread processes meanwhile.
struct Storm {
    const char* name;
    bool awkward;   // indices outside the range and awkward values among the moves
    Signal signal;  // the audio processed meanwhile
};
const Storm kStorms[] = {
    {"AwkwardValuesOnMixedInput", true, Signal::Mixed},
    // Values in 0..1 on noise: every output sample of the full plug-in stays finite.
    {"ValuesInRangeOnNoise", false, Signal::Noise},
};
void PrintTo(const Storm& storm, std::ostream* os) { *os << storm.name; }

using StormParam = std::tuple<PluginKind, Storm>;
class ParameterStorms : public ::testing::TestWithParam<StormParam> {};

TEST_P(ParameterStorms, ParametersWhileProcessingWhileReadingTexts) {
    const auto& [kind, storm] = GetParam();
    Plugin plugin(kind);
    plugin.instance().start(44100.0, 512);
    const int32_t params = plugin.effect()->numParams;

    // The setter's whole sequence is fixed beforehand so the end state is known.
    std::vector<std::pair<int32_t, float>> moves;
    Random random(99);
    for (int n = 0; n < 20000; ++n) {
        if (!storm.awkward) {
            const int32_t index = random.below(kFullParams);
            moves.emplace_back(index, random.unit());
            continue;
        }
        const auto& values = awkwardValues();
        const int32_t index = random.below(6) == 0 ? awkwardIndices()[static_cast<std::size_t>(random.below(17))]
                                                   : random.below(kFullParams);
        const float value = random.below(3) == 0
                                ? values[static_cast<std::size_t>(random.below(static_cast<int32_t>(values.size())))]
                                : random.unit();
        moves.emplace_back(index, value);
    }
    for (int32_t i = 0; i < kFullParams; ++i) moves.emplace_back(i, 0.05f + 0.09f * static_cast<float>(i));

    Problems problems;
    std::atomic<bool> settingDone{false};
    std::atomic<bool> readingDone{false};

    // The setter repeats its sequence for as long as the reader reads; every
    // pass ends in the same state, so the end state does not depend on timing.
    std::atomic<int> passes{0};
    std::thread setter([&] {
        do {
            for (const auto& move : moves) plugin.setParameter(move.first, move.second);
            passes.fetch_add(1);
        } while (!readingDone.load());
        settingDone.store(true);
    });
    std::thread reader([&] {
        const int32_t indices[] = {INT_MIN, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, INT_MAX};
        const int32_t opcodes[] = {abi::effGetParamName, abi::effGetParamLabel, abi::effGetParamDisplay};
        for (int round = 0; round < 3000 || passes.load() < 2; ++round) {
            for (int32_t index : indices) {
                for (int32_t opcode : opcodes) {
                    unsigned char buffer[64];
                    std::memset(buffer, 0xA5, sizeof buffer);
                    const intptr_t answer = plugin.dispatch(opcode, index, 0, buffer);
                    const std::string problem = checkText(buffer, sizeof buffer, 0xA5, kParamTextLimit);
                    if (!problem.empty())
                        problems.add("opcode " + std::to_string(opcode) + " index " + std::to_string(index) + ": " + problem);
                    if ((index < 0 || index >= params) && (answer != 0 || !untouched(buffer, sizeof buffer, 0xA5)))
                        problems.add("answered a text for index " + std::to_string(index));
                }
                (void)plugin.getParameter(index);
            }
        }
        readingDone.store(true);
    });
    std::thread processor([&] {
        ChannelSet input(512);
        fillSignal(input, storm.signal, 5);
        ChannelSet out(512);
        Random sizes(3);
        // At least 3000 blocks, and on until the setter stops.
        for (int blocks = 0; blocks < 3000 || !settingDone.load(); ++blocks) {
            out.fillCanary();
            const int32_t frames = sizes.below(513);
            ChannelSet in = input;
            plugin.process(in.pointers(), out.pointers(), frames);
            if (!out.guardsIntact()) problems.add("wrote past " + std::to_string(frames) + " frames");
            for (int c = 0; c < kChannels; ++c) {
                if (kind.full && c >= 2 && !out.channelIsCanary(c)) problems.add("output " + std::to_string(c) + " written");
                if (!kind.full && firstDifference(out.channel(c), input.channel(c), static_cast<std::size_t>(frames)) >= 0)
                    problems.add("channel " + std::to_string(c) + " not passed through");
            }
            for (int c = 0; c < 2 && kind.full && !storm.awkward; ++c)
                for (int32_t i = 0; i < frames; ++i)
                    if (!std::isfinite(out.channel(c)[i])) problems.add("output " + std::to_string(c) + " not finite");
        }
    });
    setter.join();
    reader.join();
    processor.join();
    EXPECT_EQ(problems.summary(), "");

    ReferenceModel model;
    for (const auto& move : moves) model.set(move.first, move.second);
    for (int32_t i = 0; i < params; ++i)
        EXPECT_EQ(bitsOf(plugin.getParameter(i)), bitsOf(kind.full ? model.stored(i) : 0.0f)) << "parameter " << i;
    ChannelSet input(512);
    fillSignal(input, Signal::Noise, 6);
    EXPECT_EQ(checkAgainstModel(kind, model, input, renderThrough(plugin, input, {512}, false), false), "");
}

INSTANTIATE_TEST_SUITE_P(Validation, ParameterStorms,
                         ::testing::Combine(::testing::ValuesIn(bothPlugins()), ::testing::ValuesIn(kStorms)),
                         [](const ::testing::TestParamInfo<StormParam>& param) {
                             return kindName(std::get<0>(param.param)) + "_" + std::get<1>(param.param).name;
                         });

// The editor asked to open with parent 0 (refused: there is no window
// system) and closed 200 times on the host's user thread, with idle calls
// and parameter moves, while the audio thread runs.  The editor open in a
// real window while audio runs is EditorX11Test's.
TEST(ThreadsEditor, OpenCloseWhileProcessing) {
    Plugin plugin(fullPlugin());
    plugin.instance().start(44100.0, 256);
    Problems problems;
    std::atomic<bool> done{false};
    std::thread audio([&] {
        ChannelSet input(256);
        fillSignal(input, Signal::Noise, 8);
        ChannelSet out(256);
        while (!done.load()) {
            out.fillCanary();
            ChannelSet in = input;
            plugin.process(in.pointers(), out.pointers(), 256);
            if (!out.guardsIntact()) problems.add("wrote past the block");
            for (int c = 2; c < kChannels; ++c)
                if (!out.channelIsCanary(c)) problems.add("output " + std::to_string(c) + " written");
        }
    });
    ReferenceModel model;
    Random random(4);
    for (int cycle = 0; cycle < 200; ++cycle) {
        // No window system here: the open is refused, and says so.
        if (plugin.dispatch(abi::effEditOpen) != 0) problems.add("open without a window answered 1 in cycle " + std::to_string(cycle));
        for (int n = 0; n < 3; ++n) {
            const int32_t index = random.below(12) - 1;  // -1 .. 10
            const float value = random.unit();
            plugin.setParameter(index, value);
            model.set(index, value);
            plugin.dispatch(abi::effEditIdle);
        }
        plugin.dispatch(abi::effEditClose);
        plugin.dispatch(abi::effEditIdle);
    }
    done.store(true);
    audio.join();
    EXPECT_EQ(problems.summary(), "");
    ChannelSet input(256);
    fillSignal(input, Signal::Noise, 9);
    EXPECT_EQ(checkAgainstModel(fullPlugin(), model, input, renderThrough(plugin, input, {256}, false), false), "");
}

}  // namespace
}  // namespace validation

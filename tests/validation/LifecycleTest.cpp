// Life cycle: many create/destroy cycles, and open, suspend, resume, start,
// stop, rate and block-size calls in every order a host may make them, with
// the audio checked wherever a block is processed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ValidationSupport.h"

namespace validation {
namespace {

// Input, reference and comparison all use this one length, so changing it here keeps them in step.
constexpr int32_t kBlock = 64;

// What a processed block must hold: the chain's output for the full plug-in
// at its starting values, the input itself for the reduced one.
class BlockCheck {
public:
    // The reference is rendered once, from a model whose parameters were never set and which is
    // told no sample rate. Every block given to run() must therefore give the same samples,
    // whatever calls came before it, and the check fits only plug-ins whose parameters have not
    // been moved.
    explicit BlockCheck(const PluginKind& kind) : kind_(kind), input_(kBlock) {
        fillSignal(input_, Signal::Noise, 7);
        ReferenceModel model;
        expected_ = renderReference(model, input_);
    }

    // Processes one block on `plugin`; "" when it is right.
    std::string run(Plugin& plugin) {
        auto out = renderThrough(plugin, input_, {kBlock}, false);
        std::string why;
        if (kind_.full) {
            for (int c = 0; c < 2; ++c)
                if (firstDifference(out[c].data(), expected_[c].data(), kBlock, &why) >= 0)
                    return "output " + std::to_string(c) + ": " + why;
            // Only outputs 0 and 1 carry the chain's sound. The others must still hold the canary,
            // so even a write of plain silence there counts as a failure.
            for (int c = 2; c < kChannels; ++c)
                for (float v : out[c])
                    if (!isCanary(v)) return "output " + std::to_string(c) + " was written";
        } else {
            for (int c = 0; c < kChannels; ++c)
                if (firstDifference(out[c].data(), input_.channel(c), kBlock, &why) >= 0)
                    return "channel " + std::to_string(c) + " not passed through: " + why;
        }
        return "";
    }

private:
    PluginKind kind_;
    ChannelSet input_;
    // Indexed by channel, then frame. run() reads it only for the full plug-in, and then only
    // channels 0 and 1.
    std::vector<std::vector<float>> expected_;
};

// Close is not listed because runOrder() itself ends each completed run with it.
enum class Op { Open, Resume, Suspend, Start, Stop, Process, Rate, Block };
const char* opName(Op op) {
    switch (op) {
        case Op::Open: return "open";
        case Op::Resume: return "mainsChanged(1)";
        case Op::Suspend: return "mainsChanged(0)";
        case Op::Start: return "startProcess";
        case Op::Stop: return "stopProcess";
        case Op::Process: return "process";
        case Op::Rate: return "setSampleRate";
        case Op::Block: return "setBlockSize";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "?";
}

// Spells a sequence out for failure messages: {Open, Process} gives "open, process, close", and an
// empty list gives just "close", matching what runOrder() does.
std::string describe(const std::vector<Op>& ops) {
    std::string text;
    for (Op op : ops) text += std::string(opName(op)) + ", ";
    return text + "close";
}

// Runs the calls on a fresh instance, then closes it through the dispatcher.
std::string runOrder(const PluginKind& kind, BlockCheck& check, const std::vector<Op>& ops) {
    Plugin plugin(kind);
    // Counts the Rate calls so far. It picks the next sample rate and, through its parity, the
    // next block size, so a given sequence always makes the same calls.
    int rate = 0;
    for (Op op : ops) {
        switch (op) {
            case Op::Open: plugin.dispatch(abi::effOpen); break;
            case Op::Resume: plugin.dispatch(abi::effMainsChanged, 0, 1); break;
            case Op::Suspend: plugin.dispatch(abi::effMainsChanged, 0, 0); break;
            case Op::Start: plugin.dispatch(abi::effStartProcess); break;
            case Op::Stop: plugin.dispatch(abi::effStopProcess); break;
            case Op::Rate: {
                static const float rates[] = {44100.0f, 96000.0f, 22050.0f};
                // Successive calls send 44100, 96000, 22050 and then 44100 again.
                plugin.dispatch(abi::effSetSampleRate, 0, 0, nullptr, rates[rate++ % 3]);
                break;
            }
            // With no Rate call before it the count is 0 and 4096 is announced; after one it is
            // 32, which is less than the 64 frames a later Process step renders. The expected
            // audio is the same in both cases.
            case Op::Block: plugin.dispatch(abi::effSetBlockSize, 0, rate % 2 ? 32 : 4096); break;
            case Op::Process: {
                const std::string problem = check.run(plugin);
                if (!problem.empty()) return problem;
                break;
            }
        }
    }
    plugin.close();
    return "";
}

class Lifecycle : public ::testing::TestWithParam<PluginKind> {};

TEST_P(Lifecycle, ThousandCreateDestroyCycles) {
    BlockCheck check(GetParam());
    for (int cycle = 0; cycle < 1000; ++cycle) {
        Plugin plugin(GetParam());
        ASSERT_NE(plugin.effect(), nullptr);
        ASSERT_EQ(plugin.effect()->magic, abi::kEffectMagic) << "cycle " << cycle;
        ASSERT_EQ(plugin.effect()->numInputs, kChannels);
        ASSERT_EQ(plugin.effect()->numOutputs, kChannels);
        // Checked straight after construction, before any dispatcher call, so the question must
        // have been asked while the effect was being created.
        ASSERT_GE(plugin.host().count(abi::audioMasterVersion), 1u) << "the entry must ask the host's version";
        // Every third cycle is a whole session; the others close at once
        // or right after open, as a host that only scans does.
        if (cycle % 3 == 0) {
            plugin.instance().start(48000.0, kBlock);
            const std::string problem = check.run(plugin);
            ASSERT_EQ(problem, "") << "cycle " << cycle;
            plugin.instance().stop();
        } else if (cycle % 3 == 1) {
            plugin.dispatch(abi::effOpen);
        }
        plugin.close();
        // Holds for all three kinds of cycle, including those where cycle % 3 is 2, which reach
        // close() with no call made before it.
        ASSERT_EQ(plugin.effect(), nullptr);
    }
}

TEST_P(Lifecycle, NamedHostOrders) {
    using O = Op;
    // The closing call is left out of each list because runOrder() adds it, so the empty list
    // means create, then close.
    const std::vector<std::pair<const char*, std::vector<Op>>> orders = {
        {"close without open", {}},
        {"open and close only", {O::Open}},
        {"suspend without resume", {O::Open, O::Suspend, O::Process}},
        {"double resume, as Ardour does", {O::Open, O::Rate, O::Block, O::Resume, O::Resume, O::Start, O::Process, O::Stop, O::Suspend}},
        {"resume without open", {O::Resume, O::Process, O::Suspend}},
        {"process before any resume", {O::Open, O::Process, O::Process}},
        {"close while running", {O::Open, O::Resume, O::Start, O::Process}},
        {"double open", {O::Open, O::Open, O::Resume, O::Process}},
        {"stop without start", {O::Open, O::Stop, O::Stop, O::Process}},
        {"double suspend", {O::Open, O::Resume, O::Suspend, O::Suspend, O::Process}},
        {"rate and block size while running", {O::Open, O::Resume, O::Start, O::Process, O::Rate, O::Block, O::Process, O::Stop, O::Suspend}},
        {"suspend, reconfigure, resume", {O::Open, O::Resume, O::Process, O::Suspend, O::Rate, O::Block, O::Resume, O::Process}},
        {"start before resume", {O::Open, O::Start, O::Resume, O::Process, O::Suspend, O::Stop}},
        {"many sessions", {O::Open, O::Resume, O::Start, O::Process, O::Stop, O::Suspend, O::Resume, O::Start, O::Process, O::Stop, O::Suspend, O::Resume, O::Process}},
    };
    BlockCheck check(GetParam());
    // EXPECT rather than ASSERT, so one failing order does not hide the results of those after it.
    for (const auto& order : orders) EXPECT_EQ(runOrder(GetParam(), check, order.second), "") << order.first;
}

// Every sequence of up to four calls from the eight a host makes around
// processing, each on a fresh instance and ended by close: 4680 orders.
TEST_P(Lifecycle, EveryShortOrder) {
    BlockCheck check(GetParam());
    // The position in this array is the digit that selects the call below. Adding an entry means
    // changing the 8 in the product, the remainder and the division too.
    const Op all[] = {Op::Open, Op::Resume, Op::Suspend, Op::Start, Op::Stop, Op::Process, Op::Rate, Op::Block};
    for (int length = 1; length <= 4; ++length) {
        // Becomes 8 to the power of length: 8, 64, 512 and 4096, which add up to the 4680 orders.
        int combinations = 1;
        for (int i = 0; i < length; ++i) combinations *= 8;
        for (int code = 0; code < combinations; ++code) {
            std::vector<Op> ops;
            // Reads code as a base-8 number of exactly length digits, lowest digit first. For
            // length 3 and code 10 the digits are 2, 1, 0, giving Suspend, Resume, Open. Leading
            // zeros count as Open, so no two codes of one length give the same sequence.
            for (int i = 0, rest = code; i < length; ++i, rest /= 8) ops.push_back(all[rest % 8]);
            const std::string problem = runOrder(GetParam(), check, ops);
            ASSERT_EQ(problem, "") << describe(ops);
        }
    }
}

// Runs each Lifecycle test once per plug-in kind. GoogleTest needs the names from kindName() to be
// unique and made of characters valid in a test name.
INSTANTIATE_TEST_SUITE_P(Validation, Lifecycle, ::testing::ValuesIn(bothPlugins()),
                         [](const ::testing::TestParamInfo<PluginKind>& param) { return kindName(param.param); });

}  // namespace
}  // namespace validation

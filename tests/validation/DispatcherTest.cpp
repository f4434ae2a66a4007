// The dispatcher: every opcode 0..80 and some beyond, with zero, odd and
// extreme arguments and with a null pointer or a large canary buffer where a
// host may pass either (valid records where the opcode needs the host's own).
// Each opcode runs on a fresh instance, which must afterwards still name
// itself, hold a valid program and process correctly.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "DispatcherScript.h"
#include "ValidationSupport.h"

namespace validation {
namespace {

constexpr std::size_t kBufferSize = 65536;
constexpr unsigned char kFill = 0xA5;

struct Arguments {
    int32_t index;
    intptr_t value;
    float opt;
};

const std::vector<Arguments>& argumentSets() {
    static const std::vector<Arguments> sets = {
        {0, 0, 0.0f},
        {1, 1, 1.0f},
        {-1, -1, -1.0f},
        {7, 13, 0.5f},
        {10, 4096, 44100.0f},
        {INT_MAX, INTPTR_MAX, std::numeric_limits<float>::quiet_NaN()},
        {INT_MIN, INTPTR_MIN, -std::numeric_limits<float>::infinity()},
        {3, 2, std::numeric_limits<float>::infinity()},
    };
    return sets;
}

// Opcodes whose ptr is a record the host fills in; a host passes it zeroed
// rather than full of junk.
bool takesHostRecord(int32_t opcode) {
    switch (opcode) {
        case abi::effProcessEvents:
        case 38: case 39: case 40:  // offline notify, prepare, run
        case 41:                    // processVarIo
        case 62: case 63: case 64: case 65:  // MIDI program and key names
        case 75: case 76:           // beginLoadBank, beginLoadProgram
            return true;
        default: return false;
    }
}

std::vector<int32_t> allOpcodes() {
    std::vector<int32_t> opcodes;
    for (int32_t op = 0; op <= 80; ++op)
        if (op != abi::effClose) opcodes.push_back(op);
    for (int32_t op : {-1, -100, 81, 82, 200, 1000, INT_MIN, INT_MAX}) opcodes.push_back(op);
    return opcodes;
}

class Sweep {
public:
    explicit Sweep(Plugin& plugin) : plugin_(plugin), buffer_(new unsigned char[kBufferSize]) {}

    // One call; "" or what went wrong that a host can see.
    std::string call(int32_t opcode, const Arguments& args, bool withPointer) {
        unsigned char* buffer = buffer_.get();
        std::memset(buffer, takesHostRecord(opcode) ? 0 : kFill, kBufferSize);
        buffer[kBufferSize - 1] = 0;  // a text the plug-in reads ends somewhere
        void* ptr = withPointer ? buffer : nullptr;
        intptr_t value = args.value;

        switch (opcode) {
            case abi::effEditOpen: ptr = nullptr; break;  // parent 0: no window system here
            case abi::effSetChunk:
                value = withPointer ? static_cast<intptr_t>(static_cast<uint64_t>(args.value) % 4097) : 0;
                break;
            case 38: case 39: case 40: value = args.value & 1; break;
            case abi::effSetSpeakerArrangement: return proposeArrangements(args, withPointer);
            case abi::effGetSpeakerArrangement: return readArrangements(args, withPointer);
            default: break;
        }
        plugin_.dispatch(opcode, args.index, value, ptr, args.opt);

        const std::size_t limit = textLimit(opcode);
        if (limit && ptr) {
            const std::string problem = checkText(buffer, kBufferSize - 1, kFill, limit);
            if (!problem.empty()) return problem;
        }
        const intptr_t program = plugin_.dispatch(abi::effGetProgram);
        if (program < 0 || program >= plugin_.effect()->numPrograms)
            return "current program became " + std::to_string(program);
        return "";
    }

private:
    std::string proposeArrangements(const Arguments& args, bool withPointer) {
        const int32_t pairs[][2] = {{2, 2}, {8, 6}, {8, 8}, {4, 2}, {0, 0}, {6, 6}, {1, 1}, {255, 3}};
        const auto* pair = pairs[static_cast<uint64_t>(args.value) % 8];
        vsthost::SpeakerLayout in(args.index, pair[0], 1), out(args.index, pair[1], 2);
        const intptr_t answer = plugin_.dispatch(abi::effSetSpeakerArrangement, args.index,
                                                 reinterpret_cast<intptr_t>(in.get()), withPointer ? out.get() : nullptr,
                                                 args.opt);
        if (!withPointer && answer != 0) return "accepted a null output proposal";
        return "";
    }

    std::string readArrangements(const Arguments& args, bool withPointer) {
        abi::SpeakerArrangement* in = nullptr;
        abi::SpeakerArrangement* out = nullptr;
        const intptr_t answer =
            plugin_.dispatch(abi::effGetSpeakerArrangement, args.index, withPointer ? reinterpret_cast<intptr_t>(&in) : 0,
                             withPointer ? &out : nullptr, args.opt);
        if (!withPointer) return answer == 0 ? "" : "answered with null out-pointers";
        if (!answer) return "";
        if (!in || !out) return "answered true but handed out a null record";
        for (const abi::SpeakerArrangement* record : {in, out})
            if (record->numChannels < 0 || record->numChannels > kChannels)
                return "record of " + std::to_string(record->numChannels) + " channels";
        return "";
    }

    Plugin& plugin_;
    std::unique_ptr<unsigned char[]> buffer_;
};

// After the calls: the identity, the program and the audio still hold.
std::string stillWorks(const PluginKind& kind, Plugin& plugin) {
    char name[256] = {};
    plugin.dispatch(abi::effGetEffectName, 0, 0, name);
    const std::string expectedName = kind.full ? "Brisomel Decoder" : "Brisomel";
    if (name != expectedName) return std::string("effect name became \"") + name + "\"";
    char program[256];
    std::memset(program, kFill, sizeof program);
    plugin.dispatch(abi::effGetProgramName, 0, 0, program);
    const std::string problem = checkText(reinterpret_cast<unsigned char*>(program), sizeof program, kFill, 24);
    if (!problem.empty()) return "program name: " + problem;

    ReferenceModel model;
    for (int32_t i = 0; i < kFullParams && kind.full; ++i) model.set(i, plugin.getParameter(i));
    ChannelSet input(256);
    fillSignal(input, Signal::Noise, 8);
    auto out = renderThrough(plugin, input, {256}, false);
    return checkAgainstModel(kind, model, input, out, false);
}

using OpcodeCase = std::tuple<PluginKind, int32_t>;
class Dispatcher : public ::testing::TestWithParam<OpcodeCase> {};

TEST_P(Dispatcher, AnswersEveryArgumentWithoutHarm) {
    const PluginKind kind = std::get<0>(GetParam());
    const int32_t opcode = std::get<1>(GetParam());
    // Both as a host that has not opened the plug-in yet and as one running it.
    for (bool running : {false, true}) {
        Plugin plugin(kind);
        if (running) plugin.instance().start(44100.0, 256);
        Sweep sweep(plugin);
        for (const auto& args : argumentSets())
            for (bool withPointer : {false, true}) {
                const std::string problem = sweep.call(opcode, args, withPointer);
                ASSERT_EQ(problem, "") << "opcode " << opcode << " index " << args.index << " value " << args.value
                                       << " opt " << args.opt << (withPointer ? " with buffer" : " with null");
            }
        ASSERT_EQ(stillWorks(kind, plugin), "") << "after opcode " << opcode << (running ? " while running" : "");
        plugin.close();
    }
}

INSTANTIATE_TEST_SUITE_P(Validation, Dispatcher,
                         ::testing::Combine(::testing::ValuesIn(bothPlugins()), ::testing::ValuesIn(allOpcodes())),
                         [](const ::testing::TestParamInfo<OpcodeCase>& param) {
                             const int32_t op = std::get<1>(param.param);
                             std::string name = op < 0 ? "minus" + std::to_string(-static_cast<int64_t>(op))
                                                       : std::to_string(op);
                             return kindName(std::get<0>(param.param)) + "_opcode_" + name;
                         });

}  // namespace
}  // namespace validation

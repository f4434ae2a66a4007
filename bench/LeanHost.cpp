// The lean host path: fixed answers, no lock, no log.
#include "LeanHost.h"

#include <atomic>
#include <cstring>

namespace lean {
namespace {

namespace abi = vsthost::abi;

// Set before an instance starts, read by the callback; relaxed atomics are
// plain loads and stores on the processors the bench runs on.
std::atomic<double> gSampleRate{48000.0};
std::atomic<int32_t> gBlockSize{512};
// One counter per thread needs no atomic increment, and a thread sees only the calls made on
// itself.
thread_local uint64_t tCallbacks = 0;

// Clearing the whole struct first means that any field not set below reads as zero, whatever the
// flags announce.
abi::TimeInfo makeTimeInfo() {
    abi::TimeInfo info;
    std::memset(&info, 0, sizeof info);
    info.sampleRate = 48000.0;
    info.tempo = 120.0;
    info.timeSigNumerator = 4;
    info.timeSigDenominator = 4;
    info.flags = abi::kTimeTempoValid | abi::kTimePpqPosValid | abi::kTimeSigValid;
    return info;
}

// The effect argument is ignored, so this can answer even while the plug-in's entry is still
// running and no Plugin exists yet.
intptr_t answer(abi::Effect*, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
    ++tCallbacks;
    switch (opcode) {
        case abi::audioMasterVersion: return 2400;
        // The cast drops any fraction: 44100.0 is answered as 44100.
        case abi::audioMasterGetSampleRate: return static_cast<intptr_t>(gSampleRate.load(std::memory_order_relaxed));
        case abi::audioMasterGetBlockSize: return gBlockSize.load(std::memory_order_relaxed);
        case abi::audioMasterGetCurrentProcessLevel: return abi::kLevelRealtime;
        case abi::audioMasterGetTime: {
            // Never written after it is made: every caller may share it.
            static const abi::TimeInfo info = makeTimeInfo();
            return reinterpret_cast<intptr_t>(&info);
        }
        case abi::audioMasterGetVendorString:
        case abi::audioMasterGetProductString:
            if (!ptr) return 0;
            // Six bytes are the five letters and the terminating zero.
            std::memcpy(ptr, "bench", 6);
            return 1;
        case abi::audioMasterIOChanged: return 1;
        default: return 0;
    }
}

}  // namespace

std::unique_ptr<Plugin> Plugin::create(const vsthost::PluginModule& module, double sampleRate, int32_t blockSize,
                                       std::string& error) {
    if (!module.entry()) {
        error = "module has no entry point";
        return nullptr;
    }
    // Both values are stored before the entry is called, because a plug-in may ask for them from
    // inside it. They are shared by all instances, so the latest create decides the answers.
    gSampleRate.store(sampleRate, std::memory_order_relaxed);
    gBlockSize.store(blockSize, std::memory_order_relaxed);
    abi::Effect* effect = module.entry()(&answer);
    if (!effect || effect->magic != abi::kEffectMagic || !effect->dispatcher || !effect->processReplacing) {
        error = "the plug-in's entry returned no usable effect";
        return nullptr;
    }
    // From here the destructor sends the close. The constructor is private, which rules out
    // make_unique.
    std::unique_ptr<Plugin> plugin(new Plugin(effect));
    plugin->dispatch(abi::effOpen);
    plugin->dispatch(abi::effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    plugin->dispatch(abi::effSetBlockSize, 0, blockSize);
    plugin->dispatch(abi::effSetProcessPrecision, 0, abi::kPrecision32);
    return plugin;
}

void Plugin::start(vsthost::SpeakerLayout* inputs, vsthost::SpeakerLayout* outputs) {
    // The arrangement goes out only when both layouts are given, and before the plug-in is
    // switched on.
    if (inputs && outputs)
        dispatch(abi::effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(inputs->get()), outputs->get());
    dispatch(abi::effMainsChanged, 0, 1);
    dispatch(abi::effStartProcess);
    started_ = true;
}

// Undoes start in reverse order. The dispatcher is still called here, so the module must stay
// loaded until the instance is gone.
Plugin::~Plugin() {
    if (started_) {
        dispatch(abi::effStopProcess);
        dispatch(abi::effMainsChanged, 0, 0);
    }
    dispatch(abi::effClose);
}

// The count is never reset, so measure by difference: 10 before a run and 14 after it mean four
// calls.
uint64_t Plugin::callbacksOnThisThread() { return tCallbacks; }

}  // namespace lean

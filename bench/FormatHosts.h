// Lean hosts for the newer formats, as light as the VST 2.4 one in
// LeanHost.h: each loads a built module through its exported entry, makes one
// instance, prepares the records of a process call once and then calls the
// format's own process entry with nothing of the host's in between.  The
// host's answers are fixed; nothing locks, logs or allocates per call.
//
//   LV2   lv2_descriptor -> instantiate, every port connected (controls at
//         their defaults, found with lilv), run()
//   CLAP  clap_entry -> factory -> plug-in, activate, start, process() with an
//         empty input queue or one of a single parameter value event
//   VST 3 GetPluginFactory -> the audio module, arrangements, setup, active,
//         processing, process() with an empty change list or one point
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace formats {

// Four input channels, two output channels, each `frames` long, owned by the
// caller and kept for the instance's life.
struct Channels {
    float* inputs[4];
    float* outputs[2];
};

class Lv2Instance {
public:
    // The first plug-in of the bundle folder `bundle` (ending in '/').
    static std::unique_ptr<Lv2Instance> create(const std::string& bundle, const Channels& channels, int maxFrames,
                                               std::string& error);
    ~Lv2Instance();
    void run(uint32_t frames) { run_(handle_, frames); }

private:
    Lv2Instance() = default;
    void* instance_ = nullptr;
    void* handle_ = nullptr;
    void (*run_)(void*, uint32_t) = nullptr;
    std::vector<float> controls_;  // one slot per port, for the control ports
};

class ClapInstance {
public:
    static std::unique_ptr<ClapInstance> create(const std::string& module, const Channels& channels, int maxFrames,
                                                std::string& error);
    ~ClapInstance();
    // The input queue of the next calls: empty, or one event that sends the
    // first parameter the value it has, at frame 0.
    void useOneEvent(bool one);
    int32_t process(uint32_t frames);

private:
    ClapInstance() = default;
    struct Records;
    std::unique_ptr<Records> r_;
    void* library_ = nullptr;
};

class Vst3Instance {
public:
    static std::unique_ptr<Vst3Instance> create(const std::string& module, const Channels& channels, int maxFrames,
                                                std::string& error);
    ~Vst3Instance();
    // The change list of the next calls: empty, or one queue with one point
    // at frame 0 that sends the first parameter its default value.
    void useOnePoint(bool one);
    int32_t process(int32_t frames);

private:
    Vst3Instance() = default;
    struct Records;
    std::unique_ptr<Records> r_;
    void* library_ = nullptr;
};

// Resident memory of this process, and the heap's bytes in use (mapped
// blocks included), in bytes.
std::size_t residentBytes();
std::size_t heapBytes();

}  // namespace formats

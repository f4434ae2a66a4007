// What the LV2 tests share: the settings a case gives the plug-in by port
// symbol, the core chain those settings must reproduce, four-channel test
// sounds, and the built module loaded the way a host loads it.
#pragma once

#include <dlfcn.h>
#include <lv2/core/lv2.h>

#include <cmath>
#include <exception>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Decoder.h"
#include "ExactFloat.h"
#include "ReferenceModel.h"
#include "UsageSupport.h"

namespace lv2test {

namespace fs = std::filesystem;

constexpr const char* kPluginUri = "urn:tessaly:brisomel";
using brisomel_test::kOneOverRoot2;

// The audio and control ports by index, as the plug-in's description lists them.
enum : uint32_t { kIn1 = 0, kIn2, kIn3, kIn4, kLeft, kRight, kFirstControl };
constexpr uint32_t kControlCount = 12;

// The control ports' symbols in index order and the defaults a host starts from.
inline const char* const kSymbols[kControlCount] = {"mode",  "width",       "pattern",   "rotate",
                                                    "tilt",  "tumble",      "zoom",      "zoom_method",
                                                    "rear_feed", "high_feed", "input_convention", "enabled"};
// The last is the bypass as LV2 designates it (lv2:enabled): 1 processes.
inline const float kDefaults[kControlCount] = {0, 45, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 1};

// Compares C strings, so that setting a control allocates nothing.
inline uint32_t portOf(const char* symbol) {
    for (uint32_t i = 0; i < kControlCount; ++i)
        if (std::strcmp(symbol, kSymbols[i]) == 0) return kFirstControl + i;
    ADD_FAILURE() << "no control port " << symbol;
    return kFirstControl;
}

struct Control {
    const char* symbol;
    float value;
};

// The chain's settings and the input convention (0 ambiX, 1 W X Y Z).
struct ChainSettings {
    Decoder decoder = brisomel_test::ReferenceModel().decoder();
    int convention = 0;

    // A port value as the chain receives it: continuous values as they are,
    // a choice at its index.
    void set(const std::string& symbol, double value) {
        Decoder& d = decoder;
        if (symbol == "mode") d.Mode = static_cast<int>(value);
        else if (symbol == "width") d.Width = value;
        else if (symbol == "pattern") d.Pattern = value;
        else if (symbol == "rotate") d.Rotate = value;
        else if (symbol == "tilt") d.Tilt = value;
        else if (symbol == "tumble") d.Tumble = value;
        else if (symbol == "zoom") d.Zoom = value;
        else if (symbol == "zoom_method") d.ZoomMethod = static_cast<int>(value);
        else if (symbol == "rear_feed") d.RearVerb = value;
        else if (symbol == "high_feed") d.HiVerb = value;
        else if (symbol == "input_convention") convention = static_cast<int>(value);
        else ADD_FAILURE() << "no setting " << symbol;
    }
};

// The core chain over frames of four float channels, interleaved, in the
// convention's order: ambiX W Y Z X with W at full gain, or W X Y Z.  One
// decoder for the whole run, as the plug-in keeps its outputs between frames.
inline void referenceRender(Decoder& d, int convention, const float* interleaved, size_t frames, float* out) {
    const auto order = convention == 0 ? brisomel_test::Convention::Ambix : brisomel_test::Convention::Wxyz;
    for (size_t i = 0; i < frames; ++i) {
        const float* f = interleaved + 4 * i;
        const float* frame[4] = {f, f + 1, f + 2, f + 3};
        brisomel_test::referenceFrame(d, order, frame, 0, out[2 * i], out[2 * i + 1]);
    }
}

inline std::vector<float> referenceRender(ChainSettings s, const std::vector<float>& interleaved) {
    const size_t frames = interleaved.size() / 4;
    std::vector<float> out(2 * frames);
    referenceRender(s.decoder, s.convention, interleaved.data(), frames, out.data());
    return out;
}

// Four channels of noise with a plane wave from the left in them, so that
// every component carries something and no two channels are alike.
inline std::vector<float> testSignal(size_t frames, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> s(4 * frames);
    for (size_t i = 0; i < frames; ++i) {
        const float wave = 0.4f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
        for (size_t c = 0; c < 4; ++c)
            s[4 * i + c] = noise(random) * (0.3f + 0.2f * static_cast<float>(c)) + (c == 1 ? wave : 0.0f);
    }
    return s;
}

// The first sample that differs, or -1.
inline long firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return 0;
    return brisomel_test::firstDifference(a.data(), b.data(), a.size());
}

inline bool writeFloatSound(const fs::path& path, int channels, const std::vector<float>& interleaved, int rate) {
    try {
        brisomel_test::writeSound(path, channels, rate, interleaved);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The built plug-in module, opened as a host opens it, and one instance.
class Module {
public:
    explicit Module(const std::string& path) {
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            error_ = dlerror();
            return;
        }
        using Entry = const LV2_Descriptor* (*)(uint32_t);
        auto entry = reinterpret_cast<Entry>(dlsym(handle_, "lv2_descriptor"));
        if (entry) descriptor_ = entry(0);
        if (!descriptor_) error_ = "no lv2_descriptor(0)";
    }
    ~Module() {
        if (handle_) dlclose(handle_);
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    const LV2_Descriptor* descriptor() const { return descriptor_; }
    const std::string& error() const { return error_; }
    void* handle() const { return handle_; }

private:
    void* handle_ = nullptr;
    const LV2_Descriptor* descriptor_ = nullptr;
    std::string error_;
};

class Instance {
public:
    Instance(const LV2_Descriptor* d, const std::string& bundle, double rate = 48000.0) : d_(d) {
        const LV2_Feature* const features[] = {nullptr};
        handle_ = d_->instantiate(d_, rate, bundle.c_str(), features);
        for (uint32_t i = 0; i < kControlCount; ++i) controls[i] = kDefaults[i];
        if (handle_)
            for (uint32_t i = 0; i < kControlCount; ++i) d_->connect_port(handle_, kFirstControl + i, &controls[i]);
    }
    ~Instance() {
        if (handle_) {
            if (active_) d_->deactivate(handle_);
            d_->cleanup(handle_);
        }
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    explicit operator bool() const { return handle_ != nullptr; }
    void connect(uint32_t port, void* data) { d_->connect_port(handle_, port, data); }
    void activate() {
        d_->activate(handle_);
        active_ = true;
    }
    void run(uint32_t frames) { d_->run(handle_, frames); }
    void set(const char* symbol, float value) { controls[portOf(symbol) - kFirstControl] = value; }

    float controls[kControlCount];

private:
    const LV2_Descriptor* d_;
    LV2_Handle handle_ = nullptr;
    bool active_ = false;
};

}  // namespace lv2test

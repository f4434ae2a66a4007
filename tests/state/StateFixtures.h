// What the state tests share: the committed fixtures with the settings each
// was saved with (exact, as hex floats), and the CLAP and VST 3 modules
// behind one small face, loaded through their exported entries by the
// host's own loaders: load a state, save one, read every setting (from the
// state it saves, by symbol), and hear it against the core chain.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClapLoader.h"
#include "ExactFloat.h"
#include "ReferenceModel.h"
#include "StateLayout.h"
#include "TestSignal.h"
#include "Vst3Plugin.h"

namespace statefixtures {

struct Fixture {
    const char* file;
    double settings[11];  // mode, width, pattern, rotate, tilt, tumble, zoom, zoom method, feeds, input convention
};

// As the 1.0.0 builds saved them (tests/state/fixtures/README.md).
inline const Fixture kFixtures[] = {
    {"clap-defaults.state", {0x0p+0, 0x1.68p+5, 0x1p-1, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0}},
    {"clap-everything.state",
     {0x1p+0, 0x1.ep+4, 0x1p-2, -0x1.18p+6, 0x1.8p+3, -0x1.4p+2, 0x1.4p+5, 0x1p+1, 0x1.8p+2, 0x1.8p+1, 0x1p+0}},
    {"clap-edges.state",
     {0x0p+0, 0x1.68p+6, 0x0p+0, -0x1.68p+7, 0x1.68p+7, 0x1.68p+7, -0x1.9p+6, 0x1.8p+1, 0x1.8p+4, 0x1.8p+4, 0x0p+0}},
    {"clap-fractions.state",
     {0x0p+0, 0x1.0aaaaaaaaaaabp+5, 0x1.999999999999ap-4, 0x1.edd2f1a9fbe77p+6, -0x1.0624dd2f1a9fcp-10,
      0x1.67fae147ae148p+7, -0x1.0a66666666666p+6, 0x1p+0, 0x1p-1, 0x1.7e66666666666p+4, 0x1p+0}},
    {"vst3-defaults.state", {0x0p+0, 0x1.68p+5, 0x1p-1, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0}},
    {"vst3-everything.state",
     {0x1p+0, 0x1.ep+4, 0x1p-2, -0x1.68p+6, 0x1.0ep+7, -0x1.2p+5, 0x1.4p+5, 0x1p+1, 0x1.8p+2, 0x1.8p+1, 0x1p+0}},
    {"vst3-edges.state",
     {0x0p+0, 0x1.68p+6, 0x0p+0, -0x1.68p+7, 0x1.68p+7, 0x1.68p+7, -0x1.9p+6, 0x1.8p+1, 0x1.8p+4, 0x1.8p+4, 0x0p+0}},
    {"vst3-fractions.state",
     {0x0p+0, 0x1.0a66666666666p+5, 0x1.999999999999ap-4, 0x1.edd566cf41f21p+6, -0x1.fd9ba1b1cp-11,
      0x1.67fae4f3343fap+7, -0x1.0a66666666666p+6, 0x1p+0, 0x1.ffffca501aca8p-2, 0x1.7e631f8a0902ep+4, 0x1p+0}},
};

inline void PrintTo(const Fixture& f, std::ostream* out) { *out << f.file; }

inline std::vector<uint8_t> readFixture(const std::string& name) {
    std::ifstream in(std::string(BRISOMEL_STATE_FIXTURES) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

enum class Format { Clap, Vst3 };
inline void PrintTo(Format f, std::ostream* out) { *out << (f == Format::Clap ? "CLAP" : "VST 3"); }

// The module of a format: this build's, or the test build with a later row.
inline std::string modulePath(Format format, bool later) {
    if (format == Format::Clap) return later ? BRISOMEL_LATER_CLAP_MODULE : BRISOMEL_CLAP_MODULE;
    return later ? BRISOMEL_LATER_VST3_MODULE : BRISOMEL_VST3_BUNDLE;
}

class Plugin {
public:
    virtual ~Plugin() = default;
    virtual bool load(const std::vector<uint8_t>& state) = 0;
    virtual std::vector<uint8_t> save() = 0;
    // A setting in real units, as a host sends it (CLAP: a value event; VST 3:
    // the normalised value the controller gives for it).
    virtual bool set(int32_t index, double value) = 0;
    // Renders `in` after the loaded state; false when the plug-in refused.
    virtual bool render(const brisomel_test::NoiseBlock& in, std::vector<float>& left, std::vector<float>& right) = 0;
};

class ClapFace final : public Plugin {
public:
    explicit ClapFace(std::unique_ptr<claphost::ClapPlugin> p) : p_(std::move(p)) {}
    bool load(const std::vector<uint8_t>& state) override { return p_->loadState(state, 3); }
    std::vector<uint8_t> save() override {
        std::vector<uint8_t> out;
        EXPECT_TRUE(p_->saveState(out, 5));
        return out;
    }
    bool set(int32_t index, double value) override { return p_->queueValue(index, value) && p_->flush(); }
    bool render(const brisomel_test::NoiseBlock& in, std::vector<float>& left, std::vector<float>& right) override {
        std::string error;
        const auto frames = static_cast<uint32_t>(in.frames());
        if (!p_->activate(48000.0, frames, error)) return false;
        left.assign(frames, 0.0f);
        right.assign(frames, 0.0f);
        float* outputs[2] = {left.data(), right.data()};
        const bool ok = p_->process(in.pointers(), outputs, frames);
        p_->deactivate();
        return ok;
    }

private:
    std::unique_ptr<claphost::ClapPlugin> p_;
};

class Vst3Face final : public Plugin {
public:
    explicit Vst3Face(std::unique_ptr<vst3host::Vst3Plugin> p) : p_(std::move(p)) {}
    bool load(const std::vector<uint8_t>& state) override {
        const auto answers = p_->setComponentState(state, 3);
        EXPECT_EQ(answers.first, answers.second) << "the processor and the controller disagree";
        return answers.first && answers.second;
    }
    std::vector<uint8_t> save() override {
        std::vector<uint8_t> out;
        EXPECT_TRUE(p_->componentState(out));
        return out;
    }
    bool set(int32_t index, double value) override {
        std::string text = std::to_string(value);
        return p_->setParameterText(index, text) && p_->flushChanges();
    }
    bool render(const brisomel_test::NoiseBlock& in, std::vector<float>& left, std::vector<float>& right) override {
        std::string error;
        const int32_t frames = in.frames();
        if (!p_->start(48000.0, frames, error)) return false;
        left.assign(static_cast<std::size_t>(frames), 0.0f);
        right.assign(static_cast<std::size_t>(frames), 0.0f);
        float* outputs[2] = {left.data(), right.data()};
        const bool ok = p_->process(in.pointers(), outputs, frames);
        p_->stop();
        return ok;
    }

private:
    std::unique_ptr<vst3host::Vst3Plugin> p_;
};

inline std::unique_ptr<Plugin> openFormat(Format format, const std::string& path) {
    std::string error;
    if (format == Format::Clap) {
        auto p = claphost::ClapPlugin::load(path, error);
        EXPECT_TRUE(p) << error;
        return p ? std::make_unique<ClapFace>(std::move(p)) : nullptr;
    }
    auto p = vst3host::Vst3Plugin::open(path, error);
    EXPECT_TRUE(p) << error;
    return p ? std::make_unique<Vst3Face>(std::move(p)) : nullptr;
}

// A setting as the plug-in holds it: from the state it saves now.
inline bool settingOf(Plugin& plugin, const std::string& symbol, double& value) {
    const std::vector<uint8_t> state = plugin.save();
    const std::size_t at = statetest::valueAt(state, symbol);
    if (at == 0) return false;
    value = statetest::doubleAt(state, at);
    return true;
}

// Every one of the eleven settings, bit for bit.
inline void expectSettings(Plugin& plugin, const std::vector<double>& want, const std::string& what) {
    const std::vector<uint8_t> state = plugin.save();
    for (std::size_t i = 0; i < want.size(); ++i) {
        const std::string& symbol = statetest::symbols()[i];
        const std::size_t at = statetest::valueAt(state, symbol);
        ASSERT_NE(at, 0u) << what << ": the saved state holds no " << symbol;
        const double have = statetest::doubleAt(state, at);
        EXPECT_EQ(std::memcmp(&have, &want[i], sizeof have), 0) << what << ": " << symbol << " is " << have
                                                                << ", saved as " << want[i];
    }
}

// The audio of those settings: the core chain's, bit for bit, in the
// convention they name.
inline void expectChainSound(Plugin& plugin, const std::vector<double>& want, const std::string& what) {
    const brisomel_test::NoiseBlock in(1024, 29);
    std::vector<float> left, right;
    ASSERT_TRUE(plugin.render(in, left, right)) << what;
    double decoder[10];
    std::copy(want.begin(), want.begin() + 10, decoder);
    Decoder d = brisomel_test::decoderWithSettings(decoder);
    const auto convention = want[10] == 0.0 ? brisomel_test::Convention::Ambix : brisomel_test::Convention::Wxyz;
    for (std::size_t i = 0; i < left.size(); ++i) {
        float l = 0, r = 0;
        brisomel_test::referenceFrame(d, convention, in.pointers(), i, l, r);
        ASSERT_EQ(brisomel_test::bitsOf(left[i]), brisomel_test::bitsOf(l)) << what << ", frame " << i;
        ASSERT_EQ(brisomel_test::bitsOf(right[i]), brisomel_test::bitsOf(r)) << what << ", frame " << i;
    }
}

inline std::string fixtureCaseName(const ::testing::TestParamInfo<std::tuple<Fixture, Format>>& info) {
    std::string name = std::get<0>(info.param).file;
    name = name.substr(0, name.find('.'));
    for (char& c : name)
        if (c == '-') c = '_';
    return name + (std::get<1>(info.param) == Format::Clap ? "_in_CLAP" : "_in_VST3");
}

}  // namespace statefixtures

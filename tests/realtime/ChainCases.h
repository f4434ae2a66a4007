// Random settings and input blocks for comparing the block processor (and the
// built plug-in) with Decoder::stereoDecoder, frame by frame and bit for bit.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Decoder.h"

namespace chaincases {

inline uint32_t floatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline uint64_t bitsOfDouble(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline double doubleFromBits(uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline float floatFromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The ten settings of a Decoder, nothing else.
inline void copySettings(const Decoder& from, Decoder& to) {
    to.Rotate = from.Rotate;
    to.Tilt = from.Tilt;
    to.Tumble = from.Tumble;
    to.Zoom = from.Zoom;
    to.ZoomMethod = from.ZoomMethod;
    to.Width = from.Width;
    to.Pattern = from.Pattern;
    to.Mode = from.Mode;
    to.RearVerb = from.RearVerb;
    to.HiVerb = from.HiVerb;
}

inline Decoder startSettings() {
    Decoder d{};
    d.Rotate = 0.0;
    d.Tilt = 0.0;
    d.Tumble = 0.0;
    d.Zoom = 0.0;
    d.ZoomMethod = 0;
    d.Width = 45.0;
    d.Pattern = 0.5;
    d.Mode = 0;
    d.RearVerb = 0.0;
    d.HiVerb = 0.0;
    return d;
}

// The plug-in's mapping from a normalised value to each setting.
inline void applyParameter(Decoder& d, int index, float value) {
    const double v = value;
    switch (index) {
        case 0: d.Mode = value <= 0.5f ? 0 : 1; break;
        case 1: d.Width = 90.0 * v; break;
        case 2: d.Pattern = v; break;
        case 3: d.Rotate = 180.0 + (-360.0 * v); break;
        case 4: d.Tilt = 180.0 + (-360.0 * v); break;
        case 5: d.Tumble = 180.0 + (-360.0 * v); break;
        case 6: d.Zoom = 200.0 * v - 100.0; break;
        case 7:
            if (value <= 0.2f) d.ZoomMethod = 0;
            else if (value <= 0.5f) d.ZoomMethod = 1;
            else if (value <= 0.8f) d.ZoomMethod = 2;
            else if (value <= 1.0f) d.ZoomMethod = 3;
            break;
        case 8: d.RearVerb = 24.0 * v; break;
        case 9: d.HiVerb = 24.0 * v; break;
        default: break;
    }
}

class Generator {
public:
    explicit Generator(uint64_t seed) : rng_(seed) {}

    std::mt19937_64& rng() { return rng_; }
    int below(int n) { return static_cast<int>(rng_() % static_cast<uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }

    // A normalised parameter value: mostly inside 0..1, with the boundary
    // values of the mappings, values outside the range and NaN.
    float normalised() {
        static const float special[] = {0.0f, 0.5f, 1.0f, 0.2f, 0.8f, 0.25f, 0.75f, -0.0f,
                                        -0.1f, 1.5f, 2.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(),
                                        std::nextafter(0.5f, 1.0f), std::nextafter(1.0f, 2.0f), 1e-30f};
        if (chance(25)) return special[below(sizeof special / sizeof special[0])];
        return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng_);
    }

    // A raw setting: the full range of doubles, including the values that
    // steer the zero tests and the NaN and infinity paths.
    double rawDouble() {
        static const double special[] = {0.0,
                                         -0.0,
                                         std::numeric_limits<double>::quiet_NaN(),
                                         -std::numeric_limits<double>::quiet_NaN(),
                                         doubleFromBits(0x7ff0000000000001ULL),  // signalling NaN
                                         doubleFromBits(0xfff8000000abcdefULL),  // NaN with a payload
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity(),
                                         std::numeric_limits<double>::denorm_min(),
                                         -std::numeric_limits<double>::min(),
                                         std::numeric_limits<double>::max(),
                                         1e300,
                                         -1e-300,
                                         90.0,
                                         180.0,
                                         -180.0,
                                         360.0,
                                         100.0,
                                         -100.0,
                                         1e6,
                                         0.01};
        switch (below(4)) {
            case 0: return special[below(sizeof special / sizeof special[0])];
            case 1: return doubleFromBits(rng_());  // any bit pattern
            case 2: return std::uniform_real_distribution<double>(-1000.0, 1000.0)(rng_);
            default: return std::uniform_real_distribution<double>(-1.0, 1.0)(rng_);
        }
    }

    int rawInt(int usual) {
        static const int special[] = {-1, 4, 5, 2, 3, 1, 0, -2147483647 - 1, 2147483647, 100};
        if (chance(70)) return below(usual);
        return special[below(sizeof special / sizeof special[0])];
    }

    // Changes one to three settings of `d`, each either through the plug-in's
    // mapping of a normalised value or to a raw value.
    void change(Decoder& d) {
        const int count = 1 + below(3);
        for (int c = 0; c < count; ++c) {
            const int index = below(10);
            if (chance(50)) {
                applyParameter(d, index, normalised());
                continue;
            }
            switch (index) {
                case 0: d.Mode = rawInt(2); break;
                case 1: d.Width = rawDouble(); break;
                case 2: d.Pattern = rawDouble(); break;
                case 3: d.Rotate = rawDouble(); break;
                case 4: d.Tilt = rawDouble(); break;
                case 5: d.Tumble = rawDouble(); break;
                case 6: d.Zoom = rawDouble(); break;
                case 7: d.ZoomMethod = rawInt(4); break;
                case 8: d.RearVerb = rawDouble(); break;
                default: d.HiVerb = rawDouble(); break;
            }
        }
    }

    // Settings with every field drawn afresh.
    Decoder settings() {
        Decoder d = startSettings();
        for (int i = 0; i < 4; ++i) change(d);
        return d;
    }

    // An input sample: mostly ordinary audio, sometimes a value that tests
    // the edges of float and double arithmetic.
    float sample() {
        static const float special[] = {0.0f,
                                        -0.0f,
                                        1.0f,
                                        -1.0f,
                                        std::numeric_limits<float>::quiet_NaN(),
                                        std::numeric_limits<float>::infinity(),
                                        -std::numeric_limits<float>::infinity(),
                                        std::numeric_limits<float>::denorm_min(),
                                        -std::numeric_limits<float>::min(),
                                        std::numeric_limits<float>::max(),
                                        -1e20f,
                                        0.70710677f};
        if (chance(3)) return special[below(sizeof special / sizeof special[0])];
        if (chance(2)) return floatFromBits(static_cast<uint32_t>(rng_()));
        return std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng_);
    }

private:
    std::mt19937_64 rng_;
};

// Four input channels and the room for two outputs.
struct Block {
    explicit Block(int count) : frames(count), channels(4, std::vector<float>(count)) {}
    void fill(Generator& g) {
        for (auto& channel : channels)
            for (float& s : channel) s = g.sample();
    }
    const float* const* pointers() {
        for (int c = 0; c < 4; ++c) input[c] = channels[c].data();
        return input;
    }
    int frames;
    std::vector<std::vector<float>> channels;
    const float* input[4] = {};
};

// The double nearest to 1/sqrt(2): W at full gain (ambiX) times this, in
// double, is the chain's W.
constexpr double kFullGainW = 0.7071067811865476;

// What the plug-in would emit for one frame: the reference chain on copies
// of the widened inputs (W taken at full gain when `fullGainW`), outputs
// rounded to float.
inline void referenceFrame(Decoder& d, const std::vector<std::vector<float>>& in, int i, float& left,
                           float& right, bool fullGainW = false) {
    double W = in[0][i];
    if (fullGainW) W = static_cast<double>(in[0][i]) * kFullGainW;
    double X = in[1][i];
    double Y = in[2][i];
    double Z = in[3][i];
    d.stereoDecoder(W, X, Y, Z);
    left = static_cast<float>(d.outputL);
    right = static_cast<float>(d.outputR);
}

inline std::string describe(const Decoder& d) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "Rotate %.17g Tilt %.17g Tumble %.17g Zoom %.17g ZoomMethod %d Width %.17g Pattern %.17g "
                  "Mode %d RearVerb %.17g HiVerb %.17g",
                  d.Rotate, d.Tilt, d.Tumble, d.Zoom, d.ZoomMethod, d.Width, d.Pattern, d.Mode, d.RearVerb,
                  d.HiVerb);
    return text;
}

}  // namespace chaincases

// Random settings and input blocks for comparing the block processor with
// Decoder::stereoDecoder, frame by frame and bit for bit: the shared case
// generator (tests/support) with raw settings on top, the full range of
// doubles and ints that the chain's zero tests and selectors meet.
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Decoder.h"
#include "ExactDouble.h"
#include "ExactFloat.h"
#include "ReferenceModel.h"
#include "TestSignal.h"

namespace chaincases {

using brisomel_test::applyParameter;
using brisomel_test::Convention;
using brisomel_test::referenceFrame;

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

class Generator : public brisomel_test::CaseGenerator {
public:
    using CaseGenerator::CaseGenerator;

    // A raw setting: the full range of doubles, including the values that
    // steer the zero tests and the NaN and infinity paths.
    double rawDouble() {
        using brisomel_test::doubleFromBits;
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
            case 1: return doubleFromBits(rng()());  // any bit pattern
            case 2: return std::uniform_real_distribution<double>(-1000.0, 1000.0)(rng());
            default: return std::uniform_real_distribution<double>(-1.0, 1.0)(rng());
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
        Decoder d = brisomel_test::ReferenceModel().decoder();
        for (int i = 0; i < 4; ++i) change(d);
        return d;
    }
};

// Four input channels in W X Y Z order (as the chain takes them) and the
// room for two outputs.
struct Block {
    explicit Block(int count) : frames(count), channels(4, std::vector<float>(count)) {}
    void fill(brisomel_test::CaseGenerator& g) {
        for (auto& channel : channels)
            for (float& s : channel) s = g.sample();
    }
    // The channels in W X Y Z order; or, for Convention::Ambix, the same
    // channels seen in ACN order (W Y Z X), so that the reference reads them
    // as an ambiX host hands them over.
    const float* const* pointers(Convention convention = Convention::Wxyz) const {
        static constexpr int kWxyz[4] = {0, 1, 2, 3};
        static constexpr int kAcn[4] = {0, 2, 3, 1};
        const int* order = convention == Convention::Ambix ? kAcn : kWxyz;
        for (int c = 0; c < 4; ++c) input[c] = channels[static_cast<std::size_t>(order[c])].data();
        return input;
    }
    int frames;
    std::vector<std::vector<float>> channels;
    mutable const float* input[4] = {};
};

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

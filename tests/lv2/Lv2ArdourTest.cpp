// Brisomel.lv2 in Ardour 7, headless (luasession with the dummy back end):
// a four-channel track set up as the GUI sets up a new one (strict I/O, no
// routing touched), fed an ambiX file of a source at the left.  The session
// script (ardour-strict-io.lua) reports what Ardour configured and the levels
// it measured; this test checks them.
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Lv2TestSupport.h"

namespace {

using namespace lv2test;
using usage::quote;
using usage::run;

// A 1 kHz sine from azimuth 90 degrees in ambiX: W = Y = s, Z = X = 0.  One
// second at 48 kHz holds whole cycles, so the player's loop has no seam.
std::vector<float> ambixSourceAtTheLeft() {
    std::vector<float> s(4 * 48000, 0.0f);
    for (size_t i = 0; i < 48000; ++i) {
        const auto v = static_cast<float>(0.25 * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(i) / 48000.0));
        s[4 * i] = v;      // W
        s[4 * i + 1] = v;  // Y
    }
    return s;
}

struct Report {
    std::map<std::string, std::vector<std::string>> lines;  // by first word
    std::map<std::string, std::vector<double>> levels;      // by place
};

Report parse(const std::string& output) {
    Report r;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        std::vector<std::string> rest;
        for (std::string w; words >> w;) rest.push_back(w);
        if (first == "levels" && rest.size() == 5) {
            std::vector<double>& l = r.levels[rest[0]];
            for (size_t c = 1; c < 5; ++c) l.push_back(rest[c] == "-inf" ? -INFINITY : std::stod(rest[c]));
        } else if (!first.empty()) {
            r.lines[first] = rest;
        }
    }
    return r;
}

// 20 log10 of the cardioid pair's gains towards a source at its left:
// (1 + cos(90 - w)) / (1 + cos(90 + w)) for microphones at +-w.
double pairRatio(double widthDegrees) {
    const double w = widthDegrees * M_PI / 180.0;
    return 20.0 * std::log10((1.0 + std::sin(w)) / (1.0 - std::sin(w)));
}

// Left and right carry the pair at `ratio`; channels 3 and 4 are silent.
void expectPair(const Report& r, const std::string& where, double ratio) {
    SCOPED_TRACE(where);
    ASSERT_EQ(r.levels.count(where), 1u);
    const std::vector<double>& l = r.levels.at(where);
    EXPECT_GT(l[0], -20.0) << "the left output carries the source";
    EXPECT_NEAR(l[0] - l[1], ratio, 0.05);
    EXPECT_EQ(l[2], -INFINITY);
    EXPECT_EQ(l[3], -INFINITY);
}

TEST(Lv2Ardour, AFourChannelTrackWithStrictIoDecodesTheAmbixFile) {
    usage::ScratchDir dir("brisomel-lv2-ardour");
    const fs::path file = dir / "ambix-left.wav";
    ASSERT_TRUE(writeFloatSound(file, 4, ambixSourceAtTheLeft(), 48000));
    const usage::Outcome out =
        run(std::string(BRISOMEL_LV2_HOST_ENV) + " LV2_PATH=" + quote(BRISOMEL_LV2_DIR) + " " + quote(BRISOMEL_ARDOUR_RUNNER) + " " + quote(dir.path()) +
            " " + quote(BRISOMEL_ARDOUR_SCRIPT) + " WORK=" + quote(dir.path()) + " PLAYER_FILE=" + quote(file));
    ASSERT_EQ(out.status, 0) << out.output;
    const Report r = parse(out.output);

    // Strict I/O is Ardour's preference for new tracks, and the track has it.
    ASSERT_EQ(r.lines.count("config"), 1u) << out.output;
    EXPECT_EQ(r.lines.at("config"), (std::vector<std::string>{"true", "true", "4", "4"})) << out.output;
    // Ardour runs the plug-in with its four inputs and two outputs; strict
    // I/O keeps the track four channels wide after it.
    ASSERT_EQ(r.lines.count("plugin"), 1u) << out.output;
    EXPECT_EQ(r.lines.at("plugin"), (std::vector<std::string>{"4", "2", "4", "4"})) << out.output;

    // The track's first two channels carry left and right, the others are
    // silent, and the left leads by the pair's ratio: 15.3 dB for the
    // default cardioids at +-45 degrees.
    EXPECT_NEAR(pairRatio(45.0), 15.31, 0.01);
    expectPair(r, "after-plugin", pairRatio(45.0));
    expectPair(r, "track-outputs-panner-bypassed", pairRatio(45.0));
    // A preset of the bundle, loaded by Ardour: the wide pair at +-60.
    expectPair(r, "after-plugin-wide-preset", pairRatio(60.0));

    // The session keeps the plug-in's settings.
    ASSERT_EQ(r.lines.count("reloaded"), 1u) << out.output;
    EXPECT_EQ(r.lines.at("reloaded"), (std::vector<std::string>{"90.0000", "2.0000"})) << out.output;

    // What Ardour's own panner makes of the four channels at the track's
    // outputs is printed for the record (see the README's LV2 section).
    ASSERT_EQ(r.levels.count("track-outputs"), 1u);
    const std::vector<double>& panned = r.levels.at("track-outputs");
    std::printf("track outputs with Ardour's default panner: %.2f %.2f %.2f %.2f dB\n", panned[0], panned[1], panned[2],
                panned[3]);
}

}  // namespace

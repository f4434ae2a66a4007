// Helpers for the tests that use Brisomel the way a person does: run the
// built programs through the shell, read the PNG files they write, and the
// scene's segments; child processes, sound files and scratch folders are
// tests/support's.
#pragma once

#include <cairo.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ScratchDir.h"
#include "SoundFile.h"

namespace usage {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;  // exit status, or -1 if the program did not exit normally
    std::string output;  // standard output and standard error together
};

// Runs a shell command line, collecting what it prints.
inline Outcome run(const std::string& commandLine) {
    const brisomel_test::ChildResult r = brisomel_test::runShell(commandLine + " 2>&1", std::chrono::seconds(900));
    return {r.exited ? r.status : -1, r.out};
}

inline std::string quote(const fs::path& p) {
    std::string q = "'";
    for (char c : p.string()) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

using brisomel_test::ScratchDir;
using brisomel_test::Sound;
using brisomel_test::readSound;

inline bool writeMono(const fs::path& path, const std::vector<float>& samples, int rate) {
    try {
        brisomel_test::writeSound(path, 1, rate, samples, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Mean square of one channel over frames [first, end).
inline double meanSquare(const Sound& s, int channel, size_t first, size_t end) {
    double sum = 0.0;
    for (size_t i = first; i < end; ++i) sum += static_cast<double>(s.at(i, channel)) * s.at(i, channel);
    return end > first ? sum / static_cast<double>(end - first) : 0.0;
}

struct Segment {
    std::string name;
    double azimuth = 0.0;
    size_t first = 0, end = 0;
};

// The "segment <name> azimuth <deg> frames <first> <end> ..." lines that
// the scene command prints.
inline std::vector<Segment> parseSegments(const std::string& output) {
    std::vector<Segment> segments;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string tag, name, azimuthWord, framesWord;
        Segment s;
        if (words >> tag >> name >> azimuthWord >> s.azimuth >> framesWord >> s.first >> s.end && tag == "segment" &&
            azimuthWord == "azimuth" && framesWord == "frames") {
            s.name = name;
            segments.push_back(s);
        }
    }
    return segments;
}

inline const Segment* findSegment(const std::vector<Segment>& segments, const std::string& name) {
    for (const auto& s : segments)
        if (s.name == name) return &s;
    return nullptr;
}

// A PNG as 32-bit pixels (cairo's ARGB32 or RGB24 layout).
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0x00ffffffu; }
};

inline bool readPicture(const fs::path& path, Picture& picture) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_surface_flush(surface);
    picture.width = cairo_image_surface_get_width(surface);
    picture.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(&picture.pixels[static_cast<size_t>(y) * picture.width], data + static_cast<size_t>(y) * stride,
                    static_cast<size_t>(picture.width) * 4);
    cairo_surface_destroy(surface);
    return true;
}

inline size_t distinctColours(const Picture& p) {
    std::vector<uint32_t> colours;
    colours.reserve(p.pixels.size());
    for (uint32_t px : p.pixels) colours.push_back(px & 0x00ffffffu);
    std::sort(colours.begin(), colours.end());
    return static_cast<size_t>(std::unique(colours.begin(), colours.end()) - colours.begin());
}

inline std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace usage

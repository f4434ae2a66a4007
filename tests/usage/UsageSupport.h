// Helpers for the tests that use Brisomel the way a person does: run the
// built programs, read the WAV and PNG files they write, make scratch folders.
#pragma once

#include <cairo.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace usage {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;  // exit status, or -1 if the program did not exit normally
    std::string output;  // standard output and standard error together
};

// Runs a shell command line, collecting what it prints.
inline Outcome run(const std::string& commandLine) {
    Outcome r;
    FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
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

// A fresh folder under the system's temporary folder, removed on destruction.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& stem) {
        std::string pattern = (fs::temp_directory_path() / (stem + "-XXXXXX")).string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data())) path_ = buffer.data();
    }
    ~ScratchDir() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

struct Sound {
    int channels = 0;
    int rate = 0;
    int format = 0;
    std::vector<float> samples;  // interleaved
    size_t frames() const { return channels ? samples.size() / channels : 0; }
    float at(size_t frame, int channel) const { return samples[frame * channels + channel]; }
};

inline bool readSound(const fs::path& path, Sound& sound) {
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return false;
    sound.channels = info.channels;
    sound.rate = info.samplerate;
    sound.format = info.format;
    sound.samples.assign(static_cast<size_t>(info.frames) * info.channels, 0.0f);
    const sf_count_t got = sf_readf_float(file, sound.samples.data(), info.frames);
    sf_close(file);
    return got == info.frames;
}

inline bool writeMono(const fs::path& path, const std::vector<float>& samples, int rate) {
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    const sf_count_t put = sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    return put == static_cast<sf_count_t>(samples.size());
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

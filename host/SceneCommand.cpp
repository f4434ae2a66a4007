// brisomel-host scene: writes a first-order B-format demo scene, sounds
// heard one after another from their directions (by default a sound from
// the front, the left, the right and the back), over a quiet diffuse
// ambience, as a 4-channel float WAV: ambiX (ACN W Y Z X, SN3D; the
// default, what `render` takes a plain file to be), or W X Y Z with W at 1/sqrt2.
//
// Everything is streamed: a source is read a block at a time (three times:
// its peak, its edges, its samples) and the scene is written a block at a
// time, so memory stays flat whatever the lengths.
#include "AudioFiles.h"
#include "Command.h"
#include "SafeOutput.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kInvSqrt2 = 1.0 / 1.4142135623730951;
constexpr double kSourcePeak = 0.5;      // -6 dBFS: every decode of the demo stays below full scale
constexpr double kLeadSeconds = 0.5;     // silence (ambience only) before the first segment
constexpr double kGapSeconds = 0.5;      // between segments
constexpr double kTailSeconds = 0.5;     // after the last one
constexpr double kDefaultAmbienceDb = -40.0;
constexpr double kMinRate = 8000.0, kMaxRate = 768000.0;
constexpr int kMaxSourceChannels = 256;
constexpr std::size_t kMaxSources = 1000;
constexpr double kWavLimitBytes = 4294967295.0 - 65536.0;

struct Placement {
    const char* name;
    double azimuth;  // degrees, from the front towards the left
};
constexpr Placement kPlacements[] = {{"front", 0.0}, {"left", 90.0}, {"right", -90.0}, {"back", 180.0}};
constexpr int kDefaultSegments = 4;

enum class Layout { Wxyz, Ambix };

const char kSceneUsage[] =
    "usage: brisomel-host scene <out.wav|-> [--source FILE[@AZ[,EL]]]... [--rate HZ] [--ambience DB|off]\n"
    "                           [--format ambix|wxyz] [--allow-short]\n"
    "Writes a first-order B-format demo scene: sounds one after another from their directions over a\n"
    "quiet diffuse ambience, 32-bit float.\n"
    "  --source    a sound to place, in the order given; @AZ,EL puts it at azimuth AZ (degrees, -360 to\n"
    "              360, towards the left) and elevation EL (-90 to 90); without them the sources take the\n"
    "              front, the left, the right and the back in turn, and a single source is heard from all\n"
    "              four; without --source a tone burst is used.  A source of several channels is mixed\n"
    "              to one, except B-format (4, 9 or 16 channels): its first channel, W, is used\n"
    "  --rate      sample rate of the scene in Hz, 8000 to 768000 (default 48000); sources are resampled\n"
    "  --ambience  diffuse ambience, RMS pressure in dBFS from -200 to 0 (default -40), or off\n"
    "  --format    ambix: ACN W Y Z X, SN3D (default); wxyz: W X Y Z with W at 1/sqrt2\n"
    "  --allow-short  use a source that ends before its header's frame count (a warning)\n"
    "Sources must be regular files from 8000 to 768000 Hz.  <out.wav> may be - for standard output;\n"
    "messages then go to standard error.\n"
    "Exit status: 0 done, 1 a failure while running, 2 a usage error.\n";

int sceneBad(const std::string& message) { return hostcmd::usageError("scene", message); }

// A mono sound at the scene's rate, produced sample by sample: either a
// file, mixed to mono and resampled by a Hann-windowed sinc (speech from
// espeak-ng arrives at 22050 Hz), or the built-in tone burst.  A file of 4,
// 9 or 16 channels is B-format (first, second, third order): mixing its
// channels would sum directions into a colouring, so its first channel, W,
// the omnidirectional one in ambiX and FuMa alike, is the sound.
class SoundStream {
public:
    virtual ~SoundStream() = default;
    virtual bool rewind(std::string& error) = 0;
    // The next sample; false once the sound is over.
    virtual bool next(double& value) = 0;
};

// Three partials under a smooth 0.6 s envelope: easy to place by ear.
class ToneBurst final : public SoundStream {
public:
    explicit ToneBurst(double rate) : rate_(rate), length_(static_cast<std::size_t>(0.6 * rate)) {}
    bool rewind(std::string&) override {
        i_ = 0;
        return true;
    }
    bool next(double& out) override {
        if (i_ >= length_) return false;
        const auto ramp = static_cast<std::size_t>(0.02 * rate_);
        const double t = static_cast<double>(i_) / rate_;
        double env = 1.0;
        if (i_ < ramp) env = 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i_) / static_cast<double>(ramp));
        if (length_ - i_ < ramp)
            env = 0.5 - 0.5 * std::cos(kPi * static_cast<double>(length_ - i_) / static_cast<double>(ramp));
        out = env * (std::sin(2 * kPi * 440.0 * t) + 0.5 * std::sin(2 * kPi * 880.0 * t) +
                     0.25 * std::sin(2 * kPi * 1320.0 * t));
        ++i_;
        return true;
    }

private:
    double rate_;
    std::size_t length_;
    std::size_t i_ = 0;
};

class FileSound final : public SoundStream {
public:
    ~FileSound() override { close(); }

    bool open(const std::string& path, double rate, bool allowShort, std::string& error) {
        path_ = path;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) {
            error = "cannot read " + path + ": " + std::strerror(errno);
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            error = path + " is not a regular file (a source is read more than once)";
            return false;
        }
        std::memset(&info_, 0, sizeof info_);
        file_ = sf_open(path.c_str(), SFM_READ, &info_);
        if (!file_) {
            error = "cannot read " + path + ": " + sf_strerror(nullptr);
            return false;
        }
        if (info_.samplerate < kMinRate || info_.samplerate > kMaxRate) {
            error = path + " is at " + std::to_string(info_.samplerate) + " Hz; a source must be from 8000 to 768000 Hz";
            return false;
        }
        if (info_.channels < 1 || info_.channels > kMaxSourceChannels) {
            error = path + " has " + std::to_string(info_.channels) + " channels; a source has 1 to " +
                    std::to_string(kMaxSourceChannels);
            return false;
        }
        if (info_.frames <= 0) {
            error = path + " holds no audio";
            return false;
        }
        const int64_t declared = hostaudio::declaredFrames(path);
        if (declared > info_.frames) {
            std::fprintf(stderr, "scene: %s: %s ends after %" PRId64 " of the %" PRId64 " frames its header declares%s\n",
                         allowShort ? "WARNING" : "error", path.c_str(), static_cast<int64_t>(info_.frames), declared,
                         allowShort ? "" : "; give --allow-short to use what is there");
            if (!allowShort) {
                error.clear();
                return false;
            }
        }
        fromRate_ = info_.samplerate;
        toRate_ = rate;
        ratio_ = toRate_ / fromRate_;
        cutoff_ = std::min(1.0, ratio_);
        reach_ = kHalfTaps / cutoff_;
        outLength_ = fromRate_ == toRate_ ? static_cast<std::size_t>(info_.frames)
                                          : static_cast<std::size_t>(std::floor(static_cast<double>(info_.frames) * ratio_));
        interleaved_.resize(static_cast<std::size_t>(kBlock) * static_cast<std::size_t>(info_.channels));
        return rewind(error);
    }

    bool rewind(std::string& error) override {
        if (sf_seek(file_, 0, SEEK_SET) != 0) {
            error = "cannot read " + path_ + " again";
            return false;
        }
        window_.clear();
        base_ = 0;
        n_ = 0;
        inputEnded_ = false;
        return true;
    }

    bool next(double& out) override {
        if (n_ >= outLength_) return false;
        if (fromRate_ == toRate_) {
            if (!ensure(n_)) return false;
            out = window_[n_ - base_];
            ++n_;
            drop(n_);
            return true;
        }
        const double centre = static_cast<double>(n_) / ratio_;
        const auto first = static_cast<long>(std::ceil(centre - reach_));
        const auto last = static_cast<long>(std::floor(centre + reach_));
        const long inLength = static_cast<long>(info_.frames);
        if (last >= 0) ensure(static_cast<std::size_t>(std::min(last, inLength - 1)));
        double sum = 0.0;
        for (long k = std::max(first, 0L); k <= last && k < inLength; ++k) {
            if (static_cast<std::size_t>(k) < base_ || static_cast<std::size_t>(k) >= base_ + window_.size()) break;
            const double t = (static_cast<double>(k) - centre) * cutoff_;
            const double sinc = t == 0.0 ? 1.0 : std::sin(kPi * t) / (kPi * t);
            const double window = 0.5 + 0.5 * std::cos(kPi * t / kHalfTaps);
            sum += window_[static_cast<std::size_t>(k) - base_] * cutoff_ * sinc * window;
        }
        out = sum;
        ++n_;
        const double nextCentre = static_cast<double>(n_) / ratio_;
        const double keepFrom = std::ceil(nextCentre - reach_);
        drop(keepFrom > 0 ? static_cast<std::size_t>(keepFrom) : 0);
        return true;
    }

    std::size_t length() const { return outLength_; }
    const std::string& path() const { return path_; }
    int channels() const { return info_.channels; }
    // Of first, second or third order: only W is taken.
    bool bFormat() const { return info_.channels == 4 || info_.channels == 9 || info_.channels == 16; }

    void close() {
        if (file_) sf_close(file_);
        file_ = nullptr;
    }

private:
    static constexpr int kHalfTaps = 24;
    static constexpr sf_count_t kBlock = 4096;

    // Reads until input frame `index` is in the window (or the file ends).
    bool ensure(std::size_t index) {
        while (!inputEnded_ && index >= base_ + window_.size()) {
            const sf_count_t got = sf_readf_double(file_, interleaved_.data(), kBlock);
            if (got <= 0) {
                inputEnded_ = true;
                break;
            }
            const int channels = info_.channels;
            const int mixed = bFormat() ? 1 : channels;
            for (sf_count_t i = 0; i < got; ++i) {
                double mono = 0.0;
                for (int c = 0; c < mixed; ++c)
                    mono += interleaved_[static_cast<std::size_t>(i) * static_cast<std::size_t>(channels) +
                                         static_cast<std::size_t>(c)] /
                            mixed;
                window_.push_back(mono);
            }
        }
        return index < base_ + window_.size();
    }

    // Forgets the input before frame `keepFrom`, now and then, so the window stays short.
    void drop(std::size_t keepFrom) {
        if (keepFrom <= base_ + 65536 || window_.empty()) return;
        const std::size_t n = std::min(keepFrom - base_, window_.size());
        window_.erase(window_.begin(), window_.begin() + static_cast<long>(n));
        base_ += n;
    }

    std::string path_;
    SF_INFO info_{};
    SNDFILE* file_ = nullptr;
    double fromRate_ = 0, toRate_ = 0, ratio_ = 1, cutoff_ = 1, reach_ = 0;
    std::size_t outLength_ = 0;
    std::vector<double> interleaved_;
    std::vector<double> window_;  // input frames base_ .. base_ + size - 1, mixed to mono
    std::size_t base_ = 0;
    std::size_t n_ = 0;  // next output sample
    bool inputEnded_ = false;
};

// One sound heard from one direction, from frame `start` of the scene.
struct Segment {
    std::string name;
    double azimuth = 0.0, elevation = 0.0;
    std::string path;      // empty: the tone burst
    std::size_t skip = 0;  // samples of the sound before the segment (trimmed near-silence)
    std::size_t length = 0;
    double peak = 0.0;
    std::size_t start = 0;
};

bool parseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end != text.c_str() && *end == '\0' && std::isfinite(value);
}

// "file.wav", "file.wav@30" or "file.wav@30,10": the last '@' starts the direction when what follows reads as one.
bool parseSource(const std::string& argument, std::string& path, bool& placed, double& azimuth, double& elevation,
                 std::string& error) {
    path = argument;
    placed = false;
    azimuth = elevation = 0.0;
    const std::size_t at = argument.rfind('@');
    if (at == std::string::npos) return true;
    const std::string direction = argument.substr(at + 1);
    const std::size_t comma = direction.find(',');
    const std::string az = direction.substr(0, comma);
    const std::string el = comma == std::string::npos ? "0" : direction.substr(comma + 1);
    double a = 0.0, e = 0.0;
    if (!parseNumber(az, a) || !parseNumber(el, e)) {
        error = "bad direction '@" + direction + "' in --source " + argument + " (expected @AZIMUTH or @AZIMUTH,ELEVATION)";
        return false;
    }
    if (a < -360.0 || a > 360.0 || e < -90.0 || e > 90.0) {
        error = "direction '@" + direction + "' out of range (azimuth -360 to 360, elevation -90 to 90 degrees)";
        return false;
    }
    path = argument.substr(0, at);
    placed = true;
    azimuth = a;
    elevation = e;
    return true;
}

// The loudest sample, then the edges of the sound: the near-silence a speech
// synthesiser leaves around a word (40 dB below its peak) is dropped, keeping
// 10 ms on each side, so that a segment is the word.
bool measure(FileSound& sound, double rate, Segment& seg, std::string& error) {
    double peak = 0.0, v = 0.0;
    std::size_t length = 0;
    while (sound.next(v)) {
        peak = std::max(peak, std::fabs(v));
        ++length;
    }
    if (!sound.rewind(error)) return false;
    const double threshold = peak * 0.01;
    std::size_t first = length, last = 0, i = 0;
    while (sound.next(v)) {
        if (!(std::fabs(v) < threshold)) {
            if (first == length) first = i;
            last = i + 1;
        }
        ++i;
    }
    if (first == length) first = last = 0;
    const auto margin = static_cast<std::size_t>(0.01 * rate);
    first = first > margin ? first - margin : 0;
    last = std::min(length, last + margin);
    if (last <= first) {
        error = sound.path() + " holds no audio";
        return false;
    }
    seg.skip = first;
    seg.length = last - first;
    seg.peak = peak;
    return true;
}

int runScene(int argc, char** argv) {
    std::string outPath;
    std::vector<std::string> sourceArguments;  // each FILE[@AZ[,EL]] as given
    double rate = 48000.0;
    bool ambienceOn = true;
    double ambienceDb = kDefaultAmbienceDb;
    Layout layout = Layout::Ambix;
    bool allowShort = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--source" && hasValue) {
            sourceArguments.push_back(argv[++i]);
        } else if (arg == "--rate" && hasValue) {
            if (!parseNumber(argv[++i], rate) || rate < kMinRate || rate > kMaxRate || rate != std::floor(rate)) {
                return sceneBad("--rate wants a whole sample rate from 8000 to 768000 Hz");
            }
        } else if (arg == "--ambience" && hasValue) {
            const std::string v = argv[++i];
            if (v == "off") {
                ambienceOn = false;
            } else if (!parseNumber(v, ambienceDb) || ambienceDb > 0.0 || ambienceDb < -200.0) {
                return sceneBad("--ambience wants a level in dBFS from -200 to 0, or off");
            } else {
                ambienceOn = true;
            }
        } else if (arg == "--format" && hasValue) {
            const std::string v = argv[++i];
            if (v == "wxyz") layout = Layout::Wxyz;
            else if (v == "ambix") layout = Layout::Ambix;
            else return sceneBad("--format is ambix or wxyz");
        } else if (arg == "--allow-short") {
            allowShort = true;
        } else if (!arg.empty() && (arg[0] != '-' || arg == "-") && outPath.empty()) {
            outPath = arg;
        } else if (!hasValue && (arg == "--source" || arg == "--rate" || arg == "--ambience" || arg == "--format")) {
            return sceneBad(arg + " needs a value");
        } else {
            return sceneBad("unexpected argument '" + arg + "'");
        }
    }
    if (outPath.empty()) return sceneBad("no output given; usage: brisomel-host scene <out.wav|-> [options]");
    if (sourceArguments.size() > kMaxSources) return sceneBad("at most " + std::to_string(kMaxSources) + " sources");

    // The segments: one per source in order, or the four directions for no or one unplaced source.
    std::vector<Segment> segments;
    std::vector<std::string> sourcePaths;
    std::string error;
    for (std::size_t k = 0; k < sourceArguments.size(); ++k) {
        Segment seg;
        bool placed = false;
        if (!parseSource(sourceArguments[k], seg.path, placed, seg.azimuth, seg.elevation, error)) return sceneBad(error);
        if (placed) {
            seg.name = "source" + std::to_string(k + 1);
        } else {
            seg.name = kPlacements[k % kDefaultSegments].name;
            seg.azimuth = kPlacements[k % kDefaultSegments].azimuth;
        }
        sourcePaths.push_back(seg.path);
        segments.push_back(seg);
    }
    const bool repeatOne = sourceArguments.size() == 1 && segments[0].name == kPlacements[0].name;
    if (sourceArguments.empty() || repeatOne) {
        const std::string path = sourceArguments.empty() ? std::string() : segments[0].path;
        segments.clear();
        for (int s = 0; s < kDefaultSegments; ++s) {
            Segment seg;
            seg.name = kPlacements[s].name;
            seg.azimuth = kPlacements[s].azimuth;
            seg.path = path;
            segments.push_back(seg);
        }
    }

    // The output is checked before any work: never one of the sources, never a special file.
    std::vector<hostout::Guard> guards;
    for (const auto& p : sourcePaths) guards.push_back({p, "a source of the scene"});
    auto output = hostout::SafeOutput::create(outPath, guards, error);
    if (!output) {
        std::fprintf(stderr, "scene: %s\n", error.c_str());
        return 1;
    }

    // Each sound's peak and edges; all are scaled by one gain so that their
    // loudest peak sits at kSourcePeak and their relative levels are kept.
    std::vector<std::string> told;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        Segment& seg = segments[k];
        if (k > 0 && seg.path == segments[k - 1].path) {
            seg.skip = segments[k - 1].skip;
            seg.length = segments[k - 1].length;
            seg.peak = segments[k - 1].peak;
            continue;
        }
        if (seg.path.empty()) {
            ToneBurst tone(rate);
            double v = 0.0;
            while (tone.next(v)) {
                seg.peak = std::max(seg.peak, std::fabs(v));
                ++seg.length;
            }
            continue;
        }
        FileSound sound;
        if (!sound.open(seg.path, rate, allowShort, error) || !measure(sound, rate, seg, error)) {
            if (!error.empty()) std::fprintf(stderr, "scene: %s\n", error.c_str());
            return 1;
        }
        // What of a file of several channels becomes the source: said once per file.
        if (sound.channels() > 1 && std::find(told.begin(), told.end(), seg.path) == told.end()) {
            told.push_back(seg.path);
            if (sound.bFormat())
                std::fprintf(hostout::messages(),
                             "scene: %s has %d channels, read as B-format: its first channel, W (omnidirectional "
                             "in ambiX and FuMa alike), is the source; the other channels are left out\n",
                             seg.path.c_str(), sound.channels());
            else
                std::fprintf(hostout::messages(), "scene: %s has %d channels, mixed to one for the source\n",
                             seg.path.c_str(), sound.channels());
        }
    }
    double loudest = 0.0;
    for (const auto& seg : segments) loudest = std::max(loudest, seg.peak);
    if (loudest <= 0.0) {
        std::fprintf(stderr, "scene: the source is silent\n");
        return 1;
    }
    const double gain = kSourcePeak / loudest;

    // The timeline: lead, segment, gap, segment, ..., tail.
    std::size_t cursor = static_cast<std::size_t>(kLeadSeconds * rate);
    for (std::size_t s = 0; s < segments.size(); ++s) {
        segments[s].start = cursor;
        cursor += segments[s].length;
        if (s + 1 < segments.size()) cursor += static_cast<std::size_t>(kGapSeconds * rate);
    }
    const std::size_t frames = cursor + static_cast<std::size_t>(kTailSeconds * rate);

    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.samplerate = static_cast<int>(std::lround(rate));
    info.channels = 4;
    const bool rf64 = static_cast<double>(frames) * 16.0 > kWavLimitBytes;
    info.format = (rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open_fd(output->fd(), SFM_WRITE, &info, SF_FALSE);
    if (!file) {
        std::fprintf(stderr, "scene: cannot write %s: %s\n", outPath.c_str(), sf_strerror(nullptr));
        return 1;
    }
    // No PEAK chunk (it holds the time of writing): the same scene gives the same bytes.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);

    // Diffuse ambience: independent noise in each component, with the energy
    // split of an isotropic field (W gets 1/2 of the pressure power, X, Y and
    // Z 1/3 each), softened by a gentle low-pass.  A fixed seed keeps the
    // scene the same from run to run.
    const double pressureRms = std::pow(10.0, ambienceDb / 20.0);
    const double componentRms[4] = {pressureRms * kInvSqrt2, pressureRms / std::sqrt(3.0),
                                    pressureRms / std::sqrt(3.0), pressureRms / std::sqrt(3.0)};
    const double pole = std::exp(-2.0 * kPi * 2500.0 / rate);
    // A one-pole low-pass keeps (1 - p) / (1 + p) of white noise's power.
    const double restore = std::sqrt((1.0 + pole) / (1.0 - pole));
    std::mt19937 random(0x5eed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    double state[4] = {0, 0, 0, 0};

    constexpr std::size_t kBlock = 4096;
    std::vector<float> samples(kBlock * 4);
    std::size_t segment = 0;
    std::unique_ptr<SoundStream> sound;
    double gains[4] = {0, 0, 0, 0};
    bool failed = false;
    for (std::size_t done = 0; done < frames && !failed;) {
        const std::size_t n = std::min(kBlock, frames - done);
        for (std::size_t j = 0; j < n; ++j) {
            const std::size_t i = done + j;
            double field[4] = {0, 0, 0, 0};
            while (segment < segments.size() && i >= segments[segment].start + segments[segment].length) {
                sound.reset();
                ++segment;
            }
            if (segment < segments.size() && i >= segments[segment].start) {
                const Segment& seg = segments[segment];
                if (!sound) {
                    // The segment begins: its sound from its first kept sample.
                    if (seg.path.empty()) {
                        sound = std::make_unique<ToneBurst>(rate);
                    } else {
                        auto f = std::make_unique<FileSound>();
                        if (!f->open(seg.path, rate, true, error)) {
                            std::fprintf(stderr, "scene: %s\n", error.c_str());
                            failed = true;
                            break;
                        }
                        sound = std::move(f);
                    }
                    double skipped = 0.0;
                    for (std::size_t k = 0; k < seg.skip; ++k) sound->next(skipped);
                    const double a = seg.azimuth / 180.0 * kPi, e = seg.elevation / 180.0 * kPi;
                    gains[0] = kInvSqrt2;
                    gains[1] = std::cos(a) * std::cos(e);
                    gains[2] = std::sin(a) * std::cos(e);
                    gains[3] = std::sin(e);
                }
                double v = 0.0;
                if (!sound->next(v)) v = 0.0;
                v *= gain;
                for (int c = 0; c < 4; ++c) field[c] += gains[c] * v;
            }
            if (ambienceOn) {
                for (int c = 0; c < 4; ++c) {
                    state[c] = (1.0 - pole) * gauss(random) + pole * state[c];
                    field[c] += componentRms[c] * restore * state[c];
                }
            }
            float* out = &samples[j * 4];
            if (layout == Layout::Wxyz) {
                for (int c = 0; c < 4; ++c) out[c] = static_cast<float>(field[c]);
            } else {
                // ambiX: W at full gain, then Y, Z, X.
                out[0] = static_cast<float>(field[0] / kInvSqrt2);
                out[1] = static_cast<float>(field[2]);
                out[2] = static_cast<float>(field[3]);
                out[3] = static_cast<float>(field[1]);
            }
        }
        if (failed) break;
        if (sf_writef_float(file, samples.data(), static_cast<sf_count_t>(n)) != static_cast<sf_count_t>(n)) {
            std::fprintf(stderr, "scene: cannot write %s (%s); it is left as it was\n", outPath.c_str(),
                         sf_strerror(file));
            failed = true;
            break;
        }
        done += n;
    }
    const int closed = sf_close(file);
    if (failed) return 1;
    if (closed != 0) {
        std::fprintf(stderr, "scene: cannot write %s (%s); it is left as it was\n", outPath.c_str(),
                     sf_error_number(closed));
        return 1;
    }
    if (!output->commit(error)) {
        std::fprintf(stderr, "scene: %s; the old file is left as it was\n", error.c_str());
        return 1;
    }

    std::FILE* report = hostout::messages();
    std::fprintf(report, "scene: wrote %s (4 channels %s, 32-bit float%s, %d Hz, %.2f s)\n",
                 output->toStandardOutput() ? "standard output" : outPath.c_str(),
                 layout == Layout::Wxyz ? "W X Y Z" : "ambiX W Y Z X", rf64 ? " RF64" : "", info.samplerate,
                 static_cast<double>(frames) / rate);
    if (ambienceOn)
        std::fprintf(report, "scene: ambience at %.1f dBFS RMS\n", ambienceDb);
    else
        std::fprintf(report, "scene: no ambience\n");
    // One line per segment: name, azimuth, first and one-past-last frame, the same in seconds, and the elevation.
    for (const auto& seg : segments) {
        const std::size_t end = seg.start + seg.length;
        std::fprintf(report, "segment %s azimuth %g frames %zu %zu seconds %.6f %.6f elevation %g\n", seg.name.c_str(),
                     seg.azimuth, seg.start, end, static_cast<double>(seg.start) / rate,
                     static_cast<double>(end) / rate, seg.elevation);
    }
    return 0;
}

}  // namespace

BRISOMEL_HOST_COMMAND("scene",
                      "<out.wav|-> [--source FILE[@AZ[,EL]]]... [--rate HZ] [--ambience DB|off] [--format ambix|wxyz]"
                      "  write a B-format demo scene",
                      kSceneUsage, runScene);

// brisomel-host render: streams a first-order B-format file through a
// plug-in, block by block, and writes the plug-in's first outputs as a WAV.
// Memory stays bounded by the block size whatever the file's length.
#include "Command.h"
#include "AudioFiles.h"
#include "HostedPlugin.h"
#include "ParameterArgs.h"
#include "SafeOutput.h"
#include "Watchdog.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The samples of a chunk of input or output (a megabyte of floats).
constexpr std::size_t kChunkSamples = std::size_t{1} << 18;
// Also the longest block one input chunk can hold: kChunkSamples over four channels is 262144 / 4
// = 65536 frames, so a block of this size fills a chunk exactly. Raising one without the other
// makes the chunk grow with the block.
constexpr int32_t kMaxBlock = 65536;
constexpr int32_t kMaxChannels = hostplug::kMaxChannels;

// Auto is settled in runRender as soon as the input file is open. Fuma and Wxyz describe the same
// channel form and differ only in how the choice is reported.
enum class Encoding { Auto, Wxyz, Ambix, Fuma, Raw };

// The defaults hold for a command line without options. The usage text repeats several of them by
// hand, so a change here has to be made there too.
struct Options {
    std::string plugin, input, output;
    int32_t block = 512;
    long rate = 0;  // 0: the input file's rate
    int32_t outputs = 0;  // 0: 2 if the plug-in has two, else all it has
    Encoding encoding = Encoding::Auto;
    int format = SF_FORMAT_FLOAT;
    // Set together with format in parseOptions. It is only printed, while format decides the bytes
    // that are written.
    const char* formatName = "32-bit float";
    long warmup = 0;
    double maxTailSeconds = 30.0;  // at most this much of a reported tail is rendered
    // Matters for an endless tail only: without --tail none of it is rendered, with it
    // maxTailSeconds is. A finite tail uses the cap either way.
    bool tailGiven = false;
    bool allowShort = false;
    double timeoutSeconds = 60.0;  // how long one call into the plug-in may take; 0: for ever
    std::vector<hostcmd::Assignment> assignments;
};

// The figures in this text (65536, 30, 60) are typed by hand and must follow kMaxBlock and the
// defaults in Options.
const char kRenderUsage[] =
    "usage: brisomel-host render <plugin> <in.wav> <out.wav|-> [options]\n"
    "Streams a first-order B-format file through the plug-in and writes its first outputs.\n"
    "  --block N          frames per processing call (default 512, at most 65536)\n"
    "  --rate R           sample rate told to the plug-in and written to the output\n"
    "                     (default: the input's; no resampling is done)\n"
    "  --set NAME=VALUE   set a parameter: VALUE in its own units (Rotate=90°, \"RearVerb=6 dB\", Mode=MS),\n"
    "                     read by the plug-in where it can; a bare number is always a normalised value\n"
    "                     0..1 (Width=0.5).  NAME is the parameter's name (case does not matter) or index\n"
    "  --set-text NAME=T  T always in the parameter's own units, also a bare number (Zoom=50)\n"
    "  --outputs N        write the plug-in's first N outputs (default 2)\n"
    "  --format F         what the input's four channels are: ambix (ACN W Y Z X, SN3D), wxyz (W X Y Z\n"
    "                     with W at 1/sqrt2), fuma (as wxyz; .amb files), or auto (default: fuma for a\n"
    "                     file with the B-format tag, else ambix); converted to what the plug-in takes\n"
    "  --raw              pass the file's channels to the plug-in's inputs unconverted\n"
    "  --bits B           output samples: 16, 24 or float (default float)\n"
    "  --warmup N         process N blocks of silence first and drop their output\n"
    "  --tail S           render at most S seconds of the tail the plug-in reports (default 30)\n"
    "  --allow-short      render an input that ends before its header's frame count (a warning)\n"
    "  --timeout S        stop when one call into the plug-in has not returned after S seconds\n"
    "                     (default 60; 0 waits for ever)\n"
    "The plug-in's latency is compensated: output frame n lines up with input frame n.\n"
    "<out.wav> may be - for standard output; all messages then go to standard error.\n"
    "Exit status: 0 done, 1 a failure while running, 2 a usage error.\n";

// Takes the whole text or nothing: "12x" fails because end stops at the x, an empty text because
// end never moves, and a number too big for long because strtol sets errno. out is left alone on
// failure, so a default put there survives.
bool parseLong(const char* text, long low, long high, long& out) {
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < low || v > high) return false;
    out = v;
    return true;
}

// strtod also reads "nan" and "inf", hence the finite test. The range is the caller's business,
// since out is set for every finite number.
bool parseDouble(const char* text, double& out) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Gives parseOptions one way to print a problem and return its exit status in a single statement.
int bad(const std::string& message) { return hostcmd::usageError("render", message); }

// Returns 0 when the options are good, else the exit status (message printed).
int parseOptions(int argc, char** argv, Options& o) {
    std::vector<std::string> positional;
    bool formatGiven = false;
    // Starts at 0, so argv must hold only what follows the command's own name.
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool takesValue = arg == "--block" || arg == "--rate" || arg == "--set" || arg == "--set-text" ||
                                arg == "--outputs" || arg == "--format" || arg == "--bits" || arg == "--warmup" ||
                                arg == "--tail" || arg == "--timeout";
        if (takesValue && i + 1 >= argc) return bad(arg + " needs a value");
        // Moves past the value here, once for all options that take one, so the value is never
        // looked at as an option itself. That is why "--set" may be followed by text that starts
        // with a dash. The branches below may use v without a null test only if their option is in
        // the takesValue list; a new option with a value has to be added there.
        const char* v = takesValue ? argv[++i] : nullptr;
        if (arg == "--block") {
            long n = 0;
            if (!parseLong(v, 1, kMaxBlock, n))
                return bad("bad block size '" + std::string(v) + "' (a whole number 1.." + std::to_string(kMaxBlock) + ")");
            o.block = static_cast<int32_t>(n);
        } else if (arg == "--rate") {
            if (!parseLong(v, 1, 1536000, o.rate))
                return bad("bad sample rate '" + std::string(v) + "' (a whole number of Hz, 1 to 1536000)");
        } else if (arg == "--set" || arg == "--set-text") {
            hostcmd::Assignment a;
            std::string problem;
            if (!hostcmd::parseAssignment(v, arg == "--set-text", a, problem)) return bad(problem);
            o.assignments.push_back(a);
        } else if (arg == "--outputs") {
            long n = 0;
            if (!parseLong(v, 1, kMaxChannels, n))
                return bad("bad output count '" + std::string(v) + "' (1 to " + std::to_string(kMaxChannels) + ")");
            o.outputs = static_cast<int32_t>(n);
        } else if (arg == "--format") {
            const std::string f = v;
            // The clash is tested in both branches because the options can come in either order.
            // This one sees an earlier --raw through the encoding; the --raw branch needs
            // formatGiven, since "--format auto" leaves the encoding at its default.
            if (o.encoding == Encoding::Raw) return bad("--format and --raw cannot both be given");
            if (f == "auto") o.encoding = Encoding::Auto;
            else if (f == "wxyz") o.encoding = Encoding::Wxyz;
            else if (f == "ambix") o.encoding = Encoding::Ambix;
            else if (f == "fuma") o.encoding = Encoding::Fuma;
            else return bad("unknown input format '" + f + "' (ambix, fuma, wxyz or auto)");
            formatGiven = true;
        } else if (arg == "--raw") {
            if (formatGiven) return bad("--format and --raw cannot both be given");
            o.encoding = Encoding::Raw;
        } else if (arg == "--bits") {
            const std::string b = v;
            // The comma keeps both assignments under the if, so the sample format and its printed
            // name cannot drift apart.
            if (b == "16") o.format = SF_FORMAT_PCM_16, o.formatName = "16-bit PCM";
            else if (b == "24") o.format = SF_FORMAT_PCM_24, o.formatName = "24-bit PCM";
            else if (b == "float" || b == "32") o.format = SF_FORMAT_FLOAT, o.formatName = "32-bit float";
            else return bad("unknown output bits '" + b + "' (16, 24 or float)");
        } else if (arg == "--warmup") {
            if (!parseLong(v, 0, 1000000, o.warmup)) return bad("bad warm-up block count '" + std::string(v) + "'");
        } else if (arg == "--tail") {
            // The number lands in the options before its range is tested, which does no harm
            // because a bad one ends the parse and the command.
            if (!parseDouble(v, o.maxTailSeconds) || o.maxTailSeconds < 0.0 || o.maxTailSeconds > 3600.0)
                return bad("bad tail length '" + std::string(v) + "' (seconds, 0 to 3600)");
            o.tailGiven = true;
        } else if (arg == "--timeout") {
            if (!parseDouble(v, o.timeoutSeconds) || o.timeoutSeconds < 0.0 || o.timeoutSeconds > 86400.0)
                return bad("bad timeout '" + std::string(v) + "' (seconds, 0 to 86400; 0 waits for ever)");
        } else if (arg == "--allow-short") {
            o.allowShort = true;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            return bad("unknown option '" + hostplug::printable(arg) + "'");
        } else {
            positional.push_back(arg);  // "-" among them: standard output
        }
    }
    // Counted after the loop, so options may stand before, between or after the three paths.
    if (positional.size() != 3)
        return bad("expected <plugin> <in.wav> <out.wav>, got " + std::to_string(positional.size()) +
                   " argument" + (positional.size() == 1 ? "" : "s") +
                   "; usage: brisomel-host render <plugin> <in.wav> <out.wav|-> [options]");
    o.plugin = positional[0];
    o.input = positional[1];
    o.output = positional[2];
    return 0;
}

const char* encodingName(Encoding e) {
    switch (e) {
        case Encoding::Wxyz: return "wxyz";
        case Encoding::Ambix: return "ambix";
        case Encoding::Fuma: return "fuma";
        case Encoding::Raw: return "raw";
        case Encoding::Auto: break;
    }
    return "auto";
}

// Closes the sound file on every early return. A null file is skipped, so whoever closes by hand
// must set the pointer to null, as runRender does before the commit.
struct Closer {
    SNDFILE* file = nullptr;
    ~Closer() {
        if (file) sf_close(file);
    }
};

// What a frame count of output bytes needs: plain WAV sizes stop at 4 GiB.
constexpr double kWavLimitBytes = 4294967295.0 - 65536.0;

// The order of the steps carries the rules: options, input file, plug-in, output checks,
// parameters, channel form, start, streaming, commit. Up to the commit the result exists only in
// the temporary file of SafeOutput, so each return 1 before it leaves the destination as it was.
// Objects are destroyed in reverse order of declaration, which puts the writer before the sound
// file and the sound file before the SafeOutput that owns its descriptor.
int runRender(int argc, char** argv) {
    Options o;
    if (int status = parseOptions(argc, argv, o)) return status;
    const bool toStdout = hostout::isStandardOutput(o.output);
    // Before anything can print: with "-" the data owns standard output.
    if (toStdout) hostout::reserveStandardOutput();
    // Chosen after the reservation, because messages() answers stdout until standard output has
    // been set aside for the data.
    std::FILE* report = hostout::messages();

    // The input first: its problems need no plug-in to report.
    std::error_code ec;
    // Tested apart from sf_open only to give a missing file its own message. An error from the
    // test itself also counts as not found.
    if (!std::filesystem::exists(o.input, ec)) {
        std::fprintf(stderr, "render: input file not found: %s\n", o.input.c_str());
        return 1;
    }
    SF_INFO inInfo{};
    Closer in;
    in.file = sf_open(o.input.c_str(), SFM_READ, &inInfo);
    if (!in.file) {
        std::fprintf(stderr, "render: not a readable audio file: %s (%s)\n", o.input.c_str(), sf_strerror(nullptr));
        return 1;
    }
    if (inInfo.channels != 4) {
        if (inInfo.channels == 9 || inInfo.channels == 16)
            std::fprintf(stderr,
                         "render: %s has %d channels, which looks like %s-order Ambisonics; only first-order "
                         "B-format (4 channels) is supported\n",
                         o.input.c_str(), inInfo.channels, inInfo.channels == 9 ? "second" : "third");
        else
            std::fprintf(stderr, "render: %s has %d channel%s; first-order B-format needs exactly 4 (W X Y Z)\n",
                         o.input.c_str(), inInfo.channels, inInfo.channels == 1 ? "" : "s");
        return 1;
    }
    // libsndfile shortens a cut file's length to what is there; its header says more.
    struct stat inputStat {};
    // Only a regular file is opened a second time to read its header. For a pipe, declared stays
    // -1 and the comparison with the frame count below cannot fire.
    const bool regularInput = stat(o.input.c_str(), &inputStat) == 0 && S_ISREG(inputStat.st_mode);
    const int64_t declared = regularInput ? hostaudio::declaredFrames(o.input) : -1;
    // Used twice: before the render, when the header promises more than libsndfile sees, and after
    // it, when fewer frames were read than expected. It only prints; the caller decides from
    // allowShort whether to stop.
    auto shortInput = [&](int64_t have, int64_t want) {
        std::fprintf(stderr,
                     "render: %s: the input ends after %" PRId64 " of the %" PRId64
                     " frames its header declares%s\n",
                     o.allowShort ? "WARNING" : "error", have, want,
                     o.allowShort ? " (rendering what is there, as --allow-short asks)"
                                  : "; give --allow-short to render what is there");
    };
    if (declared > inInfo.frames) {
        shortInput(static_cast<int64_t>(inInfo.frames), declared);
        if (!o.allowShort) return 1;
    }
    Encoding encoding = o.encoding;
    // The command's result is compared with the B-format constant, so a file without the tag, or
    // of a type that cannot carry one, counts as untagged.
    const bool taggedBFormat =
        sf_command(in.file, SFC_WAVEX_GET_AMBISONIC, nullptr, 0) == SF_AMBISONIC_B_FORMAT;
    // A plain four-channel file is ambiX, as recorders and most tools write it.
    if (encoding == Encoding::Auto) encoding = taggedBFormat ? Encoding::Fuma : Encoding::Ambix;
    // Nothing is resampled: a 44100 Hz file with --rate 48000 keeps its frames and is just
    // labelled and processed as 48000 Hz.
    const long rate = o.rate > 0 ? o.rate : inInfo.samplerate;

    std::string error;
    auto plugin = hostplug::HostedPlugin::open(o.plugin, error);
    if (!plugin) {
        std::fprintf(stderr, "render: %s\n", hostplug::printable(error).c_str());
        return 1;
    }
    // The output is checked before any work: never the input, the plug-in,
    // its bundle, this program, a special file.
    auto output = hostout::SafeOutput::create(o.output,
                                              {{o.input, "the input"},
                                               {plugin->modulePath(), "the plug-in's module"},
                                               {plugin->bundlePath(), "the plug-in's bundle", true}},
                                              error);
    // Opening the plug-in has to come first, because its module and bundle paths are among the
    // guards.
    if (!output) {
        std::fprintf(stderr, "render: %s\n", hostplug::printable(error).c_str());
        return 1;
    }
    plugin->setOffline(true);
    // Applied in command-line order and before start, so a later assignment to the same parameter
    // is made last.
    for (const auto& a : o.assignments) {
        std::string problem;
        if (!hostcmd::applyAssignment(*plugin, a, problem)) {
            std::fprintf(stderr, "render: %s\n", problem.c_str());
            return 1;
        }
    }
    // What the file's channels are taken to be, what the plug-in takes and
    // what it gets: one line.  A plug-in that can be asked to take the
    // file's form is asked (no conversion is exact); --raw asks nothing.
    using BFormat = hostplug::HostedPlugin::BFormat;
    // Asked after the assignments, so the answer is the one the plug-in gives with its parameters
    // already set.
    BFormat takes = plugin->bFormatInput();
    // Wxyz and Fuma share one form here. Raw lands on it too, but each use of fileForm for a
    // decision first rules Raw out.
    const BFormat fileForm = encoding == Encoding::Ambix ? BFormat::Ambix : BFormat::Wxyz;
    bool asked = false;
    // The && order matters: the request is made only when the forms differ and --raw is not given.
    // If it is refused, takes keeps the earlier answer and a conversion is chosen below.
    if (encoding != Encoding::Raw && takes != fileForm && plugin->requestBFormatInput(fileForm)) {
        takes = fileForm;
        asked = true;
    }
    // Read after the request, so the format line and the error describe the plug-in as it stands
    // now.
    const std::string basis = plugin->bFormatBasis();
    if (encoding != Encoding::Raw && takes == BFormat::Other) {
        std::fprintf(stderr,
                     "render: the plug-in takes a B-format this host does not convert to (%s); give --raw to pass "
                     "the file's channels as they are\n",
                     basis.c_str());
        return 1;
    }
    using hostaudio::Conversion;
    Conversion conversion = Conversion::None;
    // Other has been turned away above, so a difference here means one side is ambiX and the other
    // W X Y Z. With an ambiX file and a plug-in that stays at Wxyz the result is AmbixToWxyz.
    if (encoding != Encoding::Raw && takes != fileForm)
        conversion = takes == BFormat::Ambix ? Conversion::WxyzToAmbix : Conversion::AmbixToWxyz;
    {
        std::string line;
        switch (encoding) {
            case Encoding::Ambix:
                line = "ambix (ACN W Y Z X, SN3D), ";
                line += o.encoding == Encoding::Ambix ? "as --format ambix says"
                                                      : "assumed for a plain 4-channel file (--format wxyz for W X Y Z)";
                break;
            case Encoding::Wxyz: line = "wxyz (W X Y Z, W at 1/sqrt2), as --format wxyz says"; break;
            case Encoding::Fuma:
                line = "fuma (W X Y Z, W at 1/sqrt2), ";
                line += o.encoding == Encoding::Fuma ? "as --format fuma says" : "from the file's B-format tag";
                break;
            case Encoding::Raw: line = "raw, the file's channels as they are (--raw)"; break;
            case Encoding::Auto: break;
        }
        if (conversion == Conversion::AmbixToWxyz) line += "; converted to W X Y Z with W at 1/sqrt2 for the plug-in";
        else if (conversion == Conversion::WxyzToAmbix) line += "; converted to ambiX for the plug-in";
        else if (asked) line += "; passed to the plug-in unconverted, asked to take it so";
        else line += "; passed to the plug-in unconverted";
        line += std::string("; the plug-in takes ") + hostplug::bFormatName(takes);
        if (!basis.empty()) line += " (" + basis + ")";
        std::fprintf(report, "format: %s\n", line.c_str());
    }
    // From here on every call that may hang is watched.
    hostwatch::Watchdog watch("render", o.timeoutSeconds);
    // Each enter is paired with a done right after the call, ahead of the test of its result, so
    // that error reporting is not counted as time spent in the plug-in.
    watch.enter("start");
    const bool started = plugin->start(static_cast<double>(rate), o.block, error);
    watch.done();
    if (!started) {
        std::fprintf(stderr, "render: %s\n", hostplug::printable(error).c_str());
        return 1;
    }
    // Read after start. Both can change again during the render, which is why they are not const:
    // processBlock updates them.
    int32_t numInputs = plugin->inputChannels();
    int32_t numOutputs = plugin->outputChannels();
    if (numInputs < 4) {
        std::fprintf(stderr, "render: the plug-in has %" PRId32 " input%s; first-order B-format needs 4\n", numInputs,
                     numInputs == 1 ? "" : "s");
        return 1;
    }
    if (numOutputs < 1) {
        std::fprintf(stderr, "render: the plug-in has no outputs\n");
        return 1;
    }
    // The count of channels in the file, fixed from here on. An output the plug-in adds later is
    // not written, and one it removes becomes silence.
    const int32_t written = o.outputs > 0 ? o.outputs : std::min<int32_t>(2, numOutputs);
    if (written > numOutputs) {
        std::fprintf(stderr, "render: asked for %" PRId32 " outputs but the plug-in has %" PRId32 "\n", written,
                     numOutputs);
        return 1;
    }

    // Latency: the first `latency` output frames are the plug-in's delay and
    // are dropped; as many frames of silence are fed after the input so that
    // output frame n lines up with input frame n.  Then the tail.
    const int64_t latency = std::min<int64_t>(plugin->latency(), static_cast<int64_t>(rate) * 3600);
    const int64_t reportedTail = plugin->tail();
    const bool endlessTail = reportedTail == hostplug::HostedPlugin::kInfiniteTail;
    // In frames: 30 seconds at 48000 Hz is 1440000.
    const auto tailCap = static_cast<int64_t>(std::llround(o.maxTailSeconds * static_cast<double>(rate)));
    int64_t tail = 0;
    // The marker for an endless tail must not reach the min below as if it were a length. It gives
    // no natural end, so frames are rendered only when the user has named a limit.
    if (endlessTail) tail = o.tailGiven ? tailCap : 0;
    else tail = std::min(reportedTail, tailCap);

    const int bytesPerSample = o.format == SF_FORMAT_PCM_16 ? 2 : o.format == SF_FORMAT_PCM_24 ? 3 : 4;
    // Latency is left out because as many frames are dropped as are fed for it. The sum is done in
    // double, so a very long file cannot overflow it.
    const double expectedBytes = (static_cast<double>(inInfo.frames) + static_cast<double>(tail)) *
                                 static_cast<double>(written) * bytesPerSample;
    // The header type has to be settled before the first sample. For stereo float, 8 bytes a
    // frame, the switch comes at about 536.9 million frames, a little over three hours at 48000
    // Hz.
    const bool rf64 = expectedBytes > kWavLimitBytes;
    SF_INFO outInfo{};
    outInfo.samplerate = static_cast<int>(rate);
    outInfo.channels = written;
    outInfo.format = (rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | o.format;
    Closer out;
    // SF_FALSE leaves the descriptor open when the sound file is closed. SafeOutput owns it and
    // still needs it for its fsync in commit.
    out.file = sf_open_fd(output->fd(), SFM_WRITE, &outInfo, SF_FALSE);
    if (!out.file) {
        std::fprintf(stderr, "render: cannot write %s (%s)\n", o.output.c_str(), sf_strerror(nullptr));
        return 1;
    }
    // Integer output saturates instead of wrapping; the clipped samples are counted below.
    sf_command(out.file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // No PEAK chunk: it carries the time of writing, and the same render
    // must give the same bytes.
    sf_command(out.file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);

    // The files are read and written in chunks of about a megabyte, whatever
    // the block size; the output is written behind on a thread of its own.
    // The plug-in gets the same blocks from the chunks as it would from one
    // read per block: an input chunk is a whole number of blocks.
    const auto block = static_cast<std::size_t>(o.block);
    const auto outWidth = static_cast<std::size_t>(written);
    // Rounded down to whole blocks: 512 gives 128 blocks or 65536 frames, 1000 gives 65 blocks or
    // 65000 frames. Without the rounding a short block would turn up at the end of every chunk,
    // and the plug-in would see different block sizes in mid-stream.
    const std::size_t inChunkFrames = std::max<std::size_t>(1, kChunkSamples / 4 / block) * block;
    // At least one block, so that the frames kept from a block always fit an empty buffer. Two
    // outputs give 131072 frames.
    const std::size_t outChunkFrames = std::max(block, kChunkSamples / outWidth);
    std::vector<std::vector<float>> inputs(numInputs, std::vector<float>(block, 0.0f));
    std::vector<std::vector<float>> outputs(numOutputs, std::vector<float>(block, 0.0f));
    // The pointers handed to the plug-in. They point into the vectors above and have to be set
    // again whenever those are resized.
    std::vector<float*> inPtrs(numInputs), outPtrs(numOutputs);
    for (int32_t c = 0; c < numInputs; ++c) inPtrs[c] = inputs[c].data();
    for (int32_t c = 0; c < numOutputs; ++c) outPtrs[c] = outputs[c].data();

    bool processFailed = false;
    // The one way into the plug-in's process call, shared by warm-up and render. Failure is passed
    // back through processFailed, which both loops test, because the lambda returns nothing.
    auto processBlock = [&](int32_t frames) {
        // Cleared before each call, so an output the plug-in does not fill is silence and not a
        // repeat of the block before.
        for (auto& v : outputs) std::fill(v.begin(), v.end(), 0.0f);
        watch.enter("process");
        const bool processed = plugin->process(inPtrs.data(), outPtrs.data(), frames);
        watch.done();
        if (!processed) {
            processFailed = true;
            return;
        }
        if (plugin->channelsChanged()) {
            // The plug-in changed its pins while running: size the buffers again.
            numInputs = std::max<int32_t>(4, plugin->inputChannels());
            // Never fewer than the written channels: interleave reads that many pointers after
            // this call returns, and the kept vectors still hold the block just processed.
            numOutputs = std::max<int32_t>(written, plugin->outputChannels());
            inputs.resize(static_cast<std::size_t>(numInputs), std::vector<float>(block, 0.0f));
            outputs.resize(static_cast<std::size_t>(numOutputs), std::vector<float>(block, 0.0f));
            inPtrs.resize(static_cast<std::size_t>(numInputs));
            outPtrs.resize(static_cast<std::size_t>(numOutputs));
            for (int32_t c = 0; c < numInputs; ++c) inPtrs[c] = inputs[c].data();
            for (int32_t c = 0; c < numOutputs; ++c) outPtrs[c] = outputs[c].data();
        }
    };
    auto silenceInputs = [&]() {
        for (auto& v : inputs) std::fill(v.begin(), v.end(), 0.0f);
    };
    // The output is dropped simply by not copying it. These frames do not count towards the
    // latency, so the full delay is still cut from the first rendered frames.
    for (long b = 0; b < o.warmup && !processFailed; ++b) {
        silenceInputs();
        processBlock(o.block);
    }

    // Progress rewrites its line with a carriage return, which suits a terminal but would fill a
    // log file.
    const bool showProgress = isatty(STDERR_FILENO) != 0;
    const sf_count_t totalFrames = inInfo.frames;
    int64_t readFrames = 0;       // input frames read
    int64_t fedFrames = 0;        // input frames fed to the plug-in
    int64_t extraFed = 0;         // silence fed after the input (latency, then tail)
    // Example: 1000 input frames, latency 700, no tail, block 512. The plug-in gets 512 and 488
    // frames of input, then 512 and 188 of silence, 1700 in all; the first 700 are dropped and
    // 1000 are written.
    const int64_t extraWanted = latency + tail;
    int64_t toDrop = latency;     // output frames still to drop
    int64_t done = 0;             // output frames kept
    std::size_t pending = 0;      // of them, frames waiting in the writer's buffer
    int lastPercent = -1;
    float peak = 0.0f;
    int peakChannel = 0;
    int64_t peakFrame = 0;
    unsigned long long clipped = 0, nonFinite = 0, scanned = 0;
    const bool integerOutput = o.format != SF_FORMAT_FLOAT;
    bool inputDone = false;
    std::vector<float> inChunk(inChunkFrames * 4);
    // Declared after the sound file it writes to, so on an early return it is destroyed while that
    // file is still open.
    hostaudio::ChunkWriter writer(out.file, written, outChunkFrames);
    std::size_t chunkFrames = 0, chunkUsed = 0;  // frames in the chunk, and of them fed
    auto writeFailed = [&]() {
        std::fprintf(stderr, "render: cannot write %s (%s); it is left as it was\n", o.output.c_str(),
                     sf_strerror(out.file));
        return 1;
    };
    // One block per turn: take frames from the input chunk or from silence, process them, drop
    // what is still latency and append the rest to the writer's buffer. It ends when the silence
    // is used up or a call fails.
    while (!processFailed) {
        std::size_t frames = 0;
        // Reads only when the last chunk is used up. A short final chunk is therefore fed
        // completely, and the next read, which returns 0 frames, marks the end of the input.
        if (!inputDone && chunkUsed == chunkFrames) {
            const sf_count_t got = sf_readf_float(in.file, inChunk.data(), static_cast<sf_count_t>(inChunkFrames));
            chunkFrames = got > 0 ? static_cast<std::size_t>(got) : 0;
            chunkUsed = 0;
            readFrames += static_cast<int64_t>(chunkFrames);
            if (chunkFrames == 0) inputDone = true;
        }
        // A second test and not an else, because the read just above may have ended the input. The
        // same turn then goes on with silence instead of an empty block.
        if (!inputDone) {
            // Smaller than a block only at the end of a chunk that came back short, for instance
            // 488 frames from a 1000-frame file.
            frames = std::min(block, chunkFrames - chunkUsed);
            // Inputs beyond W X Y Z are silence; refill every block in case the plug-in wrote to them.
            for (int32_t c = 4; c < numInputs; ++c) std::fill(inputs[c].begin(), inputs[c].end(), 0.0f);
            hostaudio::deinterleaveFour(&inChunk[chunkUsed * 4], frames, conversion, inPtrs.data());
            // Clears what the previous block left behind the last frame of a short one. It is not
            // counted in frames, so it adds nothing to the output.
            for (int32_t c = 0; c < 4; ++c)
                std::fill(inputs[c].begin() + static_cast<std::ptrdiff_t>(frames), inputs[c].end(), 0.0f);
            chunkUsed += frames;
            fedFrames += static_cast<int64_t>(frames);
        } else {
            // With neither latency nor tail, extraWanted is 0 and the loop stops here at once.
            if (extraFed >= extraWanted) break;
            frames = static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(block), extraWanted - extraFed));
            extraFed += static_cast<int64_t>(frames);
            silenceInputs();
        }
        processBlock(static_cast<int32_t>(frames));
        if (processFailed) break;
        // With a latency of 700 and blocks of 512 the first block is dropped whole, and the second
        // loses 188 frames and keeps 324.
        const std::size_t first = static_cast<std::size_t>(std::min<int64_t>(toDrop, static_cast<int64_t>(frames)));
        toDrop -= static_cast<int64_t>(first);
        const std::size_t keep = frames - first;
        if (keep > 0) {
            // Submits before the block that would not fit, so a block is never split over two
            // buffers. pending is then reset, and the buffer's address is fetched again below, not
            // carried over the submit.
            if (pending + keep > outChunkFrames) {
                if (!writer.submit(pending)) return writeFailed();
                pending = 0;
            }
            float* to = writer.buffer() + pending * outWidth;
            const std::size_t samples = keep * outWidth;
            hostaudio::interleave(outPtrs.data(), written, first, keep, to);
            // Scanned in the writer's buffer, before it is submitted and before non-finite samples
            // are zeroed; the other way round they would not be counted.
            const hostaudio::SampleScan scan = hostaudio::scanSamples(to, samples, peak);
            if (scan.peak > peak) {
                peak = scan.peak;
                // peakAt is an index into interleaved samples: with two outputs, index 7 is frame
                // 3, channel 1. done still holds the frames kept before this block, so it must be
                // raised only after this line.
                peakFrame = done + static_cast<int64_t>(scan.peakAt / outWidth);
                peakChannel = static_cast<int>(scan.peakAt % outWidth);
            }
            // Counted; an integer file gets silence, never a full-scale sample.
            if (scan.nonFinite > 0 && integerOutput) hostaudio::zeroNonFinite(to, samples);
            nonFinite += scan.nonFinite;
            if (integerOutput) clipped += scan.aboveOne;
            scanned += samples;
            pending += keep;
            done += static_cast<int64_t>(keep);
        }
        if (showProgress && totalFrames > 0) {
            // Multiplied before dividing to stay in integers: 512 of 1000 frames is 51 percent,
            // which draws 10 of the 20 marks. It follows the input only, so it stays at its last
            // value while latency and tail are rendered.
            const int percent = static_cast<int>(100 * std::min<int64_t>(fedFrames, totalFrames) / totalFrames);
            if (percent != lastPercent) {
                lastPercent = percent;
                const int bar = percent / 5;
                // The first star takes bar characters from the marks, the second pads an empty
                // string to fill the rest of the 20 columns.
                std::fprintf(stderr, "\rrender: [%.*s%*s] %3d%%", bar, "####################", 20 - bar, "", percent);
                std::fflush(stderr);
            }
        }
    }
    // Hands over the last, partly filled buffer, then waits for the writer's verdict. An earlier
    // chunk's failure may show up only in finish, so it is called even when nothing is pending.
    if (!processFailed && ((pending > 0 && !writer.submit(pending)) || !writer.finish())) return writeFailed();
    const unsigned long long finite = scanned - nonFinite;
    if (showProgress) std::fprintf(stderr, "\n");
    if (processFailed) {
        const std::string why = plugin->processProblem();
        std::fprintf(stderr, "render: the plug-in could not process a block%s%s; %s is left as it was\n",
                     why.empty() ? "" : ": ", hostplug::printable(why).c_str(), o.output.c_str());
        return 1;
    }
    // Asked while the plug-in is still started, to compare with the value the alignment was built
    // on.
    const int64_t latencyAtEnd = plugin->latency();
    watch.enter("stop");
    plugin->stop();
    watch.done();
    // Catches what could not be seen beforehand, such as a read that breaks off in the middle.
    // Returning here leaves the destination untouched although the whole render has run.
    if (readFrames < static_cast<int64_t>(inInfo.frames)) {
        shortInput(readFrames, declared > inInfo.frames ? declared : static_cast<int64_t>(inInfo.frames));
        if (!o.allowShort) return 1;
    }
    // Closing is what completes the header with the final sizes, so it must succeed before the
    // commit. The pointer is cleared to keep Closer from closing the file a second time.
    const int closed = sf_close(out.file);
    out.file = nullptr;
    if (closed != 0) {
        std::fprintf(stderr, "render: cannot write %s (%s); it is left as it was\n", o.output.c_str(),
                     sf_error_number(closed));
        return 1;
    }
    // The point where the result reaches the destination. The report is printed after it, so it
    // never describes an output that was not delivered.
    if (!output->commit(error)) {
        std::fprintf(stderr, "render: %s; the old file is left as it was\n", error.c_str());
        return 1;
    }

    std::fprintf(report, "render: %s -> %s\n", o.input.c_str(), toStdout ? "standard output" : o.output.c_str());
    std::fprintf(report, "input: %s, %d Hz, %" PRId64 " frames\n", encodingName(encoding), inInfo.samplerate,
                 readFrames);
    std::fprintf(report, "output: %" PRId32 " channel%s, %ld Hz, %s%s, block %" PRId32 ", warm-up %ld block%s\n",
                 written, written == 1 ? "" : "s", rate, o.formatName, rf64 ? " RF64" : "", o.block, o.warmup,
                 o.warmup == 1 ? "" : "s");
    // One line on how output and input line up.
    std::string timing = latency > 0 ? "latency " + std::to_string(latency) +
                                           " frames compensated (dropped at the start, silence fed at the end)"
                                     : std::string("no latency");
    if (endlessTail)
        timing += tail > 0 ? "; endless tail, cut after " + std::to_string(tail) + " frames"
                           : "; endless tail, cut at the end of the input (give --tail SECONDS to keep some)";
    else if (reportedTail > tail)
        timing += "; tail of " + std::to_string(reportedTail) + " frames cut after " + std::to_string(tail);
    else if (tail > 0)
        timing += "; tail of " + std::to_string(tail) + " frames rendered";
    else
        timing += "; no tail";
    std::fprintf(report, "timing: %s\n", timing.c_str());
    // The drop was fixed from the first value, so a later change cannot be corrected; it is only
    // reported.
    if (latencyAtEnd != latency)
        std::fprintf(stderr,
                     "render: WARNING: the plug-in's latency changed from %" PRId64 " to %" PRId64
                     " frames during the render; the output is aligned to %" PRId64 "\n",
                     latency, latencyAtEnd, latency);
    // Needs a separate case because peak stays 0 when no sample was finite, and the output would
    // otherwise be called silent.
    if (finite == 0 && nonFinite > 0)
        std::fprintf(report, "peak: none (every sample is NaN or infinite)\n");
    else if (peak > 0.0)
        std::fprintf(report, "peak: %.2f dBFS (channel %d, frame %" PRId64 ")\n", 20.0 * std::log10(static_cast<double>(peak)),
                     peakChannel, peakFrame);
    else if (nonFinite > 0)
        std::fprintf(report, "peak: -inf dBFS among the finite samples\n");
    else
        std::fprintf(report, "peak: -inf dBFS (silence)\n");
    if (nonFinite > 0)
        std::fprintf(stderr, "render: WARNING: %llu sample%s NaN or infinite%s\n", nonFinite,
                     nonFinite == 1 ? " was" : "s were",
                     integerOutput ? (std::string(", written as 0 in the ") + o.formatName + " output").c_str()
                                   : ", kept as they are in the float output");
    if (clipped > 0)
        std::fprintf(stderr, "render: WARNING: %llu sample%s clipped in the %s output (peak %.2f dBFS)\n", clipped,
                     clipped == 1 ? "" : "s", o.formatName, 20.0 * std::log10(static_cast<double>(peak)));
    return 0;
}

}  // namespace

// The only use of runRender and kRenderUsage. Everything above has internal linkage, so the
// command is reached through this entry alone.
BRISOMEL_HOST_COMMAND("render", "<plugin> <in.wav> <out.wav|-> [options]  stream a B-format file through the plug-in",
                      kRenderUsage, runRender);

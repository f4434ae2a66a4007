// Shared helpers of the host tests: run the built brisomel-host as a child
// process (status, output, peak memory), write and read WAV files with
// libsndfile, and a fresh scratch folder per test.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace hosttest {

// Paths handed in by the build.
std::string hostProgram();       // the brisomel-host executable
std::string bundleDir();         // where Brisomel.vst and BrisomelPlain.vst are assembled
std::string iemPlugin(const std::string& name);  // e.g. "SceneRotator" -> .../libSceneRotator.so

struct RunResult {
    int status = -1;       // exit status, or 128 + signal number
    std::string out, err;  // what the child wrote to stdout and stderr
    long maxRssKiB = 0;    // the child's peak resident memory
};

// Runs brisomel-host with `args` and waits for it (killed after `timeoutSeconds`).
RunResult runHost(const std::vector<std::string>& args, int timeoutSeconds = 120);

// The same, in the working folder `cwd`.
RunResult runHostIn(const std::string& cwd, const std::vector<std::string>& args, int timeoutSeconds = 120);

// brisomel-host running in the background, for tests that act on it while it runs.
class HostProcess {
public:
    // `environment`: variables set for the child only.
    explicit HostProcess(const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& environment = {});
    ~HostProcess();  // kills it if still running
    int pid() const { return pid_; }
    RunResult wait(int timeoutSeconds = 120);

private:
    std::string outPath_, errPath_, dir_;
    int pid_ = -1;
};

// Runs brisomel-host with a pseudo-terminal as its standard streams and
// returns everything it wrote there (stdout and stderr mixed) and its status.
RunResult runHostOnTerminal(const std::vector<std::string>& args, int timeoutSeconds = 120);

struct Audio {
    int channels = 0;
    int rate = 0;
    int format = 0;  // SF_INFO::format
    std::vector<float> samples;  // interleaved
    std::size_t frames() const { return channels ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    float at(std::size_t frame, int channel) const {
        return samples[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)];
    }
};

// Writes interleaved float samples; `format` e.g. SF_FORMAT_WAV | SF_FORMAT_FLOAT.
// With `bFormatTag` the file is WAVE_FORMAT_EXTENSIBLE with the Ambisonic B-format sub-type (.amb).
void writeAudio(const std::string& path, int channels, int rate, const std::vector<float>& samples,
                int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT, bool bFormatTag = false);
Audio readAudio(const std::string& path);

// A scratch folder removed at destruction.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
};

// A unit source at azimuth/elevation (degrees) in W X Y Z (W at 1/sqrt2),
// with signal s(frame).
std::vector<float> encodeSource(double azimuthDeg, double elevationDeg, std::size_t frames,
                                const std::function<double(std::size_t)>& signal);

}  // namespace hosttest

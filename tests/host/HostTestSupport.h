// Shared helpers of the host tests: run the built brisomel-host as a child
// process (status, output, peak memory), in a working folder of its own, in
// the background or on a terminal; and the shared WAV files and scratch
// folders.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ScratchDir.h"
#include "SoundFile.h"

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

// Runs brisomel-host with `args` and waits for it (killed after `timeoutSeconds`):
// standard input /dev/null, standard output and error pipes.
RunResult runHost(const std::vector<std::string>& args, int timeoutSeconds = 120);

// The same in the working folder `cwd`, with standard output and error
// files (as a shell redirects them).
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
    brisomel_test::ScratchDir io_{"brisomel-host-io"};  // its standard output and error
    std::string outPath_, errPath_;
    int pid_ = -1;
};

// Runs brisomel-host with a pseudo-terminal as its standard streams and
// returns everything it wrote there (stdout and stderr mixed) and its status.
RunResult runHostOnTerminal(const std::vector<std::string>& args, int timeoutSeconds = 120);

// WAV files through the shared sound files (tests/support): readSound
// throws on a file shorter than its header says, and its bool form keeps
// the frames that were there.
using brisomel_test::readSound;
using brisomel_test::Sound;
using brisomel_test::writeSound;

// A scratch folder removed at destruction.
struct ScratchDir : brisomel_test::ScratchDir {
    ScratchDir() : brisomel_test::ScratchDir("brisomel-host-test") {}
};

// A unit source at azimuth/elevation (degrees) in W X Y Z (W at 1/sqrt2),
// with signal s(frame).
std::vector<float> encodeSource(double azimuthDeg, double elevationDeg, std::size_t frames,
                                const std::function<double(std::size_t)>& signal);

}  // namespace hosttest

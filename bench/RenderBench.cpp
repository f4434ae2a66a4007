// `brisomel-host render` of a ten-minute, four-channel, 32-bit float file at
// 48 kHz (461 MB), set beside `cp` of the same file, in one run: the
// repetitions of the two alternate, each output is deleted before the next
// run, and the wall time and the CPU time of each child (user + system, as
// wait4 reports it) are the medians.
//
//   brisomel_render_bench <brisomel-host> <plug-in> <scratch folder> [repetitions]
//
// The scratch folder should be a tmpfs (bench/run.sh gives /dev/shm when it
// has room, else the build folder): on a disk, the render's fsync before it
// replaces its output is a cost that `cp` does not pay.  Every file made is
// deleted at the end.
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr sf_count_t kFrames = static_cast<sf_count_t>(kRate) * 600;

struct Run {
    double wall = 0, cpu = 0;
    bool ok = false;
};

Run runChild(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // Messages go nowhere: the bench prints its own table.
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Run r;
    if (pid < 0) return r;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return r;
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Four sawtooth tones with some noise, well below full scale.
bool writeInput(const std::string& path) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 4;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    constexpr sf_count_t kPiece = 65536;
    std::vector<float> piece(static_cast<std::size_t>(kPiece) * 4);
    uint32_t noise = 12345;
    bool ok = true;
    for (sf_count_t start = 0; start < kFrames && ok; start += kPiece) {
        const sf_count_t n = std::min(kPiece, kFrames - start);
        for (sf_count_t i = 0; i < n; ++i) {
            for (int c = 0; c < 4; ++c) {
                noise = noise * 1664525u + 1013904223u;
                const float hiss = static_cast<float>(noise >> 8) * (1.0f / 16777216.0f) - 0.5f;
                // A sawtooth of a different pitch on each component.
                const auto period = static_cast<sf_count_t>(97 + 31 * c);
                const float saw = static_cast<float>((start + i) % period) / static_cast<float>(period) - 0.5f;
                piece[static_cast<std::size_t>(i) * 4 + static_cast<std::size_t>(c)] = 0.3f * saw + 0.05f * hiss;
            }
        }
        ok = sf_writef_float(file, piece.data(), n) == n;
    }
    return sf_close(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <brisomel-host> <plug-in> <scratch folder> [repetitions]\n", argv[0]);
        return 2;
    }
    const std::string host = argv[1], plugin = argv[2], folder = argv[3];
    const int repetitions = argc > 4 ? std::max(1, std::atoi(argv[4])) : 7;
    const std::string tag = "/brisomel-render-bench-" + std::to_string(getpid());
    const std::string input = folder + tag + "-in.wav", copied = folder + tag + "-cp.wav",
                      rendered = folder + tag + "-out.wav";
    auto cleanUp = [&] {
        unlink(input.c_str());
        unlink(copied.c_str());
        unlink(rendered.c_str());
    };
    if (!writeInput(input)) {
        std::fprintf(stderr, "render bench: cannot write %s\n", input.c_str());
        cleanUp();
        return 1;
    }
    const std::vector<std::string> copy{"/bin/cp", input, copied};
    const std::vector<std::string> render{host, "render", plugin, input, rendered};
    std::vector<double> copyWall, copyCpu, renderWall, renderCpu;
    bool failed = false;
    // One run of each first, not counted.
    for (int r = -1; r < repetitions && !failed; ++r) {
        for (int which = 0; which < 2; ++which) {
            // Alternate which goes first.
            const bool isRender = (which == 0) == (r % 2 == 0);
            unlink(copied.c_str());
            unlink(rendered.c_str());
            const Run run = runChild(isRender ? render : copy);
            if (!run.ok) {
                std::fprintf(stderr, "render bench: %s failed\n", isRender ? "the render" : "cp");
                failed = true;
                break;
            }
            if (r < 0) continue;
            (isRender ? renderWall : copyWall).push_back(run.wall);
            (isRender ? renderCpu : copyCpu).push_back(run.cpu);
        }
    }
    cleanUp();
    if (failed) return 1;

    const double cw = median(copyWall), cc = median(copyCpu), rw = median(renderWall), rc = median(renderCpu);
    std::printf("\nrender: 10 min of 4-channel 32-bit float at 48 kHz (%.0f MB) in %s, medians of %d runs each\n",
                static_cast<double>(kFrames) * 16 / 1e6, folder.c_str(), repetitions);
    std::printf("%-50s %9s %9s %9s %9s\n", "row", "wall s", "CPU s", "x cp wall", "x cp CPU");
    std::printf("%-50s %9.3f %9.3f %9.2f %9.2f\n", "cp of the file", cw, cc, 1.0, 1.0);
    std::printf("%-50s %9.3f %9.3f %9.2f %9.2f\n", "brisomel-host render, Brisomel.vst, defaults", rw, rc, rw / cw,
                rc / cc);
    std::printf("  [%s] render wall <= 1.3x cp: %.2fx (%.3f vs %.3f s)\n", rw <= 1.3 * cw ? "met" : "MISSED", rw / cw,
                rw, cw);
    std::printf("  [%s] render CPU <= 0.6 s: %.3f s (cp %.3f s)\n", rc <= 0.6 ? "met" : "MISSED", rc, cc);
    return 0;
}

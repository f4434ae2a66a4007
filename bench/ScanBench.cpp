// Scanning: what a host's scan of our bundles costs beside its scan of the
// smallest plug-in of the same format (bench/minimal/: the same entry points,
// one parameter, no editor).  Each scanner runs as a process of its own,
// ours and the reference alternating, and the row's time is the median wall
// time of the runs:
//   VST 3  Ardour's ardour-vst3-scanner -f (a forced scan, its cache in a
//          scratch folder)
//   LV2    lv2info of the plug-in's URI, LV2_PATH naming only its folder
//   CLAP   Qtractor's qtractor_plugin_scan, given "CLAP:<module>"
// Beside them, the load of each module alone: dlopen (RTLD_NOW) in a fresh
// process of this program, timed inside it.
//
//   brisomel_scan_bench [runs]
//   brisomel_scan_bench --load MODULE   (prints the load's milliseconds)
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const char* const kArdourScanner = "/usr/lib/ardour7/ardour-vst3-scanner";
const char* const kQtractorScanner = "/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan";
const char* const kLv2Info = "/usr/bin/lv2info";

struct Command {
    std::vector<std::string> argv;
    std::vector<std::string> env;  // added to this process's environment
    std::string input;             // written to standard input, then closed
};

// Runs `c` with its output discarded; its wall time in ms, or -1.
double run(const Command& c, std::string* captured = nullptr) {
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
    for (const auto& e : c.env) envStore.push_back(e);
    std::vector<char*> envp, argv;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = c.argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return -1.0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (spawned != 0) {
        close(in[1]);
        close(out[0]);
        return -1.0;
    }
    if (!c.input.empty() && write(in[1], c.input.data(), c.input.size()) < 0) {
    }
    close(in[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        if (captured) captured->append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1.0;
}

double median(std::vector<double> v) {
    if (v.empty()) return -1.0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

struct Row {
    std::string name;
    Command ours, reference;
    std::vector<double> a, b;
    bool failed = false;
};

std::string self() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--load") {
        const auto t0 = Clock::now();
        void* handle = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (!handle) return 1;
        std::printf("%.4f\n", ms);
        return 0;
    }
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    char scratch[] = "/tmp/brisomel-scan-XXXXXX";
    if (!mkdtemp(scratch)) return 1;
    const std::string cache = std::string("XDG_CACHE_HOME=") + scratch;
    const std::string minimal = BENCH_MINIMAL_DIR;
    const std::string lv2Ours = BRISOMEL_LV2_BUNDLE;
    const std::string lv2Folder = lv2Ours.substr(0, lv2Ours.find_last_of('/'));
    const std::string vst3Module = std::string(BRISOMEL_VST3_BUNDLE) + "/Contents/x86_64-linux/Brisomel.so";
    const std::string minimalVst3Module = minimal + "/Minimal.vst3/Contents/x86_64-linux/Minimal.so";
    const std::string lv2Module = lv2Ours + "/Contents/x86_64-linux/Brisomel.so";
    const std::string minimalLv2Module = minimal + "/lv2/Minimal.lv2/Minimal.so";
    const std::string minimalClap = minimal + "/Minimal-clap/Minimal.clap";
    const std::string me = self();

    std::vector<Row> rows;
    rows.push_back({"Ardour's VST 3 scanner",
                    {{kArdourScanner, "-f", BRISOMEL_VST3_BUNDLE}, {cache, "LD_LIBRARY_PATH=/usr/lib/ardour7"}, ""},
                    {{kArdourScanner, "-f", minimal + "/Minimal.vst3"}, {cache, "LD_LIBRARY_PATH=/usr/lib/ardour7"}, ""},
                    {}, {}});
    rows.push_back({"lv2info", {{kLv2Info, "urn:tessaly:brisomel"}, {"LV2_PATH=" + lv2Folder}, ""},
                    {{kLv2Info, "urn:bench:minimal"}, {"LV2_PATH=" + minimal + "/lv2"}, ""}, {}, {}});
    rows.push_back({"Qtractor's CLAP scanner", {{kQtractorScanner}, {}, std::string("CLAP:") + BRISOMEL_CLAP_MODULE + "\n"},
                    {{kQtractorScanner}, {}, "CLAP:" + minimalClap + "\n"}, {}, {}});
    rows.push_back({"VST 3 module load (dlopen)", {{me, "--load", vst3Module}, {}, ""},
                    {{me, "--load", minimalVst3Module}, {}, ""}, {}, {}});
    rows.push_back({"CLAP module load (dlopen)", {{me, "--load", BRISOMEL_CLAP_MODULE}, {}, ""},
                    {{me, "--load", minimalClap}, {}, ""}, {}, {}});
    rows.push_back({"LV2 DSP module load (dlopen)", {{me, "--load", lv2Module}, {}, ""},
                    {{me, "--load", minimalLv2Module}, {}, ""}, {}, {}});

    for (int r = 0; r <= runs; ++r) {
        for (Row& row : rows) {
            const bool load = row.name.find("dlopen") != std::string::npos;
            for (int which = 0; which < 2; ++which) {
                const Command& c = (r + which) % 2 ? row.reference : row.ours;
                std::string out;
                double ms = run(c, load ? &out : nullptr);
                if (load && ms >= 0) ms = std::atof(out.c_str());
                if (ms < 0) row.failed = true;
                if (r == 0) continue;  // warm-up: the files in the page cache
                ((r + which) % 2 ? row.b : row.a).push_back(ms);
            }
        }
    }
    const std::string cleanup = std::string("rm -rf '") + scratch + "'";
    if (std::system(cleanup.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", scratch);

    std::printf("\nScanning: ours beside the smallest plug-in of the same format (ms, medians of %d runs)\n", runs);
    std::printf("%-44s %9s %9s %8s\n", "row", "ours", "minimal", "x minimal");
    for (const Row& row : rows) {
        if (row.failed) {
            std::printf("%-44s   failed\n", row.name.c_str());
            continue;
        }
        std::printf("%-44s %9.3f %9.3f %8.2f\n", row.name.c_str(), median(row.a), median(row.b),
                    median(row.a) / median(row.b));
    }
    std::printf("\ntargets\n");
    for (const Row& row : rows) {
        if (row.name.find("dlopen") != std::string::npos || row.failed) continue;
        const double x = median(row.a) / median(row.b);
        std::printf("  [%s] %s <= 1.2x the minimal plug-in's scan: %.2fx (%.2f vs %.2f ms)\n", x <= 1.2 ? "met" : "MISSED",
                    row.name.c_str(), x, median(row.a), median(row.b));
    }
    return 0;
}

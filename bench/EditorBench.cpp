// The editor, measured from outside in one run (bench/run.sh runs it):
//
//  * opening: the first open in a process, the later opens while one editor
//    is already open (open, one idle, the X server synced), an open after the
//    last editor closed, and the resident memory each further open editor
//    costs (N open at once).  For the VST 2.4 module in X windows, the
//    newer formats' PluginEditor offscreen and in X windows (at 1x and at
//    the 2x a host asks for), and the IEM SceneRotator's editor beside them.
//    Each kind runs in a process of its own, so every "first open" is one.
//  * following host automation: the VST 2.4 module's editor open in an X
//    window while the host sets a parameter 100 times a second and idles the
//    editor every 20 ms; the CPU of the process (all its threads) and of the
//    X server over the same seconds, beside the IEM SceneRotator's editor
//    under the same load through the same host path, and the PluginEditor
//    (1x and 2x) with its controller's value set as often.  The rows
//    alternate, each run in a process of its own; the medians are shown.
//
//   brisomel_editor_bench [--seconds S] [--repetitions N]
//
// Window rows need DISPLAY; the X server's CPU is read from
// /proc/$BENCH_XVFB_PID when that names the server's process.
#include <X11/Xlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SettingsController.h"
#include "Parameters.h"
#include "PluginEditor.h"
#include "PluginHost.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double residentMB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The X server's CPU seconds so far, or -1 when unknown.
double serverCpuSeconds() {
    const char* pid = std::getenv("BENCH_XVFB_PID");
    if (!pid || !*pid) return -1;
    std::ifstream stat(std::string("/proc/") + pid + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return -1;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15) ticks += std::atof(field.c_str());  // utime, stime
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ---- X windows for the editors ------------------------------------------------

// A protocol error (the SceneRotator's toolkit makes one on open) is not
// fatal, as in brisomel-host editor.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

class Windows {
public:
    Windows() : display_(XOpenDisplay(nullptr)) { XSetErrorHandler(&ignoreXError); }
    ~Windows() {
        if (!display_) return;
        for (Window w : windows_) XDestroyWindow(display_, w);
        XCloseDisplay(display_);
    }
    bool ok() const { return display_ != nullptr; }
    unsigned long make(int width, int height) {
        const int screen = DefaultScreen(display_);
        const Window w = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0,
                                             static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0,
                                             BlackPixel(display_, screen));
        XMapWindow(display_, w);
        XSync(display_, False);
        windows_.push_back(w);
        return w;
    }
    // Drops this connection's events and waits for the server to finish what it was asked.
    void sync() {
        XSync(display_, False);
        while (XPending(display_)) {
            XEvent e;
            XNextEvent(display_, &e);
        }
    }

private:
    Display* display_;
    std::vector<Window> windows_;
};

// ---- Editors behind one interface ----------------------------------------------

class Editor {
public:
    virtual ~Editor() = default;
    virtual bool open() = 0;  // open and one idle
    virtual void idle() = 0;
    virtual void close() = 0;
};

// The parameter table's settings, as a format's adapter keeps them.
class Controller : public brisomel::SettingsController {
public:
    Controller() {
        for (int32_t i = 0; i < brisomel::kNumEngineParams; ++i) values_[i] = brisomel::parameterInfo(i).defaultValue;
    }
    void beginEdit(int32_t) override {}
    void edit(int32_t index, double setting) override {
        if (index >= 0 && index < brisomel::kNumEngineParams) values_[index] = setting;
    }
    // The host moves a parameter: a normalised value, as the newer formats read it.
    void set(int32_t index, float normalised) {
        double setting = 0;
        if (brisomel::settingFromLinear(index, normalised, setting)) edit(index, setting);
    }
    void endEdit(int32_t) override {}
    double setting(int32_t index) override {
        return index >= 0 && index < brisomel::kNumEngineParams ? values_[index] : 0.0;
    }

private:
    double values_[brisomel::kNumEngineParams];
};

class PluginEditorUnderBench : public Editor {
public:
    // At the scale a host gives (`scale`), in an X window or offscreen.
    PluginEditorUnderBench(Windows* windows, double scale = 1.0) : windows_(windows) {
        editor_.setScale(scale);
        if (windows_) parent_ = windows_->make(editor_.width(), editor_.height());
    }
    bool open() override {
        const bool ok = windows_ ? editor_.open(parent_) : editor_.openOffscreen();
        editor_.idle();
        if (windows_) windows_->sync();
        return ok;
    }
    void idle() override { editor_.idle(); }
    void close() override { editor_.close(); }
    // What the host holds, as the format's adapter keeps it.
    Controller& controller() { return controller_; }

private:
    Controller controller_;
    brisomel::PluginEditor editor_{controller_};
    Windows* windows_;
    unsigned long parent_ = 0;
};

class Vst2Editor : public Editor {
public:
    static std::unique_ptr<Vst2Editor> create(const vsthost::PluginModule& module, vsthost::HostCallback& host,
                                              Windows& windows) {
        std::string error;
        auto plugin = vsthost::PluginInstance::create(module, host, error);
        if (!plugin || !plugin->prepare(48000.0, 512)) {
            std::fprintf(stderr, "editor bench: %s\n", error.c_str());
            return nullptr;
        }
        int width = 0, height = 0;
        if (!plugin->editorRect(width, height) || width <= 0 || height <= 0) width = height = 600;
        return std::unique_ptr<Vst2Editor>(new Vst2Editor(std::move(plugin), windows, width, height));
    }
    bool open() override {
        const bool ok = plugin_->editorOpen(parent_);
        plugin_->editorIdle();
        windows_.sync();
        return ok;
    }
    void idle() override { plugin_->editorIdle(); }
    void close() override {
        plugin_->editorClose();
        windows_.sync();
    }
    vsthost::PluginInstance& plugin() { return *plugin_; }

private:
    Vst2Editor(std::unique_ptr<vsthost::PluginInstance> plugin, Windows& windows, int width, int height)
        : plugin_(std::move(plugin)), windows_(windows), parent_(windows.make(width, height)) {}
    std::unique_ptr<vsthost::PluginInstance> plugin_;
    Windows& windows_;
    unsigned long parent_;
};

// ---- Opening ------------------------------------------------------------------

constexpr int kOpenAtOnce = 8;   // editors open together for the memory row
constexpr int kLaterOpens = 15;  // opens and closes of a second editor while the first stays open
constexpr int kReopens = 7;      // opens and closes of one editor with no other open

// Prints one line: first, later (median), after the last closed, MB per further editor.
int measureOpens(const std::function<std::unique_ptr<Editor>()>& make) {
    std::vector<std::unique_ptr<Editor>> editors;
    for (int i = 0; i < kOpenAtOnce; ++i) {
        editors.push_back(make());
        if (!editors.back()) return 1;
    }
    auto timedOpen = [](Editor& e, double& ms) {
        const auto start = Clock::now();
        const bool ok = e.open();
        ms = msSince(start);
        return ok;
    };
    double first = 0;
    if (!timedOpen(*editors[0], first)) return 1;
    // Later opens: a second editor opened and closed while the first stays open.
    std::vector<double> later;
    for (int i = 0; i < kLaterOpens; ++i) {
        double ms = 0;
        if (!timedOpen(*editors[1], ms)) return 1;
        later.push_back(ms);
        editors[1]->close();
    }
    // Memory: the others opened beside the first.
    const double withOne = residentMB();
    for (int i = 1; i < kOpenAtOnce; ++i) {
        double ms = 0;
        if (!timedOpen(*editors[i], ms)) return 1;
        later.push_back(ms);
    }
    const double withAll = residentMB();
    for (auto& e : editors) e->close();
    // Again and again, each time once every editor has closed (the VST 2.4
    // editor's strips are released with the last one, so each of these
    // decodes them; the newer formats' editor reads no images).
    std::vector<double> reopened;
    for (int i = 0; i < kReopens; ++i) {
        double ms = 0;
        if (!timedOpen(*editors[0], ms)) return 1;
        reopened.push_back(ms);
        editors[0]->close();
    }
    std::printf("%.3f %.3f %.3f %.3f\n", first, median(later), median(reopened),
                (withAll - withOne) / (kOpenAtOnce - 1));
    return 0;
}

std::string modulePath(const std::string& which) {
    return which == "iem" ? std::string(IEM_SCENE_ROTATOR) : std::string(BRISOMEL_MODULE);
}

int openChild(const std::string& kind) {
    if (kind == "plugin-offscreen") {
        return measureOpens([] { return std::make_unique<PluginEditorUnderBench>(nullptr); });
    }
    Windows windows;
    if (!windows.ok()) return 1;
    if (kind == "plugin-x11" || kind == "plugin-x11-2x") {
        const double scale = kind == "plugin-x11-2x" ? 2.0 : 1.0;
        return measureOpens([&] { return std::make_unique<PluginEditorUnderBench>(&windows, scale); });
    }
    std::string error;
    auto module = vsthost::PluginModule::load(modulePath(kind == "vst2-iem" ? "iem" : "brisomel"), error);
    if (!module) {
        std::fprintf(stderr, "editor bench: %s\n", error.c_str());
        return 1;
    }
    vsthost::HostCallback host;
    host.setLogLimit(1000);
    return measureOpens([&]() -> std::unique_ptr<Editor> { return Vst2Editor::create(*module, host, windows); });
}

// ---- Following the host -----------------------------------------------------

// Sets a value 100 times a second (a slow sweep back and forth, a new value
// every tick) and idles the editor every 20 ms for `seconds`; prints the
// process's and the X server's share of one CPU.
int follow(Editor& editor, const std::function<void(float)>& hostSets, double seconds) {
    if (!editor.open()) {
        std::fprintf(stderr, "editor bench: the editor did not open\n");
        return 1;
    }
    // Settle: the editor's first paints and any start-up work of its own.
    const auto settle = Clock::now();
    while (msSince(settle) < 1000) {
        editor.idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const double cpu0 = processCpuSeconds(), server0 = serverCpuSeconds();
    const auto start = Clock::now();
    const auto tick = std::chrono::milliseconds(10);
    auto next = start;
    for (long n = 0;; ++n) {
        next += tick;
        std::this_thread::sleep_until(next);
        if (std::chrono::duration<double>(Clock::now() - start).count() >= seconds) break;
        hostSets(static_cast<float>(0.5 + 0.45 * std::sin(static_cast<double>(n) * 0.0314159)));
        if (n % 2 == 1) editor.idle();
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = processCpuSeconds() - cpu0, server1 = serverCpuSeconds();
    std::printf("%.5f %.5f\n", cpu / wall, server0 >= 0 && server1 >= 0 ? (server1 - server0) / wall : -1.0);
    editor.close();
    return 0;
}

int followChild(const std::string& which, double seconds) {
    Windows windows;
    if (!windows.ok()) return 1;
    if (which == "plugin" || which == "plugin-2x") {
        PluginEditorUnderBench editor(&windows, which == "plugin-2x" ? 2.0 : 1.0);
        return follow(editor, [&](float value) { editor.controller().set(brisomel::kRotate, value); }, seconds);
    }
    std::string error;
    auto module = vsthost::PluginModule::load(modulePath(which), error);
    if (!module) {
        std::fprintf(stderr, "editor bench: %s\n", error.c_str());
        return 1;
    }
    vsthost::HostCallback host;
    host.setLogLimit(1000);
    auto editor = Vst2Editor::create(*module, host, windows);
    if (!editor) return 1;
    vsthost::PluginInstance& plugin = editor->plugin();
    // Ours: Rotate.  The SceneRotator: yaw.
    int32_t index = -1;
    for (int32_t i = 0; i < plugin.numParams() && index < 0; ++i) {
        std::string name = plugin.paramName(i);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (name.find(which == "iem" ? "yaw" : "rotate") != std::string::npos) index = i;
    }
    if (index < 0) {
        std::fprintf(stderr, "editor bench: no parameter to automate\n");
        return 1;
    }
    return follow(*editor, [&](float value) { plugin.setParameter(index, value); }, seconds);
}

// ---- The parent: children, table, targets -----------------------------------

std::string self;

// A median with two decimals, or n/a.
std::string cellText(const std::vector<double>& v) {
    char text[32];
    if (v.empty() || median(v) < 0) return "n/a";
    std::snprintf(text, sizeof text, "%.2f", median(v));
    return text;
}

// Runs this program with `args` and returns the numbers it printed (empty on failure).
std::vector<double> child(const std::string& args) {
    const std::string command = "'" + self + "' " + args + " 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::vector<double> numbers;
    if (!pipe) return numbers;
    char line[512] = "";
    std::string text;
    while (std::fgets(line, sizeof line, pipe)) text = line;  // the last line is the result
    const int status = pclose(pipe);
    if (status != 0) return {};
    std::istringstream in(text);
    double v = 0;
    while (in >> v) numbers.push_back(v);
    return numbers;
}

}  // namespace

int main(int argc, char** argv) {
    self = argv[0];
    if (argc >= 3 && std::string(argv[1]) == "--open") return openChild(argv[2]);
    if (argc >= 4 && std::string(argv[1]) == "--follow") return followChild(argv[2], std::atof(argv[3]));
    double seconds = 4;
    int repetitions = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--seconds") seconds = std::atof(argv[i + 1]);
        if (std::string(argv[i]) == "--repetitions") repetitions = std::max(1, std::atoi(argv[i + 1]));
    }
    const bool x11 = std::getenv("DISPLAY") && *std::getenv("DISPLAY");

    struct OpenRow {
        const char* kind;
        const char* label;
        bool ours;
        std::vector<double> r;  // first, later, after last closed, MB per editor
    };
    std::vector<OpenRow> opens = {{"plugin-offscreen", "PluginEditor (LV2, CLAP, VST 3), offscreen", true, {}}};
    if (x11) {
        opens.push_back({"plugin-x11", "PluginEditor (LV2, CLAP, VST 3), X window", true, {}});
        // Beside the targets, which are for 1x: at 2x the frame's image alone is 5.5 MB.
        opens.push_back({"plugin-x11-2x", "PluginEditor (LV2, CLAP, VST 3), X window, 2x", false, {}});
        opens.push_back({"vst2-brisomel", "Brisomel.vst (VST 2.4 module), X window", true, {}});
        opens.push_back({"vst2-iem", "IEM SceneRotator (VST 2.4), X window", false, {}});
    }
    for (auto& row : opens) row.r = child(std::string("--open ") + row.kind);

    std::printf("\neditor open, ms (later: median of %d opens while another editor of the process is open;\n"
                "reopen: median of %d opens, each once the last one has closed), and MB resident per further\n"
                "open editor (%d open)\n",
                kLaterOpens + kOpenAtOnce - 1, kReopens, kOpenAtOnce);
    std::printf("%-50s %9s %9s %9s %9s\n", "row", "first", "later", "reopen", "MB/editor");
    for (const auto& row : opens) {
        if (row.r.size() != 4) {
            std::printf("%-50s failed\n", row.label);
            continue;
        }
        std::printf("%-50s %9.2f %9.2f %9.2f %9.2f\n", row.label, row.r[0], row.r[1], row.r[2], row.r[3]);
    }

    struct FollowRow {
        const char* which;
        const char* label;
        std::vector<double> cpu, server;  // % of one CPU, one a run
    };
    std::vector<FollowRow> follows = {{"brisomel", "Brisomel.vst, Rotate automated", {}, {}},
                                      {"iem", "IEM SceneRotator, yaw automated", {}, {}},
                                      {"plugin", "PluginEditor, X window, Rotate automated", {}, {}},
                                      {"plugin-2x", "PluginEditor, X window, 2x, Rotate automated", {}, {}}};
    if (x11) {
        char args[64];
        std::snprintf(args, sizeof args, "%.3f", seconds);
        for (int r = 0; r < repetitions; ++r) {
            for (FollowRow& row : follows) {
                const std::vector<double> v = child(std::string("--follow ") + row.which + " " + args);
                if (v.size() != 2) continue;
                row.cpu.push_back(v[0] * 100);
                row.server.push_back(v[1] * 100);
            }
        }
        std::printf("\neditor open while the host sets a parameter 100 times a second and idles it every 20 ms,\n"
                    "%% of one CPU over %.0f s (median of %d runs each)\n", seconds, repetitions);
        std::printf("%-50s %9s %9s\n", "row", "process", "X server");
        for (const FollowRow& row : follows)
            std::printf("%-50s %9s %9s\n", row.label, cellText(row.cpu).c_str(), cellText(row.server).c_str());
    }
    const std::vector<double>& ourCpu = follows[0].cpu;
    const std::vector<double>& iemCpu = follows[1].cpu;
    const std::vector<double>& ourServer = follows[0].server;
    const std::vector<double>& iemServer = follows[1].server;

    std::printf("\ntargets\n");
    for (const auto& row : opens) {
        if (!row.ours || row.r.size() != 4) continue;
        std::printf("  [%s] later opens <= 10 ms, %s: %.2f ms\n", row.r[1] <= 10 ? "met" : "MISSED", row.label, row.r[1]);
        std::printf("  [%s] each further open editor <= 2 MB, %s: %.2f MB\n", row.r[3] <= 2 ? "met" : "MISSED",
                    row.label, row.r[3]);
        // The VST 2.4 strips are shared only while an editor shows them
        // (tests pin their release with the last), so an open after that
        // decodes them again: a later open too.
        std::printf("  [%s] opens once the last editor has closed <= 10 ms, %s: %.2f ms\n",
                    row.r[2] <= 10 ? "met" : "MISSED", row.label, row.r[2]);
    }
    if (!ourCpu.empty() && !iemCpu.empty()) {
        const double ours = median(ourCpu), iem = median(iemCpu);
        std::printf("  [%s] following 100 host changes a second, the process uses no more CPU than IEM's: "
                    "%.2f%% vs %.2f%% (X server %s%% vs %s%%)\n",
                    ours <= iem ? "met" : "MISSED", ours, iem, cellText(ourServer).c_str(), cellText(iemServer).c_str());
    } else if (x11) {
        std::printf("  [MISSED] following host automation: a run failed\n");
    } else {
        std::printf("  (no DISPLAY: the window rows and the automation row were not measured)\n");
    }
    return 0;
}

// Brisomel.lv2 with its UI in jalv.gtk3, a real LV2 host, under an X server
// of the test's own (a screen that holds the editor at 2x) and a JACK server
// of the test's own (dummy back end, started here and stopped after).  The
// editor shows embedded in jalv's window, drawn at 1x, and at 2x when jalv
// runs with GDK_SCALE=2 (jalv gives the UI no scale factor: the desktop's
// scale applies), and a click on the input-convention switch reaches the
// plug-in: with a signal on W alone, each output is W * 0.5 while the input
// is read as ambiX (W at full gain) and W * 0.7071 once it is read as W X Y Z.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "Lv2TestSupport.h"
#include "Lv2X11Support.h"
#include "Parameters.h"
#include "PluginEditor.h"
#include "PrivateXServer.h"

extern char** environ;

namespace {

using namespace lv2test;
using usage::quote;
using usage::run;

// A program started with the test's environment plus `extra`, ended with
// SIGTERM (then SIGKILL) when the object goes.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& extra, const fs::path& log) {
        std::vector<std::string> env = extra;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        std::vector<char*> args, envp;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    bool running() {
        if (pid_ <= 0) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        return true;
    }
    // Waits for the program to end by itself; false if it had to be stopped.
    bool wait(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (running()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        if (!wait(std::chrono::seconds(5))) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

template <class Condition>
bool waitFor(Condition&& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The editor at the table's defaults as it draws itself offscreen at a
// scale: what the window in jalv must show.
class DefaultValues : public brisomel::SettingsController {
public:
    void beginEdit(int32_t) override {}
    void edit(int32_t, double) override {}
    void endEdit(int32_t) override {}
    double setting(int32_t index) override { return brisomel::parameterInfo(index).defaultValue; }
};

bool drawnOffscreen(const fs::path& png, double scale) {
    DefaultValues values;
    brisomel::PluginEditor editor(values);
    editor.setScale(scale);
    const bool ok = editor.openOffscreen() && editor.writePNG(png.string());
    editor.close();
    return ok;
}

size_t differingPixels(const usage::Picture& a, const usage::Picture& b, const VSTGUI::CRect& r) {
    size_t n = 0;
    for (auto y = static_cast<int>(r.top); y < static_cast<int>(r.bottom); ++y)
        for (auto x = static_cast<int>(r.left); x < static_cast<int>(r.right); ++x)
            if (a.at(x, y) != b.at(x, y)) ++n;
    return n;
}

struct JalvCase {
    const char* name;
    const char* gdkScale;  // GDK_SCALE for jalv; null: not set
    double scale;          // the editor's scale in jalv's window
};

void PrintTo(const JalvCase& c, std::ostream* os) { *os << (c.gdkScale ? "GDK_SCALE=" : "no GDK_SCALE") << (c.gdkScale ? c.gdkScale : ""); }

class Lv2Jalv : public ::testing::TestWithParam<JalvCase> {};

TEST_P(Lv2Jalv, ShowsTheEditorAndAClickReachesThePlugin) {
    const JalvCase& c = GetParam();
    brisomel_test::PrivateXServer xServer(2600, 2600);
    ASSERT_TRUE(xServer.ok()) << "Xvfb did not start";
    // jalv, xdotool and this test's connection all on the test's own server.
    brisomel_test::ScopedEnv display("DISPLAY", xServer.display().c_str());
    brisomel_test::ScopedEnv noScale("GDK_SCALE", nullptr);
    Display x;
    ASSERT_TRUE(x.ok());
    const int size = static_cast<int>(600 * c.scale);
    usage::ScratchDir dir("brisomel-lv2-jalv");
    const std::string server = "brisomel-lv2-test-" + std::to_string(getpid());
    const std::vector<std::string> jackEnv = {"JACK_DEFAULT_SERVER=" + server, "JACK_NO_START_SERVER=1"};
    const std::string jackPrefix = "JACK_DEFAULT_SERVER=" + quote(server) + " JACK_NO_START_SERVER=1 ";

    Child jackd({"jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", "48000", "-p", "256"}, {},
                dir / "jackd.log");
    ASSERT_TRUE(jackd.started());
    ASSERT_TRUE(waitFor([&] { return run(jackPrefix + "jack_lsp").status == 0; }, std::chrono::seconds(10)))
        << usage::readText(dir / "jackd.log");

    // A tone burst on W alone.
    Child metro({"jack_metro", "-n", "metro", "-b", "300", "-A", "0.5", "-f", "700", "-D", "150"}, jackEnv,
                dir / "metro.log");
    std::vector<std::string> jalvEnv = jackEnv;
    jalvEnv.push_back("LV2_PATH=" + std::string(BRISOMEL_LV2_DIR));
    if (std::string(BRISOMEL_LV2_HOST_ENV) != "") {
        std::istringstream words(BRISOMEL_LV2_HOST_ENV);
        for (std::string w; words >> w;) jalvEnv.push_back(w);
    }
    if (c.gdkScale) jalvEnv.push_back(std::string("GDK_SCALE=") + c.gdkScale);
    Child jalv({"jalv.gtk3", "-x", "--jack-name", "brisomel", kPluginUri}, jalvEnv, dir / "jalv.log");
    ASSERT_TRUE(metro.started() && jalv.started());

    xcb_window_t top = XCB_NONE, editor = XCB_NONE;
    ASSERT_TRUE(waitFor(
        [&] {
            top = x.windowNamed("Brisomel Decoder");
            if (top != XCB_NONE) editor = x.windowSized(top, size, size);
            return editor != XCB_NONE && run(jackPrefix + "jack_lsp brisomel:out_left").output.find("out_left") !=
                                             std::string::npos;
        },
        std::chrono::seconds(20)))
        << usage::readText(dir / "jalv.log");
    ASSERT_EQ(run(jackPrefix + "jack_connect metro:300_bpm brisomel:in_1").status, 0);

    // Record W and both outputs for 5 s, the switch clicked 1.5 s in (time
    // to spare on a loaded machine on either side of the click).
    const fs::path recording = dir / "recording.wav";
    Child rec({"jack_rec", "-f", recording.string(), "-d", "5", "-b", "32", "metro:300_bpm", "brisomel:out_left",
               "brisomel:out_right"},
              jackEnv, dir / "rec.log");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));

    usage::Picture before, after;
    ASSERT_TRUE(x.snapshot(editor, before));
    const VSTGUI::CRect sw = brisomel::PluginEditor::conventionSwitchRect();  // ambiX | FuMa
    int originX = 0, originY = 0;
    ASSERT_TRUE(x.screenPosition(editor, originX, originY));
    // A real click through the X server (XTest), on the FuMa column.  (No
    // --sync: it waits for a move, and the pointer may be there already.)
    const auto clickX = originX + static_cast<int>(c.scale * (sw.left + 0.75 * (sw.right - sw.left)));
    const auto clickY = originY + static_cast<int>(c.scale * (sw.top + sw.bottom) / 2);
    const usage::Outcome click =
        run("xdotool mousemove " + std::to_string(clickX) + " " + std::to_string(clickY) + " sleep 0.1 click 1");
    ASSERT_EQ(click.status, 0) << click.output;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(x.snapshot(editor, after));
    usage::Picture window;  // jalv's whole window, for a look
    const bool wholeWindow = x.snapshot(top, window);
    ASSERT_TRUE(rec.wait(std::chrono::seconds(15))) << usage::readText(dir / "rec.log");
    jalv.stop();
    metro.stop();
    jackd.stop();

    // The snapshots, kept beside the build for a look.
    const fs::path kept = fs::path(BRISOMEL_BUILD_DIR) / "tests" / "lv2";
    EXPECT_TRUE(writePng(before, kept / (std::string("jalv-editor") + c.name + ".png")));
    EXPECT_TRUE(writePng(after, kept / (std::string("jalv-editor") + c.name + "-after-click.png")));
    EXPECT_TRUE(wholeWindow && writePng(window, kept / (std::string("jalv-window") + c.name + ".png")));
    EXPECT_GT(usage::distinctColours(before), 100u) << "the editor drew its panels";
    // Pixel for pixel what the editor draws at the defaults at its scale.
    usage::Picture expected;
    ASSERT_TRUE(drawnOffscreen(dir / "offscreen.png", c.scale));
    ASSERT_TRUE(usage::readPicture(dir / "offscreen.png", expected));
    ASSERT_EQ(expected.width, before.width);
    ASSERT_EQ(expected.height, before.height);
    EXPECT_EQ(differingPixels(before, expected, VSTGUI::CRect(0, 0, before.width, before.height)), 0u);
    const VSTGUI::CRect swShown(c.scale * sw.left, c.scale * sw.top, c.scale * sw.right, c.scale * sw.bottom);
    EXPECT_GT(differingPixels(before, after, swShown), 100u) << "the switch moved";

    // The plug-in's outputs against W, sample by sample.
    usage::Sound sound;
    ASSERT_TRUE(usage::readSound(recording, sound)) << usage::readText(dir / "rec.log");
    ASSERT_EQ(sound.channels, 3);
    size_t ambix = 0, fuma = 0, other = 0, lastAmbix = 0, firstFuma = sound.frames();
    for (size_t i = 0; i < sound.frames(); ++i) {
        const double w = sound.at(i, 0);
        if (std::fabs(w) < 0.05) continue;
        const double left = sound.at(i, 1) / w, right = sound.at(i, 2) / w;
        if (std::fabs(left - 0.5) < 1e-3 && std::fabs(right - 0.5) < 1e-3) {
            ++ambix;
            lastAmbix = i;
        } else if (std::fabs(left - 0.70710678) < 1e-3 && std::fabs(right - 0.70710678) < 1e-3) {
            ++fuma;
            firstFuma = std::min(firstFuma, i);
        } else {
            ++other;
        }
    }
    EXPECT_GT(ambix, 1000u) << "before the click: ambiX";
    EXPECT_GT(fuma, 1000u) << "after the click: W X Y Z";
    // While jack_rec connects its ports, JACK may run it before jalv for a
    // cycle, pairing an output block with the next input block.
    EXPECT_LE(other, 2u * 256u);
    EXPECT_LT(lastAmbix, firstFuma) << "one change, at the click";
    if (HasFailure()) std::printf("jalv said:\n%s\n", usage::readText(dir / "jalv.log").c_str());
}

const JalvCase kJalvCases[] = {{"", nullptr, 1.0}, {"-gdk-scale-2", "2", 2.0}};
INSTANTIATE_TEST_SUITE_P(Scales, Lv2Jalv, ::testing::ValuesIn(kJalvCases),
                         [](const ::testing::TestParamInfo<JalvCase>& param) {
                             return param.param.gdkScale ? std::string("GdkScale2") : std::string("NoScaleSet");
                         });

}  // namespace

// brisomel-host never loses a file: an output that would overwrite the
// plug-in, its bundle, the input or the host is refused; a render that fails,
// is interrupted or is killed by its plug-in leaves the old file byte for
// byte as it was and no temporary file behind; special files are refused,
// "-" is standard output; outputs past 4 GiB are RF64; a cut input is said so.
#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace hosttest;
namespace fs = std::filesystem;

namespace {

std::string brisomel() { return bundleDir() + "/Brisomel.vst"; }
// FAKE_PLUGIN_DIR must be defined by the build as a string literal. The result is a bare shared
// object and not a bundle folder: fake("slow") gives FAKE_PLUGIN_DIR/slow.so.
std::string fake(const std::string& name) { return std::string(FAKE_PLUGIN_DIR) + "/" + name + ".so"; }

// Reads the file in binary mode into one string. A path that cannot be opened gives an empty
// string and no error, so an old output that disappeared shows up as a difference from its saved,
// non-empty bytes.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Lists one level only, subfolders by name but not their contents. The set makes comparisons
// independent of the order in which the directory is read.
std::set<std::string> namesIn(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// A short B-format input: a quiet tone from the front-left.
std::vector<float> tone(std::size_t frames) {
    // 0.05 radians a sample is about 382 Hz at 48 kHz. The callers hand the result to writeSound
    // as four interleaved channels.
    return encodeSource(30.0, 0.0, frames, [](std::size_t i) { return 0.25 * std::sin(0.05 * static_cast<double>(i)); });
}

// A good old output to be kept: a real WAV, so that "unchanged" means something.
void writeOldOutput(const std::string& path) {
    std::vector<float> samples(1000 * 2);
    // The values run from 0 to 96/97, so they stay below full scale, and the pattern repeats only
    // every 97 samples, which makes shifted or replaced content visible in a byte comparison.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(i % 97) / 97.0f;
    writeSound(path, 2, 48000, samples);
}

// --------------------------------------------------------------- row 1: what the output may never be

struct ForbiddenOutput {
    // Becomes the suffix of the gtest name, so it must be unique within the suite and hold only
    // letters and digits.
    const char* name;
    // Makes the destination inside the scratch folder `dir` (the bundle copy is
    // dir/Copy.vst, the input dir/in.wav) and returns its path as given on the command line.
    std::function<std::string(const ScratchDir&)> destination;
    // The plug-in argument: the copied bundle, or its binary.
    bool pluginAsBinary;
    // A part of the expected text on standard error; the test searches for it and does not compare
    // the whole output.
    const char* message;
};
// gtest finds this overload by argument-dependent lookup, so it has to stay in the same namespace
// as the struct.
void PrintTo(const ForbiddenOutput& c, std::ostream* os) { *os << c.name; }

class RenderKeeps : public ::testing::TestWithParam<ForbiddenOutput> {};

// Builds a private copy of the bundle, lets the case make its destination, records what exists,
// runs the host and then compares. Contents and names are checked separately: the first finds
// changed or deleted files, the second finds files added to the bundle.
TEST_P(RenderKeeps, WhatTheOutputMayNeverBe) {
    const ForbiddenOutput& c = GetParam();
    ScratchDir dir;
    // The test works on a copy because a host that failed to refuse would otherwise destroy the
    // real plug-in that the other tests load.
    fs::copy(brisomel(), dir.path("Copy.vst"), fs::copy_options::recursive);
    writeSound(dir.path("in.wav"), 4, 48000, tone(4800));
    const std::string binary = dir.path("Copy.vst/Contents/x86_64-linux/Copy.so");
    // The rename must come before the destination is made: the cases spell out Copy.so, and a hard
    // link to it can only be created once that name exists.
    fs::rename(dir.path("Copy.vst/Contents/x86_64-linux/Brisomel.so"), binary);
    // Runs before the snapshot, so a link or an extra bundle file made by the case belongs to the
    // state that must survive.
    const std::string destination = c.destination(dir);

    // Every file that exists now, byte for byte.
    std::vector<std::pair<std::string, std::string>> before;
    // is_regular_file follows symbolic links, so sym.wav is recorded as well, with the bytes of
    // the module it points to.
    for (const auto& e : fs::recursive_directory_iterator(dir.dir()))
        if (e.is_regular_file()) before.emplace_back(e.path().string(), bytesOf(e.path().string()));
    // The host program is reached through hostProgram() and not through the scratch folder walk,
    // so it gets a snapshot of its own for the hard link case.
    const std::string host = bytesOf(hostProgram());
    std::set<std::string> bundleNames;
    // Full paths, folders included, so even an empty folder left in the bundle would count as an
    // addition.
    for (const auto& e : fs::recursive_directory_iterator(dir.path("Copy.vst"))) bundleNames.insert(e.path().string());

    const RunResult r = runHost({"render", c.pluginAsBinary ? binary : dir.path("Copy.vst"), dir.path("in.wav"),
                                 destination});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // A plain == inside EXPECT_TRUE keeps a failure from printing two whole binaries into the log,
    // which EXPECT_EQ would do.
    for (const auto& [path, bytes] : before) EXPECT_TRUE(bytesOf(path) == bytes) << path << " changed";
    EXPECT_TRUE(bytesOf(hostProgram()) == host);
    std::set<std::string> bundleAfter;
    for (const auto& e : fs::recursive_directory_iterator(dir.path("Copy.vst"))) bundleAfter.insert(e.path().string());
    EXPECT_EQ(bundleAfter, bundleNames) << "nothing is added to the bundle";
    for (const auto& name : namesIn(dir.dir())) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
}

// The first cases name a module that also lies inside the bundle, yet expect the message about the
// module. The host therefore has to test for the module before it tests for the bundle, or these
// cases fail on the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderKeeps,
    ::testing::Values(
        ForbiddenOutput{"TheModuleOfTheBundle",
                        [](const ScratchDir& d) { return d.path("Copy.vst/Contents/x86_64-linux/Copy.so"); }, false,
                        "would overwrite the plug-in's module"},
        ForbiddenOutput{"TheModuleNamedDirectly",
                        [](const ScratchDir& d) { return d.path("Copy.vst/Contents/x86_64-linux/Copy.so"); }, true,
                        "would overwrite the plug-in's module"},
        ForbiddenOutput{"AHardLinkToTheModule",
                        [](const ScratchDir& d) {
                            // A hard link is a second name for the same inode. Comparing paths,
                            // even resolved ones, cannot reveal it; the host has to compare file
                            // identity.
                            fs::create_hard_link(d.path("Copy.vst/Contents/x86_64-linux/Copy.so"), d.path("link.wav"));
                            return d.path("link.wav");
                        },
                        false, "would overwrite the plug-in's module"},
        ForbiddenOutput{"ASymbolicLinkToTheModule",
                        [](const ScratchDir& d) {
                            // Here the two names differ but resolve to one file, so the link has
                            // to be followed before the comparison.
                            fs::create_symlink(d.path("Copy.vst/Contents/x86_64-linux/Copy.so"), d.path("sym.wav"));
                            return d.path("sym.wav");
                        },
                        false, "would overwrite the plug-in's module"},
        ForbiddenOutput{"ANewFileInsideTheBundle",
                        [](const ScratchDir& d) { return d.path("Copy.vst/Contents/out.wav"); }, true,
                        "lies inside the plug-in's bundle"},
        ForbiddenOutput{"AFileOfTheBundle",
                        [](const ScratchDir& d) {
                            // The stream is a temporary that closes at the end of this statement,
                            // so the text is on disk before the snapshot reads it.
                            std::ofstream(d.path("Copy.vst/Contents/Info.txt")) << "bundle data";
                            return d.path("Copy.vst/Contents/Info.txt");
                        },
                        false, "lies inside the plug-in's bundle"},
        ForbiddenOutput{"TheInputByAnotherSpelling",
                        [](const ScratchDir& d) { return d.dir() + "/./Copy.vst/../in.wav"; }, false,
                        "would overwrite the input"},
        ForbiddenOutput{"AHardLinkToTheInput",
                        [](const ScratchDir& d) {
                            fs::create_hard_link(d.path("in.wav"), d.path("same.wav"));
                            return d.path("same.wav");
                        },
                        false, "would overwrite the input"},
        ForbiddenOutput{"AHardLinkToTheHost",
                        [](const ScratchDir& d) {
                            // Hard links work only within one file system, so the scratch folder
                            // and the host program must share one for this case.
                            fs::create_hard_link(hostProgram(), d.path("host.wav"));
                            return d.path("host.wav");
                        },
                        false, "would overwrite this program itself"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// --------------------------------------------------------------- row 2: signals during a render

struct SignalCase {
    const char* name;
    // Sent to the running host and also used to work out the expected status: SIGINT is 2, so 130;
    // SIGTERM is 15, so 143; SIGHUP is 1, so 129.
    int signal;
    // The output argument is then "-", and out.wav is a bystander that still must not change.
    bool toStandardOutput;
};
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class RenderInterrupted : public ::testing::TestWithParam<SignalCase> {};

// Waits until a temporary file of the render exists and holds some data.
bool waitForTemporary(const std::string& dir, int seconds) {
    // The steady clock keeps the deadline right even if the system time is set while the test
    // waits.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& e : fs::directory_iterator(dir)) {
            std::error_code ec;
            // Asking for more than 4096 bytes makes sure that samples are being written, so the
            // signal arrives in the middle of the output and not just after the file was created.
            if (e.path().filename().string().find(".tmp-") != std::string::npos && fs::file_size(e.path(), ec) > 4096)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Starts a slow render in the background, waits until its temporary file grows, sends the signal
// and then inspects the folder. The old output must be written before the host starts, since its
// bytes are the reference.
TEST_P(RenderInterrupted, LeavesTheOldOutputAndNoTemporaryFile) {
    const SignalCase& c = GetParam();
    ScratchDir dir;
    // Ten seconds through a plug-in that takes 5 ms per block of 512: about two seconds of work.
    writeSound(dir.path("in.wav"), 4, 48000, tone(480000));
    writeOldOutput(dir.path("out.wav"));
    const std::string old = bytesOf(dir.path("out.wav"));

    // The temporary file of "-" goes to TMPDIR: here, the scratch folder.
    HostProcess render({"render", fake("slow"), dir.path("in.wav"), c.toStandardOutput ? "-" : dir.path("out.wav")},
                       {{"TMPDIR", dir.dir()}});
    // Without this wait the signal could arrive before there is a temporary file to clean up, and
    // the test would pass without testing the cleanup.
    ASSERT_TRUE(waitForTemporary(dir.dir(), 60)) << "the render never started writing";
    ASSERT_EQ(kill(render.pid(), c.signal), 0);
    const RunResult r = render.wait(60);

    // A render that had finished before the signal came would give its own exit status here, so
    // this line also shows that the interruption really took place.
    EXPECT_EQ(r.status, 128 + c.signal) << "the render ends by the signal, as an interrupted program does\n" << r.err;
    EXPECT_TRUE(bytesOf(dir.path("out.wav")) == old) << "the old output changed";
    // Because TMPDIR is the scratch folder, this one listing covers the standard output case too.
    EXPECT_EQ(namesIn(dir.dir()), (std::set<std::string>{"in.wav", "out.wav"})) << "a temporary file was left";
    // Reads as an implication: if the output was "-", standard output must be empty. The host may
    // therefore send the WAV on only once the render is complete.
    EXPECT_TRUE(r.out.empty() || !c.toStandardOutput) << "nothing reaches standard output from a broken render";
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderInterrupted,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT, false},
                                           SignalCase{"Terminate", SIGTERM, false},
                                           SignalCase{"Hangup", SIGHUP, false},
                                           SignalCase{"InterruptWritingToStandardOutput", SIGINT, true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// --------------------------------------------------------------- row 3: a full disk, a crashing plug-in

// A small tmpfs mounted on a scratch folder for the test's lifetime.
class SmallFileSystem {
public:
    // A failed mount is recorded and not thrown, because mounting needs privileges that the test
    // user may lack; the caller asks mounted() and may skip. errno is read straight after the
    // call, before anything else can change it.
    explicit SmallFileSystem(const std::string& where, const char* size) : where_(where) {
        if (mount("tmpfs", where.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, (std::string("size=") + size).c_str()) == 0)
            mounted_ = true;
        else
            error_ = std::strerror(errno);
    }
    ~SmallFileSystem() {
        // MNT_DETACH takes the mount out of the tree at once, even if something still holds a file
        // on it. A folder that was not mounted is left alone.
        if (mounted_) umount2(where_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }

private:
    std::string where_, error_;
    bool mounted_ = false;
};

struct FailureCase {
    const char* name;
    bool fullDisk;           // on a 64 KiB tmpfs, else a plug-in that crashes
    const char* plugin;      // "brisomel" or a fake's name
    // Further options, appended after the output path.
    std::vector<std::string> extra;
    int status;              // the exit status: 1, or 128 + the signal
    const char* message;     // on stderr; empty: none expected (a crash says nothing)
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class RenderFails : public ::testing::TestWithParam<FailureCase> {};

TEST_P(RenderFails, LeavesTheOldOutputAndNoTemporaryFile) {
    const FailureCase& c = GetParam();
    ScratchDir dir;
    // As 16-bit samples the same second still takes 192000 bytes, nearly three times the 65536
    // bytes of the small disk, so both full-disk cases run out of space.
    writeSound(dir.path("in.wav"), 4, 48000, tone(48000));  // a second: 384 KB of stereo float out
    fs::create_directory(dir.path("disk"));
    // Must be mounted before the old output is written, or the mount would hide that file. Being
    // declared after dir, it is destroyed first, so the unmount comes before the scratch folder's
    // own cleanup.
    SmallFileSystem small(dir.path("disk"), "64k");
    // The crash case does not use the small disk and so runs even where mounting is not allowed.
    if (c.fullDisk && !small.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (" << small.error() << "); the full-disk case needs root";
    const std::string target = c.fullDisk ? dir.path("disk") : dir.dir();
    writeOldOutput(target + "/out.wav");
    const std::string old = bytesOf(target + "/out.wav");
    // The names are recorded and not spelled out because they depend on the target: only out.wav
    // on the small disk, but disk, in.wav and out.wav in the scratch folder.
    const std::set<std::string> names = namesIn(target);

    std::vector<std::string> args{"render", std::string(c.plugin) == "brisomel" ? brisomel() : fake(c.plugin),
                                  dir.path("in.wav"), target + "/out.wav"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const RunResult r = runHost(args);
    // For the crash this is 128 + 11 = 139 on Linux, where SIGSEGV is 11.
    EXPECT_EQ(r.status, c.status) << r.err;
    if (*c.message) {
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_TRUE(bytesOf(target + "/out.wav") == old) << "the old output changed";
    EXPECT_EQ(namesIn(target), names) << "a temporary file was left";
    EXPECT_EQ(r.out.find("render: "), std::string::npos) << "no summary of success\n" << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderFails,
    ::testing::Values(FailureCase{"FullDiskFloat", true, "brisomel", {}, 1, "No space left on device"},
                      FailureCase{"FullDisk16Bit", true, "brisomel", {"--bits", "16"}, 1, "No space left on device"},
                      FailureCase{"PluginCrashes", false, "crash", {}, 128 + SIGSEGV, ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// --------------------------------------------------------------- row 15: special files, "-", a cut input

struct SpecialOutput {
    const char* name;
    // Returns the path to give to the host and may first create what lies there, such as the FIFO
    // or the dangling link.
    std::function<std::string(const ScratchDir&)> destination;
    const char* message;
};
void PrintTo(const SpecialOutput& c, std::ostream* os) { *os << c.name; }

class RenderRefusesSpecial : public ::testing::TestWithParam<SpecialOutput> {};

TEST_P(RenderRefusesSpecial, AtOnceAndWithoutTouchingIt) {
    const SpecialOutput& c = GetParam();
    ScratchDir dir;
    writeSound(dir.path("in.wav"), 4, 48000, tone(4800));
    const std::string destination = c.destination(dir);
    const auto start = std::chrono::steady_clock::now();
    // With its standard output and error files, as a shell redirects them.
    const RunResult r = runHostIn(dir.dir(), {"render", brisomel(), dir.path("in.wav"), destination}, 30);
    // Opening a FIFO for writing blocks until a reader comes, and none does here. The host has to
    // look at the kind of file before it opens it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "the host blocked";
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // The test harness's standard output is a file: nothing of a WAV went there.
    EXPECT_EQ(r.out.find("RIFF"), std::string::npos);
    for (const auto& name : namesIn(dir.dir())) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
}

// /dev/stdout and /proc/self/fd/1 are resolved by the process that uses them, so they mean the
// host's own standard output and not that of the test.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderRefusesSpecial,
    ::testing::Values(
        SpecialOutput{"DevStdoutRedirectedToAFile", [](const ScratchDir&) { return std::string("/dev/stdout"); },
                      "is this program's standard output; give - to write to standard output"},
        SpecialOutput{"ProcSelfFdOne", [](const ScratchDir&) { return std::string("/proc/self/fd/1"); },
                      "is this program's standard output"},
        SpecialOutput{"DevStderr", [](const ScratchDir&) { return std::string("/dev/stderr"); },
                      "is this program's standard error"},
        SpecialOutput{"AFifoWithNoReader",
                      [](const ScratchDir& d) {
                          mkfifo(d.path("fifo").c_str(), 0644);
                          return d.path("fifo");
                      },
                      "is a FIFO, not a regular file"},
        SpecialOutput{"ADevice", [](const ScratchDir&) { return std::string("/dev/zero"); },
                      "is a character device, not a regular file"},
        SpecialOutput{"AFolder", [](const ScratchDir& d) { return d.dir(); }, "is a folder, not a regular file"},
        SpecialOutput{"AMissingFolder", [](const ScratchDir& d) { return d.path("nowhere/out.wav"); },
                      "the output's folder does not exist"},
        SpecialOutput{"ADanglingLink",
                      [](const ScratchDir& d) {
                          // The target is not created, so a check that follows links sees no file
                          // at all. Opening such a link for writing with creation would quietly
                          // make the target, which is why the link itself must be examined.
                          fs::create_symlink(d.path("nothing"), d.path("dangling.wav"));
                          return d.path("dangling.wav");
                      },
                      "is a symbolic link to nothing"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Renders the same input twice, to a file and to "-", and uses the file as the reference for the
// bytes on standard output.
TEST(RenderToStandardOutput, WritesTheSameWavAndTalksOnStandardError) {
    ScratchDir dir;
    writeSound(dir.path("in.wav"), 4, 48000, tone(9600));
    const RunResult file = runHost({"render", brisomel(), dir.path("in.wav"), dir.path("file.wav")});
    ASSERT_EQ(file.status, 0) << file.err;
    const RunResult piped = runHost({"render", brisomel(), dir.path("in.wav"), "-"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    // With "-" the summary has to move to standard error: one line of text mixed into standard
    // output would spoil the WAV. The comparison covers length as well as content.
    EXPECT_TRUE(piped.out == bytesOf(dir.path("file.wav"))) << "standard output holds exactly the WAV";
    EXPECT_NE(piped.err.find("render: " + dir.path("in.wav") + " -> standard output"), std::string::npos) << piped.err;
    EXPECT_NE(piped.err.find("peak: "), std::string::npos) << piped.err;
    for (const auto& name : namesIn(dir.dir())) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
}

// A render holds nothing of the moment it was made (libsndfile's PEAK chunk
// would carry the time): the same input and options give the same bytes.
TEST(RenderOutput, TheSameRenderAFewSecondsLaterGivesTheSameBytes) {
    ScratchDir dir;
    writeSound(dir.path("in.wav"), 4, 48000, tone(4800));
    const RunResult first = runHost({"render", brisomel(), dir.path("in.wav"), dir.path("first.wav")});
    ASSERT_EQ(first.status, 0) << first.err;
    // Longer than one second, so that a time stamp counted in whole seconds would differ between
    // the two files.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const RunResult second = runHost({"render", brisomel(), dir.path("in.wav"), dir.path("second.wav")});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(bytesOf(dir.path("first.wav")) == bytesOf(dir.path("second.wav")));
}

struct ShortCase {
    const char* name;
    // Whole frames left in the cut file; the header goes on declaring 4800.
    std::size_t keptFrames;  // of 4800 declared
    bool allowShort;
    int status;
};
void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.name; }

class RenderCutInput : public ::testing::TestWithParam<ShortCase> {};

// Writes a whole file, cuts its data while the header stays as it was, and renders the result.
// Both outcomes must name the frames found and the frames declared; they differ in whether the old
// output is replaced.
TEST_P(RenderCutInput, SaysBothNumbers) {
    const ShortCase& c = GetParam();
    ScratchDir dir;
    writeSound(dir.path("full.wav"), 4, 48000, tone(4800), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // Cut mid-data, part-way into a frame.
    const std::string bytes = bytesOf(dir.path("full.wav"));
    // The chunk name takes 4 bytes and its size field another 4, so the samples start 8 bytes
    // after the start of "data".
    const std::size_t dataStart = bytes.find("data") + 8;
    // Four 16-bit channels make 8 bytes a frame. For 1300 frames, 1300 * 8 + 3 = 10403 bytes of
    // data remain; the last 3 are part of a frame and must not be counted as one.
    std::ofstream(dir.path("cut.wav"), std::ios::binary) << bytes.substr(0, dataStart + c.keptFrames * 8 + 3);
    writeOldOutput(dir.path("out.wav"));
    const std::string old = bytesOf(dir.path("out.wav"));
    std::vector<std::string> args{"render", brisomel(), dir.path("cut.wav"), dir.path("out.wav")};
    if (c.allowShort) args.push_back("--allow-short");
    const RunResult r = runHost(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    const std::string numbers = "the input ends after " + std::to_string(c.keptFrames) + " of the 4800 frames";
    EXPECT_NE(r.err.find(numbers), std::string::npos) << r.err;
    if (c.allowShort) {
        EXPECT_NE(r.err.find("WARNING"), std::string::npos) << r.err;
        // With the option the output is as long as what was really read, 1300 frames, and is not
        // padded to the declared 4800.
        EXPECT_EQ(readSound(dir.path("out.wav")).frames(), c.keptFrames);
    } else {
        EXPECT_NE(r.err.find("give --allow-short"), std::string::npos) << r.err;
        EXPECT_TRUE(bytesOf(dir.path("out.wav")) == old);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderCutInput,
                         ::testing::Values(ShortCase{"Refused", 1300, false, 1},
                                           ShortCase{"AllowedWithAWarning", 1300, true, 0},
                                           ShortCase{"OnlyTheHeaderLeft", 0, false, 1}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// --------------------------------------------------------------- row 4: more than 4 GiB

TEST(RenderBigOutput, PassesFourGibibytesAsRf64WithTrueSizes) {
    // 64 outputs of float for 17 M frames: 4.35 GB, past what a WAV header can count.
    constexpr std::size_t kFrames = 17000000;
    ScratchDir dir;
    struct statvfs fsInfo {};
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. The product is
    // taken in double so that it cannot overflow on a large disk.
    if (statvfs(dir.dir().c_str(), &fsInfo) != 0 ||
        static_cast<double>(fsInfo.f_bavail) * static_cast<double>(fsInfo.f_frsize) < 10e9)
        GTEST_SKIP() << "needs 10 GB free in " << dir.dir() << " for a 4.35 GB output";
    {
        // 16-bit input, written in pieces: a ramp in W with a marker at the very end.
        SF_INFO info{};
        info.channels = 4;
        info.samplerate = 48000;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(dir.path("in.wav").c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        std::vector<short> block(4 * 100000, 0);
        // Writes in pieces to keep the buffer small. kFrames must stay a multiple of 100000, here
        // 170 rounds, or the last round would write more frames than intended.
        for (std::size_t done = 0; done < kFrames; done += 100000) {
            for (std::size_t i = 0; i < 100000; ++i) {
                const std::size_t frame = done + i;
                block[i * 4 + 0] = static_cast<short>(frame % 1000);
                // Only the very last frame carries the marker, so finding it later proves that the
                // end of the input reached the end of the output. Channels 2 and 3 keep the zeros
                // the buffer started with.
                block[i * 4 + 1] = static_cast<short>(frame == kFrames - 1 ? 12345 : 0);
            }
            ASSERT_EQ(sf_writef_short(f, block.data(), 100000), 100000);
        }
        // Closing completes the header, so it must happen before the host reads the file.
        sf_close(f);
    }
    const RunResult r = runHost({"render", fake("wide"), dir.path("in.wav"), dir.path("out.wav"), "--outputs", "64", "--raw"},
                                1200);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("32-bit float RF64"), std::string::npos) << r.out;
    // The input is no longer needed, and removing it gives back about 136 MB.
    fs::remove(dir.path("in.wav"));

    SF_INFO info{};
    SNDFILE* f = sf_open(dir.path("out.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    // The mask strips the sample format, leaving the container type alone to compare.
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_RF64);
    EXPECT_EQ(info.channels, 64);
    EXPECT_EQ(info.frames, static_cast<sf_count_t>(kFrames)) << "the header counts every frame";
    // 17000000 * 64 * 4 = 4352000000 bytes, above the 4294967295 that a 32-bit size can hold. The
    // file must be at least this large, with less than 4096 bytes on top for headers.
    const std::uintmax_t data = static_cast<std::uintmax_t>(kFrames) * 64 * 4;
    EXPECT_GE(fs::file_size(dir.path("out.wav")), data);
    EXPECT_LT(fs::file_size(dir.path("out.wav")), data + 4096);
    // The last frame: output 1 (and 5, 9, ...) carries the marker, output 0 the ramp.
    ASSERT_EQ(sf_seek(f, static_cast<sf_count_t>(kFrames - 1), SEEK_SET), static_cast<sf_count_t>(kFrames - 1));
    // The last frame starts 4351999744 bytes into the samples, so reading it correctly needs
    // offsets that do not wrap at 32 bits.
    std::vector<float> last(64);
    ASSERT_EQ(sf_readf_float(f, last.data(), 1), 1);
    sf_close(f);
    // 16-bit samples become float by division by 32768. The last frame is number 16999999, so the
    // ramp stands at 999 there and the expected value is 999 / 32768.
    EXPECT_FLOAT_EQ(last[0], static_cast<float>((kFrames - 1) % 1000) / 32768.0f);
    EXPECT_FLOAT_EQ(last[1], 12345.0f / 32768.0f);
    // Output 5 repeats input 5 % 4 = 1, the marker; output 2 below repeats a silent input and must
    // be exactly zero.
    EXPECT_FLOAT_EQ(last[5], 12345.0f / 32768.0f);
    EXPECT_FLOAT_EQ(last[2], 0.0f);
}

}  // namespace

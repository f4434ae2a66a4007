// Replays every kept fuzz input in the normal suite: the dispatcher scripts
// through the built modules' entries, and the probe's inputs through the
// built BrisomelProbe as a child process.  Files named status<N>-... must
// end the probe with exactly that status; any other kept input must end it
// with 0, 1 or 2 and never by a signal or a hang.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "DispatcherScript.h"
#include "ValidationSupport.h"

namespace validation {
namespace {

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> files;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') files.push_back(folder + "/" + entry->d_name);
        closedir(dir);
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

void replayScripts(const PluginKind& kind, const std::string& folder) {
    const auto files = filesIn(std::string(BRISOMEL_CORPUS_DIR) + "/" + folder);
    ASSERT_FALSE(files.empty()) << "no kept inputs in " << folder;
    const auto entry = moduleAt(kind.path).entry();
    for (const auto& file : files) {
        const auto bytes = bytesOf(file);
        EXPECT_EQ(runDispatcherScript(entry, kind.full ? ScriptTarget::Full : ScriptTarget::Plain, bytes.data(),
                                      bytes.size()),
                  "")
            << baseName(file);
    }
}

TEST(Regression, DispatcherScriptsOnBrisomel) { replayScripts(fullPlugin(), "dispatcher-full"); }

TEST(Regression, DispatcherScriptsOnBrisomelPlain) { replayScripts(plainPlugin(), "dispatcher-plain"); }

// Runs the probe with `input` as its standard input; the wait status, or -1
// after killing it for running longer than the limit.
int runProbe(const std::string& input) {
    const pid_t child = fork();
    if (child == 0) {
        const int in = open(input.c_str(), O_RDONLY);
        const int null = open("/dev/null", O_WRONLY);
        if (in < 0 || null < 0) _exit(120);
        dup2(in, 0);
        dup2(null, 1);
        dup2(null, 2);
        execl(BRISOMEL_PROBE_PATH, "BrisomelProbe", static_cast<char*>(nullptr));
        _exit(121);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

TEST(Regression, ProbeInputs) {
    const auto files = filesIn(std::string(BRISOMEL_CORPUS_DIR) + "/probe");
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        const std::string name = baseName(file);
        const int status = runProbe(file);
        ASSERT_NE(status, -1) << name << ": the probe did not end";
        ASSERT_TRUE(WIFEXITED(status)) << name << ": ended by signal " << WTERMSIG(status);
        const int code = WEXITSTATUS(status);
        if (name.rfind("status", 0) == 0)
            EXPECT_EQ(code, name[6] - '0') << name;
        else
            EXPECT_TRUE(code == 0 || code == 1 || code == 2) << name << ": status " << code;
    }
}

}  // namespace
}  // namespace validation

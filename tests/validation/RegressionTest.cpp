// Replays every kept fuzz input in the normal suite: the dispatcher scripts
// through the built modules' entries, and the probe's inputs through the
// built BrisomelProbe as a child process.  Files named status<N>-... must
// end the probe with exactly that status; any other kept input must end it
// with 0, 1 or 2 and never by a signal or a hang.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ChildProcess.h"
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

TEST(Regression, ProbeInputs) {
    const auto files = filesIn(std::string(BRISOMEL_CORPUS_DIR) + "/probe");
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        const std::string name = baseName(file);
        const auto bytes = bytesOf(file);
        const ChildResult r = runChild({BRISOMEL_PROBE_PATH}, std::string(bytes.begin(), bytes.end()),
                                       ChildStdin::pipe, std::chrono::seconds(60));
        ASSERT_FALSE(r.timedOut) << name << ": the probe did not end";
        ASSERT_TRUE(r.exited) << name << ": ended by signal " << r.signal;
        if (name.rfind("status", 0) == 0)
            EXPECT_EQ(r.status, name[6] - '0') << name;
        else
            EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2) << name << ": status " << r.status;
    }
}

}  // namespace
}  // namespace validation

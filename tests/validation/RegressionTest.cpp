// Replays every kept fuzz input in the normal suite: the dispatcher scripts
// through the built modules' entries, and the probe's inputs through the
// built BrisomelProbe as a child process.  Files named status<N>-... must
// end the probe with exactly that status; any other kept input must end it
// with 0, 1 or 2 and never by a signal or a hang.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ChildProcess.h"
#include "DispatcherScript.h"
#include "KeptInputs.h"
#include "ValidationSupport.h"

namespace validation {
namespace {

using brisomel_test::keptInputs;

void replayScripts(const PluginKind& kind, const std::string& folder) {
    const auto inputs = keptInputs(std::string(BRISOMEL_CORPUS_DIR) + "/" + folder);
    ASSERT_FALSE(inputs.empty()) << "no kept inputs in " << folder;
    const auto entry = moduleAt(kind.path).entry();
    for (const auto& input : inputs) {
        EXPECT_EQ(runDispatcherScript(entry, kind.full ? ScriptTarget::Full : ScriptTarget::Plain, input.bytes.data(),
                                      input.bytes.size()),
                  "")
            << input.name;
    }
}

TEST(Regression, DispatcherScriptsOnBrisomel) { replayScripts(fullPlugin(), "dispatcher-full"); }

TEST(Regression, DispatcherScriptsOnBrisomelPlain) { replayScripts(plainPlugin(), "dispatcher-plain"); }

TEST(Regression, ProbeInputs) {
    const auto inputs = keptInputs(std::string(BRISOMEL_CORPUS_DIR) + "/probe");
    ASSERT_FALSE(inputs.empty());
    for (const auto& input : inputs) {
        const std::string& name = input.name;
        const ChildResult r = runChild({BRISOMEL_PROBE_PATH}, std::string(input.bytes.begin(), input.bytes.end()),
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

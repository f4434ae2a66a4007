// The kept inputs of the VST 3 fuzzer, replayed in every build: each is a
// host script run against the built module (tests/vst3/fuzz/FuzzVst3.cpp),
// which aborts on any rule it breaks.
#include <cstdint>

#include <gtest/gtest.h>

#include "KeptInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

TEST(Vst3Corpus, EveryKeptScriptRunsWithinTheRules) {
    const auto inputs = brisomel_test::keptInputs(BRISOMEL_VST3_CORPUS_DIR);
    ASSERT_FALSE(inputs.empty());
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.name);
        EXPECT_EQ(LLVMFuzzerTestOneInput(input.bytes.data(), input.bytes.size()), 0);
    }
}

}  // namespace

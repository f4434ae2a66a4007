// The kept inputs of the CLAP fuzzer, replayed in every build: each is a host
// script run against the adapter (tests/clap/fuzz/FuzzClap.cpp), which
// aborts on any rule it breaks.
#include <cstdint>

#include <gtest/gtest.h>

#include "KeptInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

TEST(ClapCorpus, EveryKeptScriptRunsWithinTheRules) {
    const auto inputs = brisomel_test::keptInputs(BRISOMEL_CLAP_CORPUS_DIR);
    ASSERT_FALSE(inputs.empty());
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.name);
        EXPECT_EQ(LLVMFuzzerTestOneInput(input.bytes.data(), input.bytes.size()), 0);
    }
}

}  // namespace

// Program names of both effects through the host interface: the start
// names, renaming, indexed names, and names longer than the 20-byte field.
#include <cstring>

#include <gtest/gtest.h>

#include "PluginLoader.h"

using namespace brisomel_test;

namespace {

// The bytes are copied into a writable buffer, and the terminator is added by hand because the
// string's iterator range leaves it out. An empty name therefore still sends a valid pointer to a
// single zero byte.
void rename(Plugin& p, const std::string& name) {
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    p->dispatch(vst::effSetProgramName, 0, 0, buffer.data());
}

struct NameCase {
    std::string given;
    std::string stored;
};

// The cases sit on both sides of the limit: 19 bytes are stored whole, while 20 lose the last '!'.
// The limit counts bytes, not letters, so the accented letter in the last case takes two of its 14
// bytes.
const NameCase kNames[] = {
    {"", ""},
    {"A", "A"},
    {"Nineteen characters", "Nineteen characters"},
    {"Twenty characters!!!", "Twenty characters!!"},
    {"A name far longer than any program name field holds", "A name far longer t"},
    {"caf\xC3\xA9 du matin", "caf\xC3\xA9 du matin"},
};

}  // namespace

TEST(BrisomelPrograms, NewInstanceIsNamedDefault) {
    Plugin p = brisomel();
    EXPECT_EQ(p->programName(), "Default");
    std::string name;
    EXPECT_TRUE(p->programNameIndexed(0, name));
    EXPECT_EQ(name, "Default");
    // Index 0 is the only valid one here, so 1 is the first past the end. A refused index has to
    // answer 0 and leave the caller's text alone.
    for (int32_t index : {1, 2, -1, 10, 1 << 20}) {
        TextAnswer answer = askText(p, vst::effGetProgramNameIndexed, index);
        EXPECT_EQ(answer.result, 0) << index;
        EXPECT_TRUE(answer.untouched) << index;
    }
}

TEST(BrisomelPrograms, RenamedNamesReadBackCutAt19Bytes) {
    for (const NameCase& c : kNames) {
        // Each case gets a new instance, so a name left by the case before cannot make this one
        // pass.
        Plugin p = brisomel();
        rename(p, c.given);
        EXPECT_EQ(p->programName(), c.stored) << c.given;
        std::string indexed;
        EXPECT_TRUE(p->programNameIndexed(0, indexed));
        EXPECT_EQ(indexed, c.stored);
        TextAnswer answer = askText(p, vst::effGetProgramName, 0);
        EXPECT_TRUE(answer.tailIntact);
        // The fixed texts are read after the rename, so a long name that spilled into them, or was
        // answered in their place, would show here.
        EXPECT_EQ(p->effectName(), "Brisomel Decoder");
        EXPECT_EQ(p->productString(), "Brisomel Decoder");
        EXPECT_EQ(p->vendorString(), "Tessaly");
    }
}

TEST(BrisomelPrograms, AnUnterminatedNameIsReadNoFurtherThanTheFieldHolds) {
    // Exactly 19 bytes and no terminator: reading a 20th byte would run past
    // the host's buffer (the address sanitizer build sees that).
    auto buffer = std::make_unique<char[]>(19);
    std::memset(buffer.get(), 'n', 19);
    Plugin p = brisomel();
    p->dispatch(vst::effSetProgramName, 0, 0, buffer.get());
    EXPECT_EQ(p->programName(), std::string(19, 'n'));
}

TEST(BrisomelPrograms, SelectingProgramsKeepsTheParameters) {
    Plugin p = brisomel();
    // The value is set before any program is selected, so a selection that reloaded defaults would
    // be caught by the last check. 0.25 is exact in binary, which allows the equality test.
    p->setParameter(3, 0.25f);
    p->setProgram(0);
    EXPECT_EQ(p->getProgram(), 0);
    // Only one program exists: a host asking for another is not followed.
    p->setProgram(1);
    p->setProgram(-1);
    EXPECT_EQ(p->getProgram(), 0);
    EXPECT_EQ(p->programName(), "Default");
    EXPECT_EQ(p->getParameter(3), 0.25f);
}

TEST(PlainPrograms, TenDefaultNames) {
    Plugin p = plain();
    EXPECT_EQ(p->programName(), "Default 1");
    for (int32_t i = 0; i < 10; ++i) {
        std::string name;
        EXPECT_TRUE(p->programNameIndexed(i, name));
        // Names count from one while indices count from zero, so index 9 reads "Default 10".
        EXPECT_EQ(name, "Default " + std::to_string(i + 1));
    }
    for (int32_t index : {10, 11, -1, -10, 1 << 20}) {
        TextAnswer answer = askText(p, vst::effGetProgramNameIndexed, index);
        EXPECT_EQ(answer.result, 0) << index;
        EXPECT_TRUE(answer.untouched) << index;
    }
}

TEST(PlainPrograms, RenamingTheCurrentProgramLeavesTheOthers) {
    for (const NameCase& c : kNames) {
        Plugin p = plain();
        // A program in the middle is selected, so a rename that always landed on program 0 would
        // fail in the loop below.
        p->setProgram(4);
        EXPECT_EQ(p->getProgram(), 4);
        EXPECT_EQ(p->programName(), "Default 5");
        rename(p, c.given);
        EXPECT_EQ(p->programName(), c.stored);
        for (int32_t i = 0; i < 10; ++i) {
            std::string name;
            EXPECT_TRUE(p->programNameIndexed(i, name));
            // Only index 4 may differ. For the empty case it reads back as an empty text, and the
            // lookup still reports success.
            EXPECT_EQ(name, i == 4 ? c.stored : "Default " + std::to_string(i + 1)) << i;
        }
        EXPECT_EQ(p->effectName(), "Brisomel");
    }
}

TEST(PlainPrograms, OutOfRangeProgramsAreNotSelected) {
    Plugin p = plain();
    // Starting from the last program rather than the first means that a bad request falling back
    // to program 0 would be noticed.
    p->setProgram(9);
    EXPECT_EQ(p->programName(), "Default 10");
    for (int32_t bad : {10, -1, 1000}) {
        p->setProgram(bad);
        EXPECT_EQ(p->getProgram(), 9) << bad;
    }
}

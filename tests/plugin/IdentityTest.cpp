// Both plug-in modules seen from a host: the exported entry under both
// names, the identity numbers and strings, the flags, and the answers to
// the opcodes every host sends while scanning.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <atomic>
#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "PluginLoader.h"

using namespace brisomel_test;

namespace {

// Runs the same checks on both modules by feeding one row of expected values per module into a
// parameterized suite. Most tests build a Plugin from the module moduleAt returns for the row's
// path, and question it together with the host that records its calls. Two tests instead look up
// the raw entry and call it with rawHost, whose atomics are shared by the whole binary and so are
// reset before each entry call that counts. The last two look at the built module from outside:
// its dynamic symbols and the folder it sits in.
struct Identity {
    // Doubles as the test-name suffix and as the bundle and library name checked in
    // ModuleSitsInABundleFolder, so it must be unique and hold only letters, digits and
    // underscores.
    const char* label;
    const char* path;
    int32_t uniqueID;
    int32_t programs;
    // Also the first index past the end: with 5 parameters, index 4 must be automatable and index
    // 5 must not.
    int32_t params;
    const char* effectName;
    const char* productString;
    // Decides both the expected editor flag and which branch of AnswersIdentityQueries runs.
    bool hasEditor;
};

const Identity kIdentities[] = {
    {"Brisomel", BRISOMEL_PLUGIN_PATH, 0x5A787174, 1, 10, "Brisomel Decoder", "Brisomel Decoder", true},
    {"BrisomelPlain", BRISOMEL_PLAIN_PLUGIN_PATH, 0x67667264, 10, 5, "Brisomel", "Brisomel", false},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Identity; without it a failure would print the row as raw bytes.
void PrintTo(const Identity& id, std::ostream* os) { *os << id.label; }

class IdentityTest : public ::testing::TestWithParam<Identity> {};

// A host callback with no state: counts calls and answers the version
// question with whatever the test chose.
std::atomic<int> gRawCalls{0};
// 0 makes the entry refuse the host; a test that sets it to 0 puts 2400 back for whoever runs
// next.
std::atomic<intptr_t> gVersionAnswer{2400};
std::atomic<bool> gSawEffectBeforeVersion{false};
intptr_t rawHost(vst::Effect* effect, int32_t opcode, int32_t, intptr_t, void*, float) {
    // fetch_add returns the count before the increment, so only the first call after a reset to 0
    // is examined. It has to be the version question with a null effect, because the entry has not
    // returned an effect yet.
    if (gRawCalls.fetch_add(1) == 0 && (opcode != vst::audioMasterVersion || effect != nullptr))
        gSawEffectBeforeVersion = true;
    return opcode == vst::audioMasterVersion ? gVersionAnswer.load() : 0;
}

// Returns null when the library cannot be opened or has no such symbol, so callers assert on the
// result before calling it. The moduleAt call has to come first: dlopen counts openings, and the
// dlclose below gives back only the one made here.
vst::EntryProc entryNamed(const char* path, const char* name) {
    moduleAt(path);  // holds the library loaded for the rest of the run
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    auto entry = reinterpret_cast<vst::EntryProc>(dlsym(handle, name));
    dlclose(handle);  // the fixture's module keeps the library loaded
    return entry;
}

}  // namespace

TEST_P(IdentityTest, RecordCarriesTheFixedNumbers) {
    const Identity& id = GetParam();
    Plugin p = Plugin(moduleAt(id.path));
    vst::Effect* e = p.effect();
    EXPECT_EQ(e->magic, 0x56737450);
    EXPECT_EQ(e->uniqueID, id.uniqueID);
    EXPECT_EQ(e->version, 1000);
    EXPECT_EQ(e->numPrograms, id.programs);
    EXPECT_EQ(e->numParams, id.params);
    EXPECT_EQ(e->numInputs, 6);
    EXPECT_EQ(e->numOutputs, 6);
    EXPECT_EQ(e->initialDelay, 0);
    // Replacing only, no chunks, no double precision; an editor for the full plug-in.
    EXPECT_EQ(e->flags, vst::kFlagCanReplacing | (id.hasEditor ? vst::kFlagHasEditor : 0));
    EXPECT_NE(e->dispatcher, nullptr);
    EXPECT_NE(e->processReplacing, nullptr);
    EXPECT_NE(e->setParameter, nullptr);
    EXPECT_NE(e->getParameter, nullptr);
    EXPECT_EQ(e->processDoubleReplacing, nullptr);
    EXPECT_EQ(e->hostReserved1, 0);
    EXPECT_EQ(e->hostReserved2, 0);
    EXPECT_EQ(e->user, nullptr);
    // In the 64-bit layout of the record the reserved tail starts at byte 136 and runs for 56
    // bytes, which ends the record at 192.
    const char* future = reinterpret_cast<const char*>(e) + 136;
    for (int i = 0; i < 56; ++i) EXPECT_EQ(future[i], 0) << "future byte " << i;
}

TEST_P(IdentityTest, AnswersIdentityQueries) {
    const Identity& id = GetParam();
    Plugin p = Plugin(moduleAt(id.path));
    p->open();
    EXPECT_EQ(p->effectName(), id.effectName);
    EXPECT_EQ(p->productString(), id.productString);
    EXPECT_EQ(p->vendorString(), "Tessaly");
    EXPECT_EQ(p->vendorVersion(), 1000);
    EXPECT_EQ(p->vstVersion(), 2400);
    EXPECT_EQ(p->category(), 1);
    EXPECT_EQ(p->dispatch(vst::effIdentify), 0x4E764566);  // 'NvEf'
    EXPECT_EQ(p->getProgram(), 0);
    EXPECT_EQ(p->hasEditor(), id.hasEditor);
    // Starting from -1 means a call that reports success without filling in the size fails the
    // comparison with 600.
    int width = -1, height = -1;
    if (id.hasEditor) {
        EXPECT_TRUE(p->editorRect(width, height));
        EXPECT_EQ(width, 600);
        EXPECT_EQ(height, 600);
    } else {
        // Without an editor every editor opcode is answered 0.
        EXPECT_FALSE(p->editorRect(width, height));
        // A real address is passed here, so the 0 shows the missing editor and not a missing
        // buffer; the null case is in UnknownOpcodesAnswerZeroAndNullBuffersAreSafe.
        vst::Rect* rect = nullptr;
        EXPECT_EQ(p->dispatch(vst::effEditGetRect, 0, 0, &rect), 0);
        EXPECT_EQ(p->dispatch(vst::effEditOpen, 0, 0, nullptr), 0);
        EXPECT_EQ(p->dispatch(vst::effEditClose), 0);
        EXPECT_EQ(p->dispatch(vst::effEditIdle), 0);
        EXPECT_EQ(p->dispatch(vst::effEditKeyDown, 'a', 0, nullptr, 0.0f), 0);
        EXPECT_EQ(p->dispatch(vst::effEditKeyUp, 'a', 0, nullptr, 0.0f), 0);
        EXPECT_EQ(p->dispatch(vst::effSetEditKnobMode, 0, 2), 0);
    }
}

TEST_P(IdentityTest, ProcessPrecisionIs32BitOnly) {
    Plugin p = Plugin(moduleAt(GetParam().path));
    EXPECT_TRUE(p->setProcessPrecision(vst::kPrecision32));
    // Agrees with the null processDoubleReplacing in the record: a host told yes would have no
    // function to call.
    EXPECT_FALSE(p->setProcessPrecision(vst::kPrecision64));
}

TEST_P(IdentityTest, CanDoAnswersNoOrDontKnow) {
    Plugin p = Plugin(moduleAt(GetParam().path));
    struct Case {
        const char* text;
        intptr_t answer;
    };
    // -1 is a definite no, 0 means the text is not known.
    const Case cases[] = {
        {"receiveVstEvents", -1}, {"receiveVstMidiEvent", -1}, {"sendVstEvents", -1}, {"sendVstMidiEvent", -1},
        {"receiveVstTimeInfo", -1}, {"bypass", -1}, {"offline", -1}, {"hasCockosExtensions", 0},
        {"", 0}, {"somethingNobodyAsks", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(p->canDo(c.text), c.answer) << c.text;
    EXPECT_EQ(p->dispatch(vst::effCanDo, 0, 0, nullptr), 0);
}

TEST_P(IdentityTest, CanBeAutomatedForEveryValidIndexOnly) {
    const Identity& id = GetParam();
    Plugin p = Plugin(moduleAt(id.path));
    for (int32_t i = 0; i < id.params; ++i) EXPECT_TRUE(p->canBeAutomated(i)) << i;
    // For the ten-parameter module these are -1, 10, 11 and 1000; for the plain one -1, 5, 6 and
    // 1000.
    for (int32_t i : {-1, id.params, id.params + 1, 1000}) EXPECT_FALSE(p->canBeAutomated(i)) << i;
}

TEST_P(IdentityTest, UnknownOpcodesAnswerZeroAndNullBuffersAreSafe) {
    Plugin p = Plugin(moduleAt(GetParam().path));
    // Index, value and the float argument are all 1, so an answer that merely echoed an argument
    // would not be 0.
    for (int32_t opcode : {9, 16, 20, 23, 24, 25, 27, 33, 34, 44, 50, 52, 56, 63, 67, 68, 71, 72, 78, 200, -1, 100000})
        EXPECT_EQ(p->dispatch(opcode, 1, 1, nullptr, 1.0f), 0) << "opcode " << opcode;
    // Every opcode that writes into or reads from ptr, given none.
    for (int32_t opcode : {vst::effSetProgramName, vst::effGetProgramName, vst::effGetParamLabel,
                           vst::effGetParamDisplay, vst::effGetParamName, vst::effEditGetRect,
                           vst::effGetProgramNameIndexed, vst::effSetSpeakerArrangement,
                           vst::effGetSpeakerArrangement, vst::effGetEffectName, vst::effGetVendorString,
                           vst::effGetProductString, vst::effCanDo})
        EXPECT_EQ(p->dispatch(opcode, 0, 0, nullptr), 0) << "opcode " << opcode;
}

TEST_P(IdentityTest, LifeCycleOpcodesInHostOrder) {
    Plugin p = Plugin(moduleAt(GetParam().path));
    ASSERT_TRUE(p->start(48000.0, 512));
    // All six inputs share one block of zeros, while the outputs get 512 samples each out of 3072,
    // channel 5 starting at 2560. The samples are not compared; the test asks only that the call
    // succeeds.
    std::vector<float> silence(512, 0.0f), out(6 * 512, 1.0f);
    std::vector<float*> ins(6, silence.data()), outs;
    for (int c = 0; c < 6; ++c) outs.push_back(out.data() + c * 512);
    EXPECT_TRUE(p->processReplacing(ins.data(), outs.data(), 512));
    p->stop();
    // Mains on twice in a row, as a session load does, and many cycles.
    for (int i = 0; i < 50; ++i) {
        p->resume();
        p->resume();
        p->suspend();
    }
    // Construction makes no host call but the version question.
    EXPECT_EQ(p.host().count(vst::audioMasterVersion), 1u);
    // One version question and one log entry in total: starting, processing and all the resume and
    // suspend calls added nothing.
    EXPECT_EQ(p.host().log().size(), 1u);
}

TEST_P(IdentityTest, BothEntryNamesCreateAnEffect) {
    const Identity& id = GetParam();
    for (const char* name : {"VSTPluginMain", "main"}) {
        vst::EntryProc entry = entryNamed(id.path, name);
        ASSERT_NE(entry, nullptr) << name;
        // Reset for each name, as the first-call check in rawHost works only from a count of 0.
        gRawCalls = 0;
        gVersionAnswer = 2400;
        gSawEffectBeforeVersion = false;
        vst::Effect* e = entry(&rawHost);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_FALSE(gSawEffectBeforeVersion);
        EXPECT_EQ(gRawCalls.load(), 1);
        EXPECT_EQ(e->magic, 0x56737450);
        EXPECT_EQ(e->uniqueID, id.uniqueID);
        // No Plugin owns this effect, so the test has to close it itself; e must not be used
        // afterwards.
        EXPECT_EQ(e->dispatcher(e, vst::effClose, 0, 0, nullptr, 0.0f), 1);
    }
}

TEST_P(IdentityTest, EntryRefusesAHostThatAnswersVersionZero) {
    const Identity& id = GetParam();
    for (const char* name : {"VSTPluginMain", "main"}) {
        vst::EntryProc entry = entryNamed(id.path, name);
        ASSERT_NE(entry, nullptr);
        gRawCalls = 0;
        gVersionAnswer = 0;
        gSawEffectBeforeVersion = false;
        EXPECT_EQ(entry(&rawHost), nullptr) << name;
        // Counted before the null-callback call below: the entry asks the version once and gives
        // up on the answer 0.
        EXPECT_EQ(gRawCalls.load(), 1);
        EXPECT_FALSE(gSawEffectBeforeVersion);
        EXPECT_EQ(entry(nullptr), nullptr) << name;
    }
    gVersionAnswer = 2400;
}

TEST_P(IdentityTest, ManyInstancesCreatedAndClosed) {
    const Identity& id = GetParam();
    std::vector<Plugin> live;
    for (int round = 0; round < 20; ++round) {
        // Eight instances are alive together and all are destroyed before the next round, 160 in
        // the whole test.
        for (int i = 0; i < 8; ++i) live.push_back(Plugin(moduleAt(id.path)));
        for (auto& p : live) {
            p->open();
            EXPECT_EQ(p->uniqueID(), id.uniqueID);
        }
        live.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(Effects, IdentityTest, ::testing::ValuesIn(kIdentities),
                         [](const ::testing::TestParamInfo<Identity>& param) { return std::string(param.param.label); });

namespace {

// The module's dynamic symbol table as nm prints it: defined symbols only.
std::vector<std::string> exportedSymbols(const std::string& path) {
    std::vector<std::string> names;
    std::istringstream lines(brisomel_test::runShell("nm -D --defined-only '" + path + "'").out);
    std::string text;
    while (std::getline(lines, text)) {
        while (!text.empty() && text.back() == '\r') text.pop_back();
        // The name is the last field of an nm line: "0000000000001139 T main" gives "main". A line
        // without a space is kept whole.
        const size_t space = text.find_last_of(' ');
        names.push_back(space == std::string::npos ? text : text.substr(space + 1));
    }
    // Sorting compares bytes, and capitals come before small letters, so VSTPluginMain precedes
    // main in the expected list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST_P(IdentityTest, ModuleExportsOnlyTheTwoEntryNames) {
    // The whole list is compared, so one additional exported symbol fails the test just as a
    // missing one does.
    EXPECT_EQ(exportedSymbols(GetParam().path), (std::vector<std::string>{"VSTPluginMain", "main"}));
}

TEST_P(IdentityTest, ModuleSitsInABundleFolder) {
    // <name>.vst/Contents/x86_64-linux/<name>.so beside Contents/Resources and Contents/Info.plist.
    const std::string path = GetParam().path;
    // The inner rfind stops at the slash before the file name, the outer one at the slash before
    // the platform folder: "a/B.vst/Contents/x86_64-linux/B.so" becomes "a/B.vst/Contents".
    const std::string contents = path.substr(0, path.rfind('/', path.rfind('/') - 1));
    // 9 is the length of "/Contents"; a shorter path would make substr throw.
    EXPECT_EQ(contents.substr(contents.size() - 9), "/Contents");
    EXPECT_NE(path.find(std::string(GetParam().label) + ".vst/Contents/x86_64-linux/" + GetParam().label + ".so"),
              std::string::npos);
    FILE* plist = std::fopen((contents + "/Info.plist").c_str(), "r");
    // Has to be an ASSERT, as fread below cannot take a null file.
    ASSERT_NE(plist, nullptr);
    std::string text;
    char chunk[256];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, plist)) > 0) text.append(chunk, n);
    std::fclose(plist);
    EXPECT_NE(text.find("<string>BNDL</string>"), std::string::npos);
    // The newline and tab are part of the match, so reformatting the plist breaks this check.
    EXPECT_NE(text.find("<key>CFBundleExecutable</key>\n\t<string>" + std::string(GetParam().label) + "</string>"),
              std::string::npos);
    EXPECT_EQ(access((contents + "/Resources").c_str(), F_OK), 0);
}

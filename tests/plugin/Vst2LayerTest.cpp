// The VST 2.4 layer on its own, with a small effect and editor defined here:
// the base dispatcher's routing, host notices, editor ownership and the
// speaker-arrangement record helpers.  (The entry is exercised through the
// real plug-in modules.)
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AEffEditor.h"
#include "AudioEffectX.h"

namespace {

// One log shared by the host callback, the effect and the editor, so a test can check the order of
// events across all three. Tests compare the whole vector, so an unexpected extra event fails as
// surely as a missing one.
std::vector<std::string> gEvents;

// Stands in for the host: each call is logged as opcode, index, value and opt, and the pointer is
// left out. std::to_string prints floats with six decimals, so 0.75 appears as "0.750000";
// expected texts have to be built the same way.
intptr_t recordingHost(AEffect*, int32_t opcode, int32_t index, intptr_t value, void*, float opt) {
    gEvents.push_back("host " + std::to_string(opcode) + " " + std::to_string(index) + " " + std::to_string(value) +
                      " " + std::to_string(opt));
    return opcode == vst2::kHostVersion ? 2400 : 1;
}

class ProbeEditor : public AEffEditor {
public:
    explicit ProbeEditor(AudioEffect* e) : AEffEditor(e) { rect = {0, 0, 600, 600}; }
    ~ProbeEditor() override { gEvents.push_back("~editor"); }
    bool getRect(ERect** r) override {
        *r = &rect;
        return true;
    }
    // The window pointer is only logged as a number and handed on, so tests may pass a made-up
    // value such as 42. The base call has to stay, since isOpen() is checked and nothing in this
    // class tracks that state.
    bool open(void* ptr) override {
        gEvents.push_back("open " + std::to_string(reinterpret_cast<uintptr_t>(ptr)));
        return AEffEditor::open(ptr);
    }
    void close() override {
        gEvents.push_back("close");
        AEffEditor::close();
    }
    void idle() override { gEvents.push_back("idle"); }
    // This handler answers true and onKeyUp answers false, so a test can tell that the dispatcher
    // passes on the editor's own answer instead of a constant.
    bool onKeyDown(VstKeyCode& key) override {
        gEvents.push_back("down " + std::to_string(key.character) + " " + std::to_string(key.virt) + " " +
                          std::to_string(key.modifier));
        return true;
    }
    bool onKeyUp(VstKeyCode& key) override {
        gEvents.push_back("up " + std::to_string(key.character));
        return false;
    }
    bool setKnobMode(int32_t mode) override {
        gEvents.push_back("knob " + std::to_string(mode));
        return true;
    }
    ERect rect;
};

// A minimal effect with 3 programs and 4 parameters; the range checks in the tests depend on these
// two counts. Its overrides log the calls whose order matters.
class ProbeEffect : public AudioEffectX {
public:
    explicit ProbeEffect(audioMasterCallback host) : AudioEffectX(host, 3, 4) {
        setNumInputs(2);
        setNumOutputs(2);
        setUniqueID(vst2::fourCharCode('T', 'e', 's', 't'));
        canProcessReplacing(true);
    }
    ~ProbeEffect() override { gEvents.push_back("~effect"); }
    // Only channel 0 is read and written, although two channels are declared. That is why a test
    // can pass pointer arrays with a single entry.
    void processReplacing(float** in, float** out, int32_t frames) override {
        for (int32_t i = 0; i < frames; ++i) out[0][i] = 2.0f * in[0][i];
    }
    // The call is logged before the range check, so an index outside 0 to 3 still leaves a trace
    // but never writes past the array.
    void setParameter(int32_t index, float value) override {
        gEvents.push_back("set " + std::to_string(index) + " " + std::to_string(value));
        if (index >= 0 && index < 4) values[index] = value;
    }
    float getParameter(int32_t index) override { return index >= 0 && index < 4 ? values[index] : 0.0f; }
    void resume() override { gEvents.push_back("resume"); }
    void suspend() override { gEvents.push_back("suspend"); }
    void open() override { gEvents.push_back("effect open"); }
    int32_t getVendorVersion() override { return 321; }

    using AudioEffect::curProgram;
    float values[4] = {};
};

// Gives tests the typed object behind the record that make() returns. It owns nothing and dangles
// once kEffClose has deleted the effect.
ProbeEffect* gCreated = nullptr;

intptr_t call(AEffect* e, int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
              float opt = 0.0f) {
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

// The log is cleared before construction, not after, so anything the constructor reports to the
// host stays visible. The caller has to end with kEffClose, which deletes the effect.
AEffect* make() {
    gEvents.clear();
    gCreated = new ProbeEffect(&recordingHost);
    return gCreated->getAeffect();
}

}  // namespace

TEST(Vst2Layer, RecordIsFilledAndConstructionIsQuiet) {
    AEffect* e = make();
    EXPECT_TRUE(gEvents.empty());
    EXPECT_EQ(e->magic, vst2::kEffectMagic);
    EXPECT_EQ(e->object, static_cast<void*>(gCreated));
    EXPECT_EQ(call(e, vst2::kEffGetVendorVersion), 321);
    EXPECT_EQ(e->ioRatio, 1.0f);
    EXPECT_EQ(e->numPrograms, 3);
    EXPECT_EQ(e->numParams, 4);
    EXPECT_EQ(e->numInputs, 2);
    // The whole flag word is compared, so this also shows that no editor flag is set before an
    // editor is attached.
    EXPECT_EQ(e->flags, vst2::kFlagCanReplacing);
    // The first character lands in the highest byte: 'T' is 0x54, 'e' 0x65, 's' 0x73 and 't' 0x74.
    EXPECT_EQ(e->uniqueID, 0x54657374);
    EXPECT_EQ(call(e, vst2::kEffClose), 1);
}

TEST(Vst2Layer, AutomationSetsThenTellsTheHost) {
    AEffect* e = make();
    gCreated->setParameterAutomated(2, 0.75f);
    gCreated->beginEdit(3);
    gCreated->endEdit(3);
    // The new value reaches the effect before the host hears of it, so a host that reads the
    // parameter back during the notice gets 0.75 and not the old value.
    const std::vector<std::string> expected = {"set 2 " + std::to_string(0.75f),
                                               "host 0 2 0 " + std::to_string(0.75f),
                                               "host 43 3 0 " + std::to_string(0.0f),
                                               "host 44 3 0 " + std::to_string(0.0f)};
    EXPECT_EQ(gEvents, expected);
    EXPECT_EQ(e->getParameter(e, 2), 0.75f);
    call(e, vst2::kEffClose);
}

TEST(Vst2Layer, LifeCycleAndHostSettingsReachTheEffect) {
    AEffect* e = make();
    call(e, vst2::kEffOpen);
    call(e, vst2::kEffSetSampleRate, 0, 0, nullptr, 96000.0f);
    call(e, vst2::kEffSetBlockSize, 0, 777);
    call(e, vst2::kEffMainsChanged, 0, 1);
    call(e, vst2::kEffMainsChanged, 0, 0);
    EXPECT_EQ(gCreated->getSampleRate(), 96000.0f);
    EXPECT_EQ(gCreated->getBlockSize(), 777);
    // Sample rate and block size leave no events because ProbeEffect does not override their
    // setters; they are checked through the getters instead. Mains value 1 gives "resume" and 0
    // gives "suspend".
    EXPECT_EQ(gEvents, (std::vector<std::string>{"effect open", "resume", "suspend"}));
    call(e, vst2::kEffSetProgram, 0, 2);
    EXPECT_EQ(call(e, vst2::kEffGetProgram), 2);
    // With three programs, 3 is the first invalid number. Each bad request has to leave program 2
    // selected.
    for (intptr_t bad : {3, -1, 1000}) {
        call(e, vst2::kEffSetProgram, 0, bad);
        EXPECT_EQ(gCreated->curProgram, 2);
    }
    float in[4] = {1, 2, 3, 4}, out[4] = {};
    float* ins[1] = {in};
    float* outs[1] = {out};
    e->processReplacing(e, ins, outs, 4);
    EXPECT_EQ(out[3], 8.0f);
    // Clearing the output first means the 6 below, twice the input 3, cannot be left over from the
    // run before. It also holds whether process() adds to the output or replaces it.
    std::memset(out, 0, sizeof out);
    e->process(e, ins, outs, 4);
    EXPECT_EQ(out[2], 6.0f);
    EXPECT_EQ(call(e, vst2::kEffClose), 1);
}

TEST(Vst2Layer, EditorCallsAreRoutedAndTheBaseDeletesTheEditorLast) {
    AEffect* e = make();
    ERect* rect = nullptr;
    // Without an editor the call answers 0 and leaves the caller's pointer as it was, here null.
    EXPECT_EQ(call(e, vst2::kEffEditGetRect, 0, 0, &rect), 0);
    EXPECT_EQ(rect, nullptr);
    EXPECT_EQ(call(e, vst2::kEffEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t{42})), 0);

    // Allocated with new and never deleted here, because the effect takes ownership and deletes
    // the editor when it is closed.
    auto* editor = new ProbeEditor(gCreated);
    gCreated->setEditor(editor);
    EXPECT_EQ(gCreated->getEditor(), editor);
    EXPECT_EQ(editor->getEffect(), gCreated);
    EXPECT_EQ(e->flags & vst2::kFlagHasEditor, vst2::kFlagHasEditor);
    EXPECT_EQ(call(e, vst2::kEffEditGetRect, 0, 0, &rect), 1);
    ASSERT_EQ(rect, &editor->rect);
    EXPECT_EQ(call(e, vst2::kEffEditGetRect, 0, 0, nullptr), 0);
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(call(e, vst2::kEffEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t{42})), 1);
    EXPECT_TRUE(editor->isOpen());
    call(e, vst2::kEffEditIdle);
    // The key travels in three arguments: the character in index, the virtual key in value and the
    // modifier in opt. 'q', 7 and 2.0f therefore arrive as "down 113 7 2".
    EXPECT_EQ(call(e, vst2::kEffEditKeyDown, 'q', 7, nullptr, 2.0f), 1);
    EXPECT_EQ(call(e, vst2::kEffEditKeyUp, 'q', 7, nullptr, 2.0f), 0);
    EXPECT_EQ(call(e, vst2::kEffSetEditKnobMode, 0, 2), 1);
    EXPECT_EQ(call(e, vst2::kEffEditClose), 1);
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(call(e, vst2::kEffClose), 1);
    // The derived destructor runs first and the base then deletes the editor. An editor's
    // destructor must therefore not call into the derived effect, which is already gone by then.
    const std::vector<std::string> expected = {"open 42", "idle", "down 113 7 2", "up 113", "knob 2",
                                               "close", "~effect", "~editor"};
    EXPECT_EQ(gEvents, expected);
}

TEST(Vst2Layer, SettingNoEditorClearsTheFlag) {
    AEffect* e = make();
    // This editor lives on the stack, so it has to be detached before kEffClose; otherwise the
    // effect would delete an object that was never allocated with new.
    ProbeEditor editor(gCreated);
    gCreated->setEditor(&editor);
    EXPECT_NE(e->flags & vst2::kFlagHasEditor, 0);
    gCreated->setEditor(nullptr);
    EXPECT_EQ(e->flags & vst2::kFlagHasEditor, 0);
    // Removing the editor may clear only its own bit; the processing flag set in the constructor
    // has to survive.
    EXPECT_EQ(e->flags & vst2::kFlagCanReplacing, vst2::kFlagCanReplacing);
    call(e, vst2::kEffClose);
}

TEST(Vst2Layer, AllocatedArrangementsAreZeroedAndLargeEnough) {
    AEffect* e = make();
    // The same pointer goes into every call of the loop, so from the second round on it already
    // holds a record when a new size is asked for.
    VstSpeakerArrangement* record = nullptr;
    for (int32_t channels : {0, 1, 6, 8, 9, 64}) {
        ASSERT_TRUE(gCreated->allocateArrangement(&record, channels));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->type, 0);
        EXPECT_EQ(record->numChannels, channels);
        // Room for at least 8 speakers is expected even when fewer channels are asked for: 0, 1
        // and 6 give 8, while 9 and 64 give their own number.
        const size_t speakers = static_cast<size_t>(std::max(channels, 8));
        auto* bytes = reinterpret_cast<unsigned char*>(record);
        // Byte 8 is where the speakers start, after the two four-byte fields type and numChannels,
        // which were checked above.
        for (size_t b = 8; b < 8 + speakers * sizeof(VstSpeakerProperties); ++b) ASSERT_EQ(bytes[b], 0) << b;
        // The last speaker is inside the allocation (the address sanitizer
        // build would report a write past it).
        bytes[8 + speakers * sizeof(VstSpeakerProperties) - 1] = 1;
    }
    VstSpeakerArrangement* const kept = record;
    // A refused size must leave the existing record in place, so the caller can still use and
    // release it.
    EXPECT_FALSE(gCreated->allocateArrangement(&record, -1));
    EXPECT_EQ(record, kept);
    EXPECT_FALSE(gCreated->allocateArrangement(nullptr, 2));
    EXPECT_TRUE(gCreated->deallocateArrangement(&record));
    EXPECT_EQ(record, nullptr);
    // Releasing sets the pointer to null, and releasing a null pointer again counts as success, so
    // a repeated cleanup does no harm.
    EXPECT_TRUE(gCreated->deallocateArrangement(&record));
    call(e, vst2::kEffClose);
}

TEST(Vst2Layer, MatchedArrangementsAreWholeCopies) {
    AEffect* e = make();
    // 12 goes past the minimum of 8 speakers, so a copy of fixed size would lose the last four.
    for (int32_t channels : {0, 2, 6, 8, 12}) {
        VstSpeakerArrangement* source = nullptr;
        ASSERT_TRUE(gCreated->allocateArrangement(&source, channels));
        source->type = 1000 + channels;
        auto* speakers = reinterpret_cast<VstSpeakerProperties*>(reinterpret_cast<char*>(source) + 8);
        for (int32_t i = 0; i < channels; ++i) {
            speakers[i].type = i + 1;
            speakers[i].azimuth = 0.5f * static_cast<float>(i);
            std::snprintf(speakers[i].name, sizeof speakers[i].name, "S%d", i);
        }
        VstSpeakerArrangement* copy = nullptr;
        ASSERT_TRUE(gCreated->matchArrangement(&copy, source));
        ASSERT_NE(copy, source);
        EXPECT_EQ(copy->type, source->type);
        EXPECT_EQ(copy->numChannels, channels);
        // Only the speakers in use are compared. With 0 channels the length is zero, and the case
        // rests on the two header fields alone.
        EXPECT_EQ(std::memcmp(reinterpret_cast<char*>(copy) + 8, reinterpret_cast<char*>(source) + 8,
                              static_cast<size_t>(channels) * sizeof(VstSpeakerProperties)),
                  0);
        // Matching a record to itself keeps it.
        VstSpeakerArrangement* same = copy;
        // Source and target are the same block here. Freeing the target before reading the source
        // would destroy the data being copied, so this case has to be recognised first.
        EXPECT_TRUE(gCreated->matchArrangement(&copy, same));
        EXPECT_EQ(copy, same);
        EXPECT_EQ(copy->type, 1000 + channels);
        // The copy is a block of its own, so both records have to be released.
        gCreated->deallocateArrangement(&source);
        gCreated->deallocateArrangement(&copy);
    }
    VstSpeakerArrangement* target = nullptr;
    VstSpeakerArrangement bad{};
    bad.numChannels = -4;
    // A negative channel count is refused before anything is allocated for the caller: the target
    // stays null and needs no release.
    EXPECT_FALSE(gCreated->matchArrangement(&target, &bad));
    EXPECT_EQ(target, nullptr);
    EXPECT_FALSE(gCreated->matchArrangement(&target, nullptr));
    call(e, vst2::kEffClose);
}

TEST(Vst2Layer, BaseAnswersWithoutOverrides) {
    AEffect* e = make();
    char text[64];
    // Filled with a visible character, so the zero found at text[0] further down must have been
    // written by one of the calls.
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(call(e, vst2::kEffGetEffectName, 0, 0, text), 0);
    EXPECT_EQ(call(e, vst2::kEffGetPlugCategory), 0);
    EXPECT_EQ(call(e, vst2::kEffGetVstVersion), 2400);
    // Of the answers checked here, this one comes from an override in ProbeEffect; the others show
    // what the base classes reply by themselves.
    EXPECT_EQ(call(e, vst2::kEffGetVendorVersion), 321);
    EXPECT_EQ(call(e, vst2::kEffSetSpeakerArrangement, 0, 0, nullptr), 0);
    EXPECT_EQ(call(e, vst2::kEffGetProgramNameIndexed, 0, 0, text), 0);
    EXPECT_EQ(call(e, vst2::kEffGetParamName, 1, 0, text), 1);
    EXPECT_EQ(text[0], '\0');
    // With four parameters, 3 is the last valid index and 4 the first refused one.
    EXPECT_EQ(call(e, vst2::kEffCanBeAutomated, 3), 1);
    EXPECT_EQ(call(e, vst2::kEffCanBeAutomated, 4), 0);
    call(e, vst2::kEffClose);
}

TEST(Vst2Layer, CallsWithoutAnObjectAreIgnored) {
    // A zeroed record has a null object pointer. It borrows the callbacks of a real effect, so
    // they run with no C++ object behind them.
    AEffect orphan{};
    AEffect* e = make();
    orphan.dispatcher = e->dispatcher;
    orphan.processReplacing = e->processReplacing;
    orphan.setParameter = e->setParameter;
    orphan.getParameter = e->getParameter;
    EXPECT_EQ(orphan.dispatcher(&orphan, vst2::kEffGetVstVersion, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(orphan.dispatcher(nullptr, vst2::kEffClose, 0, 0, nullptr, 0.0f), 0);
    // Null buffers with 16 frames would crash if touched, so returning from this call shows that
    // the missing object is noticed before any sample is read.
    orphan.processReplacing(&orphan, nullptr, nullptr, 16);
    orphan.setParameter(&orphan, 0, 1.0f);
    EXPECT_EQ(orphan.getParameter(&orphan, 0), 0.0f);
    call(e, vst2::kEffClose);
}

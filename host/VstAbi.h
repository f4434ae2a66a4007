// The host's own reading of the VST 2.4 binary interface on Linux x86-64:
// the records a plug-in and a host exchange, and the opcode numbers, with
// every offset and size checked at compile time.  Deliberately independent
// of the plug-in side's definitions so that each reading checks the other.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vsthost {
namespace abi {

// Fixes the binary contract between a VST 2.4 plug-in and its host: the callable entry points, the
// records passed by pointer and the numbers that select a request. Control starts at an EntryProc,
// which takes the host's callback and returns an Effect. From then on the host calls through the
// pointers in that record, and the plug-in calls back through HostCallbackProc. Both directions
// share one argument list, whose meaning depends on the opcode. The layouts rely on natural x86-64
// alignment, so a changed field type or order stops the build at an assertion.
struct Effect;

using HostCallbackProc = intptr_t (*)(Effect*, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
using DispatcherProc = intptr_t (*)(Effect*, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
using ProcessProc = void (*)(Effect*, float** inputs, float** outputs, int32_t frames);
using ProcessDoubleProc = void (*)(Effect*, double** inputs, double** outputs, int32_t frames);
using SetParameterProc = void (*)(Effect*, int32_t index, float value);
using GetParameterProc = float (*)(Effect*, int32_t index);
using EntryProc = Effect* (*)(HostCallbackProc);

// 'VstP' read as a big-endian four-character code.
constexpr int32_t kEffectMagic = 0x56737450;

// The record a plug-in's entry returns; it belongs to the plug-in until close.
struct Effect {
    // Compare this with kEffectMagic as an integer, not as text: on little-endian x86-64 the value
    // 0x56737450 lies in memory as the bytes 50 74 73 56, which read "PtsV".
    int32_t magic;
    // The pointer needs 8-byte alignment, so four bytes of padding follow magic and this field
    // starts at 8, not 4.
    DispatcherProc dispatcher;
    ProcessProc accumulatingProcess;  // deprecated; never called by this host
    SetParameterProc setParameter;
    GetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;
    // Pointer-sized, so it starts at 64: flags ends at 60 and four padding bytes follow. Declaring
    // it as int32_t would pull the fields behind it out of place.
    intptr_t hostReserved1;
    intptr_t hostReserved2;
    int32_t initialDelay;
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    void* object;
    void* user;
    int32_t uniqueID;
    int32_t version;
    ProcessProc processReplacing;
    ProcessDoubleProc processDoubleReplacing;
    // Pads the record to its full size: the last pointer ends at 136, and 136 + 56 = 192. A field
    // added before it must take its bytes from this array.
    char future[56];
};
// These checks pin each field separately because a size check alone would miss two swapped fields
// of equal width, such as numInputs and numOutputs.
static_assert(offsetof(Effect, magic) == 0, "");
static_assert(offsetof(Effect, dispatcher) == 8, "");
static_assert(offsetof(Effect, accumulatingProcess) == 16, "");
static_assert(offsetof(Effect, setParameter) == 24, "");
static_assert(offsetof(Effect, getParameter) == 32, "");
static_assert(offsetof(Effect, numPrograms) == 40, "");
static_assert(offsetof(Effect, numParams) == 44, "");
static_assert(offsetof(Effect, numInputs) == 48, "");
static_assert(offsetof(Effect, numOutputs) == 52, "");
static_assert(offsetof(Effect, flags) == 56, "");
static_assert(offsetof(Effect, hostReserved1) == 64, "");
static_assert(offsetof(Effect, hostReserved2) == 72, "");
static_assert(offsetof(Effect, initialDelay) == 80, "");
static_assert(offsetof(Effect, realQualities) == 84, "");
static_assert(offsetof(Effect, offQualities) == 88, "");
static_assert(offsetof(Effect, ioRatio) == 92, "");
static_assert(offsetof(Effect, object) == 96, "");
static_assert(offsetof(Effect, user) == 104, "");
static_assert(offsetof(Effect, uniqueID) == 112, "");
static_assert(offsetof(Effect, version) == 116, "");
static_assert(offsetof(Effect, processReplacing) == 120, "");
static_assert(offsetof(Effect, processDoubleReplacing) == 128, "");
static_assert(offsetof(Effect, future) == 136, "");
static_assert(sizeof(Effect) == 192, "");

// Bits of Effect::flags.
enum EffectFlag : int32_t {
    // Combine and test these with bitwise operators. An effect with an editor, replacing
    // processing and program chunks reports 1 + 16 + 32 = 49. Bits 6 and 7 have no name here,
    // hence the jump to bit 8.
    kFlagHasEditor = 1 << 0,
    kFlagHasClip = 1 << 1,
    kFlagHasVu = 1 << 2,
    kFlagCanMono = 1 << 3,
    kFlagCanReplacing = 1 << 4,
    kFlagProgramChunks = 1 << 5,
    kFlagIsSynth = 1 << 8,
    kFlagNoSoundInStop = 1 << 9,
    kFlagExtIsAsync = 1 << 10,
    kFlagExtHasBuffer = 1 << 11,
    // Tells the host that processDoubleReplacing may be called; test it before using that pointer.
    kFlagCanDoubleReplacing = 1 << 12,
};

// Host → plug-in dispatcher opcodes.
enum EffectOpcode : int32_t {
    // The values are written out because the numbering has gaps, for example from 8 to 10 and from
    // 15 to 19. Letting the compiler count on would send a plug-in the wrong request.
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    // The value argument carries the state: 1 switches processing on, 0 switches it off.
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effIdentify = 22,
    // The plug-in stores the address of its own data through ptr and returns the byte count, so
    // the host should copy the bytes before making further calls. effSetChunk goes the other way,
    // with the size in value and the data in ptr.
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetProgramNameIndexed = 29,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    // Takes two records in one call: the input arrangement's address travels in value, the
    // output's in ptr. This is one reason value is intptr_t; 32 bits would cut the address.
    effSetSpeakerArrangement = 42,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,
    effGetTailSize = 52,
    effGetParameterProperties = 56,
    effGetVstVersion = 58,
    effEditKeyDown = 59,
    effEditKeyUp = 60,
    effSetEditKnobMode = 61,
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effGetSpeakerArrangement = 69,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetProcessPrecision = 77,
};

// Plug-in → host callback opcodes.
enum HostOpcode : int32_t {
    // A separate number space from EffectOpcode: 1 means audioMasterVersion here but effClose in
    // the dispatcher, so the two enums must not be mixed. The parameter number comes in index and
    // its new value in opt.
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterWantMidi = 6,
    // The answer is a TimeInfo address returned as intptr_t, so the record must outlive the
    // callback; a local variable of the callback would not.
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterIOChanged = 13,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterCanDo = 37,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
};

// Answers to audioMasterGetCurrentProcessLevel.
enum ProcessLevel : int32_t {
    kLevelUnknown = 0,
    kLevelUser = 1,
    kLevelRealtime = 2,
    kLevelPrefetch = 3,
    kLevelOffline = 4,
};

// Sent as the value of effSetProcessPrecision. The 64-bit choice goes with processDoubleReplacing
// and kFlagCanDoubleReplacing.
enum ProcessPrecision : int32_t { kPrecision32 = 0, kPrecision64 = 1 };

// String buffer sizes of the format, terminator included.  Real plug-ins
// overrun the small ones, so this host always hands out larger buffers.
constexpr std::size_t kEffectNameSize = 32;
constexpr std::size_t kVendorStringSize = 64;
constexpr std::size_t kProductStringSize = 64;
// Leaves seven characters plus the terminator.
constexpr std::size_t kParamTextSize = 8;
constexpr std::size_t kProgramNameSize = 24;

// Edges, not a size: width is right - left and height is bottom - top. With top 0, left 0, bottom
// 300 and right 400 the editor is 400 wide and 300 high. Mind the order, which puts top before
// left.
struct Rect {
    int16_t top, left, bottom, right;
};
static_assert(sizeof(Rect) == 8, "");
static_assert(offsetof(Rect, right) == 6, "");

struct SpeakerProperties {
    float azimuth, elevation, radius, reserved;
    char name[64];
    int32_t type;
    char future[28];
};
static_assert(offsetof(SpeakerProperties, name) == 16, "");
static_assert(offsetof(SpeakerProperties, type) == 80, "");
static_assert(sizeof(SpeakerProperties) == 112, "");

// Declared with eight speakers; records for more channels are allocated
// as 8 + n × 112 bytes and indexed past the declared end.
struct SpeakerArrangement {
    int32_t type;
    int32_t numChannels;
    // Only the first numChannels entries carry meaning. The declared eight give 8 + 8 × 112 = 904
    // bytes, while ten channels need 8 + 10 × 112 = 1128, so sizeof is too small for an allocation
    // above eight.
    SpeakerProperties speakers[8];
};
static_assert(offsetof(SpeakerArrangement, speakers) == 8, "");
static_assert(sizeof(SpeakerArrangement) == 904, "");

enum SpeakerArrangementType : int32_t {
    kArrUserDefined = -2,
    kArrEmpty = -1,
    kArrMono = 0,
    kArrStereo = 1,
};

struct PinProperties {
    char label[64];
    int32_t flags;
    int32_t arrangementType;
    char shortLabel[8];
    char future[48];
};
static_assert(offsetof(PinProperties, flags) == 64, "");
static_assert(offsetof(PinProperties, arrangementType) == 68, "");
static_assert(offsetof(PinProperties, shortLabel) == 72, "");
static_assert(sizeof(PinProperties) == 128, "");

// No padding is needed: the three floats and label end at 76, the five integers at 96, shortLabel
// at 104 and the four 16-bit fields at 112, where categoryLabel begins.
struct ParameterProperties {
    float stepFloat, smallStepFloat, largeStepFloat;
    char label[64];
    int32_t flags;
    int32_t minInteger, maxInteger, stepInteger, largeStepInteger;
    char shortLabel[8];
    int16_t displayIndex, category, numParametersInCategory, reserved;
    char categoryLabel[24];
    char future[16];
};
static_assert(offsetof(ParameterProperties, label) == 12, "");
static_assert(offsetof(ParameterProperties, flags) == 76, "");
static_assert(offsetof(ParameterProperties, minInteger) == 80, "");
static_assert(offsetof(ParameterProperties, shortLabel) == 96, "");
static_assert(offsetof(ParameterProperties, displayIndex) == 104, "");
static_assert(offsetof(ParameterProperties, categoryLabel) == 112, "");
static_assert(offsetof(ParameterProperties, future) == 136, "");
static_assert(sizeof(ParameterProperties) == 152, "");

struct TimeInfo {
    double samplePos, sampleRate, nanoSeconds, ppqPos, tempo, barStartPos, cycleStartPos, cycleEndPos;
    // Six 32-bit fields follow eight doubles, so flags lies at 64 + 5 × 4 = 84 and the record ends
    // at 88, already a multiple of 8.
    int32_t timeSigNumerator, timeSigDenominator, smpteOffset, smpteFrameRate, samplesToNextClock, flags;
};
static_assert(offsetof(TimeInfo, timeSigNumerator) == 64, "");
static_assert(offsetof(TimeInfo, flags) == 84, "");
static_assert(sizeof(TimeInfo) == 88, "");

// Bits of TimeInfo::flags: transport state, then which fields are valid
// (the same bits make up the mask of audioMasterGetTime).
enum TimeInfoFlag : int32_t {
    // A playing transport with valid musical position and tempo gives 2 + 512 + 1024 = 1538. A
    // reader should test the matching valid bit before using a field.
    kTimeChanged = 1 << 0,
    kTimePlaying = 1 << 1,
    kTimeCycleActive = 1 << 2,
    kTimeRecording = 1 << 3,
    kTimeNanosValid = 1 << 8,
    kTimePpqPosValid = 1 << 9,
    kTimeTempoValid = 1 << 10,
    kTimeBarsValid = 1 << 11,
    kTimeCyclePosValid = 1 << 12,
    kTimeSigValid = 1 << 13,
    kTimeSmpteValid = 1 << 14,
    kTimeClockValid = 1 << 15,
};

// Plug-in categories as effGetPlugCategory reports them.
enum PlugCategory : int32_t {
    kCategoryUnknown = 0,
    kCategoryEffect = 1,
    kCategorySynth = 2,
    kCategoryAnalysis = 3,
    kCategoryMastering = 4,
    kCategorySpatializer = 5,
    kCategoryRoomFx = 6,
    kCategorySurroundFx = 7,
    kCategoryRestoration = 8,
    kCategoryOfflineProcess = 9,
    kCategoryShell = 10,
    kCategoryGenerator = 11,
};

}  // namespace abi
}  // namespace vsthost

// The host's own reading of the VST 3 binary interface on x86-64.
// Deliberately independent of the plug-in side's layer: an interface here is
// a table of C function pointers taking the object first (what the Itanium
// C++ ABI makes of a chain of pure virtual functions), ids are byte strings,
// and every record's size and offsets are checked below.  One misreading
// cannot then hide on both sides.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vst3host {
namespace abi {

using Result = int32_t;

}  // namespace abi
}  // namespace vst3host

// The result codes and the byte order of ids, which differ between Linux
// and Windows: each system's folder (linux/, windows/) has this header.
#include "Vst3AbiConventions.h"

namespace vst3host {
namespace abi {

namespace iid {
// Each id is written as four 32-bit words, and id() from the conventions header puts them into the
// system's byte order, so these lines are the same on both systems. This one is COM's IUnknown.
constexpr Id kUnknown = id(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
constexpr Id kPluginBase = id(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
constexpr Id kFactory = id(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
// Ask the factory for this id before using getClassInfo2; a plain factory's table has no such
// slot.
constexpr Id kFactory2 = id(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
constexpr Id kComponent = id(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
constexpr Id kAudioProcessor = id(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
constexpr Id kEditController = id(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
constexpr Id kConnectionPoint = id(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
constexpr Id kPlugView = id(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
constexpr Id kContentScale = id(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);
constexpr Id kEventHandler = id(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
constexpr Id kTimerHandler = id(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
constexpr Id kHostApplication = id(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
constexpr Id kComponentHandler = id(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
constexpr Id kPlugFrame = id(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
constexpr Id kRunLoop = id(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
constexpr Id kStream = id(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
constexpr Id kParameterChanges = id(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
constexpr Id kParamValueQueue = id(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
}  // namespace iid

// ---- function tables, slot by slot

struct UnknownTable {
    // On success, out receives a pointer that already carries a reference, which the receiver must
    // release. The pointer may differ from self, so calls to the new interface must go through it.
    Result (*queryInterface)(void* self, const uint8_t* iid, void** out);
    uint32_t (*addRef)(void* self);
    uint32_t (*release)(void* self);
};

// 64 + 256 + 128 bytes of text put flags at 448, a multiple of 4, so there is no padding and the
// size is 452.
struct FactoryInfo {
    char vendor[64];
    char url[256];
    char email[128];
    int32_t flags;
};
struct ClassInfo {
    uint8_t cid[16];
    int32_t cardinality;
    char category[32];
    char name[64];
};
// Begins with the same fields as ClassInfo, 116 bytes in all. classFlags follows there, which puts
// subCategories at 120, vendor at 248, version at 312 and the end at 440.
struct ClassInfo2 {
    uint8_t cid[16];
    int32_t cardinality;
    char category[32];
    char name[64];
    uint32_t classFlags;
    char subCategories[128];
    char vendor[64];
    char version[64];
    char sdkVersion[64];
};

// Embedding UnknownTable first gives slots 0 to 2 to the base interface, as inheritance does in
// C++. The factory's own functions therefore start at slot 3. The other tables are built the same
// way.
struct FactoryTable {
    UnknownTable unknown;
    Result (*getFactoryInfo)(void*, FactoryInfo*);
    int32_t (*countClasses)(void*);
    Result (*getClassInfo)(void*, int32_t, ClassInfo*);
    // Both ids point to 16 raw bytes: cid picks the class and iid the interface wanted on the new
    // object. The caller owns the reference returned in out.
    Result (*createInstance)(void*, const uint8_t* cid, const uint8_t* iid, void** out);
    Result (*getClassInfo2)(void*, int32_t, ClassInfo2*);  // IPluginFactory2 only
};

// Names are 16-bit characters, so 128 of them take 256 bytes: busType lies at 12 + 256 = 268, and
// the record ends at 276.
struct BusInfo {
    int32_t mediaType;  // 0 audio, 1 event
    int32_t direction;  // 0 in, 1 out
    int32_t channelCount;
    char16_t name[128];
    int32_t busType;  // 0 main, 1 aux
    uint32_t flags;
};
struct RoutingInfo {
    int32_t mediaType, busIndex, channel;
};

struct ComponentTable {
    UnknownTable unknown;
    // Comes before the other component calls, and a successful initialize is paired with one
    // terminate before the last release.
    Result (*initialize)(void*, void* context);
    Result (*terminate)(void*);
    Result (*getControllerClassId)(void*, uint8_t* cid);
    Result (*setIoMode)(void*, int32_t);
    int32_t (*getBusCount)(void*, int32_t mediaType, int32_t direction);
    Result (*getBusInfo)(void*, int32_t mediaType, int32_t direction, int32_t index, BusInfo* info);
    Result (*getRoutingInfo)(void*, RoutingInfo*, RoutingInfo*);
    // Truth values cross this interface as one byte, hence uint8_t here and in setActive,
    // setProcessing and onFocus.
    Result (*activateBus)(void*, int32_t mediaType, int32_t direction, int32_t index, uint8_t state);
    Result (*setActive)(void*, uint8_t state);
    Result (*setState)(void*, void* stream);
    Result (*getState)(void*, void* stream);
};

// Three 32-bit fields end at 12, and the compiler adds 4 bytes so that the double starts at 16.
// Packing the record would break this layout.
struct ProcessSetup {
    int32_t processMode;
    int32_t symbolicSampleSize;
    int32_t maxSamplesPerBlock;
    double sampleRate;
};
struct AudioBusBuffers {
    int32_t numChannels;
    // One bit per channel, channel 0 lowest: 3 marks both channels of a stereo bus as silent. Four
    // bytes of padding come before this field.
    uint64_t silenceFlags;
    float** channels32;  // shares its place with the 64-bit pointers
};
// Five 32-bit fields end at 20 and the pointers start at 24 after padding. Seven pointers of 8
// bytes then give the size of 80.
struct ProcessData {
    int32_t processMode;
    int32_t symbolicSampleSize;
    int32_t numSamples;
    int32_t numInputs;
    int32_t numOutputs;
    // An array of numInputs buses, each with its own channel pointers; outputs goes with
    // numOutputs in the same way.
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    void* inputParameterChanges;
    void* outputParameterChanges;
    void* inputEvents;
    void* outputEvents;
    void* processContext;
};

struct AudioProcessorTable {
    UnknownTable unknown;
    // Each arrangement is a 64-bit mask with one bit per speaker, so left and right together are
    // 3. The plug-in may refuse the set, and getBusArrangement then tells what it uses.
    Result (*setBusArrangements)(void*, uint64_t* inputs, int32_t numIns, uint64_t* outputs, int32_t numOuts);
    Result (*getBusArrangement)(void*, int32_t direction, int32_t index, uint64_t* arrangement);
    Result (*canProcessSampleSize)(void*, int32_t);
    uint32_t (*getLatencySamples)(void*);
    // Called while the component is inactive. The usual order is setupProcessing, setActive(1),
    // setProcessing(1), then process for each block, and the reverse to stop.
    Result (*setupProcessing)(void*, ProcessSetup*);
    Result (*setProcessing)(void*, uint8_t);
    Result (*process)(void*, ProcessData*);
    uint32_t (*getTailSamples)(void*);
};

// The id and three texts of 256 bytes end at 772, and stepCount brings that to 776, a multiple of
// 8. The double therefore needs no padding before it, and flags lies at 788.
struct ParameterInfo {
    uint32_t id;
    char16_t title[128];
    char16_t shortTitle[128];
    char16_t units[128];
    // 0 means continuous; otherwise there is one more state than steps. A count of 3 gives the
    // normalised values 0, 1/3, 2/3 and 1.
    int32_t stepCount;
    double defaultNormalizedValue;
    int32_t unitId;
    int32_t flags;  // 1 automatable, 2 read-only, 8 list, 0x10 hidden, 0x10000 bypass
};

struct EditControllerTable {
    UnknownTable unknown;
    Result (*initialize)(void*, void* context);
    Result (*terminate)(void*);
    // Takes the stream written by the component's getState, so that the controller shows the
    // processor's values. The stream must be back at its start before it is handed over.
    Result (*setComponentState)(void*, void* stream);
    Result (*setState)(void*, void* stream);
    Result (*getState)(void*, void* stream);
    int32_t (*getParameterCount)(void*);
    // Parameters are listed by index from 0 up to the count, but the calls below take the id found
    // in the record. Ids need not be consecutive or equal to the index.
    Result (*getParameterInfo)(void*, int32_t index, ParameterInfo* info);
    // The plug-in writes up to 128 characters of 16 bits, terminator included, so the caller must
    // supply a buffer of that size.
    Result (*getParamStringByValue)(void*, uint32_t id, double normalized, char16_t* text128);
    Result (*getParamValueByString)(void*, uint32_t id, char16_t* text, double* normalized);
    double (*normalizedParamToPlain)(void*, uint32_t id, double normalized);
    double (*plainParamToNormalized)(void*, uint32_t id, double plain);
    double (*getParamNormalized)(void*, uint32_t id);
    Result (*setParamNormalized)(void*, uint32_t id, double normalized);
    Result (*setComponentHandler)(void*, void* handler);
    // Returns the view itself rather than a result code: null when there is none, otherwise a
    // reference that the caller must release.
    void* (*createView)(void*, const char* name);
};

struct ConnectionPointTable {
    UnknownTable unknown;
    // Each call links one direction only, so the component and the controller must each be given
    // the other.
    Result (*connect)(void*, void* other);
    Result (*disconnect)(void*, void* other);
    Result (*notify)(void*, void* message);
};

struct Rect {
    int32_t left, top, right, bottom;
};

// setFrame is called before attached so that the view can ask for a size or the run loop while it
// opens. removed must come before the parent window goes away.
struct PlugViewTable {
    UnknownTable unknown;
    Result (*isPlatformTypeSupported)(void*, const char* type);
    Result (*attached)(void*, void* parent, const char* type);
    Result (*removed)(void*);
    Result (*onWheel)(void*, float);
    Result (*onKeyDown)(void*, char16_t, int16_t, int16_t);
    Result (*onKeyUp)(void*, char16_t, int16_t, int16_t);
    Result (*getSize)(void*, Rect*);
    Result (*onSize)(void*, Rect*);
    Result (*onFocus)(void*, uint8_t);
    Result (*setFrame)(void*, void* frame);
    Result (*canResize)(void*);
    // May rewrite the rectangle to the nearest size the view accepts, so the caller reads it back
    // afterwards.
    Result (*checkSizeConstraint)(void*, Rect*);
};

struct ContentScaleTable {
    UnknownTable unknown;
    Result (*setContentScaleFactor)(void*, float);
};

struct EventHandlerTable {
    UnknownTable unknown;
    void (*onFDIsSet)(void*, int fd);
};

struct TimerHandlerTable {
    UnknownTable unknown;
    void (*onTimer)(void*);
};

// Host-side tables (the host fills these).
struct HostApplicationTable {
    UnknownTable unknown;
    Result (*getName)(void*, char16_t* name128);
    Result (*createInstance)(void*, uint8_t* cid, uint8_t* iid, void** out);
};
// A gesture runs beginEdit, any number of performEdit calls, then endEdit, all with the same id.
struct ComponentHandlerTable {
    UnknownTable unknown;
    Result (*beginEdit)(void*, uint32_t id);
    Result (*performEdit)(void*, uint32_t id, double normalized);
    Result (*endEdit)(void*, uint32_t id);
    Result (*restartComponent)(void*, int32_t flags);
};
// The done and result pointers are optional for the caller, so a host's implementation must accept
// null there.
struct StreamTable {
    UnknownTable unknown;
    Result (*read)(void*, void* buffer, int32_t bytes, int32_t* done);
    Result (*write)(void*, void* buffer, int32_t bytes, int32_t* done);
    Result (*seek)(void*, int64_t position, int32_t mode, int64_t* result);
    Result (*tell)(void*, int64_t* position);
};
struct ParameterChangesTable {
    UnknownTable unknown;
    int32_t (*getParameterCount)(void*);
    void* (*getParameterData)(void*, int32_t index);
    // The id is passed by address. The returned queue stays owned by the container, and index
    // receives its position.
    void* (*addParameterData)(void*, const uint32_t* id, int32_t* index);
};
struct ParamValueQueueTable {
    UnknownTable unknown;
    uint32_t (*getParameterId)(void*);
    int32_t (*getPointCount)(void*);
    Result (*getPoint)(void*, int32_t index, int32_t* offset, double* value);
    // The offset counts samples from the start of the block, and the value is normalised.
    Result (*addPoint)(void*, int32_t offset, double value, int32_t* index);
};
struct PlugFrameTable {
    UnknownTable unknown;
    // A request from the view: the host resizes its window and then calls the view's onSize with
    // the new rectangle.
    Result (*resizeView)(void*, void* view, Rect* size);
};
struct RunLoopTable {
    UnknownTable unknown;
    Result (*registerEventHandler)(void*, void* handler, int fd);
    Result (*unregisterEventHandler)(void*, void* handler);
    Result (*registerTimer)(void*, void* handler, uint64_t milliseconds);
    Result (*unregisterTimer)(void*, void* handler);
};

// The table of an object: its first word.
template <class Table>
const Table* table(void* object) {
    // The object must not be null, since it is read at once. Nothing checks that Table fits the
    // interface behind the pointer, so the caller must name the table that belongs to the id it
    // asked for.
    return *static_cast<const Table* const*>(object);
}

// ---- layout checks (the fact sheet's numbers)
static_assert(sizeof(FactoryInfo) == 452 && offsetof(FactoryInfo, flags) == 448, "");
static_assert(sizeof(ClassInfo) == 116 && offsetof(ClassInfo, name) == 52, "");
static_assert(sizeof(ClassInfo2) == 440 && offsetof(ClassInfo2, subCategories) == 120 &&
                  offsetof(ClassInfo2, vendor) == 248 && offsetof(ClassInfo2, version) == 312,
              "");
static_assert(sizeof(BusInfo) == 276 && offsetof(BusInfo, name) == 12 && offsetof(BusInfo, busType) == 268, "");
static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, sampleRate) == 16, "");
static_assert(sizeof(AudioBusBuffers) == 24 && offsetof(AudioBusBuffers, channels32) == 16, "");
static_assert(sizeof(ProcessData) == 80 && offsetof(ProcessData, inputs) == 24 &&
                  offsetof(ProcessData, inputParameterChanges) == 40 && offsetof(ProcessData, processContext) == 72,
              "");
static_assert(sizeof(ParameterInfo) == 792 && offsetof(ParameterInfo, units) == 516 &&
                  offsetof(ParameterInfo, stepCount) == 772 && offsetof(ParameterInfo, defaultNormalizedValue) == 776 &&
                  offsetof(ParameterInfo, flags) == 788,
              "");
static_assert(sizeof(Rect) == 16, "");
// Slot 13 is the three base functions plus ten before getState. Every slot is one pointer wide, so
// a missing or extra entry moves the last one and stops the build, but two swapped entries would
// still pass.
static_assert(offsetof(ComponentTable, getState) == 13 * sizeof(void*), "IComponent slot 13");
static_assert(offsetof(AudioProcessorTable, getTailSamples) == 10 * sizeof(void*), "IAudioProcessor slot 10");
static_assert(offsetof(EditControllerTable, createView) == 17 * sizeof(void*), "IEditController slot 17");
static_assert(offsetof(PlugViewTable, checkSizeConstraint) == 14 * sizeof(void*), "IPlugView slot 14");
static_assert(offsetof(FactoryTable, getClassInfo2) == 7 * sizeof(void*), "IPluginFactory2 slot 7");

}  // namespace abi
}  // namespace vst3host

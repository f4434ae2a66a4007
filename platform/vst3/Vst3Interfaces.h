// The VST 3 interfaces a plug-in implements or calls on Linux, with the
// records they pass, laid out as the fact sheet gives them (slot order is
// declaration order, base first).  Sizes and offsets are checked below.
#pragma once

#include <cstddef>

#include "Vst3Base.h"

namespace vst3 {

// ---------------------------------------------------------------- factory

struct PFactoryInfo {
    // Bits to be combined: flags of 24 means kComponentNonDiscardable and kUnicode together.
    enum : int32_t { kClassesDiscardable = 1, kLicenseCheck = 2, kComponentNonDiscardable = 8, kUnicode = 16 };
    char vendor[64];
    char url[256];
    char email[128];
    int32_t flags;
};

// The largest int32_t, given as a class's cardinality when the number of its instances is not
// limited.
constexpr int32_t kManyInstances = 0x7FFFFFFF;
// Hosts compare these category texts exactly, so their spelling is part of the interface. Both fit
// the 32-byte category field with their terminator.
constexpr const char* kAudioModuleClass = "Audio Module Class";
constexpr const char* kComponentControllerClass = "Component Controller Class";

// The id is 16 raw bytes without a terminator and must not be handled as text, unlike category and
// name.
struct PClassInfo {
    char cid[16];
    int32_t cardinality;
    char category[32];
    char name[64];
};

// The first 116 bytes repeat PClassInfo field for field; the additions start at classFlags.
struct PClassInfo2 {
    char cid[16];
    int32_t cardinality;
    char category[32];
    char name[64];
    uint32_t classFlags;
    char subCategories[128];
    char vendor[64];
    char version[64];
    char sdkVersion[64];
};

// Only name, vendor, version and sdkVersion are UTF-16 here; category and subCategories stay
// 8-bit. The wider name moves classFlags from offset 116 to 180, so this record cannot be read as
// a PClassInfo2.
struct PClassInfoW {
    char cid[16];
    int32_t cardinality;
    char category[32];
    TChar name[64];
    uint32_t classFlags;
    char subCategories[128];
    TChar vendor[64];
    TChar version[64];
    TChar sdkVersion[64];
};

// Takes slots 3 to 6. Callers reach methods by slot, so reordering these declarations or inserting
// one would make a host call the wrong method.
struct IPluginFactory : FUnknown {
    static constexpr Tuid kIid = makeTuid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32_t countClasses() = 0;
    virtual tresult getClassInfo(int32_t index, PClassInfo* info) = 0;
    // Both ids are raw 16-byte blocks. On success the caller receives a pointer to the interface
    // asked for and owns one reference to it.
    virtual tresult createInstance(const char* cid, const char* iid, void** obj) = 0;
};

// Adds slot 7. The three factory interfaces form a single line of inheritance, so one object and
// one method table serve them all.
struct IPluginFactory2 : IPluginFactory {
    static constexpr Tuid kIid = makeTuid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
    virtual tresult getClassInfo2(int32_t index, PClassInfo2* info) = 0;
};

// Adds slots 8 and 9 after those of IPluginFactory2.
struct IPluginFactory3 : IPluginFactory2 {
    static constexpr Tuid kIid = makeTuid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
    virtual tresult getClassInfoUnicode(int32_t index, PClassInfoW* info) = 0;
    virtual tresult setHostContext(FUnknown* context) = 0;
};

// ---------------------------------------------------------------- component

enum : MediaType { kAudio = 0, kEvent = 1 };
// BusDirection is an alias of int32_t, so this declares unnamed constants of that width and not a
// distinct type; the compiler will not catch a direction passed where a media type belongs.
enum : BusDirection { kInput = 0, kOutput = 1 };
enum : BusType { kMain = 0, kAux = 1 };

// Filled in by the component for getBusInfo(). No member needs more than 4-byte alignment, so the
// record has no padding: the name runs from 12 to 268.
struct BusInfo {
    enum : uint32_t { kDefaultActive = 1, kIsControlVoltage = 2 };
    MediaType mediaType;
    BusDirection direction;
    int32_t channelCount;
    String128 name;
    BusType busType;
    uint32_t flags;
};

// Names one channel of one bus; getRoutingInfo() takes one for the input side and answers with one
// for the output side.
struct RoutingInfo {
    MediaType mediaType;
    int32_t busIndex;
    int32_t channel;
};

// IPluginBase holds slots 3 and 4, so these methods run from slot 5 to slot 13.
struct IComponent : IPluginBase {
    static constexpr Tuid kIid = makeTuid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
    // The buffer is the caller's and must hold 16 bytes. The id written is the one under which the
    // factory lists the matching controller.
    virtual tresult getControllerClassId(char* cid) = 0;
    virtual tresult setIoMode(IoMode mode) = 0;
    virtual int32_t getBusCount(MediaType type, BusDirection direction) = 0;
    virtual tresult getBusInfo(MediaType type, BusDirection direction, int32_t index, BusInfo& info) = 0;
    virtual tresult getRoutingInfo(RoutingInfo& in, RoutingInfo& out) = 0;
    virtual tresult activateBus(MediaType type, BusDirection direction, int32_t index, TBool state) = 0;
    virtual tresult setActive(TBool state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
};

// ---------------------------------------------------------------- processing

namespace speaker {
// A single bit, number 19, and not bit 0, which belongs to left. channelCount() gives 1.
constexpr SpeakerArrangement kMono = 0x80000;
constexpr SpeakerArrangement kStereo = 0x3;
constexpr SpeakerArrangement kLowestFour = 0xF;  // L R C Lfe: what a host offers for "four channels"
// Bits 20 to 23. kLowestFour also counts four channels, so the two can be told apart only by
// comparing the masks, not by channelCount().
constexpr SpeakerArrangement kAmbi1stOrderACN = 0xF00000;  // ACN 0..3, SN3D: W Y Z X
}  // namespace speaker

// Channels of a bus follow the set bits of its arrangement.
int32_t channelCount(SpeakerArrangement arrangement);

// The sample size chooses the member of the union in AudioBusBuffers: kSample32 goes with
// channelBuffers32, kSample64 with channelBuffers64.
enum : int32_t { kSample32 = 0, kSample64 = 1 };
enum : int32_t { kRealtime = 0, kPrefetch = 1, kOffline = 2 };

// Three 32-bit fields end at 12; four bytes of padding put the double at 16.
struct ProcessSetup {
    int32_t processMode;
    int32_t symbolicSampleSize;
    int32_t maxSamplesPerBlock;
    double sampleRate;
};

// One bus for one block. The channel pointer leads to an array of numChannels sample pointers.
// silenceFlags has one bit per channel, channel 0 in the lowest.
struct AudioBusBuffers {
    int32_t numChannels;
    uint64_t silenceFlags;
    union {
        float** channelBuffers32;
        double** channelBuffers64;
    };
};

// The changes of one parameter within one block. Offsets count samples from the start of the
// block, and values are normalized, 0 to 1.
struct IParamValueQueue : FUnknown {
    static constexpr Tuid kIid = makeTuid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
    virtual ParamID getParameterId() = 0;
    virtual int32_t getPointCount() = 0;
    virtual tresult getPoint(int32_t index, int32_t& sampleOffset, ParamValue& value) = 0;
    virtual tresult addPoint(int32_t sampleOffset, ParamValue value, int32_t& index) = 0;
};

// The index is a position in this block's list of changed parameters and not a ParamID; the queue
// itself tells its id.
struct IParameterChanges : FUnknown {
    static constexpr Tuid kIid = makeTuid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
    virtual int32_t getParameterCount() = 0;
    virtual IParamValueQueue* getParameterData(int32_t index) = 0;
    // The index is an output: the position of the queue returned.
    virtual IParamValueQueue* addParameterData(const ParamID& id, int32_t& index) = 0;
};

// The type field decides how the payload is to be read. The fields before it end at 20, and its
// 8-byte alignment moves it to 24, so it can hold doubles and pointers.
struct Event {
    int32_t busIndex;
    int32_t sampleOffset;
    double ppqPosition;
    uint16_t flags;
    uint16_t type;
    alignas(8) unsigned char payload[24];
};

struct IEventList : FUnknown {
    static constexpr Tuid kIid = makeTuid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
    virtual int32_t getEventCount() = 0;
    virtual tresult getEvent(int32_t index, Event& e) = 0;
    virtual tresult addEvent(Event& e) = 0;
};

// Four bytes in all, which places the field after it in ProcessContext at 88 + 4 = 92.
struct Chord {
    uint8_t keyNote;
    uint8_t rootNote;
    int16_t chordMask;
};

struct FrameRate {
    uint32_t framesPerSecond;
    uint32_t flags;
};

// The bits of state tell which of the optional fields the host has filled in; test the bit before
// using the value. The last field ends at 108, and the 8-byte alignment rounds the size up to 112.
struct ProcessContext {
    uint32_t state;
    double sampleRate;
    TSamples projectTimeSamples;
    int64_t systemTime;
    TSamples continousTimeSamples;
    double projectTimeMusic;
    double barPositionMusic;
    double cycleStartMusic;
    double cycleEndMusic;
    double tempo;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    Chord chord;
    int32_t smpteOffsetSubframes;
    FrameRate frameRate;
    int32_t samplesToNextClock;
};

// Everything one process call works on. Five 32-bit fields end at 20, and padding moves the first
// pointer to 24. Hosts may leave the parameter, event and context pointers null, so check them
// before use.
struct ProcessData {
    int32_t processMode;
    int32_t symbolicSampleSize;
    int32_t numSamples;
    int32_t numInputs;   // buses, not channels
    int32_t numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

// Derives from FUnknown and not from IComponent. A class that offers both therefore has two
// FUnknown bases, and queryInterface must return the pointer cast to the interface asked for, as
// offerInterface() does. Slots 3 to 10.
struct IAudioProcessor : FUnknown {
    static constexpr Tuid kIid = makeTuid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
    // The two arrays hold numIns and numOuts masks, one for each bus and not for each channel.
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32_t numIns, SpeakerArrangement* outputs,
                                       int32_t numOuts) = 0;
    virtual tresult getBusArrangement(BusDirection direction, int32_t index, SpeakerArrangement& arrangement) = 0;
    // The answer is a tresult and kResultTrue is 0, so compare it with the constant: used directly
    // as a condition, a yes would read as false.
    virtual tresult canProcessSampleSize(int32_t symbolicSampleSize) = 0;
    virtual uint32_t getLatencySamples() = 0;
    virtual tresult setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    virtual tresult process(ProcessData& data) = 0;
    virtual uint32_t getTailSamples() = 0;
};

// What of the host's process context a processor reads (bits: system time
// 1, continuous time 2, project time 4, bar 8, cycle 0x10, clock 0x20, tempo
// 0x40, signature 0x80, chord 0x100, frame rate 0x200, transport 0x400).
struct IProcessContextRequirements : FUnknown {
    static constexpr Tuid kIid = makeTuid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
    // The answer is the bits joined by OR: a processor that reads tempo and transport returns 0x40
    // + 0x400 = 0x440.
    virtual uint32_t getProcessContextRequirements() = 0;
};

// ---------------------------------------------------------------- controller

struct ParameterInfo {
    // Single bits, to be joined: a bypass parameter that can be automated has 0x10000 + 0x1 =
    // 0x10001.
    enum : int32_t {
        kNoFlags = 0,
        kCanAutomate = 0x1,
        kIsReadOnly = 0x2,
        kIsWrapAround = 0x4,
        kIsList = 0x8,
        kIsHidden = 0x10,
        kIsProgramChange = 0x8000,
        kIsBypass = 0x10000,
    };
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // Counts the steps between values and not the values: 0 is continuous, 1 is a switch, and 3
    // gives the four values 0, 1/3, 2/3 and 1.
    int32_t stepCount;
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32_t flags;
};

// Bits for IComponentHandler::restartComponent(). Several changes go in one call: new latency and
// new titles make 0x8 + 0x10 = 0x18.
enum : int32_t {
    kReloadComponent = 0x1,
    kIoChanged = 0x2,
    kParamValuesChanged = 0x4,
    kLatencyChanged = 0x8,
    kParamTitlesChanged = 0x10,
};

// Implemented by the host and called by the controller. A user's gesture is one beginEdit, any
// number of performEdit calls and one endEdit for the same id, so that the host can record it as a
// unit.
struct IComponentHandler : FUnknown {
    static constexpr Tuid kIid = makeTuid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
    virtual tresult beginEdit(ParamID id) = 0;
    virtual tresult performEdit(ParamID id, ParamValue normalized) = 0;
    virtual tresult endEdit(ParamID id) = 0;
    virtual tresult restartComponent(int32_t flags) = 0;
};

// Declared ahead because createView() below needs only a pointer to it.
struct IPlugView;

// The methods run from slot 5 to slot 17, after the two of IPluginBase.
struct IEditController : IPluginBase {
    static constexpr Tuid kIid = makeTuid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
    // Reads the state that the component's getState() wrote, which brings the controller in line
    // with the processor. The two methods after it handle the controller's own state, a separate
    // stream.
    virtual tresult setComponentState(IBStream* state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    virtual int32_t getParameterCount() = 0;
    // Takes a position from 0 to getParameterCount() - 1, while the methods below take the ParamID
    // reported here.
    virtual tresult getParameterInfo(int32_t index, ParameterInfo& info) = 0;
    // As a parameter, String128 is a plain pointer, so sizeof text is 8 and not 256. Pass the
    // capacity of 128 units explicitly when filling it.
    virtual tresult getParamStringByValue(ParamID id, ParamValue normalized, String128 text) = 0;
    virtual tresult getParamValueByString(ParamID id, TChar* text, ParamValue& normalized) = 0;
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue normalized) = 0;
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plain) = 0;
    virtual ParamValue getParamNormalized(ParamID id) = 0;
    virtual tresult setParamNormalized(ParamID id, ParamValue normalized) = 0;
    virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
    // The caller owns one reference to the view returned; null means there is no view of that
    // name.
    virtual IPlugView* createView(FIDString name) = 0;
};

// ---------------------------------------------------------------- connection

struct IAttributeList;

// A message between the two halves of a plug-in, made by the host.
struct IMessage : FUnknown {
    static constexpr Tuid kIid = makeTuid(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);
    virtual FIDString getMessageID() = 0;
    virtual void setMessageID(FIDString id) = 0;
    // IAttributeList is only declared in this header, so the pointer can be passed along here but
    // not called through.
    virtual IAttributeList* getAttributes() = 0;
};

// How the processor and the controller reach each other: hosts connect each
// to a proxy of the other (never the peer itself: never cast `other`).
struct IConnectionPoint : FUnknown {
    // Takes slots 3 to 5. PeerConnection has matching connect and disconnect methods, to which a
    // class offering this interface can forward.
    static constexpr Tuid kIid = makeTuid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
    virtual tresult connect(IConnectionPoint* other) = 0;
    virtual tresult disconnect(IConnectionPoint* other) = 0;
    virtual tresult notify(IMessage* message) = 0;
};

// One end of a connection, for a class that offers IConnectionPoint: the
// peer held (one reference) from connect to the matching disconnect.  A
// second connect while connected, a disconnect from another peer and a null
// peer are refused.  UI thread only, as hosts call them.
class PeerConnection {
public:
    PeerConnection() = default;
    // A copy would hold the same peer without a reference of its own, and two destructors would
    // then release it twice.
    PeerConnection(const PeerConnection&) = delete;
    PeerConnection& operator=(const PeerConnection&) = delete;
    ~PeerConnection() { drop(); }
    tresult connect(IConnectionPoint* other);
    tresult disconnect(IConnectionPoint* other);
    // Releases the peer (terminate, or a host that never disconnects).
    void drop();
    // Lends the pointer without counting a reference: it is null while unconnected, and a caller
    // who keeps it past disconnect() or drop() needs an addRef() of its own.
    IConnectionPoint* peer() const { return peer_; }

private:
    // Non-null exactly while connected, and then it stands for one reference that drop() gives
    // back.
    IConnectionPoint* peer_ = nullptr;
};

// ---------------------------------------------------------------- editor

constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";
// Windows: `parent` is the host's HWND.
constexpr const char* kPlatformTypeHWND = "HWND";
constexpr const char* kEditorViewName = "editor";

// Right and bottom lie just outside the rectangle: left 10 and right 810 make a width of 800.
// Nothing here keeps the sizes from being negative.
struct ViewRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
};

struct IPlugFrame;

// Implemented by the plug-in and driven by the host, in slots 3 to 14.
struct IPlugView : FUnknown {
    static constexpr Tuid kIid = makeTuid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
    virtual tresult isPlatformTypeSupported(FIDString type) = 0;
    // The type says what parent is: a window id for X11EmbedWindowID, an HWND for HWND. The view
    // may use that window until removed().
    virtual tresult attached(void* parent, FIDString type) = 0;
    virtual tresult removed() = 0;
    virtual tresult onWheel(float distance) = 0;
    virtual tresult onKeyDown(TChar key, int16_t keyCode, int16_t modifiers) = 0;
    virtual tresult onKeyUp(TChar key, int16_t keyCode, int16_t modifiers) = 0;
    virtual tresult getSize(ViewRect* size) = 0;
    virtual tresult onSize(ViewRect* newSize) = 0;
    virtual tresult onFocus(TBool state) = 0;
    virtual tresult setFrame(IPlugFrame* frame) = 0;
    // Also a tresult: kResultTrue, which is 0, means the view can be resized.
    virtual tresult canResize() = 0;
    // The rectangle is both input and output: the view changes it in place to a size it accepts.
    virtual tresult checkSizeConstraint(ViewRect* rect) = 0;
};

// The host's side of the view, handed over through setFrame(). A view that wants another size asks
// here, and the host answers through onSize().
struct IPlugFrame : FUnknown {
    static constexpr Tuid kIid = makeTuid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
    virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;
};

// Separate from IPlugView, so a host must query for it and a view may leave it out. A factor of 2
// means twice the normal size.
struct IPlugViewContentScaleSupport : FUnknown {
    static constexpr Tuid kIid = makeTuid(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);
    virtual tresult setContentScaleFactor(float factor) = 0;
};

// Implemented by the plug-in and called from the host's run loop when the registered descriptor is
// ready.
struct IEventHandler : FUnknown {
    static constexpr Tuid kIid = makeTuid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
    virtual void onFDIsSet(int fd) = 0;
};

struct ITimerHandler : FUnknown {
    static constexpr Tuid kIid = makeTuid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
    virtual void onTimer() = 0;
};

// The host's event loop, which a view on Linux uses in place of a thread of its own. Unregistering
// takes the handler alone, so a handler must stay alive until then, or the loop would call a dead
// object.
struct IRunLoop : FUnknown {
    static constexpr Tuid kIid = makeTuid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
    virtual tresult registerEventHandler(IEventHandler* handler, int fd) = 0;
    virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult registerTimer(ITimerHandler* handler, uint64_t milliseconds) = 0;
    virtual tresult unregisterTimer(ITimerHandler* handler) = 0;
};

// ---------------------------------------------------------------- layout checks

static_assert(sizeof(TChar) == 2, "UTF-16 units");
static_assert(sizeof(String128) == 256, "String128");
// The fields add up without padding: 64 + 256 = 320, + 128 = 448, + 4 = 452.
static_assert(sizeof(PFactoryInfo) == 452 && offsetof(PFactoryInfo, url) == 64 &&
                  offsetof(PFactoryInfo, email) == 320 && offsetof(PFactoryInfo, flags) == 448,
              "PFactoryInfo");
static_assert(sizeof(PClassInfo) == 116 && offsetof(PClassInfo, cardinality) == 16 &&
                  offsetof(PClassInfo, category) == 20 && offsetof(PClassInfo, name) == 52,
              "PClassInfo");
static_assert(sizeof(PClassInfo2) == 440 && offsetof(PClassInfo2, classFlags) == 116 &&
                  offsetof(PClassInfo2, subCategories) == 120 && offsetof(PClassInfo2, vendor) == 248 &&
                  offsetof(PClassInfo2, version) == 312 && offsetof(PClassInfo2, sdkVersion) == 376,
              "PClassInfo2");
// From 184 the 8-bit sub-categories take 128 bytes, and so do the three 64-unit texts after them:
// 312, 440, 568, 696.
static_assert(sizeof(PClassInfoW) == 696 && offsetof(PClassInfoW, name) == 52 &&
                  offsetof(PClassInfoW, classFlags) == 180 && offsetof(PClassInfoW, subCategories) == 184 &&
                  offsetof(PClassInfoW, vendor) == 312 && offsetof(PClassInfoW, version) == 440 &&
                  offsetof(PClassInfoW, sdkVersion) == 568,
              "PClassInfoW");
static_assert(sizeof(BusInfo) == 276 && alignof(BusInfo) == 4 && offsetof(BusInfo, channelCount) == 8 &&
                  offsetof(BusInfo, name) == 12 && offsetof(BusInfo, busType) == 268 &&
                  offsetof(BusInfo, flags) == 272,
              "BusInfo");
static_assert(sizeof(RoutingInfo) == 12, "RoutingInfo");
static_assert(sizeof(ProcessSetup) == 24 && alignof(ProcessSetup) == 8 &&
                  offsetof(ProcessSetup, maxSamplesPerBlock) == 8 && offsetof(ProcessSetup, sampleRate) == 16,
              "ProcessSetup");
static_assert(sizeof(AudioBusBuffers) == 24 && offsetof(AudioBusBuffers, silenceFlags) == 8 &&
                  offsetof(AudioBusBuffers, channelBuffers32) == 16,
              "AudioBusBuffers");
// Offset 24 for inputs proves the four bytes of padding after numOutputs; six more pointers follow
// in steps of 8, up to the size of 80.
static_assert(sizeof(ProcessData) == 80 && offsetof(ProcessData, numSamples) == 8 &&
                  offsetof(ProcessData, numInputs) == 12 && offsetof(ProcessData, inputs) == 24 &&
                  offsetof(ProcessData, outputs) == 32 && offsetof(ProcessData, inputParameterChanges) == 40 &&
                  offsetof(ProcessData, outputParameterChanges) == 48 && offsetof(ProcessData, inputEvents) == 56 &&
                  offsetof(ProcessData, outputEvents) == 64 && offsetof(ProcessData, processContext) == 72,
              "ProcessData");
static_assert(sizeof(ProcessContext) == 112 && offsetof(ProcessContext, sampleRate) == 8 &&
                  offsetof(ProcessContext, projectTimeMusic) == 40 && offsetof(ProcessContext, tempo) == 72 &&
                  offsetof(ProcessContext, timeSigNumerator) == 80 && offsetof(ProcessContext, chord) == 88 &&
                  offsetof(ProcessContext, smpteOffsetSubframes) == 92 &&
                  offsetof(ProcessContext, frameRate) == 96 && offsetof(ProcessContext, samplesToNextClock) == 104,
              "ProcessContext");
static_assert(sizeof(Event) == 48 && alignof(Event) == 8 && offsetof(Event, sampleOffset) == 4 &&
                  offsetof(Event, ppqPosition) == 8 && offsetof(Event, flags) == 16 && offsetof(Event, type) == 18 &&
                  offsetof(Event, payload) == 24,
              "Event");
// The id and three texts of 256 bytes end at 772, and stepCount fills the gap to 776, already a
// multiple of 8, so the double needs no padding.
static_assert(sizeof(ParameterInfo) == 792 && alignof(ParameterInfo) == 8 && offsetof(ParameterInfo, title) == 4 &&
                  offsetof(ParameterInfo, shortTitle) == 260 && offsetof(ParameterInfo, units) == 516 &&
                  offsetof(ParameterInfo, stepCount) == 772 &&
                  offsetof(ParameterInfo, defaultNormalizedValue) == 776 && offsetof(ParameterInfo, unitId) == 784 &&
                  offsetof(ParameterInfo, flags) == 788,
              "ParameterInfo");
static_assert(sizeof(ViewRect) == 16, "ViewRect");
// The offsets above assume 8-byte pointers; a 32-bit build stops here rather than passing records
// of another shape.
static_assert(sizeof(void*) == 8, "written for 64-bit hosts");

}  // namespace vst3

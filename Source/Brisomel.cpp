// The Brisomel effect: identity, the ten parameters and their texts, block
// processing through the decoder chain and speaker-arrangement negotiation.
#include "Brisomel.h"
#include "EditorFactory.h"
#include "Identity.h"

#include <cstdio>
#include <cstring>

namespace {

// Six channels are declared each way, for the pin counts and both arrangement records, yet
// processReplacing reads only inputs 0 to 3 and writes only outputs 0 and 1.
constexpr int32_t kChannels = 6;
constexpr int32_t kArrangementType = 15;
constexpr size_t kNameField = sizeof(BrisomelProgram::name);
// Texts for the host stay within the longest fixed text, "Zoom Method" and
// its terminator, whatever the value being shown.
constexpr size_t kTextLimit = 12;

// Copies a host's name into a program's name field, cutting it to what
// the field holds rather than running past it.
void storeName(char* field, const char* name) {
    // Reads at most 19 bytes of the 20-byte field's worth: a 25-character name gives length 19 and
    // its terminator lands in field[19], the last byte; an empty name stores just the terminator.
    const size_t length = strnlen(name, kNameField - 1);
    std::memcpy(field, name, length);
    field[length] = '\0';
}

}  // namespace

// The defaults go into storedValues without passing through the engine, so the engine must start
// with matching settings of its own: a host that sends a default back is stopped by setParameter's
// comparison and never reaches it.
Brisomel::Brisomel(audioMasterCallback hostCallback)
    : AudioEffectX(hostCallback, 1, kNumParams), engine(brisomel::InputConvention::Fuma) {
    inputArrangement = nullptr;
    outputArrangement = nullptr;

    // BrisomelProgram's constructor leaves the name unset, so storeName has to fill it below
    // before anything copies it out.
    programs = new BrisomelProgram[numPrograms];

    setNumInputs(kChannels);
    setNumOutputs(kChannels);

    if (allocateArrangement(&inputArrangement, kChannels)) inputArrangement->type = kArrangementType;
    if (allocateArrangement(&outputArrangement, kChannels)) outputArrangement->type = kArrangementType;

    using brisomel::identity::kVst2UniqueId;
    // Hosts find the plug-in in saved sessions by this ID, so changing a character orphans
    // existing projects.
    setUniqueID(vst2::fourCharCode(kVst2UniqueId[0], kVst2UniqueId[1], kVst2UniqueId[2], kVst2UniqueId[3]));

    setEditor(createEditor(this));

    resume();

    canProcessReplacing(true);
    // AEffect holds plain function pointers that carry no object, hence static members that
    // recover it from effect->object.
    cEffect.setParameter = &Brisomel::setParameterDirect;
    cEffect.processReplacing = &Brisomel::processDirect;

    storeName(programs[0].name, "Default");

    for (int32_t index = 0; index < kNumParams; ++index)
        storedValues[index].store(brisomel::parameterInfo(index).defaultNormalised, std::memory_order_relaxed);
}

Brisomel::~Brisomel() {
    delete[] programs;
    deallocateArrangement(&inputArrangement);
    deallocateArrangement(&outputArrangement);
}

void Brisomel::open() {}

void Brisomel::close() {}

// Stored values and engine settings stay as they are through a suspend.
void Brisomel::suspend() {}

void Brisomel::resume() { AudioEffectX::resume(); }

void Brisomel::processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {
    if (sampleFrames <= 0 || !inputs || !outputs) return;
    const float* const w = inputs[0];
    const float* const x = inputs[1];
    const float* const y = inputs[2];
    const float* const z = inputs[3];
    float* const left = outputs[0];
    float* const right = outputs[1];
    // A missing channel ends the call before the engine runs, leaving the output buffers as they
    // were.
    if (!w || !x || !y || !z || !left || !right) return;

    const float* const channels[4] = {w, x, y, z};
    engine.process(channels, left, right, sampleFrames);
}

void Brisomel::setParameterDirect(AEffect* effect, int32_t index, float value) {
    // The untyped object pointer becomes an AudioEffect first and a Brisomel second; a direct cast
    // would skip any base-to-derived adjustment.
    if (effect && effect->object) static_cast<Brisomel*>(static_cast<AudioEffect*>(effect->object))->setParameter(index, value);
}

void Brisomel::processDirect(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames) {
    if (effect && effect->object)
        static_cast<Brisomel*>(static_cast<AudioEffect*>(effect->object))->processReplacing(inputs, outputs, sampleFrames);
}

// Expects an index already checked by setParameter. The raw value is stored before conversion, so
// a Zoom Method of 1.5 is what getParameter returns, while the engine and the displayed text keep
// the previous method. Relaxed order suffices for storedValues because each slot stands alone and
// announces no other data.
void Brisomel::applyParameter(int32_t index, float value) {
    storedValues[index].store(value, std::memory_order_relaxed);

    double setting = 0.0;
    // Zoom Method above 1 or NaN selects nothing: the method stays.
    if (brisomel::settingFromNormalised(index, value, setting)) engine.setSetting(index, setting);
}

float Brisomel::getParameter(int32_t index) {
    if (index < 0 || index >= kNumParams) return 0.0f;
    return storedValues[index].load(std::memory_order_relaxed);
}

// Takes any number; the two name methods below check curProgram before indexing with it.
void Brisomel::setProgram(int32_t program) { curProgram = program; }

void Brisomel::setProgramName(char* name) {
    if (!name || curProgram < 0 || curProgram >= numPrograms) return;
    storeName(programs[curProgram].name, name);
}

void Brisomel::getProgramName(char* name) {
    if (!name || curProgram < 0 || curProgram >= numPrograms) return;
    // Needs at most 20 bytes at the destination, since storeName bounds what the field holds.
    std::strcpy(name, programs[curProgram].name);
}

void Brisomel::getParameterLabel(int32_t index, char* label) {
    if (!label || index < 0 || index >= kNumParams) return;
    std::strcpy(label, brisomel::parameterInfo(index).vst2Label);
}

void Brisomel::getParameterDisplay(int32_t index, char* text) {
    if (!text || index < 0 || index >= kNumParams) return;
    // The text comes from the engine's setting, not the stored value, so it shows what is actually
    // in effect.
    brisomel::formatSetting(index, engine.setting(index), text, kTextLimit);
}

void Brisomel::getParameterName(int32_t index, char* text) {
    if (!text || index < 0 || index >= kNumParams) return;
    const brisomel::ParameterInfo& info = brisomel::parameterInfo(index);
    // Parameter 0 is named after the pair it selects.
    if (info.vst2Name)
        std::strcpy(text, info.vst2Name);
    else
        std::strcpy(text, info.choices[engine.setting(index) == 0.0 ? 0 : 1]);
}

bool Brisomel::getProgramNameIndexed(int32_t, int32_t index, char* text) {
    if (index != 0 || !text) return false;
    std::strcpy(text, programs[0].name);
    return true;
}

bool Brisomel::setSpeakerArrangement(VstSpeakerArrangement* proposedInput, VstSpeakerArrangement* proposedOutput) {
    // Passing the addresses of both records lets the negotiation replace the records as well as
    // edit them.
    return negotiateSpeakerArrangement(&inputArrangement, &outputArrangement, proposedInput, proposedOutput, kChannels,
                                       kArrangementType);
}

// Hands out the effect's own records, not copies; the destructor releases them, so the caller must
// not.
bool Brisomel::getSpeakerArrangement(VstSpeakerArrangement** inputRecord, VstSpeakerArrangement** outputRecord) {
    if (!inputRecord || !outputRecord) return false;
    *inputRecord = inputArrangement;
    *outputRecord = outputArrangement;
    return true;
}

bool Brisomel::getEffectName(char* name) {
    if (!name) return false;
    // The copy has no limit of its own, so the product name must fit the host's buffer.
    std::strcpy(name, brisomel::identity::kProductName);
    return true;
}

bool Brisomel::getVendorString(char* text) {
    if (!text) return false;
    std::strcpy(text, brisomel::identity::kVendor);
    return true;
}

bool Brisomel::getProductString(char* text) {
    if (!text) return false;
    std::strcpy(text, brisomel::identity::kProductName);
    return true;
}

int32_t Brisomel::getVendorVersion() { return brisomel::identity::kVst2VendorVersion; }

int32_t Brisomel::getPlugCategory() { return vst2::kCategoryEffect; }

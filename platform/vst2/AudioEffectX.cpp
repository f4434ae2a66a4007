// The extended effect base: the version-2.x opcodes, the arrangement records
// and the capability answers of an effect that handles no events.
#include "AudioEffectX.h"

#include <cstdlib>
#include <cstring>

#include "AEffEditor.h"

using namespace vst2;

namespace {

// What every effect built on this base lacks unless it says otherwise: it
// neither sends nor receives events, does not read the host's time, has no
// bypass of its own and no offline interface.
const char* const kNotSupported[] = {
    "sendVstEvents",    "sendVstMidiEvent",   "receiveVstEvents", "receiveVstMidiEvent",
    "receiveVstTimeInfo", "offline",          "midiProgramNames", "bypass",
};

size_t arrangementBytes(int32_t channels) {
    // Never smaller than the declared record, so code that indexes the eight
    // declared speakers stays inside the allocation.
    const size_t speakers = channels > 8 ? static_cast<size_t>(channels) : 8u;
    return offsetof(VstSpeakerArrangement, speakers) + speakers * sizeof(VstSpeakerProperties);
}

// Hosts pass the key's modifier bits as a float.  A value no byte holds
// (negative, too large, NaN) carries no modifiers rather than undefined
// conversion.
unsigned char modifierBits(float opt) {
    if (!(opt >= 0.0f && opt < 256.0f)) return 0;
    return static_cast<unsigned char>(opt);
}

}  // namespace

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster_, int32_t numPrograms_, int32_t numParams_)
    : AudioEffect(audioMaster_, numPrograms_, numParams_) {}

AudioEffectX::~AudioEffectX() = default;

bool AudioEffectX::getProgramNameIndexed(int32_t, int32_t, char*) { return false; }

bool AudioEffectX::canParameterBeAutomated(int32_t index) { return index >= 0 && index < numParams; }

bool AudioEffectX::setSpeakerArrangement(VstSpeakerArrangement*, VstSpeakerArrangement*) { return false; }

bool AudioEffectX::getSpeakerArrangement(VstSpeakerArrangement** pluginInput, VstSpeakerArrangement** pluginOutput) {
    if (pluginInput) *pluginInput = nullptr;
    if (pluginOutput) *pluginOutput = nullptr;
    return false;
}

bool AudioEffectX::getEffectName(char*) { return false; }

bool AudioEffectX::getVendorString(char*) { return false; }

bool AudioEffectX::getProductString(char*) { return false; }

int32_t AudioEffectX::canDo(const char* text) {
    if (!text) return 0;
    for (const char* word : kNotSupported)
        if (std::strcmp(text, word) == 0) return -1;
    return 0;
}

bool AudioEffectX::setProcessPrecision(int32_t precision) { return precision == kPrecision32; }

bool AudioEffectX::allocateArrangement(VstSpeakerArrangement** arrangement, int32_t channels) {
    if (!arrangement || channels < 0) return false;
    deallocateArrangement(arrangement);
    auto* record = static_cast<VstSpeakerArrangement*>(std::calloc(1, arrangementBytes(channels)));
    if (!record) return false;
    record->numChannels = channels;
    *arrangement = record;
    return true;
}

bool AudioEffectX::negotiateSpeakerArrangement(VstSpeakerArrangement** inputRecord,
                                               VstSpeakerArrangement** outputRecord,
                                               VstSpeakerArrangement* proposedInput,
                                               VstSpeakerArrangement* proposedOutput, int32_t maxChannels,
                                               int32_t defaultType) {
    if (!inputRecord || !outputRecord || !proposedInput || !proposedOutput) return false;
    bool accepted = true;

    // A host may hand back the records it got from getSpeakerArrangement.
    // Replacing the input record below would free an output proposal that is
    // that record, so such a proposal is copied first.
    VstSpeakerArrangement* outputCopy = nullptr;
    if (proposedOutput == *inputRecord) {
        if (!matchArrangement(&outputCopy, proposedOutput)) return false;
        proposedOutput = outputCopy;
    }

    // A negative count is as unusable as an oversized one.
    if (proposedInput->numChannels > maxChannels || proposedInput->numChannels < 0) {
        accepted = false;
        if (allocateArrangement(inputRecord, maxChannels)) (*inputRecord)->type = defaultType;
    } else {
        matchArrangement(inputRecord, proposedInput);
    }
    if (!*inputRecord) {  // out of memory: keep what we can
        deallocateArrangement(&outputCopy);
        return false;
    }

    if (proposedOutput->numChannels == (*inputRecord)->numChannels) {
        matchArrangement(outputRecord, proposedOutput);
    } else {
        matchArrangement(outputRecord, *inputRecord);
        accepted = false;
    }
    deallocateArrangement(&outputCopy);
    return accepted;
}

bool AudioEffectX::deallocateArrangement(VstSpeakerArrangement** arrangement) {
    if (!arrangement) return false;
    std::free(*arrangement);
    *arrangement = nullptr;
    return true;
}

bool AudioEffectX::matchArrangement(VstSpeakerArrangement** to, const VstSpeakerArrangement* from) {
    if (!to || !from || from->numChannels < 0) return false;
    if (*to == from) return true;  // freeing *to first would free the source
    if (!allocateArrangement(to, from->numChannels)) return false;
    (*to)->type = from->type;
    // Byte copy: a record for more than eight channels runs past the declared
    // speaker array, which indexing would not allow.
    std::memcpy(reinterpret_cast<char*>(*to) + offsetof(VstSpeakerArrangement, speakers),
                reinterpret_cast<const char*>(from) + offsetof(VstSpeakerArrangement, speakers),
                static_cast<size_t>(from->numChannels) * sizeof(VstSpeakerProperties));
    return true;
}

bool AudioEffectX::sizeWindow(int32_t width, int32_t height) {
    return callHost(kHostSizeWindow, width, height) != 0;
}

bool AudioEffectX::updateDisplay() { return callHost(kHostUpdateDisplay) != 0; }

bool AudioEffectX::ioChanged() { return callHost(kHostIOChanged) != 0; }

intptr_t AudioEffectX::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    switch (opcode) {
        case kEffGetProgramNameIndexed:
            if (!ptr) return 0;
            return getProgramNameIndexed(static_cast<int32_t>(value), index, static_cast<char*>(ptr)) ? 1 : 0;
        case kEffCanBeAutomated:
            return (index >= 0 && index < numParams && canParameterBeAutomated(index)) ? 1 : 0;
        case kEffGetPlugCategory:
            return getPlugCategory();
        case kEffSetSpeakerArrangement:
            return setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                         static_cast<VstSpeakerArrangement*>(ptr))
                       ? 1
                       : 0;
        case kEffGetSpeakerArrangement: {
            auto** input = reinterpret_cast<VstSpeakerArrangement**>(value);
            auto** output = static_cast<VstSpeakerArrangement**>(ptr);
            if (!input || !output) return 0;
            return getSpeakerArrangement(input, output) ? 1 : 0;
        }
        case kEffGetEffectName:
            if (!ptr) return 0;
            return getEffectName(static_cast<char*>(ptr)) ? 1 : 0;
        case kEffGetVendorString:
            if (!ptr) return 0;
            return getVendorString(static_cast<char*>(ptr)) ? 1 : 0;
        case kEffGetProductString:
            if (!ptr) return 0;
            return getProductString(static_cast<char*>(ptr)) ? 1 : 0;
        case kEffGetVendorVersion:
            return getVendorVersion();
        case kEffCanDo:
            return canDo(static_cast<const char*>(ptr));
        case kEffGetVstVersion:
            return kInterfaceVersion;
        case kEffEditKeyDown:
        case kEffEditKeyUp: {
            if (!editor) return 0;
            VstKeyCode key{index, static_cast<unsigned char>(value), modifierBits(opt)};
            const bool used = opcode == kEffEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key);
            return used ? 1 : 0;
        }
        case kEffSetEditKnobMode:
            if (!editor) return 0;
            return editor->setKnobMode(static_cast<int32_t>(value)) ? 1 : 0;
        case kEffSetProcessPrecision:
            return setProcessPrecision(static_cast<int32_t>(value)) ? 1 : 0;
        default:
            return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

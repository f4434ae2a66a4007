// The extended effect base: names, vendor identity, categories, speaker
// arrangements and capability questions that VST 2.x hosts ask for.
#pragma once

#include "AudioEffect.h"

class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams);
    ~AudioEffectX() override;

    virtual bool getProgramNameIndexed(int32_t category, int32_t index, char* text);
    virtual bool canParameterBeAutomated(int32_t index);

    virtual bool setSpeakerArrangement(VstSpeakerArrangement* pluginInput, VstSpeakerArrangement* pluginOutput);
    virtual bool getSpeakerArrangement(VstSpeakerArrangement** pluginInput, VstSpeakerArrangement** pluginOutput);

    virtual bool getEffectName(char* name);
    virtual bool getVendorString(char* text);
    virtual bool getProductString(char* text);
    virtual int32_t getVendorVersion() { return 0; }
    virtual int32_t getPlugCategory() { return vst2::kCategoryUnknown; }
    // 1 yes, -1 no, 0 don't know.
    virtual int32_t canDo(const char* text);
    virtual bool setProcessPrecision(int32_t precision);

    // Arrangement records are variable-length C records owned by the effect:
    // allocate replaces *arrangement by a zeroed record with room for
    // `channels` speakers; match makes *to a copy of `from`; deallocate frees
    // and clears the pointer.
    virtual bool allocateArrangement(VstSpeakerArrangement** arrangement, int32_t channels);
    virtual bool deallocateArrangement(VstSpeakerArrangement** arrangement);
    virtual bool matchArrangement(VstSpeakerArrangement** to, const VstSpeakerArrangement* from);

    // The usual answer to a host's proposal for an effect with the same
    // number of channels on both sides, at most `maxChannels`, whose records
    // are *inputRecord and *outputRecord.  An input proposal it can take is
    // copied; one it cannot (a negative or too large count) is refused and the
    // input record goes back to `maxChannels` speakers of `defaultType`.  The
    // output record copies an output proposal of the input's count, else the
    // input record.  True only when both proposals were taken as given.  A
    // proposal may be one of the effect's own records.
    bool negotiateSpeakerArrangement(VstSpeakerArrangement** inputRecord, VstSpeakerArrangement** outputRecord,
                                     VstSpeakerArrangement* proposedInput, VstSpeakerArrangement* proposedOutput,
                                     int32_t maxChannels, int32_t defaultType);

    // Messages to the host.
    bool sizeWindow(int32_t width, int32_t height);
    bool updateDisplay();
    bool ioChanged();

    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;
};

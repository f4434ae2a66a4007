// The Brisomel effect: ten parameters in and out, the decoder chain run over
// each block, and the answers to the host's speaker-arrangement proposals.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "AudioEffectX.h"
#include "DecoderEngine.h"
#include "Parameters.h"

// The parameter indices, as the effect and its editor name them.
using brisomel::kHiVerb;
using brisomel::kMode;
using brisomel::kNumParams;
using brisomel::kPattern;
using brisomel::kRearVerb;
using brisomel::kRotate;
using brisomel::kTilt;
using brisomel::kTumble;
using brisomel::kWidth;
using brisomel::kZoom;
using brisomel::kZoomMethod;

class BrisomelProgram {
public:
    BrisomelProgram() {}
    ~BrisomelProgram() {}

    char name[20];
};

class Brisomel final : public AudioEffectX {
public:
    explicit Brisomel(audioMasterCallback hostCallback);
    ~Brisomel() override;

    void open() override;
    void close() override;
    void suspend() override;
    void resume() override;
    void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) override;
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    void setProgram(int32_t program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(int32_t index, char* label) override;
    void getParameterDisplay(int32_t index, char* text) override;
    void getParameterName(int32_t index, char* text) override;
    bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
    bool setSpeakerArrangement(VstSpeakerArrangement* proposedInput, VstSpeakerArrangement* proposedOutput) override;
    bool getSpeakerArrangement(VstSpeakerArrangement** inputRecord, VstSpeakerArrangement** outputRecord) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32_t getVendorVersion() override;
    int32_t getPlugCategory() override;

protected:
    // The host's setParameter and processReplacing calls come straight here,
    // with no virtual call between: hosts make them before and for every
    // block.
    static void setParameterDirect(AEffect* effect, int32_t index, float value);
    static void processDirect(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames);
    void applyParameter(int32_t index, float value);

    BrisomelProgram* programs;
    VstSpeakerArrangement* inputArrangement;
    VstSpeakerArrangement* outputArrangement;
    // Exactly the last value the host gave for each index.
    std::atomic<float> storedValues[kNumParams];

    // The decoder and its settings: setParameter hands each converted value
    // to it, processReplacing hands it the audio (inputs 0-3, W X Y Z).
    brisomel::DecoderEngine engine;
};

// Inline: a value the host sends again costs one comparison.
inline void Brisomel::setParameter(int32_t index, float value) {
    if (index < 0 || index >= kNumParams) return;
    // The same value again maps to the same setting.
    const float last = storedValues[index].load(std::memory_order_relaxed);
    if (std::memcmp(&last, &value, sizeof value) == 0) return;
    applyParameter(index, value);
}

// The earlier, reduced Brisomel build: ten named programs, five announced
// parameters that drive nothing, speaker-arrangement negotiation, and audio
// passed through unchanged.  Its class has the full plug-in's name, so it
// lives in a namespace of its own and is only ever linked into its module.
#pragma once

#include <atomic>
#include <cstdint>

#include "AudioEffectX.h"

namespace plain {

class BrisomelProgram {
public:
    BrisomelProgram();
    ~BrisomelProgram() {}

    char name[20];
    float values[5];
};

class Brisomel : public AudioEffectX {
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
    BrisomelProgram* programs;
    VstSpeakerArrangement* inputArrangement;
    VstSpeakerArrangement* outputArrangement;
    // The input buffers of the block being processed (audio thread only).
    float* channelAddresses[6];
    // Chooses the label of parameter 3: "% Omni" when non-zero, else "Dec Type".
    int32_t labelFlag;

    // How many channels processReplacing passes through: the input
    // arrangement's count, published here so the audio thread never reads a
    // record that the host's thread may be replacing.
    std::atomic<int32_t> passThroughChannels;
};

}  // namespace plain

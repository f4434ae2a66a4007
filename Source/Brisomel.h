// The Brisomel effect: ten parameters in and out, the decoder chain run over
// each block, and the answers to the host's speaker-arrangement proposals.
#pragma once

#include <atomic>
#include <cstdint>

#include "AudioEffectX.h"
#include "Decoder.h"
#include "StereoChain.h"

enum BrisomelParameter : int32_t {
    kMode = 0,
    kWidth,
    kPattern,
    kRotate,
    kTilt,
    kTumble,
    kZoom,
    kZoomMethod,
    kRearVerb,
    kHiVerb,
    kNumParams
};

class BrisomelProgram {
public:
    BrisomelProgram() {}
    ~BrisomelProgram() {}

    char name[20];
};

// The decoder settings as the parameter side writes them.  Each is one
// atomic, so the audio thread can copy them while the host sets others.
struct BrisomelSettings {
    std::atomic<double> Rotate;
    std::atomic<double> Tilt;
    std::atomic<double> Tumble;
    std::atomic<double> Zoom;
    std::atomic<int> ZoomMethod;
    std::atomic<double> Width;
    std::atomic<double> Pattern;
    std::atomic<int> Mode;
    std::atomic<double> RearVerb;
    std::atomic<double> HiVerb;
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
    // Owned by the audio thread: processReplacing refreshes it from
    // `settings` whenever `settingsVersion` has moved on, and the chain then
    // takes its coefficients from it.
    Decoder decoder;
    BrisomelProgram* programs;
    VstSpeakerArrangement* inputArrangement;
    VstSpeakerArrangement* outputArrangement;
    std::atomic<float> storedValues[kNumParams];

    // The block processor: the decoder's chain with its coefficients kept
    // between frames, refreshed from `decoder` when the settings move.
    brisomel::StereoChain chain;

    // The crossing from the parameter side to the audio side: setParameter
    // writes a setting and then bumps the version (release); the audio thread
    // sees the bump (acquire) and copies all ten settings before its next frame.
    BrisomelSettings settings;
    std::atomic<uint32_t> settingsVersion;

    void loadDecoderSettings();
};

// The effect base: owns the AEffect record the host sees, turns the host's
// calls on it into virtual calls on the effect, and sends the effect's
// notices (automation, edit gestures) back to the host.
#pragma once

#include <cstdint>

#include "Vst2Abi.h"

class AEffEditor;
class AudioEffect;

// Defined once by each plug-in module; the exported entry calls it.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster);

namespace vst2 {
// What the exported entries do: check that a host is there, let the plug-in
// create its effect, and return the effect's record (null on failure).
AEffect* createEffectForHost(audioMasterCallback audioMaster);
}  // namespace vst2

class AudioEffect {
public:
    AudioEffect(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams);
    // Deletes the registered editor after the derived destructors have run.
    virtual ~AudioEffect();

    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // Life cycle.
    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(int32_t frames) { blockSize = frames; }

    // Audio.  Called on the host's audio thread.
    virtual void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) = 0;

    // Parameters, normalised 0..1 by convention.
    virtual void setParameter(int32_t index, float value);
    virtual float getParameter(int32_t index);
    // Sets the parameter, then tells the host so it can record automation.
    virtual void setParameterAutomated(int32_t index, float value);
    virtual void getParameterLabel(int32_t index, char* label);
    virtual void getParameterDisplay(int32_t index, char* text);
    virtual void getParameterName(int32_t index, char* text);

    // Programs.
    virtual void setProgram(int32_t program) { curProgram = program; }
    virtual int32_t getProgram() { return curProgram; }
    virtual void setProgramName(char* name);
    virtual void getProgramName(char* name);

    // Edit gestures around a run of automation, sent to the host.
    virtual bool beginEdit(int32_t index);
    virtual bool endEdit(int32_t index);

    // The base owns the editor set last and deletes it in its destructor.
    void setEditor(AEffEditor* newEditor);
    AEffEditor* getEditor() { return editor; }

    AEffect* getAeffect() { return &cEffect; }
    audioMasterCallback getAudioMaster() { return audioMaster; }
    float getSampleRate() { return sampleRate; }
    int32_t getBlockSize() { return blockSize; }

    // Declarations the host reads from the AEffect record.
    void setUniqueID(int32_t id) { cEffect.uniqueID = id; }
    void setNumInputs(int32_t inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(int32_t outputs) { cEffect.numOutputs = outputs; }
    void setInitialDelay(int32_t delay) { cEffect.initialDelay = delay; }
    void canProcessReplacing(bool state = true);

    // The host's call, already resolved to this object.
    virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

protected:
    float sampleRate;
    int32_t blockSize;
    int32_t numPrograms;
    int32_t numParams;
    int32_t curProgram;
    AEffEditor* editor;
    audioMasterCallback audioMaster;
    AEffect cEffect;

    intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);
    void setFlag(int32_t flag, bool state);

private:
    static intptr_t dispatchEntry(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt);
    static void processEntry(AEffect* e, float** inputs, float** outputs, int32_t frames);
    static void setParameterEntry(AEffect* e, int32_t index, float value);
    static float getParameterEntry(AEffect* e, int32_t index);
};

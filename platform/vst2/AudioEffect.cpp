// The effect base's side of the host contract: the AEffect record, the static
// entry points the host calls through it, and the version-2.0 opcodes.
#include "AudioEffect.h"

#include <cstring>

#include "AEffEditor.h"

using namespace vst2;

// Fills in the AEffect record so that a host limited to plain function pointers can reach a C++
// object: the function slots hold static entries, and the object field leads them back to this
// instance, where they make virtual calls. Opcodes pass through dispatchEntry, which handles
// closing itself and leaves the rest to the dispatcher, while audio and parameter calls go
// straight to their methods. Calls the other way go through callHost, which hands the host the
// same record.
AudioEffect::AudioEffect(audioMasterCallback audioMaster_, int32_t numPrograms_, int32_t numParams_)
    : sampleRate(44100.0f),
      blockSize(1024),
      numPrograms(numPrograms_),
      numParams(numParams_),
      curProgram(0),
      editor(nullptr),
      audioMaster(audioMaster_) {
    // Must come before the assignments: slots not set below, such as processDoubleReplacing, stay
    // null, and flags start with no bit set.
    std::memset(&cEffect, 0, sizeof(cEffect));
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = &AudioEffect::dispatchEntry;
    // Hosts that still use the deprecated accumulating call get the replacing
    // one: no plug-in built on this base accumulates, and a host that relies
    // on accumulation is better served by correct output than by a crash.
    cEffect.process = &AudioEffect::processEntry;
    cEffect.setParameter = &AudioEffect::setParameterEntry;
    cEffect.getParameter = &AudioEffect::getParameterEntry;
    cEffect.numPrograms = numPrograms_;
    cEffect.numParams = numParams_;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    // Stored as an AudioEffect pointer, so the entries must cast the void pointer back to exactly
    // that type, not to a derived class.
    cEffect.object = this;
    cEffect.uniqueID = fourCharCode('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = &AudioEffect::processEntry;
}

AudioEffect::~AudioEffect() {
    // The derived part of the effect is already gone here, so an editor's destructor must not use
    // it.
    delete editor;
    editor = nullptr;
}

void AudioEffect::setParameter(int32_t, float) {}

float AudioEffect::getParameter(int32_t) { return 0.0f; }

// The value is set before the host is told, so an effect that stores it at once can answer a
// getParameter call made from inside the notice.
void AudioEffect::setParameterAutomated(int32_t index, float value) {
    setParameter(index, value);
    callHost(kHostAutomate, index, 0, nullptr, value);
}

void AudioEffect::getParameterLabel(int32_t, char* label) {
    if (label) label[0] = '\0';
}

void AudioEffect::getParameterDisplay(int32_t, char* text) {
    if (text) text[0] = '\0';
}

void AudioEffect::getParameterName(int32_t, char* text) {
    if (text) text[0] = '\0';
}

void AudioEffect::setProgramName(char*) {}

void AudioEffect::getProgramName(char* name) {
    if (name) name[0] = '\0';
}

// False when the host answers 0 and also when there is no host callback, since callHost returns 0
// then.
bool AudioEffect::beginEdit(int32_t index) { return callHost(kHostBeginEdit, index) != 0; }

bool AudioEffect::endEdit(int32_t index) { return callHost(kHostEndEdit, index) != 0; }

void AudioEffect::setEditor(AEffEditor* newEditor) {
    editor = newEditor;
    setFlag(kFlagHasEditor, editor != nullptr);
}

void AudioEffect::canProcessReplacing(bool state) { setFlag(kFlagCanReplacing, state); }

// Changes only the given bit: with kFlagHasEditor (1) and kFlagCanReplacing (16) set, flags is 17,
// and removing the editor leaves 16.
void AudioEffect::setFlag(int32_t flag, bool state) {
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

intptr_t AudioEffect::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    if (!audioMaster) return 0;
    return audioMaster(&cEffect, opcode, index, value, ptr, opt);
}

intptr_t AudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    // A text opcode with no buffer, or a parameter index the effect does not
    // have, is answered 0 before the effect sees it.
    const bool validParam = index >= 0 && index < numParams;
    switch (opcode) {
        case kEffOpen:
            open();
            return 0;
        case kEffSetProgram:
            // The range is checked at full pointer width before narrowing; on a 64-bit build
            // 4294967296 would otherwise become program 0. An out-of-range request leaves the
            // current program as it was.
            if (value >= 0 && value < numPrograms) setProgram(static_cast<int32_t>(value));
            return 0;
        case kEffGetProgram:
            return curProgram;
        case kEffSetProgramName:
            if (!ptr) return 0;
            setProgramName(static_cast<char*>(ptr));
            return 1;
        case kEffGetProgramName:
            if (!ptr) return 0;
            getProgramName(static_cast<char*>(ptr));
            return 1;
        case kEffGetParamLabel:
            if (!ptr || !validParam) return 0;
            getParameterLabel(index, static_cast<char*>(ptr));
            return 1;
        case kEffGetParamDisplay:
            if (!ptr || !validParam) return 0;
            getParameterDisplay(index, static_cast<char*>(ptr));
            return 1;
        case kEffGetParamName:
            if (!ptr || !validParam) return 0;
            getParameterName(index, static_cast<char*>(ptr));
            return 1;
        case kEffSetSampleRate:
            setSampleRate(opt);
            return 0;
        case kEffSetBlockSize:
            setBlockSize(static_cast<int32_t>(value));
            return 0;
        case kEffMainsChanged:
            if (value)
                resume();
            else
                suspend();
            return 0;
        case kEffEditGetRect:
            if (!editor || !ptr) return 0;
            return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
        case kEffEditOpen:
            if (!editor) return 0;
            return editor->open(ptr) ? 1 : 0;
        case kEffEditClose:
            if (!editor) return 0;
            editor->close();
            return 1;
        case kEffEditIdle:
            if (editor) editor->idle();
            return 0;
        case kEffIdentify:
            return kIdentifyAnswer;
        // AudioEffectX passes on the opcodes it does not handle, so an opcode neither class knows
        // ends here as 0.
        default:
            return 0;
    }
}

intptr_t AudioEffect::dispatchEntry(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                    float opt) {
    AudioEffect* effect = e ? static_cast<AudioEffect*>(e->object) : nullptr;
    if (!effect) return 0;
    // Caught before the virtual dispatcher because the object ends here. close() runs first, while
    // the derived effect is still whole, and the virtual destructor then takes down all of it.
    if (opcode == kEffClose) {
        // The AEffect lives inside the effect: after this the host must not
        // touch it again.
        effect->close();
        delete effect;
        return 1;
    }
    return effect->dispatcher(opcode, index, value, ptr, opt);
}

void AudioEffect::processEntry(AEffect* e, float** inputs, float** outputs, int32_t frames) {
    AudioEffect* effect = e ? static_cast<AudioEffect*>(e->object) : nullptr;
    if (effect) effect->processReplacing(inputs, outputs, frames);
}

// Calls setParameter rather than setParameterAutomated, so a change that came from the host is not
// reported back to it as automation.
void AudioEffect::setParameterEntry(AEffect* e, int32_t index, float value) {
    AudioEffect* effect = e ? static_cast<AudioEffect*>(e->object) : nullptr;
    if (effect) effect->setParameter(index, value);
}

float AudioEffect::getParameterEntry(AEffect* e, int32_t index) {
    AudioEffect* effect = e ? static_cast<AudioEffect*>(e->object) : nullptr;
    return effect ? effect->getParameter(index) : 0.0f;
}

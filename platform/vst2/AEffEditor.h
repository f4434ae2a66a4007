// The editor base: what an effect's editor answers when the host asks for its
// size, opens it inside a parent window, idles it or forwards keys.  Concrete
// editors (the GUI kit's binding) derive from it.
#pragma once

#include <cstdint>

#include "Vst2Abi.h"

class AudioEffect;

class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect = nullptr);
    virtual ~AEffEditor();

    // Points *rect at the editor's size; false when there is no size yet.
    virtual bool getRect(ERect** rect);
    // ptr is the host's parent window (an X11 Window id on Linux).
    virtual bool open(void* ptr);
    virtual void close();
    virtual bool isOpen();
    virtual void idle();
    virtual bool onKeyDown(VstKeyCode& keyCode);
    virtual bool onKeyUp(VstKeyCode& keyCode);
    virtual bool onWheel(float distance);
    virtual bool setKnobMode(int32_t val);

    AudioEffect* getEffect();

protected:
    AudioEffect* effect;
    void* systemWindow;
};

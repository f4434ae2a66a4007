// The kit's binding to the VST 2.4 editor base: an editor whose window
// content is a CFrame, which reports control gestures to the effect.
#pragma once

#include <cstdint>

#include "AEffEditor.h"
#include "CFrame.h"

class AudioEffect;

class AEffGUIEditor : public AEffEditor, public VSTGUI::VSTGUIEditorInterface {
public:
    // Registers itself as the effect's editor.
    explicit AEffGUIEditor(AudioEffect* effect);
    // Releases a frame that is still open.
    ~AEffGUIEditor() override;

    virtual void setParameter(int32_t index, float value);
    bool getRect(ERect** rect) override;
    bool open(void* ptr) override;
    void close() override;
    bool isOpen() override;
    // The frame takes its window events and repaints, only while there is one.
    void idle() override;
    bool onKeyDown(VstKeyCode& keyCode) override;
    bool onKeyUp(VstKeyCode& keyCode) override;
    bool onWheel(float distance) override;
    // Repaints the whole frame (or the part given).
    virtual void draw(ERect* rect);

    // Gestures: passed to the effect and on to the host.
    void beginEdit(int32_t index) override;
    void endEdit(int32_t index) override;
    // The window's own timer runs idle() as the host's idle calls do.
    bool idleOnWindowTimer() override;

    VSTGUI::CFrame* getFrame() const { return frame; }

protected:
    ERect rect;
    VSTGUI::CFrame* frame;
};

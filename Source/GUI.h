// MyEditor: the VST 2.4 binding of Brisomel's editor.  The panels, controls
// and value labels are the format-neutral EditorPanels; MyEditor is their
// EditController over the effect (values, display texts, automation and
// gestures go to the effect and on to the host) and the AEffGUIEditor the
// host opens, idles and closes.  600 × 600 pixels.
#pragma once

#include <cstdint>

#include "EditController.h"
#include "EditorFactory.h"
#include "EditorPanels.h"
#include "aeffguieditor.h"
#include "vstgui.h"

class AudioEffect;

class MyEditor : public AEffGUIEditor, private brisomel::EditController {
public:
    explicit MyEditor(AudioEffect* effect);
    ~MyEditor() override;

    // Builds the window content inside the host's window (an X11 window id,
    // a Windows HWND).  False, with nothing left behind, when no window can
    // be made: no parent, no X connection, a parent that is no window, a
    // refused window.
    bool open(void* ptr) override;
    // The same content with no window at all, drawn into an image (tests, tools).
    bool openOffscreen();
    void close() override;
    // Follows values the host changed since the last tick, then repaints.
    void idle() override;
    // Shows a value on its control and label (the echo path); tells the host nothing.
    void setParameter(int32_t index, float value) override;
    // Asks the effect for the text and puts it on the value label of the index.
    void getParameterDisplay(int32_t index, char* text);

    // Gestures go through the same path as the panels' edits.
    void beginEdit(int32_t index) override;
    void endEdit(int32_t index) override;

    // Read-only views for tests and tools: the tables and the bitmaps' owners.
    VSTGUI::CControl* getControl(int32_t index) const { return inRange(index) ? panels.control(index) : nullptr; }
    VSTGUI::CTextLabel* getValueLabel(int32_t index) const {
        return inRange(index) ? panels.valueLabel(index) : nullptr;
    }

    // The listener of every control: the panels, which pass changes on to the effect.
    VSTGUI::CControlListener* getListener() { return &panels; }

private:
    bool build(void* parent);
    static bool inRange(int32_t index) { return index >= 0 && index < brisomel::kNumParams; }

    // brisomel::EditController, over the effect.
    void performEdit(int32_t index, float normalised) override;
    void displayText(int32_t index, float normalised, char* text, size_t size) override;
    float value(int32_t index) override;

    brisomel::EditorPanels panels;
    char parameterText[64];
};

// What the editor's panels need of whoever drives them: the VST 2.4 effect
// (MyEditor), or the newer formats' editor, which turns these calls into
// settings in real units for its format (PluginEditor, SettingsController).
// The panels know nothing else of their format.
//
// Values are the controls' normalised values, 0..1, for every parameter
// (a choice of N: index / (N - 1)).  Every call comes on the UI thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brisomel {

class EditController {
public:
    virtual ~EditController() = default;
    // A user gesture on one control: begin, any number of changes, end.
    virtual void beginEdit(int32_t index) = 0;
    // A change the user made: store it and tell the host.
    virtual void performEdit(int32_t index, float normalised) = 0;
    virtual void endEdit(int32_t index) = 0;
    // The format's display text for the parameter at that value, with its
    // terminator, in at most `size` bytes.
    virtual void displayText(int32_t index, float normalised, char* text, size_t size) = 0;
    // The current value, read at idle to follow the host.
    virtual float value(int32_t index) = 0;
};

}  // namespace brisomel

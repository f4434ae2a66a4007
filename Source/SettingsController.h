// What the newer formats' editor (PluginEditor) needs of the format that
// hosts it: the settings in real units, as the parameter table has them.
// The editor converts between its controls and these settings itself, in
// one place, so every newer format shows and sends the same values.  Every
// call comes on the UI thread.
#pragma once

#include <cstdint>

namespace brisomel {

class SettingsController {
public:
    virtual ~SettingsController() = default;
    // A user gesture on one control: begin, any number of edits, end.
    virtual void beginEdit(int32_t index) = 0;
    // A change the user made, a setting the table's rows accept (in range, a
    // choice's index): store it and tell the host.
    virtual void edit(int32_t index, double setting) = 0;
    virtual void endEdit(int32_t index) = 0;
    // The current setting, read at idle to follow the host.
    virtual double setting(int32_t index) = 0;
};

}  // namespace brisomel

// The LV2 UI: the shared editor (PluginEditor) inside the host's X11 window.
// It is the editor's SettingsController: a user's change goes to the host as
// a write to the control port, in real units; port_event keeps the values
// the editor reads at idle, so a host's change shows on the next idle call.
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "Lv2Layout.h"
#include "Parameters.h"
#include "PluginEditor.h"
#include "SettingsController.h"

namespace brisomel::lv2 {
namespace {

struct HostFeatures {
    void* parent = nullptr;
    const LV2UI_Resize* resize = nullptr;
    const LV2UI_Touch* touch = nullptr;
    double scale = 0;  // ui:scaleFactor; 0 when the host gives none (the desktop's scale applies)
};

HostFeatures readFeatures(const LV2_Feature* const* features) {
    HostFeatures h;
    const LV2_URID_Map* map = nullptr;
    const LV2_Options_Option* options = nullptr;
    // Accepts a null array as well as one that ends with a null entry.
    for (const LV2_Feature* const* f = features; f && *f; ++f) {
        const char* uri = (*f)->URI;
        if (!uri) continue;
        if (std::strcmp(uri, LV2_UI__parent) == 0) h.parent = (*f)->data;
        else if (std::strcmp(uri, LV2_UI__resize) == 0) h.resize = static_cast<const LV2UI_Resize*>((*f)->data);
        else if (std::strcmp(uri, LV2_UI__touch) == 0) h.touch = static_cast<const LV2UI_Touch*>((*f)->data);
        else if (std::strcmp(uri, LV2_URID__map) == 0) map = static_cast<const LV2_URID_Map*>((*f)->data);
        else if (std::strcmp(uri, LV2_OPTIONS__options) == 0) options = static_cast<const LV2_Options_Option*>((*f)->data);
    }
    // The options are decoded only after the loop, because the host may list them before the URID
    // map needed to read them.
    if (map && options) {
        const LV2_URID scaleFactor = map->map(map->handle, LV2_UI__scaleFactor);
        const LV2_URID atomFloat = map->map(map->handle, LV2_ATOM__Float);
        const LV2_URID atomDouble = map->map(map->handle, LV2_ATOM__Double);
        // The array ends with an entry whose key is 0 and whose value is null.
        for (const LV2_Options_Option* o = options; o->key != 0 || o->value != nullptr; ++o) {
            if (o->key != scaleFactor || !o->value) continue;
            // The value is read only when both type and size agree, so a scale of some other type
            // is passed over.
            if (o->type == atomFloat && o->size == sizeof(float))
                h.scale = static_cast<double>(*static_cast<const float*>(o->value));
            else if (o->type == atomDouble && o->size == sizeof(double))
                h.scale = *static_cast<const double*>(o->value);
        }
    }
    return h;
}

class Ui : public SettingsController {
public:
    Ui(LV2UI_Write_Function write, LV2UI_Controller controller, const HostFeatures& host)
        : write_(write), controller_(controller), host_(host), editor_(*this) {
        for (int32_t i = 0; i < kNumEngineParams; ++i) settings_[i] = parameterInfo(i).defaultValue;
    }

    bool open(LV2UI_Widget* widget) {
        // The scale goes in before the window opens, and the size is read for the host afterwards.
        editor_.setScale(host_.scale);
        if (!editor_.open(reinterpret_cast<uintptr_t>(host_.parent))) return false;
        *widget = reinterpret_cast<LV2UI_Widget>(static_cast<uintptr_t>(editor_.frame()->getPlatformWindowId()));
        if (host_.resize) host_.resize->ui_resize(host_.resize->handle, editor_.width(), editor_.height());
        return true;
    }

    // A port's value, read as the plug-in reads it (NaN keeps what it had,
    // anything else held to the range), so the editor shows what it decodes.
    void portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
        if (format != 0 || size != sizeof(float) || !buffer || !isControlPort(port)) return;
        float value = 0.0f;
        std::memcpy(&value, buffer, sizeof value);
        const int32_t index = parameterOfPort(port);
        settingFromPort(index, static_cast<double>(value), settings_[index]);
    }

    // The host's idle call: window events, then what the host changed.  A
    // non-zero answer asks the host to close the UI.
    int idle() {
        if (!editor_.isOpen()) return 1;
        editor_.idle();
        return 0;
    }

    // SettingsController
    void beginEdit(int32_t index) override { touch(index, true); }
    void endEdit(int32_t index) override { touch(index, false); }

    // The port carries a float: the setting shown is the one the port holds.
    void edit(int32_t index, double setting) override {
        if (!isParameterIndex(index)) return;
        const float value = static_cast<float>(portFromSetting(index, setting));
        settings_[index] = portFromSetting(index, static_cast<double>(value));
        write_(controller_, controlPort(index), sizeof value, 0, &value);
    }

    double setting(int32_t index) override { return isParameterIndex(index) ? settings_[index] : 0.0; }

private:
    void touch(int32_t index, bool grabbed) {
        // Touch tells the host when a control is grabbed and let go; the host knows it by port
        // number, not by parameter index.
        if (host_.touch && isParameterIndex(index)) host_.touch->touch(host_.touch->handle, controlPort(index), grabbed);
    }

    LV2UI_Write_Function write_;
    LV2UI_Controller controller_;
    HostFeatures host_;
    double settings_[kNumEngineParams];  // the control ports in real units, as the host last told
    // Declared last, so it is built after the members its callbacks use and destroyed before them.
    PluginEditor editor_;
};

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
    if (!pluginUri || std::strcmp(pluginUri, kPluginUri) != 0 || !write || !widget) return nullptr;
    const HostFeatures host = readFeatures(features);
    if (!host.parent) return nullptr;  // an X11 UI needs the host's window
    // A failed allocation gives null, which is returned to the host as a failed instantiation
    // instead of an exception crossing the C interface.
    Ui* ui = new (std::nothrow) Ui(write, controller, host);
    if (ui && !ui->open(widget)) {
        delete ui;
        return nullptr;
    }
    return ui;
}

void cleanup(LV2UI_Handle handle) { delete static_cast<Ui*>(handle); }

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    static_cast<Ui*>(handle)->portEvent(port, size, format, buffer);
}

int idle(LV2UI_Handle handle) { return static_cast<Ui*>(handle)->idle(); }

const LV2UI_Idle_Interface kIdle = {idle};

const void* extensionData(const char* uri) {
    if (uri && std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdle;
    return nullptr;
}

// The entries are matched by position, so their order must stay that of LV2UI_Descriptor.
const LV2UI_Descriptor kDescriptor = {kUiUri, instantiate, cleanup, portEvent, extensionData};

}  // namespace
}  // namespace brisomel::lv2

// Hosts count the index up until they get null, so the bundle offers exactly one UI.
LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &brisomel::lv2::kDescriptor : nullptr;
}

// A small module that carries the editor, for the test that copies it into
// the layouts of an LV2 bundle, a CLAP module's folder and a VST 3 bundle:
// where does the editor, loaded from there, look for its images, and did it
// find them?
#include <cstring>
#include <string>

#include "PluginEditor.h"

namespace {

class FixedValues : public brisomel::SettingsController {
public:
    void beginEdit(int32_t) override {}
    void edit(int32_t, double) override {}
    void endEdit(int32_t) override {}
    double setting(int32_t index) override { return brisomel::parameterInfo(index).defaultValue; }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void brisomel_probe_image_folder(char* text, size_t size) {
    const std::string folder = brisomel::PluginEditor::imageFolder();
    std::strncpy(text, folder.c_str(), size - 1);
    text[size - 1] = '\0';
}

// The width the Rotate knob's strip reports at a scale (0 when it did not load).
extern "C" __attribute__((visibility("default"))) double brisomel_probe_strip_width(double scale) {
    FixedValues values;
    brisomel::PluginEditor editor(values);
    editor.setScale(scale);
    if (!editor.openOffscreen()) return -1;
    VSTGUI::CBitmap* strip = editor.panels().control(brisomel::kRotate)->getBackground();
    const double width = strip ? strip->getWidth() * strip->getScale() : -1;
    editor.close();
    return width;
}

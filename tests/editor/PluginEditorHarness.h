// A stand-in for a format's adapter: an EditController that keeps the
// eleven normalised values, records every call the editor makes, and writes
// the display text from the parameter table, as the newer formats do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "EditController.h"
#include "Parameters.h"
#include "PluginEditor.h"

namespace editortest {

struct EditCall {
    std::string kind;  // "begin", "perform", "end"
    int32_t index;
    float value;
    bool operator==(const EditCall& o) const { return kind == o.kind && index == o.index && value == o.value; }
};

class RecordingController : public brisomel::EditController {
public:
    RecordingController() {
        for (int32_t i = 0; i < brisomel::kNumEngineParams; ++i) values[i] = brisomel::parameterInfo(i).defaultNormalised;
    }
    void beginEdit(int32_t index) override { calls.push_back({"begin", index, 0.0f}); }
    void performEdit(int32_t index, float normalised) override {
        calls.push_back({"perform", index, normalised});
        if (index >= 0 && index < brisomel::kNumEngineParams) values[index] = normalised;
    }
    void endEdit(int32_t index) override { calls.push_back({"end", index, 0.0f}); }
    void displayText(int32_t index, float normalised, char* text, size_t size) override {
        double setting = 0;
        if (size) text[0] = '\0';
        if (brisomel::settingFromNormalised(index, normalised, setting))
            brisomel::formatSetting(index, setting, text, size);
    }
    float value(int32_t index) override {
        ++valueReads;
        return index >= 0 && index < brisomel::kNumEngineParams ? values[index] : 0.0f;
    }
    // The host changes a value (automation, its own controls).
    void hostSets(int32_t index, float value) { values[index] = value; }

    float values[brisomel::kNumEngineParams];
    std::vector<EditCall> calls;
    uint64_t valueReads = 0;
};

// The committed pictures of the editor at the defaults (reference/), by scale.
struct ReferencePicture {
    double scale;
    const char* file;
};
inline constexpr ReferencePicture kReferencePictures[] = {
    {1.0, "plugin-editor-default.png"}, {1.5, "plugin-editor-scale1.5.png"}, {2.0, "plugin-editor-scale2.png"}};

// A PluginEditor over a recording controller.
class PluginEditorUnderTest {
public:
    PluginEditorUnderTest() = default;
    ~PluginEditorUnderTest() { editor.close(); }
    PluginEditorUnderTest(const PluginEditorUnderTest&) = delete;
    PluginEditorUnderTest& operator=(const PluginEditorUnderTest&) = delete;

    VSTGUI::CFrame* frame() const { return editor.frame(); }
    std::string label(int32_t index) {
        VSTGUI::CTextLabel* l = editor.panels().valueLabel(index);
        return l ? l->getText() : std::string("<none>");
    }
    // A press and release at a point in device pixels, as the window reports it.
    void clickDevice(double x, double y, int32_t buttons = VSTGUI::kLButton) const {
        VSTGUI::CPoint where = frame()->fromDevice(VSTGUI::CPoint(x, y));
        frame()->onMouseDown(where, VSTGUI::CButtonState(buttons));
        frame()->onMouseUp(where, VSTGUI::CButtonState(buttons));
    }

    RecordingController controller;
    brisomel::PluginEditor editor{controller};
};

}  // namespace editortest

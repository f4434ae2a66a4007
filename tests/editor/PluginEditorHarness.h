// A stand-in for a format's adapter: a SettingsController that keeps the
// eleven settings in real units and records every call the editor makes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Parameters.h"
#include "PluginEditor.h"
#include "SettingsController.h"

namespace editortest {

struct EditCall {
    std::string kind;  // "begin", "edit", "end"
    int32_t index;
    double setting;
    bool operator==(const EditCall& o) const { return kind == o.kind && index == o.index && setting == o.setting; }
};

class RecordingController : public brisomel::SettingsController {
public:
    RecordingController() {
        for (int32_t i = 0; i < brisomel::kNumEngineParams; ++i) values[i] = brisomel::parameterInfo(i).defaultValue;
    }
    void beginEdit(int32_t index) override { calls.push_back({"begin", index, 0.0}); }
    void edit(int32_t index, double setting) override {
        calls.push_back({"edit", index, setting});
        if (index >= 0 && index < brisomel::kNumEngineParams) values[index] = setting;
    }
    void endEdit(int32_t index) override { calls.push_back({"end", index, 0.0}); }
    double setting(int32_t index) override {
        ++valueReads;
        return index >= 0 && index < brisomel::kNumEngineParams ? values[index] : 0.0;
    }
    // The host changes a setting (automation, its own controls).
    void hostSets(int32_t index, double setting) { values[index] = setting; }

    double values[brisomel::kNumEngineParams];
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

    // A press, a move half-way, a move to the end and a release, in view units.
    void drag(double x, double y, double toX, double toY) const {
        VSTGUI::CPoint from(x, y), middle((x + toX) / 2, (y + toY) / 2), to(toX, toY);
        frame()->onMouseDown(from, VSTGUI::CButtonState(VSTGUI::kLButton));
        frame()->onMouseMoved(middle, VSTGUI::CButtonState(VSTGUI::kLButton));
        frame()->onMouseMoved(to, VSTGUI::CButtonState(VSTGUI::kLButton));
        frame()->onMouseUp(to, VSTGUI::CButtonState(VSTGUI::kLButton));
    }

    RecordingController controller;
    brisomel::PluginEditor editor{controller};
};

}  // namespace editortest

// An effect and its editor built into the test itself, with a host callback
// that records what the effect tells the host, and the built film strips.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Brisomel.h"
#include "CBitmap.h"
#include "GUI.h"

namespace editortest {

struct HostCall {
    int32_t opcode;
    int32_t index;
    float opt;
};

inline std::vector<HostCall>& hostCalls() {
    static std::vector<HostCall> calls;
    return calls;
}

inline intptr_t recordingHost(AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float opt) {
    if (opcode == vst2::kHostVersion) return 2400;
    hostCalls().push_back(HostCall{opcode, index, opt});
    return opcode == vst2::kHostBeginEdit || opcode == vst2::kHostEndEdit ? 1 : 0;
}

// The calls other than the host's housekeeping: automate, begin and end edit.
inline std::vector<HostCall> editCalls() {
    std::vector<HostCall> out;
    for (const HostCall& c : hostCalls())
        if (c.opcode == vst2::kHostAutomate || c.opcode == vst2::kHostBeginEdit || c.opcode == vst2::kHostEndEdit)
            out.push_back(c);
    return out;
}

// An effect whose editor reads the bundle's strips (or another folder).
class EditorUnderTest {
public:
    explicit EditorUnderTest(const std::string& resources = BRISOMEL_RESOURCES_DIR) {
        VSTGUI::setResourceDirectory(resources);
        hostCalls().clear();
        effect = new Brisomel(&recordingHost);
        editor = static_cast<MyEditor*>(effect->getEditor());
    }
    ~EditorUnderTest() {
        delete effect;
        VSTGUI::setResourceDirectory("");
    }
    EditorUnderTest(const EditorUnderTest&) = delete;
    EditorUnderTest& operator=(const EditorUnderTest&) = delete;

    VSTGUI::CFrame* frame() const { return editor->getFrame(); }

    std::string label(int32_t index) const {
        VSTGUI::CTextLabel* l = editor->getValueLabel(index);
        return l ? l->getText() : std::string("<none>");
    }
    std::string display(int32_t index) const {
        char text[64] = {};
        effect->getParameterDisplay(index, text);
        return text;
    }

    void click(double x, double y, int32_t buttons = VSTGUI::kLButton) const {
        VSTGUI::CPoint where(x, y);
        frame()->onMouseDown(where, VSTGUI::CButtonState(buttons));
        VSTGUI::CPoint up(x, y);
        frame()->onMouseUp(up, VSTGUI::CButtonState(buttons & ~VSTGUI::kDoubleClick));
    }
    void drag(double x, double y, double toX, double toY, int32_t buttons = VSTGUI::kLButton) const {
        VSTGUI::CPoint where(x, y);
        frame()->onMouseDown(where, VSTGUI::CButtonState(buttons));
        VSTGUI::CPoint middle((x + toX) / 2, (y + toY) / 2);
        frame()->onMouseMoved(middle, VSTGUI::CButtonState(buttons));
        VSTGUI::CPoint to(toX, toY);
        frame()->onMouseMoved(to, VSTGUI::CButtonState(buttons));
        frame()->onMouseUp(to, VSTGUI::CButtonState(buttons));
    }

    Brisomel* effect;
    MyEditor* editor;
};

// How many file descriptors the process has open (an X connection is one).
inline size_t openDescriptors() {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

// Every view of the frame that is a text label showing `text`.
inline std::vector<VSTGUI::CTextLabel*> labelsWithText(VSTGUI::CFrame* frame, const std::string& text) {
    std::vector<VSTGUI::CTextLabel*> out;
    for (int32_t i = 0; i < frame->getNbViews(); ++i)
        if (auto* label = dynamic_cast<VSTGUI::CTextLabel*>(frame->getView(i)))
            if (label->getText() == text) out.push_back(label);
    return out;
}

}  // namespace editortest

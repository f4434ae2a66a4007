// The GUI kit on its own: film-strip frame mapping, geometry, value clamping,
// reference counting, label drawing, strips from images or drawn, fonts, and
// the frame's event routing with the gesture reports it sends to its editor.
#include <gtest/gtest.h>

#include <cairo.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "vstgui.h"

using namespace VSTGUI;

namespace {

// Writes a strip of `frames` frames of w × h, frame k filled with grey level 10 × k.
// Each test process writes its own file: ctest runs the tests of this
// program side by side, and a strip half written by another would not load.
std::string writeStrip(const std::string& name, int w, int h, int frames) {
    // The returned path is complete, so CBitmap::fromFile() can take it as it is. A test that
    // loads by resource name has to cut the directory off first.
    const std::string path = std::string(BRISOMEL_TEST_OUTPUT_DIR) + "/" + std::to_string(getpid()) + "-" + name;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h * frames);
    cairo_t* cr = cairo_create(s);
    for (int k = 0; k < frames; ++k) {
        // Cairo takes colours from 0 to 1, so the grey level is divided by 255 and comes back as
        // the same byte: frame 3 is 30/255 and reads as 0x1E1E1E. Levels stay in range up to frame
        // 25.
        cairo_set_source_rgb(cr, 10 * k / 255.0, 10 * k / 255.0, 10 * k / 255.0);
        cairo_rectangle(cr, 0, k * h, w, h);
        cairo_fill(cr);
    }
    // Destroying the context only drops its reference to the surface, which lives on for the PNG
    // to be written and is released after that.
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
    return path;
}

// One recorded callback. The value is filled in for "change" and "modifier" and is 0 for the rest.
// The tag is the control's own, except for "begin" and "end", where it is the index the frame
// passes to its editor.
struct Event {
    std::string what;
    int32_t tag;
    float value;
};

// Records listener and editor callbacks in one stream, in order.
class Recorder : public CControlListener, public VSTGUIEditorInterface {
public:
    void valueChanged(CControl* c) override { events.push_back({"change", c->getTag(), c->getValue()}); }
    int32_t controlModifierClicked(CControl* c, CButtonState b) override {
        // With the flag off the base class answers, and its 0 leaves the click to the control.
        // Returning 1 claims the click, so the control starts no gesture.
        if (!takeModifierClicks) return CControlListener::controlModifierClicked(c, b);
        events.push_back({"modifier", c->getTag(), c->getValue()});
        return 1;
    }
    // The "listener-" prefix keeps the control's listener apart from the frame's editor interface,
    // since both report the start and end of a gesture into the same list.
    void controlBeginEdit(CControl* c) override { events.push_back({"listener-begin", c->getTag(), 0}); }
    void controlEndEdit(CControl* c) override { events.push_back({"listener-end", c->getTag(), 0}); }
    // The tag is read at the moment of the call, so this event holds the old tag and "tag-did" the
    // new one.
    void controlTagWillChange(CControl* c) override { events.push_back({"tag-will", c->getTag(), 0}); }
    void controlTagDidChange(CControl* c) override { events.push_back({"tag-did", c->getTag(), 0}); }
    void beginEdit(int32_t index) override { events.push_back({"begin", index, 0}); }
    void endEdit(int32_t index) override { events.push_back({"end", index, 0}); }

    // Drops tags and values so that a test can compare the order of callbacks in one expression.
    // Details are then read from events by position.
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const Event& e : events) out.push_back(e.what);
        return out;
    }
    std::vector<Event> events;
    bool takeModifierClicks = false;
};

// A listener that only does what the kit's defaults do for the others.
class ChangeOnly : public CControlListener {
public:
    void valueChanged(CControl*) override { ++changes; }
    int changes = 0;
};

// The mouse helpers go through the frame and not to a control, so hit testing and mouse capture
// are exercised as well. Coordinates are in the frame's units.
void press(CFrame* f, double x, double y, int32_t buttons = kLButton) {
    CPoint p(x, y);
    f->onMouseDown(p, CButtonState(buttons));
}
void move(CFrame* f, double x, double y, int32_t buttons = kLButton) {
    CPoint p(x, y);
    f->onMouseMoved(p, CButtonState(buttons));
}
void release(CFrame* f, double x, double y, int32_t buttons = kLButton) {
    CPoint p(x, y);
    f->onMouseUp(p, CButtonState(buttons));
}

}  // namespace

// ---- film strip

TEST(FilmStrip, KnobFramesRoundDown) {
    // A knob's frame is the value times the last frame number, rounded down: 0.999 × 100 = 99.9
    // gives 99, so frame 100 shows only at the full value. 0.015625 is 1/64, exact as a float, and
    // gives 1.5625, so frame 1.
    const FilmStrip strip(60, 60, 101);
    struct Case {
        float value;
        int32_t frame;
    } cases[] = {
        {0.0f, 0}, {0.004f, 0}, {0.015625f, 1}, {0.25f, 25}, {0.5f, 50}, {0.75f, 75}, {0.999f, 99}, {1.0f, 100},
        // The float nearest 0.01 lies just below it, and 0.53f below 0.53.
        {0.01f, 0}, {0.53f, 52}, {0.0100001f, 1},
        {-0.5f, 0}, {1.5f, 100}, {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 100},
    };
    for (const Case& c : cases) EXPECT_EQ(strip.knobFrame(c.value), c.frame) << c.value;
}

TEST(FilmStrip, SwitchFramesRoundToTheNearestPosition) {
    // A switch rounds to the nearest position, with halves going up. With four frames the value is
    // multiplied by 3: 0.16 gives 0.48 and frame 0, 0.17 gives 0.51 and frame 1, 0.5 gives 1.5 and
    // frame 2.
    const FilmStrip four(60, 60, 4);
    struct Case {
        float value;
        int32_t frame;
    } cases[] = {
        {0.0f, 0}, {0.16f, 0}, {0.17f, 1}, {1.0f / 3, 1}, {0.5f, 2}, {2.0f / 3, 2}, {0.84f, 3}, {1.0f, 3}, {7.0f, 3},
        {-1.0f, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(four.switchFrame(c.value), c.frame) << c.value;
    const FilmStrip two(60, 60, 2);
    EXPECT_EQ(two.switchFrame(0.49f), 0);
    EXPECT_EQ(two.switchFrame(0.5f), 1);
}

TEST(FilmStrip, FramesSitOneBelowTheOther) {
    // The frame height comes from the image: 6060 / 101 = 60. Frame k then starts at 60 × k, and a
    // number past the end, such as 500, is held at the last frame, 100.
    const FilmStrip strip = FilmStrip::fromImage(60, 6060, 101);
    EXPECT_DOUBLE_EQ(strip.frameHeight, 60);
    EXPECT_DOUBLE_EQ(strip.totalHeight(), 6060);
    EXPECT_EQ(strip.frameRect(0), CRect(0, 0, 60, 60));
    EXPECT_EQ(strip.frameRect(50), CRect(0, 3000, 60, 3060));
    EXPECT_EQ(strip.frameRect(100), CRect(0, 6000, 60, 6060));
    EXPECT_EQ(strip.frameRect(500), CRect(0, 6000, 60, 6060));
    // An image that did not load, or no frames at all, maps everything to frame 0.
    const FilmStrip empty = FilmStrip::fromImage(0, 0, 101);
    // The frame count still applies to an image of no size, so 0.75 maps to frame 75, but the
    // rectangle of that frame is empty and there is nothing to copy from it.
    EXPECT_EQ(empty.knobFrame(0.75f), 75);
    EXPECT_EQ(empty.frameRect(75), CRect(0, 0, 0, 0));
    const FilmStrip none = FilmStrip::fromImage(60, 600, 0);
    // With no frames there is no last frame to scale by, and both mappings have to answer 0 and
    // not a negative number.
    EXPECT_EQ(none.knobFrame(0.7f), 0);
    EXPECT_EQ(none.switchFrame(1.0f), 0);
}

// ---- geometry and colours

TEST(Geometry, RectanglesFromSizeAndOffset) {
    CRect r(0, 0, 60, 15);
    r.offset(50, 112);
    EXPECT_EQ(r, CRect(50, 112, 110, 127));
    EXPECT_DOUBLE_EQ(r.getWidth(), 60);
    EXPECT_DOUBLE_EQ(r.getHeight(), 15);
    // The left and top edges belong to a rectangle, the right and bottom ones do not. Views placed
    // side by side therefore never both claim a point on their common edge.
    EXPECT_TRUE(r.pointInside(CPoint(50, 112)));
    EXPECT_FALSE(r.pointInside(CPoint(110, 112)));
    EXPECT_TRUE(CRect(0, 0, 0, 60).isEmpty());
    // An empty rectangle adds nothing to a union. If the default one counted as the point (0, 0),
    // the result would start there and not at (5, 10).
    CRect u;
    u.unite(CRect(10, 10, 20, 20)).unite(CRect(5, 15, 8, 40));
    EXPECT_EQ(u, CRect(5, 10, 20, 40));
    EXPECT_EQ(kWhiteCColor, CColor(255, 255, 255, 255));
    EXPECT_EQ(kBlackCColor, CColor(0, 0, 0, 255));
}

TEST(Fonts, ArialAtFourteenElevenAndNinePoints) {
    EXPECT_EQ(kNormalFontBig->getName(), "Arial");
    EXPECT_EQ(kNormalFontSmall->getName(), "Arial");
    EXPECT_EQ(kNormalFontVerySmall->getName(), "Arial");
    EXPECT_DOUBLE_EQ(kNormalFontBig->getSize(), 14);
    EXPECT_DOUBLE_EQ(kNormalFontSmall->getSize(), 11);
    EXPECT_DOUBLE_EQ(kNormalFontVerySmall->getSize(), 9);
    // Without Arial installed, fontconfig's metric-compatible stand-in draws it.
    const std::string family = kNormalFontSmall->getResolvedFamily();
    EXPECT_TRUE(family == "Arial" || family == "Liberation Sans") << family;
}

// ---- controls

TEST(Controls, SetValueClampsAndNeverCallsTheListener) {
    ChangeOnly listener;
    // A new control starts with one reference, held by its creator. No frame takes this one over,
    // so the test has to forget() it itself. Clamping needs no strip, hence the null bitmap.
    auto* knob = new CAnimKnob(CRect(0, 0, 60, 60), &listener, 3, 101, 60, nullptr);
    EXPECT_EQ(knob->getTag(), 3);
    EXPECT_EQ(knob->getDefaultValue(), 0.5f);
    struct Case {
        float in, out;
    } cases[] = {{0.25f, 0.25f}, {-3, 0}, {1.0001f, 1}, {std::numeric_limits<float>::quiet_NaN(), 0}, {1, 1}, {0, 0}};
    for (const Case& c : cases) {
        knob->setValue(c.in);
        EXPECT_EQ(knob->getValue(), c.out) << c.in;
    }
    // Setting a value from code is silent, so an owner that pushes a value into a control does not
    // get it back as if the user had changed it.
    EXPECT_EQ(listener.changes, 0);
    auto* sw = new CHorizontalSwitch(CRect(0, 0, 60, 60), &listener, 0, 2, 60, 2, nullptr);
    EXPECT_EQ(sw->getDefaultValue(), 0.0f);
    knob->forget();
    sw->forget();
}

TEST(Controls, TagChangesAreAnnounced) {
    Recorder r;
    auto* knob = new CAnimKnob(CRect(0, 0, 60, 60), &r, 3, 101, 60, nullptr);
    knob->setTag(7);
    // The count is asserted and not just expected, because the next lines index into the list and
    // would read past its end if a callback were absent.
    ASSERT_EQ(r.kinds(), (std::vector<std::string>{"tag-will", "tag-did"}));
    EXPECT_EQ(r.events[0].tag, 3);
    EXPECT_EQ(r.events[1].tag, 7);
    knob->forget();
}

TEST(Controls, DefaultListenerCallbacksDoNothingAndLeaveTheClickToTheControl) {
    ChangeOnly listener;
    CControl* probe = nullptr;
    // The control passed here is null, so this also holds the default callbacks to not touching
    // their argument. The 0 means the click was not taken.
    EXPECT_EQ(listener.controlModifierClicked(probe, CButtonState(kLButton | kShift)), 0);
    listener.controlBeginEdit(probe);
    listener.controlEndEdit(probe);
    listener.controlTagWillChange(probe);
    listener.controlTagDidChange(probe);
    EXPECT_EQ(listener.changes, 0);
}

// ---- reference counting and bitmaps

TEST(References, AddViewAndABitmapEachTakeOne) {
    CBitmap* strip = CBitmap::fromFile(writeStrip("refs.png", 20, 10, 3));
    ASSERT_TRUE(strip->isLoaded());
    EXPECT_EQ(strip->getNbReference(), 1);
    Recorder r;
    CFrame* frame = new CFrame(CRect(0, 0, 100, 100), nullptr, &r);
    // The knob takes its own reference to the strip: one for the creator and one for the knob make
    // 2.
    auto* knob = new CAnimKnob(CRect(0, 0, 20, 10), &r, 0, 3, 10, strip);
    EXPECT_EQ(strip->getNbReference(), 2);
    EXPECT_EQ(knob->getNbReference(), 1);
    EXPECT_TRUE(frame->addView(knob));
    // Adding the same view twice is refused and takes no second reference. A count raised here
    // would never be given back, since the frame releases the view once.
    EXPECT_FALSE(frame->addView(knob));
    EXPECT_EQ(knob->getNbReference(), 2);
    // From here the frame alone keeps the knob, and the knob alone keeps the strip. Both pointers
    // stay usable only because of that chain.
    knob->forget();
    strip->forget();
    EXPECT_EQ(strip->getNbReference(), 1);
    EXPECT_EQ(frame->getNbViews(), 1);
    // Closing the frame releases the knob, and the knob its bitmap.
    knob->remember();
    // The test takes extra references so that the counts can still be read after the close. The
    // strip then stands at 2, and drops to 1 when the last forget() deletes the knob.
    strip->remember();
    // close() also gives up the creator's reference to the frame, so no forget() on the frame
    // follows it here or in the other tests.
    frame->close();
    EXPECT_EQ(knob->getNbReference(), 1);
    knob->forget();
    EXPECT_EQ(strip->getNbReference(), 1);
    strip->forget();
}

TEST(References, BitmapsThatDoNotLoadAreEmpty) {
    // The resource directory is shared by the whole process, so it is set again at the end of the
    // test to keep later tests from looking here.
    setResourceDirectory(BRISOMEL_TEST_OUTPUT_DIR);
    for (const char* name : {"no-such-image.png", "../refs.png", "", ".hidden.png"}) {
        // A failed load still yields an object, with a size of 0 × 0, which has to be released
        // like one that loaded.
        CBitmap* b = new CBitmap(CResourceDescription(name));
        EXPECT_FALSE(b->isLoaded()) << name;
        EXPECT_EQ(b->getWidth(), 0) << name;
        EXPECT_EQ(b->getHeight(), 0) << name;
        b->forget();
    }
    const std::string written = writeStrip("found.png", 8, 4, 2);
    // Resource names are looked up inside the resource directory, so only the part after the last
    // slash is passed, process number included. The size is that of the whole strip: two frames of
    // 4 make a height of 8.
    CBitmap* found = new CBitmap(CResourceDescription(written.substr(written.find_last_of('/') + 1)));
    EXPECT_EQ(found->getWidth(), 8);
    EXPECT_EQ(found->getHeight(), 8);
    found->forget();
    setResourceDirectory("");
}

// ---- drawing

TEST(Drawing, LabelsFillTheirRectAndDrawAOnePixelBorder) {
    CFrame* frame = new CFrame(CRect(0, 0, 100, 60), nullptr, nullptr);
    frame->setBackgroundColor(kWhiteCColor);
    auto* label = new CTextLabel(CRect(10, 10, 70, 25), nullptr, nullptr, 1);
    label->setBackColor(CColor(94, 102, 106, 255));
    label->setFrameColor(kBlackCColor);
    frame->addView(label);
    label->forget();
    auto* clear = new CTextLabel(CRect(10, 30, 70, 45), nullptr, nullptr, 1);
    clear->setBackColor(CColor(0, 0, 0, 0));
    clear->setFrameColor(CColor(0, 0, 0, 0));
    clear->setFontColor(CColor(82, 116, 193, 255));
    frame->addView(clear);
    clear->forget();
    // Nothing asks for a repaint before these reads, so getPixel() has to bring the picture up to
    // date itself. The label covers x 10 to 69 and y 10 to 24; x = 70 is already background.
    EXPECT_EQ(frame->getPixel(10, 10), 0x000000u);
    EXPECT_EQ(frame->getPixel(69, 24), 0x000000u);
    EXPECT_EQ(frame->getPixel(40, 17), 0x5E666Au);
    EXPECT_EQ(frame->getPixel(70, 17), 0xFFFFFFu);
    // A fill and a border with alpha 0 leave the frame's white showing, both in the middle and
    // where the border would run.
    EXPECT_EQ(frame->getPixel(40, 37), 0xFFFFFFu);
    EXPECT_EQ(frame->getPixel(10, 30), 0xFFFFFFu);
    // Text appears only once there is text, in the font colour.
    label->setText("XY");
    label->setFontColor(kWhiteCColor);
    int light = 0;
    // The loops stay inside the one-pixel border. Green is the channel tested: the label's own
    // fill has 0x66 there, so only text pixels near white pass 0xC0.
    for (int x = 11; x < 69; ++x)
        for (int y = 11; y < 24; ++y)
            if (((frame->getPixel(x, y) >> 8) & 0xFF) > 0xC0) ++light;
    EXPECT_GT(light, 5);
    clear->setText("Rotate");
    int tinted = 0;
    for (int x = 10; x < 70; ++x)
        for (int y = 30; y < 45; ++y) {
            // Smoothed edges mix the font colour with white, so an exact match would miss most of
            // the glyphs. Any mix of the two keeps more blue than red, while pure background is
            // ruled out first.
            const uint32_t p = frame->getPixel(x, y);
            if (p != 0xFFFFFFu && (p & 0xFF) > ((p >> 16) & 0xFF)) ++tinted;
        }
    EXPECT_GT(tinted, 10);
    frame->close();
}

TEST(Drawing, SetTextCopiesTheTextAndIgnoresTheSameText) {
    CFrame* frame = new CFrame(CRect(0, 0, 100, 60), nullptr, nullptr);
    auto* label = new CTextLabel(CRect(10, 10, 70, 25));
    frame->addView(label);
    label->forget();
    char buffer[16] = "90.0\xC2\xB0";
    label->setText(buffer);
    // Overwriting the buffer shows whether the label kept its own copy or only the pointer. The
    // new text needs 8 bytes of the 16.
    std::strcpy(buffer, "changed");
    EXPECT_EQ(label->getText(), "90.0\xC2\xB0");
    // Clears the damage left by adding the view and setting its text, so that an empty area
    // afterwards speaks for the second setText() alone.
    frame->redrawInvalid();
    label->setText("90.0\xC2\xB0");
    EXPECT_TRUE(frame->getInvalidRect().isEmpty());
    // Null counts as empty text. It differs from what the label shows, so unlike the repeated text
    // it has to mark the label for repainting.
    label->setText(nullptr);
    EXPECT_EQ(label->getText(), "");
    EXPECT_FALSE(frame->getInvalidRect().isEmpty());
    frame->close();
}

// A drawn strip (frames painted by a function) stands where a strip image
// does: a knob and a switch show the frame their value picks, and a view
// whose background it is shows every frame stacked, as with the image.
TEST(Drawing, KnobAndSwitchShowTheirFrameFromAnImageOrADrawnStrip) {
    // Paints the same grey levels as writeStrip(), 10 × k for frame k, so one table of expected
    // pixels serves both strips.
    const auto grey = [](CDrawContext& context, const CRect& r, int32_t k) {
        context.fillPath(CGraphicsPath().addRect(r), CColor(static_cast<uint8_t>(10 * k), static_cast<uint8_t>(10 * k),
                                                            static_cast<uint8_t>(10 * k), 255));
    };
    CBitmap* strips[] = {CBitmap::fromFile(writeStrip("grey4.png", 40, 10, 4)),
                         new CDrawnStrip(CResourceDescription("grey"), 40, 10, 4, grey)};
    for (CBitmap* strip : strips) {
        // Only the strip loaded from a file has a surface; a drawn one is painted by its function
        // on demand. The test uses that to name the strip in failure messages.
        const std::string kind = strip->getSurface() ? "image" : "drawn";
        EXPECT_EQ(strip->getWidth(), 40) << kind;
        EXPECT_EQ(strip->getHeight(), 40) << kind;
        CFrame* frame = new CFrame(CRect(0, 0, 150, 40), nullptr, nullptr);
        auto* knob = new CAnimKnob(CRect(0, 0, 40, 10), nullptr, 0, 4, 10, strip);
        auto* sw = new CHorizontalSwitch(CRect(50, 0, 90, 10), nullptr, 1, 4, 10, 4, strip);
        auto* stacked = new CView(CRect(100, 0, 140, 40));
        stacked->setBackground(strip);
        frame->addView(knob);
        frame->addView(sw);
        frame->addView(stacked);
        struct Case {
            float value;
            uint32_t knobGrey, switchGrey;
        } cases[] = {{0.0f, 0, 0}, {0.4f, 10, 10}, {0.5f, 10, 20}, {0.99f, 20, 30}, {1.0f, 30, 30}};
        // The knob rounds value × 3 down and the switch rounds it to the nearest. At 0.5 that is
        // 1.5, so the knob shows frame 1 (grey 10) and the switch frame 2 (grey 20).
        for (const Case& c : cases) {
            knob->setValue(c.value);
            sw->setValue(c.value);
            // Multiplying by 0x010101 copies the grey level into red, green and blue: 10 becomes
            // 0x0A0A0A.
            EXPECT_EQ(frame->getPixel(20, 5), c.knobGrey * 0x010101u) << kind << " " << c.value;
            EXPECT_EQ(frame->getPixel(70, 5), c.switchGrey * 0x010101u) << kind << " " << c.value;
        }
        for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(frame->getPixel(120, 5 + 10 * static_cast<int32_t>(k)), 10 * k * 0x010101u) << kind;
        knob->forget();
        sw->forget();
        stacked->forget();
        strip->forget();
        frame->close();
    }
}

TEST(Drawing, WritesThePngOfTheFrame) {
    CFrame* frame = new CFrame(CRect(0, 0, 32, 16), nullptr, nullptr);
    frame->setBackgroundColor(CColor(10, 20, 30, 255));
    const std::string path = std::string(BRISOMEL_TEST_OUTPUT_DIR) + "/frame.png";
    ASSERT_TRUE(frame->writePNG(path));
    CBitmap* back = CBitmap::fromFile(path);
    EXPECT_EQ(back->getWidth(), 32);
    EXPECT_EQ(back->getHeight(), 16);
    back->forget();
    EXPECT_EQ(frame->getPixel(3, 3), 0x0A141Eu);
    // A point outside the frame reads as 0 and must not reach into memory before the row.
    EXPECT_EQ(frame->getPixel(-1, 3), 0u);
    frame->close();
}

// ---- the frame's event routing and gesture reports

class FrameEvents : public ::testing::Test {
protected:
    // The recorder is both the frame's editor and the listener of both controls, so one list shows
    // how the two streams interleave. The controls leave a gap between and beside them for points
    // that hit nothing.
    void SetUp() override {
        strip = CBitmap::fromFile(writeStrip("events.png", 60, 60, 4));
        frame = new CFrame(CRect(0, 0, 300, 100), nullptr, &r);
        knob = new CAnimKnob(CRect(0, 0, 60, 60), &r, 4, 4, 60, strip);
        sw = new CHorizontalSwitch(CRect(100, 0, 160, 60), &r, 7, 4, 60, 4, strip);
        frame->addView(knob);
        frame->addView(sw);
        // After this the frame owns both controls, and the fixture's pointers to them are valid
        // only until the frame closes.
        knob->forget();
        sw->forget();
    }
    void TearDown() override {
        frame->close();
        strip->forget();
    }
    Recorder r;
    CBitmap* strip = nullptr;
    CFrame* frame = nullptr;
    CAnimKnob* knob = nullptr;
    CHorizontalSwitch* sw = nullptr;
};

TEST_F(FrameEvents, AKnobDragIsOneGestureWithItsChanges) {
    knob->setValue(0.5f);
    press(frame, 30, 30);
    // A knob follows vertical movement only, with 200 pixels for the full range: 20 pixels up add
    // 0.1 and give 0.6, then 40 more add 0.2 and give 0.8. The jump to x = 400 has no effect.
    move(frame, 30, 10);
    move(frame, 30, 10);  // no movement: no change
    move(frame, 400, -30);  // leaving the knob keeps the drag going
    release(frame, 400, -30);
    EXPECT_EQ(r.kinds(), (std::vector<std::string>{"listener-begin", "begin", "change", "change", "end", "listener-end"}));
    EXPECT_EQ(r.events[1].tag, 4);
    EXPECT_FLOAT_EQ(r.events[2].value, 0.6f);
    EXPECT_FLOAT_EQ(r.events[3].value, 0.8f);
    EXPECT_EQ(r.events[4].tag, 4);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.8f);
}

TEST_F(FrameEvents, AKnobStaysInsideItsRange) {
    knob->setValue(0.9f);
    press(frame, 30, 30);
    move(frame, 30, -500);
    EXPECT_EQ(knob->getValue(), 1.0f);
    move(frame, 30, 2000);
    EXPECT_EQ(knob->getValue(), 0.0f);
    release(frame, 30, 2000);
}

TEST_F(FrameEvents, ShiftSwitchedMidDragDoesNotJump) {
    knob->setValue(0.5f);
    press(frame, 30, 30);
    move(frame, 30, 10);  // 0.6
    // Pressing Shift at an unmoved mouse starts a new measure from 0.6, and the next 20 pixels add
    // 0.01. Applying the slow speed to all 40 pixels since the press would throw the knob back to
    // 0.52.
    move(frame, 30, 10, kLButton | kShift);
    move(frame, 30, -10, kLButton | kShift);  // 20 pixels at a tenth of the speed
    release(frame, 30, -10, kLButton | kShift);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.61f);
}

TEST_F(FrameEvents, SwitchColumnsAreMeasuredFromTheControlsLeftEdge) {
    struct Case {
        double x;
        float value;
    } cases[] = {{100, 0}, {114.9, 0}, {115, 1.0f / 3}, {130, 2.0f / 3}, {159.9, 1}, {145, 1}};
    for (const Case& c : cases) {
        // Starts from a position other than the clicked one, so that each click has a change to
        // report. Each column is 60 / 4 = 15 wide: x = 115 is 15 from the left edge, so column 1
        // and value 1/3.
        sw->setValue(c.value > 0.5f ? 0.0f : 1.0f);
        r.events.clear();
        press(frame, c.x, 30);
        release(frame, c.x, 30);
        ASSERT_EQ(r.kinds(), (std::vector<std::string>{"listener-begin", "begin", "change", "end", "listener-end"})) << c.x;
        EXPECT_FLOAT_EQ(r.events[2].value, c.value) << c.x;
        EXPECT_EQ(r.events[1].tag, 7);
    }
    // Dragging across the columns follows the mouse, also past the ends.
    sw->setValue(0);
    r.events.clear();
    press(frame, 101, 30);
    move(frame, 131, 30);
    move(frame, 500, 30);
    release(frame, 500, 30);
    // The press at 101 falls on the column already selected and reports no change, so the six
    // events are two starts, two changes and two ends.
    ASSERT_EQ(r.events.size(), 6u);
    EXPECT_FLOAT_EQ(r.events[2].value, 2.0f / 3);
    EXPECT_FLOAT_EQ(r.events[3].value, 1.0f);
}

TEST_F(FrameEvents, CtrlClickAndDoubleClickSetTheDefaultAsOneGesture) {
    for (int32_t modifier : {kControl, kDoubleClick}) {
        knob->setValue(0.9f);
        r.events.clear();
        press(frame, 30, 30, kLButton | modifier);
        // The reset is complete at the press. Were a drag still running, these 30 pixels would add
        // 0.15 and a second change.
        move(frame, 30, 0, kLButton);
        release(frame, 30, 0, kLButton);
        ASSERT_EQ(r.kinds(), (std::vector<std::string>{"listener-begin", "begin", "change", "end", "listener-end"}));
        EXPECT_EQ(r.events[2].value, 0.5f);
    }
    // On a switch only Ctrl-click selects the first position.
    sw->setValue(1.0f);
    r.events.clear();
    // x = 150 lies in the last column, yet Ctrl wins over the column and selects the default, 0.
    press(frame, 150, 30, kLButton | kControl);
    release(frame, 150, 30, kLButton);
    ASSERT_EQ(r.kinds(), (std::vector<std::string>{"listener-begin", "begin", "change", "end", "listener-end"}));
    EXPECT_EQ(r.events[2].value, 0.0f);
}

TEST_F(FrameEvents, ADoubleClickOnASwitchIsAClickOnItsColumn) {
    struct Case {
        float start;
        double x;
        std::vector<std::string> kinds;
        float value;
    } cases[] = {
        // The second press of a double click on the column already selected changes nothing.
        {1.0f, 150, {"listener-begin", "begin", "end", "listener-end"}, 1.0f},
        // On another column it selects that column, as a click does.
        {0.0f, 120, {"listener-begin", "begin", "change", "end", "listener-end"}, 1.0f / 3},
        {1.0f, 100, {"listener-begin", "begin", "change", "end", "listener-end"}, 0.0f},
    };
    for (const Case& c : cases) {
        sw->setValue(c.start);
        r.events.clear();
        press(frame, c.x, 30, kLButton | kDoubleClick);
        release(frame, c.x, 30, kLButton);
        EXPECT_EQ(r.kinds(), c.kinds) << c.x;
        EXPECT_FLOAT_EQ(sw->getValue(), c.value) << c.x;
    }
}

TEST_F(FrameEvents, AListenerThatTakesModifierClicksStopsTheControl) {
    r.takeModifierClicks = true;
    knob->setValue(0.9f);
    // A claimed click opens no gesture, so the move and release that follow find no drag and
    // report nothing, not even an end without a begin.
    press(frame, 30, 30, kLButton | kControl);
    move(frame, 30, 0);
    release(frame, 30, 0);
    EXPECT_EQ(r.kinds(), (std::vector<std::string>{"modifier"}));
    EXPECT_EQ(knob->getValue(), 0.9f);
    // Without a modifier the listener is not asked.
    r.events.clear();
    press(frame, 30, 30);
    release(frame, 30, 30);
    EXPECT_EQ(r.kinds(), (std::vector<std::string>{"listener-begin", "begin", "end", "listener-end"}));
}

TEST_F(FrameEvents, OtherButtonsAreLeftAlone) {
    press(frame, 30, 30, kRButton);
    move(frame, 30, 0, kRButton);
    release(frame, 30, 0, kRButton);
    press(frame, 130, 30, kMButton);
    release(frame, 130, 30, kMButton);
    EXPECT_TRUE(r.events.empty());
}

TEST_F(FrameEvents, WheelStepsAsOneGesturePerNotch) {
    knob->setValue(0.5f);
    CPoint over(30, 30);
    // One notch is 0.05, and a tenth of that with Shift: 0.5 + 0.05 = 0.55, then 0.55 - 3 × 0.005
    // = 0.535. Each call is a gesture of five events, which puts the second change at index 7.
    EXPECT_TRUE(frame->onWheel(over, 1.0f, CButtonState(0)));
    EXPECT_TRUE(frame->onWheel(over, -3.0f, CButtonState(kShift)));
    EXPECT_EQ(r.kinds(), (std::vector<std::string>{"listener-begin", "begin", "change", "end", "listener-end",
                                                   "listener-begin", "begin", "change", "end", "listener-end"}));
    EXPECT_FLOAT_EQ(r.events[2].value, 0.55f);
    EXPECT_FLOAT_EQ(r.events[7].value, 0.535f);
    CPoint nowhere(250, 90);
    EXPECT_FALSE(frame->onWheel(nowhere, 1.0f, CButtonState(0)));
    // At the end of the range a notch changes nothing and is no gesture.
    knob->setValue(1.0f);
    r.events.clear();
    frame->onWheel(over, 1.0f, CButtonState(0));
    EXPECT_TRUE(r.events.empty());
}

TEST_F(FrameEvents, KeysStepTheControlLastClicked) {
    press(frame, 130, 30);
    release(frame, 130, 30);
    r.events.clear();
    CKeyCode right;
    right.virt = kVirtualKeyRight;
    // The click left the switch at 2/3, and the key moves it one position on, to 1. The result is
    // 1 for a key that was used and -1 for one that was not.
    EXPECT_EQ(frame->onKeyDown(right), 1);
    EXPECT_FLOAT_EQ(sw->getValue(), 1.0f);
    CKeyCode letter;
    letter.character = 'a';
    EXPECT_EQ(frame->onKeyDown(letter), -1);
}

TEST_F(FrameEvents, ClosingTheFrameInsideACallbackIsSafe) {
    // A listener that closes the whole frame when it hears of a change.
    class Closer : public CControlListener {
    public:
        void valueChanged(CControl*) override {
            // The pointer is cleared after the first change, so a further callback would not close
            // the frame twice.
            if (frame) frame->close();
            frame = nullptr;
        }
        CFrame* frame = nullptr;
    } closer;
    CFrame* other = new CFrame(CRect(0, 0, 100, 100), nullptr, &r);
    auto* k = new CAnimKnob(CRect(0, 0, 60, 60), &closer, 1, 4, 60, strip);
    other->addView(k);
    k->forget();
    closer.frame = other;
    press(other, 30, 30);
    // The frame is gone after this move; the kit must not touch it again.
    CPoint p(30, 0);
    // The extra reference keeps the frame object alive through the close, so that it can still be
    // asked about its state. Without it the calls below would use freed memory.
    other->remember();
    other->onMouseMoved(p, CButtonState(kLButton));
    EXPECT_TRUE(other->isClosed());
    EXPECT_EQ(other->getNbViews(), 0);
    other->onMouseUp(p, CButtonState(kLButton));
    other->forget();
    // Closing in mid-drag still ends the gesture for the editor, and the release that comes
    // afterwards adds no second "end". The knob reports to the closer here, so no "listener-"
    // events appear.
    EXPECT_EQ(r.kinds(), (std::vector<std::string>{"begin", "end"}));
}

TEST(Damage, SeparateAreasArePaintedSeparatelyOncePerRepaint) {
    CFrame* frame = new CFrame(CRect(0, 0, 200, 100), nullptr, nullptr);
    auto* a = new CTextLabel(CRect(0, 0, 20, 20));
    auto* b = new CTextLabel(CRect(150, 50, 170, 70));
    frame->addView(a);
    frame->addView(b);
    // Paint everything, then mark one background pixel between the two labels.
    cairo_surface_t* surface = frame->getSurface();
    const uint64_t paints = frame->getPaintCount();
    // Cairo has to finish its pending drawing before the pixels are written directly, and has to
    // be told afterwards that they changed.
    cairo_surface_flush(surface);
    // The stride counts bytes, so the offset to row 50 is added to the byte pointer before the
    // cast to 32-bit pixels.
    auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface) + 50 * cairo_image_surface_get_stride(surface));
    row[100] = 0x00FF0000u;
    cairo_surface_mark_dirty(surface);

    a->setBackColor(CColor(0, 200, 0, 255));
    b->setBackColor(CColor(0, 0, 200, 255));
    ASSERT_EQ(frame->getDamage().size(), 2u);
    EXPECT_EQ(frame->getInvalidRect(), CRect(0, 0, 170, 70));
    frame->redrawInvalid();
    EXPECT_EQ(frame->getPaintCount(), paints + 1);
    EXPECT_EQ(frame->getLastPainted().size(), 2u);
    EXPECT_EQ(frame->getPixel(10, 10), 0x00C800u);
    EXPECT_EQ(frame->getPixel(160, 60), 0x0000C8u);
    // Between them nothing was painted.
    EXPECT_EQ(frame->getPixel(100, 50), 0xFF0000u);
    // Nothing waiting: a repaint paints nothing and is not counted.
    frame->redrawInvalid();
    EXPECT_EQ(frame->getPaintCount(), paints + 1);
    EXPECT_TRUE(frame->getLastPainted().empty());
    a->forget();
    b->forget();
    frame->close();
}

TEST(Damage, TouchingAreasMergeAndManyBecomeOne) {
    CFrame* frame = new CFrame(CRect(0, 0, 400, 100), nullptr, nullptr);
    // A new frame waits to be painted as a whole, and every area added to that would vanish in it.
    // Painting once leaves an empty list to start from.
    frame->redrawInvalid();
    frame->invalidRect(CRect(0, 0, 10, 10));
    frame->invalidRect(CRect(10, 0, 20, 10));  // shares an edge
    frame->invalidRect(CRect(5.5, 5.5, 8, 8));  // inside, in part-pixels
    ASSERT_EQ(frame->getDamage().size(), 1u);
    EXPECT_EQ(frame->getDamage()[0], CRect(0, 0, 20, 10));
    frame->redrawInvalid();
    // Past sixteen separate areas they are painted as one, so the list stays short.
    for (int i = 0; i < 17; ++i) frame->invalidRect(CRect(20.0 * i, 50, 20.0 * i + 5, 55));
    // The last of the 17 areas starts at 20 × 16 = 320 and is 5 wide, so the merged one ends at
    // 325.
    ASSERT_EQ(frame->getDamage().size(), 1u);
    EXPECT_EQ(frame->getDamage()[0], CRect(0, 50, 325, 55));
    for (int i = 17; i < 60; ++i) frame->invalidRect(CRect(6.0 * i, 80, 6.0 * i + 3, 85));
    EXPECT_LE(frame->getDamage().size(), 16u);
    // However the areas were merged, nothing may be lost: the last one starts at 6 × 59 = 354 and
    // ends at 357.
    EXPECT_EQ(frame->getInvalidRect(), CRect(0, 50, 357, 85));
    frame->close();
}

TEST(Scale, ViewsInUnitsDrawnAtTwiceThePixels) {
    CFrame* frame = new CFrame(CRect(0, 0, 50, 40), nullptr, nullptr, 2.0);
    EXPECT_EQ(frame->getScale(), 2.0);
    EXPECT_EQ(frame->getWidth(), 100);
    EXPECT_EQ(frame->getHeight(), 80);
    auto* label = new CTextLabel(CRect(10, 10, 20, 20));
    label->setBackColor(CColor(0, 100, 0, 255));
    label->setFrameColor(CColor(0, 100, 0, 255));
    frame->addView(label);
    // The label's 10 to 20 units become pixels 20 to 39, so 19 and 40 are the first ones outside
    // on either side.
    EXPECT_EQ(frame->getPixel(20, 20), 0x006400u);
    EXPECT_EQ(frame->getPixel(39, 39), 0x006400u);
    EXPECT_EQ(frame->getPixel(19, 19), 0xFFFFFFu);
    EXPECT_EQ(frame->getPixel(40, 40), 0xFFFFFFu);
    // Device pixels back to units, and a view's area to device pixels.
    EXPECT_EQ(frame->fromDevice(CPoint(30, 30)), CPoint(15, 15));
    EXPECT_EQ(frame->getViewAt(frame->fromDevice(CPoint(30, 30))), label);
    // Pixel 15 is 7.5 units and misses the label, though 15 taken as units would hit it.
    EXPECT_EQ(frame->getViewAt(frame->fromDevice(CPoint(15, 15))), nullptr);
    label->setBackColor(CColor(0, 0, 100, 255));
    ASSERT_EQ(frame->getDamage().size(), 1u);
    // Views are placed in units, but damage is kept in device pixels.
    EXPECT_EQ(frame->getDamage()[0], CRect(20, 20, 40, 40));
    label->forget();
    frame->close();
}

TEST(Scale, ArtDrawnAtTwiceTheSizeReportsUnitsAndLandsOneToOne) {
    // 4 frames of 40 × 10 pixels, read as art at 2x: 20 × 5 units a frame.
    CBitmap* strip = CBitmap::fromFile(writeStrip("grey4-2x.png", 40, 10, 4), 2.0);
    EXPECT_EQ(strip->getScale(), 2.0);
    EXPECT_EQ(strip->getWidth(), 20);
    EXPECT_EQ(strip->getHeight(), 20);
    CFrame* frame = new CFrame(CRect(0, 0, 30, 10), nullptr, nullptr, 2.0);
    auto* knob = new CAnimKnob(CRect(0, 0, 20, 5), nullptr, 0, 4, 5, strip);
    frame->addView(knob);
    knob->setValue(1.0f);  // frame 3: grey 30 on every device pixel of the knob
    int wrong = 0;
    // Each of the knob's 40 × 10 device pixels is checked. Any scaling of the art on the way would
    // blend in grey from frame 2 along the edge.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x)
            if (frame->getPixel(x, y) != 30 * 0x010101u) ++wrong;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(frame->getPixel(45, 5), 0xFFFFFFu);
    knob->forget();
    strip->forget();
    frame->close();
}

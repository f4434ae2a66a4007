// The newer formats' editor, offscreen, over a recording controller: its
// pictures at scales 1, 1.5 and 2 against committed references, its knobs
// and switches drawn at every scale (fractional ones too) from their art and
// no image, the response view's data against the core on its own, the
// input-convention switch, the labels in real units, scaled coordinates,
// following the host, and which scale it opens at.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "ControlArt.h"
#include "Decoder.h"
#include "PluginEditorHarness.h"

using namespace VSTGUI;
using brisomel::PluginEditor;
using brisomel::ResponseView;
using editortest::EditCall;
using editortest::PluginEditorUnderTest;

namespace {

// Pictures are written here before they are compared, so a mismatch leaves the drawn image on disk
// beside the message that names it.
const std::string kOutput = BRISOMEL_TEST_OUTPUT_DIR;

// Pixels of a surface that differ from a PNG; -1 when it does not load or the size differs.
long differingPixels(cairo_surface_t* image, const std::string& path) {
    // Cairo returns a surface in an error state, not null, when the file cannot be read. The
    // status must therefore be checked before the sizes mean anything, and the surface is
    // destroyed on either path.
    cairo_surface_t* reference = cairo_image_surface_create_from_png(path.c_str());
    // Starting at -1 keeps a missing or wrongly sized reference from passing as zero differences.
    long count = -1;
    if (cairo_surface_status(reference) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_width(reference) == cairo_image_surface_get_width(image) &&
        cairo_image_surface_get_height(reference) == cairo_image_surface_get_height(image)) {
        count = 0;
        const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The stride is in bytes, so the row is found on the byte pointer first and only
                // then indexed as 32-bit pixels. Rows may be padded, so width times four would not
                // do in its place.
                const auto a = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image) +
                                                                 y * cairo_image_surface_get_stride(image))[x];
                const auto b = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(reference) +
                                                                 y * cairo_image_surface_get_stride(reference))[x];
                // The top byte is alpha or, in an RGB24 surface, undefined, so only the three
                // colour bytes are compared.
                if ((a & 0xFFFFFFu) != (b & 0xFFFFFFu)) ++count;
            }
    }
    cairo_surface_destroy(reference);
    return count;
}

// The core on its own: a unit plane wave from `azimuth` through a Decoder
// with the settings in real units.
struct Levels {
    double left, right;
};
// Works on a copy because decoding writes its result into the decoder's own outputL and outputR.
// Azimuth is in degrees, positive to the left: 90 gives X = 0 and Y = 1. W is 1/√2, the
// traditional B-format weight for a unit plane wave.
Levels coreLevels(const Decoder& settings, double azimuth) {
    Decoder d = settings;
    const double a = azimuth / 180.0 * 3.141592653589793;
    double W = 0.70710678118654752, X = std::cos(a), Y = std::sin(a), Z = 0;
    // Clears whatever the copied settings held, so one direction's result cannot carry into the
    // next.
    d.outputL = d.outputR = 0;
    d.stereoDecoder(W, X, Y, Z);
    return {d.outputL, d.outputR};
}

// The view's point for an azimuth (points one a degree from -180).
size_t pointOf(double azimuth) {
    // Azimuth 45 becomes index 225 and -135 becomes 45. 180 wraps to index 0, the same point as
    // -180.
    double a = std::fmod(azimuth + 180.0, 360.0);
    // fmod keeps the sign of its first argument: -270 gives -90 here, which this turns into 270.
    if (a < 0) a += 360.0;
    // Rounding can reach 360, as 359.6 does, so the last modulo brings it back to 0.
    return static_cast<size_t>(std::lround(a)) % 360;
}

}  // namespace

TEST(PluginEditor, PicturesAtOneOneAndAHalfAndTwoMatchTheReferences) {
    for (const editortest::ReferencePicture& c : editortest::kReferencePictures) {
        PluginEditorUnderTest t;
        t.editor.setScale(c.scale);
        const int size = static_cast<int>(600 * c.scale);
        EXPECT_EQ(t.editor.width(), size);
        EXPECT_EQ(t.editor.height(), size);
        ASSERT_TRUE(t.editor.openOffscreen());
        EXPECT_EQ(t.frame()->getWidth(), size);
        EXPECT_EQ(t.frame()->getHeight(), size);
        ASSERT_TRUE(t.editor.writePNG(kOutput + "/" + c.file));
        EXPECT_EQ(differingPixels(t.frame()->getSurface(), std::string(BRISOMEL_REFERENCE_DIR "/") + c.file), 0)
            << kOutput << "/" << c.file;
        EXPECT_TRUE(t.controller.calls.empty());
    }
}

TEST(PluginEditor, ThePanelsSitWhereTheVst2EditorHasThem) {
    PluginEditorUnderTest t;
    ASSERT_TRUE(t.editor.openOffscreen());
    // The VST 2.4 panels are where the VST 2.4 editor has them; besides, the
    // switch with its caption and value label, and the view.
    EXPECT_EQ(t.frame()->getNbViews(), 33 + 3 + 1);
    EXPECT_EQ(t.editor.panels().control(brisomel::kRotate)->getViewSize(), CRect(50, 50, 110, 110));
    EXPECT_EQ(t.editor.panels().control(brisomel::kMode)->getViewSize(), CRect(50, 505, 110, 565));
    EXPECT_EQ(t.editor.panels().control(brisomel::kInputConvention)->getViewSize(), PluginEditor::conventionSwitchRect());
}

// At every scale, fractional ones too, each knob and switch shows its art
// drawn at the device's scale (not pixels of another size stretched): the
// device pixels inside the control are those of the art drawn on its own
// into an image of the frame's size, at the frame the value shows.
TEST(PluginEditor, KnobsAndSwitchesAreDrawnAtTheDevicesScale) {
    const struct {
        int32_t index;
        brisomel::ControlArt art;
        double setting;
        int32_t frame;
    } controls[] = {
        {brisomel::kRotate, brisomel::ControlArt::Turn, -90, 25},
        {brisomel::kWidth, brisomel::ControlArt::Red, 45, 50},
        {brisomel::kHiVerb, brisomel::ControlArt::Blue, 21, 87},
        {brisomel::kZoom, brisomel::ControlArt::RedBlue, 50, 75},
        {brisomel::kMode, brisomel::ControlArt::Mode, 1, 1},
        {brisomel::kZoomMethod, brisomel::ControlArt::ZoomMethod, 2, 2},
        {brisomel::kInputConvention, brisomel::ControlArt::Convention, 0, 0},
    };
    for (double scale : {1.0, 1.25, 1.5, 1.75, 2.0, 3.0}) {
        PluginEditorUnderTest t;
        t.editor.setScale(scale);
        for (const auto& c : controls) t.controller.hostSets(c.index, c.setting);
        ASSERT_TRUE(t.editor.openOffscreen());
        const int size = t.frame()->getWidth();
        ASSERT_EQ(size, static_cast<int>(600 * scale));
        for (const auto& c : controls) {
            const CRect r = t.editor.panels().control(c.index)->getViewSize();
            cairo_surface_t* alone = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size, size);
            cairo_t* cr = cairo_create(alone);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            CDrawContext context(cr);
            context.scale(scale, scale);
            context.clipRect(r);
            brisomel::drawControlArt(context, c.art, r, c.frame);
            cairo_destroy(cr);
            cairo_surface_flush(alone);
            int compared = 0, wrong = 0, inked = 0;
            for (int y = static_cast<int>(std::ceil(r.top * scale)); y < static_cast<int>(std::floor(r.bottom * scale)); ++y)
                for (int x = static_cast<int>(std::ceil(r.left * scale)); x < static_cast<int>(std::floor(r.right * scale));
                     ++x) {
                    const uint32_t want = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(alone) +
                                                                            y * cairo_image_surface_get_stride(alone))[x] &
                                          0xFFFFFFu;
                    ++compared;
                    if (want != 0xFFFFFFu) ++inked;
                    if (t.frame()->getPixel(x, y) != want) ++wrong;
                }
            cairo_surface_destroy(alone);
            const int side = static_cast<int>(std::floor(60 * scale)) - 1;
            EXPECT_GE(compared, side * side) << "index " << c.index << " at " << scale;
            EXPECT_GT(inked, compared / 4) << "index " << c.index << " at " << scale << ": the art drew";
            EXPECT_EQ(wrong, 0) << "index " << c.index << " at " << scale;
        }
    }
}

TEST(PluginEditor, AtScaleTwoAClickAtTwiceTheCoordinatesHitsTheSameControl) {
    struct Case {
        double x, y;  // in the 600 × 600 layout
        int32_t index;
        double setting;
        const char* text;
    } cases[] = {
        {95, 535, brisomel::kMode, 1, "MS"},
        {345, 80, brisomel::kInputConvention, 1, "FuMa"},
        {380 + 45 + 7, 80, brisomel::kZoomMethod, 3, "Focus"},
    };
    for (double scale : {1.0, 2.0, 3.0}) {
        PluginEditorUnderTest t;
        t.editor.setScale(scale);
        ASSERT_TRUE(t.editor.openOffscreen());
        for (const Case& c : cases) {
            t.controller.calls.clear();
            t.clickDevice(c.x * scale, c.y * scale);
            EXPECT_EQ(t.controller.calls, (std::vector<EditCall>{{"begin", c.index, 0}, {"edit", c.index, c.setting},
                                                                 {"end", c.index, 0}}))
                << c.text << " at scale " << scale;
            EXPECT_EQ(t.label(c.index), c.text) << scale;
        }
    }
}

TEST(PluginEditor, TheInputConventionSwitchEditsThroughTheSamePath) {
    PluginEditorUnderTest t;
    ASSERT_TRUE(t.editor.openOffscreen());
    EXPECT_EQ(t.label(brisomel::kInputConvention), "ambiX");
    t.clickDevice(345, 80);  // the right column: FuMa
    EXPECT_EQ(t.controller.calls,
              (std::vector<EditCall>{{"begin", 10, 0}, {"edit", 10, 1.0}, {"end", 10, 0}}));
    EXPECT_EQ(t.controller.values[brisomel::kInputConvention], 1.0);
    EXPECT_EQ(t.label(brisomel::kInputConvention), "FuMa");
    // A double click is two clicks on the column; Ctrl-click selects the first.
    t.controller.calls.clear();
    t.clickDevice(345, 80, kLButton | kDoubleClick);
    EXPECT_EQ(t.controller.values[brisomel::kInputConvention], 1.0);
    t.clickDevice(345, 80, kLButton | kControl);
    EXPECT_EQ(t.label(brisomel::kInputConvention), "ambiX");
    // The convention changes how the channels are read, not the sound field: the curves stay.
    EXPECT_EQ(t.editor.responseView()->computeCount(), 1u);
}

// Ctrl-click and a double click put a knob back to its setting's default:
// the feeds to 0 dB (the bottom of their range), everything else to the middle.
TEST(PluginEditor, AKnobsDefaultGestureGoesToTheSettingsDefault) {
    const struct {
        int32_t index;
        double setting;
    } cases[] = {{brisomel::kWidth, 45}, {brisomel::kPattern, 0.5}, {brisomel::kRotate, 0},
                 {brisomel::kTilt, 0},   {brisomel::kTumble, 0},    {brisomel::kZoom, 0},
                 {brisomel::kRearVerb, 0}, {brisomel::kHiVerb, 0}};
    for (int32_t modifier : {kControl, kDoubleClick}) {
        for (const auto& c : cases) {
            PluginEditorUnderTest t;
            ASSERT_TRUE(t.editor.openOffscreen());
            const brisomel::ParameterInfo& row = brisomel::parameterInfo(c.index);
            t.controller.values[c.index] = row.minimum + 0.9 * (row.maximum - row.minimum);
            t.editor.idle();
            const VSTGUI::CRect r = t.editor.panels().control(c.index)->getViewSize();
            VSTGUI::CPoint where((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            t.frame()->onMouseDown(where, VSTGUI::CButtonState(kLButton | modifier));
            t.frame()->onMouseUp(where, VSTGUI::CButtonState(kLButton));
            EXPECT_EQ(t.controller.values[c.index], c.setting) << "index " << c.index << " modifier " << modifier;
        }
    }
}

// Every knob rises when dragged up: 50 pixels of the 200 that span its
// range add a quarter of it (Rotate from 0° to +90°), and as much down takes
// it away; the host hears each setting in real units, in one gesture.
TEST(PluginEditor, EveryKnobRisesWhenDraggedUp) {
    const struct {
        int32_t index;
        double up, down;  // the setting after 50 px up from the default, and after 50 px down from there and 50 more
        const char* shows;
    } cases[] = {{brisomel::kRotate, 90, -90, "90.0\xC2\xB0"},  {brisomel::kTilt, 90, -90, "90.0\xC2\xB0"},
                 {brisomel::kTumble, 90, -90, "90.0\xC2\xB0"},  {brisomel::kWidth, 67.5, 22.5, "67.5\xC2\xB0"},
                 {brisomel::kPattern, 0.75, 0.25, "Sub-Card."}, {brisomel::kZoom, 50, -50, "50.0"},
                 {brisomel::kRearVerb, 6, 0, "6.00 dB"},       {brisomel::kHiVerb, 6, 0, "6.00 dB"}};
    for (const auto& c : cases) {
        PluginEditorUnderTest t;
        ASSERT_TRUE(t.editor.openOffscreen());
        const VSTGUI::CRect r = t.editor.panels().control(c.index)->getViewSize();
        const double x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        t.drag(x, y, x, y - 50);
        ASSERT_GE(t.controller.calls.size(), 3u);
        EXPECT_EQ(t.controller.calls.front(), (EditCall{"begin", c.index, 0}));
        EXPECT_EQ(t.controller.calls.back(), (EditCall{"end", c.index, 0}));
        EXPECT_NEAR(t.controller.values[c.index], c.up, 1e-4) << t.editor.panels().caption(c.index);
        EXPECT_EQ(t.label(c.index), c.shows);
        t.drag(x, y, x, y + 100);
        EXPECT_NEAR(t.controller.values[c.index], c.down, 1e-4) << t.editor.panels().caption(c.index);
    }
}

TEST(PluginEditor, LabelsShowRealUnitsAndNoUnitTwice) {
    PluginEditorUnderTest t;
    ASSERT_TRUE(t.editor.openOffscreen());
    const char* defaults[] = {"XY", "45.0°", "Cardioid", "0.0°", "0.0°", "0.0°", "0.0", "Dominance", "0.00 dB", "0.00 dB",
                              "ambiX"};
    for (int32_t i = 0; i < brisomel::kNumEngineParams; ++i)
        EXPECT_EQ(t.label(i), i == brisomel::kBypass ? "<none>" : defaults[i]) << i << ": the bypass is the host's switch";
    t.controller.hostSets(brisomel::kRotate, -90);
    t.controller.hostSets(brisomel::kRearVerb, 6);
    t.editor.idle();
    EXPECT_EQ(t.label(brisomel::kRotate), "-90.0°");
    EXPECT_EQ(t.label(brisomel::kRearVerb), "6.00 dB");
    // No text on screen carries a unit twice, and no caption carries one at all.
    for (int32_t v = 0; v < t.frame()->getNbViews(); ++v) {
        auto* label = dynamic_cast<CTextLabel*>(t.frame()->getView(v));
        if (!label) continue;
        const std::string& text = label->getText();
        for (const std::string unit : {"°", "dB"}) {
            const size_t first = text.find(unit);
            EXPECT_TRUE(first == std::string::npos || text.find(unit, first + 1) == std::string::npos) << text;
        }
    }
    for (const char* caption : {"Rotate", "Width", "Rear Feed", "Input Convention", "Zoom", "Zoom Method"}) {
        bool found = false;
        for (int32_t v = 0; v < t.frame()->getNbViews(); ++v)
            if (auto* label = dynamic_cast<CTextLabel*>(t.frame()->getView(v)))
                found = found || label->getText() == caption;
        EXPECT_TRUE(found) << caption;
    }
}

TEST(PluginEditor, AtTheDefaultsTheViewShowsTheCardioidPairAtPlusMinus45) {
    PluginEditorUnderTest t;
    ASSERT_TRUE(t.editor.openOffscreen());
    const brisomel::ResponseCurves& c = t.editor.responseView()->curves();
    ASSERT_EQ(c.azimuth.size(), 360u);  // one point a degree
    EXPECT_DOUBLE_EQ(c.azimuth[pointOf(45)], 45.0);
    // Each output's most pickup, 1 (0 dB), on its microphone's axis; the cardioid's null opposite.
    size_t loudestLeft = 0, loudestRight = 0;
    // The strict comparison keeps the first of equal maxima, so each peak must stand alone at its
    // axis to give the exact azimuth expected below.
    for (size_t i = 0; i < 360; ++i) {
        if (c.left[i] > c.left[loudestLeft]) loudestLeft = i;
        if (c.right[i] > c.right[loudestRight]) loudestRight = i;
    }
    EXPECT_DOUBLE_EQ(c.azimuth[loudestLeft], 45.0);
    EXPECT_DOUBLE_EQ(c.azimuth[loudestRight], -45.0);
    // A cardioid picks up 0.5 + 0.5 cos of the angle off its axis: 1 at 45° for the left
    // microphone, and 0 at -135°, which is 180° away.
    EXPECT_NEAR(c.left[pointOf(45)], 1.0, 1e-12);
    EXPECT_NEAR(c.right[pointOf(-45)], 1.0, 1e-12);
    EXPECT_NEAR(c.left[pointOf(-135)], 0.0, 1e-12);
    EXPECT_NEAR(c.right[pointOf(135)], 0.0, 1e-12);
    EXPECT_TRUE(c.frontOnPlane);
    EXPECT_DOUBLE_EQ(c.frontAzimuth, 0.0);
    EXPECT_EQ(t.editor.responseView()->topDb(), 0.0);
}

// The view's levels at 0°, 90°, 180° and -90° against a Decoder run on its
// own, for each zoom method with both feeds on, in both modes.
TEST(PluginEditor, ViewDataIsTheCoresResponse) {
    struct Case {
        const char* what;
        int zoomMethod;
        int mode;
    } cases[] = {
        {"dominance XY", 0, 0}, {"press XY", 1, 0}, {"push XY", 2, 0}, {"focus XY", 3, 0},
        {"dominance MS", 0, 1}, {"press MS", 1, 1}, {"push MS", 2, 1}, {"focus MS", 3, 1},
    };
    for (const Case& c : cases) {
        PluginEditorUnderTest t;
        ASSERT_TRUE(t.editor.openOffscreen());
        // As the format's adapter hands them over ...
        t.controller.hostSets(brisomel::kMode, c.mode);
        t.controller.hostSets(brisomel::kWidth, 67.5);
        t.controller.hostSets(brisomel::kPattern, 0.25);
        t.controller.hostSets(brisomel::kRotate, 45);
        t.controller.hostSets(brisomel::kTilt, -22.5);
        t.controller.hostSets(brisomel::kTumble, 22.5);
        t.controller.hostSets(brisomel::kZoom, 50);
        t.controller.hostSets(brisomel::kZoomMethod, c.zoomMethod);
        t.controller.hostSets(brisomel::kRearVerb, 12);
        t.controller.hostSets(brisomel::kHiVerb, 6);
        t.editor.idle();
        // ... and the same settings written into a Decoder here, field by field.
        Decoder d{};
        d.Mode = c.mode;
        d.Width = 67.5;
        d.Pattern = 0.25;
        d.Rotate = 45.0;
        d.Tilt = -22.5;
        d.Tumble = 22.5;
        d.Zoom = 50.0;
        d.ZoomMethod = c.zoomMethod;
        d.RearVerb = 12.0;
        d.HiVerb = 6.0;
        const brisomel::ResponseCurves& curves = t.editor.responseView()->curves();
        for (double azimuth : {0.0, 90.0, 180.0, -90.0}) {
            const Levels want = coreLevels(d, azimuth);
            const size_t i = pointOf(azimuth);
            EXPECT_NEAR(std::fabs(std::fabs(curves.azimuth[i]) - std::fabs(azimuth)), 0.0, 1e-12) << c.what;
            EXPECT_NEAR(curves.left[i], want.left, 1e-12) << c.what << " L at " << azimuth;
            EXPECT_NEAR(curves.right[i], want.right, 1e-12) << c.what << " R at " << azimuth;
        }
        // Both feeds count: without them the levels differ.
        Decoder dry = d;
        dry.RearVerb = dry.HiVerb = 0;
        EXPECT_GT(std::fabs(coreLevels(dry, 180).left - curves.left[pointOf(180)]), 1e-3) << c.what;
    }
}

TEST(PluginEditor, RotateMovesTheFrontMarkAndTheCurvesAndRedrawsTheView) {
    PluginEditorUnderTest t;
    ASSERT_TRUE(t.editor.openOffscreen());
    ResponseView* view = t.editor.responseView();
    ASSERT_NE(view, nullptr);
    t.frame()->redrawInvalid();
    const brisomel::ResponseCurves before = view->curves();
    const uint64_t computed = view->computeCount();
    // Nothing changed: nothing is computed or painted.
    const uint64_t painted = t.frame()->getPaintCount();
    for (int i = 0; i < 5; ++i) t.editor.idle();
    EXPECT_EQ(view->computeCount(), computed);
    EXPECT_EQ(t.frame()->getPaintCount(), painted);
    cairo_surface_t* picture = cairo_surface_create_similar_image(t.frame()->getSurface(), CAIRO_FORMAT_RGB24, 600, 600);
    cairo_t* cr = cairo_create(picture);
    cairo_set_source_surface(cr, t.frame()->getSurface(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);

    t.controller.hostSets(brisomel::kRotate, 90);  // the front turns to the left
    t.editor.idle();
    EXPECT_EQ(view->computeCount(), computed + 1);
    const brisomel::ResponseCurves& after = view->curves();
    EXPECT_DOUBLE_EQ(before.frontAzimuth, 0.0);
    EXPECT_NEAR(after.frontAzimuth, 90.0, 1e-9);
    // The field turned 90° to the left: the sound the left microphone now
    // takes best came from 45° - 90° = -45° of the recording.
    EXPECT_NEAR(after.left[pointOf(-45)], before.left[pointOf(45)], 1e-12);
    EXPECT_NEAR(after.right[pointOf(-135)], before.right[pointOf(-45)], 1e-12);
    EXPECT_GT(std::fabs(after.left[pointOf(45)] - before.left[pointOf(45)]), 0.1);
    // The view was painted again: its pixels changed, the panels' did not.
    const CRect area = view->getViewSize();
    int changedInView = 0, changedOutside = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x) {
            const uint32_t was = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(picture) +
                                                                   y * cairo_image_surface_get_stride(picture))[x] &
                                 0xFFFFFFu;
            const bool inside = area.pointInside(CPoint(x, y));
            const bool inRotate = x >= 50 && x < 110 && y >= 50 && y < 128;
            if (t.frame()->getPixel(x, y) != was) (inside ? changedInView : changedOutside) += inRotate ? 0 : 1;
        }
    EXPECT_GT(changedInView, 500);
    EXPECT_EQ(changedOutside, 0);
    EXPECT_TRUE(t.editor.writePNG(kOutput + "/plugin-editor-rotate-90.png"));
    cairo_surface_destroy(picture);
    EXPECT_TRUE(t.controller.calls.empty());
}

TEST(PluginEditor, FollowsTheHostWithoutEditsAndReadsValuesOnlyAtIdle) {
    PluginEditorUnderTest t;
    ASSERT_TRUE(t.editor.openOffscreen());
    t.controller.hostSets(brisomel::kRotate, 90);
    t.controller.hostSets(brisomel::kInputConvention, 1);
    const uint64_t reads = t.controller.valueReads;
    EXPECT_EQ(t.label(brisomel::kRotate), "0.0°");
    t.editor.idle();
    uint64_t controls = 0;  // one read a control shown (the bypass has none: it is the host's switch)
    for (int32_t i = 0; i < brisomel::kNumEngineParams; ++i) controls += t.editor.panels().control(i) ? 1 : 0;
    EXPECT_EQ(controls, static_cast<uint64_t>(brisomel::kNumEngineParams - 1));
    EXPECT_EQ(t.controller.valueReads, reads + controls);
    EXPECT_EQ(t.label(brisomel::kRotate), "90.0°");
    EXPECT_EQ(t.label(brisomel::kInputConvention), "FuMa");
    auto* knob = dynamic_cast<CAnimKnob*>(t.editor.panels().control(brisomel::kRotate));
    ASSERT_NE(knob, nullptr);
    // 90° is three quarters of the way from -180° to 180°: the knob's frame 75.
    EXPECT_EQ(knob->getDisplayedFrame(), 75);
    EXPECT_TRUE(t.controller.calls.empty());
}

TEST(PluginEditor, OpenWithoutAWindowFailsAndLeavesNothing) {
    PluginEditorUnderTest t;
    EXPECT_FALSE(t.editor.open(0));
    EXPECT_FALSE(t.editor.isOpen());
    EXPECT_EQ(t.editor.connectionFd(), -1);
    // Idling after a failed open must do nothing, since a host may go on calling it.
    t.editor.idle();
    ASSERT_TRUE(t.editor.openOffscreen());
    EXPECT_EQ(t.editor.connectionFd(), -1);
    // A new scale while open reopens at the new size.
    t.editor.setScale(1.5);
    ASSERT_TRUE(t.editor.isOpen());
    EXPECT_EQ(t.frame()->getWidth(), 900);
    EXPECT_EQ(t.editor.width(), 900);
    t.editor.setScale(7);
    // Scales above 3 are held at 3, giving 1800; a scale that is not a number falls back to 1,
    // giving 600.
    EXPECT_EQ(t.editor.width(), 1800);
    t.editor.setScale(std::nan(""));
    EXPECT_EQ(t.editor.width(), 600);
    t.editor.close();
    EXPECT_FALSE(t.editor.writePNG(kOutput + "/never.png"));
}

// The editor reads no image: pointed at the VST 2.4 bundle's strips or at
// a folder that does not exist, it draws the same picture, the reference,
// decodes nothing, and works.
TEST(PluginEditor, ItReadsNoImagesAndWorksWithoutAny) {
    for (const char* folder : {BRISOMEL_RESOURCES_DIR, "/nonexistent-brisomel-images"}) {
        VSTGUI::setResourceDirectory(folder);
        {
            PluginEditorUnderTest t, big;
            ASSERT_TRUE(t.editor.openOffscreen());
            big.editor.setScale(2);
            ASSERT_TRUE(big.editor.openOffscreen());
            EXPECT_EQ(VSTGUI::sharedImageCount(), 0u) << folder;
            EXPECT_EQ(differingPixels(t.frame()->getSurface(), BRISOMEL_REFERENCE_DIR "/plugin-editor-default.png"), 0)
                << folder;
            EXPECT_EQ(differingPixels(big.frame()->getSurface(), BRISOMEL_REFERENCE_DIR "/plugin-editor-scale2.png"), 0)
                << folder;
            EXPECT_EQ(t.frame()->getNbViews(), 37);
            EXPECT_EQ(t.label(brisomel::kWidth), "45.0°");
            t.controller.hostSets(brisomel::kRotate, 90);
            t.editor.idle();
            EXPECT_NEAR(t.editor.responseView()->curves().frontAzimuth, 90.0, 1e-9);
            // 90° is three quarters of the way from -180° to 180°: the knob's frame 75.
            EXPECT_EQ(dynamic_cast<CAnimKnob*>(t.editor.panels().control(brisomel::kRotate))->getDisplayedFrame(), 75);
        }
        VSTGUI::setResourceDirectory("");
    }
    // The VST 2.4 strips were there to be read.
    VSTGUI::setResourceDirectory(BRISOMEL_RESOURCES_DIR);
    CBitmap* strip = new CBitmap(CResourceDescription("360_knob.png"));
    EXPECT_TRUE(strip->isLoaded());
    EXPECT_EQ(VSTGUI::sharedImageCount(), 1u);
    strip->forget();
    VSTGUI::setResourceDirectory("");
}

// Offscreen there is no desktop: only the host's scale counts.  In a
// window the desktop's (here GDK_SCALE) applies when the host gives none.
TEST(PluginEditor, OffscreenOnlyTheHostsScaleCounts) {
    const char* before = std::getenv("GDK_SCALE");
    const std::string saved = before ? before : "";
    setenv("GDK_SCALE", "2", 1);
    {
        PluginEditorUnderTest t;
        EXPECT_EQ(t.editor.hostScale(), 0.0);
        EXPECT_EQ(t.editor.width(), 1200) << "a window would open at the desktop's scale";
        ASSERT_TRUE(t.editor.openOffscreen());
        EXPECT_EQ(t.frame()->getWidth(), 600);
        EXPECT_EQ(t.editor.width(), 600);
        t.editor.setScale(1.75);
        EXPECT_EQ(t.frame()->getWidth(), 1050);
        EXPECT_EQ(t.editor.hostScale(), 1.75);
        t.editor.setScale(0);  // withdrawn
        EXPECT_EQ(t.frame()->getWidth(), 600);
        t.editor.close();
        EXPECT_EQ(t.editor.width(), 1200);
    }
    if (before)
        setenv("GDK_SCALE", saved.c_str(), 1);
    else
        unsetenv("GDK_SCALE");
}

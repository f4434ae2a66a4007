// The VST 2.4 editor's picture at the default settings, compared pixel for
// pixel with the committed reference (tests/editor/reference/), offscreen.
// The same comparison through the host's snapshot of a real X window lives
// in X11EditorTest.cpp.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <string>

#include "EditorHarness.h"

using editortest::EditorUnderTest;

namespace {

// Counts the pixels in which the surface differs from the PNG at `path`; -1
// when the sizes differ or the file does not load.
long differingPixels(cairo_surface_t* image, const std::string& path, uint32_t& firstX, uint32_t& firstY) {
    cairo_surface_t* reference = cairo_image_surface_create_from_png(path.c_str());
    long count = -1;
    if (cairo_surface_status(reference) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_width(reference) == cairo_image_surface_get_width(image) &&
        cairo_image_surface_get_height(reference) == cairo_image_surface_get_height(image)) {
        count = 0;
        cairo_surface_flush(image);
        const int width = cairo_image_surface_get_width(image);
        const int height = cairo_image_surface_get_height(image);
        const auto* a = cairo_image_surface_get_data(image);
        const auto* b = cairo_image_surface_get_data(reference);
        const int strideA = cairo_image_surface_get_stride(image);
        const int strideB = cairo_image_surface_get_stride(reference);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t pa = reinterpret_cast<const uint32_t*>(a + y * strideA)[x] & 0xFFFFFFu;
                const uint32_t pb = reinterpret_cast<const uint32_t*>(b + y * strideB)[x] & 0xFFFFFFu;
                if (pa != pb && count++ == 0) {
                    firstX = static_cast<uint32_t>(x);
                    firstY = static_cast<uint32_t>(y);
                }
            }
    }
    cairo_surface_destroy(reference);
    return count;
}

}  // namespace

TEST(ReferencePicture, TheDefaultEditorMatchesTheReferencePixelForPixel) {
    EditorUnderTest t;
    ASSERT_TRUE(t.editor->openOffscreen());
    const std::string out = std::string(BRISOMEL_TEST_OUTPUT_DIR) + "/vst2-editor-default.png";
    ASSERT_TRUE(t.frame()->writePNG(out));
    uint32_t x = 0, y = 0;
    const long differing =
        differingPixels(t.frame()->getSurface(), BRISOMEL_REFERENCE_DIR "/vst2-editor-default.png", x, y);
    EXPECT_EQ(differing, 0) << "first difference at (" << x << ", " << y << "); picture in " << out;
    t.editor->close();
}

TEST(ReferencePicture, AChangedControlIsNoLongerTheReference) {
    // The comparison sees one knob turned: the check can fail.
    EditorUnderTest t;
    ASSERT_TRUE(t.editor->openOffscreen());
    t.editor->setParameter(kRotate, 0.25f);
    uint32_t x = 0, y = 0;
    const long differing =
        differingPixels(t.frame()->getSurface(), BRISOMEL_REFERENCE_DIR "/vst2-editor-default.png", x, y);
    EXPECT_GT(differing, 50);
    // Only inside the Rotate knob (50..110, 50..110).
    EXPECT_GE(x, 50u);
    EXPECT_LT(x, 110u);
    EXPECT_GE(y, 50u);
    EXPECT_LT(y, 110u);
    t.editor->close();
}

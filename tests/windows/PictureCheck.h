// Compares an editor's picture with the reference picture of another
// platform: strict about where everything is, tolerant only of how fonts are
// rasterised and edges antialiased.  The reference is cut into boxes: the
// connected areas of ink (pixels unlike the background), the glyphs of a
// line of text falling into one box.  Then
//   - every box has ink in the picture, anchored where the reference's is
//     (its start, middle or end within a pixel and a half on each axis) and
//     of its size (within a few pixels and an eighth), in the reference's
//     colours: the ink's way from the
//     background to its colours, on average, within a few degrees (an
//     antialiased edge goes the same way, only less far);
//   - the picture's ink goes to the nearest box, and none lies outside the
//     boxes (a few pixels around them);
//   - areas given as bitmap frames (images drawn unscaled) are the
//     reference's pixel for pixel, each channel within a few steps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "EditorWindowHost.h"

namespace wintest {

struct Box {
    int left = 0;
    int top = 0;
    int right = 0;   // exclusive
    int bottom = 0;  // exclusive
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

struct CheckOptions {
    uint32_t background = 0xFFFFFF;
    // A channel this far from the background's is ink.
    int inkThreshold = 64;
    // Ink this close (in pixels across, and down) belongs to one box: the
    // glyphs of a line of text fall into one.
    int groupAcross = 8;
    int groupDown = 2;
    double anchorTolerance = 1.5;
    int sizeTolerance = 3;
    double sizeFraction = 0.125;
    // Boxes of fewer pixels may have no ink in the picture (specks of an edge).
    int smallestBox = 4;
    // Between the ways from the background to the ink's colours, in degrees.
    double colourTolerance = 12;
    // How far around a box its ink may stray (across, at least, or as far
    // as its width may grow; and down).
    int strayAcross = 8;
    int strayDown = 2;
    // Areas drawn from bitmaps, and how far a channel may differ there.
    std::vector<Box> bitmapFrames;
    int bitmapTolerance = 3;
};

struct CheckResult {
    std::vector<std::string> problems;
    std::vector<Box> boxes;  // the reference's
};

CheckResult comparePictures(const Picture& reference, const Picture& picture, const CheckOptions& options);

// How many different colours the box holds.
size_t colourCount(const Picture& picture, const Box& box);

// The boxes of a picture's ink (as comparePictures cuts the reference).
std::vector<Box> inkBoxes(const Picture& picture, const CheckOptions& options);

// The pixels in which two pictures of one size differ at all (only those
// within `within`, where given), and their bounds.
size_t differingPixels(const Picture& a, const Picture& b, Box& bounds, const Box* within = nullptr);

}  // namespace wintest

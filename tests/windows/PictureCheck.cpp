// The picture comparison of PictureCheck.h.
#include "PictureCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace wintest {

namespace {

int channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFFu); }

// The largest difference of the three channels, not their sum: 0x102030 against 0x122930 differs
// by 2, 9 and 0, giving 9.
int distance(uint32_t a, uint32_t b) {
    return std::max({std::abs(channel(a, 16) - channel(b, 16)), std::abs(channel(a, 8) - channel(b, 8)),
                     std::abs(channel(a, 0) - channel(b, 0))});
}

// A pixel is ink only when its distance is above the threshold; one exactly at it counts as
// background.
std::vector<bool> inkMask(const Picture& picture, const CheckOptions& options) {
    std::vector<bool> ink(picture.pixels.size());
    for (size_t i = 0; i < ink.size(); ++i) ink[i] = distance(picture.pixels[i], options.background) > options.inkThreshold;
    return ink;
}

std::string describe(const Box& b) {
    char text[96];
    std::snprintf(text, sizeof text, "(%d, %d)-(%d, %d)", b.left, b.top, b.right, b.bottom);
    return text;
}

// Clipped to the picture, so callers can index pixels with the result without further tests.
Box grown(const Box& b, int across, int down, const Picture& picture) {
    return Box{std::max(0, b.left - across), std::max(0, b.top - down), std::min(picture.width, b.right + across),
               std::min(picture.height, b.bottom + down)};
}

// The bounds of the ink inside `area`, and the sum of its colours' ways
// from the background; false when there is none.
bool inkIn(const Picture& picture, const std::vector<bool>& ink, const Box& area, uint32_t background, Box& bounds,
           double sum[3]) {
    // `sum` is cleared in every case, but `bounds` is left as it was when no ink is found, so
    // callers must look at the result before using it.
    bool any = false;
    for (int c = 0; c < 3; ++c) sum[c] = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const size_t i = static_cast<size_t>(y) * picture.width + x;
            if (!ink[i]) continue;
            if (!any) bounds = Box{x, y, x + 1, y + 1};
            any = true;
            bounds.left = std::min(bounds.left, x);
            bounds.top = std::min(bounds.top, y);
            bounds.right = std::max(bounds.right, x + 1);
            bounds.bottom = std::max(bounds.bottom, y + 1);
            // The differences are signed and run red, green, blue. On a background of 0x101010 a
            // pixel 0x301010 adds (32, 0, 0) and 0x001010 adds (-16, 0, 0). Blended edge pixels
            // add shorter steps in about the same direction, so the sum keeps the colour's
            // direction.
            for (int c = 0; c < 3; ++c) sum[c] += channel(picture.pixels[i], 16 - 8 * c) - channel(background, 16 - 8 * c);
        }
    return any;
}

// The angle between two ways, in degrees.
double angleBetween(const double a[3], const double b[3]) {
    // Compares direction and ignores length, so fainter or thinner ink of the same hue gives about
    // 0 degrees. (10, 0, 0) against (10, 10, 0) gives 45.
    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    // A sum of zero length has no direction and counts as no deviation.
    if (!(la > 0) || !(lb > 0)) return 0;
    // Rounding can take the cosine just past 1, where `acos` would give NaN; the clamp prevents
    // that.
    return std::acos(std::max(-1.0, std::min(1.0, dot / (la * lb)))) * 180 / 3.14159265358979323846;
}

}  // namespace

namespace {

// The boxes, and the box each ink pixel belongs to (-1 for none).
std::vector<Box> labelInk(const Picture& picture, const CheckOptions& options, std::vector<int>& label) {
    // Groups ink by flood fill with an explicit stack: from each unlabelled ink pixel it gathers
    // all ink reachable in steps of at most `groupAcross` by `groupDown`. Boxes are numbered in
    // the order a row-by-row scan meets them, and a pixel's label is its box's index.
    const std::vector<bool> ink = inkMask(picture, options);
    label.assign(ink.size(), -1);
    std::vector<Box> boxes;
    std::vector<size_t> stack;
    // These are steps, not gaps: with `groupAcross` 3, ink at x = 10 and x = 13 joins across two
    // blank columns, while ink at x = 14 needs other ink in between to join.
    const int rx = options.groupAcross, ry = options.groupDown;
    for (size_t start = 0; start < ink.size(); ++start) {
        if (!ink[start] || label[start] >= 0) continue;
        const int id = static_cast<int>(boxes.size());
        const int sx = static_cast<int>(start % picture.width), sy = static_cast<int>(start / picture.width);
        Box box{sx, sy, sx + 1, sy + 1};
        label[start] = id;
        stack.assign(1, start);
        while (!stack.empty()) {
            const size_t i = stack.back();
            stack.pop_back();
            const int x = static_cast<int>(i % picture.width), y = static_cast<int>(i / picture.width);
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
            for (int ny = std::max(0, y - ry); ny <= std::min(picture.height - 1, y + ry); ++ny)
                for (int nx = std::max(0, x - rx); nx <= std::min(picture.width - 1, x + rx); ++nx) {
                    const size_t j = static_cast<size_t>(ny) * picture.width + nx;
                    if (ink[j] && label[j] < 0) {
                        // Labelled when pushed rather than when popped, so no pixel enters the
                        // stack twice.
                        label[j] = id;
                        stack.push_back(j);
                    }
                }
        }
        boxes.push_back(box);
    }
    return boxes;
}

}  // namespace

std::vector<Box> inkBoxes(const Picture& picture, const CheckOptions& options) {
    std::vector<int> label;
    return labelInk(picture, options, label);
}

// Finds the boxes in the reference, assigns the area around them to their owners, then compares
// each box's place, size and colour with the picture's ink there. Ink without an owner and the
// bitmap frames are checked last. Each disagreement adds one line to `problems`; an empty list
// means that the pictures agree within the options.
CheckResult comparePictures(const Picture& reference, const Picture& picture, const CheckOptions& options) {
    CheckResult result;
    // Everything below uses one index for both pictures, so different sizes end the comparison
    // here, with no boxes in the result.
    if (reference.width != picture.width || reference.height != picture.height || reference.pixels.empty()) {
        char text[128];
        std::snprintf(text, sizeof text, "the picture is %d x %d, the reference %d x %d", picture.width, picture.height,
                      reference.width, reference.height);
        result.problems.push_back(text);
        return result;
    }
    std::vector<int> label;
    result.boxes = labelInk(reference, options, label);
    const std::vector<bool> referenceInk = inkMask(reference, options);
    const std::vector<bool> ink = inkMask(picture, options);
    // Each pixel near the reference's ink (within the margins) goes to the
    // box of the nearest ink pixel, found by spreading out from all of them.
    std::vector<int> owner(ink.size(), -1);
    // The ink pixel each claim started from. The margins are measured from there and not from the
    // last pixel reached, or they would grow with every step.
    std::vector<int> sourceX(ink.size()), sourceY(ink.size());
    std::vector<size_t> front, next;
    for (size_t i = 0; i < ink.size(); ++i)
        if (referenceInk[i] && label[i] >= 0) {
            owner[i] = label[i];
            sourceX[i] = static_cast<int>(i % picture.width);
            sourceY[i] = static_cast<int>(i / picture.width);
            front.push_back(i);
        }
    // A box's ink may spread as far as its size may grow.
    std::vector<int> across(result.boxes.size());
    int reach = options.strayDown;
    for (size_t k = 0; k < result.boxes.size(); ++k) {
        // The larger of the fixed margin and the growth allowed by the box's width, rounded up.
        // With `strayAcross` 3 and `sizeFraction` 0.1, a box 45 wide gets 4.5, so 5, and one 20
        // wide keeps 3.
        across[k] = std::max(options.strayAcross,
                             static_cast<int>(std::ceil(options.sizeFraction * result.boxes[k].width())));
        reach = std::max(reach, across[k]);
    }
    // Each step spreads one pixel in all eight directions, so `reach` steps are enough for the
    // widest margin. A pixel that is claimed keeps its first owner.
    for (int step = 0; step < reach && !front.empty(); ++step) {
        next.clear();
        for (size_t i : front) {
            const int x = static_cast<int>(i % picture.width), y = static_cast<int>(i / picture.width);
            for (int ny = std::max(0, y - 1); ny <= std::min(picture.height - 1, y + 1); ++ny)
                for (int nx = std::max(0, x - 1); nx <= std::min(picture.width - 1, x + 1); ++nx) {
                    const size_t j = static_cast<size_t>(ny) * picture.width + nx;
                    if (owner[j] >= 0) continue;
                    // Too far for this box, but the pixel stays unclaimed, so a box with a wider
                    // margin can still take it.
                    if (std::abs(nx - sourceX[i]) > across[owner[i]] || std::abs(ny - sourceY[i]) > options.strayDown)
                        continue;
                    owner[j] = owner[i];
                    sourceX[j] = sourceX[i];
                    sourceY[j] = sourceY[i];
                    next.push_back(j);
                }
        }
        front.swap(next);
    }
    // Full-size masks shared by all boxes. Each pass sets and then clears only its own rectangle,
    // so the masks must be all false again before the next box.
    std::vector<bool> mine(ink.size()), theirs(ink.size());
    for (size_t k = 0; k < result.boxes.size(); ++k) {
        const Box& box = result.boxes[k];
        const Box around = grown(box, across[k], options.strayDown, picture);
        for (int y = around.top; y < around.bottom; ++y)
            for (int x = around.left; x < around.right; ++x) {
                const size_t i = static_cast<size_t>(y) * picture.width + x;
                // The grown rectangles of neighbouring boxes can overlap; the owner test counts
                // ink for one box only.
                mine[i] = ink[i] && owner[i] == static_cast<int>(k);
            }
        Box expected, found;
        double expectedWay[3], foundWay[3];
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x) {
                const size_t i = static_cast<size_t>(y) * picture.width + x;
                theirs[i] = label[i] == static_cast<int>(k);
            }
        // The result can be ignored: every box holds at least the ink pixel it was started from,
        // so `expected` and its colours are always set.
        inkIn(reference, theirs, box, options.background, expected, expectedWay);
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x) theirs[static_cast<size_t>(y) * picture.width + x] = false;
        const bool drawn = inkIn(picture, mine, around, options.background, found, foundWay);
        for (int y = around.top; y < around.bottom; ++y)
            for (int x = around.left; x < around.right; ++x) mine[static_cast<size_t>(y) * picture.width + x] = false;
        // A missing box is reported only from `smallestBox` pixels of area upwards: with 6, a
        // missing 3 x 2 box is a problem and a 2 x 2 one is not. Either way the rest is skipped,
        // because `found` has no value.
        if (!drawn) {
            // A speck of an antialiased edge may fall below the ink's threshold here.
            if (box.width() * box.height() >= options.smallestBox)
                result.problems.push_back("nothing drawn in the box " + describe(box));
            continue;
        }
        // Anchored where the reference's is: by its start, middle or end on
        // each axis (text set from its start grows at its end).
        const auto anchored = [&](int a0, int a1, int b0, int b1) {
            // One match is enough. With a tolerance of 1, 8-52 against 10-50 misses at both ends
            // by 2 but shares the middle, so it passes. 14-54 is off by 4 in all three and fails.
            const double t = options.anchorTolerance;
            return std::abs(a0 - b0) <= t || std::fabs((a0 + a1 - b0 - b1) / 2.0) <= t || std::abs(a1 - b1) <= t;
        };
        const auto sizeOff = [&](int a, int b) {
            // The allowance is the larger of a fixed size and a share of `b`, so the reference's
            // size must be the second argument. With 2 and 0.1, a reference of 50 allows 5 and one
            // of 10 still allows 2.
            return std::abs(a - b) > std::max<double>(options.sizeTolerance, options.sizeFraction * b);
        };
        if (!anchored(found.left, found.right, expected.left, expected.right) ||
            !anchored(found.top, found.bottom, expected.top, expected.bottom) ||
            sizeOff(found.width(), expected.width()) || sizeOff(found.height(), expected.height()))
            result.problems.push_back("the box " + describe(expected) + " is drawn at " + describe(found));
        const double angle = angleBetween(foundWay, expectedWay);
        if (angle > options.colourTolerance) {
            char text[96];
            std::snprintf(text, sizeof text, " is drawn in colours %.1f degrees off the reference's", angle);
            result.problems.push_back("the box " + describe(expected) + text);
        }
    }
    // Ink where the reference has none nearby.
    Box stray;
    // Counts the ink beyond the margins of every box and gathers it into one message with common
    // bounds, instead of one per spot. `stray` is read only when the count is not 0.
    size_t strayCount = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const size_t i = static_cast<size_t>(y) * picture.width + x;
            if (!ink[i] || owner[i] >= 0) continue;
            if (strayCount++ == 0) stray = Box{x, y, x + 1, y + 1};
            stray.left = std::min(stray.left, x);
            stray.top = std::min(stray.top, y);
            stray.right = std::max(stray.right, x + 1);
            stray.bottom = std::max(stray.bottom, y + 1);
        }
    if (strayCount)
        result.problems.push_back(std::to_string(strayCount) + " pixels drawn outside every box, within " +
                                  describe(stray));
    // Frames are compared pixel by pixel, without regard to ink or boxes. They are not clipped, so
    // they must lie inside the picture.
    for (const Box& frame : options.bitmapFrames) {
        size_t off = 0;
        int worst = 0;
        for (int y = frame.top; y < frame.bottom; ++y)
            for (int x = frame.left; x < frame.right; ++x) {
                const int d = distance(reference.at(x, y), picture.at(x, y));
                worst = std::max(worst, d);
                // Only differences above the tolerance count, while `worst` follows all of them;
                // it is reported only when at least one pixel is over.
                if (d > options.bitmapTolerance) ++off;
            }
        if (off)
            result.problems.push_back("the bitmap frame " + describe(frame) + " differs in " + std::to_string(off) +
                                      " pixels, by up to " + std::to_string(worst));
    }
    return result;
}

// Counts exact values, so two shades one step apart are two colours. The box is clipped to the
// picture, and an empty one gives 0.
size_t colourCount(const Picture& picture, const Box& box) {
    std::set<uint32_t> colours;
    for (int y = std::max(0, box.top); y < std::min(picture.height, box.bottom); ++y)
        for (int x = std::max(0, box.left); x < std::min(picture.width, box.right); ++x) colours.insert(picture.at(x, y));
    return colours.size();
}

size_t differingPixels(const Picture& a, const Picture& b, Box& bounds, const Box* within) {
    // Pictures of different sizes count as differing everywhere: 10 x 10 against 10 x 12 gives 100
    // + 120 = 220. `bounds` is not set then, nor when nothing differs.
    if (a.width != b.width || a.height != b.height) return a.pixels.size() + b.pixels.size();
    const Box all{0, 0, a.width, a.height};
    // Without `within` the whole picture is compared; a given area is clipped to it in the loops.
    const Box& area = within ? *within : all;
    size_t n = 0;
    for (int y = std::max(0, area.top); y < std::min(a.height, area.bottom); ++y)
        for (int x = std::max(0, area.left); x < std::min(a.width, area.right); ++x) {
            if (a.at(x, y) == b.at(x, y)) continue;
            if (n++ == 0) bounds = Box{x, y, x + 1, y + 1};
            bounds.left = std::min(bounds.left, x);
            bounds.top = std::min(bounds.top, y);
            bounds.right = std::max(bounds.right, x + 1);
            bounds.bottom = std::max(bounds.bottom, y + 1);
        }
    return n;
}

}  // namespace wintest

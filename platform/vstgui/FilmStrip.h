// A film strip: equal frames stacked top to bottom in one image, and which
// frame a control value shows.  Knobs round down, switches to the nearest.
#pragma once

#include <cmath>
#include <cstdint>

#include "VSTGUIBase.h"

namespace VSTGUI {

struct FilmStrip {
    double frameWidth = 0;
    double frameHeight = 0;
    int32_t frameCount = 0;

    FilmStrip() = default;
    FilmStrip(double width, double height, int32_t count) : frameWidth(width), frameHeight(height), frameCount(count) {}

    // A strip of `count` frames cut from an image of the given size.
    static FilmStrip fromImage(double imageWidth, double imageHeight, int32_t count) {
        return count > 0 ? FilmStrip(imageWidth, imageHeight / count, count) : FilmStrip(imageWidth, 0, 0);
    }

    double totalHeight() const { return frameHeight * frameCount; }

    // Knob frame: floor((frames - 1) * value), value clamped to 0..1 (NaN is 0).
    // The product is exact (in double), so a float just below k / 100 shows frame k - 1.
    int32_t knobFrame(float value) const { return clampFrame(std::floor(lastFrame() * clampValue(value))); }

    // Switch frame: int(0.5 + (frames - 1) * value), the nearest position.
    int32_t switchFrame(float value) const {
        return clampFrame(static_cast<double>(static_cast<int32_t>(0.5 + lastFrame() * clampValue(value))));
    }

    // Where frame k sits inside the image.
    CRect frameRect(int32_t k) const {
        const int32_t f = clampFrame(k);
        return CRect(0, f * frameHeight, frameWidth, (f + 1) * frameHeight);
    }

    static double clampValue(float value) {
        if (!(value >= 0.0f)) return 0.0;  // also NaN
        if (value > 1.0f) return 1.0;
        return value;
    }

private:
    double lastFrame() const { return frameCount > 1 ? frameCount - 1 : 0; }
    int32_t clampFrame(double k) const {
        if (frameCount <= 0 || !(k >= 0)) return 0;
        if (k > frameCount - 1) return frameCount - 1;
        return static_cast<int32_t>(k);
    }
};

}  // namespace VSTGUI

// Images: a PNG looked up by file name among the plug-in bundle's resources
// and held as a cairo image surface.  A bitmap that did not load is 0 × 0.
// A subclass may draw itself instead of showing pixels (CDrawnStrip).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "VSTGUIBase.h"

typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI {

// Names an image resource by its file name, e.g. "red_knob.png".
class CResourceDescription {
public:
    CResourceDescription(const char* name) : name_(name ? name : "") {}
    CResourceDescription(const std::string& name) : name_(name) {}
    const std::string& getName() const { return name_; }

private:
    std::string name_;
};

class CDrawContext;

class CBitmap : public CBaseObject {
public:
    explicit CBitmap(const CResourceDescription& description);
    // An image loaded from an explicit file path.  `scale` is its pixels per
    // view unit (2 for art drawn at twice the size): it reports its size in
    // view units and is drawn at that size.
    static CBitmap* fromFile(const std::string& path, double scale = 1.0);

    // Size in view units (pixels / scale); 0 when the image did not load.
    double getWidth() const;
    double getHeight() const;
    double getScale() const { return scale_; }
    bool isLoaded() const { return surface_ != nullptr || drawn_; }
    const CResourceDescription& getResourceDescription() const { return description_; }
    // The pixels; null for a bitmap that draws itself.
    cairo_surface_t* getSurface() const { return surface_; }

    // Draws the part of the bitmap that starts at `offset` into `dest`.
    virtual void draw(CDrawContext* context, const CRect& dest, const CPoint& offset);

protected:
    // A bitmap with no pixels, `width` × `height` view units, that a
    // subclass draws in draw().
    CBitmap(const CResourceDescription& description, double width, double height);
    ~CBitmap() override;

private:
    CBitmap(const CResourceDescription& description, const std::string& path, double scale);
    void load(const std::string& path);

    CResourceDescription description_;
    cairo_surface_t* surface_ = nullptr;
    double scale_ = 1.0;
    bool drawn_ = false;
    double drawnWidth_ = 0;
    double drawnHeight_ = 0;
};

// Decoded images held while it lasts.  See holdImages().
class ImageHold {
public:
    ImageHold() = default;
    ImageHold(ImageHold&& other) noexcept;
    ImageHold(const ImageHold&) = delete;
    ImageHold& operator=(const ImageHold&) = delete;
    ImageHold& operator=(ImageHold&&) = delete;
    ~ImageHold();

private:
    friend ImageHold holdImages(const std::vector<std::string>& paths);
    std::vector<cairo_surface_t*> surfaces_;
};

// Decodes the files of `paths` that no bitmap shows yet side by side, a
// thread each, and keeps every one of them that loads until the hold ends,
// so bitmaps made meanwhile find their images decoded.  An editor opens with
// it held: its strips decode together instead of one after another.  Files
// that do not load are left out (their bitmaps fail to load as before).
ImageHold holdImages(const std::vector<std::string>& paths);

// The folder images are read from: the bundle's Contents/Resources/, found
// from the location of the module that contains the kit.  Empty when the
// module does not sit in a bundle.
std::string getResourceDirectory();
// How many decoded images the bitmaps share now (each file is decoded once
// while any bitmap shows it, and released with the last).
size_t sharedImageCount();
// The resolved path of the module (shared object or executable) that
// contains the kit; empty when it cannot be found.
std::string getModulePath();
// Replaces the folder found from the module (tools and tests that link the
// kit into an executable); an empty path goes back to the module's own.
void setResourceDirectory(const std::string& directory);

}  // namespace VSTGUI

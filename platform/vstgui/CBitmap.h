// Images: a PNG looked up by file name among the plug-in bundle's resources
// and held as a cairo image surface.  A bitmap that did not load is 0 × 0.
#pragma once

#include <cstddef>
#include <string>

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
    bool isLoaded() const { return surface_ != nullptr; }
    const CResourceDescription& getResourceDescription() const { return description_; }
    cairo_surface_t* getSurface() const { return surface_; }

protected:
    ~CBitmap() override;

private:
    CBitmap(const CResourceDescription& description, const std::string& path, double scale);
    void load(const std::string& path);

    CResourceDescription description_;
    cairo_surface_t* surface_ = nullptr;
    double scale_ = 1.0;
};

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

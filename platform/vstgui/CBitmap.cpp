// Loads bitmaps with cairo from the bundle's Contents/Resources/, which it
// finds from this module's own file (dladdr), never from install paths.
#include "CBitmap.h"

#include <cairo.h>
#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "CDrawContext.h"

namespace VSTGUI {

namespace {

std::string& overrideDirectory() {
    static std::string directory;
    return directory;
}

std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A resource is named by a plain file name: no folders, nothing hidden.
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name[0] != '.';
}

// Each image file is decoded once and its pixels shared by every bitmap
// that shows it, for as long as one does: editors opened side by side, or
// again and again while another stays open, decode nothing more.
struct SharedImage {
    cairo_surface_t* surface;
    int32_t users;
};

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, SharedImage>& sharedImages() {
    static std::map<std::string, SharedImage> images;
    return images;
}

// Null when the file does not decode to an image with pixels.
cairo_surface_t* decodeImage(const std::string& path) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_width(surface) <= 0 ||
        cairo_image_surface_get_height(surface) <= 0) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

// Takes one more user of the file's image if it is decoded already.
cairo_surface_t* acquireDecoded(const std::string& key) {
    auto& images = sharedImages();
    const auto found = images.find(key);
    if (found == images.end()) return nullptr;
    ++found->second.users;
    return found->second.surface;
}

// Shares `surface` (just decoded, may be null) as the file's image, or, when
// another thread shared one first, takes that one and drops `surface`.
cairo_surface_t* share(const std::string& key, cairo_surface_t* surface) {
    if (!surface) return nullptr;
    std::lock_guard<std::mutex> lock(sharedMutex());
    if (cairo_surface_t* existing = acquireDecoded(key)) {
        cairo_surface_destroy(surface);
        return existing;
    }
    sharedImages().emplace(key, SharedImage{surface, 1});
    return surface;
}

// One entry per file, however it was named.
std::string keyOf(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

cairo_surface_t* acquireImage(const std::string& key) {
    {
        std::lock_guard<std::mutex> lock(sharedMutex());
        if (cairo_surface_t* existing = acquireDecoded(key)) return existing;
    }
    return share(key, decodeImage(key));
}

void releaseImage(cairo_surface_t* surface) {
    std::lock_guard<std::mutex> lock(sharedMutex());
    auto& images = sharedImages();
    for (auto it = images.begin(); it != images.end(); ++it) {
        if (it->second.surface != surface) continue;
        if (--it->second.users <= 0) {
            cairo_surface_destroy(surface);
            images.erase(it);
        }
        return;
    }
}

}  // namespace

size_t sharedImageCount() {
    std::lock_guard<std::mutex> lock(sharedMutex());
    return sharedImages().size();
}

std::string getModulePath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&getModulePath), &info) == 0 || !info.dli_fname) return std::string();
    char resolved[PATH_MAX];
    if (!realpath(info.dli_fname, resolved)) return std::string();
    return resolved;
}

std::string getResourceDirectory() {
    if (!overrideDirectory().empty()) return overrideDirectory();
    const std::string module = getModulePath();
    if (module.empty()) return std::string();
    // <bundle>/Contents/<architecture>/<module>: the images sit in <bundle>/Contents/Resources.
    const std::string contents = parentOf(parentOf(module));
    if (baseNameOf(contents) != "Contents") return std::string();
    return contents + "/Resources";
}

void setResourceDirectory(const std::string& directory) { overrideDirectory() = directory; }

CBitmap::CBitmap(const CResourceDescription& description) : description_(description) {
    const std::string directory = getResourceDirectory();
    if (!directory.empty() && isPlainFileName(description_.getName())) load(directory + "/" + description_.getName());
}

CBitmap::CBitmap(const CResourceDescription& description, const std::string& path, double scale)
    : description_(description), scale_(scale >= 1.0 && scale <= 4.0 ? scale : 1.0) {
    load(path);
}

CBitmap::CBitmap(const CResourceDescription& description, double width, double height)
    : description_(description),
      drawn_(true),
      drawnWidth_(width > 0 ? width : 0),
      drawnHeight_(height > 0 ? height : 0) {}

void CBitmap::draw(CDrawContext* context, const CRect& dest, const CPoint& offset) {
    if (context) context->drawBitmap(*this, dest, offset);
}

CBitmap* CBitmap::fromFile(const std::string& path, double scale) {
    return new CBitmap(CResourceDescription(baseNameOf(path)), path, scale);
}

void CBitmap::load(const std::string& path) { surface_ = acquireImage(keyOf(path)); }

ImageHold::ImageHold(ImageHold&& other) noexcept : surfaces_(std::move(other.surfaces_)) { other.surfaces_.clear(); }

ImageHold::~ImageHold() {
    for (cairo_surface_t* surface : surfaces_) releaseImage(surface);
}

ImageHold holdImages(const std::vector<std::string>& paths) {
    ImageHold hold;
    std::vector<std::string> missing;
    {
        std::lock_guard<std::mutex> lock(sharedMutex());
        for (const std::string& path : paths) {
            const std::string key = keyOf(path);
            if (cairo_surface_t* existing = acquireDecoded(key))
                hold.surfaces_.push_back(existing);
            else if (std::find(missing.begin(), missing.end(), key) == missing.end())
                missing.push_back(key);
        }
    }
    // The files no bitmap holds: each on a thread of its own, the last on
    // this one (and any whose thread cannot start, too).
    std::vector<cairo_surface_t*> decoded(missing.size(), nullptr);
    std::vector<std::thread> threads;
    std::vector<size_t> inline_;
    for (size_t i = 0; i + 1 < missing.size(); ++i) {
        try {
            threads.emplace_back([&decoded, &missing, i] { decoded[i] = decodeImage(missing[i]); });
        } catch (const std::system_error&) {
            inline_.push_back(i);
        }
    }
    if (!missing.empty()) inline_.push_back(missing.size() - 1);
    for (size_t i : inline_) decoded[i] = decodeImage(missing[i]);
    for (std::thread& thread : threads) thread.join();
    for (size_t i = 0; i < missing.size(); ++i)
        if (cairo_surface_t* surface = share(missing[i], decoded[i])) hold.surfaces_.push_back(surface);
    return hold;
}

CBitmap::~CBitmap() {
    if (surface_) releaseImage(surface_);
}

double CBitmap::getWidth() const {
    if (drawn_) return drawnWidth_;
    return surface_ ? cairo_image_surface_get_width(surface_) / scale_ : 0;
}

double CBitmap::getHeight() const {
    if (drawn_) return drawnHeight_;
    return surface_ ? cairo_image_surface_get_height(surface_) / scale_ : 0;
}

}  // namespace VSTGUI

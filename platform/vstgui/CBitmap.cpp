// Loads bitmaps from the module's resources (on Linux the bundle's
// Contents/Resources/, on Windows the DLL itself), found from this module's
// own file, never from install paths, or from files; the drawing back end
// decodes them (PlatformImage.h).
#include "CBitmap.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "CDrawContext.h"
#include "ModuleResources.h"
#include "PlatformImage.h"

namespace VSTGUI {

namespace {

std::string& overrideDirectory() {
    static std::string directory;
    return directory;
}

std::string baseNameOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Each image file is decoded once and its pixels shared by every bitmap
// that shows it, for as long as one does: editors opened side by side, or
// again and again while another stays open, decode nothing more.
struct SharedImage {
    PlatformImage* surface;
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

// The file's bytes; where there is no such file but the path names a
// resource in the module's own place (a Windows DLL's resources sit in the
// file itself), the resource's.
bool readImageBytes(const std::string& path, std::vector<unsigned char>& bytes) {
    bytes.clear();
    std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
    if (file) {
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (!file.bad()) return true;
        bytes.clear();
        return false;
    }
    const std::string place = moduleresources::location();
    const std::string name = baseNameOf(path);
    if (place.empty() || path.size() != place.size() + 1 + name.size() || path.compare(0, place.size(), place) != 0)
        return false;
    return moduleresources::read(name, bytes);
}

// Null when the file does not decode to an image with pixels.
PlatformImage* decodeImage(const std::string& path) {
    std::vector<unsigned char> bytes;
    if (!readImageBytes(path, bytes)) return nullptr;
    return platform::decodePNG(bytes.data(), bytes.size());
}

// Takes one more user of the file's image if it is decoded already.
PlatformImage* acquireDecoded(const std::string& key) {
    auto& images = sharedImages();
    const auto found = images.find(key);
    if (found == images.end()) return nullptr;
    ++found->second.users;
    return found->second.surface;
}

// Shares `surface` (just decoded, may be null) as the file's image, or, when
// another thread shared one first, takes that one and drops `surface`.
PlatformImage* share(const std::string& key, PlatformImage* surface) {
    if (!surface) return nullptr;
    std::lock_guard<std::mutex> lock(sharedMutex());
    if (PlatformImage* existing = acquireDecoded(key)) {
        platform::releaseImage(surface);
        return existing;
    }
    sharedImages().emplace(key, SharedImage{surface, 1});
    return surface;
}

// One entry per file, however it was named.
std::string keyOf(const std::string& path) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(std::filesystem::u8path(path), error);
    return error ? path : resolved.u8string();
}

PlatformImage* acquireImage(const std::string& key) {
    {
        std::lock_guard<std::mutex> lock(sharedMutex());
        if (PlatformImage* existing = acquireDecoded(key)) return existing;
    }
    return share(key, decodeImage(key));
}

void releaseImage(PlatformImage* surface) {
    std::lock_guard<std::mutex> lock(sharedMutex());
    auto& images = sharedImages();
    for (auto it = images.begin(); it != images.end(); ++it) {
        if (it->second.surface != surface) continue;
        if (--it->second.users <= 0) {
            platform::releaseImage(surface);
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

std::string getModulePath() { return moduleresources::modulePath(); }

std::string getResourceDirectory() {
    if (!overrideDirectory().empty()) return overrideDirectory();
    return moduleresources::location();
}

void setResourceDirectory(const std::string& directory) { overrideDirectory() = directory; }

CBitmap::CBitmap(const CResourceDescription& description) : description_(description) {
    const std::string directory = getResourceDirectory();
    if (!directory.empty() && moduleresources::isPlainName(description_.getName())) load(directory + "/" + description_.getName());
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
    for (PlatformImage* surface : surfaces_) releaseImage(surface);
}

ImageHold holdImages(const std::vector<std::string>& paths) {
    ImageHold hold;
    std::vector<std::string> missing;
    {
        std::lock_guard<std::mutex> lock(sharedMutex());
        for (const std::string& path : paths) {
            const std::string key = keyOf(path);
            if (PlatformImage* existing = acquireDecoded(key))
                hold.surfaces_.push_back(existing);
            else if (std::find(missing.begin(), missing.end(), key) == missing.end())
                missing.push_back(key);
        }
    }
    // The files no bitmap holds: each on a thread of its own, the last on
    // this one (and any whose thread cannot start, too).
    std::vector<PlatformImage*> decoded(missing.size(), nullptr);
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
        if (PlatformImage* surface = share(missing[i], decoded[i])) hold.surfaces_.push_back(surface);
    return hold;
}

CBitmap::~CBitmap() {
    if (surface_) releaseImage(surface_);
}

double CBitmap::getWidth() const {
    if (drawn_) return drawnWidth_;
    return surface_ ? platform::imageWidth(surface_) / scale_ : 0;
}

double CBitmap::getHeight() const {
    if (drawn_) return drawnHeight_;
    return surface_ ? platform::imageHeight(surface_) / scale_ : 0;
}

}  // namespace VSTGUI

// Images on Windows: PNG bytes decoded by WIC (Windows Imaging Component)
// into premultiplied pixels the bitmaps share, the frame's image painted
// with GDI+ over its own pixels, and written out as PNG by WIC.
#include <wincodec.h>

#include <cstring>

#include "../PlatformImage.h"
#include "GdiplusTypes.h"

namespace VSTGUI {
namespace platform {

namespace {

// COM for the calls of one scope, on any thread: joined where the thread has
// no apartment yet (and left again), used as it is where it has one.
class ComScope {
public:
    // CoInitializeEx also succeeds with S_FALSE when the thread is already in the multithreaded
    // apartment, and that call must be balanced too, so any success sets joined_.
    // RPC_E_CHANGED_MODE means the thread has a single-threaded apartment: COM works there, but
    // this call added nothing to undo.
    ComScope() {
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        joined_ = SUCCEEDED(hr);
        usable_ = joined_ || hr == RPC_E_CHANGED_MODE;
    }
    ~ComScope() {
        if (joined_) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    bool usable() const { return usable_; }

private:
    bool joined_ = false;
    bool usable_ = false;
};

// A COM pointer released at the end of its scope.
template <class T>
class Com {
public:
    Com() = default;
    ~Com() {
        if (p_) p_->Release();
    }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    // For creation calls that write a new interface here. It does not release a pointer already
    // held, so use it once, on an empty Com.
    T** out() { return &p_; }
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

bool makeFactory(Com<IWICImagingFactory>& factory) {
    return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                      reinterpret_cast<void**>(factory.out())));
}

// Keeps the sizes below within 32 bits: at 16384 by 16384 a row is 65536 bytes and the whole image
// 1073741824, which fits a UINT.
constexpr int32_t kMaxSide = 16384;

}  // namespace

// Returns a new image for releaseImage to free, or null when any step fails. Such an image does
// not hold the GDI+ session, since decoding needs only WIC.
PlatformImage* decodePNG(const unsigned char* data, size_t size) {
    if (!data || size == 0 || size > 0x7fffffffu) return nullptr;
    // Declared before the COM pointers so that it is destroyed after them: each interface must be
    // released before CoUninitialize runs.
    ComScope com;
    Com<IWICImagingFactory> factory;
    if (!com.usable() || !makeFactory(factory)) return nullptr;
    Com<IWICStream> stream;
    Com<IWICBitmapDecoder> decoder;
    Com<IWICBitmapFrameDecode> frame;
    Com<IWICFormatConverter> converter;
    // Each step uses the pointer filled in by the one before, and the first failure stops the
    // chain. The stream reads the caller's bytes in place, which is enough because everything
    // built on it is gone on return. The converter turns whatever pixel format the PNG has into
    // the premultiplied layout of Image.
    if (FAILED(factory->CreateStream(stream.out())) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size))) ||
        FAILED(factory->CreateDecoderFromStream(stream.get(), &GUID_ContainerFormatPng, WICDecodeMetadataCacheOnDemand,
                                                decoder.out())) ||
        FAILED(decoder->GetFrame(0, frame.out())) || FAILED(factory->CreateFormatConverter(converter.out())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
        return nullptr;
    UINT width = 0, height = 0;
    if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0 || width > kMaxSide ||
        height > kMaxSide)
        return nullptr;
    auto* image = new gdiplus::Image;
    image->width = static_cast<int32_t>(width);
    image->height = static_cast<int32_t>(height);
    image->pixels.resize(static_cast<size_t>(width) * height);
    // The null rectangle asks for the whole image. WIC decodes as the pixels are pulled, so
    // damaged image data may show up only here, after the size was read without trouble.
    if (FAILED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(image->pixels.size() * 4),
                                     reinterpret_cast<BYTE*>(image->pixels.data())))) {
        delete image;
        return nullptr;
    }
    return image;
}

void releaseImage(PlatformImage* image) {
    if (!image) return;
    // Read before the delete, because the flag goes with the image. The session is released last,
    // as that may shut GDI+ down.
    const bool session = image->holdsSession;
    delete image;
    if (session) gdiplus::releaseSession();
}

int32_t imageWidth(PlatformImage* image) { return image ? image->width : 0; }

int32_t imageHeight(PlatformImage* image) { return image ? image->height : 0; }

// Takes a hold on the session that releaseImage gives back, so the image must be freed there and
// not with a plain delete.
PlatformImage* createFrameImage(int32_t width, int32_t height) {
    gdiplus::acquireSession();
    auto* image = new gdiplus::Image;
    image->width = width;
    image->height = height;
    // Opaque black: alpha 0xFF with zero colour.
    image->pixels.assign(static_cast<size_t>(width) * height, 0xFF000000u);
    image->holdsSession = true;
    return image;
}

void paintImage(PlatformImage* image, const CRect& area, double scale,
                const std::function<void(CDrawContext& context)>& paint) {
    // The bitmap draws straight into the image's own pixels, so nothing is copied back afterwards.
    // It is declared before the Graphics that uses it, and so outlives it. GDI+ must be running by
    // now.
    gdiplus::ImageBitmap bitmap(*image);
    Gdiplus::Graphics graphics(bitmap.get());
    // Pixel i covers i .. i + 1, as in the kit's coordinates.
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    graphics.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
    // Set before the scale, so the area counts in image pixels. With scale 2 and an area 100 wide,
    // painting is confined to 100 pixels, which the callback sees as 50 units.
    graphics.SetClip(Gdiplus::RectF(static_cast<Gdiplus::REAL>(area.left), static_cast<Gdiplus::REAL>(area.top),
                                    static_cast<Gdiplus::REAL>(area.getWidth()),
                                    static_cast<Gdiplus::REAL>(area.getHeight())));
    if (scale != 1.0) graphics.ScaleTransform(static_cast<Gdiplus::REAL>(scale), static_cast<Gdiplus::REAL>(scale));
    gdiplus::Context context{&graphics, {}};
    CDrawContext drawing(&context);
    paint(drawing);
    // Waits for pending drawing to finish, since the pixels are next read directly from memory and
    // not through GDI+.
    graphics.Flush(Gdiplus::FlushIntentionSync);
}

// Expects x and y inside the image. Rows lie end to end, so in an image 100 wide the pixel (3, 2)
// is word 203. The mask drops alpha and leaves 0xRRGGBB.
uint32_t imagePixel(PlatformImage* image, int32_t x, int32_t y) {
    return image->pixels[static_cast<size_t>(y) * image->width + x] & 0x00FFFFFFu;
}

bool writeImagePNG(PlatformImage* image, const std::string& path) {
    if (!image) return false;
    ComScope com;
    Com<IWICImagingFactory> factory;
    if (!com.usable() || !makeFactory(factory)) return false;
    const UINT width = static_cast<UINT>(image->width), height = static_cast<UINT>(image->height);
    const std::wstring file = gdiplus::wide(path);
    Com<IWICBitmap> source;
    Com<IWICBitmapSource> rgb;
    Com<IWICStream> stream;
    Com<IWICBitmapEncoder> encoder;
    Com<IWICBitmapFrameEncode> frame;
    // SetPixelFormat takes this as a request and writes back the format the encoder will really
    // use, hence the comparison after it.
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    // The order matters: the stream is opened before the encoder is set up on it, size and format
    // are set before the pixels are written, and the frame is committed before the encoder, which
    // completes the file. An empty name means the path was empty or could not be converted.
    if (file.empty() ||
        FAILED(factory->CreateBitmapFromMemory(width, height, GUID_WICPixelFormat32bppPBGRA, width * 4,
                                               static_cast<UINT>(image->pixels.size() * 4),
                                               reinterpret_cast<BYTE*>(image->pixels.data()), source.out())) ||
        FAILED(WICConvertBitmapSource(GUID_WICPixelFormat24bppBGR, source.get(), rgb.out())) ||
        FAILED(factory->CreateStream(stream.out())) ||
        FAILED(stream->InitializeFromFilename(file.c_str(), GENERIC_WRITE)) ||
        FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out())) ||
        FAILED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(frame.out(), nullptr)) || FAILED(frame->Initialize(nullptr)) ||
        FAILED(frame->SetSize(width, height)) || FAILED(frame->SetPixelFormat(&format)) ||
        format != GUID_WICPixelFormat24bppBGR || FAILED(frame->WriteSource(rgb.get(), nullptr)) ||
        FAILED(frame->Commit()) || FAILED(encoder->Commit()))
        return false;
    return true;
}

}  // namespace platform
}  // namespace VSTGUI

// The GDI+ session and its fonts.  GDI+ may not be started or shut down
// while a DLL loads or unloads, so it starts with the first frame and shuts
// down with the last one; the fonts made meanwhile go before it does.
#include <map>
#include <memory>
#include <tuple>

#include "GdiplusTypes.h"

namespace VSTGUI {
namespace gdiplus {

namespace {

// A token of 0 means GDI+ is not running, even if users is above 0 after a failed start. The maps
// own their GDI+ objects, which may exist only while it runs.
struct Session {
    int32_t users = 0;
    ULONG_PTR token = 0;
    std::map<std::wstring, std::unique_ptr<Gdiplus::FontFamily>> families;
    std::map<std::tuple<std::wstring, int32_t, double>, std::unique_ptr<Gdiplus::Font>> fonts;
};

Session& session() {
    static Session s;
    return s;
}

// The bits combine, so bold and italic together give GDI+'s bold italic.
INT gdiplusStyle(int32_t style) {
    INT s = Gdiplus::FontStyleRegular;
    if (style & kBoldFace) s |= Gdiplus::FontStyleBold;
    if (style & kItalicFace) s |= Gdiplus::FontStyleItalic;
    return s;
}

// The family of the name, else GDI+'s generic sans serif.
const Gdiplus::FontFamily* family(const std::wstring& name) {
    Session& s = session();
    auto found = s.families.find(name);
    if (found == s.families.end()) {
        // The result is stored under the name asked for, so a missing family is looked up only
        // once. The generic family belongs to GDI+, so the map gets a clone it can delete.
        std::unique_ptr<Gdiplus::FontFamily> f(new Gdiplus::FontFamily(name.c_str()));
        if (f->GetLastStatus() != Gdiplus::Ok) f.reset(Gdiplus::FontFamily::GenericSansSerif()->Clone());
        found = s.families.emplace(name, std::move(f)).first;
    }
    return found->second.get();
}

// Font metrics come in design units, em units to the font size: at size 16, a cell ascent of 1536
// with an em of 2048 gives 12 pixels.
double familyMetric(const CFontDesc& description, bool ascent) {
    const Gdiplus::FontFamily* f = family(wide(description.getName()));
    const INT style = gdiplusStyle(description.getStyle());
    const UINT16 em = f->GetEmHeight(style);
    if (em == 0) return 0;
    const UINT16 cell = ascent ? f->GetCellAscent(style) : f->GetCellDescent(style);
    return description.getSize() * cell / em;
}

}  // namespace

void acquireSession() {
    Session& s = session();
    // The user is counted even if the start fails, so each acquire still pairs with one release. A
    // failed start is tried again only after the count has returned to 0.
    if (s.users++ > 0) return;
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&s.token, &input, nullptr) != Gdiplus::Ok) s.token = 0;
}

void releaseSession() {
    Session& s = session();
    if (s.users <= 0 || --s.users > 0) return;
    // Deleting fonts and families calls into GDI+, so both maps are emptied before the shutdown.
    s.fonts.clear();
    s.families.clear();
    if (s.token) Gdiplus::GdiplusShutdown(s.token);
    s.token = 0;
}

// The cache keeps ownership: callers must not delete the font, nor use it after the last
// releaseSession.
Gdiplus::Font* font(const CFontDesc& description) {
    Session& s = session();
    if (!s.token) return nullptr;
    const std::wstring name = wide(description.getName());
    const auto key = std::make_tuple(name, description.getStyle(), description.getSize());
    auto found = s.fonts.find(key);
    if (found == s.fonts.end()) {
        std::unique_ptr<Gdiplus::Font> f(new Gdiplus::Font(family(name), static_cast<Gdiplus::REAL>(description.getSize()),
                                                           gdiplusStyle(description.getStyle()), Gdiplus::UnitPixel));
        // A font that could not be made is stored as null, so later calls with the same key return
        // null without trying again.
        if (f->GetLastStatus() != Gdiplus::Ok) f.reset();
        found = s.fonts.emplace(key, std::move(f)).first;
    }
    return found->second.get();
}

// The token is checked first because familyMetric creates GDI+ objects.
double fontAscent(const CFontDesc& description) { return session().token ? familyMetric(description, true) : 0; }

double fontDescent(const CFontDesc& description) { return session().token ? familyMetric(description, false) : 0; }

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    // The first call only measures, the second fills the string. With the length passed in, no
    // terminator is counted: the two UTF-8 bytes of é give one unit.
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (units <= 0) return std::wstring();
    std::wstring out(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], units);
    return out;
}

std::string narrow(const std::wstring& utf16) {
    if (utf16.empty()) return std::string();
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), &out[0], bytes, nullptr, nullptr);
    return out;
}

}  // namespace gdiplus

std::string CFontDesc::getResolvedFamily() const {
    // Holds the session for this call, so it also works with no frame open; GDI+ then starts and
    // stops just for it.
    gdiplus::acquireSession();
    std::string name;
    // The font and the local family are finished with inside this block, before the release below
    // can end the session; only the copied name leaves it. It stays empty if any step fails.
    if (Gdiplus::Font* f = gdiplus::font(*this)) {
        Gdiplus::FontFamily family;
        WCHAR text[LF_FACESIZE] = {};
        if (f->GetFamily(&family) == Gdiplus::Ok && family.GetFamilyName(text) == Gdiplus::Ok) name = gdiplus::narrow(text);
    }
    gdiplus::releaseSession();
    return name;
}

}  // namespace VSTGUI

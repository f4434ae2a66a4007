// The format registry behind HostedPlugin::open, and terminal-safe text.
#include "HostedPlugin.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace hostplug {

namespace {
// A function-local static, so registration order across files does not matter.
std::vector<PluginFormat>& table() {
    static std::vector<PluginFormat> t;
    return t;
}
}  // namespace

bool registerFormat(const PluginFormat& format) {
    table().push_back(format);
    return true;
}

std::vector<PluginFormat> formats() { return table(); }

const char* bFormatName(HostedPlugin::BFormat format) {
    switch (format) {
        case HostedPlugin::BFormat::Ambix: return "ambiX (ACN W Y Z X, SN3D)";
        case HostedPlugin::BFormat::Wxyz: return "W X Y Z with W at 1/sqrt2";
        case HostedPlugin::BFormat::Other: break;
    }
    return "another form";
}

bool isUri(const std::string& text) {
    // A scheme of two letters or more ("C:" is a drive), then ':'.
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.')) return false;
    }
    return true;
}

std::string HostedPlugin::parameterDisplayAt(int32_t index, double normalised) {
    const double was = parameterValue(index);
    if (!setParameter(index, normalised)) return {};
    const std::string shown = parameterDisplay(index);
    setParameter(index, was);
    return shown;
}

std::unique_ptr<HostedPlugin> HostedPlugin::open(const std::string& path, std::string& error) {
    error.clear();
    if (path.empty()) {
        error = "no plug-in path given";
        return nullptr;
    }
    // Absolute before anything else: a bare name handed to dlopen would be
    // looked up on the library search path instead of in this folder.  A
    // URI ("urn:...", "http://...") that names no file stays as it is.
    std::error_code ec;
    std::string text;
    if (isUri(path) && !std::filesystem::exists(path, ec)) {
        text = path;
    } else {
        std::filesystem::path absolute = std::filesystem::absolute(path, ec);
        if (ec) {
            error = "cannot resolve the path " + printable(path) + ": " + ec.message();
            return nullptr;
        }
        absolute = absolute.lexically_normal();
        text = absolute.string();
        // A trailing slash names the folder itself.
        while (text.size() > 1 && text.back() == '/') text.pop_back();
    }

    const PluginFormat* best = nullptr;
    int bestClaim = 0;
    const std::vector<PluginFormat>& all = table();
    for (const PluginFormat& f : all) {
        const int claim = f.claim(text);
        if (claim > bestClaim) {
            bestClaim = claim;
            best = &f;
        }
    }
    if (!best) {
        error = "no plug-in format this host knows claims " + printable(text);
        return nullptr;
    }
    return best->open(text, error);
}

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one
// (overlong forms, surrogates and code points past U+10FFFF are not valid).
std::size_t utf8Length(const std::string& s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    uint32_t cp = 0;
    if (b0 >= 0xc2 && b0 <= 0xdf) n = 2, cp = b0 & 0x1fu;
    else if (b0 >= 0xe0 && b0 <= 0xef) n = 3, cp = b0 & 0x0fu;
    else if (b0 >= 0xf0 && b0 <= 0xf4) n = 4, cp = b0 & 0x07u;
    else return 0;
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xc0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3fu);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
        return 0;
    // C1 controls (U+0080..U+009F) act on terminals too.
    if (cp >= 0x80 && cp <= 0x9f) return 0;
    return n;
}

}  // namespace

std::string printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f) {
            if (c == '\\') out += "\\\\";
            else out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c >= 0x80) {
            if (const std::size_t n = utf8Length(text, i)) {
                out.append(text, i, n);
                i += n;
                continue;
            }
        }
        switch (c) {
            case 0x1b: out += "\\e"; break;
            case '\a': out += "\\a"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                out += hex;
            }
        }
        ++i;
    }
    return out;
}

}  // namespace hostplug

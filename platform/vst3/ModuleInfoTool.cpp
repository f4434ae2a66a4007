// vst3-moduleinfo <module binary> <module name> <version> <output>
//
// Writes a module's moduleinfo.json, the description current VST 3 hosts
// read to list a module's classes without loading it, from what the built
// module's own factory answers: the factory's vendor, links and flags, and
// every class with its id, category, name, sub-categories, flags,
// cardinality, vendor and versions.  Run by the build after each link, so
// the file cannot drift from the module.  The output appears only when
// complete.
#include <cstdio>
#include <string>

#include "HostSystem.h"
#include "Vst3Interfaces.h"

namespace {

std::string jsonText(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // Plain char is signed on x86-64: without the cast a UTF-8 byte such as 0xC3 would be
        // negative, compare below 0x20 and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Reads a fixed-size record field. The scan is bounded by the field, so a text that fills it with
// no terminator is still read whole and not beyond.
std::string fieldText(const char* field, size_t size) {
    size_t length = 0;
    while (length < size && field[length]) ++length;
    return std::string(field, length);
}

// A text that copyUtf16ToUtf8() refuses comes back empty, the same as an empty field. With the
// 64-unit fields passed here, 63 units of at most three bytes need 189, well under 512.
std::string utf8(const vst3::TChar* text, int32_t units) {
    char out[512];
    return vst3::copyUtf16ToUtf8(out, sizeof out, text, units) ? std::string(out) : std::string();
}

// Writes the id as 32 uppercase hex digits. The bytes are taken in the order of the table, because
// their order in memory depends on the operating system; a byte 0x4A gives "4A".
std::string idText(const char* bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const int i : vst3::kTuidWrittenOrder) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Callers pass a masked flag word, which converts to bool first: 16 & 16 is 16, hence "true".
const char* boolean(bool value) { return value ? "true" : "false"; }

// One class: from the Unicode record where the factory has it, else from
// the second record, else the first.
std::string classEntry(vst3::IPluginFactory* factory, vst3::IPluginFactory2* factory2,
                       vst3::IPluginFactory3* factory3, int32_t index, std::string& error) {
    // Zeroed, as are the two records below, so a field the factory leaves unwritten reads as empty
    // text or 0.
    vst3::PClassInfo basic{};
    // This record is required even when a richer one answers, since id, category and cardinality
    // are taken from it below. An empty return is the failure signal that describe() tests.
    if (factory->getClassInfo(index, &basic) != vst3::kResultOk) {
        error = "getClassInfo failed for class " + std::to_string(index);
        return std::string();
    }
    std::string name = fieldText(basic.name, sizeof basic.name), vendor, version, sdkVersion, subCategories;
    uint32_t flags = 0;
    vst3::PClassInfo2 info2{};
    vst3::PClassInfoW infoW{};
    // The first record that answers wins. If neither does, the name stays the basic one, the other
    // texts stay empty and the flags stay 0.
    if (factory3 && factory3->getClassInfoUnicode(index, &infoW) == vst3::kResultOk) {
        // The 64 counts UTF-16 units, not bytes. A name that cannot be converted replaces the
        // basic name with empty text.
        name = utf8(infoW.name, 64);
        vendor = utf8(infoW.vendor, 64);
        version = utf8(infoW.version, 64);
        sdkVersion = utf8(infoW.sdkVersion, 64);
        subCategories = fieldText(infoW.subCategories, sizeof infoW.subCategories);
        flags = infoW.classFlags;
    } else if (factory2 && factory2->getClassInfo2(index, &info2) == vst3::kResultOk) {
        vendor = fieldText(info2.vendor, sizeof info2.vendor);
        version = fieldText(info2.version, sizeof info2.version);
        sdkVersion = fieldText(info2.sdkVersion, sizeof info2.sdkVersion);
        subCategories = fieldText(info2.subCategories, sizeof info2.subCategories);
        flags = info2.classFlags;
    }
    std::string categories;
    size_t start = 0;
    // Splits at the bars: "Fx|Spatial" finds the bar at 2, yields "Fx", restarts at 3 and yields
    // "Spatial". Empty text skips the loop and leaves an empty list. After a trailing bar, start
    // equals the size, which substr still accepts, and an empty entry is added.
    while (!subCategories.empty() && start <= subCategories.size()) {
        const size_t bar = subCategories.find('|', start);
        const std::string one = subCategories.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (!categories.empty()) categories += ", ";
        categories += jsonText(one);
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::string out = "    {\n";
    out += "      \"CID\": " + jsonText(idText(basic.cid)) + ",\n";
    out += "      \"Category\": " + jsonText(fieldText(basic.category, sizeof basic.category)) + ",\n";
    out += "      \"Name\": " + jsonText(name) + ",\n";
    out += "      \"Vendor\": " + jsonText(vendor) + ",\n";
    out += "      \"Version\": " + jsonText(version) + ",\n";
    out += "      \"SDKVersion\": " + jsonText(sdkVersion) + ",\n";
    out += "      \"Sub Categories\": [" + categories + "],\n";
    out += "      \"Class Flags\": " + std::to_string(flags) + ",\n";
    out += "      \"Cardinality\": " + std::to_string(basic.cardinality) + ",\n";
    out += "      \"Snapshots\": []\n";
    out += "    }";
    return out;
}

// Builds the JSON in memory. When it returns false the text may be missing or incomplete, so the
// caller must not write it.
bool describe(vst3::IPluginFactory* factory, const std::string& moduleName, const std::string& version,
              std::string& json, std::string& error) {
    vst3::PFactoryInfo info{};
    if (factory->getFactoryInfo(&info) != vst3::kResultOk) {
        error = "getFactoryInfo failed";
        return false;
    }
    void* face = nullptr;
    vst3::IPluginFactory2* factory2 = nullptr;
    vst3::IPluginFactory3* factory3 = nullptr;
    // A successful query hands over a reference, given back at the end. A refusal leaves the
    // pointer null, which classEntry() takes as that record being unavailable.
    if (factory->queryInterface(vst3::IPluginFactory2::kIid.data(), &face) == vst3::kResultOk)
        factory2 = static_cast<vst3::IPluginFactory2*>(face);
    face = nullptr;
    if (factory->queryInterface(vst3::IPluginFactory3::kIid.data(), &face) == vst3::kResultOk)
        factory3 = static_cast<vst3::IPluginFactory3*>(face);

    json = "{\n";
    json += "  \"Name\": " + jsonText(moduleName) + ",\n";
    json += "  \"Version\": " + jsonText(version) + ",\n";
    json += "  \"Factory Info\": {\n";
    json += "    \"Vendor\": " + jsonText(fieldText(info.vendor, sizeof info.vendor)) + ",\n";
    json += "    \"URL\": " + jsonText(fieldText(info.url, sizeof info.url)) + ",\n";
    json += "    \"E-Mail\": " + jsonText(fieldText(info.email, sizeof info.email)) + ",\n";
    json += "    \"Flags\": {\n";
    json += std::string("      \"Unicode\": ") + boolean(info.flags & vst3::PFactoryInfo::kUnicode) + ",\n";
    json += std::string("      \"Classes Discardable\": ") +
            boolean(info.flags & vst3::PFactoryInfo::kClassesDiscardable) + ",\n";
    json += std::string("      \"Component Non Discardable\": ") +
            boolean(info.flags & vst3::PFactoryInfo::kComponentNonDiscardable) + "\n";
    json += "    }\n  },\n";
    json += "  \"Compatibility\": [],\n";
    json += "  \"Classes\": [\n";
    const int32_t count = factory->countClasses();
    bool ok = true;
    // Stops at the first class that fails. A good entry is never empty, as it starts with a brace.
    // JSON allows no trailing comma: with two classes, i = 0 gets one and i = 1 does not.
    for (int32_t i = 0; i < count && ok; ++i) {
        const std::string entry = classEntry(factory, factory2, factory3, i, error);
        ok = !entry.empty();
        json += entry + (i + 1 < count ? ",\n" : "\n");
    }
    json += "  ]\n}\n";
    // A failed class ends the loop rather than returning, so both references are released on that
    // path too.
    if (factory2) factory2->release();
    if (factory3) factory3->release();
    return ok;
}

// Writes beside the target and renames at the end, so a failed write leaves an earlier output
// untouched.
bool writeWhole(const std::string& path, const std::string& text) {
    const std::string partial = path + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Buffered data may fail only when it is flushed, so the close is checked as well. It stands
    // first in the condition so that the file is closed even after a short write.
    if (std::fclose(file) != 0 || !written) {
        std::remove(partial.c_str());
        return false;
    }
    std::remove(path.c_str());  // Windows renames over nothing
    return std::rename(partial.c_str(), path.c_str()) == 0;
}

}  // namespace

// Exits with 2 for wrong usage, 1 for any later failure and 0 once the output is in place.
int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: vst3-moduleinfo <module binary> <module name> <version> <output>\n");
        return 2;
    }
    std::string error, json;
    bool ok = false;
    // Opened as a host opens it: the system's loader, the load entry, the
    // factory; closed through the unload entry.
    if (void* library = hostsys::openLibrary(argv[1], false, error)) {
        if (hostsys::enterVst3Module(library)) {
            using FactoryFn = vst3::IPluginFactory* (*)();
            // Looked up only after the load entry has accepted, and used only while the library is
            // open.
            auto get = reinterpret_cast<FactoryFn>(hostsys::librarySymbol(library, "GetPluginFactory"));
            vst3::IPluginFactory* factory = get ? get() : nullptr;
            if (!factory) error = "no factory";
            ok = factory && describe(factory, argv[2], argv[3], json, error);
            // The factory's code lives in the library, so its reference goes before the unload
            // entry runs and the library closes. The JSON holds copies and outlives both.
            if (factory) factory->release();
            hostsys::exitVst3Module(library);
        } else {
            error = "the module's load entry refused to start";
        }
        hostsys::closeLibrary(library);
    }
    // A library that did not open arrives here as well, with ok still false.
    if (!ok) {
        std::fprintf(stderr, "vst3-moduleinfo: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!writeWhole(argv[4], json)) {
        std::fprintf(stderr, "vst3-moduleinfo: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}

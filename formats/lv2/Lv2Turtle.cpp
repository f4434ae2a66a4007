// Writes the LV2 bundle's Turtle files from the parameter table at build
// time, so the ports, their ranges, units and choices are never described
// twice:
//   brisomel-lv2-turtle <bundle folder> <plug-in binary> <UI binary> <minor> <micro>
// with the binaries given relative to the bundle.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "Identity.h"
#include "Lv2Layout.h"
#include "Parameters.h"
#include "Presets.h"

namespace {

using namespace brisomel;
using namespace brisomel::lv2;

// Prefixes hold per Turtle file, so all three outputs start with this block. A term with a new
// prefix, including a unit from the parameter table, needs its line here.
const char* const kPrefixes =
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n\n";

// A Turtle decimal ("90.0", "-0.25") that reads back as exactly this double.
std::string decimal(double value) {
    // Room for the longest double in fixed form: a sign, 309 digits, the point and 17 places make
    // 328 characters.
    char text[400];
    // Takes the fewest places that read back exactly, starting at one so that a point is always
    // there: 90 stops at once as "90.0", while 0.25 first gives "0.2", which reads back as another
    // number, and then "0.25". Both calls follow the C locale; it stays at its default here, and a
    // locale with a decimal comma would break the Turtle.
    for (int places = 1; places <= 17; ++places) {
        std::snprintf(text, sizeof text, "%.*f", places, value);
        if (std::strtod(text, nullptr) == value) return text;
    }
    // Reached by values too fine for 17 places: 1e-20 prints as zero in every round above. The
    // exponent form has 18 significant digits, enough for any finite double to read back the same,
    // though Turtle types it as a double and not a decimal.
    std::snprintf(text, sizeof text, "%.17e", value);
    return text;
}

// A Turtle string literal.
std::string quoted(const std::string& text) {
    std::string s = "\"";
    for (char c : text) {
        // Only the quote and the backslash are escaped, and other bytes pass as they are. The text
        // must hold no line break, which a literal in single double quotes cannot contain.
        if (c == '"' || c == '\\') s += '\\';
        s += c;
    }
    return s + "\"";
}

// Nothing is escaped, so the text must already be a valid URI or relative reference. A relative
// one, such as a binary's name, is resolved against the Turtle file that holds it.
std::string uri(const std::string& text) { return "<" + text + ">"; }

// manifest() and presets() both name a preset through this, which is what ties a preset's entry in
// one file to its values in the other.
std::string presetUri(const Preset& preset) { return std::string(kPluginUri) + "#preset-" + preset.slug; }

// Writes the inside of a port's node; the caller writes the brackets around it. The extra text
// lands between the name and its closing semicolon, so it must start with " ;" itself and end
// without one.
void audioPort(std::ostream& out, uint32_t index, const char* type, const char* symbol, const std::string& name,
               const char* extra) {
    out << "        a lv2:AudioPort , " << type << " ;\n"
        << "        lv2:index " << index << " ;\n"
        << "        lv2:symbol " << quoted(symbol) << " ;\n"
        << "        lv2:name " << quoted(name) << extra << " ;\n";
}

void controlPort(std::ostream& out, const ParameterInfo& info) {
    // The qualified name is needed: inside this namespace the plain name finds this function first
    // and hides the port-number one from Lv2Layout.h. Six audio ports come first, so parameter 0
    // becomes port 6.
    out << "        a lv2:InputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << brisomel::lv2::controlPort(info.index) << " ;\n";
    if (isEnabledPort(info.index)) {
        // The bypass, as LV2 designates one: 1 processes, 0 gives the
        // neutral decode (hosts that know the designation show it as their
        // own bypass switch).
        out << "        lv2:symbol " << quoted(kEnabledSymbol) << " ;\n"
            << "        lv2:name " << quoted(kEnabledName) << " ;\n"
            << "        lv2:designation lv2:enabled ;\n"
            << "        lv2:default " << portFromSetting(info.index, info.defaultValue) << " ;\n"
            << "        lv2:minimum 0 ;\n"
            << "        lv2:maximum 1 ;\n"
            << "        lv2:portProperty lv2:toggled , lv2:integer ;\n";
        // The row is complete, and the general code below would add the table's own symbol and
        // unflipped default. Through portFromSetting a bypass default of 0 is written as 1, that
        // is, enabled.
        return;
    }
    // A choice's numbers are its whole indices.
    const bool choice = info.kind == ParameterKind::Choice;
    // A choice prints as "2" and not "2.0", to agree with the lv2:integer property it gets below.
    // The cast drops any fraction, so a choice's default and limits must be whole in the table.
    auto number = [choice](double v) { return choice ? std::to_string(static_cast<int>(v)) : decimal(v); };
    out << "        lv2:symbol " << quoted(info.symbol) << " ;\n"
        << "        lv2:name " << quoted(info.name) << " ;\n"
        << "        lv2:default " << number(info.defaultValue) << " ;\n"
        << "        lv2:minimum " << number(info.minimum) << " ;\n"
        << "        lv2:maximum " << number(info.maximum) << " ;\n";
    if (choice) {
        out << "        lv2:portProperty lv2:integer , lv2:enumeration ;\n";
        // The value of each scale point is its position in the table, the same index the plug-in
        // takes from the port. Reordering the choices therefore changes what a host's saved number
        // means.
        for (int32_t c = 0; c < info.choiceCount; ++c)
            out << "        lv2:scalePoint [ rdfs:label " << quoted(info.choices[c]) << " ; rdf:value " << c << " ]"
                << " ;\n";
    } else {
        // The unit goes out unquoted, so the table must hold a ready Turtle term.
        out << "        units:unit " << info.lv2Unit << " ;\n";
    }
}

// Builds the whole document in memory: the plug-in with its ports, then the two port groups, then
// the UI. Within a subject the statements end in semicolons and the last in a full stop, so a line
// added at the end must move that stop.
std::string pluginDescription(const std::string& uiBinary, int minor, int micro) {
    std::ostringstream out;
    out << kPrefixes;
    // The plug-in is its own project (doap:Project), with its licence and
    // whom to reach.
    out << uri(kPluginUri) << "\n"
        << "    a lv2:Plugin , lv2:SpatialPlugin , doap:Project ;\n"
        << "    doap:name " << quoted(identity::kProductName) << " ;\n"
        << "    doap:shortdesc " << quoted("First-order B-format to stereo decoder") << " ;\n"
        << "    doap:license " << uri(identity::kLicenseUri) << " ;\n"
        << "    doap:homepage " << uri(identity::kHomepage) << " ;\n"
        << "    doap:maintainer [\n"
        << "        a foaf:Organization ;\n"
        << "        foaf:name " << quoted(identity::kVendor) << " ;\n"
        << "        foaf:mbox " << uri(std::string("mailto:") + identity::kContactEmail) << " ;\n"
        << "        foaf:homepage " << uri(identity::kHomepage) << "\n"
        << "    ] ;\n"
        << "    rdfs:comment " << quoted(std::string(identity::kSummary) + ", and rear and high feeds. A setting of "
                                    "exactly 0 switches its stage off.")
        << " ;\n"
        << "    lv2:minorVersion " << minor << " ;\n"
        << "    lv2:microVersion " << micro << " ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable ;\n"
        << "    ui:ui " << uri(kUiUri) << " ;\n"
        << "    pg:mainInput " << uri(std::string(kPluginUri) + "#b-format-in") << " ;\n"
        << "    pg:mainOutput " << uri(std::string(kPluginUri) + "#stereo-out") << " ;\n";

    // ambiX carries W Y Z X, W X Y Z the components in letter order.
    static const char* const kInputNames[kNumAudioInputs] = {"In 1: W", "In 2: Y (ambiX) or X (W X Y Z)",
                                                             "In 3: Z (ambiX) or Y (W X Y Z)",
                                                             "In 4: X (ambiX) or Z (W X Y Z)"};
    // This bracket opens the first port. Each later port is preceded by "] , [" and the last is
    // closed by "] .", so the separators number one less than the ports: four from the input loop,
    // one between left and right, and one before each control.
    out << "    lv2:port [\n";
    const std::string inputGroup = " ;\n        pg:group " + uri(std::string(kPluginUri) + "#b-format-in");
    for (uint32_t i = 0; i < kNumAudioInputs; ++i) {
        // Symbols count from 1 and indices from 0: index 0 is in_1, index 3 is in_4. LV2 hosts
        // identify a port by its symbol, so these should not change.
        const std::string symbol = "in_" + std::to_string(i + 1);
        audioPort(out, i, "lv2:InputPort", symbol.c_str(), kInputNames[i], inputGroup.c_str());
        out << "    ] , [\n";
    }
    const std::string group = " ;\n        pg:group " + uri(std::string(kPluginUri) + "#stereo-out");
    // The joined string is a temporary that lives until the call returns, and audioPort does not
    // keep the pointer.
    audioPort(out, kOutputLeft, "lv2:OutputPort", "out_left", "Left",
              (group + " ;\n        lv2:designation pg:left").c_str());
    out << "    ] , [\n";
    audioPort(out, kOutputRight, "lv2:OutputPort", "out_right", "Right",
              (group + " ;\n        lv2:designation pg:right").c_str());
    // Runs over the same count and order as the plug-in's controls, so the index written here is
    // the one its connect() turns back into the parameter.
    for (int32_t p = 0; p < kNumEngineParams; ++p) {
        out << "    ] , [\n";
        controlPort(out, parameterInfo(p));
    }
    out << "    ] .\n\n";

    // This URI has to match the pg:group of the inputs and the plug-in's pg:mainInput letter for
    // letter, or the ports point at a group nobody describes.
    out << uri(std::string(kPluginUri) + "#b-format-in") << "\n"
        << "    a pg:InputGroup ;\n"
        << "    lv2:symbol \"b_format_in\" ;\n"
        << "    rdfs:label \"B-format input (ambiX or W X Y Z)\" .\n\n";

    out << uri(std::string(kPluginUri) + "#stereo-out") << "\n"
        << "    a pg:StereoGroup , pg:OutputGroup ;\n"
        << "    lv2:symbol \"stereo_out\" ;\n"
        << "    rdfs:label \"Stereo output\" .\n\n";

    // The editor, embedded in the host's window and driven by its idle calls.
    out << uri(kUiUri) << "\n"
        << "    a ui:X11UI ;\n"
        << "    ui:binary " << uri(uiBinary) << " ;\n"
        << "    lv2:requiredFeature ui:parent , ui:idleInterface ;\n"
        << "    lv2:optionalFeature ui:touch , ui:noUserResize , opts:options ;\n"
        << "    lv2:extensionData ui:idleInterface ;\n"
        << "    opts:supportedOption ui:scaleFactor .\n";
    return out.str();
}

// The manifest is what a host reads first to discover the bundle. It names the plug-in, its binary
// and the presets, and leaves the rest to the rdfs:seeAlso files, whose names must match those
// main() writes.
std::string manifest(const std::string& binary) {
    std::ostringstream out;
    out << kPrefixes;
    out << uri(kPluginUri) << "\n"
        << "    a lv2:Plugin ;\n"
        << "    lv2:binary " << uri(binary) << " ;\n"
        << "    rdfs:seeAlso <Brisomel.ttl> .\n";
    for (const Preset& preset : kPresets) {
        out << "\n"
            << uri(presetUri(preset)) << "\n"
            << "    a pset:Preset ;\n"
            << "    lv2:appliesTo " << uri(kPluginUri) << " ;\n"
            << "    rdfs:label " << quoted(preset.label) << " ;\n"
            << "    rdfs:seeAlso <presets.ttl> .\n";
    }
    return out.str();
}

std::string presets() {
    std::ostringstream out;
    out << kPrefixes;
    for (const Preset& preset : kPresets) {
        out << uri(presetUri(preset)) << "\n"
            << "    a pset:Preset ;\n"
            << "    lv2:appliesTo " << uri(kPluginUri) << " ;\n"
            << "    rdfs:label " << quoted(preset.label) << " ;\n"
            << "    lv2:port ";
        bool first = true;
        for (int32_t p = 0; p < kNumEngineParams; ++p) {
            // A port left out here is not named by the preset, so loading the preset gives it no
            // value.
            if (!presetCovers(p)) continue;
            out << (first ? "" : " , ") << "[\n"
                << "        lv2:symbol " << quoted(parameterInfo(p).symbol) << " ;\n"
                << "        pset:value " << decimal(presetValue(preset, p)) << "\n"
                << "    ]";
            // Tracks whether a port has been written and not whether p is 0, because the first
            // parameters may be skipped and a comma before the first node would be invalid Turtle.
            first = false;
        }
        out << " .\n\n";
    }
    return out.str();
}

// Written beside the destination and renamed over it, so a failed run never
// leaves half a file that a later build would take as done.
bool writeFile(const std::string& path, const std::string& text) {
    // The same folder means the same file system, which a plain rename needs.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        // Closing flushes the buffer, so the one check after it covers a failed open, write or
        // flush. It also comes before the rename, so the destination never receives a file still
        // being written.
        file.close();
        if (!file) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The program's name and five arguments. A wrong call returns 2, a failed write 1.
    if (argc != 6) {
        std::cerr << "usage: " << argv[0] << " <bundle folder> <plug-in binary> <UI binary> <minor> <micro>\n";
        return 2;
    }
    const std::string bundle = argv[1];
    const int minor = std::atoi(argv[4]);
    const int micro = std::atoi(argv[5]);
    // Stops at the first file that fails. Each file is replaced on its own, so those written
    // before the failure are already the new ones.
    const bool ok = writeFile(bundle + "/manifest.ttl", manifest(argv[2])) &&
                    writeFile(bundle + "/Brisomel.ttl", pluginDescription(argv[3], minor, micro)) &&
                    writeFile(bundle + "/presets.ttl", presets());
    if (!ok) {
        std::cerr << argv[0] << ": cannot write the Turtle files in " << bundle << "\n";
        return 1;
    }
    return 0;
}

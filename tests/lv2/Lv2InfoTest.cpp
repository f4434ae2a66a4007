// The built bundle as LV2 hosts read it: lv2info lists the plug-in with its
// ports, units, choices, presets and UI and says nothing on its error
// stream; lilv reads each preset's values.
#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "Lv2TestSupport.h"

namespace {

using namespace lv2test;
using usage::quote;
using usage::run;

// The folder that holds Brisomel.lv2, not the bundle itself: it goes whole into LV2_PATH, and the
// preset test appends the bundle's name to it.
const fs::path kLv2Dir = BRISOMEL_LV2_DIR;

// One row of what lv2info must say of a port. An audio row leaves its range at 0 unread, but its
// empty unit is still compared in the unit test.
struct ExpectedPort {
    uint32_t index;
    const char* symbol;
    const char* name;
    bool audio;
    bool input;
    double minimum, maximum, defaultValue;  // controls only
    const char* unit;                        // the units: name, or "" for choices and audio
    std::vector<std::string> choices;
    bool enabled = false;  // the bypass as LV2 designates it: a switch, 1 while processing
};

// Rows are matched by index, not by place, yet the row count is also used as the first index that
// must not exist. So the indexes have to run from 0 without a gap, and a port added to the plug-in
// needs a row here.
const std::vector<ExpectedPort> kPorts = {
    {0, "in_1", "In 1: W", true, true, 0, 0, 0, "", {}},
    {1, "in_2", "In 2: Y (ambiX) or X (W X Y Z)", true, true, 0, 0, 0, "", {}},
    {2, "in_3", "In 3: Z (ambiX) or Y (W X Y Z)", true, true, 0, 0, 0, "", {}},
    {3, "in_4", "In 4: X (ambiX) or Z (W X Y Z)", true, true, 0, 0, 0, "", {}},
    {4, "out_left", "Left", true, false, 0, 0, 0, "", {}},
    {5, "out_right", "Right", true, false, 0, 0, 0, "", {}},
    {6, "mode", "Mode", false, true, 0, 1, 0, "", {"XY", "MS"}},
    {7, "width", "Width", false, true, 0, 90, 45, "degree", {}},
    {8, "pattern", "Pattern", false, true, 0, 1, 0.5, "coef", {}},
    {9, "rotate", "Rotate", false, true, -180, 180, 0, "degree", {}},
    {10, "tilt", "Tilt", false, true, -180, 180, 0, "degree", {}},
    {11, "tumble", "Tumble", false, true, -180, 180, 0, "degree", {}},
    {12, "zoom", "Zoom", false, true, -100, 100, 0, "pc", {}},
    {13, "zoom_method", "Zoom Method", false, true, 0, 3, 0, "", {"Dominance", "Press", "Push", "Focus"}},
    {14, "rear_feed", "Rear Feed", false, true, 0, 24, 0, "db", {}},
    {15, "high_feed", "High Feed", false, true, 0, 24, 0, "db", {}},
    {16, "input_convention", "Input Convention", false, true, 0, 1, 0, "", {"ambiX", "FuMa"}},
    {17, "enabled", "Enabled", false, true, 0, 1, 1, "", {}, true},
};

// The map is compared whole with what lilv reads, so a symbol too many or too few fails as surely
// as a wrong value. A preset that set input_convention would therefore fail.
struct ExpectedPreset {
    const char* label;
    std::map<std::string, float> values;  // every setting but the input convention
};

const std::vector<ExpectedPreset> kPresets = {
    {"XY cardioid pair",
     {{"mode", 0}, {"width", 45}, {"pattern", 0.5f}, {"rotate", 0}, {"tilt", 0}, {"tumble", 0}, {"zoom", 0},
      {"zoom_method", 0}, {"rear_feed", 0}, {"high_feed", 0}}},
    {"Blumlein pair",
     {{"mode", 0}, {"width", 45}, {"pattern", 0}, {"rotate", 0}, {"tilt", 0}, {"tumble", 0}, {"zoom", 0},
      {"zoom_method", 0}, {"rear_feed", 0}, {"high_feed", 0}}},
    {"Wide XY cardioid pair",
     {{"mode", 0}, {"width", 60}, {"pattern", 0.5f}, {"rotate", 0}, {"tilt", 0}, {"tumble", 0}, {"zoom", 0},
      {"zoom_method", 0}, {"rear_feed", 0}, {"high_feed", 0}}},
    {"Mid-side, equal mid and side",
     {{"mode", 1}, {"width", 45}, {"pattern", 0.5f}, {"rotate", 0}, {"tilt", 0}, {"tumble", 0}, {"zoom", 0},
      {"zoom_method", 0}, {"rear_feed", 0}, {"high_feed", 0}}},
    {"Rear-facing XY cardioid pair",
     {{"mode", 0}, {"width", 45}, {"pattern", 0.5f}, {"rotate", 180}, {"tilt", 0}, {"tumble", 0}, {"zoom", 0},
      {"zoom_method", 0}, {"rear_feed", 0}, {"high_feed", 0}}},
};

// lv2info with only the built bundle on the path; standard error apart.
struct Listing {
    int status = -1;
    std::string out, err;
};

// The extra text goes into the shell command as it stands, so a caller must quote any path in it.
// Standard error goes to a file of its own so that a test can ask for it to be empty, and that
// file is read while its scratch folder is still in scope.
Listing lv2info(const fs::path& lv2Path, const std::string& extra = "") {
    usage::ScratchDir dir("brisomel-lv2info");
    const fs::path err = dir / "stderr";
    const usage::Outcome r = run("LV2_PATH=" + quote(lv2Path) + " lv2info " + extra + " " + kPluginUri + " 2>" +
                                 quote(err));
    return {r.status, r.output, usage::readText(err)};
}

// The text of lv2info's "Port N:" paragraph.
std::string portParagraph(const std::string& listing, uint32_t index) {
    // The colon and line end belong to the search: without them index 1 would also match the
    // heading of port 10.
    const std::string head = "\tPort " + std::to_string(index) + ":\n";
    const size_t begin = listing.find(head);
    if (begin == std::string::npos) return "";
    // The search starts past this port's own heading, or it would find that again and return
    // nothing. The last port has no heading after it and runs to the end of the listing. An empty
    // result means the port is not listed.
    const size_t end = listing.find("\tPort ", begin + head.size());
    return listing.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// Gives the rest of the first line that has this name after two tabs, less the spaces that follow
// the colon. The name becomes part of a regular expression, so it must hold no special characters.
// A missing field and an empty one both give "".
std::string field(const std::string& paragraph, const std::string& name) {
    std::smatch m;
    if (std::regex_search(paragraph, m, std::regex("\\t\\t" + name + ": *([^\\n]*)\\n"))) return m[1];
    return "";
}

// A missing field becomes NaN, which equals no number, so the comparison fails with its message
// where std::stod would throw on the empty text.
double number(const std::string& text) { return text.empty() ? std::nan("") : std::stod(text); }

TEST(Lv2Info, ListsThePluginFromTheBuiltBundleWithoutAWarning) {
    const Listing r = lv2info(kLv2Dir);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "") << "lv2info complained";
    EXPECT_NE(r.out.find("\tName:              Brisomel Decoder\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Has latency:       no"), std::string::npos);
    EXPECT_NE(r.out.find("Optional Features: http://lv2plug.in/ns/lv2core#hardRTCapable"), std::string::npos);
    EXPECT_EQ(r.out.find("Required Features"), std::string::npos) << "the plug-in needs nothing of its host";
    EXPECT_NE(r.out.find("\t\turn:tessaly:brisomel#ui\n\t\t\tClass:  http://lv2plug.in/ns/extensions/ui#X11UI"),
              std::string::npos)
        << r.out;
    // The rows cover ports 0 to 17, so this asks for port 18, which must have no paragraph.
    EXPECT_EQ(portParagraph(r.out, static_cast<uint32_t>(kPorts.size())), "") << "more ports than expected";
}

// Beside the LV2 specifications that lv2-dev installs, as on a user's
// machine, the class is known by its name too.
TEST(Lv2Info, IsASpatialPluginBesideTheSystemsBundles) {
    const Listing r = lv2info(kLv2Dir.string() + ":/usr/lib/lv2");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("\tClass:             Spatial Plugin\n"), std::string::npos) << r.out.substr(0, 300);
}

TEST(Lv2Info, ListsEveryPortWithItsSymbolNameRangeAndChoices) {
    const Listing r = lv2info(kLv2Dir);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const ExpectedPort& port : kPorts) {
        SCOPED_TRACE(port.symbol);
        const std::string p = portParagraph(r.out, port.index);
        // Stops here because each later check would fail on an empty paragraph and bury the cause.
        ASSERT_FALSE(p.empty()) << "no port " << port.index;
        EXPECT_EQ(field(p, "Symbol"), port.symbol);
        EXPECT_EQ(field(p, "Name"), port.name);
        EXPECT_NE(p.find(port.audio ? "#AudioPort" : "#ControlPort"), std::string::npos) << p;
        EXPECT_NE(p.find(port.input ? "#InputPort" : "#OutputPort"), std::string::npos) << p;
        // Audio ports are done here: they have no range to read, and the NaN for a missing field
        // would never equal the table's 0.
        if (port.audio) continue;
        EXPECT_EQ(number(field(p, "Minimum")), port.minimum);
        EXPECT_EQ(number(field(p, "Maximum")), port.maximum);
        EXPECT_EQ(number(field(p, "Default")), port.defaultValue);
        // The checks below compare presence with the flag, so a property that turns up on the
        // wrong port fails too. Mode must be integer and enumeration but not toggled, Enabled
        // integer and toggled but no enumeration, and Width none of the three.
        const bool choice = !port.choices.empty();
        EXPECT_EQ(p.find("lv2core#integer") != std::string::npos, choice || port.enabled) << p;
        EXPECT_EQ(p.find("lv2core#toggled") != std::string::npos, port.enabled) << p;
        EXPECT_EQ(p.find("Designation: http://lv2plug.in/ns/lv2core#enabled") != std::string::npos, port.enabled) << p;
        EXPECT_EQ(p.find("lv2core#enumeration") != std::string::npos, choice) << p;
        // A choice's value is its place in the list: for zoom_method, Push is third and must be
        // listed as 2 = "Push".
        for (size_t c = 0; c < port.choices.size(); ++c)
            EXPECT_NE(p.find("\t\t\t" + std::to_string(c) + " = \"" + port.choices[c] + "\"\n"), std::string::npos)
                << p;
        if (!choice) {
            EXPECT_EQ(p.find("Scale Points"), std::string::npos) << p;
        }
    }
}

// lv2info writes the description it read as Turtle: each continuous control
// carries its unit there.
TEST(Lv2Info, GivesEachContinuousControlItsUnit) {
    usage::ScratchDir dir("brisomel-lv2desc");
    const fs::path description = dir / "description.ttl";
    const Listing r = lv2info(kLv2Dir, "-p " + quote(description));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string ttl = usage::readText(description);
    // Each port is the bracketed node around its "lv2:index"; its unit is
    // the one outside the nodes nested in it (its scale points).
    std::map<uint32_t, std::string> units;
    const std::regex index("lv2:index ([0-9]+) ;");
    const std::regex unit("units#unit> <http://lv2plug.in/ns/extensions/units#([a-zA-Z]+)>");
    for (auto it = std::sregex_iterator(ttl.begin(), ttl.end(), index); it != std::sregex_iterator(); ++it) {
        const size_t at = static_cast<size_t>(it->position());
        // Walks back from the index to the bracket that opens this port's node. Each closing
        // bracket passed marks a nested node whose opening one must be skipped: in "[ a [b]
        // lv2:index" the inner pair takes depth to 1 and back to 0, and the next opening bracket
        // ends the walk, with begin just after it.
        size_t begin = at;
        for (int depth = 0; begin > 0; --begin) {
            if (ttl[begin - 1] == ']') ++depth;
            if (ttl[begin - 1] == '[' && depth-- == 0) break;
        }
        std::string own;
        // Goes forward from there to the node's own closing bracket, keeping the text at depth 0.
        // A nested node leaves just its closing bracket behind: "a [b] c" becomes "a ] c". A unit
        // inside a scale point thus cannot pass for the port's.
        for (size_t i = begin, depth = 0; i < ttl.size(); ++i) {
            if (ttl[i] == '[') ++depth;
            if (ttl[i] == ']' && depth-- == 0) break;
            if (depth == 0) own += ttl[i];
        }
        std::smatch u;
        units[static_cast<uint32_t>(std::stoul((*it)[1]))] = std::regex_search(own, u, unit) ? std::string(u[1]) : "";
    }
    // Has to come before the loop: looking up an index that is absent from the map adds an empty
    // string, which would pass for a port without a unit.
    ASSERT_EQ(units.size(), kPorts.size()) << ttl;
    for (const ExpectedPort& port : kPorts) EXPECT_EQ(units[port.index], port.unit) << port.symbol;
}

TEST(Lv2Info, ListsTheFivePresets) {
    const Listing r = lv2info(kLv2Dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const size_t begin = r.out.find("\tPresets: \n");
    ASSERT_NE(begin, std::string::npos) << r.out;
    // If no port heading follows, the length is still larger than what is left, and substr stops
    // at the end of the listing.
    const std::string block = r.out.substr(begin, r.out.find("\tPort 0:") - begin);
    size_t listed = 0;
    // Counts the indented lines, so a preset beyond the table is noticed; the label search below
    // finds one that is missing. The line end that closes the heading serves as the first match's
    // start.
    for (size_t at = block.find("\n\t         "); at != std::string::npos; at = block.find("\n\t         ", at + 1))
        ++listed;
    EXPECT_EQ(listed, kPresets.size()) << block;
    for (const ExpectedPreset& preset : kPresets)
        EXPECT_NE(block.find("\t         " + std::string(preset.label) + "\n"), std::string::npos) << block;
}

// URIDs for lilv's state reader: a plain table.
struct UridTable {
    // A URI's URID is its place here plus one, since LV2 keeps 0 for "no URID". Entries are
    // appended and never moved, so the first URI gets 1 and gets 1 again when asked for later.
    std::vector<std::string> uris;
    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri) {
        auto* self = static_cast<UridTable*>(handle);
        for (size_t i = 0; i < self->uris.size(); ++i)
            if (self->uris[i] == uri) return static_cast<LV2_URID>(i + 1);
        self->uris.emplace_back(uri);
        return static_cast<LV2_URID>(self->uris.size());
    }
};

// Called by lilv once for each port value in a state, with data pointing to the map to fill. A
// value that is not the size of a float is left out, and then shows up as a missing symbol when
// the preset is compared.
void collectValue(const char* symbol, void* data, const void* value, uint32_t size, uint32_t type) {
    auto* values = static_cast<std::map<std::string, float>*>(data);
    (void)type;
    if (size == sizeof(float)) (*values)[symbol] = *static_cast<const float*>(value);
}

// The values of each preset as a host loads them: lilv's state from the bundle.
TEST(Lv2Presets, CarryTheSettingsTheReadmeLists) {
    LilvWorld* world = lilv_world_new();
    ASSERT_NE(world, nullptr);
    // The slash at the end is required: lilv takes a bundle's URI as that of a folder.
    const std::string bundleUri = "file://" + (kLv2Dir / "Brisomel.lv2").string() + "/";
    LilvNode* bundle = lilv_new_uri(world, bundleUri.c_str());
    // Loads this one bundle and not all that LV2_PATH offers, so presets installed elsewhere
    // cannot mix in.
    lilv_world_load_bundle(world, bundle);
    LilvNode* pluginUri = lilv_new_uri(world, kPluginUri);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), pluginUri);
    ASSERT_NE(plugin, nullptr);

    UridTable table;
    LV2_URID_Map map = {&table, UridTable::map};
    LilvNode* presetClass = lilv_new_uri(world, "http://lv2plug.in/ns/ext/presets#Preset");
    LilvNode* label = lilv_new_uri(world, "http://www.w3.org/2000/01/rdf-schema#label");
    LilvNodes* presets = lilv_plugin_get_related(plugin, presetClass);
    std::map<std::string, std::map<std::string, float>> found;
    LILV_FOREACH (nodes, i, presets) {
        const LilvNode* preset = lilv_nodes_get(presets, i);
        // Reads the preset's own data into the world first; the label and state lookups below
        // depend on it.
        lilv_world_load_resource(world, preset);
        LilvNode* name = lilv_world_get(world, preset, label, nullptr);
        LilvState* state = lilv_state_new_from_world(world, &map, preset);
        ASSERT_NE(name, nullptr);
        ASSERT_NE(state, nullptr) << lilv_node_as_uri(preset);
        std::map<std::string, float> values;
        lilv_state_emit_port_values(state, collectValue, &values);
        // The label is copied into the key, so its node can be freed below. Two presets with the
        // same label would share one entry and make the count at the end fall short.
        found[lilv_node_as_string(name)] = values;
        lilv_state_free(state);
        lilv_node_free(name);
    }
    // What was made from the world is freed before the world itself. The plugin pointer is not
    // freed, as it belongs to the world; the checks below use copied values alone.
    lilv_nodes_free(presets);
    lilv_node_free(label);
    lilv_node_free(presetClass);
    lilv_node_free(pluginUri);
    lilv_node_free(bundle);
    lilv_world_free(world);

    EXPECT_EQ(found.size(), kPresets.size());
    for (const ExpectedPreset& preset : kPresets) {
        SCOPED_TRACE(preset.label);
        // Stops before the lookup below, which would add an empty entry for a missing label.
        ASSERT_EQ(found.count(preset.label), 1u);
        EXPECT_EQ(found[preset.label], preset.values);
    }
}

}  // namespace

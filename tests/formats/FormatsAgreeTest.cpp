// The newer formats side by side, each through what a host has of it: the
// CLAP module through its exported entry, the VST 3 bundle through its
// factory, the LV2 bundle through lilv (its Turtle, as hosts read it), the
// editor as it opens, and brisomel-host's own reading of normalised values
// (what `--set NAME=V` sends).  One name per parameter everywhere, one range
// with normalised 0 at its minimum, one default, one list of words for a
// choice; the same normalised value means the same setting in every format;
// and every text a format shows reads back as a value that shows that text.
#include <lilv/lilv.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClapLoader.h"
#include "HostedPlugin.h"
#include "PluginEditor.h"
#include "SettingsController.h"
#include "Vst3Plugin.h"

namespace {

// The parameters as every newer format shows them, stated here on their own.
struct Row {
    const char* name;
    const char* symbol;
    double minimum, maximum, defaultValue;
    std::vector<std::string> choices;  // empty for a continuous parameter
    // The host's bypass: CLAP and VST 3 flag it; LV2 has it as the port
    // "enabled" (lv2:enabled), which counts the other way (1 processes).
    bool bypass = false;
};

const std::vector<Row>& rows() {
    static const std::vector<Row> list = {
        {"Mode", "mode", 0, 1, 0, {"XY", "MS"}},
        {"Width", "width", 0, 90, 45, {}},
        {"Pattern", "pattern", 0, 1, 0.5, {}},
        {"Rotate", "rotate", -180, 180, 0, {}},
        {"Tilt", "tilt", -180, 180, 0, {}},
        {"Tumble", "tumble", -180, 180, 0, {}},
        {"Zoom", "zoom", -100, 100, 0, {}},
        {"Zoom Method", "zoom_method", 0, 3, 0, {"Dominance", "Press", "Push", "Focus"}},
        {"Rear Feed", "rear_feed", 0, 24, 0, {}},
        {"High Feed", "high_feed", 0, 24, 0, {}},
        {"Input Convention", "input_convention", 0, 1, 0, {"ambiX", "FuMa"}},
        {"Bypass", "bypass", 0, 1, 0, {"Off", "On"}, true},
    };
    return list;
}

std::unique_ptr<claphost::ClapPlugin> openClap() {
    std::string error;
    auto p = claphost::ClapPlugin::load(BRISOMEL_CLAP_MODULE, error);
    EXPECT_TRUE(p) << error;
    return p;
}

std::unique_ptr<vst3host::Vst3Plugin> openVst3() {
    std::string error;
    auto p = vst3host::Vst3Plugin::open(BRISOMEL_VST3_BUNDLE, error);
    EXPECT_TRUE(p) << error;
    return p;
}

std::unique_ptr<hostplug::HostedPlugin> openHosted(const std::string& path) {
    std::string error;
    auto p = hostplug::HostedPlugin::open(path, error);
    EXPECT_TRUE(p) << error;
    return p;
}

TEST(FormatsAgree, InClap) {
    auto clap = openClap();
    ASSERT_TRUE(clap);
    ASSERT_EQ(clap->params().size(), rows().size());
    for (std::size_t i = 0; i < rows().size(); ++i) {
        const Row& row = rows()[i];
        const claphost::ParamDesc& p = clap->params()[i];
        EXPECT_EQ(p.name, row.name);
        EXPECT_EQ(p.min, row.minimum) << row.name;
        EXPECT_EQ(p.max, row.maximum) << row.name;
        EXPECT_EQ(p.defaultValue, row.defaultValue) << row.name;
        const bool list = (p.flags & clapwire::kStepped) && (p.flags & clapwire::kEnum);
        EXPECT_EQ(list, !row.choices.empty()) << row.name;
        EXPECT_EQ((p.flags & clapwire::kIsBypass) != 0, row.bypass) << row.name;
        for (std::size_t c = 0; c < row.choices.size(); ++c) {
            std::string text;
            ASSERT_TRUE(clap->valueText(static_cast<int32_t>(i), static_cast<double>(c), text));
            EXPECT_EQ(text, row.choices[c]) << row.name;
        }
    }
}

TEST(FormatsAgree, InVst3) {
    auto vst3 = openVst3();
    ASSERT_TRUE(vst3);
    ASSERT_EQ(vst3->parameterCount(), static_cast<int32_t>(rows().size()));
    for (std::size_t i = 0; i < rows().size(); ++i) {
        const Row& row = rows()[i];
        const auto index = static_cast<int32_t>(i);
        const vst3host::ParameterDescription p = vst3->parameter(index);
        EXPECT_EQ(p.title, row.name);
        EXPECT_EQ(p.shortTitle, row.name);
        EXPECT_EQ(p.units, "") << row.name << ": the value text carries the unit";
        // Normalised 0 is the minimum, 1 the maximum.
        EXPECT_EQ(vst3->plainFromNormalized(index, 0.0), row.minimum) << row.name;
        EXPECT_EQ(vst3->plainFromNormalized(index, 1.0), row.maximum) << row.name;
        EXPECT_EQ(vst3->plainFromNormalized(index, p.defaultNormalized), row.defaultValue) << row.name;
        const bool list = (p.flags & 0x8) != 0;  // kIsList
        EXPECT_EQ(list, !row.choices.empty()) << row.name;
        EXPECT_EQ((p.flags & 0x10000) != 0, row.bypass) << row.name;  // kIsBypass
        EXPECT_EQ(p.stepCount, row.choices.empty() ? 0 : static_cast<int32_t>(row.choices.size()) - 1) << row.name;
        for (std::size_t c = 0; c < row.choices.size(); ++c) {
            bool ok = false;
            EXPECT_EQ(vst3->parameterText(index, double(c) / double(row.choices.size() - 1), ok), row.choices[c]);
            EXPECT_TRUE(ok);
        }
    }
}

std::string lv2String(const LilvNode* node) { return node ? lilv_node_as_string(node) : std::string(); }

TEST(FormatsAgree, InLv2) {
    LilvWorld* world = lilv_world_new();
    const std::string bundleUri = "file://" + std::string(BRISOMEL_LV2_DIR) + "/Brisomel.lv2/";
    LilvNode* bundle = lilv_new_uri(world, bundleUri.c_str());
    lilv_world_load_bundle(world, bundle);
    LilvNode* uri = lilv_new_uri(world, "urn:tessaly:brisomel");
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    ASSERT_NE(plugin, nullptr);
    LilvNode* enumeration = lilv_new_uri(world, LILV_NS_LV2 "enumeration");
    LilvNode* integer = lilv_new_uri(world, LILV_NS_LV2 "integer");
    LilvNode* toggled = lilv_new_uri(world, LILV_NS_LV2 "toggled");
    LilvNode* enabled = lilv_new_uri(world, LILV_NS_LV2 "enabled");
    for (const Row& row : rows()) {
        if (row.bypass) {
            // The designated port: a switch that is on (1) while processing.
            LilvNode* input = lilv_new_uri(world, LILV_URI_INPUT_PORT);
            const LilvPort* port = lilv_plugin_get_port_by_designation(plugin, input, enabled);
            lilv_node_free(input);
            ASSERT_NE(port, nullptr) << "no lv2:enabled port";
            EXPECT_EQ(lv2String(lilv_port_get_symbol(plugin, port)), "enabled");
            EXPECT_TRUE(lilv_port_has_property(plugin, port, toggled));
            LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
            lilv_port_get_range(plugin, port, &def, &min, &max);
            EXPECT_EQ(lilv_node_as_float(min), 0.0f);
            EXPECT_EQ(lilv_node_as_float(max), 1.0f);
            EXPECT_EQ(lilv_node_as_float(def), 1.0f - static_cast<float>(row.defaultValue)) << "processing by default";
            lilv_node_free(def);
            lilv_node_free(min);
            lilv_node_free(max);
            continue;
        }
        LilvNode* symbol = lilv_new_string(world, row.symbol);
        const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, symbol);
        lilv_node_free(symbol);
        ASSERT_NE(port, nullptr) << row.symbol;
        LilvNode* name = lilv_port_get_name(plugin, port);
        EXPECT_EQ(lv2String(name), row.name);
        lilv_node_free(name);
        LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
        lilv_port_get_range(plugin, port, &def, &min, &max);
        EXPECT_EQ(lilv_node_as_float(min), row.minimum) << row.name;
        EXPECT_EQ(lilv_node_as_float(max), row.maximum) << row.name;
        EXPECT_EQ(lilv_node_as_float(def), row.defaultValue) << row.name;
        lilv_node_free(def);
        lilv_node_free(min);
        lilv_node_free(max);
        const bool list = lilv_port_has_property(plugin, port, enumeration) && lilv_port_has_property(plugin, port, integer);
        EXPECT_EQ(list, !row.choices.empty()) << row.name;
        // The words a host shows for a choice, each with its index.
        LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
        std::vector<std::string> words(row.choices.size());
        LILV_FOREACH (scale_points, p, points) {
            const LilvScalePoint* point = lilv_scale_points_get(points, p);
            const float value = lilv_node_as_float(lilv_scale_point_get_value(point));
            ASSERT_TRUE(value >= 0 && value < static_cast<float>(words.size()) && value == std::floor(value)) << row.name << " " << value;
            words[static_cast<std::size_t>(value)] = lv2String(lilv_scale_point_get_label(point));
        }
        lilv_scale_points_free(points);
        EXPECT_EQ(words, row.choices) << row.name;
    }
    lilv_node_free(enabled);
    lilv_node_free(toggled);
    lilv_node_free(integer);
    lilv_node_free(enumeration);
    lilv_node_free(uri);
    lilv_node_free(bundle);
    lilv_world_free(world);
}

// The editor names each control as the hosts do: the caption just above it.
class Defaults final : public brisomel::SettingsController {
public:
    void beginEdit(int32_t) override {}
    void edit(int32_t, double) override {}
    void endEdit(int32_t) override {}
    double setting(int32_t index) override { return brisomel::parameterInfo(index).defaultValue; }
};

TEST(FormatsAgree, InTheEditor) {
    VSTGUI::setResourceDirectory(BRISOMEL_EDITOR_IMAGES_DIR);
    Defaults settings;
    brisomel::PluginEditor editor(settings);
    ASSERT_TRUE(editor.openOffscreen());
    for (std::size_t i = 0; i < rows().size(); ++i) {
        VSTGUI::CControl* control = editor.panels().control(static_cast<int32_t>(i));
        if (rows()[i].bypass) {
            EXPECT_EQ(control, nullptr) << "the bypass is the host's own switch";
            continue;
        }
        ASSERT_NE(control, nullptr) << rows()[i].name;
        const VSTGUI::CRect at = control->getViewSize();
        std::string caption;
        for (int32_t v = 0; v < editor.frame()->getNbViews(); ++v) {
            auto* label = dynamic_cast<VSTGUI::CTextLabel*>(editor.frame()->getView(v));
            if (!label) continue;
            const VSTGUI::CRect r = label->getViewSize();
            const bool above = r.bottom <= at.top && r.bottom >= at.top - 6;
            const bool over = r.left < at.right && r.right > at.left;
            if (above && over) caption = label->getText();
        }
        EXPECT_EQ(caption, rows()[i].name);
    }
    editor.close();
    VSTGUI::setResourceDirectory("");
}

// brisomel-host's normalised values (what `--set NAME=V` sends) through the
// CLAP, VST 3 and LV2 builds give the same setting, shown the same where the
// plug-in writes the text; a few worked values state what that setting is.
// The VST 2.4 build keeps its own mapping (Rotate +180° at 0).
TEST(FormatsAgree, ANormalisedValueMeansTheSameSettingInEveryFormat) {
    auto clap = openHosted(BRISOMEL_CLAP_MODULE);
    auto vst3 = openHosted(BRISOMEL_VST3_BUNDLE);
    auto lv2 = openHosted(std::string(BRISOMEL_LV2_DIR) + "/Brisomel.lv2");
    ASSERT_TRUE(clap && vst3 && lv2);
    const double values[] = {0.0, 0.1, 0.16, 0.17, 0.25, 0.3, 0.49, 0.5, 0.51, 0.6, 0.75, 0.83, 0.84, 0.9, 1.0};
    for (std::size_t i = 0; i < rows().size(); ++i) {
        const auto index = static_cast<int32_t>(i);
        for (double v : values) {
            ASSERT_TRUE(clap->setParameter(index, v));
            ASSERT_TRUE(vst3->setParameter(index, v));
            EXPECT_EQ(clap->parameterDisplay(index), vst3->parameterDisplay(index)) << rows()[i].name << " at " << v;
            // A continuous value reads back as sent (a VST 3 host keeps the
            // normalised value it sent to a list, where CLAP hands back its index).
            // LV2 writes its own texts (a port's number and unit, a scale
            // point's label): the port holds the same setting, a float.
            ASSERT_TRUE(lv2->setParameter(index, v));
            if (rows()[i].bypass) {
                // LV2's switch takes v at the same step (1 from a half on);
                // its 1 is "enabled", where CLAP's and VST 3's 1 is "bypassed".
                EXPECT_EQ(lv2->parameterValue(index), clap->parameterValue(index)) << "bypass at " << v;
            } else if (rows()[i].choices.empty()) {
                EXPECT_NEAR(clap->parameterValue(index), vst3->parameterValue(index), 1e-12) << rows()[i].name << " at " << v;
                EXPECT_NEAR(lv2->parameterValue(index), clap->parameterValue(index), 1e-6) << rows()[i].name << " at " << v;
            } else {
                EXPECT_EQ(lv2->parameterDisplay(index), clap->parameterDisplay(index)) << rows()[i].name << " at " << v;
            }
        }
    }
    const struct {
        int32_t index;
        double normalised;
        const char* shows;
    } worked[] = {{3, 0.0, "-180.0\xC2\xB0"}, {3, 0.25, "-90.0\xC2\xB0"}, {3, 0.75, "90.0\xC2\xB0"},
                  {4, 1.0, "180.0\xC2\xB0"},  {5, 0.5, "0.0\xC2\xB0"},   {1, 0.25, "22.5\xC2\xB0"},
                  {6, 0.25, "-50.0"},         {8, 0.5, "12.00 dB"},      {2, 0.3, "Hyper-Card."},
                  {0, 0.5, "MS"},             {7, 0.5, "Push"},          {7, 0.16, "Dominance"},
                  {7, 0.17, "Press"},         {10, 1.0, "FuMa"}};
    for (const auto& w : worked) {
        ASSERT_TRUE(clap->setParameter(w.index, w.normalised));
        ASSERT_TRUE(vst3->setParameter(w.index, w.normalised));
        EXPECT_EQ(clap->parameterDisplay(w.index), w.shows) << w.index << " at " << w.normalised;
        EXPECT_EQ(vst3->parameterDisplay(w.index), w.shows) << w.index << " at " << w.normalised;
    }
    auto vst2 = openHosted(BRISOMEL_VST2_BUNDLE);
    ASSERT_TRUE(vst2);
    ASSERT_TRUE(vst2->setParameter(3, 0.25));
    EXPECT_EQ(vst2->parameterDisplay(3), "90.0\xC2\xB0") << "the VST 2.4 build's own mapping";
    EXPECT_EQ(vst2->parameterName(8), "RearVerb") << "and its own names";
}

// ---- texts that read back

// The ways a user may type a text the plug-in shows: as shown, with its
// unit left out or written otherwise, its words in another case or without
// their closing point.
std::vector<std::string> typings(const std::string& shown) {
    std::vector<std::string> out = {shown};
    auto endsWith = [&](const std::string& s, const std::string& tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    const std::string degree = "\xC2\xB0";
    if (endsWith(shown, degree)) {
        const std::string number = shown.substr(0, shown.size() - degree.size());
        for (const char* unit : {"", " \xC2\xB0", " deg", "deg", " degrees", " DEG"}) out.push_back(number + unit);
    } else if (endsWith(shown, " dB")) {
        const std::string number = shown.substr(0, shown.size() - 3);
        for (const char* unit : {"", "dB", " db", " DB"}) out.push_back(number + unit);
    } else if (!shown.empty() && std::isalpha(static_cast<unsigned char>(shown[0]))) {
        std::string lower = shown, upper = shown;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        out.push_back(lower);
        out.push_back(upper);
        if (endsWith(shown, ".")) {
            out.push_back(shown.substr(0, shown.size() - 1));
            out.push_back(lower.substr(0, lower.size() - 1));
        }
    }
    out.push_back("  " + shown + " ");
    return out;
}

// The settings whose texts are tried: both ends, the default, each choice
// or word, points on either side of where the text's last digit turns.
std::vector<double> probes(const Row& row) {
    std::vector<double> out = {row.minimum, row.maximum, row.defaultValue};
    if (!row.choices.empty()) {
        for (std::size_t c = 0; c < row.choices.size(); ++c) out.push_back(static_cast<double>(c));
        return out;
    }
    for (double f : {0.001, 0.1, 0.125, 0.126, 0.3, 0.375, 0.376, 0.5, 0.62, 0.625, 0.626, 0.7, 0.875, 0.876, 0.999})
        out.push_back(row.minimum + f * (row.maximum - row.minimum));
    for (double near : {0.04, 0.05, 0.06, 0.004, 0.005, 0.006, 0.0449, 0.0451})
        out.push_back(std::min(row.maximum, row.minimum + 10 + near));
    out.push_back(std::max(row.minimum, -0.01));
    return out;
}

TEST(FormatsAgree, EveryTextShownReadsBackAsItselfInClap) {
    auto clap = openClap();
    ASSERT_TRUE(clap);
    for (std::size_t i = 0; i < rows().size(); ++i) {
        const auto index = static_cast<int32_t>(i);
        for (double value : probes(rows()[i])) {
            std::string shown;
            ASSERT_TRUE(clap->valueText(index, value, shown)) << rows()[i].name << " " << value;
            for (const std::string& typed : typings(shown)) {
                double back = std::nan("");
                ASSERT_TRUE(clap->textValue(index, typed, back)) << rows()[i].name << ": '" << typed << "'";
                std::string again;
                ASSERT_TRUE(clap->valueText(index, back, again));
                EXPECT_EQ(again, shown) << rows()[i].name << ": '" << typed << "' read as " << back;
            }
        }
    }
}

TEST(FormatsAgree, EveryTextShownReadsBackAsItselfInVst3) {
    auto vst3 = openVst3();
    ASSERT_TRUE(vst3);
    for (std::size_t i = 0; i < rows().size(); ++i) {
        const Row& row = rows()[i];
        const auto index = static_cast<int32_t>(i);
        for (double value : probes(row)) {
            const double normalised = (value - row.minimum) / (row.maximum - row.minimum);
            bool ok = false;
            const std::string shown = vst3->parameterText(index, normalised, ok);
            ASSERT_TRUE(ok) << row.name << " " << value;
            for (const std::string& typed : typings(shown)) {
                double back = std::nan("");
                ASSERT_TRUE(vst3->parameterFromText(index, typed, back)) << row.name << ": '" << typed << "'";
                EXPECT_EQ(vst3->parameterText(index, back, ok), shown) << row.name << ": '" << typed << "' read as " << back;
            }
        }
    }
}

}  // namespace

namespace {

// LV2 plug-ins write no texts: a host shows a port's number with its unit
// and a choice's scale point.  brisomel-host's own LV2 texts read back as
// themselves too, for every parameter.
TEST(FormatsAgree, EveryTextShownReadsBackAsItselfThroughBrisomelHostsLv2) {
    auto lv2 = openHosted(std::string(BRISOMEL_LV2_DIR) + "/Brisomel.lv2");
    ASSERT_TRUE(lv2);
    for (std::size_t i = 0; i < rows().size(); ++i) {
        const Row& row = rows()[i];
        const auto index = static_cast<int32_t>(i);
        for (double value : probes(row)) {
            ASSERT_TRUE(lv2->setParameter(index, (value - row.minimum) / (row.maximum - row.minimum)));
            const std::string shown = lv2->parameterDisplay(index);
            ASSERT_TRUE(lv2->setParameterText(index, shown)) << row.name << ": '" << shown << "'";
            EXPECT_EQ(lv2->parameterDisplay(index), shown) << row.name;
        }
    }
}

}  // namespace

// A VST 3 bundle's moduleinfo.json against what the loaded module's factory
// reports (read by the host's own loader): the same classes, in the same
// order, with the same ids, names, categories, vendor, versions, flags and
// cardinality.  Shared by the Linux and the Windows tests.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Vst3Plugin.h"

namespace brisomel_test {

inline std::string joinedSubCategories(const nlohmann::json& list) {
    std::string joined;
    for (const auto& one : list) joined += (joined.empty() ? "" : "|") + one.get<std::string>();
    return joined;
}

inline void expectModuleInfoMatchesFactory(const std::string& jsonPath, const vst3host::Vst3Plugin& plugin,
                                           const std::string& moduleName, const std::string& version) {
    std::ifstream in(jsonPath, std::ios::binary);
    ASSERT_TRUE(in) << jsonPath << " is missing";
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const nlohmann::json info = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(info.is_discarded()) << jsonPath << " is no JSON";

    EXPECT_EQ(info.value("Name", ""), moduleName);
    EXPECT_EQ(info.value("Version", ""), version);
    ASSERT_TRUE(info.contains("Factory Info"));
    EXPECT_EQ(info["Factory Info"].value("Vendor", ""), plugin.factoryVendor());
    EXPECT_EQ(info["Factory Info"]["Flags"].value("Unicode", false), true);

    const auto& classes = plugin.classes();
    ASSERT_TRUE(info["Classes"].is_array());
    ASSERT_EQ(info["Classes"].size(), classes.size());
    for (size_t i = 0; i < classes.size(); ++i) {
        const nlohmann::json& entry = info["Classes"][i];
        const vst3host::ClassDescription& c = classes[i];
        SCOPED_TRACE("class " + std::to_string(i) + ", " + c.name);
        EXPECT_EQ(entry.value("CID", ""), vst3host::hexId(c.cid));
        EXPECT_EQ(entry.value("Category", ""), c.category);
        EXPECT_EQ(entry.value("Name", ""), c.name);
        EXPECT_EQ(entry.value("Vendor", ""), c.vendor);
        EXPECT_EQ(entry.value("Version", ""), c.version);
        EXPECT_EQ(entry.value("SDKVersion", ""), c.sdkVersion);
        EXPECT_EQ(joinedSubCategories(entry["Sub Categories"]), c.subCategories);
        EXPECT_EQ(entry.value("Class Flags", -1), static_cast<int64_t>(c.classFlags));
        EXPECT_EQ(entry.value("Cardinality", -1), c.cardinality);
    }
}

}  // namespace brisomel_test

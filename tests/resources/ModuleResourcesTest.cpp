// The module-resources seam on Linux, from a module moved about: inside a
// bundle (<bundle>/Contents/<arch>/<module>) it reads the files of the
// bundle's Contents/Resources/ by plain name; outside any bundle it finds
// nothing and says so.
#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScratchDir.h"

namespace fs = std::filesystem;

namespace {

// Each name must exist in BRISOMEL_IMAGES_DIR, since copy_file throws on a missing source; the
// first also serves the test outside a bundle.
const char* const kStrips[] = {"360_knob.png",      "red_knob.png",   "blue_knob.png",
                               "red_blue_knob.png", "mode2_knob.png", "mode4_knob.png"};

// A file that cannot be opened gives an empty vector rather than an error.
std::vector<unsigned char> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The probe copied to `module`, loaded on its own (a fresh copy each time).
struct Probe {
    // copy_file throws if `module` already exists, so each Probe needs a path of its own.
    explicit Probe(const fs::path& module) {
        fs::create_directories(module.parent_path());
        fs::copy_file(BRISOMEL_RESOURCE_PROBE, module);
        // RTLD_NOW makes an unresolved symbol fail here rather than at the first call; RTLD_LOCAL
        // keeps the copy's symbols from serving libraries loaded later.
        handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        // After a failed load all three pointers stay null, so a test must check them before
        // calling through them.
        if (!handle) return;
        read = reinterpret_cast<int (*)(const char*, unsigned char*, int)>(dlsym(handle, "brisomel_probe_resource"));
        location = reinterpret_cast<void (*)(char*, int)>(dlsym(handle, "brisomel_probe_location"));
    }
    // Unloading leaves `read` and `location` dangling, so neither may be called once the Probe is
    // gone.
    ~Probe() {
        if (handle) dlclose(handle);
    }
    std::string where() const {
        char text[4096];
        location(text, sizeof text);
        return text;
    }
    void* handle = nullptr;
    int (*read)(const char*, unsigned char*, int) = nullptr;
    void (*location)(char*, int) = nullptr;
};

TEST(ModuleResources, InsideABundleTheModuleReadsItsResourcesByName) {
    brisomel_test::ScratchDir scratch;
    const fs::path bundle = scratch / "Moved Elsewhere.vst";
    fs::create_directories(bundle / "Contents" / "Resources");
    for (const char* name : kStrips)
        fs::copy_file(fs::path(BRISOMEL_IMAGES_DIR) / name, bundle / "Contents" / "Resources" / name);
    Probe probe(bundle / "Contents" / "x86_64-linux" / "renamed.so");
    ASSERT_TRUE(probe.handle && probe.read && probe.location) << dlerror();
    // The expected path is made canonical because the scratch directory may be reached through
    // symbolic links.
    EXPECT_EQ(fs::path(probe.where()), fs::canonical(bundle) / "Contents" / "Resources");

    // 4 MiB (4194304 bytes); a strip larger than this would come back as -1.
    std::vector<unsigned char> buffer(1 << 22);
    for (const char* name : kStrips) {
        SCOPED_TRACE(name);
        const int size = probe.read(name, buffer.data(), static_cast<int>(buffer.size()));
        // Must stop the test here: a size of -1 would put the end of the range below before its
        // beginning.
        ASSERT_GT(size, 0);
        EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + size),
                  fileBytes(fs::path(BRISOMEL_IMAGES_DIR) / name));
    }
    // Only plain names of what the bundle holds: nothing beside or above it.
    std::ofstream(bundle / "Contents" / "beside.png") << "not a resource";
    // The temporary stream above is already closed, so "../beside.png" leads from Resources to a
    // real file and its -1 shows a refusal, not an absence.
    for (const char* name : {"missing.png", "", "../beside.png", "sub/360_knob.png", ".hidden"})
        EXPECT_EQ(probe.read(name, buffer.data(), static_cast<int>(buffer.size())), -1) << "\"" << name << "\"";
}

TEST(ModuleResources, OutsideABundleTheModuleFindsNothing) {
    brisomel_test::ScratchDir scratch;
    const fs::path loose = scratch / "loose";
    // Resources sits beside the module's directory just as in a bundle, but their parent is
    // "loose", not "Contents".
    fs::create_directories(loose / "Resources");
    fs::copy_file(fs::path(BRISOMEL_IMAGES_DIR) / kStrips[0], loose / "Resources" / kStrips[0]);
    Probe probe(loose / "x86_64-linux" / "probe.so");
    ASSERT_TRUE(probe.handle && probe.read && probe.location) << dlerror();
    EXPECT_EQ(probe.where(), "");
    std::vector<unsigned char> buffer(1 << 22);
    // The strip does exist at ../Resources from the module's directory, so -1 comes from the
    // layout and not from a missing file.
    EXPECT_EQ(probe.read(kStrips[0], buffer.data(), static_cast<int>(buffer.size())), -1);
}

}  // namespace

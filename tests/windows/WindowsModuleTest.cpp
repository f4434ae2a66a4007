// What the Windows build has to show beyond the tests it shares with Linux:
// each module exports only its entries and imports only DLLs that Windows
// has; every format offers its editor in an HWND and opens none without a
// window to go in (tests/windows/WindowsEditorTest.cpp opens them); the
// VST 2.4 effect's strips travel inside
// its DLL and are found from the DLL wherever it goes; the VST 3 bundle's
// moduleinfo.json agrees with its factory; and every format's output is the
// chain's, bit for bit, at every block size from 1 to 8192, in separate and
// in shared (in-place) buffers.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClapLoader.h"
#include "Decoder.h"
#include "ExactFloat.h"
#include "HostedPlugin.h"
#include "ModuleInfoCheck.h"
#include "PluginLoader.h"
#include "ReferenceModel.h"
#include "TestSignal.h"
#include "Vst3Plugin.h"

namespace fs = std::filesystem;
using brisomel_test::bitsOf;
using brisomel_test::Convention;

namespace {

// The constants are initialised from top to bottom, so kBundles has to stay above the paths built
// from it.
const std::string kBundles = BRISOMEL_BUNDLES_DIR;
const std::string kVst2 = kBundles + "/Brisomel.dll";
const std::string kPlain = kBundles + "/BrisomelPlain.dll";
const std::string kClap = kBundles + "/Brisomel.clap";
const std::string kVst3Bundle = kBundles + "/Brisomel.vst3";
// A VST 3 bundle is a folder. The hosts here are given the folder (kVst3Bundle), while readPe
// needs the module inside it.
const std::string kVst3 = kVst3Bundle + "/Contents/x86_64-win/Brisomel.vst3";
// Each name serves twice, as a file in the images folder and as the name of a resource in the DLL,
// so the two have to be spelled alike.
const char* const kStrips[] = {"360_knob.png",      "red_knob.png",   "blue_knob.png",
                               "red_blue_knob.png", "mode2_knob.png", "mode4_knob.png"};

// Binary mode keeps the bytes as they are on disk, without line end translation. A file that can't
// be opened gives an empty vector instead of an error, so callers have to check the size.
std::vector<unsigned char> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ---------------------------------------------------------------- the files themselves

// A PE file's export and import tables, read from its bytes.
struct PeTables {
    std::vector<std::string> exports;
    std::vector<std::string> imports;
    // Set only once both tables are read. It tells a module with no exports, which is valid with
    // an empty list, from a file that isn't a 64-bit PE at all.
    bool valid = false;
};

// Works on the bytes alone: nothing is loaded and no code of the module runs, so executables and
// DLLs go the same way. A file that is absent, too short or not 64-bit comes back with valid still
// false.
PeTables readPe(const std::string& path) {
    PeTables tables;
    const std::vector<unsigned char> file = fileBytes(path);
    if (file.size() < sizeof(IMAGE_DOS_HEADER)) return tables;
    // The headers are copied out with memcpy, not read through a cast pointer, because their
    // offsets in the byte vector needn't suit the structures' alignment.
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, file.data(), sizeof dos);
    // e_lfanew is signed, so it is tested for being positive before the cast to size_t, which
    // would turn a negative offset into a huge one and could wrap the sum round.
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew <= 0 ||
        file.size() < static_cast<size_t>(dos.e_lfanew) + sizeof(IMAGE_NT_HEADERS64))
        return tables;
    IMAGE_NT_HEADERS64 nt;
    std::memcpy(&nt, file.data() + dos.e_lfanew, sizeof nt);
    // The 32-bit optional header has another layout, with its data directories at another offset,
    // so only the 64-bit magic is accepted.
    if (nt.Signature != IMAGE_NT_SIGNATURE || nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) return tables;
    // The section table follows the optional header, whose real length stands in the file header.
    // The signature and file header take 4 + 20 bytes, so with e_lfanew 128 and an optional header
    // of 240 bytes the table starts at 128 + 24 + 240 = 392.
    const size_t sectionsAt = static_cast<size_t>(dos.e_lfanew) + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                              nt.FileHeader.SizeOfOptionalHeader;
    std::vector<IMAGE_SECTION_HEADER> sections(nt.FileHeader.NumberOfSections);
    if (file.size() < sectionsAt + sections.size() * sizeof(IMAGE_SECTION_HEADER)) return tables;
    std::memcpy(sections.data(), file.data() + sectionsAt, sections.size() * sizeof(IMAGE_SECTION_HEADER));
    // A relative address as an offset into the file; 0 when it is in no section.
    auto offsetOf = [&](DWORD rva) -> size_t {
        // Sections lie at different distances in memory and in the file. With VirtualAddress
        // 0x3000 and PointerToRawData 0x1800, the relative address 0x3010 becomes 0x10 + 0x1800 =
        // 0x1810.
        for (const auto& s : sections)
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + std::max(s.SizeOfRawData, s.Misc.VirtualSize))
                return rva - s.VirtualAddress + s.PointerToRawData;
        // 0 can stand for "nowhere" since the file begins with the DOS header, so no section's
        // data is found there. textAt relies on this.
        return 0;
    };
    auto textAt = [&](DWORD rva) {
        const size_t at = offsetOf(rva);
        // An address outside the sections or the file gives an empty name. Below, strnlen stops at
        // the end of the file even where a name has no terminating zero.
        if (at == 0 || at >= file.size()) return std::string();
        return std::string(reinterpret_cast<const char*>(file.data() + at), strnlen(reinterpret_cast<const char*>(file.data() + at), file.size() - at));
    };
    const IMAGE_DATA_DIRECTORY exportDir = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    // A zero address means that the module has no such table. That is no error: the two
    // executables are expected to export nothing.
    if (exportDir.VirtualAddress) {
        IMAGE_EXPORT_DIRECTORY ex;
        std::memcpy(&ex, file.data() + offsetOf(exportDir.VirtualAddress), sizeof ex);
        // AddressOfNames leads to an array of 4-byte relative addresses, not to the names, so two
        // translations are needed: one for the array and, through textAt, one for each name.
        const size_t names = offsetOf(ex.AddressOfNames);
        for (DWORD i = 0; i < ex.NumberOfNames; ++i) {
            DWORD rva;
            std::memcpy(&rva, file.data() + names + 4 * i, 4);
            tables.exports.push_back(textAt(rva));
        }
    }
    const IMAGE_DATA_DIRECTORY importDir = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (importDir.VirtualAddress) {
        // The import table carries no count. It ends with a zeroed descriptor, recognised here by
        // its Name.
        for (size_t at = offsetOf(importDir.VirtualAddress);; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
            IMAGE_IMPORT_DESCRIPTOR d;
            std::memcpy(&d, file.data() + at, sizeof d);
            if (d.Name == 0) break;
            std::string name = textAt(d.Name);
            // Windows ignores case in DLL names and linkers write them either way, so they are
            // lowered to match the test's lower-case sets. Taking an unsigned char keeps the
            // argument within tolower's range.
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            tables.imports.push_back(name);
        }
    }
    tables.valid = true;
    return tables;
}

// What one module is held to. The editor flag works in both directions: it allows the drawing DLLs
// as imports and also demands each of them.
struct ModuleExports {
    const char* what;
    std::string path;
    std::vector<std::string> exports;
    bool editor;
};

TEST(WindowsModules, EachExportsOnlyItsEntriesAndImportsOnlyWhatWindowsHas) {
    const ModuleExports modules[] = {
        {"VST 2.4", kVst2, {"VSTPluginMain", "main"}, true},
        {"VST 2.4, reduced", kPlain, {"VSTPluginMain", "main"}, false},
        {"CLAP", kClap, {"clap_entry"}, true},
        {"VST 3", kVst3, {"ExitDll", "GetPluginFactory", "InitDll"}, true},
        {"probe", BRISOMEL_PROBE_EXE, {}, false},
        {"host", BRISOMEL_HOST_EXE, {}, false},
    };
    // The system's own DLLs: no C++ runtime, libgcc or thread library beside
    // the files; an editor draws with what every Windows has (windows, GDI,
    // GDI+, and WIC through COM for the images), every one of them.
    const std::set<std::string> base = {"kernel32.dll", "msvcrt.dll"};
    const std::set<std::string> editor = {"gdi32.dll", "gdiplus.dll", "ole32.dll", "user32.dll", "windowscodecs.dll"};
    for (const ModuleExports& m : modules) {
        // A fresh copy for each module, so that the editor's DLLs let in for one don't carry over
        // to the next. The reduced effect fails if it imports user32.dll, for example.
        std::set<std::string> system = base;
        if (m.editor) system.insert(editor.begin(), editor.end());
        SCOPED_TRACE(m.what);
        const PeTables tables = readPe(m.path);
        ASSERT_TRUE(tables.valid) << m.path;
        // Sorted copies are compared as whole lists, so the order in the table doesn't matter, but
        // an extra, absent or doubled name fails.
        std::vector<std::string> exports = tables.exports, expected = m.exports;
        std::sort(exports.begin(), exports.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(exports, expected);
        // Without this the loop below would pass on an empty list having checked nothing.
        ASSERT_FALSE(tables.imports.empty());
        for (const std::string& dll : tables.imports) EXPECT_EQ(system.count(dll), 1u) << dll;
        // The loop above finds imports too many; this one finds editor DLLs too few, and a DLL
        // listed in two descriptors.
        if (m.editor) {
            for (const std::string& dll : editor)
                EXPECT_EQ(std::count(tables.imports.begin(), tables.imports.end(), dll), 1) << dll;
        }
    }
}

// ---------------------------------------------------------------- identity

struct Identity {
    std::string path;
    const char* format;
    const char* name;
    int32_t inputs, outputs, parameters;
    // Pairs of key and exact text. Details that a plug-in reports beyond these are not checked.
    std::vector<std::pair<std::string, std::string>> facts;  // of inspect's details
};

TEST(WindowsModules, EachNamesItselfAsItDoesOnLinux) {
    const Identity identities[] = {
        {kVst2, "VST 2.4", "Brisomel Decoder", 6, 6, 10,
         {{"unique id", "'Zxqt' 0x5a787174"}, {"vendor version", "1000"}, {"category", "1 effect"}}},
        {kPlain, "VST 2.4", "Brisomel", 6, 6, 5, {{"unique id", "'gfrd' 0x67667264"}}},
        // The newer formats: the ten, the input convention and the bypass.
        {kClap, "CLAP", "Brisomel Decoder", 4, 2, 12,
         {{"id", "com.tessaly.brisomel"}, {"version", BRISOMEL_VERSION}, {"features", "audio-effect ambisonic stereo"}}},
        {kVst3Bundle, "VST 3", "Brisomel Decoder", 4, 2, 12,
         {{"class id", "C9A5FE3EB9FC16904CA0550FCA0F1CBF"}, {"subcategories", "Fx|Spatial|Ambisonics"},
          {"version", BRISOMEL_VERSION}}},
    };
    for (const Identity& id : identities) {
        SCOPED_TRACE(id.path);
        std::string error;
        auto plugin = hostplug::HostedPlugin::open(id.path, error);
        ASSERT_TRUE(plugin) << error;
        EXPECT_STREQ(plugin->formatName(), id.format);
        EXPECT_EQ(plugin->name(), id.name);
        EXPECT_EQ(plugin->vendor(), "Tessaly");
        EXPECT_EQ(plugin->inputChannels(), id.inputs);
        EXPECT_EQ(plugin->outputChannels(), id.outputs);
        EXPECT_EQ(plugin->parameterCount(), id.parameters);
        const auto details = plugin->details();
        for (const auto& fact : id.facts) {
            // Looked up by key, so the order in which a plug-in lists its details is free.
            const auto found = std::find_if(details.begin(), details.end(),
                                            [&](const auto& d) { return d.first == fact.first; });
            ASSERT_NE(found, details.end()) << fact.first;
            EXPECT_EQ(found->second, fact.second) << fact.first;
        }
    }
}

// ---------------------------------------------------------------- the editors' word

TEST(WindowsModules, EveryFormatOffersAnEditorInAnHwndAndOpensNoneWithoutAWindow) {
    // The reduced effect is left out, being listed above as having no editor. The loop asks
    // through the common HostedPlugin; the checks after it ask each format's own loader, so the
    // answer doesn't rest on that layer alone.
    for (const std::string& path : {kVst2, kClap, kVst3Bundle}) {
        std::string error;
        auto plugin = hostplug::HostedPlugin::open(path, error);
        ASSERT_TRUE(plugin) << error;
        SCOPED_TRACE(plugin->formatName());
        EXPECT_TRUE(plugin->hasEditor());
        // 1 is no window's handle.
        EXPECT_FALSE(plugin->openEditor(1));
    }
    // Each format's own word for it: the VST 2.4 flag, the CLAP gui for
    // "win32", the VST 3 view for "HWND".
    brisomel_test::Plugin vst2(brisomel_test::fullPlugin());
    EXPECT_NE(vst2.effect()->flags & vsthost::abi::kFlagHasEditor, 0);
    // Here the window is null, where the loop passed 1. The effect has to answer 0, which means no
    // editor opened.
    EXPECT_EQ(vst2.dispatch(vsthost::abi::effEditOpen, 0, 0, nullptr), 0);
    std::string error;
    auto clap = claphost::ClapPlugin::load(kClap, error);
    ASSERT_TRUE(clap) << error;
    EXPECT_TRUE(clap->hasGui());
    auto vst3 = vst3host::Vst3Plugin::open(kVst3Bundle, error);
    ASSERT_TRUE(vst3) << error;
    EXPECT_TRUE(vst3->hasEditor());
}

// ---------------------------------------------------------------- the strips

// A folder of this run's own, removed at the end.
struct TemporaryFolder {
    TemporaryFolder() {
        wchar_t base[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, base);
        // The process id keeps runs going on at the same time apart, and the tick count keeps a
        // run apart from what an earlier process with the same id may have left.
        path = fs::path(base) / ("brisomel-" + std::to_string(GetCurrentProcessId()) + "-" +
                                 std::to_string(GetTickCount64()));
        fs::create_directories(path / "elsewhere");
    }
    // Windows won't delete a DLL that is still loaded. The error code overload reports this in ec
    // instead of throwing out of a destructor, and the folder then stays behind.
    ~TemporaryFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

TEST(WindowsStrips, TheEffectsDllCarriesTheSixStripsWhereverItIsCopied) {
    TemporaryFolder folder;
    // Another folder and another file name, so a lookup by the build's path or by the DLL's usual
    // name would find nothing.
    const fs::path copy = folder.path / "elsewhere" / "Renamed Decoder.dll";
    fs::copy_file(fs::u8path(kVst2), copy);
    // Mapped as data: no code of the DLL runs and its imports aren't resolved, so the strips found
    // are those in the file itself. It is loaded as a plug-in only further down.
    HMODULE module = LoadLibraryExW(copy.wstring().c_str(), nullptr,
                                    LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    for (const char* name : kStrips) {
        SCOPED_TRACE(name);
        const std::vector<unsigned char> drawn = fileBytes(std::string(BRISOMEL_IMAGES_DIR) + "/" + name);
        // A picture that can't be read gives an empty vector, which would match an empty resource,
        // so it is ruled out first.
        ASSERT_GT(drawn.size(), 8u);
        // The type is written with the A macro to fit FindResourceA, since the plain RT_RCDATA
        // changes its type with UNICODE.
        HRSRC found = FindResourceA(module, name, MAKEINTRESOURCEA(10));  // RT_RCDATA
        ASSERT_NE(found, nullptr);
        // The pointer leads into the mapped module. It needs no freeing of its own but ends with
        // FreeLibrary, so the comparison has to come before that.
        const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(module, found)));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::vector<unsigned char>(data, data + SizeofResource(module, found)), drawn);
    }
    FreeLibrary(module);
    // The copy, far from the build, is still the plug-in.
    vsthost::PluginModule& moved = brisomel_test::moduleAt(fs::path(copy).u8string().c_str());
    brisomel_test::Plugin plugin(moved);
    char name[64] = {};
    plugin.dispatch(vsthost::abi::effGetEffectName, 0, 0, name);
    EXPECT_STREQ(name, "Brisomel Decoder");
}

TEST(WindowsStrips, TheModuleFindsItsStripsInItselfAfterAMove) {
    TemporaryFolder folder;
    const fs::path copy = folder.path / "elsewhere" / "moved probe.dll";
    fs::copy_file(fs::u8path(BRISOMEL_RESOURCE_PROBE), copy);
    // Loaded as code this time, unlike in the test before, because the module's own lookup is what
    // is tried here, through two functions it exports.
    HMODULE module = LoadLibraryW(copy.wstring().c_str());
    ASSERT_NE(module, nullptr);
    using ReadFn = int (*)(const char*, unsigned char*, int);
    using LocationFn = void (*)(char*, int);
    // The step through void (*)() keeps the compiler from warning about a cast between unlike
    // function types.
    auto read = reinterpret_cast<ReadFn>(reinterpret_cast<void (*)()>(GetProcAddress(module, "brisomel_probe_resource")));
    auto location =
        reinterpret_cast<LocationFn>(reinterpret_cast<void (*)()>(GetProcAddress(module, "brisomel_probe_location")));
    ASSERT_TRUE(read && location);

    char where[1024];
    location(where, sizeof where);
    // equivalent asks whether both paths lead to the same file, so another spelling of it, such as
    // a short name or other case, still counts.
    EXPECT_EQ(fs::equivalent(fs::u8path(where), copy), true) << where;

    // 4 MiB, used again for each strip; a strip has to fit in it whole.
    std::vector<unsigned char> buffer(1 << 22);
    for (const char* name : kStrips) {
        SCOPED_TRACE(name);
        const int size = read(name, buffer.data(), static_cast<int>(buffer.size()));
        ASSERT_GT(size, 0);
        // Only the first size bytes count: behind them may lie the rest of a longer strip read
        // before.
        EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + size),
                  fileBytes(std::string(BRISOMEL_IMAGES_DIR) + "/" + name));
    }
    // Only plain names of what it carries.
    for (const char* name : {"missing.png", "", "../360_knob.png", "sub\\360_knob.png", ".hidden"})
        EXPECT_EQ(read(name, buffer.data(), static_cast<int>(buffer.size())), -1) << "\"" << name << "\"";
    FreeLibrary(module);
}

// ---------------------------------------------------------------- moduleinfo.json

TEST(WindowsVst3, ModuleInfoAgreesWithTheFactoryOfTheLoadedModule) {
    std::string error;
    auto plugin = vst3host::Vst3Plugin::open(kVst3Bundle, error);
    ASSERT_TRUE(plugin) << error;
    // Makes sure that there are classes to compare before the file is held against them.
    ASSERT_FALSE(plugin->classes().empty());
    brisomel_test::expectModuleInfoMatchesFactory(kVst3Bundle + "/Contents/Resources/moduleinfo.json", *plugin,
                                                  "Brisomel", BRISOMEL_VERSION);
}

// ---------------------------------------------------------------- every block size

// Every setting off its default, as each format takes it; and the decoder
// those values give.
struct FormatCase {
    const char* name;
    std::string path;
    // Sets the plug-in and fills in the decoder to compare it with. It returns void because
    // gtest's ASSERT macros leave a function by a plain return.
    std::function<void(hostplug::HostedPlugin&, Decoder&)> moveEverySetting;
};

std::vector<FormatCase> formatCases() {
    // Values whose text, normalised value and setting convert exactly.
    const char* texts[] = {"XY", "22.5", "0.25", "90", "45", "-22.5", "50", "Push", "6", "3"};
    // The same ten settings as numbers, index for index with the texts. Choices are given by
    // position: "XY" is 0 and "Push" is 2.
    const double settings[] = {0, 22.5, 0.25, 90, 45, -22.5, 50, 2, 6, 3};
    // Captured by value, which copies both arrays into the closure. The functions outlive this
    // call, so references to the arrays would dangle.
    auto byText = [texts, settings](hostplug::HostedPlugin& plugin, Decoder& reference) {
        // Only the ten settings of the decoder. The two further parameters of the newer formats,
        // the input convention and the bypass, stay as they are.
        for (int32_t i = 0; i < 10; ++i) ASSERT_TRUE(plugin.setParameterText(i, texts[i])) << i;
        reference = brisomel_test::decoderWithSettings(settings);
    };
    auto byValue = [](hostplug::HostedPlugin& plugin, Decoder& reference) {
        // Normalised values, given to the plug-in and to the model in the same order, so the
        // expected decoder comes from the model's own conversion of the same ten numbers.
        const float values[] = {0.0f, 0.25f, 0.25f, 0.25f, 0.375f, 0.5625f, 0.75f, 0.6f, 0.25f, 0.125f};
        brisomel_test::ReferenceModel model;
        for (int32_t i = 0; i < 10; ++i) {
            ASSERT_TRUE(plugin.setParameter(i, values[i])) << i;
            model.set(i, values[i]);
        }
        reference = model.decoder();
    };
    return {{"VST 2.4", kVst2, byValue}, {"CLAP", kClap, byText}, {"VST 3", kVst3Bundle, byText}};
}

// A selection of 45 sizes: all from 1 to 17, then each power of two from 32 to 8192 with its
// neighbours (31, 32, 33 and so on), and two round numbers between. 8193 is dropped because the
// plug-in is started for at most 8192 frames.
std::vector<int> blockSizes() {
    std::vector<int> sizes;
    for (int n = 1; n <= 17; ++n) sizes.push_back(n);
    for (int power = 32; power <= 8192; power *= 2)
        for (int n : {power - 1, power, power + 1})
            if (n <= 8192) sizes.push_back(n);
    sizes.push_back(1000);
    sizes.push_back(6000);
    return sizes;
}

TEST(WindowsFormats, EveryBlockSizeFrom1To8192GivesTheChainsOutputBitForBit) {
    // 24581 frames: three blocks of 8192 and 5 over. No size in the list but 1 divides this, so
    // every other run also ends in a shorter block.
    const brisomel_test::NoiseBlock input(3 * 8192 + 5, 21);
    const int frames = input.frames();
    for (const FormatCase& format : formatCases()) {
        SCOPED_TRACE(format.name);
        std::string error;
        auto plugin = hostplug::HostedPlugin::open(format.path, error);
        ASSERT_TRUE(plugin) << error;
        Decoder reference{};
        // Set before the start and not touched again, since the expected output is worked out with
        // one fixed decoder for all frames.
        format.moveEverySetting(*plugin, reference);
        // Started once for all sizes. Each run begins again at the first input frame with no reset
        // between, so the output may not depend on what an earlier run left behind.
        ASSERT_TRUE(plugin->start(48000.0, 8192, error)) << error;
        const int ins = plugin->inputChannels(), outs = plugin->outputChannels();
        // The convention the host has set the plug-in to take.
        const Convention convention =
            plugin->bFormatInput() == hostplug::HostedPlugin::BFormat::Ambix ? Convention::Ambix : Convention::Wxyz;
        // The loops below fill four inputs and compare two outputs. Further inputs, such as the
        // VST 2.4 effect's last two, get silence.
        ASSERT_GE(ins, 4);
        ASSERT_GE(outs, 2);
        std::vector<float> expectedLeft(frames), expectedRight(frames);
        for (int i = 0; i < frames; ++i)
            brisomel_test::referenceFrame(reference, convention, input.pointers(), static_cast<size_t>(i),
                                          expectedLeft[i], expectedRight[i]);
        for (bool inPlace : {false, true})
            for (const int block : blockSizes()) {
                SCOPED_TRACE("blocks of " + std::to_string(block) + (inPlace ? ", in place" : ""));
                // Made anew for every run, because processing in place overwrites the input.
                std::vector<std::vector<float>> in(ins, std::vector<float>(frames, 0.0f)), out(outs, std::vector<float>(frames, 0.0f));
                for (int c = 0; c < 4; ++c) in[c] = input.channels[c];
                for (int done = 0; done < frames;) {
                    // The last block takes what is left: with blocks of 1000, 24 whole ones and
                    // then 581 frames.
                    const int n = std::min(block, frames - done);
                    std::vector<const float*> inPtr;
                    std::vector<float*> outPtr;
                    for (auto& channel : in) inPtr.push_back(channel.data() + done);
                    // In place, an output shares the buffer of the input with its number; outputs
                    // beyond the inputs would keep their own. With 4 inputs and 2 outputs, the
                    // first two inputs are overwritten.
                    for (int c = 0; c < outs; ++c)
                        outPtr.push_back(inPlace && c < ins ? in[c].data() + done : out[c].data() + done);
                    ASSERT_TRUE(plugin->process(inPtr.data(), outPtr.data(), n));
                    done += n;
                }
                const std::vector<float>& left = inPlace ? in[0] : out[0];
                const std::vector<float>& right = inPlace ? in[1] : out[1];
                for (int i = 0; i < frames; ++i) {
                    // Bits are compared, not values, so that 0.0 and -0.0 count as different.
                    // ASSERT ends the test at the first wrong frame instead of reporting
                    // thousands.
                    ASSERT_EQ(bitsOf(left[i]), bitsOf(expectedLeft[i])) << "left, frame " << i;
                    ASSERT_EQ(bitsOf(right[i]), bitsOf(expectedRight[i])) << "right, frame " << i;
                }
            }
        plugin->stop();
    }
}

}  // namespace

// The state as a host's stream carries it, straight through the CLAP
// module's exported entry (the host's own reading of the records,
// ClapWire.h): loading takes exactly the state's own bytes and never asks
// for one more, so whatever the host keeps after it is untouched, even a
// stream that fails past the state's end.
#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClapWire.h"
#include "StateLayout.h"

namespace {

using namespace clapwire;

// A call that starts before `end` is cut short there rather than failed; only a call made once
// `at` has reached `end` returns -1 and sets `askedPast`, so the flag records a surplus read even
// if the loader ignores the error.
struct Stream {
    std::vector<uint8_t> data;
    std::size_t at = 0;
    std::size_t end = 0;  // a read that reaches past it fails
    std::size_t chunk = 1;
    bool askedPast = false;
};

int64_t readSome(const istream_t* s, void* buffer, uint64_t size) {
    auto* stream = static_cast<Stream*>(s->ctx);
    if (stream->at >= stream->end) {
        stream->askedPast = true;
        return -1;
    }
    // The smallest of the three limits wins: with a chunk of 5, a request for 8 bytes at offset 98
    // of a 100-byte state yields 2, so the loader has to keep asking until a field is complete.
    const std::size_t n = std::min<std::size_t>({static_cast<std::size_t>(size), stream->chunk, stream->end - stream->at});
    std::memcpy(buffer, stream->data.data() + stream->at, n);
    stream->at += n;
    return static_cast<int64_t>(n);
}

// Takes the whole buffer in one call, so short transfers are exercised on loading only.
int64_t writeAll(const ostream_t* s, const void* buffer, uint64_t size) {
    auto* out = static_cast<std::vector<uint8_t>*>(s->ctx);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    out->insert(out->end(), bytes, bytes + size);
    return static_cast<int64_t>(size);
}

const void* noExtension(const host_t*, const char*) { return nullptr; }
void nothing(const host_t*) {}

// Each step of the constructor needs the one before it, and a failure at any of them leaves
// `state_` null. Test the object as a bool before calling `load` or `save`, which use `state_`
// unchecked.
class ClapModule {
public:
    ClapModule() {
        handle_ = dlopen(BRISOMEL_CLAP_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) return;
        entry_ = static_cast<const entry_t*>(dlsym(handle_, "clap_entry"));
        if (!entry_ || !entry_->init(BRISOMEL_CLAP_MODULE)) return;
        const auto* factory = static_cast<const factory_t*>(entry_->get_factory("clap.plugin-factory"));
        // Kept as a member because the plugin is given its address and may call back through it
        // until it is destroyed.
        host_ = host_t{{1, 2, 0}, nullptr, "state test", "", "", "1", noExtension, nothing, nothing, nothing};
        plugin_ = factory ? factory->create(factory, &host_, factory->descriptor(factory, 0)->id) : nullptr;
        if (plugin_ && !plugin_->init(plugin_)) plugin_ = nullptr;
        state_ = plugin_ ? static_cast<const state_t*>(plugin_->get_extension(plugin_, "clap.state")) : nullptr;
    }
    ~ClapModule() {
        // Reverse order of construction: the plugin's and the entry's code live in the library, so
        // `dlclose` must come last.
        if (plugin_) plugin_->destroy(plugin_);
        if (entry_) entry_->deinit();
        if (handle_) dlclose(handle_);
    }
    explicit operator bool() const { return state_ != nullptr; }
    bool load(Stream& stream) {
        const istream_t s{&stream, readSome};
        return state_->load(plugin_, &s);
    }
    std::vector<uint8_t> save() {
        std::vector<uint8_t> out;
        const ostream_t s{&out, writeAll};
        EXPECT_TRUE(state_->save(plugin_, &s));
        return out;
    }

private:
    void* handle_ = nullptr;
    const entry_t* entry_ = nullptr;
    host_t host_{};
    const plugin_t* plugin_ = nullptr;
    const state_t* state_ = nullptr;
};

TEST(StateStream, LoadingReadsExactlyTheStateAndNothingAfterIt) {
    ClapModule plugin;
    ASSERT_TRUE(plugin) << dlerror();
    const std::vector<double> settings = {1, 30, 0.25, -70, 12, -5, 40, 2, 6, 3, 1};
    const struct {
        const char* what;
        std::vector<uint8_t> state;
    } states[] = {
        {"a keyed state", statetest::keyedState(settings)},
        {"a keyed state with a key from a later version",
         statetest::keyedState({{"rotate", statetest::bytesOf(-70)}, {"later", std::vector<uint8_t>(40, 1)}})},
        {"the first layout", [] {
             // Twelve header bytes (tag, then version 1 and count 11, both little-endian) and
             // eleven 8-byte doubles make 100 bytes.
             std::vector<uint8_t> s = {'B', 'R', 'S', 'D', 1, 0, 0, 0, 11, 0, 0, 0};
             for (double v : {1.0, 30.0, 0.25, -70.0, 12.0, -5.0, 40.0, 2.0, 6.0, 3.0, 1.0}) {
                 const auto b = statetest::bytesOf(v);
                 s.insert(s.end(), b.begin(), b.end());
             }
             return s;
         }()},
    };
    for (const auto& s : states) {
        // One byte at a time splits every multi-byte field, 5 splits the doubles at shifting
        // places, and 65536 exceeds each state, so only the request's size and `end` limit a read.
        for (const std::size_t chunk : {std::size_t{1}, std::size_t{5}, std::size_t{1} << 16}) {
            Stream stream;
            stream.data = s.state;
            stream.data.insert(stream.data.end(), 64, 0xEE);  // the host's own bytes
            stream.end = s.state.size();                     // a read past the state fails
            stream.chunk = chunk;
            EXPECT_TRUE(plugin.load(stream)) << s.what << ", " << chunk;
            // `at` cannot pass `end`, so this catches a loader that stops early; `askedPast`
            // catches one that goes on.
            EXPECT_EQ(stream.at, s.state.size()) << s.what << ", " << chunk;
            EXPECT_FALSE(stream.askedPast) << s.what << ": read past the state's end";
        }
    }
    // The last state loaded is the one in force.
    const auto saved = plugin.save();
    ASSERT_NE(statetest::valueAt(saved, "rotate"), 0u);
    EXPECT_EQ(statetest::doubleAt(saved, statetest::valueAt(saved, "rotate")), -70.0);
    // The keyed state loaded just before has no `zoom_method`, so the 2 must come from the first
    // layout; `rotate` is -70 in all three states and could not tell them apart.
    EXPECT_EQ(statetest::doubleAt(saved, statetest::valueAt(saved, "zoom_method")), 2.0);
}

}  // namespace

// The component state over IBStream.
#include "Vst3State.h"

#include <limits>

namespace brisomel::vst3format {

namespace {

// Encodes settings into a fixed buffer written in one call, and decodes them through a source that
// pulls bytes from the stream as the codec asks.
class StreamSource final : public StateSource {
public:
    explicit StreamSource(vst3::IBStream* stream) : stream_(stream) {}
    bool read(uint8_t* into, std::size_t bytes) override {
        // The stream helper counts in int32_t, so a larger request is refused before the cast
        // could change its value.
        return bytes <= static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) &&
               vst3::readFully(stream_, into, static_cast<int32_t>(bytes));
    }

private:
    vst3::IBStream* stream_;
};

}  // namespace

bool writeState(vst3::IBStream* stream, const StateSettings& settings) {
    uint8_t data[kStateBytes];
    encodeState(settings, data);
    return vst3::writeFully(stream, data, static_cast<int32_t>(sizeof data));
}

bool readState(vst3::IBStream* stream, StateSettings& settings) {
    StreamSource source(stream);
    return decodeState(source, settings);
}

}  // namespace brisomel::vst3format

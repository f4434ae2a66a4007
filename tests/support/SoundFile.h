// Sound files for the tests, read and written with libsndfile: interleaved
// float samples with their channel count, rate and format.
#pragma once

#include <sndfile.h>

#include <cstddef>
#include <string>
#include <vector>

namespace brisomel_test {

struct Sound {
    int channels = 0;
    int rate = 0;
    int format = 0;              // SF_INFO::format
    std::vector<float> samples;  // interleaved
    std::size_t frames() const { return channels ? samples.size() / static_cast<std::size_t>(channels) : 0; }
    float at(std::size_t frame, int channel) const {
        return samples[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)];
    }
};

// The whole file; false when it cannot be opened or is shorter than its header says.
bool readSound(const std::string& path, Sound& sound);
// The same, throwing std::runtime_error with libsndfile's reason.
Sound readSound(const std::string& path);

// Writes interleaved float samples; `format` e.g. SF_FORMAT_WAV | SF_FORMAT_FLOAT.
// With `bFormatTag` the file is WAVE_FORMAT_EXTENSIBLE with the Ambisonic
// B-format sub-type (.amb).  Throws std::runtime_error when it cannot.
void writeSound(const std::string& path, int channels, int rate, const std::vector<float>& samples,
                int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT, bool bFormatTag = false);

}  // namespace brisomel_test

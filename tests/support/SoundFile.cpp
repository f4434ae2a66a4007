// Reading and writing sound files.
#include "SoundFile.h"

#include <stdexcept>

namespace brisomel_test {

namespace {

// Reads and writes whole sound files as interleaved floats through libsndfile. Both readSound
// overloads share readInto, which fills the Sound and an error text: one drops the text and
// returns false, the other throws it. writeSound reports its failures by throwing.
bool readInto(const std::string& path, Sound& sound, std::string& error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        // A failed open leaves no handle to ask, so the null argument fetches the library's reason
        // for it.
        error = "cannot read " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    sound.channels = info.channels;
    sound.rate = info.samplerate;
    sound.format = info.format;
    sound.samples.assign(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels), 0.0f);
    const sf_count_t got = sf_readf_float(file, sound.samples.data(), info.frames);
    sf_close(file);
    // Trims the buffer to what was read, so a short file leaves its readable part in sound even
    // though the result is false.
    sound.samples.resize(static_cast<std::size_t>(got) * static_cast<std::size_t>(info.channels));
    if (got != info.frames) {
        error = path + " ended after " + std::to_string(got) + " of " + std::to_string(info.frames) + " frames";
        return false;
    }
    return true;
}

}  // namespace

bool readSound(const std::string& path, Sound& sound) {
    std::string error;
    return readInto(path, sound, error);
}

Sound readSound(const std::string& path) {
    Sound sound;
    std::string error;
    if (!readInto(path, sound, error)) throw std::runtime_error(error);
    return sound;
}

void writeSound(const std::string& path, int channels, int rate, const std::vector<float>& samples, int format,
                bool bFormatTag) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    // The tag belongs to the header, so it is set before any samples are written. The command
    // answers with the mode now in force; another answer counts as a refusal.
    if (bFormatTag &&
        sf_command(file, SFC_WAVEX_SET_AMBISONIC, nullptr, SF_AMBISONIC_B_FORMAT) != SF_AMBISONIC_B_FORMAT) {
        sf_close(file);
        throw std::runtime_error("libsndfile refused the B-format tag for " + path);
    }
    // channels must not be 0, and samples beyond the last whole frame are dropped: 10 samples in 4
    // channels write 2 frames.
    const auto frames = static_cast<sf_count_t>(samples.size() / static_cast<std::size_t>(channels));
    const sf_count_t written = sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    if (written != frames) throw std::runtime_error("short write to " + path);
}

}  // namespace brisomel_test

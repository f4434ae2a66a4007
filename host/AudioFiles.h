// Facts of audio files that libsndfile does not tell, and reading and
// writing them in large chunks.
#pragma once

#include <sndfile.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hostaudio {

// The number of frames the header of a RIFF, RF64 or BW64 WAVE file
// declares, or -1 when the file is not one or its header leaves the length
// open (a streaming writer's 0 or 0xFFFFFFFF).  libsndfile quietly shortens
// a truncated file's length to what is there; comparing with this says so.
int64_t declaredFrames(const std::string& path);

// The sample loops of a render, tight and with no branch per sample
// (host/CMakeLists.txt builds this file -O3, so they vectorise in every
// build type).

// What is done to a frame of four components on its way to the plug-in.
enum class Conversion {
    None,         // as they come
    AmbixToWxyz,  // ACN W Y Z X, SN3D in; W X Y Z with W at 1/sqrt2 out
    WxyzToAmbix,  // the other way
};

// Splits `frames` interleaved frames of four samples into out[0..3], converted.
void deinterleaveFour(const float* interleaved, std::size_t frames, Conversion conversion, float* const out[4]);

// Interleaves frames [first, first + frames) of `count` channels into `out`.
void interleave(const float* const* channels, int count, std::size_t first, std::size_t frames, float* out);

// What a pass over samples found.  Non-finite samples (NaN, infinities)
// count as such and nowhere else.
struct SampleScan {
    float peak = 0.0f;        // the largest magnitude among the finite samples
    std::size_t peakAt = 0;   // the first index holding it; only when peak > the floor given
    uint64_t nonFinite = 0;
    uint64_t aboveOne = 0;    // finite samples of magnitude above 1 (clipped in an integer file)
};

// Scans `count` samples; looks for where the peak is only when it is above `floor`.
SampleScan scanSamples(const float* samples, std::size_t count, float floor);

// Replaces every non-finite sample with 0.
void zeroNonFinite(float* samples, std::size_t count);

// Writes a file behind on a thread of its own: the caller fills a chunk
// buffer and hands it over, and fills the next while it is written (the
// write is the larger half of a render's file work: the kernel's and
// libsndfile's own pass over the samples).  A few buffers are reused, so
// memory stays at them whatever the length.  Only this writer's thread
// touches the file until finish() returns or the writer is destroyed.
class ChunkWriter {
public:
    ChunkWriter(SNDFILE* file, int channels, std::size_t frames);
    ~ChunkWriter();  // waits for the write under way, drops the rest
    ChunkWriter(const ChunkWriter&) = delete;
    ChunkWriter& operator=(const ChunkWriter&) = delete;

    // The buffer to fill now, with room for `frames` interleaved frames.
    float* buffer() { return buffers_[fill_].data(); }
    // Hands the buffer over to be written with `frames` frames; false once
    // any write has failed (nothing more is written then).
    bool submit(std::size_t frames);
    // Waits until everything handed over is written and stops the thread;
    // false if a write failed.  The file's error state then says why.
    bool finish();

private:
    static constexpr int kBuffers = 3;
    void run();
    SNDFILE* file_;
    std::vector<float> buffers_[kBuffers];
    std::size_t counts_[kBuffers] = {};
    std::mutex mutex_;
    std::condition_variable changed_;
    int queued_ = 0;         // buffers handed over and not yet written
    int fill_ = 0;           // the buffer the caller fills
    bool failed_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace hostaudio

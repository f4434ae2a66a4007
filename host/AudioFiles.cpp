// A small reader of WAVE chunk headers (the declared data length and block
// size), and the sample loops of a render.
#include "AudioFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace hostaudio {

namespace {

uint32_t le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint64_t le64(const unsigned char* p) { return static_cast<uint64_t>(le32(p)) | static_cast<uint64_t>(le32(p + 4)) << 32; }

// Closes the file on every return path of declaredFrames.
struct File {
    std::FILE* f;
    ~File() {
        if (f) std::fclose(f);
    }
};

}  // namespace

// Walks the chunks up to "data" and divides its declared byte length by the block size from "fmt
// ": 4800 bytes at 16 bytes a frame give 300 frames. The result is -1 when the file cannot be read
// as such, and also when the declared length is zero or unknown. The length is what the header
// claims; it is not compared with the file's real size.
int64_t declaredFrames(const std::string& path) {
    File file{std::fopen(path.c_str(), "rb")};
    if (!file.f) return -1;
    unsigned char head[12];
    if (std::fread(head, 1, sizeof head, file.f) != sizeof head) return -1;
    const bool riff = std::memcmp(head, "RIFF", 4) == 0;
    const bool rf64 = std::memcmp(head, "RF64", 4) == 0 || std::memcmp(head, "BW64", 4) == 0;
    if ((!riff && !rf64) || std::memcmp(head + 8, "WAVE", 4) != 0) return -1;
    uint64_t ds64Data = 0;
    uint32_t blockAlign = 0;
    // A WAVE file of sense has a handful of chunks before its data.
    for (int chunk = 0; chunk < 4096; ++chunk) {
        unsigned char ch[8];
        if (std::fread(ch, 1, sizeof ch, file.f) != sizeof ch) return -1;
        const uint32_t size = le32(ch + 4);
        if (std::memcmp(ch, "data", 4) == 0) {
            uint64_t bytes = size;
            // The 64-bit forms put this marker in the 32-bit field and the true length in the
            // "ds64" chunk. If no such chunk came earlier, the length is still 0 and the next test
            // refuses it.
            if (rf64 && size == 0xffffffffu) bytes = ds64Data;
            // A zero block size means that no usable "fmt " chunk came before the data; testing it
            // here also prevents a division by zero.
            if (blockAlign == 0 || bytes == 0 || (!rf64 && size == 0xffffffffu)) return -1;
            return static_cast<int64_t>(bytes / blockAlign);
        }
        // Chunks are padded to an even length that the size field leaves out, so a size of 17
        // moves on by 18. The branches below subtract the 16 bytes they have already read.
        long skip = static_cast<long>(size) + static_cast<long>(size & 1u);
        if (std::memcmp(ch, "fmt ", 4) == 0 && size >= 16) {
            unsigned char fmt[16];
            if (std::fread(fmt, 1, sizeof fmt, file.f) != sizeof fmt) return -1;
            blockAlign = static_cast<uint32_t>(fmt[12]) | static_cast<uint32_t>(fmt[13]) << 8;
            skip -= 16;
        } else if (rf64 && std::memcmp(ch, "ds64", 4) == 0 && size >= 16) {
            unsigned char ds[16];
            if (std::fread(ds, 1, sizeof ds, file.f) != sizeof ds) return -1;
            ds64Data = le64(ds + 8);
            skip -= 16;
        }
        if (skip > 0 && std::fseek(file.f, skip, SEEK_CUR) != 0) return -1;
    }
    return -1;
}

namespace {

constexpr double kInvSqrt2 = 0.7071067811865476;
constexpr uint32_t kMagnitude = 0x7fffffffu;  // a float's bits without the sign
constexpr uint32_t kInfinity = 0x7f800000u;   // the first magnitude that is not finite
constexpr uint32_t kOne = 0x3f800000u;

// A float's magnitude as bits: for magnitudes, the order of the bits as
// unsigned integers is the order of the values, so the loops stay integer.
inline uint32_t magnitudeBits(const float* sample) {
    uint32_t bits;
    std::memcpy(&bits, sample, sizeof bits);
    return bits & kMagnitude;
}

}  // namespace

// Splits interleaved four-channel frames into four buffers, reordering and rescaling W as the
// conversion asks. The outputs are declared __restrict, so they must not overlap one another or
// the input.
void deinterleaveFour(const float* in, std::size_t frames, Conversion conversion, float* const out[4]) {
    float* __restrict a = out[0];
    float* __restrict b = out[1];
    float* __restrict c = out[2];
    float* __restrict d = out[3];
    switch (conversion) {
        case Conversion::None:
            for (std::size_t i = 0; i < frames; ++i) {
                a[i] = in[4 * i];
                b[i] = in[4 * i + 1];
                c[i] = in[4 * i + 2];
                d[i] = in[4 * i + 3];
            }
            break;
        case Conversion::AmbixToWxyz:
            // ACN order W Y Z X with SN3D: full-gain W, the rest already at unit gain.
            for (std::size_t i = 0; i < frames; ++i) {
                // Computed in double and rounded to float once.
                a[i] = static_cast<float>(static_cast<double>(in[4 * i]) * kInvSqrt2);
                b[i] = in[4 * i + 3];
                c[i] = in[4 * i + 1];
                d[i] = in[4 * i + 2];
            }
            break;
        case Conversion::WxyzToAmbix:
            for (std::size_t i = 0; i < frames; ++i) {
                // Dividing by the same constant is the inverse of the scaling above, and the index
                // order below undoes that reordering: X, Y, Z at 1, 2, 3 go out as Y, Z, X.
                a[i] = static_cast<float>(static_cast<double>(in[4 * i]) / kInvSqrt2);
                b[i] = in[4 * i + 2];
                c[i] = in[4 * i + 3];
                d[i] = in[4 * i + 1];
            }
            break;
    }
}

// Takes `frames` frames of each channel from frame `first` on and writes them from the start of
// `out`, which must hold frames * count samples. Stereo has its own loop with a fixed stride.
void interleave(const float* const* channels, int count, std::size_t first, std::size_t frames, float* out) {
    if (count == 2) {
        const float* __restrict l = channels[0] + first;
        const float* __restrict r = channels[1] + first;
        for (std::size_t i = 0; i < frames; ++i) {
            out[2 * i] = l[i];
            out[2 * i + 1] = r[i];
        }
        return;
    }
    const auto stride = static_cast<std::size_t>(count);
    for (int c = 0; c < count; ++c) {
        const float* __restrict from = channels[c] + first;
        float* __restrict to = out + c;
        // With three channels, frame 2 of channel 1 lands at out[7], that is 1 + 2 * 3.
        for (std::size_t i = 0; i < frames; ++i) to[i * stride] = from[i];
    }
}

// Counts samples that are not finite and those beyond full scale, and finds the largest finite
// magnitude. For 0.5, -1.5, NaN, 1.0 that gives one non-finite, one above one (exactly 1.0 does
// not count), a peak of 1.5 and peakAt 1. Positions index single samples, not frames.
SampleScan scanSamples(const float* samples, std::size_t count, float floor) {
    // Four samples at a time in an explicit SSE2 vector: the compiler's own
    // vectoriser turns the selects into branches.  Magnitudes have the top
    // bit clear, so signed lanes compare them as unsigned.
    typedef int32_t Lanes __attribute__((vector_size(16)));
    constexpr std::size_t kWidth = sizeof(Lanes) / sizeof(int32_t);
    const Lanes magnitude = Lanes{} + static_cast<int32_t>(kMagnitude);
    const Lanes infinity = Lanes{} + static_cast<int32_t>(kInfinity);
    const Lanes one = Lanes{} + static_cast<int32_t>(kOne);
    SampleScan scan;
    uint32_t most = 0;
    // In pieces, so that the 32-bit lane counters never overflow.
    constexpr std::size_t kPiece = std::size_t{1} << 30;
    std::size_t i = 0;
    while (count - i >= kWidth) {
        // Rounds down to whole vectors: of 10 samples, 8 are handled here and the last 2 by the
        // scalar loop below.
        const std::size_t end = i + std::min(kPiece, (count - i) / kWidth * kWidth);
        Lanes top{}, nonFinite{}, aboveOne{};
        for (; i < end; i += kWidth) {
            Lanes bits;
            std::memcpy(&bits, samples + i, sizeof bits);
            bits &= magnitude;
            const Lanes finite = bits < infinity;  // all ones where finite
            // Masks infinities and NaNs to zero, so they count as non-finite but neither as above
            // one nor as the peak.
            const Lanes m = bits & finite;
            nonFinite -= ~finite;                  // subtracting -1 counts one
            aboveOne -= m > one;
            top = m > top ? m : top;
        }
        for (std::size_t k = 0; k < kWidth; ++k) {
            scan.nonFinite += static_cast<uint32_t>(nonFinite[k]);
            scan.aboveOne += static_cast<uint32_t>(aboveOne[k]);
            most = std::max(most, static_cast<uint32_t>(top[k]));
        }
    }
    for (; i < count; ++i) {
        const uint32_t m = magnitudeBits(samples + i);
        const uint32_t finite = m < kInfinity ? m : 0u;
        scan.nonFinite += m >= kInfinity ? 1u : 0u;
        scan.aboveOne += finite > kOne ? 1u : 0u;
        most = std::max(most, finite);
    }
    // The largest magnitude is still a bit pattern, so it is copied back into a float, not
    // converted.
    std::memcpy(&scan.peak, &most, sizeof most);
    // A second pass finds the first sample with that magnitude, of either sign. A peak at or below
    // the floor skips it and leaves peakAt at its initial value.
    if (scan.peak > floor) {
        for (std::size_t k = 0; k < count; ++k) {
            if (magnitudeBits(samples + k) == most) {
                scan.peakAt = k;
                break;
            }
        }
    }
    return scan;
}

void zeroNonFinite(float* samples, std::size_t count) {
    // Tests the bits, so the check holds even where the compiler is told to assume finite
    // arithmetic. Finite samples are not written.
    for (std::size_t i = 0; i < count; ++i)
        if (magnitudeBits(samples + i) >= kInfinity) samples[i] = 0.0f;
}

// Each buffer is sized for `frames` frames, the most one submit may pass. The thread starts last
// because run() uses the file and the buffers at once.
ChunkWriter::ChunkWriter(SNDFILE* file, int channels, std::size_t frames) : file_(file) {
    for (auto& b : buffers_) b.assign(frames * static_cast<std::size_t>(channels), 0.0f);
    thread_ = std::thread(&ChunkWriter::run, this);
}

// Discards chunks still queued; a caller that wants them written calls finish() first. A write
// already under way completes before the join returns.
ChunkWriter::~ChunkWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queued_ = 0;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void ChunkWriter::run() {
    int from = 0;
    for (;;) {
        std::size_t count = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || queued_ > 0; });
            if (queued_ == 0) return;  // stopping, and nothing left to write
            count = counts_[from];
        }
        // The write runs outside the lock, so disk time does not hold up the mutex. After a
        // failure, chunks are drained unwritten, which lets finish() see the queue empty instead
        // of waiting for ever. A short write counts as a failure.
        const bool ok = failed_ ? false
                                : sf_writef_float(file_, buffers_[from].data(), static_cast<sf_count_t>(count)) ==
                                      static_cast<sf_count_t>(count);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!ok) failed_ = true;
            // The count drops after the write, so a buffer being written still counts as taken.
            // The test is needed because the destructor may have set the count to zero meanwhile.
            if (queued_ > 0) --queued_;
        }
        changed_.notify_all();
        from = (from + 1) % kBuffers;
    }
}

// Queues the buffer at fill_, which the caller has filled, and blocks while all buffers are taken.
// True means the chunk was accepted, not that it has reached the file; a later failure shows in
// the next submit or in finish().
bool ChunkWriter::submit(std::size_t frames) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (failed_) return false;
    counts_[fill_] = frames;
    ++queued_;
    fill_ = (fill_ + 1) % kBuffers;
    changed_.notify_all();
    // The next buffer to fill must not be one still waiting to be written.
    changed_.wait(lock, [&] { return queued_ < kBuffers || failed_; });
    return !failed_;
}

// Waits for the queue to drain before stopping, so its result covers every chunk submitted. After
// the join no other thread touches failed_, so it is read without the lock.
bool ChunkWriter::finish() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return queued_ == 0; });
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    return !failed_;
}

}  // namespace hostaudio

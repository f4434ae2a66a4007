// A small reader of WAVE chunk headers: the declared data length and block size.
#include "AudioFiles.h"

#include <cstdio>
#include <cstring>

namespace hostaudio {

namespace {

uint32_t le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint64_t le64(const unsigned char* p) { return static_cast<uint64_t>(le32(p)) | static_cast<uint64_t>(le32(p + 4)) << 32; }

struct File {
    std::FILE* f;
    ~File() {
        if (f) std::fclose(f);
    }
};

}  // namespace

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
            if (rf64 && size == 0xffffffffu) bytes = ds64Data;
            if (blockAlign == 0 || bytes == 0 || (!rf64 && size == 0xffffffffu)) return -1;
            return static_cast<int64_t>(bytes / blockAlign);
        }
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

}  // namespace hostaudio

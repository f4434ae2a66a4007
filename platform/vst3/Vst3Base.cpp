// Helpers of the VST 3 layer: id comparison, whole reads and writes over a
// host's stream, bounded text conversion, speaker counts, one end of a
// processor-controller connection.
#include "Vst3Base.h"
#include "Vst3Interfaces.h"

#include <cstring>

namespace vst3 {

// Compares all 16 bytes, because ids may contain zero bytes that would end a string comparison. A
// null id matches nothing.
bool sameTuid(const char* a, const Tuid& b) { return a && std::memcmp(a, b.bytes, 16) == 0; }

// Zero bytes succeed without a call to the stream. After a failure the buffer may be partly filled
// and the stream's position moved.
bool readFully(IBStream* stream, void* buffer, int32_t bytes) {
    if (!stream || bytes < 0) return false;
    auto* at = static_cast<char*>(buffer);
    int32_t done = 0;
    while (done < bytes) {
        // Reset on each round, so a stream that reports success without setting the count is taken
        // as ended.
        int32_t got = 0;
        if (stream->read(at + done, bytes - done, &got) != kResultOk) return false;
        if (got <= 0 || got > bytes - done) return false;  // end of data, or a stream that lies
        done += got;
    }
    return true;
}

bool writeFully(IBStream* stream, const void* buffer, int32_t bytes) {
    if (!stream || bytes < 0) return false;
    // The cast is needed because IBStream::write takes a non-const pointer.
    auto* at = static_cast<char*>(const_cast<void*>(buffer));
    int32_t done = 0;
    while (done < bytes) {
        int32_t put = 0;
        if (stream->write(at + done, bytes - done, &put) != kResultOk) return false;
        // A count of 0 would loop forever, and one above the request would carry the position past
        // the buffer.
        if (put <= 0 || put > bytes - done) return false;
        done += put;
    }
    return true;
}

namespace {

// Decodes one UTF-8 character at text[i]; returns its code point (U+FFFD for
// a malformed sequence) and advances i past what it consumed.
uint32_t nextCodePoint(const unsigned char* text, size_t& i) {
    const unsigned char lead = text[i];
    int extra = 0;
    uint32_t cp = 0;
    // The smallest code point that needs this length. It exposes overlong forms: C0 80 decodes to
    // 0, below 0x80, and becomes U+FFFD.
    uint32_t minimum = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1Fu, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0Fu, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07u, minimum = 0x10000;
    } else {
        // A stray continuation byte or a lead from 0xF8 up: one byte is consumed, so the caller's
        // loop still advances.
        ++i;
        return 0xFFFD;
    }
    size_t j = i + 1;
    for (int k = 0; k < extra; ++k, ++j) {
        if ((text[j] & 0xC0) != 0x80) {  // also stops at the terminator
            // The offending byte is left to start the next character: E2 41 gives U+FFFD, then
            // "A".
            i = j;
            return 0xFFFD;
        }
        cp = (cp << 6) | (text[j] & 0x3Fu);
    }
    i = j;
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}

}  // namespace

int32_t copyUtf8ToUtf16(TChar* out, int32_t capacity, const char* text) {
    if (!out || capacity <= 0) return 0;
    int32_t n = 0;
    if (text) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text);
        size_t i = 0;
        while (bytes[i] != 0) {
            const uint32_t cp = nextCodePoint(bytes, i);
            if (cp >= 0x10000) {
                // One unit is kept for the terminator. With capacity 4 and n = 2 a pair does not
                // fit (4 > 3), so the text ends before it.
                if (n + 2 > capacity - 1) break;
                // U+1F600 leaves 0xF600, which splits into D83D and DE00.
                const uint32_t v = cp - 0x10000;
                out[n++] = static_cast<TChar>(0xD800 + (v >> 10));
                out[n++] = static_cast<TChar>(0xDC00 + (v & 0x3FF));
            } else {
                if (n + 1 > capacity - 1) break;
                out[n++] = static_cast<TChar>(cp);
            }
        }
    }
    out[n] = 0;
    return n;
}

// All or nothing: on failure the output is an empty string, never a shortened text.
bool copyUtf16ToUtf8(char* out, int32_t size, const TChar* text, int32_t maxUnits) {
    if (!out || size <= 0) return false;
    out[0] = 0;
    if (!text) return false;
    int32_t n = 0;
    auto put = [&](uint32_t byte) {
        if (n + 1 >= size) return false;
        out[n++] = static_cast<char>(byte);
        return true;
    };
    int32_t i = 0;
    for (; i < maxUnits && text[i] != 0; ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate needs a low one directly after it, within maxUnits.
            if (i + 1 >= maxUnits || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
                out[0] = 0;
                return false;
            }
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint32_t>(text[i + 1]) - 0xDC00);
            // Steps over the low half; the loop's own increment steps over the high one.
            ++i;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            out[0] = 0;
            return false;
        }
        bool ok;
        if (cp < 0x80) {
            ok = put(cp);
        } else if (cp < 0x800) {
            ok = put(0xC0 | (cp >> 6)) && put(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            ok = put(0xE0 | (cp >> 12)) && put(0x80 | ((cp >> 6) & 0x3F)) && put(0x80 | (cp & 0x3F));
        } else {
            ok = put(0xF0 | (cp >> 18)) && put(0x80 | ((cp >> 12) & 0x3F)) && put(0x80 | ((cp >> 6) & 0x3F)) &&
                 put(0x80 | (cp & 0x3F));
        }
        // The chain of puts stops at the first byte that does not fit, so part of a character may
        // have been written; clearing out[0] discards it.
        if (!ok) {
            out[0] = 0;
            return false;
        }
    }
    if (i >= maxUnits) {  // no terminator within reach: not a whole text
        out[0] = 0;
        return false;
    }
    out[n] = 0;
    return true;
}

void copyText(char* out, int32_t capacity, const char* text) {
    if (!out || capacity <= 0) return;
    std::memset(out, 0, static_cast<size_t>(capacity));
    if (!text) return;
    size_t length = strnlen(text, static_cast<size_t>(capacity - 1));
    // A nonzero byte here means the text was cut. Backing up while the first dropped byte is a
    // continuation moves the cut to a character's start: for 61 E2 82 AC and capacity 3, length
    // goes from 2 to 1 and only "a" is copied.
    if (text[length] != 0)
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    std::memcpy(out, text, length);
}

// kStereo, 0x3, gives 2; kAmbi1stOrderACN, 0xF00000, gives 4.
int32_t channelCount(SpeakerArrangement arrangement) { return __builtin_popcountll(arrangement); }

}  // namespace vst3

namespace vst3 {

tresult PeerConnection::connect(IConnectionPoint* other) {
    if (!other) return kInvalidArgument;
    if (peer_) return kResultFalse;  // connected already
    other->addRef();
    peer_ = other;
    return kResultTrue;
}

tresult PeerConnection::disconnect(IConnectionPoint* other) {
    // Compares pointers, so the host must pass the same pointer it connected with. While nothing
    // is connected, every call is refused.
    if (!other || other != peer_) return kInvalidArgument;
    drop();
    return kResultTrue;
}

// Clearing the pointer makes a repeated call harmless, as when the destructor runs after a
// disconnect.
void PeerConnection::drop() {
    if (peer_) peer_->release();
    peer_ = nullptr;
}

}  // namespace vst3

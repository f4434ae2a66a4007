// The host-call script behind the dispatcher fuzzer and its regression test.
#include "DispatcherScript.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "ReferenceModel.h"
#include "TextCheck.h"

namespace validation {

using namespace brisomel_test;

namespace {

namespace abi = vsthost::abi;

// Has room for the largest text limit, 64 bytes, and for script text of up to 255 bytes with its
// NUL, with plenty left over to catch writes that run on.
constexpr std::size_t kBufferSize = 1024;
// Not zero, so that checkText can tell the fill from a terminator.
constexpr unsigned char kTextFill = 0xA5;
// process() asks for at most 511 frames, so each channel buffer holds a full block and its guard.
constexpr int32_t kMaxFrames = 512;
constexpr int32_t kGuard = 16;
// Bounds the work for one script, however long its data is.
constexpr int32_t kMaxSteps = 256;

// Bytes of the script; reads past the end give zeros.
class Reader {
public:
    // Keeps the pointer without copying, so the data must outlive the reader and the Script
    // holding it.
    Reader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // Takes the high byte first: 12 34 56 78 gives 0x12345678. If only AB CD are left, the result
    // is 0xABCD0000.
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | byte();
        return v;
    }
    uint64_t u64() {
        // The high half is read in a statement of its own, because C++ does not fix the order in
        // which the two operands of | are evaluated.
        const uint64_t high = u32();
        return (high << 32) | u32();
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Reads memory the plug-in handed out so that the sanitizers see the access.
volatile int gSink = 0;
// Adding to a volatile keeps the compiler from dropping the read that produced the value.
void touch(int value) { gSink = gSink + value; }

intptr_t scriptHost(abi::Effect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    // Only the version question gets an answer; all other requests from the plug-in get 0, and no
    // pointer is followed.
    return opcode == abi::audioMasterVersion ? 2400 : 0;
}

// The first byte chooses between zero, a small signed number, an edge value and any 32-bit number.
// Bytes 02 03 give table[3], which is 10. The choices use between one and five bytes, so changing
// one byte can shift the meaning of all that follow.
int32_t pickIndex(Reader& r) {
    static const int32_t table[] = {INT_MIN, INT_MAX, -1, 10, 9, 0, 5, 7};
    switch (r.byte() % 4) {
        case 0: return 0;
        case 1: return static_cast<int8_t>(r.byte());
        case 2: return table[r.byte() % 8];
        default: return static_cast<int32_t>(r.u32());
    }
}

// Same scheme as pickIndex at pointer width. The int8_t cast extends the sign, so bytes 01 FF give
// -1. The raw choice takes eight bytes on all platforms.
intptr_t pickValue(Reader& r) {
    static const intptr_t table[] = {INTPTR_MIN, INTPTR_MAX, -1, 1, 0, 2, 64, 4096, INT_MAX, INT_MIN};
    switch (r.byte() % 4) {
        case 0: return 0;
        case 1: return static_cast<int8_t>(r.byte());
        case 2: return table[r.byte() % 10];
        default: return static_cast<intptr_t>(r.u64());
    }
}

float pickFloat(Reader& r) {
    static const float table[] = {std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(),
                                  44100.0f,
                                  48000.0f,
                                  1e30f,
                                  -1.0f,
                                  2.0f,
                                  0.5f,
                                  1.0f,
                                  std::numeric_limits<float>::denorm_min(),
                                  1.5f};
    switch (r.byte() % 4) {
        case 0: return 0.0f;
        // Gives steps of 1/64 from -2 to just under 2, which covers 0 to 1 and a margin on both
        // sides: byte 0x20 is 0.5 and 0xC0 is -1.
        case 1: return static_cast<float>(static_cast<int8_t>(r.byte())) / 64.0f;
        case 2: return table[r.byte() % 12];
        // Any bit pattern can come out here, including NaNs with unusual payloads.
        default: return floatFromBits(r.u32());
    }
}

float pickSample(uint8_t code, uint32_t& noise) {
    static const float table[] = {0.0f,
                                  -0.0f,
                                  1.0f,
                                  -1.0f,
                                  std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::denorm_min(),
                                  -FLT_MIN / 8.0f,
                                  FLT_MAX,
                                  -1e30f};
    // The noise state moves on even when the table supplies the sample, so the noise at a given
    // position does not depend on the codes before it. The state must not start at 0, as these
    // shifts would keep it there.
    noise ^= noise << 13;
    noise ^= noise >> 17;
    noise ^= noise << 5;
    if (code < 11) return table[code];
    // The top 24 bits fit a float exactly. Dividing by 2^23 gives 0 to just under 2, and the
    // subtraction moves that to -1 up to just under 1.
    return static_cast<float>(noise >> 8) / 8388608.0f - 1.0f;
}

// For these opcodes the plug-in reads a string at ptr, so dispatch() makes sure that the buffer
// ends in a NUL.
bool readsText(int32_t opcode) {
    return opcode == abi::effSetProgramName || opcode == abi::effString2Parameter || opcode == abi::effCanDo;
}

// A speaker-arrangement record as a host owns it, sized for its channels.
struct Arrangement {
    std::vector<abi::SpeakerArrangement> storage;
    // The pointer is good only as long as storage is neither resized nor destroyed.
    abi::SpeakerArrangement* get() { return storage.data(); }
};

Arrangement makeArrangement(Reader& r) {
    static const int32_t counts[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 64, 255, -1, INT_MIN, 6};
    const int32_t channels = counts[r.byte() % 16];
    const int32_t type = static_cast<int32_t>(static_cast<int8_t>(r.byte()));
    // There is room for at least 8 speakers even when the count is small or negative, and for all
    // announced speakers when it is larger.
    const std::size_t speakers = channels > 8 ? static_cast<std::size_t>(channels) : 8u;
    // Rounds the byte size up to whole records, so the vector supplies enough memory with the
    // right alignment for the record type.
    const std::size_t records =
        (offsetof(abi::SpeakerArrangement, speakers) + speakers * sizeof(abi::SpeakerProperties) +
         sizeof(abi::SpeakerArrangement) - 1) /
        sizeof(abi::SpeakerArrangement);
    Arrangement a;
    a.storage.resize(records);
    std::memset(static_cast<void*>(a.storage.data()), 0, records * sizeof(abi::SpeakerArrangement));
    a.get()->type = type;
    a.get()->numChannels = channels;
    // Addressing the speakers by offset lets the index run past the declared length of the member,
    // into the extra records.
    auto* speakerArray = reinterpret_cast<abi::SpeakerProperties*>(reinterpret_cast<char*>(a.get()) +
                                                                   offsetof(abi::SpeakerArrangement, speakers));
    // Takes one script byte per speaker, so a count of 64 uses 64 bytes. Negative counts skip the
    // loop.
    for (int32_t i = 0; i < channels && i < 255; ++i) {
        speakerArray[i].type = static_cast<int32_t>(r.byte());
        speakerArray[i].azimuth = static_cast<float>(i);
    }
    return a;
}

// Drives one plug-in instance and keeps the expected state beside it. model_ follows each
// setParameter, the two counts follow the arrangement proposals, and problem_ holds the first
// mismatch, which ends the run.
class Script {
public:
    Script(abi::EntryProc entry, ScriptTarget target, Reader reader) : target_(target), r_(reader) {
        // The result may be null here; run() checks it before any use.
        effect_ = entry(&scriptHost);
        buffer_.reset(new unsigned char[kBufferSize]);
        for (int c = 0; c < kChannels; ++c) {
            in_[c].assign(kMaxFrames + kGuard, 0.0f);
            out_[c].assign(kMaxFrames + kGuard, canary());
        }
    }

    std::string run() {
        // Both early returns skip effClose, as there is no usable dispatcher to send it to.
        if (!effect_) return "the entry returned no effect";
        if (effect_->magic != abi::kEffectMagic || !effect_->dispatcher) return "bad effect record";
        // Each step takes at least one byte, so a short script ends by running out and a long one
        // by the step limit.
        for (int step = 0; step < kMaxSteps && problem_.empty() && !r_.empty(); ++step) {
            // Half of the byte values lead to dispatch(), a quarter to process() and an eighth to
            // each parameter call. Byte 13 gives 5, a process step.
            switch (r_.byte() % 8) {
                case 0:
                case 1:
                case 2:
                case 3: dispatch(); break;
                case 4:
                case 5: process(); break;
                case 6: setParameter(); break;
                default: getParameter(); break;
            }
        }
        // The instance is closed after a mismatch as well. Nothing may use effect_ after this
        // call, so run() can be called only once per Script.
        effect_->dispatcher(effect_, abi::effClose, 0, 0, nullptr, 0.0f);
        return problem_;
    }

private:
    void fail(const std::string& what) {
        // Later problems are dropped, so the message names the first thing that went wrong.
        if (problem_.empty()) problem_ = what;
    }

    void dispatch() {
        const uint8_t pick = r_.byte();
        static const int32_t unusual[] = {-1, 80, 81, 82, 200, 255, 1000, INT_MIN, INT_MAX, -100};
        // Picks 0 to 163 hit each opcode from 0 to 81 exactly twice, and the rest choose from the
        // table: 100 gives opcode 18, 164 gives unusual[4], which is 200.
        const int32_t opcode = pick < 164 ? pick % 82 : unusual[pick % 10];
        int32_t index = pickIndex(r_);
        intptr_t value = pickValue(r_);
        const float opt = pickFloat(r_);
        const uint8_t ptrMode = r_.byte() % 4;
        unsigned char* buffer = buffer_.get();
        // Mode 0 passes null. Otherwise ptr is the buffer, which is zeroed in mode 1, filled in
        // mode 2 and given script text in mode 3.
        void* ptr = ptrMode == 0 ? nullptr : buffer;
        // Opcodes that write text get the fill in all modes, because checkText needs it to see
        // which bytes were written.
        if (ptrMode == 2 || textLimit(opcode) != 0)
            std::memset(buffer, kTextFill, kBufferSize);
        else
            std::memset(buffer, 0, kBufferSize);
        if (ptrMode == 3 && textLimit(opcode) == 0) {  // text the plug-in may read
            // The length is at most 255, so both the text and its NUL fit the buffer.
            const std::size_t length = r_.byte();
            for (std::size_t i = 0; i < length; ++i) buffer[i] = r_.byte();
            buffer[length] = 0;
        }
        // In mode 2 the buffer has no NUL of its own, and a plug-in looking for the end of the
        // string would read past it. None of these opcodes has a text limit, so the extra byte
        // does not disturb checkText.
        if (readsText(opcode)) buffer[kBufferSize - 1] = 0;

        switch (opcode) {
            case abi::effClose: return;  // ends the instance: the script does that last
            case abi::effEditOpen: ptr = nullptr; break;  // only parent 0: no window system here
            case abi::effSetChunk:
                // The value is the number of bytes the plug-in may read at ptr, so it must not
                // exceed the buffer. A value of 4096 becomes 1, or 0 when ptr is null.
                if (value < 0 || value > static_cast<intptr_t>(kBufferSize)) value = ptr ? 1 : 0;
                break;
            case 38:  // offlineNotify, offlinePrepare, offlineRun: value counts records at ptr
            case 39:
            // Leaves a count of 0 or 1: -1 becomes 1 and 64 becomes 0.
            case 40: value = value & 1; break;
            case abi::effSetSpeakerArrangement: setArrangement(ptrMode, index, opt); return;
            case abi::effGetSpeakerArrangement: getArrangement(ptrMode, index, opt); return;
            case abi::effEditGetRect: {
                abi::Rect* rect = nullptr;
                // The plug-in is given the address of a pointer and sets it to its own rectangle,
                // which is read only if the call reports success and the pointer was set.
                const intptr_t result = effect_->dispatcher(effect_, opcode, index, value, ptr ? &rect : nullptr, opt);
                if (result && rect) touch(rect->right - rect->left + rect->bottom - rect->top);
                return;
            }
            case abi::effGetChunk: {
                void* chunk = nullptr;
                const intptr_t result = effect_->dispatcher(effect_, opcode, index, value, ptr ? &chunk : nullptr, opt);
                // A positive result is the chunk's size in bytes, and reading them all shows
                // whether the plug-in really owns that much.
                if (result > 0 && chunk)
                    for (intptr_t i = 0; i < result; ++i) touch(static_cast<unsigned char*>(chunk)[i]);
                return;
            }
            default: break;
        }
        effect_->dispatcher(effect_, opcode, index, value, ptr, opt);

        const std::size_t limit = textLimit(opcode);
        // With a null ptr nothing could be written, so the call only has to return.
        if (limit && ptr) {
            const std::string problem = checkText(buffer, kBufferSize, kTextFill, limit);
            if (!problem.empty())
                fail("opcode " + std::to_string(opcode) + " index " + std::to_string(index) + ": " + problem);
        }
    }

    // The rules both plug-ins answer proposals by; the input record's count
    // also decides how many channels the reduced plug-in passes through.
    void setArrangement(uint8_t ptrMode, int32_t index, float opt) {
        // Both records are built even if one is then passed as null, so ptrMode does not change
        // how many script bytes are used.
        Arrangement input = makeArrangement(r_);
        Arrangement output = makeArrangement(r_);
        // Bit 0 passes the input record and bit 1 the output record, so only mode 3 passes both.
        abi::SpeakerArrangement* in = (ptrMode & 1) ? input.get() : nullptr;
        abi::SpeakerArrangement* out = (ptrMode & 2) ? output.get() : nullptr;
        const intptr_t answer =
            effect_->dispatcher(effect_, abi::effSetSpeakerArrangement, index, reinterpret_cast<intptr_t>(in), out, opt);
        if (!in || !out) {
            // A proposal missing a record must be refused, and it leaves the expected counts as
            // they were.
            if (answer) fail("speaker arrangement with a null record accepted");
            return;
        }
        const int32_t proposedIn = in->numChannels;
        const int32_t proposedOut = out->numChannels;
        if (proposedIn < 0) {
            // A count of -1 switches off the channel count checks in getArrangement() and the
            // pass-through check in process() until a later proposal sets the counts again.
            inputCount_ = outputCount_ = -1;  // not a host's proposal: any safe answer will do
            return;
        }
        const int32_t newIn = proposedIn > kChannels ? kChannels : proposedIn;
        // Only equal counts within kChannels are accepted. A refused proposal still sets the
        // expected counts: 2 in and 2 out is accepted, 2 in and 1 out is refused, and both leave
        // the counts at 2.
        const bool accept = proposedIn <= kChannels && proposedOut == newIn;
        if ((answer != 0) != accept) fail("speaker arrangement answered " + std::to_string(answer));
        inputCount_ = newIn;
        outputCount_ = newIn;
    }

    void getArrangement(uint8_t ptrMode, int32_t index, float opt) {
        abi::SpeakerArrangement* in = nullptr;
        abi::SpeakerArrangement* out = nullptr;
        const intptr_t answer = effect_->dispatcher(effect_, abi::effGetSpeakerArrangement, index,
                                                    (ptrMode & 1) ? reinterpret_cast<intptr_t>(&in) : 0,
                                                    (ptrMode & 2) ? &out : nullptr, opt);
        // A plug-in may decline to answer; the records are checked only when it reports success
        // and has set both pointers.
        if (!answer || !in || !out) return;
        for (abi::SpeakerArrangement* record : {in, out}) {
            // The count is checked before the loop below relies on it to index the speakers.
            if (record->numChannels < 0 || record->numChannels > kChannels) {
                fail("arrangement record of " + std::to_string(record->numChannels) + " channels");
                return;
            }
            // Every speaker the record announces must be readable.
            auto* speakers = reinterpret_cast<const abi::SpeakerProperties*>(
                reinterpret_cast<const char*>(record) + offsetof(abi::SpeakerArrangement, speakers));
            for (int32_t i = 0; i < record->numChannels; ++i) touch(speakers[i].type);
        }
        if (inputCount_ >= 0 && in->numChannels != inputCount_)
            fail("input arrangement has " + std::to_string(in->numChannels) + " channels, expected " +
                 std::to_string(inputCount_));
        if (outputCount_ >= 0 && out->numChannels != outputCount_)
            fail("output arrangement has " + std::to_string(out->numChannels) + " channels, expected " +
                 std::to_string(outputCount_));
    }

    void setParameter() {
        const int32_t index = pickIndex(r_);
        const float value = pickFloat(r_);
        effect_->setParameter(effect_, index, value);
        // The model receives the same index and value, including indices out of range, so it has
        // to treat those as the full plug-in does for later comparisons to hold.
        model_.set(index, value);
    }

    void getParameter() {
        const int32_t index = pickIndex(r_);
        const float got = effect_->getParameter(effect_, index);
        if (index < 0 || index >= effect_->numParams) return;  // any answer will do
        // The reduced plug-in must answer 0.0 for its parameters whatever was set. The bits are
        // compared, so -0.0 would fail.
        const float expected = target_ == ScriptTarget::Full ? model_.stored(index) : 0.0f;
        if (bitsOf(got) != bitsOf(expected))
            fail("getParameter(" + std::to_string(index) + ") returned " + std::to_string(got));
    }

    void process() {
        const int32_t pairs = r_.byte();
        // The largest case is 255 * 2 + 1 = 511, and the added bit allows odd block sizes.
        const int32_t frames = pairs * 2 + (r_.byte() & 1);  // 0..511
        const uint8_t mode = r_.byte();
        const bool inPlace = mode & 1;
        // The seed is never 0 for any mode, as the generator in pickSample needs.
        uint32_t noise = 0x1234567u + mode;
        for (int c = 0; c < kChannels; ++c) {
            const uint8_t code = r_.byte();
            // The upper seven bits of mode are the step between sample codes. Mode 7 has step 3,
            // so a channel starting at code 14 goes on with 1, 4 and 7. Modes 0 and 1 keep one
            // code for the whole channel, and codes 11 to 15 mean noise.
            for (int32_t i = 0; i < frames; ++i) in_[c][i] = pickSample(static_cast<uint8_t>((code + i * (mode >> 1)) % 16), noise);
            // The inputs need a guard as well, because in place they are also the outputs.
            for (int32_t i = frames; i < frames + kGuard; ++i) in_[c][i] = canary();
            std::fill(out_[c].begin(), out_[c].end(), canary());
        }
        std::vector<float> original[kChannels];
        // Copied before the call, since rendering in place overwrites the inputs that the checks
        // below compare with.
        for (int c = 0; c < kChannels; ++c) original[c] = in_[c];

        float* inputs[kChannels];
        float* outputs[kChannels];
        for (int c = 0; c < kChannels; ++c) {
            inputs[c] = in_[c].data();
            outputs[c] = inPlace ? in_[c].data() : out_[c].data();
        }
        effect_->processReplacing(effect_, inputs, outputs, frames);

        const std::vector<float>* result = inPlace ? in_ : out_;
        // The guard is checked first, for both targets, and covers all channels, including those
        // the plug-in should not touch.
        for (int c = 0; c < kChannels; ++c)
            for (int32_t i = frames; i < frames + kGuard; ++i)
                if (!isCanary(result[c][i])) return fail("wrote past the frame count on output " + std::to_string(c));
        if (!inPlace)
            for (int c = 0; c < kChannels; ++c)
                if (firstDifference(in_[c].data(), original[c].data(), static_cast<std::size_t>(frames)) >= 0)
                    return fail("changed input " + std::to_string(c));

        if (target_ == ScriptTarget::Full) {
            std::vector<float> left(static_cast<std::size_t>(frames)), right(static_cast<std::size_t>(frames));
            const float* w[4] = {original[0].data(), original[1].data(), original[2].data(), original[3].data()};
            // The model renders from the saved inputs with the parameters set so far, and both
            // outputs must match it bit for bit.
            model_.render(w, left.data(), right.data(), frames);
            std::string why;
            if (firstDifference(result[0].data(), left.data(), left.size(), &why) >= 0)
                return fail("left output differs from the chain at " + why);
            if (firstDifference(result[1].data(), right.data(), right.size(), &why) >= 0)
                return fail("right output differs from the chain at " + why);
            for (int c = 2; c < kChannels; ++c) {
                // Channels from 2 up must keep what they held before the call: the input when
                // rendering in place, the canary otherwise.
                const float* expected = inPlace ? original[c].data() : nullptr;
                for (int32_t i = 0; i < frames; ++i) {
                    const bool kept = expected ? bitsOf(result[c][i]) == bitsOf(expected[i]) : isCanary(result[c][i]);
                    if (!kept) return fail("output " + std::to_string(c) + " was written");
                }
            }
        } else if (inputCount_ >= 0) {
            // Only the channels of the last proposal must pass through; what the others hold is
            // not checked. After a proposal of 2 channels, outputs 0 and 1 are compared.
            for (int c = 0; c < inputCount_ && c < kChannels; ++c)
                for (int32_t i = 0; i < frames; ++i)
                    if (bitsOf(result[c][i]) != bitsOf(original[c][i]))
                        return fail("channel " + std::to_string(c) + " not passed through");
        }
    }

    ScriptTarget target_;
    Reader r_;
    abi::Effect* effect_ = nullptr;
    std::unique_ptr<unsigned char[]> buffer_;
    std::vector<float> in_[kChannels];
    std::vector<float> out_[kChannels];
    ReferenceModel model_;
    // Until the first proposal the plug-in is expected to use all kChannels channels in both
    // directions.
    int32_t inputCount_ = kChannels;
    int32_t outputCount_ = kChannels;
    std::string problem_;
};

}  // namespace

// Gives the most bytes an opcode may write at ptr, counting the NUL. 0 means that the opcode
// returns no text, and dispatch() then neither forces the fill nor checks the buffer.
std::size_t textLimit(int32_t opcode) {
    switch (opcode) {
        case vsthost::abi::effGetProgramName:
        case vsthost::abi::effGetProgramNameIndexed: return 24;
        case vsthost::abi::effGetParamLabel:
        case vsthost::abi::effGetParamDisplay:
        // The longest names just fit: "Hyper-Card." has 11 characters and takes 12 bytes with its
        // NUL.
        case vsthost::abi::effGetParamName: return 12;  // "Zoom Method", "Microphones", "Hyper-Card."
        case vsthost::abi::effGetEffectName: return 32;
        case vsthost::abi::effGetVendorString:
        case vsthost::abi::effGetProductString:
        case 70:  // shellGetNextPlugin
            return 64;
        default: return 0;
    }
}

std::string runDispatcherScript(vsthost::abi::EntryProc entry, ScriptTarget target, const uint8_t* data,
                                std::size_t size) {
    // Each call creates a new instance, so no state carries over in the Script. The result is
    // empty when no rule was broken. Empty data still creates the instance and closes it again.
    Script script(entry, target, Reader(data, size));
    return script.run();
}

}  // namespace validation

// The reduced Brisomel: identity, programs, labels, arrangements and a
// channel-for-channel pass-through of the audio.
#include "Brisomel.h"

#include <cstdio>
#include <cstring>

namespace plain {

namespace {

// Presents ten named programs, fixed texts and up to six channels of unchanged audio to the host.
// Construction allocates the programs and two arrangement records, then publishes the input
// record's channel count in an atomic. Each later arrangement negotiation publishes the count
// again, and processReplacing works from that number alone, so it never touches the records.
// Program names are stored through storeName, which keeps them short enough for the plain string
// copies made on the way out.
constexpr int32_t kChannels = 6;
constexpr int32_t kArrangementType = 15;
constexpr size_t kNameField = sizeof(BrisomelProgram::name);

// Copies at most 19 bytes and then terminates the field, so a 30-character name keeps its first
// 19. The field must hold at least kNameField bytes.
void storeName(char* field, const char* name) {
    const size_t length = strnlen(name, kNameField - 1);
    std::memcpy(field, name, length);
    field[length] = '\0';
}

}  // namespace

BrisomelProgram::BrisomelProgram() : name{}, values{0.0f, 0.5f, 0.5f, 1.0f, 0.0f} {}

Brisomel::Brisomel(audioMasterCallback hostCallback)
    : AudioEffectX(hostCallback, 10, 5), channelAddresses{}, labelFlag(0), passThroughChannels(0) {
    inputArrangement = nullptr;
    outputArrangement = nullptr;

    programs = new BrisomelProgram[numPrograms];
    curProgram = 0;

    setNumInputs(kChannels);
    setNumOutputs(kChannels);

    // A record that could not be allocated gets no type, and a missing input record makes the
    // published count 0, so no audio is passed.
    if (allocateArrangement(&inputArrangement, kChannels)) inputArrangement->type = kArrangementType;
    if (allocateArrangement(&outputArrangement, kChannels)) outputArrangement->type = kArrangementType;
    passThroughChannels.store(inputArrangement ? inputArrangement->numChannels : 0, std::memory_order_release);

    setUniqueID(vst2::fourCharCode('g', 'f', 'r', 'd'));

    // A virtual call made in a constructor does not reach a derived class, so this runs
    // Brisomel::resume whatever object is being built.
    resume();

    canProcessReplacing(true);

    for (int32_t i = 0; i < numPrograms; ++i) {
        char name[kNameField];
        std::snprintf(name, sizeof name, "Default %d", static_cast<int>(i + 1));
        storeName(programs[i].name, name);
    }

    curProgram = 0;
}

Brisomel::~Brisomel() {
    delete[] programs;
    deallocateArrangement(&inputArrangement);
    deallocateArrangement(&outputArrangement);
}

void Brisomel::open() {}

void Brisomel::close() {}

void Brisomel::suspend() {}

void Brisomel::resume() { AudioEffectX::resume(); }

// Copies whole blocks channel by channel: 64 frames are 64 * 4 = 256 bytes for each channel. A
// count of 0 copies nothing.
void Brisomel::processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {
    if (sampleFrames <= 0 || !inputs || !outputs) return;
    int32_t channels = passThroughChannels.load(std::memory_order_acquire);
    // channelAddresses has six entries, so a larger published count must not drive the loop.
    if (channels > kChannels) channels = kChannels;
    // The host's array of output addresses is the host's: only the samples
    // behind it are written.
    const size_t bytes = static_cast<size_t>(sampleFrames) * sizeof(float);
    for (int32_t i = 0; i < channels; ++i) {
        channelAddresses[i] = inputs[i];
        float* const out = outputs[i];
        // An in-place channel already holds its result. A channel without a buffer is skipped on
        // its own and the others still go through.
        if (!channelAddresses[i] || !out || out == channelAddresses[i]) continue;
        // memmove rather than memcpy, because the two buffers may partly overlap.
        std::memmove(out, channelAddresses[i], bytes);
    }
}

void Brisomel::setParameter(int32_t, float) {}

float Brisomel::getParameter(int32_t) { return 0.0f; }

void Brisomel::setProgram(int32_t program) { curProgram = program; }

void Brisomel::setProgramName(char* name) {
    // setProgram stores its argument as given, so the index is tested here before it selects a
    // program.
    if (!name || curProgram < 0 || curProgram >= numPrograms) return;
    storeName(programs[curProgram].name, name);
}

void Brisomel::getProgramName(char* name) {
    if (!name || curProgram < 0 || curProgram >= numPrograms) return;
    std::strcpy(name, programs[curProgram].name);
}

// An index outside 0 to 4 leaves the caller's buffer as it was.
void Brisomel::getParameterLabel(int32_t index, char* label) {
    if (!label) return;
    switch (index) {
        case 0: std::strcpy(label, "Mode"); break;
        case 1: std::strcpy(label, "Degrees"); break;
        case 2: std::strcpy(label, "Order"); break;
        case 3: std::strcpy(label, labelFlag ? "% Omni" : "Dec Type"); break;
        case 4: std::strcpy(label, "Source"); break;
        default: break;
    }
}

void Brisomel::getParameterDisplay(int32_t, char*) {}

void Brisomel::getParameterName(int32_t index, char* text) {
    if (text && index == 0) std::strcpy(text, "Mode");
}

bool Brisomel::getProgramNameIndexed(int32_t, int32_t index, char* text) {
    if (!text || index < 0 || index >= numPrograms) return false;
    std::strcpy(text, programs[index].name);
    return true;
}

bool Brisomel::setSpeakerArrangement(VstSpeakerArrangement* proposedInput, VstSpeakerArrangement* proposedOutput) {
    // The record pointers go in by address, so negotiation can replace the records themselves; the
    // count is therefore read again afterwards, whether or not the proposal was accepted.
    const bool accepted = negotiateSpeakerArrangement(&inputArrangement, &outputArrangement, proposedInput,
                                                      proposedOutput, kChannels, kArrangementType);
    // The audio thread passes as many channels as the input record has.
    passThroughChannels.store(inputArrangement ? inputArrangement->numChannels : 0, std::memory_order_release);
    return accepted;
}

// Hands out the plug-in's own records, not copies. The destructor releases them, so the caller
// must neither free them nor keep them longer than the instance.
bool Brisomel::getSpeakerArrangement(VstSpeakerArrangement** inputRecord, VstSpeakerArrangement** outputRecord) {
    if (!inputRecord || !outputRecord) return false;
    *inputRecord = inputArrangement;
    *outputRecord = outputArrangement;
    return true;
}

bool Brisomel::getEffectName(char* name) {
    if (!name) return false;
    std::strcpy(name, "Brisomel");
    return true;
}

bool Brisomel::getVendorString(char* text) {
    if (!text) return false;
    std::strcpy(text, "Tessaly");
    return true;
}

bool Brisomel::getProductString(char* text) {
    if (!text) return false;
    std::strcpy(text, "Brisomel");
    return true;
}

int32_t Brisomel::getVendorVersion() { return 1000; }

int32_t Brisomel::getPlugCategory() { return vst2::kCategoryEffect; }

}  // namespace plain

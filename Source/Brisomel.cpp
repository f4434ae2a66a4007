// The Brisomel effect: identity, the ten parameters and their texts, block
// processing through the decoder chain and speaker-arrangement negotiation.
#include "Brisomel.h"
#include "GUI.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kChannels = 6;
constexpr int32_t kArrangementType = 15;
constexpr size_t kNameField = sizeof(BrisomelProgram::name);
// Texts for the host stay within the longest fixed text, "Zoom Method" and
// its terminator, whatever the value being shown.
constexpr size_t kTextLimit = 12;

// Copies a host's name into a program's name field, cutting it to what
// the field holds rather than running past it.
void storeName(char* field, const char* name) {
    const size_t length = strnlen(name, kNameField - 1);
    std::memcpy(field, name, length);
    field[length] = '\0';
}

// Writes a formatted number, cut to kTextLimit bytes with the terminator.
// The cut never falls inside a UTF-8 sequence such as the degree sign.
void writeBounded(char* out, const char* text) {
    size_t length = strnlen(text, kTextLimit - 1);
    if (text[length] != '\0')
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    std::memcpy(out, text, length);
    out[length] = '\0';
}

void writeDegrees(char* out, double degrees) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f\xC2\xB0", degrees);
    writeBounded(out, text);
}

void writeDecibels(char* out, double decibels) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f dB", decibels);
    writeBounded(out, text);
}

const char* patternWord(double pattern) {
    if (pattern <= 0.125) return "Fig-of-8";
    if (pattern <= 0.375) return "Hyper-Card.";
    if (pattern <= 0.625) return "Cardioid";
    if (pattern <= 0.875) return "Sub-Card.";
    return "Omni.";  // also NaN
}

const char* const kZoomMethodWords[] = {"Dominance", "Press", "Push", "Focus"};

}  // namespace

Brisomel::Brisomel(audioMasterCallback hostCallback)
    : AudioEffectX(hostCallback, 1, kNumParams), decoder(), settingsVersion(0) {
    inputArrangement = nullptr;
    outputArrangement = nullptr;

    programs = new BrisomelProgram[numPrograms];

    setNumInputs(kChannels);
    setNumOutputs(kChannels);

    if (allocateArrangement(&inputArrangement, kChannels)) inputArrangement->type = kArrangementType;
    if (allocateArrangement(&outputArrangement, kChannels)) outputArrangement->type = kArrangementType;

    setUniqueID(vst2::fourCharCode('Z', 'x', 'q', 't'));

    setEditor(createEditor(this));

    resume();

    canProcessReplacing(true);

    storeName(programs[0].name, "Default");

    for (auto& stored : storedValues) stored.store(0.5f, std::memory_order_relaxed);
    storedValues[kMode].store(0.0f, std::memory_order_relaxed);
    storedValues[kZoomMethod].store(0.0f, std::memory_order_relaxed);
    storedValues[kRearVerb].store(0.0f, std::memory_order_relaxed);
    storedValues[kHiVerb].store(0.0f, std::memory_order_relaxed);

    settings.Rotate.store(0.0, std::memory_order_relaxed);
    settings.Tilt.store(0.0, std::memory_order_relaxed);
    settings.Tumble.store(0.0, std::memory_order_relaxed);
    settings.Zoom.store(0.0, std::memory_order_relaxed);
    settings.ZoomMethod.store(0, std::memory_order_relaxed);
    settings.Width.store(45.0, std::memory_order_relaxed);
    settings.Pattern.store(0.5, std::memory_order_relaxed);
    settings.Mode.store(0, std::memory_order_relaxed);
    settings.RearVerb.store(0.0, std::memory_order_relaxed);
    settings.HiVerb.store(0.0, std::memory_order_relaxed);
    loadDecoderSettings();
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

void Brisomel::loadDecoderSettings() {
    decoder.Rotate = settings.Rotate.load(std::memory_order_relaxed);
    decoder.Tilt = settings.Tilt.load(std::memory_order_relaxed);
    decoder.Tumble = settings.Tumble.load(std::memory_order_relaxed);
    decoder.Zoom = settings.Zoom.load(std::memory_order_relaxed);
    decoder.ZoomMethod = settings.ZoomMethod.load(std::memory_order_relaxed);
    decoder.Width = settings.Width.load(std::memory_order_relaxed);
    decoder.Pattern = settings.Pattern.load(std::memory_order_relaxed);
    decoder.Mode = settings.Mode.load(std::memory_order_relaxed);
    decoder.RearVerb = settings.RearVerb.load(std::memory_order_relaxed);
    decoder.HiVerb = settings.HiVerb.load(std::memory_order_relaxed);
}

void Brisomel::processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {
    if (sampleFrames <= 0 || !inputs || !outputs) return;
    const float* const w = inputs[0];
    const float* const x = inputs[1];
    const float* const y = inputs[2];
    const float* const z = inputs[3];
    float* const left = outputs[0];
    float* const right = outputs[1];
    if (!w || !x || !y || !z || !left || !right) return;

    // A parameter set during the block applies from the next frame: the
    // version is read for every frame, and a frame that sees it move on
    // copies the settings and refreshes the chain's coefficients first.  All
    // four inputs of a frame are read before either output is written, so the
    // host may hand the same buffer for input k and output k.
    const float* const channels[4] = {w, x, y, z};
    chain.processBlock(
        channels, left, right, sampleFrames,
        [this](int) { return settingsVersion.load(std::memory_order_acquire); },
        [this]() -> const Decoder& {
            loadDecoderSettings();
            return decoder;
        });
}

void Brisomel::setParameter(int32_t index, float value) {
    if (index < 0 || index >= kNumParams) return;
    storedValues[index].store(value, std::memory_order_relaxed);

    const double v = value;
    switch (index) {
        case kMode:
            settings.Mode.store(value <= 0.5f ? 0 : 1, std::memory_order_relaxed);
            break;
        case kWidth:
            settings.Width.store(90.0 * v, std::memory_order_relaxed);
            break;
        case kPattern:
            settings.Pattern.store(v, std::memory_order_relaxed);
            break;
        case kRotate:
            settings.Rotate.store(180.0 + (-360.0 * v), std::memory_order_relaxed);
            break;
        case kTilt:
            settings.Tilt.store(180.0 + (-360.0 * v), std::memory_order_relaxed);
            break;
        case kTumble:
            settings.Tumble.store(180.0 + (-360.0 * v), std::memory_order_relaxed);
            break;
        case kZoom:
            settings.Zoom.store(200.0 * v - 100.0, std::memory_order_relaxed);
            break;
        case kZoomMethod:
            // Above 1 or NaN no range matches and the method stays.
            if (value <= 0.2f)
                settings.ZoomMethod.store(0, std::memory_order_relaxed);
            else if (value <= 0.5f)
                settings.ZoomMethod.store(1, std::memory_order_relaxed);
            else if (value <= 0.8f)
                settings.ZoomMethod.store(2, std::memory_order_relaxed);
            else if (value <= 1.0f)
                settings.ZoomMethod.store(3, std::memory_order_relaxed);
            break;
        case kRearVerb:
            settings.RearVerb.store(24.0 * v, std::memory_order_relaxed);
            break;
        case kHiVerb:
            settings.HiVerb.store(24.0 * v, std::memory_order_relaxed);
            break;
        default:
            break;
    }
    settingsVersion.fetch_add(1, std::memory_order_release);
}

float Brisomel::getParameter(int32_t index) {
    if (index < 0 || index >= kNumParams) return 0.0f;
    return storedValues[index].load(std::memory_order_relaxed);
}

void Brisomel::setProgram(int32_t program) { curProgram = program; }

void Brisomel::setProgramName(char* name) {
    if (!name || curProgram < 0 || curProgram >= numPrograms) return;
    storeName(programs[curProgram].name, name);
}

void Brisomel::getProgramName(char* name) {
    if (!name || curProgram < 0 || curProgram >= numPrograms) return;
    std::strcpy(name, programs[curProgram].name);
}

void Brisomel::getParameterLabel(int32_t index, char* label) {
    static const char* const labels[kNumParams] = {"Microphones", "Degrees", "Omni", "Degrees", "Degrees",
                                                   "Degrees", "Precentage", "Selection", "dB", "dB"};
    if (!label || index < 0 || index >= kNumParams) return;
    std::strcpy(label, labels[index]);
}

void Brisomel::getParameterDisplay(int32_t index, char* text) {
    if (!text) return;
    switch (index) {
        case kMode:
            std::strcpy(text, settings.Mode.load(std::memory_order_relaxed) == 0 ? "XY" : "MS");
            break;
        case kWidth:
            writeDegrees(text, settings.Width.load(std::memory_order_relaxed));
            break;
        case kPattern:
            std::strcpy(text, patternWord(settings.Pattern.load(std::memory_order_relaxed)));
            break;
        case kRotate:
            writeDegrees(text, settings.Rotate.load(std::memory_order_relaxed));
            break;
        case kTilt:
            writeDegrees(text, settings.Tilt.load(std::memory_order_relaxed));
            break;
        case kTumble:
            writeDegrees(text, settings.Tumble.load(std::memory_order_relaxed));
            break;
        case kZoom: {
            char number[64];
            std::snprintf(number, sizeof number, "%.1f", settings.Zoom.load(std::memory_order_relaxed));
            writeBounded(text, number);
            break;
        }
        case kZoomMethod: {
            const int method = settings.ZoomMethod.load(std::memory_order_relaxed);
            if (method >= 0 && method <= 3) std::strcpy(text, kZoomMethodWords[method]);
            break;
        }
        case kRearVerb:
            writeDecibels(text, settings.RearVerb.load(std::memory_order_relaxed));
            break;
        case kHiVerb:
            writeDecibels(text, settings.HiVerb.load(std::memory_order_relaxed));
            break;
        default:
            break;
    }
}

void Brisomel::getParameterName(int32_t index, char* text) {
    static const char* const names[kNumParams] = {nullptr,  "Width", "Pattern",     "Rotate",   "Tilt",
                                                  "Tumble", "Zoom",  "Zoom Method", "RearVerb", "HiVerb"};
    if (!text || index < 0 || index >= kNumParams) return;
    if (index == kMode)
        std::strcpy(text, settings.Mode.load(std::memory_order_relaxed) == 0 ? "XY" : "MS");
    else
        std::strcpy(text, names[index]);
}

bool Brisomel::getProgramNameIndexed(int32_t, int32_t index, char* text) {
    if (index != 0 || !text) return false;
    std::strcpy(text, programs[0].name);
    return true;
}

bool Brisomel::setSpeakerArrangement(VstSpeakerArrangement* proposedInput, VstSpeakerArrangement* proposedOutput) {
    if (!proposedInput || !proposedOutput) return false;
    bool accepted = true;

    // A host may hand back the records it got from getSpeakerArrangement.
    // Replacing the input record below would free an output proposal that is
    // that record, so such a proposal is copied first.
    VstSpeakerArrangement* outputCopy = nullptr;
    if (proposedOutput == inputArrangement) {
        if (!matchArrangement(&outputCopy, proposedOutput)) return false;
        proposedOutput = outputCopy;
    }

    // A negative count is as unusable as an oversized one.
    if (proposedInput->numChannels > kChannels || proposedInput->numChannels < 0) {
        accepted = false;
        if (allocateArrangement(&inputArrangement, kChannels)) inputArrangement->type = kArrangementType;
    } else {
        matchArrangement(&inputArrangement, proposedInput);
    }
    if (!inputArrangement) {
        deallocateArrangement(&outputCopy);
        return false;
    }  // out of memory: keep what we can

    if (proposedOutput->numChannels == inputArrangement->numChannels) {
        matchArrangement(&outputArrangement, proposedOutput);
    } else {
        matchArrangement(&outputArrangement, inputArrangement);
        accepted = false;
    }
    deallocateArrangement(&outputCopy);
    return accepted;
}

bool Brisomel::getSpeakerArrangement(VstSpeakerArrangement** inputRecord, VstSpeakerArrangement** outputRecord) {
    if (!inputRecord || !outputRecord) return false;
    *inputRecord = inputArrangement;
    *outputRecord = outputArrangement;
    return true;
}

bool Brisomel::getEffectName(char* name) {
    if (!name) return false;
    std::strcpy(name, "Brisomel Decoder");
    return true;
}

bool Brisomel::getVendorString(char* text) {
    if (!text) return false;
    std::strcpy(text, "Tessaly");
    return true;
}

bool Brisomel::getProductString(char* text) {
    if (!text) return false;
    std::strcpy(text, "Brisomel Decoder");
    return true;
}

int32_t Brisomel::getVendorVersion() { return 1000; }

int32_t Brisomel::getPlugCategory() { return vst2::kCategoryEffect; }

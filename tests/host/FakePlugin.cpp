// Small VST 2.4 plug-ins that misbehave on purpose, each variant built
// from this file with one definition (see CMakeLists.txt):
//
//   FAKE_GROWS_PINS     4 in / 2 out when created; at resume 6 in / 8 out (with
//                       IOChanged), and inside the fourth process call 6 in /
//                       12 out (IOChanged from the audio call); writes every
//                       output it has and reads every input it has.
//                       Output k = input (k mod 4) * (k + 1).
//   FAKE_MANY_PARAMS    claims INT_MAX parameters and INT_MAX programs.
//   FAKE_LATENCY        no latency when created; 240 frames once resumed (as
//                       LSP's limiters do), a tail of 480 frames.  Output 0 is
//                       input 0 delayed by 240 frames; output 1 the same with
//                       an echo 400 frames later.
//   FAKE_CRASH          outputs input 0, and dies of SIGSEGV in its 20th process call.
//   FAKE_CONTROL_TEXT   names, labels and displays with ESC, BEL and other controls.
//   FAKE_WIDE           4 in / 64 out; output k = input (k mod 4).
//   FAKE_SLOW           outputs input 0, taking 5 ms per process call.
//   FAKE_GAIN           reads values from text: parameter 0 "Gain" in dB (-60 to +12 over 0..1),
//                       parameter 1 "Curve" ("Soft" or "Hard"); output 0 is input 0 times the gain.
#include "VstAbi.h"

#include <signal.h>
#include <time.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

namespace abi = vsthost::abi;

abi::Effect gEffect;
abi::HostCallbackProc gHost = nullptr;
int gCalls = 0;

#if defined(FAKE_LATENCY)
constexpr int kDelay = 240;
constexpr int kEcho = 400;
constexpr int kTail = 480;
// A delay line long enough for the echo.
std::vector<float> gLine(kDelay + kEcho + 1, 0.0f);
std::size_t gWrite = 0;
#endif

void copyText(void* ptr, const char* text) {
    if (ptr) std::strcpy(static_cast<char*>(ptr), text);
}

#if defined(FAKE_GAIN)
float gValues[2] = {60.0f / 72.0f, 0.0f};  // 0 dB, Soft
double gainDb() { return -60.0 + 72.0 * static_cast<double>(gValues[0]); }

// "6", "6 dB", "-12dB" for the gain; "soft" or "hard" for the curve.  False for anything else.
bool fromText(int32_t index, const char* text) {
    if (index == 1) {
        if (strcasecmp(text, "soft") == 0) gValues[1] = 0.0f;
        else if (strcasecmp(text, "hard") == 0) gValues[1] = 1.0f;
        else return false;
        return true;
    }
    char* end = nullptr;
    const double db = std::strtod(text, &end);
    if (end == text) return false;
    while (*end == ' ') ++end;
    if (*end != '\0' && std::strcmp(end, "dB") != 0) return false;
    if (!(db >= -60.0 && db <= 12.0)) return false;
    gValues[0] = static_cast<float>((db + 60.0) / 72.0);
    return true;
}
#endif

intptr_t dispatcher(abi::Effect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float) {
    (void)index;
    (void)effect;
    switch (opcode) {
        case abi::effGetEffectName:
#if defined(FAKE_CONTROL_TEXT)
            copyText(ptr, "Evil\x1b[2J\aName");
#else
            copyText(ptr, "Fake");
#endif
            return 1;
        case abi::effGetVendorString:
#if defined(FAKE_CONTROL_TEXT)
            copyText(ptr, "Vendor\x1b]0;title\x07");
#else
            copyText(ptr, "Brisomel tests");
#endif
            return 1;
#if defined(FAKE_GAIN)
        case abi::effGetParamName:
            copyText(ptr, index == 0 ? "Gain" : "Curve");
            return 1;
        case abi::effGetParamLabel:
            copyText(ptr, index == 0 ? "dB" : "");
            return 1;
        case abi::effGetParamDisplay:
            if (ptr && index == 0) std::snprintf(static_cast<char*>(ptr), 8, "%.1f", gainDb());
            else copyText(ptr, gValues[1] >= 0.5f ? "Hard" : "Soft");
            return 1;
        case abi::effString2Parameter:
            return ptr && index >= 0 && index < 2 && fromText(index, static_cast<const char*>(ptr)) ? 1 : 0;
#else
        case abi::effGetParamName:
#if defined(FAKE_CONTROL_TEXT)
            copyText(ptr, "Gain\x1b[31m");
#else
            copyText(ptr, "Gain");
#endif
            return 1;
        case abi::effGetParamLabel:
#if defined(FAKE_CONTROL_TEXT)
            copyText(ptr, "dB\r\n");
#else
            copyText(ptr, "dB");
#endif
            return 1;
        case abi::effGetParamDisplay:
#if defined(FAKE_CONTROL_TEXT)
            copyText(ptr, "\x9b" "0");  // a lone byte that some terminals read as CSI
#else
            copyText(ptr, "0.0");
#endif
            return 1;
#endif
        case abi::effMainsChanged:
            if (value != 0) {
#if defined(FAKE_GROWS_PINS)
                effect->numInputs = 6;
                effect->numOutputs = 8;
                gHost(effect, abi::audioMasterIOChanged, 0, 0, nullptr, 0.0f);
#endif
#if defined(FAKE_LATENCY)
                effect->initialDelay = kDelay;
                gHost(effect, abi::audioMasterIOChanged, 0, 0, nullptr, 0.0f);
#endif
            }
            return 0;
#if defined(FAKE_LATENCY)
        case abi::effGetTailSize:
            return kTail;
#endif
        default:
            return 0;
    }
}

void processReplacing(abi::Effect* effect, float** inputs, float** outputs, int32_t frames) {
    ++gCalls;
    (void)effect;
#if defined(FAKE_GROWS_PINS)
    if (gCalls == 4) {
        effect->numOutputs = 12;
        gHost(effect, abi::audioMasterIOChanged, 0, 0, nullptr, 0.0f);
    }
    for (int32_t k = 0; k < effect->numOutputs; ++k)
        for (int32_t i = 0; i < frames; ++i)
            outputs[k][i] = inputs[k % 4][i] * static_cast<float>(k + 1);
    // Every input is read, the extra ones too.
    volatile float sink = 0.0f;
    for (int32_t c = 0; c < effect->numInputs; ++c)
        for (int32_t i = 0; i < frames; ++i) sink = sink + inputs[c][i];
#elif defined(FAKE_LATENCY)
    for (int32_t i = 0; i < frames; ++i) {
        gLine[gWrite] = inputs[0][i];
        const std::size_t n = gLine.size();
        const float delayed = gLine[(gWrite + n - kDelay) % n];
        const float echo = gLine[(gWrite + n - kDelay - kEcho) % n];
        outputs[0][i] = delayed;
        outputs[1][i] = delayed + 0.5f * echo;
        gWrite = (gWrite + 1) % n;
    }
#elif defined(FAKE_CRASH)
    if (gCalls == 20) raise(SIGSEGV);
    for (int32_t k = 0; k < effect->numOutputs; ++k)
        for (int32_t i = 0; i < frames; ++i) outputs[k][i] = inputs[0][i];
#elif defined(FAKE_SLOW)
    const timespec pause{0, 5000000};
    nanosleep(&pause, nullptr);
    for (int32_t k = 0; k < effect->numOutputs; ++k)
        for (int32_t i = 0; i < frames; ++i) outputs[k][i] = inputs[0][i];
#elif defined(FAKE_GAIN)
    const auto g = static_cast<float>(std::pow(10.0, gainDb() / 20.0));
    for (int32_t i = 0; i < frames; ++i) {
        outputs[0][i] = inputs[0][i] * g;
        outputs[1][i] = gValues[1] >= 0.5f ? 1.0f : 0.0f;
    }
#elif defined(FAKE_WIDE)
    for (int32_t k = 0; k < effect->numOutputs; ++k)
        for (int32_t i = 0; i < frames; ++i) outputs[k][i] = inputs[k % 4][i];
#else
    for (int32_t k = 0; k < effect->numOutputs; ++k)
        for (int32_t i = 0; i < frames; ++i) outputs[k][i] = inputs[k % effect->numInputs][i];
#endif
}

#if defined(FAKE_GAIN)
float getParameter(abi::Effect*, int32_t index) { return index >= 0 && index < 2 ? gValues[index] : 0.0f; }
void setParameter(abi::Effect*, int32_t index, float value) {
    if (index >= 0 && index < 2) gValues[index] = value;
}
#else
float getParameter(abi::Effect*, int32_t) { return 0.5f; }
void setParameter(abi::Effect*, int32_t, float) {}
#endif

}  // namespace

extern "C" __attribute__((visibility("default"))) abi::Effect* VSTPluginMain(abi::HostCallbackProc host) {
    gHost = host;
    std::memset(&gEffect, 0, sizeof gEffect);
    gEffect.magic = abi::kEffectMagic;
    gEffect.dispatcher = dispatcher;
    gEffect.processReplacing = processReplacing;
    gEffect.getParameter = getParameter;
    gEffect.setParameter = setParameter;
    gEffect.flags = abi::kFlagCanReplacing;
    gEffect.uniqueID = 0x46616b65;  // 'Fake'
    gEffect.numInputs = 4;
    gEffect.numOutputs = 2;
    gEffect.numParams = 1;
    gEffect.numPrograms = 0;
#if defined(FAKE_MANY_PARAMS)
    gEffect.numParams = INT_MAX;
    gEffect.numPrograms = INT_MAX;
#endif
#if defined(FAKE_WIDE)
    gEffect.numOutputs = 64;
#endif
#if defined(FAKE_GAIN)
    gEffect.numParams = 2;
#endif
    return &gEffect;
}

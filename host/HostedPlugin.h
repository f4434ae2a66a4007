// A loaded plug-in instance of any format, as brisomel-host's commands see it.
//
//   std::string error;
//   auto plugin = hostplug::HostedPlugin::open("Brisomel.vst", error);   // .clap, .vst3 or VST 2.4
//   plugin->setParameter(3, 0.25);                 // normalised 0..1
//   plugin->setParameterText(3, "90°");            // in its own units, where the format can
//   plugin->start(48000.0, 512);                   // the channel counts, latency and tail are final now
//   plugin->process(inputs, outputs, 512);         // never more frames than start() announced
//   plugin->stop();
//
// A format is one file, host/<Name>Format.cpp, that implements HostedPlugin
// and registers itself at file scope with BRISOMEL_PLUGIN_FORMAT (below);
// open() asks every registered format how strongly it claims the path and
// hands it to the strongest.  The commands use only this interface.
//
// All calls are made from one thread (the caller's), except where a format's
// own rules say otherwise inside its implementation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace hostplug {

// Sane limits on what a plug-in reports; beyond them it is refused with a clear message.
constexpr int32_t kMaxChannels = 1024;
constexpr int32_t kMaxParameters = 65536;
constexpr int32_t kMaxPrograms = 65536;

// One edit gesture or value change an editor sent to the host, in order.
struct EditEvent {
    enum class Kind { Begin, Change, End };
    Kind kind = Kind::Change;
    int32_t index = 0;
    double value = 0.0;  // normalised, for Change
};

class HostedPlugin {
public:
    virtual ~HostedPlugin() = default;

    // Loads the plug-in at `path` (made absolute first, unless it is a URI
    // such as an LV2 plug-in's and no file of that name exists) with the
    // format that claims it, and creates one instance.  On failure returns null and says
    // why in `error` (one line, no program name in front).
    static std::unique_ptr<HostedPlugin> open(const std::string& path, std::string& error);

    // ---- identity
    virtual const char* formatName() const = 0;  // "VST 2.4", "CLAP", "VST 3"
    virtual std::string name() = 0;
    virtual std::string vendor() = 0;
    // The binary that was loaded, absolute; and the bundle folder it belongs
    // to (empty for a bare file).  An output may never be either, nor inside the bundle.
    virtual std::string modulePath() const = 0;
    virtual std::string bundlePath() const = 0;
    // Further facts of the format, printed by `inspect` as "key: value" lines, in order.
    virtual std::vector<std::pair<std::string, std::string>> details() { return {}; }

    // ---- channels, latency, tail (re-read by start(); valid before it as the plug-in reports them then)
    virtual int32_t inputChannels() = 0;
    virtual int32_t outputChannels() = 0;
    virtual int64_t latency() = 0;  // frames the output lags the input
    static constexpr int64_t kInfiniteTail = INT64_MAX;
    virtual int64_t tail() = 0;     // frames of sound after the input ends; 0 none, kInfiniteTail

    // ---- the first-order B-format the plug-in takes on its first four inputs, where it is a decoder
    // of this kind: W X Y Z with W at 1/sqrt2 (what VST 2.4 plug-ins get), ambiX (ACN W Y Z X, SN3D),
    // or another form this host does not convert to.  `render` feeds its file in this form: it asks
    // the plug-in to take the file's form where the format lets a host ask, else converts; --raw
    // does neither, and the plug-in keeps what it takes.
    enum class BFormat { Wxyz, Ambix, Other };
    virtual BFormat bFormatInput() { return BFormat::Wxyz; }
    // Where that answer comes from, for inspect and render's report ("its ambisonic input port says
    // so"); for Other it names the form.
    virtual std::string bFormatBasis() { return {}; }
    // Asks the plug-in to take `format` from now on (before start()).  True when it now does.
    virtual bool requestBFormatInput(BFormat format) { return format == bFormatInput(); }

    // ---- parameters (index 0 .. parameterCount()-1; any other index is ignored / answers empty)
    virtual int32_t parameterCount() = 0;
    virtual std::string parameterName(int32_t index) = 0;
    virtual std::string parameterUnit(int32_t index) { (void)index; return {}; }
    // A name for scripts where the format has one (an LV2 port's symbol, "rear_feed"); --set takes it too.
    virtual std::string parameterSymbol(int32_t index) { (void)index; return {}; }
    virtual std::string parameterDisplay(int32_t index) = 0;  // the current value as the plug-in shows it
    // What the plug-in would show at a normalised value, without setting it
    // (the default sets it, reads the display and puts the old value back).
    virtual std::string parameterDisplayAt(int32_t index, double normalised);
    virtual double parameterValue(int32_t index) = 0;         // normalised 0..1
    virtual bool setParameter(int32_t index, double normalised) = 0;
    // Sets a parameter from text in its own units ("90°", "6 dB", "MS"); false
    // when the plug-in cannot turn text into a value or refuses this text.
    virtual bool setParameterText(int32_t index, const std::string& text) = 0;

    // ---- programs (formats without them answer 0)
    virtual int32_t programCount() { return 0; }
    virtual int32_t currentProgram() { return 0; }
    virtual std::string programName(int32_t index) { (void)index; return {}; }

    // ---- processing
    // Offline rendering (faster or slower than real time); before start().
    virtual void setOffline(bool offline) { (void)offline; }
    // Activates the plug-in for `rate` and blocks of at most `maxBlock`
    // frames; re-reads channel counts, latency and tail.  False (error set) on failure.
    virtual bool start(double rate, int32_t maxBlock, std::string& error) = 0;
    // `inputs` holds inputChannels() channels and `outputs` outputChannels(),
    // as they were after start() (or after channelsChanged() last answered
    // true); the implementation copes with a plug-in that changes its pins
    // in between.  False when the plug-in could not be called.
    virtual bool process(const float* const* inputs, float* const* outputs, int32_t frames) = 0;
    // Why the last process() failed, as the format can tell it ("the
    // plug-in answered ..."); empty when it cannot say.
    virtual std::string processProblem() { return {}; }
    virtual void stop() = 0;
    // True once after the plug-in changed its channel counts while running;
    // the caller re-reads them and re-sizes its buffers.
    virtual bool channelsChanged() { return false; }

    // ---- editor (X11)
    virtual bool hasEditor() = 0;
    // Embeds the editor in `parent` (an X11 window id).  The size is asked
    // afterwards: some plug-ins know it only once open.
    virtual bool openEditor(unsigned long parent) = 0;
    virtual bool editorSize(int& width, int& height) = 0;
    virtual void idleEditor() = 0;  // about every 20 ms while open
    virtual void closeEditor() = 0;
    // What the editor sent since the instance was created.
    virtual std::vector<EditEvent> editEvents() { return {}; }
};

// ---- the format registry

struct PluginFormat {
    const char* name;  // as formatName() answers
    // How strongly the format claims an absolute path: 0 not at all; the
    // highest claim wins (a format of last resort answers 1).
    int (*claim)(const std::string& absolutePath);
    std::unique_ptr<HostedPlugin> (*open)(const std::string& absolutePath, std::string& error);
};

// Adds a format; always returns true so it can initialise a static.
bool registerFormat(const PluginFormat& format);
std::vector<PluginFormat> formats();

// "ambiX (ACN W Y Z X, SN3D)", "W X Y Z with W at 1/sqrt2" or "another form".
const char* bFormatName(HostedPlugin::BFormat format);

// True for a text that reads as a URI: a scheme of two or more letters,
// digits, '+', '-' or '.', starting with a letter, then ':'.
bool isUri(const std::string& text);

// Plug-in strings made safe for a terminal: control characters (and DEL) as
// \e, \a, \n ... or \xHH; valid UTF-8 kept, invalid bytes as \xHH.
std::string printable(const std::string& text);

}  // namespace hostplug

#define BRISOMEL_PLUGIN_FORMAT(id, name, claim, open) \
    static const bool brisomelPluginFormat_##id [[maybe_unused]] = \
        ::hostplug::registerFormat(::hostplug::PluginFormat{name, claim, open})

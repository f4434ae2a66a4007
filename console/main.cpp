// BrisomelProbe: the interactive console for checking the decoder.  Each pass
// encodes one typed direction into B-format, applies one Decoder operation
// chosen from a menu, and prints the new components, the direction they point
// to and, for the stereo decoders, the two output samples.
//
// Failed reads: the program ends right after a read
// that fails, without printing anything more on standard output:
//   - end of input at the repeat question is a normal end: exit status 0;
//   - end of input where a number is expected: one line on standard error,
//     exit status 1;
//   - text that is not a number (or out of range) where a number is expected:
//     one line on standard error naming the text, exit status 2.
// Output that cannot be written (a full disk, a reader gone, standard output
// closed) ends the program at the next read or at its end: one line on
// standard error, exit status 3.  Nothing more is read once output is lost.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <cstring>

#include "Decoder.h"

namespace {

constexpr int kEndOfInputStatus = 1;
constexpr int kNotANumberStatus = 2;
constexpr int kOutputLostStatus = 3;

// No number that anyone types is this long; a longer word is refused rather
// than buffered without bound.
constexpr std::size_t kMaxNumberLength = 4096;
// The reply is only ever compared with "y", so a long word need not be kept
// whole to be compared exactly.
constexpr std::size_t kMaxAnswerKept = 64;
// How much of an offending word the error message quotes.
constexpr std::size_t kMaxQuoted = 40;

// Reads the dialogue's input from standard input with the semantics of
// standard stream extraction: white space is skipped, a number is parsed by
// operator>> and whatever follows it in the same word is left for the next
// read (so "90y" gives 90 and then the reply "y").  Words are collected here
// first so that a failed read can name the whole word and nothing is read
// without bound.
class ConsoleInput {
public:
    bool readNumber(double& value) { return readValue(value); }
    bool readNumber(int& value) { return readValue(value); }

    // One white-space-delimited word; false only at the end of input.
    bool readWord(std::string& word) {
        word.clear();
        if (!pending_.empty()) {
            word.swap(pending_);
            return true;
        }
        if (!skipToWord()) return false;
        collectWord(word, kMaxAnswerKept, /*stopWhenFull=*/false);
        return true;
    }

    // Flushes standard output and tells whether everything written so far got out.
    bool outputIntact() {
        if (outputLost_) return false;
        errno = 0;
        std::cout.flush();
        if (std::cout) return true;
        outputLost_ = true;
        outputErrno_ = errno;
        failure_ = Failure::outputLost;
        return false;
    }

    // Reports the failed read on standard error; returns the exit status.
    int reportFailure() const {
        if (failure_ == Failure::outputLost) {
            std::cerr << "BrisomelProbe: cannot write to standard output"
                      << (outputErrno_ != 0 ? std::string(": ") + std::strerror(outputErrno_) : std::string())
                      << std::endl;
            return kOutputLostStatus;
        }
        if (failure_ == Failure::endOfInput) {
            std::cerr << "BrisomelProbe: input ended before a number was read" << std::endl;
            return kEndOfInputStatus;
        }
        std::cerr << "BrisomelProbe: " << (failure_ == Failure::outOfRange ? "number out of range" : "expected a number")
                  << ", got " << quoted(offending_) << std::endl;
        return kNotANumberStatus;
    }

private:
    enum class Failure { endOfInput, notANumber, outOfRange, outputLost };

    template <class Number>
    bool readValue(Number& value) {
        std::string word;
        if (!pending_.empty()) {
            word.swap(pending_);
        } else {
            if (!skipToWord()) {
                if (!outputLost_) failure_ = Failure::endOfInput;
                return false;
            }
            if (collectWord(word, kMaxNumberLength, /*stopWhenFull=*/true)) {
                failure_ = Failure::notANumber;
                offending_ = word;
                return false;
            }
        }
        std::istringstream text(word);
        Number parsed{};
        if (!(text >> parsed)) {
            // Standard extraction gives the largest value with failbit for a
            // number beyond the type's range, and 0 for text that is none.
            const bool outOfRange = parsed == std::numeric_limits<Number>::max() ||
                                    parsed == std::numeric_limits<Number>::lowest();
            failure_ = outOfRange ? Failure::outOfRange : Failure::notANumber;
            offending_ = word;
            return false;
        }
        pending_.assign(std::istreambuf_iterator<char>(text), std::istreambuf_iterator<char>());
        value = parsed;
        return true;
    }

    // Skips white space; false at the end of input.  Goes through std::cin
    // itself once, so that the prompt is flushed (cin is tied to cout) before
    // the program waits for the user.
    bool skipToWord() {
        // The prompt must have got out before the user is asked for anything.
        if (!outputIntact()) return false;
        if (!std::cin.good()) return false;
        std::cin >> std::ws;
        return std::cin.good() && !atEnd(std::cin.rdbuf()->sgetc());
    }

    // Appends the characters of the word at the read position to `word`,
    // keeping at most `limit` of them.  Returns true if the word was longer;
    // with `stopWhenFull` reading then stops, otherwise the rest of the word
    // is read and dropped.
    bool collectWord(std::string& word, std::size_t limit, bool stopWhenFull) {
        std::streambuf* in = std::cin.rdbuf();
        bool tooLong = false;
        for (int c = in->sgetc(); !atEnd(c) && !isSpace(c); c = in->snextc()) {
            if (word.size() < limit) {
                word.push_back(static_cast<char>(c));
            } else {
                tooLong = true;
                if (stopWhenFull) break;
            }
        }
        return tooLong;
    }

    // Remembers the end of input in the stream, so that nothing tries to read
    // past it again (a terminal would wait for more).
    static bool atEnd(int c) {
        if (c != std::char_traits<char>::eof()) return false;
        std::cin.setstate(std::ios::eofbit);
        return true;
    }

    static bool isSpace(int c) {
        return std::use_facet<std::ctype<char>>(std::cin.getloc()).is(std::ctype_base::space, static_cast<char>(c));
    }

    // The word in double quotes, cut to a sane length, with anything that is
    // not printable ASCII shown as an escape.
    static std::string quoted(const std::string& word) {
        std::string out = "\"";
        for (std::size_t i = 0; i < word.size() && i < kMaxQuoted; ++i) {
            const unsigned char c = static_cast<unsigned char>(word[i]);
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c >= 0x20 && c < 0x7f) {
                out += static_cast<char>(c);
            } else {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(c));
                out += escape;
            }
        }
        if (word.size() > kMaxQuoted) out += "...";
        out += '"';
        return out;
    }

    std::string pending_;  // the unread rest of the last number's word
    Failure failure_ = Failure::endOfInput;
    bool outputLost_ = false;
    int outputErrno_ = 0;
    std::string offending_;
};

}  // namespace

int main() {
    ConsoleInput input;
    std::string answer;
    int test_choice = 0;

    do {
        double azimuth = 0.0;
        double elevation = 0.0;
        Decoder myDecoder{};

        std::cout << "Provide Azimuth then Elevation\n";
        if (!input.readNumber(azimuth) || !input.readNumber(elevation)) return input.reportFailure();

        double w_in = 1.0 / std::sqrt(2.0);
        double x_in = std::cos(myDecoder.degRad(azimuth)) * std::cos(myDecoder.degRad(elevation));
        double y_in = std::sin(myDecoder.degRad(azimuth)) * std::cos(myDecoder.degRad(elevation));
        double z_in = std::sin(myDecoder.degRad(elevation));

        std::cout << std::endl;
        std::cout << "w_in = " << w_in << std::endl;
        std::cout << "x_in = " << x_in << std::endl;
        std::cout << "y_in = " << y_in << std::endl;
        std::cout << "z_in = " << z_in << std::endl;
        std::cout << std::endl;

        std::cout << "Selection\n 1=Rotation\n 2=Tilt\n 3=Tumble\n 4=Dominance\n 5=Press\n 6=Push\n 7=Focus\n"
                     " 8=xyDecode\n 9=msDecode\n";
        if (!input.readNumber(test_choice)) return input.reportFailure();

        switch (test_choice) {
            case 1:
                std::cout << "Enter rotation in degrees:\n";
                if (!input.readNumber(myDecoder.Rotate)) return input.reportFailure();
                myDecoder.rotateField(x_in, y_in);
                break;
            case 2:
                std::cout << "Enter tilt in degrees:\n";
                if (!input.readNumber(myDecoder.Tilt)) return input.reportFailure();
                myDecoder.tiltField(y_in, z_in);
                break;
            case 3:
                std::cout << "Enter tumble in degrees:\n";
                if (!input.readNumber(myDecoder.Tumble)) return input.reportFailure();
                myDecoder.tumbleField(x_in, z_in);
                break;
            case 4:
                std::cout << "Enter Zoom factor, -100 to 100:\n";
                if (!input.readNumber(myDecoder.Zoom)) return input.reportFailure();
                myDecoder.dominanceZoom(w_in, x_in, y_in, z_in);
                break;
            case 5:
                std::cout << "Enter Zoom factor, -100 to 100:\n";
                if (!input.readNumber(myDecoder.Zoom)) return input.reportFailure();
                myDecoder.pressZoom(w_in, x_in, y_in, z_in);
                break;
            case 6:
                std::cout << "Enter Zoom factor, -100 to 100:\n";
                if (!input.readNumber(myDecoder.Zoom)) return input.reportFailure();
                myDecoder.pushZoom(w_in, x_in, y_in, z_in);
                break;
            case 7:
                std::cout << "Enter Zoom factor, -100 to 100:\n";
                if (!input.readNumber(myDecoder.Zoom)) return input.reportFailure();
                myDecoder.focusZoom(w_in, x_in, y_in, z_in);
                break;
            case 8:
                std::cout << "Enter Width and Pattern\n";
                if (!input.readNumber(myDecoder.Width) || !input.readNumber(myDecoder.Pattern)) {
                    return input.reportFailure();
                }
                myDecoder.xyDecode(w_in, x_in, y_in, z_in);
                break;
            case 9:
                std::cout << "Enter Width and Pattern\n";
                if (!input.readNumber(myDecoder.Width) || !input.readNumber(myDecoder.Pattern)) {
                    return input.reportFailure();
                }
                myDecoder.msDecode(w_in, x_in, y_in, z_in);
                break;
            default:
                break;  // not an error: no prompt, no operation
        }

        std::cout << std::endl;
        std::cout << "w new = " << w_in << std::endl;
        std::cout << "x new = " << x_in << std::endl;
        std::cout << "y new = " << y_in << std::endl;
        std::cout << "z new = " << z_in << std::endl;

        const double azimuth_out = std::atan2(y_in, x_in);
        const double elevation_out = std::atan2(z_in, std::sqrt(x_in * x_in + y_in * y_in));

        std::cout << std::endl;
        std::cout << "Calculate azimuth = " << myDecoder.radDeg(azimuth_out) << std::endl;
        std::cout << "Calculate elevation = " << myDecoder.radDeg(elevation_out) << std::endl;

        if (test_choice == 8 || test_choice == 9) {
            std::cout << std::endl;
            std::cout << "Output Left = " << myDecoder.outputL << std::endl;
            std::cout << "Output Right = " << myDecoder.outputR << std::endl;
        }

        std::cout << std::endl;
        std::cout << "Repeat? y for yes.\n";
        if (!input.readWord(answer)) {
            // End of input here is a normal end, if everything printed got out.
            return input.outputIntact() ? 0 : input.reportFailure();
        }
        std::cout << std::endl;
    } while (answer == "y");

    return input.outputIntact() ? 0 : input.reportFailure();
}

// BrisomelProbe as a user meets it: every transcript in transcripts/*.txt,
// written out by hand from the documented line-by-line behaviour and stated
// values, is run against the built probe as a child process.  A transcript
// holds the probe's standard input, its whole standard output and standard
// error, and its exit status; failed reads (end of input, text that is not a
// number) end the program at once with a status and one line on standard
// error.
//
// The format of a transcript file:
//
//   # what the transcript shows               comment lines, at the top
//   status: 0                                 the exit status
//   stdin: /dev/null closed                   optional: no pipe; one run each
//   arguments: --help y                       optional: the command line
//   == input                                  standard input of one run; several
//   ...                                         input sections are several runs
//                                               that give the same transcript
//   == await / == send                        instead of input, a dialogue: the
//   ...                                         output so far must end with the
//                                               awaited text before the next send
//   == output                                 the whole standard output
//   == stderr                                 the whole standard error (none: empty)
//   == end                                    the end of the transcript
//
// Inside a section each line stands for its text and a line end; a "\" at
// the end of a line drops that line end.  "\\", "\t", "\r" and "\xHH" stand
// for a backslash, a tab, a carriage return and any byte.  The lines between
// "== repeat N" and "== end repeat" stand N times.
#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"

namespace {

using brisomel_test::ChildProcess;
using brisomel_test::ChildResult;
using brisomel_test::ChildStdin;

struct Transcript {
    std::string name;   // the file name without .txt
    std::string error;  // why the file could not be read, or ""
    int status = -1;
    std::vector<ChildStdin> modes{ChildStdin::pipe};
    std::vector<std::string> arguments;
    std::vector<std::string> inputs;                           // one run each
    std::vector<std::pair<bool, std::string>> dialogue;        // {await?, text}
    std::string out, err;
};

void PrintTo(const Transcript& t, std::ostream* os) { *os << t.name; }

// One line of a section: its text with the escapes resolved; `lineEnd`
// says whether the line stands for a line end too.
std::string unescape(const std::string& line, bool& lineEnd) {
    std::string text;
    lineEnd = true;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\') {
            text += line[i];
            continue;
        }
        if (i + 1 == line.size()) {
            lineEnd = false;
            break;
        }
        const char next = line[++i];
        if (next == '\\') {
            text += '\\';
        } else if (next == 't') {
            text += '\t';
        } else if (next == 'r') {
            text += '\r';
        } else if (next == 'x' && i + 2 < line.size() && std::isxdigit(static_cast<unsigned char>(line[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(line[i + 2]))) {
            text += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            throw std::runtime_error("unknown escape \\" + std::string(1, next) + " in: " + line);
        }
    }
    return text;
}

// The text of the section that starts at lines[at]; leaves `at` on the line
// that ends it (the next "== " line other than a repeat).
std::string sectionText(const std::vector<std::string>& lines, std::size_t& at) {
    std::string text;
    while (at < lines.size()) {
        const std::string& line = lines[at];
        if (line.rfind("== repeat ", 0) == 0) {
            const long count = std::stol(line.substr(10));
            std::size_t end = ++at;
            std::string once;
            for (; end < lines.size() && lines[end] != "== end repeat"; ++end) {
                if (lines[end].rfind("== ", 0) == 0) throw std::runtime_error("a section inside a repeat: " + lines[end]);
                bool lineEnd = true;
                once += unescape(lines[end], lineEnd);
                if (lineEnd) once += '\n';
            }
            if (end == lines.size()) throw std::runtime_error("\"== repeat\" without \"== end repeat\"");
            for (long n = 0; n < count; ++n) text += once;
            at = end + 1;
            continue;
        }
        if (line.rfind("== ", 0) == 0) break;
        bool lineEnd = true;
        text += unescape(line, lineEnd);
        if (lineEnd) text += '\n';
        ++at;
    }
    return text;
}

Transcript parse(const std::string& name, const std::string& content) {
    Transcript t;
    t.name = name;
    std::vector<std::string> lines;
    std::istringstream in(content);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::size_t at = 0;
    bool ended = false, sawStatus = false, sawOutput = false;
    while (at < lines.size() && !ended) {
        const std::string& line = lines[at];
        if (line.empty() || line[0] == '#') {
            ++at;
        } else if (line.rfind("status: ", 0) == 0) {
            t.status = std::stoi(line.substr(8));
            sawStatus = true;
            ++at;
        } else if (line.rfind("stdin: ", 0) == 0) {
            t.modes.clear();
            std::istringstream words(line.substr(7));
            for (std::string word; words >> word;) {
                if (word == "pipe") t.modes.push_back(ChildStdin::pipe);
                else if (word == "/dev/null") t.modes.push_back(ChildStdin::devNull);
                else if (word == "closed") t.modes.push_back(ChildStdin::closed);
                else throw std::runtime_error("unknown stdin: " + word);
            }
            ++at;
        } else if (line.rfind("arguments: ", 0) == 0) {
            std::istringstream words(line.substr(11));
            for (std::string word; words >> word;) t.arguments.push_back(word);
            ++at;
        } else if (line == "== end") {
            ended = true;
        } else if (line == "== input" || line == "== await" || line == "== send" || line == "== output" ||
                   line == "== stderr") {
            const std::string section = line.substr(3);
            const std::string text = sectionText(lines, ++at);
            if (section == "input") t.inputs.push_back(text);
            else if (section == "await") t.dialogue.emplace_back(true, text);
            else if (section == "send") t.dialogue.emplace_back(false, text);
            else if (section == "output") t.out = text, sawOutput = true;
            else t.err = text;
        } else {
            throw std::runtime_error("a line outside any section: " + line);
        }
    }
    if (!ended) throw std::runtime_error("no \"== end\" line");
    if (!sawStatus) throw std::runtime_error("no status line");
    if (!sawOutput) throw std::runtime_error("no output section");
    if (!t.inputs.empty() && !t.dialogue.empty()) throw std::runtime_error("both input and a dialogue");
    if (t.inputs.empty() && t.dialogue.empty()) t.inputs.push_back("");
    return t;
}

std::vector<Transcript> transcripts() {
    std::vector<std::string> files;
    if (DIR* dir = opendir(BRISOMEL_TRANSCRIPTS_DIR)) {
        while (dirent* entry = readdir(dir)) {
            const std::string file = entry->d_name;
            if (file.size() > 4 && file.compare(file.size() - 4, 4, ".txt") == 0) files.push_back(file);
        }
        closedir(dir);
    }
    std::sort(files.begin(), files.end());
    std::vector<Transcript> result;
    for (const std::string& file : files) {
        const std::string name = file.substr(0, file.size() - 4);
        std::ifstream in(std::string(BRISOMEL_TRANSCRIPTS_DIR) + "/" + file, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        try {
            result.push_back(parse(name, content.str()));
        } catch (const std::exception& e) {
            Transcript broken;
            broken.name = name;
            broken.error = e.what();
            result.push_back(broken);
        }
    }
    return result;
}

std::vector<std::string> commandLine(const Transcript& t) {
    std::vector<std::string> argv{BRISOMEL_PROBE_PATH};
    argv.insert(argv.end(), t.arguments.begin(), t.arguments.end());
    return argv;
}

void expectTranscript(const Transcript& t, const ChildResult& r) {
    EXPECT_FALSE(r.timedOut) << "the probe did not end";
    EXPECT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, t.status);
    EXPECT_EQ(r.out, t.out);
    EXPECT_EQ(r.err, t.err);
}

class ProbeTranscript : public ::testing::TestWithParam<Transcript> {};

TEST_P(ProbeTranscript, MatchesTheProbe) {
    const Transcript& t = GetParam();
    ASSERT_EQ(t.error, "") << "transcripts/" << t.name << ".txt cannot be read";
    if (!t.dialogue.empty()) {
        ChildProcess probe(commandLine(t));
        for (const auto& [await, text] : t.dialogue) {
            if (await)
                ASSERT_TRUE(probe.waitForOutputEnding(text)) << "waiting for:\n" << text << "\nafter:\n" << probe.outputSoFar();
            else
                probe.send(text);
        }
        expectTranscript(t, probe.finish());
        return;
    }
    for (const ChildStdin mode : t.modes) {
        for (std::size_t run = 0; run < t.inputs.size(); ++run) {
            SCOPED_TRACE("input " + std::to_string(run + 1) +
                         (mode == ChildStdin::devNull ? ", /dev/null" : mode == ChildStdin::closed ? ", closed" : ""));
            expectTranscript(t, brisomel_test::runChild(commandLine(t), t.inputs[run], mode));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Transcripts, ProbeTranscript, ::testing::ValuesIn(transcripts()),
                         [](const ::testing::TestParamInfo<Transcript>& param) {
                             std::string name;
                             for (char c : param.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// The folder is where the build says, and holds the transcripts.
TEST(ProbeTranscripts, AreFound) { EXPECT_FALSE(transcripts().empty()) << BRISOMEL_TRANSCRIPTS_DIR; }

}  // namespace

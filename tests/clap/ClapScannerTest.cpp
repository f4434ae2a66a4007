// Qtractor's plug-in scanner reads the built module as qtractor itself
// does: one "CLAP|name|aIn:aOut|noteIn:noteOut|parIn:parOut|flags|path|index|hash"
// line per plug-in on its standard output.
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"

namespace {

const char* const kScanner = "/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan";

std::vector<std::string> split(const std::string& s, char at) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(s);
    while (std::getline(in, field, at)) out.push_back(field);
    return out;
}

// The scanner's output for one request line; `status` its exit status, or -1.
std::string scan(const std::string& request, int& status) {
    const brisomel_test::ChildResult r =
        brisomel_test::runChild({kScanner}, request + "\n", brisomel_test::ChildStdin::pipe, std::chrono::seconds(60));
    status = r.exited ? r.status : -1;
    return r.out;
}

TEST(QtractorScanner, ReadsNamePortsParametersAndGui) {
    if (FILE* f = std::fopen(kScanner, "rb")) {
        std::fclose(f);
    } else {
        FAIL() << kScanner << " is missing: scripts/setup.sh installs qtractor";
    }
    int status = -1;
    const std::string out = scan(std::string("CLAP:") + BRISOMEL_CLAP_MODULE, status);
    ASSERT_EQ(status, 0) << out;
    const std::vector<std::string> lines = split(out, '\n');
    ASSERT_EQ(lines.size(), 1u) << out;
    const std::vector<std::string> f = split(lines[0], '|');
    ASSERT_EQ(f.size(), 9u) << lines[0];
    EXPECT_EQ(f[0], "CLAP");
    EXPECT_EQ(f[1], "Brisomel Decoder");
    EXPECT_EQ(f[2], "4:2");   // audio channels in and out of the main ports
    EXPECT_EQ(f[3], "0:0");   // no note ports
    EXPECT_EQ(f[4], "12:0");  // twelve parameters, none read-only
    const std::vector<std::string> flags = split(f[5], ',');
    EXPECT_EQ(flags, (std::vector<std::string>{"GUI", "EXT", "RT"})) << f[5];
    EXPECT_EQ(f[6], BRISOMEL_CLAP_MODULE);
    EXPECT_EQ(f[7], "0");
}

// A file that is no CLAP module gets the scanner's error line, not a record.
TEST(QtractorScanner, RefusesAFileThatIsNoModule) {
    int status = -1;
    const std::string out = scan(std::string("CLAP:") + BRISOMEL_CLAP_TEST_SOURCE, status);
    EXPECT_EQ(out.find("CLAP|"), std::string::npos) << out;
}

}  // namespace

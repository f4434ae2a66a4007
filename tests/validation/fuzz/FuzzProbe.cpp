// libFuzzer target: the probe's dialogue, compiled in with its entry renamed,
// reading each input as its standard input.  It must end with status 0, 1
// or 2, never crash and never hang.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

int probe_main();

namespace {

// Swallows the dialogue's output.
class Discard : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::stringbuf input(std::string(reinterpret_cast<const char*>(data), size), std::ios::in);
    Discard discard;
    std::streambuf* oldIn = std::cin.rdbuf(&input);
    std::streambuf* oldOut = std::cout.rdbuf(&discard);
    std::streambuf* oldErr = std::cerr.rdbuf(&discard);
    std::cin.clear();
    std::cout.clear();
    std::cerr.clear();
    const int status = probe_main();
    std::cin.rdbuf(oldIn);
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    std::cin.clear();
    if (status != 0 && status != 1 && status != 2) {
        std::fprintf(stderr, "the probe ended with status %d\n", status);
        std::abort();
    }
    return 0;
}

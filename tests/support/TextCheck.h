// The check of a text a plug-in answered into a host's buffer, prefilled
// with `fill` bytes: either untouched, or a text whose NUL lies within
// `limit` bytes and nothing written past it.
#pragma once

#include <cstddef>
#include <string>

namespace brisomel_test {

// Says what is wrong, or returns "".
inline std::string checkText(const unsigned char* buffer, std::size_t size, unsigned char fill, std::size_t limit) {
    bool untouchedBuffer = true;
    std::size_t terminator = size;
    for (std::size_t i = 0; i < size; ++i) {
        if (buffer[i] != fill) untouchedBuffer = false;
        if (buffer[i] == 0 && terminator == size) terminator = i;
    }
    if (untouchedBuffer) return "";  // nothing written at all is allowed
    if (terminator == size) return "text without a terminating NUL";
    if (terminator + 1 > limit)
        return "text of " + std::to_string(terminator + 1) + " bytes with its NUL, limit " + std::to_string(limit);
    for (std::size_t i = terminator + 1; i < size; ++i)
        if (buffer[i] != fill) return "byte " + std::to_string(i) + " past the terminator was written";
    return "";
}

inline bool untouched(const unsigned char* buffer, std::size_t size, unsigned char fill) {
    for (std::size_t i = 0; i < size; ++i)
        if (buffer[i] != fill) return false;
    return true;
}

}  // namespace brisomel_test

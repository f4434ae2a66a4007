// Bit-exact comparison of doubles for the decoder's worked values: -0 and
// +0 are different, and a NaN matches any NaN.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace brisomel_test {

// Compares doubles by their 64 bits inside a gtest predicate, which accepts two values when the
// bits agree or both are NaN. EXPECT_SAME_DOUBLE supplies the two expressions' texts and values,
// and show formats the values for the failure message.
inline std::uint64_t bitsOf(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline double doubleFromBits(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline std::string show(double value) {
    std::ostringstream out;
    // Seventeen significant digits tell any two different finite doubles apart, so a mismatch in
    // the last bit still prints as two different numbers.
    out << std::setprecision(17) << value;
    return out.str();
}

inline ::testing::AssertionResult sameDouble(const char* actualText, const char* expectedText, double actual,
                                             double expected) {
    // Tested before the bits because two NaNs may differ in sign or payload.
    if (std::isnan(actual) && std::isnan(expected)) return ::testing::AssertionSuccess();
    if (bitsOf(actual) == bitsOf(expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actualText << " is " << show(actual) << ", expected " << expectedText
                                         << " = " << show(expected);
}

}  // namespace brisomel_test

// EXPECT_EQ with -0 told from +0.
#define EXPECT_SAME_DOUBLE(actual, expected) EXPECT_PRED_FORMAT2(::brisomel_test::sameDouble, actual, expected)

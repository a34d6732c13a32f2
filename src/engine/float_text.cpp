/*
 * Writes a float by trying ever longer printf forms until strtof gives the same value back.
 * Parsing checks the grammar by hand first, because strtof alone would also take leading spaces,
 * hex and "inf".
 */
#include "engine/float_text.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

bool reads_back(const char* text, float v) {
    return std::strtof(text, nullptr) == v;
}

}  // namespace

std::string shortest_float_text(float v) {
    if (!std::isfinite(v)) return "0";
    // Minus zero compares equal to zero, so the read-back test could not tell the sign.
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    char general[48] = "0";
    // Nine significant digits tell any two floats apart, so the loop ends with a text that reads
    // back.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(general, sizeof general, "%.*g", digits, static_cast<double>(v));
        if (reads_back(general, v)) break;
    }
    if (!std::strchr(general, 'e')) return general;
    // "%g" turns to an exponent early (540 at one digit is "5e+02"); the plain form wins where
    // it is no longer.
    const double a = std::fabs(static_cast<double>(v));
    if (a >= 1e-5 && a < 1e16) {
        char fixed[64];
        for (int decimals = 0; decimals <= 45; ++decimals) {
            std::snprintf(fixed, sizeof fixed, "%.*f", decimals, static_cast<double>(v));
            if (reads_back(fixed, v)) {
                // For 540 the general form is "5.4e+02", 7 characters, and the fixed form "540"
                // has 3, so it wins.
                if (std::strlen(fixed) <= std::strlen(general)) return fixed;
                break;
            }
        }
    }
    return general;
}

bool parse_float_text(std::string_view s, float& out) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    if (i < n && s[i] == '-') ++i;
    std::size_t digits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(s[i])))
        ++i, ++digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(s[i])))
            ++i, ++digits;
    }
    // Digits on both sides of the point count together: "5." and ".5" pass, "." does not.
    if (digits == 0) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < n && std::isdigit(static_cast<unsigned char>(s[i])))
            ++i, ++exp_digits;
        if (exp_digits == 0) return false;
    }
    // The limit of 64 leaves room in the buffer for the terminator, which strtof needs and a
    // string_view may lack.
    if (i != n || n > 64) return false;
    char buf[72];
    std::memcpy(buf, s.data(), n);
    buf[n] = '\0';
    char* end = nullptr;
    const float v = std::strtof(buf, &end);
    // "1e99" overflows to infinity and is refused; out is written only on success.
    if (end != buf + n || !std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace engine

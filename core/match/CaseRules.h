// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

// The letter-case rule and the UTF-8 decoder under the scanner. Internal to trawlix_match.
namespace textmatch::detail {

// A unit of comparison: a lower-cased code point, or kRaw + b for a byte b outside valid UTF-8.
using Unit = std::uint32_t;
constexpr Unit kRaw = 0x110000;

// Letter case exists only in the first two planes; above them every character is its own lower
// case (tests check this against the toolkit's tables).
constexpr char32_t kCased = 0x20000;

struct CaseTables
{
    std::array<char32_t, kCased> lower;
    std::array<std::uint8_t, 256> ascii;
    // Characters outside ASCII whose lower case is an ASCII letter (U+0130 and U+212A in Unicode
    // 15): the ASCII fast path must look out for them.
    std::vector<char32_t> toAscii;
    // Every (lower case, character) pair where the two differ, by lower case.
    std::vector<std::pair<char32_t, char32_t>> upperOf;
};

const CaseTables &tables();

inline Unit lower(Unit cp, const CaseTables &t)
{
    return cp < kCased ? t.lower[cp] : cp;
}

inline bool isContinuation(std::uint8_t b)
{
    return (b & 0xC0) == 0x80;
}

// Decodes the unit at p. Returns the bytes it takes, or 0 when the bytes up to end are the
// unfinished start of a valid sequence and more may follow (final false).
inline std::size_t decode(const std::uint8_t *p, const std::uint8_t *end, bool final, Unit &cp)
{
    const std::uint8_t b0 = p[0];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len;
    std::uint8_t lo = 0x80, hi = 0xBF;
    Unit v;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        v = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        v = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0;
        else if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        v = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90;
        else if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        cp = kRaw + b0;
        return 1;
    }
    const std::size_t avail = std::size_t(end - p);
    for (std::size_t i = 1; i < len; ++i) {
        if (i >= avail) {
            if (final)
                break;
            return 0;
        }
        const std::uint8_t b = p[i];
        if (b < lo || b > hi)
            break;
        lo = 0x80;
        hi = 0xBF;
        v = (v << 6) | (b & 0x3F);
        if (i + 1 == len) {
            cp = v;
            return len;
        }
    }
    cp = kRaw + b0;
    return 1;
}

// A whole text as lower-cased units.
std::vector<Unit> decodeAll(std::string_view text);

// The characters whose lower case is u (u itself among them when it is its own lower case).
std::vector<char32_t> preimages(Unit u);

} // namespace textmatch::detail

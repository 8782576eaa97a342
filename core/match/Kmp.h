// SPDX-License-Identifier: MIT
#pragma once

#include "core/match/CaseRules.h"

#include <cstdint>
#include <vector>

// The keyword as Knuth-Morris-Pratt steps through it, for the scanner and for finding the
// places of the keyword. Internal to trawlix_match.
namespace textmatch::detail {

struct Kmp
{
    explicit Kmp(std::vector<Unit> units);

    std::vector<Unit> keyword; // lower-cased
    std::vector<std::size_t> fail;

    // The bytes a unit equal to the keyword's first can begin with, when there are at most three
    // and each always begins a unit: with nothing matched yet, a scan jumps to the next of them.
    std::uint8_t first[3] = {};
    int firstCount = 0;
};

// The first byte of the UTF-8 sequence of c.
std::uint8_t leadByte(char32_t c);
// Appends b to bytes unless it holds it.
void addOnce(std::vector<std::uint8_t> &bytes, std::uint8_t b);

} // namespace textmatch::detail

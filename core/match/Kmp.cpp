// SPDX-License-Identifier: MIT
#include "core/match/Kmp.h"

#include <algorithm>

namespace textmatch::detail {

// Prepares a keyword for Knuth-Morris-Pratt: the constructor fills the fallback table, then
// collects the bytes a match can begin with from the preimages of the first unit.
std::uint8_t leadByte(char32_t c)
{
    return std::uint8_t(c < 0x80          ? c
                            : c < 0x800   ? 0xC0 | (c >> 6)
                            : c < 0x10000 ? 0xE0 | (c >> 12)
                                          : 0xF0 | (c >> 18));
}

void addOnce(std::vector<std::uint8_t> &bytes, std::uint8_t b)
{
    if (std::find(bytes.begin(), bytes.end(), b) == bytes.end())
        bytes.push_back(b);
}

Kmp::Kmp(std::vector<Unit> units)
    : keyword(std::move(units))
    , fail(keyword.size(), 0)
{
    for (std::size_t i = 1, j = 0; i < keyword.size(); ++i) {
        while (j > 0 && keyword[i] != keyword[j])
            j = fail[j - 1];
        if (keyword[i] == keyword[j])
            ++j;
        // The length of the longest proper prefix that also ends at i: "aab" gives 0, 1, 0.
        fail[i] = j;
    }
    if (keyword.empty())
        return;
    std::vector<std::uint8_t> bytes;
    if (keyword[0] >= kRaw)
        addOnce(bytes, std::uint8_t(keyword[0] - kRaw));
    for (char32_t c : preimages(keyword[0]))
        addOnce(bytes, leadByte(c));
    // firstCount stays 0 here, which turns the jump off. A keyword starting with 'k' just fits,
    // with 'k', 'K' and 0xE2.
    if (bytes.empty() || bytes.size() > 3
        || std::any_of(bytes.begin(), bytes.end(), isContinuation))
        return;
    firstCount = int(bytes.size());
    std::copy(bytes.begin(), bytes.end(), first);
}

} // namespace textmatch::detail

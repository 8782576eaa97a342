// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

// The byte searches under the scanner, in SSE2 and, where the processor has it, in AVX2; both
// give the same answers. Internal to trawlix_match.
namespace textmatch::detail {

// The keyword of the fast path, in lower case and all ASCII, with the two places of it that the
// search compares first (the two rarest bytes, or the one place of a one-byte keyword twice).
struct AsciiKeyword
{
    const std::uint8_t *bytes;
    std::size_t size;
    std::size_t rare, rare2;
};

struct ByteSearch
{
    // The first byte at or after p that is one of set[0..count), count 1 to 3; or end.
    const std::uint8_t *(*findAny)(const std::uint8_t *p, const std::uint8_t *end,
                                   const std::uint8_t *set, int count);
    // Whether the keyword, ASCII letters in either case, starts at one of the places
    // [0, starts) of buf; buf holds starts + keyword.size - 1 bytes.
    bool (*findAscii)(const std::uint8_t *buf, std::size_t starts, const AsciiKeyword &keyword);
};

// The searches for a matcher made now.
const ByteSearch &byteSearch();
// Whether AVX2 may be used where the processor has it, and whether it is used now.
void setAvx2Allowed(bool allowed);
bool avx2InForce();

} // namespace textmatch::detail

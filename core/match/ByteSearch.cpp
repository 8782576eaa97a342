// SPDX-License-Identifier: MIT
#include "core/match/ByteSearch.h"

#include "core/match/CaseRules.h"

#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace textmatch {

namespace detail {

namespace {

// Searches raw bytes for the first member of a small set, or for an ASCII keyword in either case.
// The keyword searches look for its rarest bytes and confirm each candidate place with matchesAt,
// which folds the text through a table and so needs the keyword already in lower case. Each vector
// search leaves the places that don't fill a register to a narrower one, so nothing is read past
// the buffer. byteSearch() picks the pair of functions by processor and by the gAvx2Allowed
// switch.
inline bool matchesAt(const std::uint8_t *s, const AsciiKeyword &k, const CaseTables &t)
{
    std::size_t i = 0;
    while (i < k.size && t.ascii[s[i]] == k.bytes[i])
        ++i;
    return i == k.size;
}

// The rarest byte in its two cases, each found by memchr: for one-byte keywords, and where
// there are no vector instructions.
bool findAsciiByMemchr(const std::uint8_t *buf, std::size_t starts, const AsciiKeyword &k)
{
    const CaseTables &t = tables();
    const std::uint8_t lowerByte = k.bytes[k.rare];
    const std::uint8_t upperByte
        = lowerByte >= 'a' && lowerByte <= 'z' ? std::uint8_t(lowerByte - 32) : lowerByte;
    // A match starting at place s has its rare byte at buf + s + k.rare, so the window of starts
    // bytes is shifted by k.rare. Each hit q then maps back to the start q - k.rare.
    const std::uint8_t *from = buf + k.rare;
    const std::uint8_t *to = from + starts;
    auto next = [&](const std::uint8_t *at, std::uint8_t b) {
        return static_cast<const std::uint8_t *>(std::memchr(at, b, std::size_t(to - at)));
    };
    const std::uint8_t *nl = next(from, lowerByte);
    const std::uint8_t *nu = upperByte != lowerByte ? next(from, upperByte) : nullptr;
    // Both cursors move forward only, and only the one just tried is searched again, so neither
    // case is scanned twice over the same bytes. The nearer hit goes first; a null cursor means
    // that case has run out.
    while (nl || nu) {
        const bool takeLower = nl && (!nu || nl < nu);
        const std::uint8_t *q = takeLower ? nl : nu;
        if (matchesAt(q - k.rare, k, t))
            return true;
        if (takeLower)
            nl = q + 1 < to ? next(q + 1, lowerByte) : nullptr;
        else
            nu = q + 1 < to ? next(q + 1, upperByte) : nullptr;
    }
    return false;
}

const std::uint8_t *findAnyFrom(const std::uint8_t *p, const std::uint8_t *end,
                                const std::uint8_t *set, int count)
{
    // With two bytes in the set the second stands in for the third, so one loop serves both
    // counts. A count of 1 must go to findOne, since set[1] is read here.
    const std::uint8_t third = set[count == 3 ? 2 : 1];
    for (; p < end; ++p) {
        if (*p == set[0] || *p == set[1] || *p == third)
            return p;
    }
    return end;
}

const std::uint8_t *findOne(const std::uint8_t *p, const std::uint8_t *end, std::uint8_t b)
{
    const void *at = std::memchr(p, b, std::size_t(end - p));
    return at ? static_cast<const std::uint8_t *>(at) : end;
}

#if defined(__SSE2__)

// Letters of either case compare equal once the 0x20 bit is set in the text's byte.
inline char foldBit(std::uint8_t lowerByte)
{
    // Setting 0x20 turns 'K' (0x4B) into 'k' (0x6B), and no other byte becomes 'k'. For a digit or
    // sign the bit stays clear, or unrelated bytes would compare equal.
    return char(lowerByte >= 'a' && lowerByte <= 'z' ? 0x20 : 0);
}

const std::uint8_t *findAnySse2(const std::uint8_t *p, const std::uint8_t *end,
                                const std::uint8_t *set, int count)
{
    if (count == 1)
        return findOne(p, end, set[0]);
    const __m128i a = _mm_set1_epi8(char(set[0])), b = _mm_set1_epi8(char(set[1])),
                  c = _mm_set1_epi8(char(set[count == 3 ? 2 : 1]));
    for (; end - p >= 16; p += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const int mask = _mm_movemask_epi8(_mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(x, a), _mm_cmpeq_epi8(x, b)), _mm_cmpeq_epi8(x, c)));
        // Bit i of the mask stands for p[i], so the lowest set bit is the earliest hit.
        if (mask != 0)
            return p + __builtin_ctz(unsigned(mask));
    }
    return findAnyFrom(p, end, set, count);
}

// The target attribute allows AVX2 instructions in this function alone, so it may run only where
// the processor has them; byteSearch() sees to that.
__attribute__((target("avx2"))) const std::uint8_t *
findAnyAvx2(const std::uint8_t *p, const std::uint8_t *end, const std::uint8_t *set, int count)
{
    if (count == 1)
        return findOne(p, end, set[0]);
    const __m256i a = _mm256_set1_epi8(char(set[0])), b = _mm256_set1_epi8(char(set[1])),
                  c = _mm256_set1_epi8(char(set[count == 3 ? 2 : 1]));
    for (; end - p >= 32; p += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        const int mask = _mm256_movemask_epi8(
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(x, a), _mm256_cmpeq_epi8(x, b)),
                            _mm256_cmpeq_epi8(x, c)));
        if (mask != 0)
            return p + __builtin_ctz(unsigned(mask));
    }
    return findAnySse2(p, end, set, count);
}

// Two bytes of the keyword at once, sixteen places at a time, from place s on.
bool findAsciiSse2From(const std::uint8_t *buf, std::size_t s, std::size_t starts,
                       const AsciiKeyword &k)
{
    const CaseTables &t = tables();
    const __m128i fold1 = _mm_set1_epi8(foldBit(k.bytes[k.rare])),
                  fold2 = _mm_set1_epi8(foldBit(k.bytes[k.rare2]));
    const __m128i want1 = _mm_set1_epi8(char(k.bytes[k.rare])),
                  want2 = _mm_set1_epi8(char(k.bytes[k.rare2]));
    // The last load ends at buf + s + 15 + the rare place, which s + 16 <= starts keeps inside the
    // starts + size - 1 bytes of the buffer. With 20 starts and a 5-byte keyword, the buffer has
    // 24 bytes; places 0 to 15 go at once and 16 to 19 singly.
    for (; s + 16 <= starts; s += 16) {
        const __m128i x1 = _mm_or_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + s + k.rare)), fold1);
        const __m128i x2 = _mm_or_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(buf + s + k.rare2)), fold2);
        unsigned mask = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x1, want1), _mm_cmpeq_epi8(x2, want2))));
        // A set bit means only that two keyword bytes fit, so the whole keyword is still compared.
        // Clearing the lowest bit moves on to the next candidate.
        for (; mask != 0; mask &= mask - 1) {
            if (matchesAt(buf + s + unsigned(__builtin_ctz(mask)), k, t))
                return true;
        }
    }
    for (; s < starts; ++s) {
        if (matchesAt(buf + s, k, t))
            return true;
    }
    return false;
}

bool findAsciiSse2(const std::uint8_t *buf, std::size_t starts, const AsciiKeyword &k)
{
    // A one-byte keyword has no second place to narrow the candidates, so memchr does the work.
    return k.size < 2 ? findAsciiByMemchr(buf, starts, k) : findAsciiSse2From(buf, 0, starts, k);
}

// As findAsciiSse2, thirty-two places at a time; the last places go sixteen at a time.
__attribute__((target("avx2"))) bool findAsciiAvx2(const std::uint8_t *buf, std::size_t starts,
                                                   const AsciiKeyword &k)
{
    if (k.size < 2)
        return findAsciiByMemchr(buf, starts, k);
    const CaseTables &t = tables();
    const __m256i fold1 = _mm256_set1_epi8(foldBit(k.bytes[k.rare])),
                  fold2 = _mm256_set1_epi8(foldBit(k.bytes[k.rare2]));
    const __m256i want1 = _mm256_set1_epi8(char(k.bytes[k.rare])),
                  want2 = _mm256_set1_epi8(char(k.bytes[k.rare2]));
    std::size_t s = 0;
    for (; s + 32 <= starts; s += 32) {
        const __m256i x1 = _mm256_or_si256(
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(buf + s + k.rare)), fold1);
        const __m256i x2 = _mm256_or_si256(
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(buf + s + k.rare2)), fold2);
        unsigned mask = unsigned(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(x1, want1), _mm256_cmpeq_epi8(x2, want2))));
        for (; mask != 0; mask &= mask - 1) {
            if (matchesAt(buf + s + unsigned(__builtin_ctz(mask)), k, t))
                return true;
        }
    }
    // Goes on from the first place not yet tried: with 50 starts, 0 to 31 are done here, 32 to 47
    // sixteen at once, and 48 and 49 singly.
    return findAsciiSse2From(buf, s, starts, k);
}

constexpr ByteSearch kSse2 { findAnySse2, findAsciiSse2 };
constexpr ByteSearch kAvx2 { findAnyAvx2, findAsciiAvx2 };

bool processorHasAvx2()
{
    // The processor is asked on the first call only, and the answer is kept.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#else

const std::uint8_t *findAnyPortable(const std::uint8_t *p, const std::uint8_t *end,
                                    const std::uint8_t *set, int count)
{
    return count == 1 ? findOne(p, end, set[0]) : findAnyFrom(p, end, set, count);
}

constexpr ByteSearch kPortable { findAnyPortable, findAsciiByMemchr };

#endif

// Read when a search is chosen, not while it runs: a matcher keeps the pointer it got at
// construction, so a change reaches only matchers made later.
std::atomic<bool> gAvx2Allowed { true };

} // namespace

void setAvx2Allowed(bool allowed)
{
    gAvx2Allowed = allowed;
}

bool avx2InForce()
{
#if defined(__SSE2__)
    return gAvx2Allowed && processorHasAvx2();
#else
    return false;
#endif
}

const ByteSearch &byteSearch()
{
#if defined(__SSE2__)
    // Both tables live as long as the program, so callers may keep the address.
    return avx2InForce() ? kAvx2 : kSse2;
#else
    return kPortable;
#endif
}

} // namespace detail

} // namespace textmatch

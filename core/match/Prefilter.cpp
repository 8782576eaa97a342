// SPDX-License-Identifier: MIT
#include "core/match/Prefilter.h"

#include "core/match/ByteSearch.h"
#include "core/match/TextFeed.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace textmatch::detail {

namespace {

// The stretches and the other characters' that are looked for at once; with more, byte by byte.
constexpr std::size_t kMostLooks = 16;

// ASCII alone: a byte above 0x7F does not count as a word byte, so heldAt lets a place beside one
// stand.
bool isWordByte(std::uint8_t b)
{
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_';
}

// The share of the bytes of common text and source code that are b, roughly.
double byteOdds(std::uint8_t b)
{
    // a to z, from counts of English and of code.
    static constexpr double kLower[26]
        = { 4.5, 0.8, 2.5, 2.5, 7.0, 1.5, 1.0, 2.0, 4.5, 0.1, 0.4, 2.5, 1.5,
            4.0, 4.0, 1.5, 0.1, 4.0, 4.0, 5.0, 2.0, 0.6, 0.8, 0.3, 0.8, 0.1 };
    // The table is in percent: e gives 0.07, while E gives 0.007 + 0.001 = 0.008. The figures
    // serve to rank probes and stretches; they do not decide what matches.
    if (b >= 'a' && b <= 'z')
        return kLower[b - 'a'] / 100;
    if (b >= 'A' && b <= 'Z')
        return kLower[b - 'A'] / 1000 + 0.001;
    if (b >= '0' && b <= '9')
        return b <= '1' ? 0.01 : 0.005;
    switch (b) {
    case ' ':
        return 0.12;
    case '\t':
    case '\n':
        return 0.03;
    case '_':
    case '(':
    case ')':
    case ';':
    case ',':
    case '.':
    case '=':
    case '*':
    case '-':
    case '/':
        return 0.008;
    default:
        return b < 0x80 ? 0.002 : 0.0004;
    }
}

// Adds up the odds of the class's values. The rough figures for all 256 values come to more than
// 1, hence the cap.
double oddsOf(const ByteClass &c)
{
    double sum = 0;
    for (int b = 0; b < 256; ++b)
        if (c.has(std::uint8_t(b)))
            sum += byteOdds(std::uint8_t(b));
    return std::min(sum, 1.0);
}

using Range = std::pair<int, int>; // first and last byte

// The class as at most three ranges, gaps filled where it has more: a set that holds it.
std::vector<Range> rangesOver(const ByteClass &c)
{
    std::vector<Range> ranges;
    for (int b = 0; b < 256; ++b) {
        if (!c.has(std::uint8_t(b)))
            continue;
        if (!ranges.empty() && ranges.back().second == b - 1)
            ranges.back().second = b;
        else
            ranges.push_back({ b, b });
    }
    // A probe has room for three ranges, so the two with the smallest gap are joined until three
    // are left. For a, e, i and o the gaps are 4, 4 and 6; the first 4 goes, giving a to e, i, o.
    // The added b, c and d cost false hits, which heldAt turns down, but no place is lost.
    while (ranges.size() > 3) {
        std::size_t narrowest = 1;
        for (std::size_t i = 2; i < ranges.size(); ++i)
            if (ranges[i].first - ranges[i - 1].second
                < ranges[narrowest].first - ranges[narrowest - 1].second)
                narrowest = i;
        ranges[narrowest - 1].second = ranges[narrowest].second;
        ranges.erase(ranges.begin() + std::ptrdiff_t(narrowest));
    }
    return ranges;
}

// Lists the bytes a probe with these ranges really accepts, filled gaps included, so that the odds
// are those of the probe and not of the class. With fold, a range of just k takes both K and k.
ByteClass taken(const std::vector<Range> &ranges, bool fold)
{
    ByteClass out;
    for (int b = 0; b < 256; ++b) {
        const int seen = fold ? (b | 0x20) : b;
        for (const Range &r : ranges)
            if (seen >= r.first && seen <= r.second)
                out.add(std::uint8_t(b));
    }
    return out;
}

// The probe of a byte of a stretch, and the odds that it takes a byte.
std::pair<Probe, double> probeOf(const ByteClass &c, std::size_t offset)
{
    // Both forms take every byte of the class, and the one expected to hit less is used. For K and
    // k the odds are equal, but fold needs one range against two, so it wins. For K alone, fold
    // would also take k, so the plain form wins.
    ByteClass folded;
    for (int b = 0; b < 256; ++b)
        if (c.has(std::uint8_t(b)))
            folded.add(std::uint8_t(b | 0x20));
    const std::vector<Range> plain = rangesOver(c), fold = rangesOver(folded);
    const double plainOdds = oddsOf(taken(plain, false)), foldOdds = oddsOf(taken(fold, true));
    // Of two sets taken as often, the one of fewer ranges.
    const bool useFold
        = foldOdds < plainOdds || (foldOdds == plainOdds && fold.size() < plain.size());
    const std::vector<Range> &ranges = useFold ? fold : plain;
    Probe probe;
    probe.offset = offset;
    probe.fold = useFold;
    probe.ranges = int(ranges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        // Each range is kept as its first byte and its width, repeated over 32 lanes so that the
        // 16-byte and the 32-byte compare can load the same data.
        std::memset(probe.low[i].v, ranges[i].first, sizeof probe.low[i].v);
        std::memset(probe.span[i].v, ranges[i].second - ranges[i].first, sizeof probe.span[i].v);
    }
    // One value can be tested by a plain equality, even when folded.
    probe.single = ranges.size() == 1 && ranges[0].first == ranges[0].second;
    return { probe, useFold ? foldOdds : plainOdds };
}

#if defined(__SSE2__)

// Bit q of the result is set when the byte at at + q + probe.offset is taken, so bits stand for
// where the stretch would begin, not for where the probed byte lies. The caller must see to it
// that 16 bytes can be read from at + probe.offset.
inline unsigned probed(const std::uint8_t *at, const Probe &probe)
{
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + probe.offset));
    if (probe.fold)
        x = _mm_or_si128(x, _mm_set1_epi8(0x20));
    const auto lanes
        = [](const Lanes &l) { return _mm_load_si128(reinterpret_cast<const __m128i *>(l.v)); };
    if (probe.single)
        return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, lanes(probe.low[0]))));
    __m128i hit = _mm_setzero_si128();
    for (int r = 0; r < probe.ranges; ++r) {
        // SSE2 has no unsigned byte comparison, so d <= span is tested as min(d, span) == d. The
        // subtraction wraps, which puts bytes below the range out of it too: for a to z the span
        // is 25; c gives 2 and is taken, A gives 224 and is not.
        const __m128i d = _mm_sub_epi8(x, lanes(probe.low[r]));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_min_epu8(d, lanes(probe.span[r])), d));
    }
    return unsigned(_mm_movemask_epi8(hit));
}

// The same test as probed, on 32 places at once. The target attribute lets it be built without
// AVX2 for the whole program, so it may run only where the processor has AVX2.
__attribute__((target("avx2"))) inline unsigned probedAvx2(const std::uint8_t *at,
                                                           const Probe &probe)
{
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at + probe.offset));
    if (probe.fold)
        x = _mm256_or_si256(x, _mm256_set1_epi8(0x20));
    // Each Lanes is 32 bytes and aligned to 32, so low + r is the next range's vector and the
    // aligned loads hold.
    const auto *low = reinterpret_cast<const __m256i *>(probe.low);
    const auto *span = reinterpret_cast<const __m256i *>(probe.span);
    if (probe.single)
        return unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, _mm256_load_si256(low))));
    __m256i hit = _mm256_setzero_si256();
    for (int r = 0; r < probe.ranges; ++r) {
        const __m256i d = _mm256_sub_epi8(x, _mm256_load_si256(low + r));
        hit = _mm256_or_si256(
            hit, _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_load_si256(span + r)), d));
    }
    return unsigned(_mm256_movemask_epi8(hit));
}

#endif

} // namespace

// Multiplies the bytes' odds as if they were independent: "ee" gives 0.07 * 0.07 = 0.0049. An
// empty stretch gives 1.
double oddsOf(const Stretch &stretch)
{
    double odds = 1;
    for (const ByteClass &c : stretch)
        odds *= oddsOf(c);
    return odds;
}

double oddsOf(const std::vector<Stretch> &stretches)
{
    double sum = 0;
    for (const Stretch &s : stretches)
        sum += oddsOf(s);
    return std::min(sum, 1.0);
}

// Builds one look for each stretch, in the same order, so look k and stretch k belong together.
// mMain must be declared after mStretches: it counts the stretches once they are moved in and
// before the others are appended. The others must be above 0x7F, because the block scans pass over
// their looks where no such byte is.
Prefilter::Prefilter(std::vector<Stretch> stretches, const std::vector<char32_t> &others,
                     bool exact, bool wordBounded)
    : mStretches(std::move(stretches))
    , mMain(mStretches.size())
    , mExact(exact)
    , mWordBounded(wordBounded)
    , mAvx2(avx2InForce())
{
    // The other characters are looked for as stretches of their bytes.
    for (char32_t c : others) {
        std::string bytes;
        appendUtf8(bytes, c);
        Stretch s(bytes.size());
        for (std::size_t i = 0; i < bytes.size(); ++i)
            s[i].add(std::uint8_t(bytes[i]));
        // A character whose bytes are already a stretch needs no second look.
        if (std::find(mStretches.begin(), mStretches.end(), s) == mStretches.end())
            mStretches.push_back(std::move(s));
    }
    for (std::size_t i = 0; i < mStretches.size(); ++i) {
        const Stretch &s = mStretches[i];
        // The block scans stop early enough for the widest stretch to fit at each place of a
        // block.
        mWidest = std::max(mWidest, s.size());
        // The two bytes least often taken.
        std::vector<std::pair<double, Probe>> probes;
        for (std::size_t j = 0; j < s.size(); ++j) {
            auto [probe, odds] = probeOf(s[j], j);
            probes.push_back({ odds, probe });
        }
        // Stable, so of equally rare bytes the earlier is kept. For "the" the odds are 0.05, 0.02
        // and 0.07, so h is probed first and t second.
        std::stable_sort(probes.begin(), probes.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        Look look { i, {}, 0 };
        // A stretch of one byte gets a single probe.
        for (std::size_t k = 0; k < probes.size() && k < 2; ++k)
            look.probes[look.probeCount++] = probes[k].second;
        mLooks.push_back(look);
    }
    mSingles = std::all_of(mLooks.begin(), mLooks.end(), [](const Look &look) {
        return std::all_of(look.probes, look.probes + look.probeCount,
                           [](const Probe &probe) { return probe.single; });
    });
}

// The exact test behind the probes, which compare at most two bytes and may use widened ranges. at
// must not exceed size, or the subtraction wraps. The word test reads the bytes on either side,
// and the ends of data count as word ends: with wordBounded, "cat" is turned down in "concat" but
// held in "cat.".
bool Prefilter::heldAt(const std::uint8_t *data, std::size_t size, std::size_t k,
                       std::size_t at) const
{
    const Stretch &st = mStretches[k];
    if (st.size() > size - at)
        return false;
    std::size_t j = 0;
    while (j < st.size() && st[j].has(data[at + j]))
        ++j;
    if (j < st.size())
        return false;
    // The keyword's own bytes between ASCII word characters are no whole word.
    return !(mWordBounded && k == 0
             && ((at > 0 && isWordByte(data[at - 1]))
                 || (at + st.size() < size && isWordByte(data[at + st.size()]))));
}

std::size_t Prefilter::confirm(const std::uint8_t *data, std::size_t s, const unsigned *each,
                               unsigned any, std::size_t looks, std::size_t size) const
{
    // Goes through the set bits from the lowest, so the first place in the text wins whichever
    // look found it: for binary 10100, place 2 is tried before place 4.
    for (unsigned bits = any; bits != 0; bits &= bits - 1) {
        const unsigned q = unsigned(__builtin_ctz(bits));
        // Entries of each past looks were not filled for this block, so the caller passes the
        // number it used.
        for (std::size_t k = 0; k < looks; ++k)
            if ((each[k] >> q) & 1 && heldAt(data, size, mLooks[k].stretch, s + q))
                return s + q;
    }
    return size;
}

#if defined(__SSE2__)

// Scans whole blocks of 16 places. s is the caller's: when nothing is found it is left at the
// first place not yet looked at, where the next search goes on.
std::size_t Prefilter::findSse2(const std::uint8_t *data, std::size_t size, std::size_t &s,
                                std::size_t looks) const
{
    unsigned each[kMostLooks];
    // The last place is s + 15 and a probe's offset is below mWidest, so no load passes the end.
    // With size 100 and mWidest 5 the last block may start at 80, and reads up to byte 99.
    for (; s + 15 + mWidest <= size; s += 16) {
        // Every other character begins with a byte above 0x7F.
        const std::size_t used = mMain < looks
                && _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + s)))
                    != 0
            ? looks
            : mMain;
        unsigned any = 0;
        for (std::size_t k = 0; k < used; ++k) {
            // The second probe is worth its load only where the first, rarer one hit.
            unsigned m = probed(data + s, mLooks[k].probes[0]);
            if (m != 0 && mLooks[k].probeCount > 1)
                m &= probed(data + s, mLooks[k].probes[1]);
            each[k] = m;
            any |= m;
        }
        // The hits may all prove false; the scan then goes on with the next block.
        if (any != 0)
            if (const std::size_t at = confirm(data, s, each, any, used, size); at < size)
                return at;
    }
    return size;
}

// As findSse2, with blocks of 32 places and a shorter path for probes of single values. Call it
// only when mAvx2 is set.
__attribute__((target("avx2"))) std::size_t Prefilter::findAvx2(const std::uint8_t *data,
                                                                std::size_t size, std::size_t &s,
                                                                std::size_t looks) const
{
    unsigned each[kMostLooks];
    // Every other character begins with a byte above 0x7F.
    const auto highAt = [&](std::size_t at) __attribute__((target("avx2")))
    {
        return mMain < looks
            && _mm256_movemask_epi8(
                   _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + at)))
            != 0;
    };
    if (mSingles) {
        // Every probe takes one value: compared as a keyword's bytes are, the values kept at
        // hand.
        const std::size_t n = looks;
        __m256i want[kMostLooks][2], fold[kMostLooks][2];
        std::size_t offset[kMostLooks][2];
        for (std::size_t k = 0; k < n; ++k) {
            for (int p = 0; p < 2; ++p) {
                // A stretch with one probe has it twice; joining a result with itself changes
                // nothing and spares the loop a branch.
                const Probe &probe = mLooks[k].probes[p < mLooks[k].probeCount ? p : 0];
                want[k][p] = _mm256_load_si256(reinterpret_cast<const __m256i *>(probe.low));
                // Or-ing with 0 leaves the byte as it is, so plain and folded probes share the
                // same instructions.
                fold[k][p] = _mm256_set1_epi8(probe.fold ? 0x20 : 0);
                offset[k][p] = probe.offset;
            }
        }
        // Captures s by reference and so follows the loop below.
        const auto hits = [&](std::size_t k, int p) __attribute__((target("avx2")))
        {
            const __m256i x
                = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + s + offset[k][p]));
            return _mm256_cmpeq_epi8(_mm256_or_si256(x, fold[k][p]), want[k][p]);
        };
        for (; s + 31 + mWidest <= size; s += 32) {
            const std::size_t used = highAt(s) ? n : mMain;
            unsigned any = 0;
            for (std::size_t k = 0; k < used; ++k) {
                each[k] = unsigned(_mm256_movemask_epi8(_mm256_and_si256(hits(k, 0), hits(k, 1))));
                any |= each[k];
            }
            if (any != 0)
                if (const std::size_t at = confirm(data, s, each, any, used, size); at < size)
                    return at;
        }
        // No hit in whole blocks; the places from s on are left to find.
        return size;
    }
    // Probes with several values or ranges need the range test, so the second is run only after a
    // hit of the first.
    for (; s + 31 + mWidest <= size; s += 32) {
        const std::size_t used = highAt(s) ? looks : mMain;
        unsigned any = 0;
        for (std::size_t k = 0; k < used; ++k) {
            unsigned m = probedAvx2(data + s, mLooks[k].probes[0]);
            if (m != 0 && mLooks[k].probeCount > 1)
                m &= probedAvx2(data + s, mLooks[k].probes[1]);
            each[k] = m;
            any |= m;
        }
        if (any != 0)
            if (const std::size_t at = confirm(data, s, each, any, used, size); at < size)
                return at;
    }
    return size;
}

#endif

// Three searches share s, each taking up where the last stopped. With size 90, mWidest 5 and from
// 0, AVX2 covers places 0 to 63, SSE2 64 to 79, and the byte loop 80 to 89. Pass the whole line
// with from rather than a shortened one, since the word test reads the byte before a place.
std::size_t Prefilter::find(const std::uint8_t *data, std::size_t size, std::size_t from) const
{
    const std::size_t looks = mLooks.size();
    std::size_t s = from;
#if defined(__SSE2__)
    // The block scans keep their bits in arrays of kMostLooks entries; with more looks the byte
    // loop does all the work.
    if (looks <= kMostLooks) {
        if (mAvx2)
            if (const std::size_t at = findAvx2(data, size, s, looks); at < size)
                return at;
        if (const std::size_t at = findSse2(data, size, s, looks); at < size)
            return at;
    }
#endif
    // Near the end a stretch may still fit though a block does not; heldAt checks the length for
    // each stretch.
    for (; s < size; ++s)
        for (std::size_t k = 0; k < looks; ++k)
            if (heldAt(data, size, k, s))
                return s;
    return size;
}

} // namespace textmatch::detail

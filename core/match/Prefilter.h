// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A quick look for the places where a match may lie, so that a regular expression is run only on
// the lines that hold one. Internal to trawlix_match.
namespace textmatch::detail {

// A set of byte values.
struct ByteClass
{
    std::array<std::uint64_t, 4> bits {};

    void add(std::uint8_t b) { bits[b >> 6] |= std::uint64_t(1) << (b & 63); }
    void remove(std::uint8_t b) { bits[b >> 6] &= ~(std::uint64_t(1) << (b & 63)); }
    bool has(std::uint8_t b) const { return (bits[b >> 6] >> (b & 63)) & 1; }
    bool empty() const { return (bits[0] | bits[1] | bits[2] | bits[3]) == 0; }
    ByteClass &operator|=(const ByteClass &other)
    {
        for (std::size_t i = 0; i < bits.size(); ++i)
            bits[i] |= other.bits[i];
        return *this;
    }
    bool operator==(const ByteClass &) const = default;
};

// Consecutive bytes, each one of its class.
using Stretch = std::vector<ByteClass>;

// The most stretches a prefilter looks for at once (the other characters aside), and the
// longest.
inline constexpr std::size_t kMostStretches = 8;
inline constexpr std::size_t kLongestStretch = 32;

// How often a stretch may be expected at a place of common text and code, roughly: for choosing
// what to look for.
double oddsOf(const Stretch &stretch);
double oddsOf(const std::vector<Stretch> &stretches);

// A byte of a stretch that the look compares at many places at once: a byte is taken when it, or
// it with the 0x20 bit set (fold), lies in one of up to three ranges; single: one range of one
// value.
struct alignas(32) Lanes
{
    std::uint8_t v[32];
};
struct Probe
{
    Lanes low[3], span[3];
    std::size_t offset = 0;
    int ranges = 0;
    bool fold = false;
    bool single = false;
};

class Prefilter
{
public:
    // Every match holds bytes of one of the stretches, or one of the characters others (whose
    // bytes no stretch takes). exact: a stretch found is a match, and there is one stretch.
    // wordBounded: the first stretch is a whole match that must be no part of a longer word.
    Prefilter(std::vector<Stretch> stretches, const std::vector<char32_t> &others, bool exact,
              bool wordBounded);

    // The first place at or after from where a stretch or another character begins; size when
    // there is none. data begins a line, and its end ends one.
    std::size_t find(const std::uint8_t *data, std::size_t size, std::size_t from) const;
    bool exact() const { return mExact; }
    // The bytes of the stretch of an exact prefilter.
    std::size_t width() const { return mStretches.front().size(); }

private:
    struct Look
    {
        std::size_t stretch; // in mStretches
        Probe probes[2];
        int probeCount = 0;
    };

    // Whether stretch k begins at at.
    bool heldAt(const std::uint8_t *data, std::size_t size, std::size_t k, std::size_t at) const;
    // The first place of the block at s where a stretch begins, of those whose bit is set in
    // its look's bits (any: all of them); size when none. Of the looks, the first are used:
    // the other characters' are looked at only where a byte above 0x7F is.
    std::size_t confirm(const std::uint8_t *data, std::size_t s, const unsigned *each, unsigned any,
                        std::size_t looks, std::size_t size) const;
    std::size_t findSse2(const std::uint8_t *data, std::size_t size, std::size_t &s,
                         std::size_t looks) const;
    std::size_t findAvx2(const std::uint8_t *data, std::size_t size, std::size_t &s,
                         std::size_t looks) const;

    std::vector<Stretch> mStretches; // the other characters' bytes after the first mMain
    std::size_t mMain;
    std::vector<Look> mLooks;
    std::size_t mWidest = 0;
    bool mExact;
    bool mWordBounded;
    bool mAvx2;
    bool mSingles = false; // every probe takes one value
};

} // namespace textmatch::detail

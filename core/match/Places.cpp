// SPDX-License-Identifier: MIT
#include "core/match/Places.h"

#include "core/match/ByteSearch.h"
#include "core/match/CaseRules.h"
#include "core/match/Kmp.h"
#include "core/match/LineSearch.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace textmatch {

using namespace detail;

// Decodes as the matcher does, then moves the matcher's raw units, numbered from kRaw, to the
// public numbering from kByte: the invalid byte 0xFF becomes 0x1100FF. c is written even when 0 is
// returned, so test the return value first.
std::size_t readChar(const char *p, const char *end, bool final, TextChar &c)
{
    Unit cp = 0;
    const std::size_t taken = decode(reinterpret_cast<const std::uint8_t *>(p),
                                     reinterpret_cast<const std::uint8_t *>(end), final, cp);
    c = cp >= kRaw ? kByte + (cp - kRaw) : cp;
    return taken;
}

// Knuth-Morris-Pratt over lower-cased characters, as the matcher's exact path; it also keeps
// where the characters of the match under way began.
struct KeywordPlaces::Impl
{
    Kmp kmp;
    const ByteSearch *search = &byteSearch();
    // Set when the pattern goes by lines; kmp is then built from an empty keyword and the
    // scanner's fields stay idle.
    std::unique_ptr<LineSearch> lines; // the other rules of the options

    std::size_t state = 0;
    std::vector<std::int64_t> starts; // where the last characters stepped began, in a ring
    std::uint64_t ringMask = 0;
    std::uint64_t stepped = 0;
    std::int64_t at = 0; // the offset of the next byte fed
    // An unfinished UTF-8 sequence has at most three bytes, so it fits.
    std::uint8_t pend[4] = {}; // an unfinished character at the end of the last piece
    std::size_t pending = 0;

    explicit Impl(const std::shared_ptr<const Pattern> &pattern)
        : kmp(decodeAll(pattern->byLines() ? std::string_view {} : pattern->keyword()))
    {
        if (pattern->byLines())
            lines = std::make_unique<LineSearch>(pattern);
        if (kmp.keyword.empty())
            return;
        // A power of two lets a mask replace the modulo: 5 characters give 8 slots and mask 7,
        // enough for the start of a whole match.
        starts.resize(std::bit_ceil(kmp.keyword.size()));
        ringMask = starts.size() - 1;
    }

    // Takes one lower-cased character with its byte range. The keyword must not be empty, since
    // keyword[0] is read at once.
    void step(Unit u, std::int64_t begin, std::int64_t end, std::vector<Place> &found)
    {
        const std::vector<Unit> &keyword = kmp.keyword;
        const std::size_t m = keyword.size();
        starts[stepped & ringMask] = begin;
        ++stepped;
        // Falls back to the longest keyword prefix that still ends here. For "aab" in "aaab" the
        // third a drops state from 2 to 1, then matches again, and the match starts at byte 1.
        while (state > 0 && keyword[state] != u)
            state = kmp.fail[state - 1];
        if (keyword[state] == u && ++state == m) {
            // stepped already counts this character, so the match's first one was step stepped -
            // m.
            found.push_back({ starts[(stepped - m) & ringMask], end });
            // Starting afresh, not from the fail table, keeps matches apart: "aa" in "aaa" is
            // found once, at [0, 2).
            state = 0;
        }
    }

    void feed(const std::uint8_t *p, std::size_t n, bool final, std::vector<Place> &found)
    {
        const CaseTables &t = tables();
        const std::uint8_t *const data = p;
        const std::int64_t base = at;
        // Moved on before any early return; offsets below are counted from base.
        at += std::int64_t(n);
        const auto offsetOf = [&](const std::uint8_t *q) { return base + (q - data); };
        // The character cut by the last piece's end, completed by this one.
        while (pending > 0) {
            std::uint8_t tmp[8];
            std::memcpy(tmp, pend, pending);
            const std::size_t extra = std::min<std::size_t>(4, n);
            if (extra > 0)
                std::memcpy(tmp + pending, p, extra);
            const std::size_t tn = pending + extra;
            Unit cp;
            // The text ends with tmp only if tmp took all of this piece.
            const std::size_t c = decode(tmp, tmp + tn, final && extra == n, cp);
            if (c == 0) {
                std::memcpy(pend, tmp, tn);
                pending = tn;
                return;
            }
            // The held bytes lie before this piece: with base 100 and 2 held, a 3-byte character
            // spans [98, 101) and p moves on by 1.
            const std::int64_t begin = base - std::int64_t(pending);
            step(lower(cp, t), begin, begin + std::int64_t(c), found);
            if (c >= pending) {
                p += c - pending;
                n -= c - pending;
                pending = 0;
            } else {
                // The held bytes proved invalid and fewer were taken; the rest are decoded again.
                std::memmove(pend, pend + c, pending - c);
                pending -= c;
            }
        }
        const std::uint8_t *const end = p + n;
        while (p < end) {
            // Skipping is right only with no match under way. Skipped characters need no ring
            // entry, as a match's characters are all stepped after the skip.
            if (state == 0 && kmp.firstCount > 0) {
                p = search->findAny(p, end, kmp.first, kmp.firstCount);
                if (p == end)
                    break;
            }
            const std::uint8_t b = *p;
            if (b < 0x80) {
                step(t.ascii[b], offsetOf(p), offsetOf(p) + 1, found);
                ++p;
                continue;
            }
            Unit cp;
            const std::size_t c = decode(p, end, final, cp);
            // The piece ends inside a character; its bytes wait for the next feed.
            if (c == 0) {
                pending = std::size_t(end - p);
                std::memcpy(pend, p, pending);
                return;
            }
            step(lower(cp, t), offsetOf(p), offsetOf(p) + std::int64_t(c), found);
            p += c;
        }
    }
};

KeywordPlaces::KeywordPlaces(std::string_view keywordUtf8)
    : d(std::make_unique<Impl>(Pattern::literal(keywordUtf8)))
{ }

KeywordPlaces::KeywordPlaces(std::shared_ptr<const Pattern> pattern)
    : d(std::make_unique<Impl>(pattern))
{ }

// Defined here because unique_ptr needs the complete Impl to delete it.
KeywordPlaces::~KeywordPlaces() = default;

std::size_t KeywordPlaces::longestMatch() const
{
    // A UTF-8 character takes at most 4 bytes, so a keyword of 3 characters gives 12. By lines the
    // result is 0.
    return 4 * d->kmp.keyword.size();
}

bool KeywordPlaces::byLines() const
{
    return d->lines != nullptr;
}

std::int64_t KeywordPlaces::pendingFrom() const
{
    // For the scanner this is just the next byte's offset; a match under way may have begun
    // earlier.
    return d->lines ? d->lines->lineStart() : d->at;
}

void KeywordPlaces::feed(const char *data, std::size_t size, bool final, std::vector<Place> &found)
{
    if (d->lines) {
        d->lines->feed(data, size, final, &found);
        return;
    }
    // Must come before the scanner, whose step reads keyword[0]; the offset still advances.
    if (d->kmp.keyword.empty()) {
        d->at += std::int64_t(size);
        return;
    }
    d->feed(reinterpret_cast<const std::uint8_t *>(data), size, final, found);
}

void KeywordPlaces::restart(std::int64_t at)
{
    if (d->lines)
        d->lines->reset(at);
    // The ring and stepped may stay as they are: a match reads back only steps made after state
    // was 0.
    d->state = 0;
    d->pending = 0;
    d->at = at;
}

} // namespace textmatch

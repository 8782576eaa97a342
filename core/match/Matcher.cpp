// SPDX-License-Identifier: MIT
#include "core/match/Matcher.h"

#include "core/match/ByteSearch.h"
#include "core/match/CaseRules.h"
#include "core/match/Kmp.h"
#include "core/match/LineSearch.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace textmatch {

using namespace detail;

namespace {

// Matches of the fast path are at most this many keyword characters long; longer ASCII keywords
// take the general path, so the bytes kept across pieces stay small.
constexpr std::size_t kFastMaxLength = 4096;

// The first place at or after from where a unit starts, given that buf[0] starts one: a byte
// that is not a continuation byte always starts a unit, and four continuation bytes in a row
// cannot all belong to one sequence.
std::size_t syncForward(const std::uint8_t *buf, std::size_t size, std::size_t from)
{
    for (std::size_t q = from; q < from + 4; ++q) {
        if (q >= size)
            return size;
        if (!isContinuation(buf[q]))
            return q;
    }
    return from + 4;
}

// How common a byte is in text and code, roughly: the fast path skips on the rarest one.
int commonness(std::uint8_t b)
{
    static constexpr std::string_view order = " etaoinsrhldcumfpgwybvkxjqz";
    if (const auto at = order.find(char(b)); at != std::string_view::npos)
        return 400 - int(at) * 10;
    if (b == '\n' || b == '\r' || b == '\t')
        return 300;
    if (b >= '0' && b <= '9')
        return 160;
    if (b == '.' || b == ',' || b == '_' || b == '(' || b == ')' || b == ';' || b == '=')
        return 150;
    if (b < 0x20)
        return 20;
    return 100;
}

std::uint8_t lastByte(char32_t c)
{
    return std::uint8_t(c < 0x80 ? c : 0x80 | (c & 0x3F));
}

class UnitScanner
{
public:
    UnitScanner(const Kmp &kmp, const ByteSearch &search)
        : mKmp(&kmp)
        , mSearch(&search)
    { }

    bool found() const { return mFound; }
    void reset()
    {
        mState = 0;
        mPending = 0;
        mFound = false;
    }

    void feed(const std::uint8_t *p, std::size_t n, bool final)
    {
        const CaseTables &t = tables();
        while (mPending > 0 && !mFound) {
            std::uint8_t tmp[8];
            std::memcpy(tmp, mPend, mPending);
            const std::size_t extra = std::min<std::size_t>(4, n);
            if (extra > 0)
                std::memcpy(tmp + mPending, p, extra);
            const std::size_t tn = mPending + extra;
            Unit cp;
            const std::size_t c = decode(tmp, tmp + tn, final && extra == n, cp);
            if (c == 0) {
                std::memcpy(mPend, tmp, tn);
                mPending = tn;
                return;
            }
            step(lower(cp, t));
            if (c >= mPending) {
                p += c - mPending;
                n -= c - mPending;
                mPending = 0;
            } else {
                std::memmove(mPend, mPend + c, mPending - c);
                mPending -= c;
            }
        }
        const std::uint8_t *end = p + n;
        while (p < end && !mFound) {
            if (mState == 0 && mKmp->firstCount > 0) {
                p = mSearch->findAny(p, end, mKmp->first, mKmp->firstCount);
                if (p == end)
                    break;
            }
            const std::uint8_t b = *p;
            if (b < 0x80) {
                step(t.ascii[b]);
                ++p;
                continue;
            }
            Unit cp;
            const std::size_t c = decode(p, end, final, cp);
            if (c == 0) {
                mPending = std::size_t(end - p);
                std::memcpy(mPend, p, mPending);
                return;
            }
            step(lower(cp, t));
            p += c;
        }
    }

private:
    void step(Unit u)
    {
        const std::vector<Unit> &k = mKmp->keyword;
        while (mState > 0 && k[mState] != u)
            mState = mKmp->fail[mState - 1];
        if (k[mState] == u && ++mState == k.size())
            mFound = true;
    }

    const Kmp *mKmp;
    const ByteSearch *mSearch;
    std::size_t mState = 0;
    std::uint8_t mPend[4] = {};
    std::size_t mPending = 0;
    bool mFound = false;
};

} // namespace

struct Matcher::Impl
{
    std::shared_ptr<const Pattern> pattern;
    const std::string &keyword;
    std::unique_ptr<LineSearch> lines; // the other rules of the options
    const ByteSearch *search; // chosen once, for the processor
    Kmp kmp;
    bool empty;
    bool fedAny = false;
    bool found = false;

    // General path.
    UnitScanner scanner;

    // Fast path for a keyword whose lower case is all ASCII.
    bool fast = false;
    std::string ascii; // the keyword, lower case
    AsciiKeyword asciiKeyword {};
    std::vector<std::uint8_t> specialLast; // last bytes of non-ASCII characters that lower to it
    // Anchored path for other keywords: the last bytes that the characters of one keyword place
    // can end with; a match holds one of them at most 4 * anchor bytes after its start.
    bool anchored = false;
    std::size_t anchor = 0;
    std::uint8_t anchorBytes[3] = {};
    int anchorCount = 0;

    std::size_t maxBytes = 0; // the most bytes a match can take
    std::string carry; // the stream's last bytes, from a unit start
    std::string join;

    explicit Impl(std::shared_ptr<const Pattern> of)
        : pattern(std::move(of))
        , keyword(pattern->keyword())
        , search(&byteSearch())
        , kmp(decodeAll(pattern->byLines() ? std::string_view {} : keyword))
        , empty(keyword.empty())
        , scanner(kmp, *search)
    {
        if (pattern->byLines()) {
            lines = std::make_unique<LineSearch>(pattern);
            return;
        }
        const std::vector<Unit> &units = kmp.keyword;
        if (units.empty() || units.size() > kFastMaxLength)
            return;
        fast = std::all_of(units.begin(), units.end(), [](Unit u) { return u < 0x80; });
        if (!fast) {
            chooseAnchor();
            return;
        }
        const CaseTables &t = tables();
        ascii.reserve(units.size());
        for (Unit u : units)
            ascii.push_back(char(u));
        // The rarest byte, and the next rarest at another place when there is one.
        std::size_t rare = 0, rare2 = 0;
        int best = 1 << 30;
        for (std::size_t i = 0; i < ascii.size(); ++i) {
            const int c = commonness(std::uint8_t(ascii[i]));
            if (c < best) {
                best = c;
                rare = i;
            }
        }
        best = 1 << 30;
        rare2 = rare;
        for (std::size_t i = 0; i < ascii.size(); ++i) {
            const int c = commonness(std::uint8_t(ascii[i]));
            if (i != rare && c < best) {
                best = c;
                rare2 = i;
            }
        }
        asciiKeyword
            = { reinterpret_cast<const std::uint8_t *>(ascii.data()), ascii.size(), rare, rare2 };
        std::size_t widest = 1;
        for (char32_t u : t.toAscii) {
            if (ascii.find(char(t.lower[u])) == std::string::npos)
                continue;
            const std::size_t width = u < 0x800 ? 2 : u < 0x10000 ? 3 : 4;
            widest = std::max(widest, width);
            const auto last = std::uint8_t(0x80 | (u & 0x3F));
            if (std::find(specialLast.begin(), specialLast.end(), last) == specialLast.end())
                specialLast.push_back(last);
        }
        maxBytes = ascii.size() * widest;
    }

    void chooseAnchor()
    {
        const std::vector<Unit> &units = kmp.keyword;
        int best = 1 << 30;
        for (std::size_t j = 0; j < units.size(); ++j) {
            std::vector<std::uint8_t> bytes;
            if (units[j] >= kRaw)
                addOnce(bytes, std::uint8_t(units[j] - kRaw));
            for (char32_t c : preimages(units[j]))
                addOnce(bytes, lastByte(c));
            if (bytes.empty() || bytes.size() > 3)
                continue;
            int score = 0;
            for (std::uint8_t b : bytes)
                score += b < 0x80 ? commonness(b) : 120;
            if (score < best) {
                best = score;
                anchor = j;
                anchorCount = int(bytes.size());
                std::copy(bytes.begin(), bytes.end(), anchorBytes);
            }
        }
        anchored = anchorCount > 0;
        maxBytes = units.size() * 4;
    }

    bool find(const std::uint8_t *buf, std::size_t n, bool final) const
    {
        return fast ? findFast(buf, n, final) : findAnchored(buf, n, final);
    }

    // Whether the keyword lies inside buf, which starts at a unit start: the exact scan runs
    // only over the stretches around the anchor's bytes, and goes on where stretches overlap.
    bool findAnchored(const std::uint8_t *buf, std::size_t n, bool final) const
    {
        const std::size_t m = kmp.keyword.size();
        // After the match, three more bytes tell a lone lead byte from a character.
        const std::size_t before = 4 * anchor + 3, after = 4 * (m - anchor - 1) + 3;
        UnitScanner exact(kmp, *search);
        bool running = false;
        std::size_t scanned = 0;
        const std::uint8_t *end = buf + n;
        for (const std::uint8_t *p = buf;; ++p) {
            p = search->findAny(p, end, anchorBytes, anchorCount);
            if (p == end)
                return false;
            const std::size_t q = std::size_t(p - buf);
            const std::size_t to = std::min(n, q + 1 + after);
            std::size_t from = q > before ? q - before : 0;
            if (!running || from > scanned) {
                // Back to a place where a unit surely starts, at or before the match could.
                from = from >= 4 ? syncForward(buf, n, from - 4) : 0;
                exact.reset();
                scanned = from;
                running = true;
            }
            const bool overlapping = scanned > from;
            if (to > scanned) {
                // Where the anchor's bytes come thick, scan on ahead rather than look for each.
                const std::size_t until
                    = overlapping ? std::min(n, std::max(to, scanned + 1024)) : to;
                exact.feed(buf + scanned, until - scanned, final && until == n);
                scanned = until;
            }
            if (exact.found())
                return true;
            // Anchors whose stretch ends inside what was scanned need no look of their own.
            if (scanned > after + 1 && buf + (scanned - after - 1) > p)
                p = buf + (scanned - after - 1) - 1;
        }
    }

    // Whether the keyword lies inside buf, which starts at a unit start.
    bool findFast(const std::uint8_t *buf, std::size_t n, bool final) const
    {
        if (n == 0)
            return false;
        for (std::uint8_t s : specialLast) {
            if (std::memchr(buf, s, n)) {
                UnitScanner exact(kmp, *search);
                exact.feed(buf, n, final);
                return exact.found();
            }
        }
        if (n < asciiKeyword.size)
            return false;
        return search->findAscii(buf, n - asciiKeyword.size + 1, asciiKeyword);
    }

    void feedBlocks(const std::uint8_t *data, std::size_t n)
    {
        const std::size_t keep = maxBytes + 8;
        if (!carry.empty()) {
            join.assign(carry);
            join.append(reinterpret_cast<const char *>(data), std::min(n, keep));
            if (find(reinterpret_cast<const std::uint8_t *>(join.data()), join.size(), false)) {
                found = true;
                return;
            }
        }
        const std::size_t b = fedAny ? syncForward(data, n, 0) : 0;
        if (find(data + b, n - b, false)) {
            found = true;
            return;
        }
        if (n >= keep) {
            const std::size_t cut = syncForward(data, n, n - keep);
            carry.assign(reinterpret_cast<const char *>(data) + cut, n - cut);
        } else {
            carry.append(reinterpret_cast<const char *>(data), n);
            if (carry.size() > keep) {
                const auto *c = reinterpret_cast<const std::uint8_t *>(carry.data());
                carry.erase(0, syncForward(c, carry.size(), carry.size() - keep));
            }
        }
    }
};

Matcher::Matcher(std::string_view keywordUtf8)
    : d(std::make_unique<Impl>(Pattern::literal(keywordUtf8)))
{ }

Matcher::Matcher(std::shared_ptr<const Pattern> pattern)
    : d(std::make_unique<Impl>(std::move(pattern)))
{ }

Matcher::~Matcher() = default;
Matcher::Matcher(Matcher &&) noexcept = default;
Matcher &Matcher::operator=(Matcher &&) noexcept = default;

void Matcher::feed(const char *data, std::size_t size)
{
    if (size == 0 || d->found)
        return;
    const auto *p = reinterpret_cast<const std::uint8_t *>(data);
    if (d->empty) {
        d->found = true;
    } else if (d->lines) {
        d->lines->feed(data, size, false, nullptr);
        d->found = d->lines->found();
    } else if (d->fast || d->anchored) {
        d->feedBlocks(p, size);
    } else {
        d->scanner.feed(p, size, false);
        d->found = d->scanner.found();
    }
    d->fedAny = true;
}

void Matcher::finish()
{
    if (d->found || d->empty)
        return;
    if (d->lines) {
        d->lines->feed(nullptr, 0, true, nullptr);
        d->found = d->lines->found();
    } else if (d->fast || d->anchored) {
        d->found = d->find(reinterpret_cast<const std::uint8_t *>(d->carry.data()), d->carry.size(),
                           true);
    } else {
        d->scanner.feed(nullptr, 0, true);
        d->found = d->scanner.found();
    }
}

bool Matcher::found() const
{
    return d->found;
}

void Matcher::reset()
{
    d->found = false;
    d->fedAny = false;
    d->carry.clear();
    d->scanner.reset();
    if (d->lines)
        d->lines->reset();
}

const std::string &Matcher::keyword() const
{
    return d->keyword;
}

const std::shared_ptr<const Pattern> &Matcher::pattern() const
{
    return d->pattern;
}

void allowAvx2(bool allowed)
{
    detail::setAvx2Allowed(allowed);
}

bool usesAvx2()
{
    return detail::avx2InForce();
}

} // namespace textmatch

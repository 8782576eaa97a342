// SPDX-License-Identifier: MIT
#include "core/match/CaseRules.h"

#include <QChar>

#include <algorithm>

namespace textmatch::detail {

// Builds the case tables once, on first use, and answers from them: decodeAll turns text into
// lower-cased units, and preimages goes back from a unit to its characters.
const CaseTables &tables()
{
    static const CaseTables t = [] {
        CaseTables c;
        for (char32_t u = 0; u < kCased; ++u)
            c.lower[u] = QChar::toLower(u);
        // Qt leaves the dotted capital I alone because its full lower case is two characters;
        // its simple lower case is i.
        c.lower[0x130] = U'i';
        for (int b = 0; b < 256; ++b)
            c.ascii[std::size_t(b)] = std::uint8_t(b >= 'A' && b <= 'Z' ? b + 32 : b);
        for (char32_t u = 0; u < kCased; ++u) {
            const char32_t l = c.lower[u];
            if (l == u)
                continue;
            c.upperOf.emplace_back(l, u);
            if (u >= 0x80 && l < 0x80)
                c.toAscii.push_back(u);
        }
        // preimages finds its run of pairs by binary search, which needs this order.
        std::sort(c.upperOf.begin(), c.upperOf.end());
        return c;
    }();
    return t;
}

std::vector<Unit> decodeAll(std::string_view text)
{
    const CaseTables &t = tables();
    std::vector<Unit> units;
    units.reserve(text.size());
    auto *p = reinterpret_cast<const std::uint8_t *>(text.data());
    auto *end = p + text.size();
    while (p < end) {
        Unit cp;
        // With final true, decode takes at least one byte even from a cut-off sequence, so the
        // loop always ends.
        p += decode(p, end, true, cp);
        units.push_back(lower(cp, t));
    }
    return units;
}

std::vector<char32_t> preimages(Unit u)
{
    std::vector<char32_t> chars;
    // A byte outside valid UTF-8 is no character, so it has no preimages.
    if (u >= kRaw)
        return chars;
    const CaseTables &t = tables();
    if (lower(u, t) == u)
        chars.push_back(char32_t(u));
    // Pairing u with 0 lands on the first pair for u. For 'k' the result is 'k', 'K' and U+212A.
    auto at = std::lower_bound(t.upperOf.begin(), t.upperOf.end(),
                               std::pair<char32_t, char32_t>(char32_t(u), 0));
    for (; at != t.upperOf.end() && at->first == u; ++at)
        chars.push_back(at->second);
    return chars;
}

} // namespace textmatch::detail

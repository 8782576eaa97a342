// SPDX-License-Identifier: MIT
#include "core/match/Requirement.h"

#include "core/match/CaseRules.h"
#include "core/match/TextFeed.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace textmatch::detail {

namespace {

// Prefilters that would pass more places than this share are no help.
constexpr double kUsefulOdds = 0.02;

// What is known of every match of a piece of a pattern, each within one line. A match that holds
// one of the builder's other characters is exempt: the prefilter looks for those anyway.
struct Part
{
    bool canBeEmpty = false;
    // An empty stretch says that every match is empty; no value says that the length or the bytes
    // are not known.
    std::optional<Stretch> fixed; // every match is bytes of this stretch
    Stretch prefix, suffix; // every match begins, and ends, with bytes of these
    // The stretches are alternatives: a match needs to hold just one of them. No value means
    // nothing is known; the list itself is never empty.
    std::optional<std::vector<Stretch>> holds; // every match holds bytes of one of these
};

// Cutting a beginning short leaves a beginning, so what is claimed stays true and merely says
// less.
Stretch firstOf(Stretch s)
{
    if (s.size() > kLongestStretch)
        s.resize(kLongestStretch);
    return s;
}

Stretch lastOf(Stretch s)
{
    if (s.size() > kLongestStretch)
        s.erase(s.begin(), s.end() - std::ptrdiff_t(kLongestStretch));
    return s;
}

Stretch joined(const Stretch &a, const Stretch &b)
{
    Stretch out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Keeps the stretches if every match holds one and they are rarer than what is known.
void consider(Part &part, std::vector<Stretch> stretches)
{
    // A list over the limit is dropped whole: leaving out some of its stretches would lose the
    // matches that hold just those.
    if (stretches.empty() || stretches.size() > kMostStretches)
        return;
    for (const Stretch &s : stretches)
        if (s.empty())
            return;
    if (!part.holds || oddsOf(stretches) < oddsOf(*part.holds))
        part.holds = std::move(stretches);
}

// Run last when a part is built: brings prefix and suffix in line with fixed, then offers both as
// candidates for holds. After it, fixed is never longer than kLongestStretch, which bounds the
// copying in later joins.
void considerOwn(Part &part)
{
    // A match known whole gives the fullest beginning and end there is. They must be taken before
    // an overlong fixed is dropped.
    if (part.fixed) {
        part.prefix = firstOf(*part.fixed);
        part.suffix = lastOf(*part.fixed);
        if (part.fixed->size() > kLongestStretch)
            part.fixed.reset();
    }
    consider(part, { part.prefix });
    consider(part, { part.suffix });
}

Part oneCharacter(Stretch bytes)
{
    Part part;
    part.fixed = std::move(bytes);
    considerOwn(part);
    return part;
}

// Matches something, of which nothing is known.
Part unknown()
{
    return {};
}

// Matches an empty string only: an assertion.
Part emptyOnly()
{
    Part part;
    part.canBeEmpty = true;
    part.fixed = Stretch {};
    return part;
}

Part then(const Part &a, const Part &b)
{
    Part part;
    part.canBeEmpty = a.canBeEmpty && b.canBeEmpty;
    if (a.fixed && b.fixed)
        part.fixed = joined(*a.fixed, *b.fixed);
    // The beginning can run on into b only when a is known whole; otherwise it is not known where
    // b starts. For ab followed by c. the prefix is abc, for a. followed by bc it is a alone. The
    // suffix mirrors this.
    part.prefix = a.fixed ? firstOf(joined(*a.fixed, b.prefix)) : a.prefix;
    part.suffix = b.fixed ? lastOf(joined(a.suffix, *b.fixed)) : b.suffix;
    // A match of the sequence holds a match of each side, so the findings of both apply and the
    // rarer is kept.
    part.holds = a.holds;
    if (b.holds)
        consider(part, *b.holds);
    // Where the two meet: the end of the one right before the start of the other.
    Stretch meeting = joined(lastOf(a.suffix), b.prefix);
    // In x*ab(cd.) the left side ends with ab and the group begins with cd, so abcd is certain
    // although the whole has neither a known beginning nor a known end.
    consider(part, { firstOf(lastOf(meeting)) });
    considerOwn(part);
    return part;
}

// Takes the classes place by place, so b must be at least as long as a. The result may allow
// mixtures: ab and cd give [ac][bd], which ad fits too. That costs the prefilter a needless stop
// but no match.
Stretch unionOf(const Stretch &a, const Stretch &b)
{
    Stretch out = a;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] |= b[i];
    return out;
}

Part either(const Part &a, const Part &b)
{
    Part part;
    part.canBeEmpty = a.canBeEmpty || b.canBeEmpty;
    if (a.fixed && b.fixed && a.fixed->size() == b.fixed->size())
        part.fixed = unionOf(*a.fixed, *b.fixed);
    // Beginnings are lined up from the front and endings from the back: abc and xy give the prefix
    // [ax][by] and the suffix [bx][cy].
    const std::size_t front = std::min(a.prefix.size(), b.prefix.size());
    part.prefix = unionOf(Stretch(a.prefix.begin(), a.prefix.begin() + std::ptrdiff_t(front)),
                          Stretch(b.prefix.begin(), b.prefix.begin() + std::ptrdiff_t(front)));
    const std::size_t back = std::min(a.suffix.size(), b.suffix.size());
    part.suffix = unionOf(Stretch(a.suffix.end() - std::ptrdiff_t(back), a.suffix.end()),
                          Stretch(b.suffix.end() - std::ptrdiff_t(back), b.suffix.end()));
    // A branch with nothing known could match without any of the other's stretches, so both need a
    // list. Equal stretches go in once, so they do not count twice against kMostStretches.
    if (a.holds && b.holds) {
        std::vector<Stretch> both = *a.holds;
        for (const Stretch &s : *b.holds)
            if (std::find(both.begin(), both.end(), s) == both.end())
                both.push_back(s);
        consider(part, both);
    }
    considerOwn(part);
    return part;
}

// max < 0: no bound.
Part repeated(const Part &x, int min, int max)
{
    // With no copy required the item may be missing from a match, so nothing it holds can be
    // relied on. With {0} the match is known: it is empty.
    if (min == 0) {
        Part part;
        part.canBeEmpty = true;
        if (max == 0)
            part.fixed = Stretch {};
        return part;
    }
    Part part;
    part.canBeEmpty = x.canBeEmpty;
    part.holds = x.holds;
    // The min copies that must be there are laid end to end: (ab){2,} gives abab as prefix and
    // suffix. The loop stops once the copies pass kLongestStretch, and the size test below then
    // keeps an unfinished run from passing for the whole match.
    if (x.fixed) {
        Stretch copies;
        for (int i = 0; i < min && copies.size() <= kLongestStretch; ++i)
            copies = joined(copies, *x.fixed);
        part.prefix = firstOf(copies);
        part.suffix = lastOf(copies);
        if (min == max && copies.size() <= kLongestStretch)
            part.fixed = copies;
    } else {
        // The first copy begins the match and the last one ends it; min is at least 1 here, so
        // both exist.
        part.prefix = x.prefix;
        part.suffix = x.suffix;
    }
    considerOwn(part);
    return part;
}

// The bytes of the characters of a set, as a stretch of the length of the first: the others go
// to the prefilter's other characters. None when a match within a line cannot take one.
std::optional<Stretch> stretchOf(const std::vector<char32_t> &chars, std::vector<char32_t> &others)
{
    // chars must not be empty. For a caseless k the first character takes one byte, so k and K
    // give the class [Kk], while the Kelvin sign, three bytes long, goes to others.
    std::string first;
    appendUtf8(first, chars.front());
    Stretch bytes(first.size());
    for (char32_t c : chars) {
        std::string utf8;
        appendUtf8(utf8, c);
        if (utf8.size() != bytes.size()) {
            others.push_back(c);
            continue;
        }
        for (std::size_t i = 0; i < utf8.size(); ++i)
            bytes[i].add(std::uint8_t(utf8[i]));
    }
    // A match lies within one line, so a newline cannot be among its bytes. A class left empty
    // means the set had nothing else of that length.
    for (ByteClass &c : bytes)
        c.remove('\n');
    for (const ByteClass &c : bytes)
        if (c.empty())
            return std::nullopt;
    return bytes;
}

Part characterOf(const std::vector<char32_t> &chars, std::vector<char32_t> &others)
{
    std::optional<Stretch> bytes = stretchOf(chars, others);
    return bytes ? oneCharacter(std::move(*bytes)) : unknown();
}

// A text keyword: each character as the letter-case rule takes it.
std::optional<Part> textPart(std::string_view keyword, bool caseSensitive,
                             std::vector<char32_t> &others)
{
    const auto *p = reinterpret_cast<const std::uint8_t *>(keyword.data());
    const auto *end = p + keyword.size();
    const CaseTables &t = tables();
    // The empty part is the neutral start for then: its fixed stretch of no bytes lets the first
    // character become prefix and fixed. For an empty keyword holds stays unset, and prefilterOf
    // gives null.
    Part part = emptyOnly();
    while (p < end) {
        Unit cp;
        p += decode(p, end, true, cp);
        // A value from kRaw up is not handled as a character here, so the whole keyword goes
        // without a prefilter.
        if (cp >= kRaw)
            return std::nullopt;
        const std::vector<char32_t> same
            = caseSensitive ? std::vector<char32_t> { char32_t(cp) } : preimages(lower(cp, t));
        // The character itself first: its length is the stretch's.
        std::vector<char32_t> chars { char32_t(cp) };
        for (char32_t c : same)
            if (c != cp)
                chars.push_back(c);
        part = then(part, characterOf(chars, others));
    }
    return part;
}

bool isAsciiLetter(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiAlnum(char32_t c)
{
    return isAsciiLetter(c) || (c >= '0' && c <= '9');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a regular expression of PCRE2, already compiled by it, for what its matches hold. Only a
// plain part of the syntax is read: anything else gives up, and the pattern is matched without
// a prefilter.
class RegexReader
{
public:
    RegexReader(std::string_view pattern, bool caseless, std::vector<char32_t> &others)
        : mText(pattern)
        , mCaseless(caseless)
        , mOthers(others)
    { }

    std::optional<Part> read()
    {
        Part part = alternatives();
        // The second test catches a closing parenthesis that no group opened: alternatives stops
        // there, short of the end.
        if (mFailed || mAt != mText.size())
            return std::nullopt;
        return part;
    }

private:
    bool more() const { return mAt < mText.size(); }
    // Past the end this gives NUL, so looking ahead never reads outside the pattern. A pattern may
    // hold a NUL of its own; more() tells the two apart.
    char peek(std::size_t ahead = 0) const
    {
        return mAt + ahead < mText.size() ? mText[mAt + ahead] : '\0';
    }
    // Giving up lasts: mFailed is never cleared, alternatives and sequence stop on it, and read
    // drops the part returned here.
    Part fail()
    {
        mFailed = true;
        return unknown();
    }

    Part alternatives()
    {
        Part part = sequence();
        while (!mFailed && peek() == '|' && more()) {
            ++mAt;
            part = either(part, sequence());
        }
        return part;
    }

    Part sequence()
    {
        // An empty branch stays the empty part, so for a| nothing is known to be held: the match
        // may be empty.
        Part part = emptyOnly();
        while (!mFailed && more() && peek() != '|' && peek() != ')')
            part = then(part, repeats(atom()));
        return part;
    }

    // The quantifiers after an item.
    Part repeats(Part part)
    {
        // Quantifiers can stand in a row, each working on the result so far: a{2}{3} is first aa,
        // then aa three times, six a in all. At the end of the pattern peek gives NUL, which is no
        // quantifier.
        for (;;) {
            int min, max;
            const char c = peek();
            if (c == '*') {
                min = 0;
                max = -1;
                ++mAt;
            } else if (c == '+') {
                min = 1;
                max = -1;
                ++mAt;
            } else if (c == '?') {
                min = 0;
                max = 1;
                ++mAt;
            } else if (c == '{') {
                if (!bounds(min, max))
                    return fail();
            } else {
                return part;
            }
            // Lazy or possessive: the same matches.
            if (peek() == '?' || peek() == '+')
                ++mAt;
            part = repeated(part, min, max);
        }
    }

    // Gives -1 for no digits and for a number above 65535. Testing after each digit also keeps n
    // far from overflow.
    int number()
    {
        int n = -1;
        while (peek() >= '0' && peek() <= '9' && more()) {
            n = std::max(n, 0) * 10 + (peek() - '0');
            if (n > 65535)
                return -1;
            ++mAt;
        }
        return n;
    }

    // {n}, {n,} or {n,m}; anything else is taken for text by PCRE2, and given up here.
    bool bounds(int &min, int &max)
    {
        // Called at the opening brace; on success mAt is past the closing one. {3} gives 3 and 3,
        // {3,} gives 3 and -1, {2,5} gives 2 and 5.
        ++mAt;
        min = number();
        if (min < 0)
            return false;
        max = min;
        if (peek() == ',') {
            ++mAt;
            max = peek() == '}' ? -1 : number();
            if (max >= 0 && max < min)
                return false;
            // Only {n,} may leave max negative. In {2,99999} number stops before the last digit,
            // so the next character is a 9, not the brace, and the bounds are refused.
            if (max < 0 && peek() != '}')
                return false;
        }
        if (peek() != '}')
            return false;
        ++mAt;
        return true;
    }

    Part atom()
    {
        const char c = peek();
        switch (c) {
        case '(':
            return group();
        case '[':
            return characterClass();
        case '.':
            ++mAt;
            return unknown();
        case '^':
        case '$':
            ++mAt;
            return emptyOnly();
        case '\\':
            return escape();
        case '*':
        case '+':
        case '?':
        case '{':
            return fail();
        default:
            return literal(codePoint());
        }
    }

    // The character at the reading place, read on.
    char32_t codePoint()
    {
        Unit cp;
        const auto *p = reinterpret_cast<const std::uint8_t *>(mText.data()) + mAt;
        mAt += decode(p, reinterpret_cast<const std::uint8_t *>(mText.data()) + mText.size(), true,
                      cp);
        return cp >= kRaw ? char32_t(0xFFFD) : char32_t(cp);
    }

    // The characters that match c: with case ignored, PCRE2's other cases of an ASCII letter;
    // none known for a letter outside ASCII.
    std::optional<std::vector<char32_t>> sameAs(char32_t c)
    {
        if (!mCaseless)
            return std::vector<char32_t> { c };
        // Its other cases are not listed here, so literal gives an unknown part and not a stretch
        // that would miss them.
        if (c >= 0x80)
            return std::nullopt;
        std::vector<char32_t> chars { c };
        if (isAsciiLetter(c))
            chars.push_back(c ^ 0x20);
        if (c == 'k' || c == 'K')
            chars.push_back(kCaselessKelvin);
        if (c == 's' || c == 'S')
            chars.push_back(kCaselessLongS);
        return chars;
    }

    Part literal(char32_t c)
    {
        const std::optional<std::vector<char32_t>> chars = sameAs(c);
        return chars ? characterOf(*chars, mOthers) : unknown();
    }

    Part group()
    {
        ++mAt;
        bool assertion = false;
        // Verbs such as (*ACCEPT) can end a match early, which would make the facts about the rest
        // untrue.
        if (peek() == '*')
            return fail();
        if (peek() == '?') {
            const char kind = peek(1);
            // An atomic group can only lose matches against a plain one, so what is certain of the
            // plain group is certain here. In (?| just the numbering of captures differs.
            if (kind == ':' || kind == '|' || kind == '>') {
                mAt += 2;
            } else if (kind == '=' || kind == '!') {
                mAt += 2;
                assertion = true;
            } else if (kind == '<' && (peek(2) == '=' || peek(2) == '!')) {
                mAt += 3;
                assertion = true;
            } else if (kind == '<' || kind == 'P' || kind == '\'') {
                // A named group: (?<name>...), (?P<name>...), (?'name'...).
                mAt += kind == 'P' ? 2 : 1;
                const char open = peek();
                // After P just the angle bracket opens a name: (?P=name) refers back and (?P>name)
                // calls a group, and neither is read.
                if ((open != '<' && open != '\'') || (kind == 'P' && open != '<'))
                    return fail();
                const char close = open == '<' ? '>' : '\'';
                ++mAt;
                if (!more() || !(isAsciiLetter(char32_t(peek())) || peek() == '_'))
                    return fail();
                while (more() && (isAsciiAlnum(char32_t(peek())) || peek() == '_'))
                    ++mAt;
                if (peek() != close)
                    return fail();
                ++mAt;
            } else {
                // Options, comments, recursion, conditions, callouts.
                return fail();
            }
        }
        // An assertion is read too, to find where it ends, but its part is dropped: in a(?=b)c the
        // c follows a directly. Characters it added to mOthers stay.
        Part inside = alternatives();
        if (mFailed || peek() != ')' || !more())
            return fail();
        ++mAt;
        // What a look around asserts is not taken by the match.
        return assertion ? emptyOnly() : inside;
    }

    // \p{...} or \pL, past the letter p or P.
    bool property()
    {
        if (peek() == '{') {
            while (more() && peek() != '}')
                ++mAt;
            if (!more())
                return false;
            ++mAt;
            return true;
        }
        if (!more() || !isAsciiLetter(char32_t(peek())))
            return false;
        ++mAt;
        return true;
    }

    // A character written as an escape, past the backslash: \t, \xHH, \x{H...}, \ and a mark.
    std::optional<char32_t> escapedCharacter(char e)
    {
        switch (e) {
        case 't':
            return U'\t';
        case 'n':
            return U'\n';
        case 'r':
            return U'\r';
        case 'f':
            return U'\f';
        case 'e':
            return char32_t(0x1B);
        case 'a':
            return char32_t(0x07);
        case 'x': {
            char32_t value = 0;
            if (peek() == '{') {
                ++mAt;
                int digits = 0;
                for (; hexValue(peek()) >= 0 && more(); ++mAt, ++digits) {
                    value = value * 16 + char32_t(hexValue(peek()));
                    if (value > 0x10FFFF)
                        return std::nullopt;
                }
                if (digits == 0 || peek() != '}')
                    return std::nullopt;
                ++mAt;
                return value;
            }
            // Exactly two digits are read, \x41 giving 4 * 16 + 1 = 65, the letter A. A shorter
            // form is given up.
            if (hexValue(peek()) < 0 || hexValue(peek(1)) < 0 || mAt + 1 >= mText.size())
                return std::nullopt;
            value = char32_t(hexValue(peek()) * 16 + hexValue(peek(1)));
            mAt += 2;
            return value;
        }
        default:
            // An ASCII mark after a backslash is itself. Letters and digits not listed have
            // meanings of their own, \1 being a back reference, and are given up. NUL is what peek
            // gives past the end, so refusing it catches a backslash that ends the pattern inside
            // a class.
            if (std::uint8_t(e) < 0x80 && !isAsciiAlnum(char32_t(e)) && e != '\0')
                return char32_t(e);
            return std::nullopt;
        }
    }

    Part escape()
    {
        ++mAt;
        if (!more())
            return fail();
        const char e = peek();
        ++mAt;
        switch (e) {
        case 'd':
        case 'D':
        case 'w':
        case 'W':
        case 's':
        case 'S':
        case 'h':
        case 'H':
        case 'v':
        case 'V':
        case 'R':
        case 'X':
            return unknown();
        case 'N':
            // \N{U+...} names a character.
            return peek() == '{' ? fail() : unknown();
        case 'p':
        case 'P':
            return property() ? unknown() : fail();
        // These take no characters, so the bytes around them still touch: foo\Bbar gives the
        // stretch foobar.
        case 'b':
        case 'B':
        case 'A':
        case 'z':
        case 'Z':
        case 'G':
        case 'K':
            return emptyOnly();
        default:
            break;
        }
        // Goes through literal, so an escaped letter gets its other cases too: a caseless \x6B is
        // read as k is.
        const std::optional<char32_t> c = escapedCharacter(e);
        return c ? literal(*c) : fail();
    }

    // Reads on to the closing bracket even after the class is known to be no use, as what follows
    // it still has to be read. Just a class of listed ASCII characters gives a stretch.
    Part characterClass()
    {
        ++mAt;
        const bool negated = peek() == '^' && more();
        if (negated)
            ++mAt;
        ByteClass ascii;
        bool outside = false; // holds a character outside ASCII, or a class of them
        // A closing bracket in first place is a member: []a] holds ] and a.
        bool first = true;
        for (;;) {
            if (!more())
                return fail();
            const char c = peek();
            if (c == ']' && !first) {
                ++mAt;
                break;
            }
            first = false;
            if (c == '[' && (peek(1) == ':' || peek(1) == '.' || peek(1) == '='))
                return fail();
            std::optional<char32_t> low;
            if (c == '\\') {
                ++mAt;
                const char e = peek();
                ++mAt;
                if (std::string_view("dDwWsShHvV").find(e) != std::string_view::npos) {
                    outside = true;
                    if (peek() == '-' && peek(1) != ']')
                        return fail();
                    continue;
                }
                if (e == 'p' || e == 'P') {
                    if (!property())
                        return fail();
                    outside = true;
                    continue;
                }
                // Inside a class \b means backspace. It is not among the escapes read, so the
                // pattern is given up.
                low = escapedCharacter(e);
                if (!low)
                    return fail();
            } else {
                low = codePoint();
            }
            char32_t high = *low;
            // A hyphen just before the closing bracket is a member, as in [a-], and the next round
            // reads it as such.
            if (peek() == '-' && peek(1) != ']' && mAt + 1 < mText.size()) {
                ++mAt;
                const char h = peek();
                if (h == '\\') {
                    ++mAt;
                    const char e = peek();
                    ++mAt;
                    const std::optional<char32_t> end = escapedCharacter(e);
                    if (!end)
                        return fail();
                    high = *end;
                } else if (h == '[') {
                    return fail();
                } else {
                    high = codePoint();
                }
                if (high < *low)
                    return fail();
            }
            // A range is judged by its upper end. One that reaches past ASCII leaves the class
            // unknown, so its ASCII members need not be added.
            if (high >= 0x80) {
                outside = true;
                continue;
            }
            for (char32_t b = *low; b <= high; ++b)
                ascii.add(std::uint8_t(b));
        }
        if (negated || outside)
            return unknown();
        std::vector<char32_t> chars;
        for (int b = 0; b < 0x80; ++b) {
            if (!ascii.has(std::uint8_t(b)))
                continue;
            // sameAs has a value for all of ASCII, so it can be read directly. In a caseless [Kk]
            // both letters bring k, K and the Kelvin sign, and the search below keeps one of each.
            const std::vector<char32_t> sames = *sameAs(char32_t(b));
            for (char32_t same : sames)
                if (std::find(chars.begin(), chars.end(), same) == chars.end())
                    chars.push_back(same);
        }
        if (chars.empty())
            return unknown();
        std::vector<char32_t> others;
        // The first of chars is ASCII, so the stretch is one byte long and the longer case forms
        // land in others.
        std::optional<Stretch> bytes = stretchOf(chars, others);
        for (char32_t o : others)
            if (std::find(mOthers.begin(), mOthers.end(), o) == mOthers.end())
                mOthers.push_back(o);
        return bytes ? oneCharacter(std::move(*bytes)) : unknown();
    }

    std::string_view mText;
    std::size_t mAt = 0;
    bool mCaseless;
    std::vector<char32_t> &mOthers;
    bool mFailed = false;
};

} // namespace

std::unique_ptr<const Prefilter> prefilterOf(std::string_view keywordUtf8,
                                             const MatchOptions &options)
{
    std::vector<char32_t> others;
    const std::optional<Part> part = options.regex
        ? RegexReader(keywordUtf8, !options.caseSensitive, others).read()
        : textPart(keywordUtf8, options.caseSensitive, others);
    // Without a part the keyword could not be read, without holds nothing is certain, and above
    // kUsefulOdds more than one place in fifty would pass.
    if (!part || !part->holds || oddsOf(*part->holds) > kUsefulOdds)
        return nullptr;
    // A text keyword's stretch, when it is the whole keyword, is a match where it lies: with
    // letter case matched, and no word rule; else as far as its ASCII neighbours show.
    const bool whole = !options.regex && part->fixed && part->holds->size() == 1
        && part->holds->front() == *part->fixed;
    // For a case-sensitive cat the only stretch is cat itself, equal to fixed. A keyword longer
    // than kLongestStretch had its fixed dropped, so it is never whole and its places are still
    // checked.
    const bool exact = whole && options.caseSensitive && !options.wholeWords && others.empty();
    return std::make_unique<const Prefilter>(*part->holds, others, exact,
                                             whole && options.wholeWords);
}

} // namespace textmatch::detail

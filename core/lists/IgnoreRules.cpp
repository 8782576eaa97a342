// SPDX-License-Identifier: MIT
#include "core/lists/IgnoreRules.h"

#include <algorithm>
#include <cctype>

namespace core {

namespace {

// Turns the text of an ignore file into rules once, then tells for a path whether the last rule
// that matches it ignores it or brings it back. The constructor cuts the text into lines and hands
// the patterns to add, which compiles them into parts, tokens and 32-byte sets in flat vectors
// that refer to each other by index. decide walks the rules from last to first and uses
// matchesPart for a rule without a slash, and matchesParts, which calls matchesPart name by name,
// for the others. The compiled rules keep no view of the text.
std::uint8_t lower(std::uint8_t c)
{
    return c >= 'A' && c <= 'Z' ? std::uint8_t(c - 'A' + 'a') : c;
}

std::uint8_t upper(std::uint8_t c)
{
    return c >= 'a' && c <= 'z' ? std::uint8_t(c - 'a' + 'A') : c;
}

// The bytes of a class such as [:alpha:], by its name; false for a name no class has.
bool addClass(QByteArrayView name, std::uint8_t *set)
{
    int (*test)(int) = nullptr;
    if (name == "alnum")
        test = isalnum;
    else if (name == "alpha")
        test = isalpha;
    else if (name == "blank")
        test = isblank;
    else if (name == "cntrl")
        test = iscntrl;
    else if (name == "digit")
        test = isdigit;
    else if (name == "graph")
        test = isgraph;
    else if (name == "lower")
        test = islower;
    else if (name == "print")
        test = isprint;
    else if (name == "punct")
        test = ispunct;
    else if (name == "space")
        test = isspace;
    else if (name == "upper")
        test = isupper;
    else if (name == "xdigit")
        test = isxdigit;
    else
        return false;
    // As in the C locale: ASCII only.
    for (int c = 0; c < 128; ++c)
        if (test(c))
            set[c / 8] |= std::uint8_t(1u << (c % 8));
    return true;
}

void addByte(std::uint8_t c, std::uint8_t *set)
{
    set[c / 8] |= std::uint8_t(1u << (c % 8));
}

bool inSet(const std::uint8_t *set, std::uint8_t c)
{
    return (set[c / 8] >> (c % 8)) & 1u;
}

// Drops the trailing spaces of a line that no backslash keeps.
QByteArrayView withoutTrailingSpaces(QByteArrayView line)
{
    while (line.endsWith(' ')) {
        qsizetype backslashes = 0;
        for (qsizetype i = line.size() - 2; i >= 0 && line[i] == '\\'; --i)
            ++backslashes;
        if (backslashes % 2 == 1)
            break;
        line.chop(1);
    }
    return line;
}

} // namespace

IgnoreList::IgnoreList(QByteArrayView text)
{
    // A byte order mark left in place would become part of the first line and hide a "#" or "!" at
    // its start.
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    while (!text.isEmpty()) {
        const qsizetype feed = text.indexOf('\n');
        QByteArrayView line = feed < 0 ? text : text.first(feed);
        text = feed < 0 ? QByteArrayView() : text.sliced(feed + 1);
        // The CR goes before the spaces are looked at, or it would shield those that stand in
        // front of it.
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        add(withoutTrailingSpaces(line));
    }
}

// Compiles one pattern and appends its rule, or leaves the list as it was when the pattern is
// empty or can match nothing. The order of the first steps matters: the "/" at the end comes off
// before anchored is worked out, so "build/" still matches at any depth, and the "/" at the start
// after it, so "/build" does not.
void IgnoreList::add(QByteArrayView pattern)
{
    Rule rule;
    if (pattern.startsWith('!')) {
        rule.negative = true;
        pattern = pattern.sliced(1);
    }
    if (pattern.endsWith('/')) {
        rule.foldersOnly = true;
        pattern.chop(1);
    }
    rule.anchored = pattern.contains('/');
    if (pattern.startsWith('/'))
        pattern = pattern.sliced(1);
    // This is what is left of "/", "!" or a line of spaces; it would otherwise become a rule with
    // one empty part.
    if (pattern.isEmpty())
        return;
    // The rule itself is pushed last, so undoing a bad pattern means only cutting the three
    // vectors back to these sizes, whichever part it failed in.
    const std::size_t partsBefore = mParts.size();
    const std::size_t tokensBefore = mTokens.size();
    const std::size_t setsBefore = mSets.size();
    const auto dropRule = [&] {
        mParts.resize(partsBefore);
        mTokens.resize(tokensBefore);
        mSets.resize(setsBefore);
    };
    rule.firstPart = std::uint32_t(mParts.size());
    for (qsizetype from = 0; from <= pattern.size();) {
        qsizetype slash = pattern.indexOf('/', from);
        if (slash < 0)
            slash = pattern.size();
        const QByteArrayView text = pattern.sliced(from, slash - from);
        from = slash + 1;
        Part part;
        part.first = std::uint32_t(mTokens.size());
        if (text == "**") {
            // Two in a row say no more than one.
            if (mParts.size() > partsBefore && mParts.back().crosses)
                continue;
            part.crosses = true;
            mParts.push_back(part);
            continue;
        }
        for (qsizetype i = 0; i < text.size(); ++i) {
            const auto c = static_cast<std::uint8_t>(text[i]);
            if (c == '\\') {
                // A pattern ending in a lone backslash matches nothing, as in Git.
                if (++i == text.size())
                    return dropRule();
                mTokens.push_back({ Token::Byte, static_cast<std::uint8_t>(text[i]), 0 });
            } else if (c == '?') {
                mTokens.push_back({ Token::Any, 0, 0 });
            } else if (c == '*') {
                // Stars side by side become one token, so "a**b" is the same as "a*b". The size
                // test keeps a star that ends the part before from swallowing this part's first
                // star.
                if (mTokens.size() == part.first || mTokens.back().kind != Token::Star)
                    mTokens.push_back({ Token::Star, 0, 0 });
            } else if (c == '[') {
                std::uint8_t set[32] = {};
                qsizetype j = i + 1;
                const bool negated = j < text.size() && (text[j] == '!' || text[j] == '^');
                if (negated)
                    ++j;
                bool closed = false;
                // A "]" in first place is a member, not the end: "[]a]" holds "]" and "a".
                for (bool first = true; j < text.size(); first = false) {
                    auto member = static_cast<std::uint8_t>(text[j]);
                    if (member == ']' && !first) {
                        closed = true;
                        break;
                    }
                    if (member == '[' && j + 1 < text.size() && text[j + 1] == ':') {
                        const qsizetype end = text.indexOf(":]", j + 2);
                        if (end < 0 || !addClass(text.sliced(j + 2, end - j - 2), set))
                            return dropRule();
                        j = end + 2;
                        continue;
                    }
                    if (member == '\\' && j + 1 < text.size())
                        member = static_cast<std::uint8_t>(text[++j]);
                    // A "-" right before the closing "]" is plain, so "[a-]" holds "a" and "-"; in
                    // "[a-c]" j moves on to the "c" and the bytes 97 to 99 are added.
                    if (j + 2 < text.size() && text[j + 1] == '-' && text[j + 2] != ']') {
                        auto last = static_cast<std::uint8_t>(text[j + 2]);
                        j += 2;
                        // An escaped end of a range is read past its backslash. The loop below
                        // counts in an int, since an 8-bit counter would never get past a last of
                        // 255.
                        if (last == '\\' && j + 1 < text.size())
                            last = static_cast<std::uint8_t>(text[++j]);
                        // A range backwards holds nothing.
                        for (int b = member; b <= last; ++b)
                            addByte(std::uint8_t(b), set);
                    } else {
                        addByte(member, set);
                    }
                    ++j;
                }
                // A set left open matches nothing, as in Git.
                if (!closed)
                    return dropRule();
                if (negated)
                    for (std::uint8_t &byte : set)
                        byte = std::uint8_t(~byte);
                mTokens.push_back({ Token::Set, 0, std::uint32_t(mSets.size()) });
                mSets.insert(mSets.end(), set, set + 32);
                i = j;
            } else {
                mTokens.push_back({ Token::Byte, c, 0 });
            }
        }
        part.count = std::uint32_t(mTokens.size()) - part.first;
        mParts.push_back(part);
    }
    rule.parts = std::uint32_t(mParts.size()) - rule.firstPart;
    // Without a "/" the rule is one part, matched against the last name.
    mRules.push_back(rule);
}

// Matches the whole name, not a piece of it, without recursion. star is the last star passed, or
// part.count while there is none. With "*ab" and the name aab, "a" matches byte 0 and "b" fails on
// byte 1, so starFrom becomes 1, and "ab" then matches bytes 1 and 2.
bool IgnoreList::matchesPart(const Part &part, QByteArrayView name, bool foldCase) const
{
    const Token *tokens = mTokens.data() + part.first;
    const auto matchesOne = [&](const Token &token, std::uint8_t c) {
        switch (token.kind) {
        case Token::Byte:
            return token.byte == c || (foldCase && lower(token.byte) == lower(c));
        case Token::Any:
            return true;
        case Token::Set: {
            const std::uint8_t *set = mSets.data() + token.set;
            return inSet(set, c) || (foldCase && (inSet(set, lower(c)) || inSet(set, upper(c))));
        }
        case Token::Star:
            break;
        }
        return false;
    };
    // A star takes as little as it can; on a mismatch the last star takes one byte more, which
    // covers every choice of the stars before it.
    std::uint32_t t = 0;
    qsizetype n = 0;
    std::uint32_t star = part.count;
    qsizetype starFrom = 0;
    while (n < name.size()) {
        if (t < part.count && tokens[t].kind == Token::Star) {
            star = t++;
            starFrom = n;
            continue;
        }
        if (t < part.count && matchesOne(tokens[t], static_cast<std::uint8_t>(name[n]))) {
            ++t;
            ++n;
            continue;
        }
        if (star == part.count)
            return false;
        t = star + 1;
        n = ++starFrom;
    }
    while (t < part.count && tokens[t].kind == Token::Star)
        ++t;
    return t == part.count;
}

bool IgnoreList::matchesParts(std::uint32_t first, std::uint32_t end,
                              const std::vector<QByteArrayView> &names, bool foldCase) const
{
    // The names the next part can begin at, part by part: a "**" lets the next begin at any
    // later name, so a rule of many costs its parts times the names, never their choices.
    const std::size_t count = names.size();
    std::vector<char> at(count + 1, 0);
    std::vector<char> next(count + 1);
    at[0] = 1;
    for (std::uint32_t part = first; part < end; ++part) {
        const Part &here = mParts[part];
        // At the end, "/**" is everything inside: at least one more name.
        if (here.crosses && part + 1 == end)
            return std::find(at.begin(), at.end() - 1, 1) != at.end() - 1;
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        for (std::size_t name = 0; name <= count; ++name) {
            if (here.crosses) {
                any = any || at[name];
                next[name] = any;
            } else if (at[name] && name < count && matchesPart(here, names[name], foldCase)) {
                next[name + 1] = 1;
                any = true;
            }
        }
        if (!any)
            return false;
        std::swap(at, next);
    }
    return at[count];
}

// Judges the path itself and not the folders above it: "build/" ignores the folder build but gives
// nothing for build/x, whose last name is x. The later of two matching rules wins, so "*.log"
// followed by "!keep.log" gives false for keep.log.
std::optional<bool> IgnoreList::decide(QByteArrayView path, bool isFolder, bool foldCase) const
{
    std::vector<QByteArrayView> names;
    const qsizetype lastSlash = path.lastIndexOf('/');
    const QByteArrayView last = lastSlash < 0 ? path : path.sliced(lastSlash + 1);
    for (auto rule = mRules.rbegin(); rule != mRules.rend(); ++rule) {
        if (rule->foldersOnly && !isFolder)
            continue;
        bool matched = false;
        if (!rule->anchored) {
            // An unanchored pattern has no "/" left, so it is one part. A lone "**" has no tokens,
            // and matchesPart would refuse it for any name that is not empty, so crosses is asked
            // first.
            const Part &part = mParts[rule->firstPart];
            matched = part.crosses || matchesPart(part, last, foldCase);
        } else {
            // The path is split once, and only when an anchored rule comes up; even an empty path
            // gives one empty name, so an empty vector means not split yet.
            if (names.empty())
                for (qsizetype from = 0; from <= path.size();) {
                    qsizetype slash = path.indexOf('/', from);
                    if (slash < 0)
                        slash = path.size();
                    names.push_back(path.sliced(from, slash - from));
                    from = slash + 1;
                }
            matched = matchesParts(rule->firstPart, rule->firstPart + rule->parts, names, foldCase);
        }
        if (matched)
            return !rule->negative;
    }
    return std::nullopt;
}

} // namespace core

// SPDX-License-Identifier: MIT
#include "core/match/Pattern.h"

#include "core/match/CaseRules.h"
#include "core/match/PatternCompiled.h"

#include <cstdio>

namespace textmatch {

using namespace detail;

namespace {

// A word character, as ripgrep's Unicode \w: letters and the other alphabetic characters,
// marks, decimal digits and connector punctuation (the underscore among them).
constexpr std::string_view kWordChar = R"([\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\p{Join_Control}])";

void appendCodePoint(std::string &out, char32_t c)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "\\x{%X}", unsigned(c));
    out += hex;
}

// A text keyword as a regular expression that finds what the scanner finds: each character, or
// with case ignored the class of every character of its lower case.
std::string textAsRegex(std::string_view keyword, bool caseSensitive)
{
    std::string out;
    const auto *p = reinterpret_cast<const std::uint8_t *>(keyword.data());
    const auto *end = p + keyword.size();
    const CaseTables &t = tables();
    while (p < end) {
        Unit cp;
        p += decode(p, end, true, cp);
        // A byte outside UTF-8 matches only itself, and a UTF-8 expression matches no such byte.
        if (cp >= kRaw)
            return "(*FAIL)";
        if (caseSensitive) {
            appendCodePoint(out, char32_t(cp));
            continue;
        }
        const std::vector<char32_t> same = preimages(lower(cp, t));
        if (same.size() == 1) {
            appendCodePoint(out, same.front());
            continue;
        }
        out += '[';
        for (char32_t c : same)
            appendCodePoint(out, c);
        out += ']';
    }
    return out;
}

std::string errorText(int code)
{
    PCRE2_UCHAR text[256];
    if (pcre2_get_error_message(code, text, sizeof text) < 0)
        return "error " + std::to_string(code);
    return reinterpret_cast<const char *>(text);
}

// Where a back reference stands, if the pattern holds one.
std::size_t backReferenceAt(std::string_view pattern)
{
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != '\\') {
            if (pattern.substr(i, 4) == "(?P=")
                return i;
            continue;
        }
        const char next = pattern[i + 1];
        if ((next >= '1' && next <= '9') || next == 'g' || next == 'k')
            return i;
        ++i;
    }
    return 0;
}

// Lines are searched several at a time: ^ and $ match at every line's start and end, the last
// (empty) line of such a stretch too.
constexpr std::uint32_t kCompileFlags = PCRE2_UTF | PCRE2_UCP | PCRE2_MULTILINE
    | PCRE2_ALT_CIRCUMFLEX | PCRE2_MATCH_INVALID_UTF | PCRE2_NEVER_BACKSLASH_C;

} // namespace

Pattern::Compiled::~Compiled()
{
    pcre2_code_free(code);
}

Pattern::Pattern(std::string_view keywordUtf8, MatchOptions options)
    : mKeyword(keywordUtf8)
    , mOptions(options)
{
    if (!byLines())
        return;
    std::string body = options.regex ? mKeyword : textAsRegex(mKeyword, options.caseSensitive);
    const std::uint32_t flags
        = kCompileFlags | (options.regex && !options.caseSensitive ? PCRE2_CASELESS : 0);
    int error = 0;
    PCRE2_SIZE offset = 0;
    const auto compile = [&](const std::string &text) {
        return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), flags, &error,
                             &offset, nullptr);
    };
    // The keyword alone first, so that a fault is told where the user wrote it.
    pcre2_code *code = compile(body);
    if (!code) {
        mFault = PatternFault { errorText(error), std::min<std::size_t>(offset, mKeyword.size()) };
        return;
    }
    std::uint32_t backReferences = 0;
    pcre2_pattern_info(code, PCRE2_INFO_BACKREFMAX, &backReferences);
    if (backReferences > 0) {
        pcre2_code_free(code);
        // Matching them can take time that grows exponentially with the line.
        mFault = PatternFault { "back references are not supported", backReferenceAt(mKeyword) };
        return;
    }
    if (options.wholeWords) {
        pcre2_code_free(code);
        // "\E" ends a "\Q" the keyword left open; alone it means nothing.
        body = "(?<!" + std::string(kWordChar) + ")(?:" + body + "\\E)(?!" + std::string(kWordChar)
            + ")";
        code = compile(body);
        if (!code) {
            mFault = PatternFault { errorText(error), mKeyword.size() };
            return;
        }
    }
    mCompiled = std::make_unique<Compiled>();
    mCompiled->code = code;
    mCompiled->jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
}

Pattern::~Pattern() = default;

std::shared_ptr<const Pattern> Pattern::literal(std::string_view keywordUtf8)
{
    return std::make_shared<const Pattern>(keywordUtf8, MatchOptions {});
}

} // namespace textmatch

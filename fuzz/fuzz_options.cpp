// SPDX-License-Identifier: MIT
// The match options' matcher, fed in random pieces, against their definitions done the plain
// way, line by line: a text keyword with case matched or whole words by a decoder and a word
// rule of the reference's own, a regular expression by PCRE2 given each line alone.

#include "core/match/Matcher.h"
#include "core/match/Pattern.h"
#include "fuzz/Check.h"
#include "tests/support/Reference.h"

#include <QChar>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

using testsupport::kRawByte;
using testsupport::utf8Places;
using textmatch::MatchOptions;

namespace {

std::uint32_t lower(std::uint32_t c)
{
    return c >= kRawByte ? c : c == 0x130 ? U'i' : QChar::toLower(char32_t(c));
}

// A word character: a letter, a mark, a decimal digit, connector punctuation, a joiner. The
// few alphabetic symbols (circled letters) are left to the unit tests: see isOddSymbol.
bool isWord(std::uint32_t c)
{
    if (c >= kRawByte)
        return false;
    if (c == 0x200C || c == 0x200D)
        return true;
    switch (QChar::category(char32_t(c))) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_Letter:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Punctuation_Connector:
        return true;
    default:
        return false;
    }
}

bool isOddSymbol(std::uint32_t c)
{
    return c < kRawByte && QChar::category(char32_t(c)) == QChar::Symbol_Other;
}

std::vector<std::string> linesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        lines.push_back(text.substr(from, at - from));
    if (from < text.size())
        lines.push_back(text.substr(from));
    return lines;
}

// Whether a line holds the text keyword under the options; none when an alphabetic symbol
// makes the word rule the reference's own to doubt.
std::optional<bool> textInLine(const std::string &line, const std::string &keyword,
                               const MatchOptions &options)
{
    const std::vector<std::uint32_t> chars = utf8Places(line), want = utf8Places(keyword);
    if (want.empty())
        return true;
    const auto same = [&](std::uint32_t a, std::uint32_t b) {
        return options.caseSensitive ? a == b : lower(a) == lower(b);
    };
    for (std::size_t i = 0; i + want.size() <= chars.size(); ++i) {
        bool found = true;
        for (std::size_t k = 0; k < want.size() && found; ++k)
            found = same(chars[i + k], want[k]);
        if (!found)
            continue;
        if (!options.wholeWords)
            return true;
        const std::size_t after = i + want.size();
        if ((i > 0 && isOddSymbol(chars[i - 1]))
            || (after < chars.size() && isOddSymbol(chars[after])))
            return std::nullopt;
        if ((i == 0 || !isWord(chars[i - 1])) && (after == chars.size() || !isWord(chars[after])))
            return true;
    }
    return false;
}

bool regexInLine(pcre2_code *code, const std::string &line)
{
    pcre2_match_data *data = pcre2_match_data_create_from_pattern(code, nullptr);
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(line.data()), line.size(), 0, 0,
                               data, nullptr);
    pcre2_match_data_free(data);
    return rc >= 0;
}

// Patterns whose lines PCRE2 answers quickly; the line search's seams are what is tried.
constexpr std::string_view kPatterns[] = {
    "a+b", "^x",      "y$", R"(\w+\s\d)", "(a|ab)(c|bcd)", "[^x]z", "x*",
    "é.",  R"(\bfo)", "^$", "(?<=a)b",    "b(?=c)",        ".",     "[[:upper:]]{2}",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    MatchOptions options;
    options.caseSensitive = in.ConsumeBool();
    options.wholeWords = in.ConsumeBool();
    options.regex = in.ConsumeBool();
    std::string keyword;
    if (options.regex)
        keyword = kPatterns[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kPatterns) - 1)];
    else
        keyword = in.ConsumeRandomLengthString(8);
    if (!options.regex && !options.caseSensitive && !options.wholeWords)
        options.wholeWords = true;
    // A keyword comes from text, so it is always UTF-8 (one with other bytes matches nothing).
    for (const std::uint32_t c : utf8Places(keyword))
        if (c >= kRawByte)
            return 0;
    const std::size_t piece = in.ConsumeIntegralInRange<std::size_t>(1, 64);
    const std::string text = in.ConsumeRemainingBytesAsString();

    bool expected = false;
    if (keyword.empty()) {
        expected = !text.empty();
    } else if (options.regex) {
        std::string body = keyword;
        if (options.wholeWords)
            body = R"((?<![\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\p{Join_Control}])(?:)" + body
                + R"()(?![\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\p{Join_Control}]))";
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(body.data()), body.size(),
                                         PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF
                                             | (options.caseSensitive ? 0 : PCRE2_CASELESS),
                                         &error, &offset, nullptr);
        FUZZ_CHECK(code != nullptr, QString::fromStdString(body));
        for (const std::string &line : linesOf(text))
            expected = expected || regexInLine(code, line);
        pcre2_code_free(code);
    } else {
        for (const std::string &line : linesOf(text)) {
            const std::optional<bool> holds = textInLine(line, keyword, options);
            if (!holds)
                return 0;
            expected = expected || *holds;
        }
    }

    textmatch::Matcher matcher(std::make_shared<const textmatch::Pattern>(keyword, options));
    for (std::size_t at = 0; at < text.size(); at += piece)
        matcher.feed(text.data() + at, std::min(piece, text.size() - at));
    matcher.finish();
    FUZZ_CHECK(matcher.found() == expected,
               shown(QString::fromStdString(keyword)) + QStringLiteral(" in ")
                   + shown(QString::fromUtf8(text.data(), qsizetype(text.size())))
                   + QStringLiteral(" pieces %1 flags %2%3%4")
                         .arg(piece)
                         .arg(options.caseSensitive)
                         .arg(options.wholeWords)
                         .arg(options.regex));
    return 0;
}

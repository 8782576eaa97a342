// SPDX-License-Identifier: MIT
#pragma once

#include "core/match/MatchOptions.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// What a keyword looks for under its options. With the first rule (case ignored, the keyword
// as text) the streaming scanner finds it; every other rule is a regular expression of PCRE2,
// matched within one line: the keyword itself, or a text keyword written as one.
namespace textmatch {

// Why a regular expression cannot be used: PCRE2's reason, and the byte of the pattern where
// it lies.
struct PatternFault
{
    std::string reason;
    std::size_t offset = 0;
};

class Pattern
{
public:
    Pattern(std::string_view keywordUtf8, MatchOptions options);
    ~Pattern();
    Pattern(const Pattern &) = delete;
    Pattern &operator=(const Pattern &) = delete;

    // The pattern of the first rule, for a text keyword.
    static std::shared_ptr<const Pattern> literal(std::string_view keywordUtf8);

    const std::string &keyword() const { return mKeyword; }
    const MatchOptions &options() const { return mOptions; }
    // Whether it is matched line by line, by the regular expression; else by the scanner.
    bool byLines() const { return !mOptions.literal() && !mKeyword.empty(); }
    // Whether the Binary method's NULs, taken as spaces, can change what matches: for a text
    // keyword only when it holds either, since both are no word's characters.
    bool seesSpaces() const
    {
        return (mOptions.regex && byLines())
            || mKeyword.find_first_of(std::string_view(" \0", 2)) != std::string::npos;
    }
    // A regular expression that cannot be used; it matches nothing.
    const std::optional<PatternFault> &fault() const { return mFault; }

    // PCRE2's compiled form, for the line search; null for the scanner's rule and a fault.
    struct Compiled;
    const Compiled *compiled() const { return mCompiled.get(); }

private:
    std::string mKeyword;
    MatchOptions mOptions;
    std::optional<PatternFault> mFault;
    std::unique_ptr<Compiled> mCompiled;
};

// Patterns are made with the prefilter that passes over the text where no match can lie. Tests
// turn it off to compare; a Pattern keeps what was in force when it was made.
void allowPrefilters(bool allowed);

} // namespace textmatch

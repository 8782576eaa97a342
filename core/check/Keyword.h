// SPDX-License-Identifier: MIT
#pragma once

#include "core/match/MatchOptions.h"
#include "core/match/Pattern.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

namespace core {

// The keyword as the checks use it: the text typed, its UTF-8 bytes, and how it matches.
struct Keyword
{
    Keyword();
    explicit Keyword(const QString &typed, textmatch::MatchOptions options = {});

    // Whether the two look for the same: at once when they are copies of one keyword.
    bool sameAs(const Keyword &other) const
    {
        return serial == other.serial || (text == other.text && options == other.options);
    }
    // The pattern the matchers are made from, made once and shared by every thread.
    const std::shared_ptr<const textmatch::Pattern> &pattern() const { return mPattern; }
    // Why a regular expression cannot be used; in characters of text for where it lies.
    std::optional<textmatch::PatternFault> fault() const;

    QString text;
    std::string utf8;
    textmatch::MatchOptions options;
    std::uint64_t serial = 0; // one for each keyword made

private:
    std::shared_ptr<const textmatch::Pattern> mPattern;
};

} // namespace core

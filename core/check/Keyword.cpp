// SPDX-License-Identifier: MIT
#include "core/check/Keyword.h"

#include <atomic>

namespace core {

// Builds a keyword whose UTF-8 bytes and pattern come from one text, and turns a fault's byte
// offset into a place in that text.
Keyword::Keyword()
    : mPattern(textmatch::Pattern::literal({}))
{ }

Keyword::Keyword(const QString &typed, textmatch::MatchOptions options)
    : text(typed)
    , utf8(typed.toStdString())
    , options(options)
    , mPattern(std::make_shared<const textmatch::Pattern>(utf8, options))
{
    // Counts from 1, so no numbered keyword shares the default's 0.
    static std::atomic<std::uint64_t> made { 0 };
    serial = ++made;
}

std::optional<textmatch::PatternFault> Keyword::fault() const
{
    std::optional<textmatch::PatternFault> fault = mPattern->fault();
    if (fault)
        fault->offset = std::size_t(
            QString::fromUtf8(utf8.data(), qsizetype(std::min(fault->offset, utf8.size()))).size());
    return fault;
}

} // namespace core

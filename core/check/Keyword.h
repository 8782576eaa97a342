// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <cstdint>
#include <string>

namespace core {

// The keyword as the checks use it: the text typed and its UTF-8 bytes.
struct Keyword
{
    Keyword() = default;
    explicit Keyword(const QString &typed);

    // Whether the two are the same text: at once when they are copies of one keyword.
    bool sameAs(const Keyword &other) const { return serial == other.serial || text == other.text; }

    QString text;
    std::string utf8;
    std::uint64_t serial = 0; // one for each keyword made
};

} // namespace core

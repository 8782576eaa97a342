// SPDX-License-Identifier: MIT
#include "core/check/Keyword.h"

#include <atomic>

namespace core {

Keyword::Keyword(const QString &typed)
    : text(typed)
    , utf8(typed.toStdString())
{
    static std::atomic<std::uint64_t> made { 0 };
    serial = ++made;
}

} // namespace core

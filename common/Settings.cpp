// SPDX-License-Identifier: MIT
#include "common/Settings.h"

namespace common {

std::int16_t codeFromSetting(const QString &text, std::int16_t defaultCode)
{
    bool ok = false;
    const short code = text.toShort(&ok, 10);
    // toShort reads only up to a NUL, which would let "1", a NUL and anything else pass.
    return ok && !text.contains(QChar(0)) ? std::int16_t(code) : defaultCode;
}

} // namespace common

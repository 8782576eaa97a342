// SPDX-License-Identifier: MIT
#include "core/codeMain.h"

#include "platform/Host.h"

namespace codeMain {

void resetState()
{
    gFiles.reset();
    gEditorPath.clear();
    gEditorType = 0;
    gReadMethod = ReadAscii;
    gSearching = false;
    gSkip = false;
    gFilesSearched = 0;
    gOfn = host::OpenFileName();
}

std::int16_t codeFromSetting(const QString &text, std::int16_t defaultCode)
{
    bool ok = false;
    const short code = text.toShort(&ok, 10);
    // toShort reads only up to a NUL, which would let "1", a NUL and anything else pass.
    return ok && !text.contains(QChar(0)) ? std::int16_t(code) : defaultCode;
}

std::int64_t TotalBytes()
{
    return gFiles.totalBytes(*host::current().files());
}

} // namespace codeMain

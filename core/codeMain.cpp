// SPDX-License-Identifier: MIT
#include "core/codeMain.h"

#include "platform/Host.h"

namespace codeMain {

// Resets the shared globals one by one, so a new one needs its own line here, and totals the
// listed files' bytes.
void resetState()
{
    gFiles.reset();
    gEditorPath.clear();
    gEditorType = 0;
    gReadMethod = ReadAscii;
    gMatch = {};
    gSearching = false;
    gSkip = false;
    gFilesSearched = 0;
    gOfn = host::OpenFileName();
}

std::int64_t TotalBytes()
{
    return gFiles.totalBytes(*host::current().files());
}

} // namespace codeMain

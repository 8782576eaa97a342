/*
 * Lowers the case of path keys on Windows and macOS, and leaves them exact elsewhere.
 */
#include "Text.h"

namespace host {

QString sameFileKey(const QString &fullPath)
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return fullPath.toLower();
#else
    return fullPath;
#endif
}

} // namespace host

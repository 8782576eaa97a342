#include "Text.h"

QString LCase(const QString &text)
{
    return text.toLower();
}

int InStr(const QString &text, const QString &find)
{
    if (text.isEmpty())
        return 0;
    return int(text.indexOf(find)) + 1;
}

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

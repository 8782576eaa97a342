#pragma once

#include <QString>

// Text operations as the program uses them.
QString LCase(const QString &text);
// 1-based position of find in text, 0 when absent; an empty find is at 1 of a non-empty text.
int InStr(const QString &text, const QString &find);

namespace host {
// The form of a full path under which the file system would call two names the same file:
// letter case ignored where the file system ignores it, exact elsewhere.
QString sameFileKey(const QString &fullPath);
} // namespace host

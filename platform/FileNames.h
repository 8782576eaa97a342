// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

namespace host {
// The form of a full path under which the file system would call two names the same file:
// letter case ignored where the file system ignores it, exact elsewhere.
QByteArray sameFileKey(const QByteArray &fullPath);
} // namespace host

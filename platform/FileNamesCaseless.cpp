// SPDX-License-Identifier: MIT
#include "platform/FileNames.h"

#include <QString>

namespace host {

// README and readme name one file here.
QByteArray sameFileKey(const QByteArray &fullPath)
{
    return QString::fromUtf8(fullPath).toLower().toUtf8();
}

} // namespace host

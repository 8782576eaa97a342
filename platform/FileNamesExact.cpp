// SPDX-License-Identifier: MIT
#include "platform/FileNames.h"

namespace host {

// README and readme are two files here.
QByteArray sameFileKey(const QByteArray &fullPath)
{
    return fullPath;
}

} // namespace host

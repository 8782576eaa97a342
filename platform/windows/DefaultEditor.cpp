// SPDX-License-Identifier: MIT
#include "platform/DefaultEditor.h"

using namespace Qt::StringLiterals;

namespace host {

QString defaultEditor()
{
    return u"C:\\Windows\\Notepad.exe"_s;
}

} // namespace host

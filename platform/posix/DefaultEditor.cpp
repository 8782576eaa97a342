// SPDX-License-Identifier: MIT
#include "platform/DefaultEditor.h"

#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace host {

QString defaultEditor()
{
    // The first common desktop text editor installed; the desktop's opener otherwise.
    for (const QString &name :
         { u"gnome-text-editor"_s, u"gedit"_s, u"kate"_s, u"kwrite"_s, u"mousepad"_s, u"xed"_s,
           u"pluma"_s, u"featherpad"_s, u"geany"_s }) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return u"xdg-open"_s;
}

} // namespace host

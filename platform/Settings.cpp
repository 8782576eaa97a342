// SPDX-License-Identifier: MIT
#include "platform/Settings.h"

#include <QFileInfo>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace host {

// Reads and writes single text values in a QSettings store that is opened anew for each call, with
// app as both organization and application name. A failed write is explained by looking at the
// file system afterwards.
QString readSetting(const QString &app, const QString &section, const QString &key,
                    const QString &defaultValue)
{
    QSettings store(app, app);
    store.beginGroup(section);
    return store.value(key, defaultValue).toString();
}

namespace {

// Why file cannot be written, as far as the file system tells.
QString reasonFor(const QString &file)
{
    if (QFileInfo(file).isDir())
        return u"A folder of that name stands where the file belongs."_s;
    // Climbs to the nearest folder that exists, which decides the reason: for /a/b/c/x.conf with b
    // a plain file, c does not exist and is passed over, then b is named. The root itself is not
    // examined.
    for (QFileInfo above(QFileInfo(file).absolutePath()); !above.isRoot();
         above = QFileInfo(above.absolutePath())) {
        if (!above.exists())
            continue;
        if (!above.isDir())
            return above.filePath() % u" is a file, not a folder."_s;
        if (!above.isWritable())
            return u"Permission denied."_s;
        break;
    }
    return u"The file could not be written."_s;
}

} // namespace

std::optional<SettingsFailure> writeSetting(const QString &app, const QString &section,
                                            const QString &key, const QString &value)
{
    QSettings store(app, app);
    store.beginGroup(section);
    store.setValue(key, value);
    // setValue alone only changes memory; the write must happen before status() can tell whether
    // it failed.
    store.sync();
    if (store.status() == QSettings::NoError)
        return std::nullopt;
    return SettingsFailure { store.fileName(), reasonFor(store.fileName()) };
}

} // namespace host

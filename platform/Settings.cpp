#include "Settings.h"

#include <QSettings>

namespace host {

QString readSetting(const QString &app, const QString &section, const QString &key,
                    const QString &defaultValue)
{
    QSettings store(app, app);
    store.beginGroup(section);
    return store.value(key, defaultValue).toString();
}

void writeSetting(const QString &app, const QString &section, const QString &key,
                  const QString &value)
{
    QSettings store(app, app);
    store.beginGroup(section);
    store.setValue(key, value);
    store.sync();
}

} // namespace host

#pragma once

#include <QString>

namespace host {
// The per-user settings store: a section of keys with text values, kept by application.
QString readSetting(const QString &app, const QString &section, const QString &key,
                    const QString &defaultValue);
// Stored at once.
void writeSetting(const QString &app, const QString &section, const QString &key,
                  const QString &value);
} // namespace host

// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

namespace host {
// The per-user settings store: a section of keys with text values, kept by application.
QString readSetting(const QString &app, const QString &section, const QString &key,
                    const QString &defaultValue);
// Stored at once. What went wrong when the store could not be written, else nothing.
struct SettingsFailure
{
    QString file; // the store's file
    QString reason; // a sentence for the user
};
std::optional<SettingsFailure> writeSetting(const QString &app, const QString &section,
                                            const QString &key, const QString &value);
} // namespace host

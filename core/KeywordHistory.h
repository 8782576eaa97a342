// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Settings.h"

#include <QStringList>

#include <optional>

namespace core {

// The keywords searched last, newest first, as the settings store keeps them.
class KeywordHistory
{
public:
    static constexpr int kLongest = 20;

    // Reads the stored keywords.
    KeywordHistory();

    const QStringList &keywords() const { return mKeywords; }
    // Puts keyword first, once, keeps the newest kLongest and stores them; what went wrong when
    // they could not be stored, which is the caller's to tell. They are kept here all the same.
    std::optional<host::SettingsFailure> remember(const QString &keyword);

private:
    QStringList mKeywords;
};

} // namespace core

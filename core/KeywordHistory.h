// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

namespace core {

// The keywords searched last, newest first, as the settings store keeps them.
class KeywordHistory
{
public:
    static constexpr int kLongest = 20;

    // Reads the stored keywords.
    KeywordHistory();

    const QStringList &keywords() const { return mKeywords; }
    // Puts keyword first, once, keeps the newest kLongest and stores them.
    void remember(const QString &keyword);

private:
    QStringList mKeywords;
};

} // namespace core

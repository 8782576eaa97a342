// SPDX-License-Identifier: MIT
#include "core/KeywordHistory.h"

#include "core/codeMain.h"
#include "platform/Host.h"

namespace core {

KeywordHistory::KeywordHistory()
{
    // Up to the first gap; a store edited by hand may hold one twice.
    for (int i = 1; i <= kLongest; ++i) {
        const QString keyword
            = GetSetting(codeMain::kSettingsApp, codeMain::kHistorySection, QString::number(i));
        if (keyword.isEmpty())
            break;
        if (!mKeywords.contains(keyword))
            mKeywords.append(keyword);
    }
}

std::optional<host::SettingsFailure> KeywordHistory::remember(const QString &keyword)
{
    if (keyword.isEmpty() || mKeywords.value(0) == keyword)
        return std::nullopt;
    mKeywords.removeOne(keyword);
    mKeywords.prepend(keyword);
    if (mKeywords.size() > kLongest)
        mKeywords.resize(kLongest);
    // Written whole: every keyword moves one key down. A store that fails once fails for all.
    for (qsizetype i = 0; i < mKeywords.size(); ++i)
        if (std::optional<host::SettingsFailure> failure
            = StoreSetting(codeMain::kSettingsApp, codeMain::kHistorySection,
                           QString::number(i + 1), mKeywords[i]))
            return failure;
    return std::nullopt;
}

} // namespace core

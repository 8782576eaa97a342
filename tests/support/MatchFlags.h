// SPDX-License-Identifier: MIT
#pragma once

#include "core/match/MatchOptions.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryFile>

// The match options written as grep's and ripgrep's letters, for the rows of test tables: "s"
// case matched, "w" whole words, "E" a regular expression, "L" files without the keyword.
namespace testsupport {

inline textmatch::MatchOptions matchFlags(const QString &letters)
{
    textmatch::MatchOptions options;
    options.caseSensitive = letters.contains(u's');
    options.wholeWords = letters.contains(u'w');
    options.regex = letters.contains(u'E');
    options.withoutMatch = letters.contains(u'L');
    options.inside = letters.contains(u'z');
    return options;
}

// ripgrep's answer, where it is installed: whether it finds the keyword in the text under the
// same options (the text's lines, every byte as it stands). None without ripgrep.
inline std::optional<bool> ripgrepFinds(const QByteArray &text, const QString &keyword,
                                        const textmatch::MatchOptions &options)
{
    const QString rg = QStandardPaths::findExecutable(QStringLiteral("rg"));
    if (rg.isEmpty())
        return std::nullopt;
    QTemporaryFile file;
    if (!file.open() || file.write(text) != text.size() || !file.flush())
        return std::nullopt;
    QStringList arguments { QStringLiteral("--no-config"), QStringLiteral("-q"),
                            QStringLiteral("-a") };
    if (!options.caseSensitive)
        arguments << QStringLiteral("-i");
    if (!options.regex)
        arguments << QStringLiteral("-F");
    if (options.wholeWords)
        arguments << QStringLiteral("-w");
    arguments << QStringLiteral("-e") << keyword << QStringLiteral("--") << file.fileName();
    QProcess process;
    process.start(rg, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() > 1)
        return std::nullopt;
    return process.exitCode() == 0;
}

} // namespace testsupport

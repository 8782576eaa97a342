// SPDX-License-Identifier: MIT
#pragma once

#include "core/match/MatchOptions.h"

// What both benchmark programs share: figures go to standard error as "NAME VALUE UNIT" lines,
// matching paths to standard output.

#include "core/lists/ListFile.h"
#include "platform/FileAccess.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <optional>

inline void say(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// ru_maxrss is in KiB on Linux.
inline long peakKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

inline void sayFigure(const char *name, double value, const char *unit)
{
    std::fprintf(stderr, "%s %.6f %s\n", name, value, unit);
}

inline void sayCount(const char *name, long long value, const char *unit)
{
    std::fprintf(stderr, "%s %lld %s\n", name, value, unit);
}

inline double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// The files of a list, as a search list file holds them.
inline std::optional<QList<QByteArray>> readList(const QString &listPath)
{
    QString reason;
    std::optional<QList<QByteArray>> paths
        = core::readListFile(QFile::encodeName(listPath), reason);
    if (!paths)
        say(QStringLiteral("cannot read the list ") + listPath + QStringLiteral(": ") + reason);
    return paths;
}

inline void printPaths(const QList<QByteArray> &paths)
{
    QByteArray out;
    for (const QByteArray &path : paths)
        out += path + '\n';
    std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout);
    std::fflush(stdout);
}

// What a search is given: "--list FILE --keyword KW [--method ascii|binary] [--threads N]", and
// the match options with the program's letters: -s, -w, -E, -L, -z (or --inside).
struct SearchArguments
{
    QList<QByteArray> paths;
    QString keyword;
    textmatch::MatchOptions match;
    std::int16_t method = 1; // the read method's code: 0 ASCII, 1 Binary
    int threads = 0; // the workers of the run; 0: every core
};

// The arguments read, or nothing when they are not understood (the list that cannot be read is
// said at once).
inline std::optional<SearchArguments> searchArguments(const QStringList &args)
{
    SearchArguments search;
    QString listPath;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1StringView("--list") && hasValue) {
            listPath = args[++i];
        } else if (arg == QLatin1StringView("--keyword") && hasValue) {
            search.keyword = args[++i];
        } else if (arg == QLatin1StringView("--threads") && hasValue) {
            bool ok = false;
            search.threads = args[++i].toInt(&ok);
            if (!ok || search.threads < 0)
                return std::nullopt;
        } else if (arg == QLatin1StringView("-s")) {
            search.match.caseSensitive = true;
        } else if (arg == QLatin1StringView("-w")) {
            search.match.wholeWords = true;
        } else if (arg == QLatin1StringView("-E")) {
            search.match.regex = true;
        } else if (arg == QLatin1StringView("-L")) {
            search.match.withoutMatch = true;
        } else if (arg == QLatin1StringView("-z") || arg == QLatin1StringView("--inside")) {
            search.match.inside = true;
        } else if (arg == QLatin1StringView("--method") && hasValue) {
            const QString name = args[++i];
            if (name == QLatin1StringView("ascii"))
                search.method = 0;
            else if (name == QLatin1StringView("binary"))
                search.method = 1;
            else
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (listPath.isEmpty() || search.keyword.isEmpty())
        return std::nullopt;
    std::optional<QList<QByteArray>> paths = readList(listPath);
    if (!paths)
        return std::nullopt;
    search.paths = std::move(*paths);
    return search;
}

// SPDX-License-Identifier: MIT
#include "core/lists/ListFile.h"

#include "platform/Directory.h"
#include "platform/FileAccess.h"

#include <QFile>
#include <QSaveFile>

namespace core {

QList<QByteArray> pathsWithLineBreaks(const QList<QByteArray> &paths)
{
    QList<QByteArray> unfit;
    for (const QByteArray &path : paths)
        if (path.contains('\n'))
            unfit.append(path);
    return unfit;
}

std::optional<QString> writeListFile(const QString &file, const QList<QByteArray> &paths)
{
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    for (const QByteArray &path : paths) {
        if (out.write(path) != path.size() || !out.putChar('\n')) {
            out.cancelWriting();
            return out.errorString();
        }
    }
    if (!out.commit())
        return out.errorString();
    return std::nullopt;
}

std::optional<QList<QByteArray>> readListFile(host::FileAccess &files, const QByteArray &file,
                                              QString &reason)
{
    host::FileProblem problem = host::FileProblem::None;
    const std::unique_ptr<host::ReadableFile> in = files.open(file, problem);
    QByteArray bytes;
    if (in) {
        bytes.resize(qsizetype(in->lengthAtOpen()));
        const host::ReadResult got = in->readAt(0, bytes.data(), bytes.size());
        problem = got.problem;
        bytes.truncate(qsizetype(got.bytes));
    }
    if (problem != host::FileProblem::None) {
        reason = host::problemMessage(QString(), problem).simplified();
        return std::nullopt;
    }
    const QByteArray folder = host::parentDirectory(host::cleanPath(file));
    QList<QByteArray> paths;
    for (const QByteArray &line : bytes.split('\n')) {
        if (line.isEmpty())
            continue;
        paths.append(line.startsWith('/') ? line : host::childPath(folder, line));
    }
    return paths;
}

} // namespace core

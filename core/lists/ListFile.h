// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace host {
class FileAccess;
}

// A search list kept in a file: one path a line, as the file system's bytes, each line ended by
// a line feed.
namespace core {

// The paths a list file cannot hold, those with a line feed in them.
QList<QByteArray> pathsWithLineBreaks(const QList<QByteArray> &paths);

// Writes the paths to file; what was there is replaced only once the whole list is written.
// The reason when it could not be, else nothing.
std::optional<QString> writeListFile(const QString &file, const QList<QByteArray> &paths);

// The paths of a list file, in order; empty lines are passed over, and a path that does not
// begin at the root is taken from the list file's folder. Nothing, with the reason, when the
// file cannot be read.
std::optional<QList<QByteArray>> readListFile(host::FileAccess &files, const QByteArray &file,
                                              QString &reason);

} // namespace core

// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace host {
// Opens file with the verb operation as the desktop's shell does: a document or an address by
// the application registered for it, a program with parameters as its one argument, in
// directory. Paths are the file system's bytes. Below 32 a failure code, 32 and above success.
int openWithShell(const QString &operation, const QByteArray &file, const QByteArray &parameters,
                  const QByteArray &directory);
// Starts program (found on the search path when it names no directory) with these arguments in
// directory, without a shell; the codes of openWithShell.
int startProgram(const QByteArray &program, const QList<QByteArray> &arguments,
                 const QByteArray &directory);
} // namespace host

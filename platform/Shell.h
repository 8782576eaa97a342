// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace host {
// Opens file with the verb operation as the desktop's shell does: a document or an address by
// the application registered for it, a program with parameters as its one argument, in
// directory. Paths are the file system's bytes. Below 32 a failure code, 32 and above success.
// A failure the codes cannot say goes into why, for the user, with the code of a start.
int openWithShell(const QString &operation, const QByteArray &file, const QByteArray &parameters,
                  const QByteArray &directory, QString *why = nullptr);
// Starts program (found on the search path when it names no directory) with these arguments in
// directory, without a shell; the codes of openWithShell. An editor that runs only in a
// terminal is started in the desktop's terminal; why tells when there is none, or when the
// program ends at once with a failure.
int startProgram(const QByteArray &program, const QList<QByteArray> &arguments,
                 const QByteArray &directory, QString *why = nullptr);

// Whether program, by its name or its desktop entry, runs only in a terminal.
bool needsTerminal(const QByteArray &program);
// The desktop's terminal and the arguments before the command it is to run, each command
// argument passed on as it stands; empty when there is none.
QList<QByteArray> terminalCommand();
} // namespace host

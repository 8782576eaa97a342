// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

namespace host {
// Opens file with the verb operation as the desktop's shell does: a document or an address by
// the application registered for it, a program with parameters as its one argument, in
// directory. Paths are the file system's bytes. Below 32 a failure code, 32 and above success.
int openWithShell(const QString &operation, const QByteArray &file, const QByteArray &parameters,
                  const QByteArray &directory);
} // namespace host

// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace core {

// The arguments that open file at line (from 1) in the editor program at editorPath, for the
// editors known to take a line, each in its own way ("+12 file", "--line 12 file", "--goto
// file:12", "file:12"); none for any other program, which is given the file alone.
std::optional<QList<QByteArray>> argumentsAtLine(const QString &editorPath, const QByteArray &file,
                                                 std::int64_t line);

} // namespace core

// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// The text as a UTF-16 file: the byte-order mark, then every code unit (lone surrogates too) in
// that byte order.
inline QByteArray utf16(const QString &text, bool littleEndian)
{
    QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        bytes.append(littleEndian ? lo : hi);
        bytes.append(littleEndian ? hi : lo);
    }
    return bytes;
}

} // namespace testsupport

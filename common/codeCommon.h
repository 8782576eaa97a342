// SPDX-License-Identifier: MIT
#pragma once

#include <QDir>
#include <QString>

#include <cstdint>

// Small routines every layer shares.
namespace codeCommon {

// 1-based position of the last ch in text, 0 when none; ch must be exactly one character.
int FindLast(const QString &text, const QString &ch);
// The part after the last separator.
QString GetFileName(const QString &path, QChar separator = QDir::separator());
// The part before the last separator; a bare drive ("C:") keeps its backslash, a text without a
// separator gives the empty text.
QString GetDirectory(const QString &path, QChar separator = QDir::separator());
// The file name without its last dot and what follows; a name without a dot is kept whole.
QString GetBaseName(const QString &path, QChar separator = QDir::separator());
// The path with a separator at its end, added when it is missing.
QString WithSeparator(const QString &path, QChar separator = QDir::separator());
QByteArray WithSeparator(const QByteArray &path, QChar separator = QDir::separator());
// The part before the first NUL, or the whole text when it holds none.
QString TrimAtNull(const QString &text);

// "major.minor.revision", minor and revision with at least two digits.
QString GetVersion();
QString GetVersion(int major, int minor, int revision);

// Renders value with a pattern of "0" and "#" digit positions and literal spaces: rounded half
// away from zero, digits laid in from the right, surplus digits in front of the leftmost
// position, a space shown only right of a shown digit, a minus sign in front when negative.
QString Format(std::int64_t value, const QString &pattern);
QString Format(double value, const QString &pattern);

// A whole percentage as the progress labels show it: the quotient taken to single precision
// and scaled there, then rendered with "##0". whole must be above 0.
QString Percentage(std::int64_t part, std::int64_t whole);

} // namespace codeCommon

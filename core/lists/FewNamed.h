// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace core {

// A path as a message shows it: the file system's bytes as text, a NUL and a line break as
// their pictures (so that neither is lost or breaks the message's lines), and a long path cut
// in its middle.
QString shownPath(const QByteArray &path);

// What a message lists of many: the first few named, the rest only counted, so that a box
// stays small and the memory it takes bounded however many come.
class FewNamed
{
public:
    static constexpr int kNamed = 10;

    void add(const QString &shown);
    void addPath(const QByteArray &path) { add(shownPath(path)); }
    qsizetype count() const { return mCount; }
    bool isEmpty() const { return mCount == 0; }
    // One a line, then "and 1,234 more." on a line of its own when there are more.
    QString lines() const;

private:
    QStringList mNamed;
    qsizetype mCount = 0;
};

} // namespace core

// SPDX-License-Identifier: MIT
#pragma once

#include "platform/FileAccess.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// A search list kept in a file: one path a line, as the file system's bytes, each line ended by
// a line feed.
namespace core {

// The paths a list file cannot hold, those with a line feed in them.
QList<QByteArray> pathsWithLineBreaks(const QList<QByteArray> &paths);

// Writes the paths to file; what was there is replaced only once the whole list is written.
// The reason when it could not be, else nothing.
std::optional<QString> writeListFile(const QString &file, const QList<QByteArray> &paths);

// Reads a list in pieces as they come, a file or a pipe alike, in bounded memory: a line is
// held only up to the longest path, and lines are given as soon as the first kHead bytes have
// shown that it is a list. Blank lines (spaces, tabs, a CR) are passed over.
class ListReader
{
public:
    // The longest line that can be a path, a CR before its line feed aside.
    static constexpr qsizetype kLongestLine = host::kLongestPath;
    // What tells a list from other data: its first bytes, and the rest of the line they end in.
    static constexpr qsizetype kHead = 8192;
    // Lines of the head that may hold a NUL, each named as a path that cannot be; with more the
    // file is taken for binary data.
    static constexpr int kMostNulLines = 10;

    enum class Line {
        Path, // the line, a CR at its end kept
        HoldsNul, // the line, which no path can be
        TooLong, // beyond the head: a line longer than kLongestLine; its first bytes
    };
    using LineFound = std::function<void(QByteArrayView line, Line kind, std::int64_t number)>;

    explicit ListReader(LineFound found);

    // Takes the next bytes; false once the file is refused as no list, and then it takes no
    // more.
    bool feed(QByteArrayView bytes);
    // At the end of the file: gives a last line that has no line feed, and what the head held.
    bool finish();
    // Why the file is not a list, once refused: a sentence for the user.
    const QString &refusal() const { return mRefusal; }

private:
    struct Held
    {
        qsizetype start;
        qsizetype size;
        Line kind;
        std::int64_t number;
    };
    // At a line's end: false when the file is refused with it.
    bool lineEnds();
    void endLine();
    void headSeen();
    void give(QByteArrayView line, Line kind, std::int64_t number);
    bool refuse(const QString &why);

    LineFound mFound;
    QByteArray mLine; // the line so far, up to one byte more than the longest
    bool mLineTooLong = false; // the rest of a line too long is passed over
    bool mLineHoldsNul = false;
    std::int64_t mNumber = 1; // of the line being read
    std::int64_t mRead = 0;
    // Until the head is seen, the lines are held, not given.
    bool mHeadSeen = false;
    QByteArray mHeldBytes;
    std::vector<Held> mHeld;
    int mNulLines = 0;
    QString mRefusal;
};

// The path a line of a list stands for: taken from folder when it does not begin at the root.
// A CR at its end, left by a list written with CR LF, is dropped when only the path without it
// leads somewhere.
QByteArray listedPath(const QByteArray &folder, QByteArrayView line);

// Every path of the list file at file, in order, the way the search list takes them but for
// folders, which are left as they stand; nothing, with the reason, when the file cannot be read
// or is no list. For tools that take a whole list at once.
std::optional<QList<QByteArray>> readListFile(const QByteArray &file, QString &reason);

} // namespace core

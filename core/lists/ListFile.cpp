// SPDX-License-Identifier: MIT
#include "core/lists/ListFile.h"

#include "platform/Directory.h"

#include <QLocale>
#include <QSaveFile>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace core {

namespace {

// Writes paths to a file, one a line, and reads such a list back. readListFile pulls blocks from a
// file or pipe and passes them to ListReader, where feed cuts them into lines, endLine sorts these
// by kind, and give holds them or passes them on. Until the head has been read lines are only
// held, so that a file refused as binary data gives none. finish must come after the last block,
// as it gives an unended last line and whatever is still held.
bool isBlank(QByteArrayView line)
{
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// Digits are grouped the English way, so 8192 reads 8,192.
QString number(std::int64_t n)
{
    return QLocale(QLocale::English).toString(qlonglong(n));
}

} // namespace

// writeListFile does not look for these, and such a path would read back as two lines, so a caller
// has to ask here first.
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
    // Bytes still in the buffer are written only here, so a full disk may show up as late as this.
    if (!out.commit())
        return out.errorString();
    return std::nullopt;
}

ListReader::ListReader(LineFound found)
    : mFound(std::move(found))
{ }

// A mRefusal that is not empty is what stops feed and finish, so why must not be empty. Both
// callers refuse only before the head is seen, when no line has been given yet.
bool ListReader::refuse(const QString &why)
{
    mRefusal = why;
    mHeld.clear();
    mHeldBytes.clear();
    mLine.clear();
    return false;
}

void ListReader::give(QByteArrayView line, Line kind, std::int64_t number)
{
    if (mHeadSeen) {
        mFound(line, kind, number);
        return;
    }
    // The offset is taken before the append and kept instead of a view, since mHeldBytes may move
    // as it grows.
    mHeld.push_back({ mHeldBytes.size(), line.size(), kind, number });
    mHeldBytes.append(line.data(), line.size());
}

void ListReader::endLine()
{
    // A CR before the line feed does not count against the longest path.
    const qsizetype size = mLine.endsWith('\r') ? mLine.size() - 1 : mLine.size();
    if (mLineTooLong || size > kLongestLine)
        give(QByteArrayView(mLine).first(std::min(size, kLongestLine)), Line::TooLong, mNumber);
    else if (mLineHoldsNul)
        give(mLine, Line::HoldsNul, mNumber);
    else if (!isBlank(mLine))
        give(mLine, Line::Path, mNumber);
    mLine.clear();
    mLineTooLong = false;
    mLineHoldsNul = false;
    ++mNumber;
}

bool ListReader::lineEnds()
{
    if (mLineHoldsNul && !mHeadSeen && ++mNulLines > kMostNulLines)
        return refuse(u"It is not a search list: it holds binary data (more than "_s
                      % number(kMostNulLines) % u" lines with a NUL byte in its first "_s
                      % number(kHead / 1024) % u" KiB)."_s);
    endLine();
    // The head closes only at a line's end: a line that starts at byte 8000 and ends at byte 9000
    // is still held as part of it.
    if (!mHeadSeen && mRead >= kHead)
        headSeen();
    return true;
}

void ListReader::headSeen()
{
    mHeadSeen = true;
    for (const Held &held : std::exchange(mHeld, {}))
        mFound(QByteArrayView(mHeldBytes).sliced(held.start, held.size), held.kind, held.number);
    mHeldBytes.clear();
}

bool ListReader::feed(QByteArrayView bytes)
{
    if (!mRefusal.isEmpty())
        return false;
    while (!bytes.isEmpty()) {
        const qsizetype feed = bytes.indexOf('\n');
        const bool ends = feed >= 0;
        const QByteArrayView piece = ends ? bytes.first(feed) : bytes;
        // Held up to two bytes past the longest: a CR, and one that makes it too long.
        const qsizetype room = std::max<qsizetype>(0, kLongestLine + 2 - mLine.size());
        // What goes past room is dropped here but still counted in mRead, so a line of any length
        // takes bounded memory.
        const QByteArrayView kept = piece.first(std::min(room, piece.size()));
        if (kept.contains('\0'))
            mLineHoldsNul = true;
        mLine.append(kept.data(), kept.size());
        // Unended, the last byte may yet be the CR before the line feed.
        const bool tooLong = piece.size() > room
            || mLine.size() > kLongestLine + (mLine.endsWith('\r') || !ends ? 1 : 0);
        mRead += piece.size() + (ends ? 1 : 0);
        // Refused without waiting for the line feed, which may never come.
        if (tooLong && !mHeadSeen)
            return refuse(u"It is not a search list: line "_s % number(mNumber)
                          % u" is longer than "_s % number(kLongestLine)
                          % u" bytes, the longest path the system takes."_s);
        if (tooLong) {
            mLineTooLong = true;
            mLine.truncate(kLongestLine);
        }
        if (!ends)
            break;
        if (!lineEnds())
            return false;
        bytes = bytes.sliced(feed + 1);
    }
    return true;
}

bool ListReader::finish()
{
    if (!mRefusal.isEmpty())
        return false;
    if ((!mLine.isEmpty() || mLineTooLong) && !lineEnds())
        return false;
    if (!mHeadSeen)
        headSeen();
    return true;
}

QByteArray listedPath(const QByteArray &folder, QByteArrayView line)
{
    const auto placed = [&](QByteArrayView path) {
        const QByteArray bytes = path.toByteArray();
        return bytes.startsWith('/') ? bytes : host::childPath(folder, bytes);
    };
    const QByteArray path = placed(line);
    if (!line.endsWith('\r'))
        return path;
    const QByteArray withoutCr = placed(line.chopped(1));
    if (!host::kindOfPath(path) && host::kindOfPath(withoutCr))
        return withoutCr;
    return path;
}

std::optional<QList<QByteArray>> readListFile(const QByteArray &file, QString &reason)
{
    host::FileProblem problem = host::FileProblem::None;
    const std::unique_ptr<host::StreamedFile> in = host::openStreamed(file, problem);
    if (!in) {
        reason = host::problemMessage(QString(), problem).simplified();
        return std::nullopt;
    }
    // A pipe has no folder of its own, so relative paths in it count from the current directory.
    const QByteArray folder
        = in->isPipe() ? host::currentDirectory() : host::parentDirectory(host::cleanPath(file));
    QList<QByteArray> paths;
    // Lines that hold a NUL or are too long are passed over without a word. The path is copied at
    // once, since the view lies in the reader's own buffers, which are cleared after the call.
    ListReader reader([&](QByteArrayView line, ListReader::Line kind, std::int64_t) {
        if (kind == ListReader::Line::Path)
            paths.append(listedPath(folder, line));
    });
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const host::StreamedFile::Read got
            = in->read(buffer.data(), std::int64_t(buffer.size()), -1);
        // The paths gathered so far are dropped: a caller gets the whole list or none of it.
        if (got.problem != host::FileProblem::None) {
            reason = host::problemMessage(QString(), got.problem).simplified();
            return std::nullopt;
        }
        const bool read = got.ended
            ? reader.finish()
            : reader.feed(QByteArrayView(buffer.data(), qsizetype(got.bytes)));
        if (!read) {
            reason = reader.refusal();
            return std::nullopt;
        }
        if (got.ended)
            return paths;
    }
}

} // namespace core

// SPDX-License-Identifier: MIT
#include "core/check/FileCheck.h"

#include "core/check/StepWriter.h"
#include "core/match/Matcher.h"
#include "core/match/TextFeed.h"
#include "core/readers/Reader.h"

#include <QFile>

#include <algorithm>
#include <span>

namespace core {

namespace {

constexpr std::int64_t kPage = 4096;
// A document or an archive can unpack a great deal of text from few of its bytes: a pause comes
// after this much text at the latest, so that Skip and Stop act on it too.
constexpr std::size_t kTextBetweenPauses = std::size_t(1) << 20;

// Reads bytes [from, to) of an open file into feed, in pieces of buffer's size, up to the end
// of the file or the first end-of-file mark; says what stopped a read that failed. A check no
// longer wanted stops between pieces, and then has not read to the end.
host::FileProblem feedRange(host::ReadableFile &file, std::int64_t from, std::int64_t to,
                            textmatch::TextFeed &feed, std::span<char> buffer,
                            const AheadControl *ahead = nullptr)
{
    for (std::int64_t at = from; at < to;) {
        if (ahead && ahead->abandoned())
            break;
        const host::ReadResult got = file.readAt(
            at, buffer.data(), std::min<std::int64_t>(std::int64_t(buffer.size()), to - at));
        if (got.problem != host::FileProblem::None)
            return got.problem;
        if (got.bytes == 0)
            break; // the file has shrunk
        feed.feed(buffer.data(), std::size_t(got.bytes));
        at += got.bytes;
        if (feed.eofMark())
            break;
    }
    return host::FileProblem::None;
}

// The Binary read's front end. NULs become spaces; that matters only to a keyword that can
// match a space, and costs a copy of every piece that holds a NUL.
textmatch::FeedOptions binaryOptions(const Keyword &keyword)
{
    return { keyword.pattern()->seesSpaces(), false };
}

// Whether the file at path is still the one open: a file grown or cut stays the same file.
bool stillThere(host::FileAccess &files, const QByteArray &path, const host::FileIdentity &open)
{
    // A folder kept open since before may have been renamed or replaced meanwhile.
    files.forgetFolders();
    const std::optional<host::FileIdentity> now = files.identity(path);
    return now && now->device == open.device && now->inode == open.inode;
}

} // namespace

bool isResult(const Keyword &keyword, bool found)
{
    return !keyword.text.isEmpty() && textmatch::isResult(keyword.options, found);
}

FileCheck::FileCheck(std::unique_ptr<host::FileAccess> files, PieceSizes sizes)
    : mFiles(std::move(files))
    , mSizes(sizes)
    , mPieces { sizes.binary }
{ }

FileCheck::~FileCheck() = default;

CheckEnd FileCheck::check(const QByteArray &path, CheckFrom from, ReadMethod method,
                          CheckSink &sink, AheadControl *ahead)
{
    switch (from.kind) {
    case CheckFrom::Kind::Text:
        return textCheck(path, method, sink, ahead);
    case CheckFrom::Kind::Binary:
    case CheckFrom::Kind::Pieces:
    case CheckFrom::Kind::Match:
        break;
    }
    return binaryRead(path, from, sink, ahead);
}

Go FileCheck::searchText(const QByteArray &path, ReadMethod method, CheckSink &sink)
{
    CheckEnd end = check(path, {}, method, sink);
    while (end.again)
        end = check(path, *end.again, method, sink);
    return end.go;
}

Go FileCheck::searchBinary(const QByteArray &path, CheckSink &sink)
{
    CheckEnd end = check(path, { CheckFrom::Kind::Binary }, ReadMethod::Binary, sink);
    while (end.again)
        end = check(path, *end.again, ReadMethod::Binary, sink);
    return end.go;
}

CheckEnd FileCheck::textCheck(const QByteArray &path, ReadMethod method, CheckSink &sink,
                              AheadControl *ahead)
{
    StepWriter steps(sink, path);
    host::FileProblem problem;
    std::unique_ptr<host::ReadableFile> file = mFiles->open(path, problem);
    if (ahead)
        ahead->opened(file ? file->identityAtOpen() : mFiles->identity(path));
    if (!file) {
        steps.problem(problem);
        return {};
    }
    const std::int64_t length = file->lengthAtOpen();
    const Keyword &keyword = sink.keyword();
    if (length == 0) {
        steps.emptyRead(isResult(keyword, false));
        return { Go::On, {}, 0 };
    }
    if (std::optional<CheckEnd> inside
        = insideRead(path, *file, { CheckFrom::Kind::Binary }, sink, ahead))
        return *inside;

    bool found = false;
    bool eofMark = false;
    host::FileProblem failed = host::FileProblem::None;
    std::unique_ptr<PartsReading> parts
        = ahead ? ahead->inParts(path, file->identityAtOpen(), keyword, false) : nullptr;
    if (parts) {
        const PartsFound read = parts->readTo(length);
        if (ahead->abandoned())
            return { Go::On, {}, length };
        // Nothing is told yet: the check begins again on the file as it is now.
        if (read.changed)
            return { Go::On, CheckFrom {}, length };
        // A UTF-16 file is decoded from its start: it is read whole, here.
        if (read.utf16)
            parts.reset();
        found = read.found;
        eofMark = read.eofMark;
        failed = read.problem;
    }
    steps.reading();
    if (!parts) {
        // One pass: the matcher and the watch for the end-of-file mark see each byte once. The
        // text is as long as the file was when it was opened; bytes added later are not read.
        if (!mTextMatcher || mTextMatcher->pattern() != keyword.pattern())
            mTextMatcher = std::make_unique<textmatch::Matcher>(keyword.pattern());
        else
            mTextMatcher->reset();
        textmatch::TextFeed feed(*mTextMatcher, { false, true });
        failed = feedRange(*file, 0, length, feed, buffer(mSizes.text), ahead);
        if (ahead && ahead->abandoned())
            return { Go::On, {}, length };
        feed.finish();
        found = feed.found();
        eofMark = feed.eofMark();
    }
    // What was read before a failure says nothing about the file: it is reported instead.
    if (failed != host::FileProblem::None) {
        steps.problem(failed);
        return { Go::On, {}, length };
    }
    if (!eofMark) {
        steps.textRead(isResult(keyword, found));
        return { Go::On, {}, length };
    }
    file.reset();
    if (method == ReadMethod::Ask)
        if (const Go answer = steps.askBinary(); answer != Go::On)
            return { answer, {}, length };
    if (method == ReadMethod::Ask || method == ReadMethod::Binary)
        return binaryRead(path, { CheckFrom::Kind::Binary }, sink, ahead);
    return { Go::On, {}, length };
}

CheckEnd FileCheck::binaryRead(const QByteArray &path, CheckFrom from, CheckSink &sink,
                               AheadControl *ahead)
{
    StepWriter steps(sink, path);
    if (from.kind == CheckFrom::Kind::Binary)
        steps.binaryStarting();
    else
        steps.binaryResumed();
    host::FileProblem problem;
    std::unique_ptr<host::ReadableFile> file = mFiles->open(path, problem);
    if (ahead)
        ahead->opened(file ? file->identityAtOpen() : mFiles->identity(path));
    if (!file) {
        // Replaced or closed to the user since the text check opened it.
        steps.problem(problem);
        return {};
    }
    steps.binaryOpened();
    const host::FileIdentity identity = file->identityAtOpen();
    if (std::optional<CheckEnd> inside = insideRead(path, *file, from, sink, ahead))
        return *inside;
    if (from.kind == CheckFrom::Kind::Match) {
        file.reset();
        return matchOnly(path, from.position, sink, ahead);
    }

    const Keyword keyword = sink.keyword();
    std::unique_ptr<PartsReading> parts
        = ahead ? ahead->inParts(path, identity, keyword, true) : nullptr;
    // The matcher sees every byte once: the bytes that a piece reads again are not fed twice.
    textmatch::Matcher matcher(keyword.pattern());
    textmatch::TextFeed feed(matcher, binaryOptions(keyword));
    // One read of the system serves as many pieces as it covers; the length is taken afresh
    // with every read. Parts are read of the file as it was opened.
    const std::int64_t blockSize = std::max(mSizes.read, mSizes.binary);
    char *const data = buffer(blockSize).data();
    std::int64_t blockStart = 0;
    host::ReadResult block; // what the last read gave, from blockStart on
    bool blockRead = false;
    std::int64_t length = parts ? identity.length : -1;
    PartsFound partsFound;

    std::int64_t position = 0; // the number of the last byte read
    if (from.kind == CheckFrom::Kind::Pieces && from.position > 0) {
        if (!parts)
            if (const host::FileProblem before
                = feedRange(*file, 0, from.position, feed, buffer(blockSize));
                before != host::FileProblem::None) {
                steps.problem(before);
                return { Go::On, {}, file->length() };
            }
        position = from.position;
    }
    std::uint64_t events = sink.eventsHandled();
    for (;;) {
        const std::int64_t start = mPieces.startAfter(position, sink.keyword().text.size());
        const std::int64_t want = start + mPieces.size;
        // The last read holds the whole piece, or all the file had from there.
        const bool held = blockRead && start >= blockStart
            && (want <= blockStart + block.bytes || block.bytes < blockSize);
        if (!parts && !held)
            length = file->length();
        if (!mPieces.follows(position, length))
            break;
        std::int64_t end;
        if (parts) {
            partsFound = parts->readTo(want);
            if (ahead->abandoned())
                return { Go::Stop, {}, length };
            if (partsFound.changed)
                return { Go::On, CheckFrom { CheckFrom::Kind::Pieces, position }, length };
            if (const Go go = steps.beforePiece(); go != Go::On)
                return { go, {}, length };
            if (partsFound.problem != host::FileProblem::None) {
                steps.problem(partsFound.problem);
                return { Go::On, {}, length };
            }
            end = std::min(want, partsFound.readTo);
        } else {
            if (const Go go = steps.beforePiece(); go != Go::On)
                return { go, {}, file->length() };
            if (!held) {
                // From a page boundary when the block still holds the piece: the kernel copies
                // from the page cache several times slower to a buffer out of step with its
                // pages.
                blockStart = blockSize >= mSizes.binary + kPage ? start / kPage * kPage : start;
                block = file->readAt(blockStart, data, blockSize);
                blockRead = true;
            }
            end = std::min(want, blockStart + block.bytes);
            if (block.problem != host::FileProblem::None && end < want) {
                steps.problem(block.problem);
                return { Go::On, {}, file->length() };
            }
        }
        // Whatever a read gives, the position moves on or the reading ends: a file that ends
        // short of its length, as a failing device's can, has nothing more to read.
        if (end <= position)
            break;
        if (!parts)
            feed.feed(data + (position - blockStart), std::size_t(end - position));
        position = end;
        steps.piece(position, length);
        // The user may have put another file at the path meanwhile: it is read from here on,
        // as far as the user has seen it, without pauses.
        if (sink.eventsHandled() != events) {
            events = sink.eventsHandled();
            if (!stillThere(*mFiles, path, identity))
                return { Go::On, CheckFrom { CheckFrom::Kind::Pieces, position }, length };
        }
    }

    if (parts) {
        partsFound = parts->readTo(length);
        if (ahead->abandoned())
            return { Go::Stop, {}, length };
        if (partsFound.changed)
            return { Go::On, CheckFrom { CheckFrom::Kind::Pieces, position }, length };
        problem = partsFound.problem;
    } else {
        length = file->length();
        problem
            = feedRange(*file, position, length, feed, buffer(std::max(mSizes.text, blockSize)));
    }
    if (problem != host::FileProblem::None) {
        steps.problem(problem);
        return { Go::On, {}, length };
    }
    steps.restRead();
    feed.finish();
    // The keyword of the match is the one in force now; if it changed while the file was read,
    // the bytes read are searched again for it.
    if (!sink.keyword().sameAs(keyword))
        return matchOnly(path, length, sink, ahead);
    steps.binaryRead(isResult(keyword, parts ? partsFound.found : feed.found()));
    return { Go::On, {}, length };
}

CheckEnd FileCheck::matchOnly(const QByteArray &path, std::int64_t end, CheckSink &sink,
                              AheadControl *ahead)
{
    StepWriter steps(sink, path);
    steps.binaryResumed();
    const Keyword keyword = sink.keyword();
    host::FileProblem problem;
    std::unique_ptr<host::ReadableFile> file = mFiles->open(path, problem);
    bool found = false;
    if (file) {
        std::unique_ptr<PartsReading> parts
            = ahead ? ahead->inParts(path, file->identityAtOpen(), keyword, true) : nullptr;
        if (parts) {
            const PartsFound read = parts->readTo(end);
            if (ahead->abandoned())
                return { Go::Stop, {}, end };
            if (read.changed)
                return { Go::On, CheckFrom { CheckFrom::Kind::Match, end }, end };
            problem = read.problem;
            found = read.found;
        } else {
            textmatch::Matcher matcher(keyword.pattern());
            textmatch::TextFeed feed(matcher, binaryOptions(keyword));
            problem
                = feedRange(*file, 0, end, feed, buffer(std::max(mSizes.text, mSizes.read)), ahead);
            feed.finish();
            found = feed.found();
        }
    }
    if (problem != host::FileProblem::None) {
        steps.problem(problem);
        return { Go::On, {}, end };
    }
    steps.binaryRead(isResult(keyword, found));
    return { Go::On, {}, end };
}

std::optional<CheckEnd> FileCheck::insideRead(const QByteArray &path, host::ReadableFile &file,
                                              CheckFrom from, CheckSink &sink, AheadControl *ahead)
{
    // Asked of every file: the keyword is copied only for one that is read inside.
    if (!sink.keyword().options.inside)
        return std::nullopt;
    char head[readers::kSniffBytes];
    const host::ReadResult got = file.readAt(0, head, std::int64_t(sizeof head));
    if (readers::sniff(std::string_view(head, std::size_t(got.bytes))) == readers::Kind::Plain)
        return std::nullopt;
    if (!mReader)
        mReader = std::make_unique<readers::Reader>();
    if (!mReader->open(file, path))
        return std::nullopt;
    const Keyword keyword = sink.keyword();

    StepWriter steps(sink, path);
    if (from.kind == CheckFrom::Kind::Text || from.kind == CheckFrom::Kind::Binary)
        steps.binaryStarting();
    else
        steps.binaryResumed();
    steps.binaryOpened();
    const std::int64_t length = file.lengthAtOpen();
    const bool pauses = from.kind != CheckFrom::Kind::Match;
    const auto leave = [&](CheckEnd end) {
        mReader->close();
        return end;
    };

    // Each text is a file of its own to the matcher; the first that holds the keyword settles
    // the answer, and the rest is not read.
    textmatch::Matcher matcher(keyword.pattern());
    std::optional<textmatch::TextFeed> feed;
    bool found = false;
    std::int64_t told = from.kind == CheckFrom::Kind::Pieces ? from.position : 0;
    std::size_t textSinceTold = 0;
    std::uint64_t events = sink.eventsHandled();
    readers::Piece piece;
    while (!found && mReader->next(piece)) {
        if (piece.begins || !feed) {
            if (feed) {
                feed->finish();
                if ((found = feed->found()))
                    break;
            }
            matcher.reset();
            feed.emplace(matcher, binaryOptions(keyword));
        }
        feed->feed(piece.text.data(), piece.text.size());
        textSinceTold += piece.text.size();
        if (ahead && ahead->abandoned())
            return leave({ Go::Stop, {}, length });
        // A piece of the file's bytes read, or much text unpacked from fewer: a pause.
        const std::int64_t position = mReader->progress();
        if (!pauses || (position < told + mPieces.size && textSinceTold < kTextBetweenPauses))
            continue;
        if (const Go go = steps.beforePiece(); go != Go::On)
            return leave({ go, {}, length });
        told = std::max(told, position);
        textSinceTold = 0;
        steps.piece(told, length);
        if (sink.eventsHandled() != events) {
            events = sink.eventsHandled();
            if (!stillThere(*mFiles, path, file.identityAtOpen()))
                return leave({ Go::On, CheckFrom { CheckFrom::Kind::Pieces, told }, length });
        }
    }
    if (feed && !found) {
        feed->finish();
        found = feed->found();
    }
    const std::vector<readers::Trouble> troubles = mReader->troubles();
    const QString message = troubles.empty()
        ? QString()
        : readers::troubleMessage(QFile::decodeName(path), troubles, mReader->limits());
    mReader->close();
    if (pauses)
        steps.restRead();
    if (!message.isEmpty())
        steps.troubles(message);
    // Nothing is known of what could not be read: such a file is not listed as one without the
    // keyword.
    steps.binaryRead(found ? isResult(keyword, true)
                           : troubles.empty() && isResult(keyword, false));
    return CheckEnd { Go::On, {}, length };
}

std::span<char> FileCheck::buffer(std::int64_t size)
{
    return mBuffer.atLeast(std::size_t(size));
}

PartFound FileCheck::searchPart(const QByteArray &path, const host::FileIdentity &expected,
                                std::int64_t from, std::int64_t to, const Keyword &keyword,
                                bool binary, const std::function<bool()> &abandoned)
{
    PartFound part;
    host::FileProblem problem;
    std::unique_ptr<host::ReadableFile> file = mFiles->open(path, problem);
    // Gone, or replaced by another, since the file was first opened.
    if (!file) {
        part.changed = true;
        return part;
    }
    const host::FileIdentity found = file->identityAtOpen();
    if (found.device != expected.device || found.inode != expected.inode) {
        part.changed = true;
        return part;
    }
    // A match ends in the part when it begins at most this many bytes before it: four bytes
    // for each character of the keyword, the most that one can take.
    const std::int64_t reach = 4 * std::int64_t(keyword.text.size());
    // A keyword matched by lines is looked for in the lines that begin in the part, to their
    // ends: from the line end before the part, as far past its end as the last one goes.
    textmatch::Matcher matcher(keyword.pattern());
    const bool byLines = matcher.byLines();
    const std::int64_t limit = byLines ? expected.length : to;
    // Read from the page boundary before: the kernel copies several times slower when the
    // file's offset is out of step with the buffer's. A match that the bytes before the reach
    // hold is one the part before finds too.
    std::int64_t at = std::max<std::int64_t>(from - (byLines ? 1 : reach), 0);
    at -= at % kPage;
    textmatch::FeedOptions options
        = binary ? binaryOptions(keyword) : textmatch::FeedOptions { false, true };
    if (from > 0)
        options.encoding = textmatch::Encoding::Bytes;
    textmatch::TextFeed feed(matcher, options);
    const std::span<char> block = buffer(mSizes.read);
    bool first = from > 0;
    for (bool begun = false; at < limit && (at < to || !matcher.linesDone()); begun = true) {
        if (abandoned())
            return part;
        const host::ReadResult got = file->readAt(
            at, block.data(), std::min<std::int64_t>(std::int64_t(block.size()), limit - at));
        if (got.problem != host::FileProblem::None) {
            part.problem = got.problem;
            return part;
        }
        if (got.bytes == 0) {
            part.changed = true; // cut short
            return part;
        }
        // Bytes read from the middle of a file are matched from where a character begins.
        const std::size_t skip
            = first ? textmatch::unitStart(block.data(), std::size_t(got.bytes)) : 0;
        first = false;
        if (!begun)
            matcher.onlyLines(from - at - std::int64_t(skip), to - at - std::int64_t(skip));
        feed.feed(block.data() + skip, std::size_t(got.bytes) - skip);
        at += got.bytes;
        // The text of a file with an end-of-file mark is never matched: nothing more to read.
        if (feed.eofMark())
            break;
    }
    feed.finish();
    part.found = feed.found();
    part.eofMark = feed.eofMark();
    part.utf16 = feed.encoding() == textmatch::Encoding::Utf16LE
        || feed.encoding() == textmatch::Encoding::Utf16BE;
    return part;
}

} // namespace core

// SPDX-License-Identifier: MIT
#include "core/check/FileCheck.h"

#include "core/match/Matcher.h"
#include "core/match/TextFeed.h"

#include <algorithm>
#include <span>

using namespace Qt::StringLiterals;

namespace core {

namespace {

constexpr std::int64_t kPage = 4096;

// The cap on the bytes a binary piece reads again before itself, so that a long keyword still
// moves the position on by at least half a piece.
std::int64_t overlapCap(const PieceSizes &sizes)
{
    return sizes.binary / 2;
}

// Reads bytes [from, to) of an open file into feed, in pieces of buffer's size, up to the end
// of the file or the first end-of-file mark; says what stopped a read that failed. A check no
// longer wanted stops between pieces, and then has not read to the end.
host::FileProblem feedRange(host::ReadableFile &file, std::int64_t from, std::int64_t to,
                            textmatch::TextFeed &feed, std::span<char> buffer,
                            const CheckSink *sink = nullptr)
{
    for (std::int64_t at = from; at < to;) {
        if (sink && sink->abandoned())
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

} // namespace

FileCheck::FileCheck(std::unique_ptr<host::FileAccess> files, PieceSizes sizes)
    : mFiles(std::move(files))
    , mSizes(sizes)
{ }

FileCheck::~FileCheck() = default;

Go FileCheck::searchText(const QByteArray &path, const Keyword &keyword, ReadMethod method,
                         CheckSink &sink)
{
    using Kind = Step::Kind;
    host::FileProblem problem;
    std::unique_ptr<host::ReadableFile> file = mFiles->open(path, problem);
    mLastLength = file ? file->lengthAtOpen() : -1;
    sink.opened(file ? file->identityAtOpen() : mFiles->identity(path));
    if (!file) {
        sink.tell({ Kind::Problem, std::int64_t(problem) }, path);
        return Go::On;
    }
    const std::int64_t length = file->lengthAtOpen();
    if (length == 0 && textmatch::isResult(keyword.options, false))
        sink.tell({ Kind::Match }, path);
    if (length == 0 || sink.inParts(length))
        return Go::On;
    sink.tell({ Kind::Busy, 1 }, path);

    // One pass: the matcher and the watch for the end-of-file mark see each byte once. The text
    // is as long as the file was when it was opened; bytes added later are not read.
    if (!mTextMatcher || mTextMatcher->pattern() != keyword.pattern())
        mTextMatcher = std::make_unique<textmatch::Matcher>(keyword.pattern());
    else
        mTextMatcher->reset();
    textmatch::TextFeed feed(*mTextMatcher, { false, true });
    const host::FileProblem failed = feedRange(*file, 0, length, feed, buffer(mSizes.text), &sink);
    if (sink.abandoned())
        return Go::On;
    feed.finish();
    // What was read before a failure says nothing about the file: it is reported instead.
    if (failed != host::FileProblem::None) {
        sink.tell({ Kind::Busy, 0 }, path);
        sink.tell({ Kind::Problem, std::int64_t(failed) }, path);
        return Go::On;
    }

    if (feed.eofMark()) {
        file.reset();
        if (method == ReadMethod::Binary)
            return searchBinary(path, sink);
        if (method == ReadMethod::Ask) {
            const Go answer = sink.tell({ Kind::AskBinary }, path);
            return answer == Go::On ? searchBinary(path, sink) : answer;
        }
        return Go::On;
    }

    sink.tell({ Kind::Busy, 0 }, path);
    if (textmatch::isResult(keyword.options, feed.found()))
        sink.tell({ Kind::Match }, path);
    return Go::On;
}

Go FileCheck::searchBinary(const QByteArray &path, CheckSink &sink,
                           std::optional<std::int64_t> resumeAt)
{
    using Kind = Step::Kind;
    const std::int64_t from = resumeAt.value_or(0);
    if (!resumeAt) {
        sink.tell({ Kind::BinaryStarting }, path);
        sink.tell({ Kind::Busy, 1 }, path);
    }
    host::FileProblem problem;
    std::unique_ptr<host::ReadableFile> file = mFiles->open(path, problem);
    if (!file) {
        // Replaced or closed to the user since the text check opened it.
        sink.tell({ Kind::Problem, std::int64_t(problem) }, path);
        return Go::On;
    }

    // The way out of every end but a failed open.
    const auto ended = [&](Go go) {
        mLastLength = file->length();
        file.reset();
        sink.tell({ Kind::BinaryEnded }, path);
        return go;
    };
    // What was read before a failure says nothing about the file: it is reported instead.
    const auto failed = [&](host::FileProblem problem) {
        sink.tell({ Kind::Busy, 0 }, path);
        sink.tell({ Kind::Problem, std::int64_t(problem) }, path);
        return ended(Go::On);
    };

    // The matcher sees every byte once: the bytes that a piece reads again are not fed twice.
    const Keyword keyword = sink.keyword();
    textmatch::Matcher matcher(keyword.pattern());
    textmatch::TextFeed feed(matcher, binaryOptions(keyword));
    // One read of the system serves as many pieces as it covers; the length is taken afresh
    // with every read.
    const std::int64_t blockSize = std::max(mSizes.read, mSizes.binary);
    std::int64_t position = 0; // the number of the last byte read
    if (from > 0) {
        const host::FileProblem before = feedRange(*file, 0, from, feed, buffer(blockSize));
        if (before != host::FileProblem::None)
            return failed(before);
        position = from;
    }
    char *const data = buffer(blockSize).data();
    std::int64_t blockStart = 0;
    host::ReadResult block; // what the last read gave, from blockStart on
    bool blockRead = false;
    std::int64_t length = -1;

    for (;;) {
        std::int64_t start = position;
        if (position != 0) {
            const std::int64_t k
                = std::min<std::int64_t>(sink.keyword().text.size(), overlapCap(mSizes));
            start = std::max<std::int64_t>(position - k, 0);
        }
        // The last read holds the whole piece, or all the file had from there.
        const bool held = blockRead && start >= blockStart
            && (start + mSizes.binary <= blockStart + block.bytes || block.bytes < blockSize);
        if (!held)
            length = file->length();
        if (length < 0 || position + mSizes.binary >= length)
            break;
        if (const Go go = sink.tell({ Kind::NextPiece }, path); go != Go::On)
            return ended(go);
        if (!held) {
            // From a page boundary when the block still holds the piece: the kernel copies
            // from the page cache several times slower to a buffer out of step with its pages.
            blockStart = blockSize >= mSizes.binary + kPage ? start / kPage * kPage : start;
            block = file->readAt(blockStart, data, blockSize);
            blockRead = true;
        }
        const std::int64_t blockEnd = blockStart + block.bytes;
        const std::int64_t end = std::min(start + mSizes.binary, blockEnd);
        if (block.problem != host::FileProblem::None && end < start + mSizes.binary)
            return failed(block.problem);
        // Whatever a read gives, the position moves on or the reading ends: a file that ends
        // short of its length, as a failing device's can, has nothing more to read.
        if (end <= position)
            break;
        feed.feed(data + (position - blockStart), std::size_t(end - position));
        position = end;
        sink.tell({ Kind::Piece, position, length }, path);
        sink.tell({ Kind::Pause }, path);
    }

    const std::int64_t end = file->length();
    const host::FileProblem restFailed
        = feedRange(*file, position, end, feed, buffer(std::max(mSizes.text, blockSize)));
    if (restFailed != host::FileProblem::None)
        return failed(restFailed);
    sink.tell({ Kind::RestRead }, path);
    sink.tell({ Kind::Pause }, path);
    sink.tell({ Kind::Busy, 0 }, path);
    feed.finish();
    mLastLength = file->length();
    file.reset();
    return endBinary(path, end, keyword, feed.found(), sink);
}

Go FileCheck::endBinary(const QByteArray &path, std::int64_t end, const Keyword &readFor,
                        bool found, CheckSink &sink)
{
    using Kind = Step::Kind;
    // The keyword of the match is the one in force now; if it changed while the file was read,
    // the bytes read are searched again for it, without pauses.
    if (const Keyword &current = sink.keyword(); !current.sameAs(readFor)) {
        host::FileProblem problem;
        std::unique_ptr<host::ReadableFile> file = mFiles->open(path, problem);
        if (file)
            problem = findIn(*file, end, current, found);
        if (problem != host::FileProblem::None) {
            sink.tell({ Kind::Busy, 0 }, path);
            sink.tell({ Kind::Problem, std::int64_t(problem) }, path);
            sink.tell({ Kind::BinaryEnded }, path);
            return Go::On;
        }
    }
    if (textmatch::isResult(sink.keyword().options, found))
        sink.tell({ Kind::Match }, path);
    sink.tell({ Kind::BinaryEnded }, path);
    return Go::On;
}

host::FileProblem FileCheck::findIn(host::ReadableFile &file, std::int64_t end,
                                    const Keyword &keyword, bool &found)
{
    textmatch::Matcher matcher(keyword.pattern());
    textmatch::TextFeed feed(matcher, binaryOptions(keyword));
    const host::FileProblem problem
        = feedRange(file, 0, end, feed, buffer(std::max(mSizes.text, mSizes.read)));
    feed.finish();
    found = feed.found();
    return problem;
}

std::span<char> FileCheck::buffer(std::int64_t size)
{
    return mBuffer.atLeast(std::size_t(size));
}

FileCheck::Part FileCheck::searchPart(const QByteArray &path, const host::FileIdentity &expected,
                                      std::int64_t from, std::int64_t to, const Keyword &keyword,
                                      bool binary, const std::function<bool()> &abandoned)
{
    Part part;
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
    // Read from the page boundary before: the kernel copies several times slower when the
    // file's offset is out of step with the buffer's. A match that the bytes before the reach
    // hold is one the part before finds too.
    std::int64_t at = std::max<std::int64_t>(from - reach, 0);
    at -= at % kPage;
    textmatch::Matcher matcher(keyword.pattern());
    textmatch::FeedOptions options
        = binary ? binaryOptions(keyword) : textmatch::FeedOptions { false, true };
    if (from > 0)
        options.encoding = textmatch::Encoding::Bytes;
    textmatch::TextFeed feed(matcher, options);
    const std::span<char> block = buffer(mSizes.read);
    bool first = from > 0;
    while (at < to) {
        if (abandoned())
            return part;
        const host::ReadResult got = file->readAt(
            at, block.data(), std::min<std::int64_t>(std::int64_t(block.size()), to - at));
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

// SPDX-License-Identifier: MIT
#pragma once

#include "core/check/Keyword.h"
#include "core/check/ReadMethod.h"
#include "core/check/Story.h"
#include "platform/FileAccess.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace textmatch {
class Matcher;
}

namespace core {

// Sizes of the reads, in bytes.
struct PieceSizes
{
    std::int64_t text = 64 * 1024; // the text check reads in pieces this large, without a pause
    std::int64_t binary = 8192; // the Binary read's pieces, with a pause after each
    // What one read of the Binary method asks of the system; the pieces' progress, pauses and
    // overlap stay those of the pieces. Larger reads cost fewer calls, but see a file that
    // changes meanwhile later.
    std::int64_t read = 8192;
};

// Where the checks report. The window implements it: the messages, the progress and the pauses
// for input happen there.
class CheckSink
{
public:
    virtual ~CheckSink() = default;

    // Each step of the check of the file at path, as it happens. A question's answer steers the
    // check: at an end-of-file mark On reads the file by the Binary method, Skip passes it over
    // and Stop stops the run; before a piece On reads it, Skip and Stop end the file's read. The
    // answer to any other step is On, or Stop once the user has stopped the run.
    virtual Go tell(const Step &step, const QByteArray &path) = 0;
    // The keyword in force now.
    virtual const Keyword &keyword() const = 0;

    // For a check made ahead of its turn: what the text check found at the path when it opened
    // it (none: nothing there), and whether the check is still wanted; one no longer wanted ends
    // at its next piece without a word.
    virtual void opened(const std::optional<host::FileIdentity> &) { }
    virtual bool abandoned() const { return false; }
    // Whether a file this long is read in parts by several workers at once instead; the check
    // then ends at once, having told nothing.
    virtual bool inParts(std::int64_t) { return false; }
};

// The checks of one file at a time, by one thread. Keeps its matcher and buffer from file to
// file, and the length it last measured, so that its caller need not ask the file system again.
class FileCheck
{
public:
    explicit FileCheck(std::unique_ptr<host::FileAccess> files, PieceSizes sizes = {});
    ~FileCheck();
    FileCheck(const FileCheck &) = delete;
    FileCheck &operator=(const FileCheck &) = delete;

    // Reads the file whole as text and looks for the keyword. A file with an end-of-file mark
    // before its end is binary: by the read method it is passed over, read by the Binary
    // method, or the sink is asked. On when the file was checked, Skip when it was passed over
    // at the user's word, Stop when the user stopped the run.
    Go searchText(const QByteArray &path, const Keyword &keyword, ReadMethod method,
                  CheckSink &sink);
    // Reads the file in pieces as raw bytes, NULs taken as spaces, and looks for the keyword;
    // answers as searchText. Resumed at a position, the read goes on from there as if it had
    // begun and shown the pieces before: they are read again without a pause.
    Go searchBinary(const QByteArray &path, CheckSink &sink,
                    std::optional<std::int64_t> resumeAt = std::nullopt);
    // The end of a Binary read that has read end bytes and found the keyword it began with, or
    // not: the match is the keyword's in force now, so a keyword changed meanwhile has those
    // bytes searched again for it.
    Go endBinary(const QByteArray &path, std::int64_t end, const Keyword &readFor, bool found,
                 CheckSink &sink);

    // What a part of a file read alone says of the whole.
    struct Part
    {
        bool found = false; // the keyword, in a match that ends in the part
        bool eofMark = false; // an end-of-file mark in the part
        bool changed = false; // the file is not the one expected, or ended before the part did
        bool utf16 = false; // the first part: the file begins with a UTF-16 byte-order mark
        host::FileProblem problem = host::FileProblem::None;
    };
    // Reads bytes [from, to) of the file at path, and as much before them as a match that ends
    // in them can take, for the keyword: as the text check reads a file (watching for the
    // end-of-file mark) or as the Binary read does (NULs taken as spaces). For a file too large
    // for one worker, checked by several at once.
    Part searchPart(const QByteArray &path, const host::FileIdentity &expected, std::int64_t from,
                    std::int64_t to, const Keyword &keyword, bool binary,
                    const std::function<bool()> &abandoned);

    // The length the last check found its file to have, -1 for none: the caller need not ask
    // the file system again.
    std::int64_t lastLength() const { return mLastLength; }
    host::FileAccess &files() { return *mFiles; }

private:
    // The first size bytes of the check's buffer.
    std::span<char> buffer(std::int64_t size);
    // Whether the file's first end bytes hold the keyword, read anew without pauses; says what
    // stopped a read that failed.
    host::FileProblem findIn(host::ReadableFile &file, std::int64_t end, const Keyword &keyword,
                             bool &found);

    std::unique_ptr<host::FileAccess> mFiles;
    PieceSizes mSizes;
    std::unique_ptr<textmatch::Matcher> mTextMatcher;
    host::ReadBuffer mBuffer;
    std::int64_t mLastLength = -1;
};

} // namespace core

// SPDX-License-Identifier: MIT
#pragma once

#include "common/Threads.h"
#include "core/check/Keyword.h"
#include "core/match/TextFeed.h"
#include "core/readers/Limits.h"
#include "core/readers/Trouble.h"
#include "platform/FileAccess.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

// Where a file holds the keyword: its lines that do, read again as the search reads the file, by
// the same matcher and letter-case rule, with the same decoding (byte-order marks, UTF-16, the
// end-of-file mark, the Binary method's NUL rule). With the keyword's option to look inside, a
// compressed file, archive, document or PDF is read through its reader instead, each text it
// holds (a member, a page, a sheet) with lines of its own.
namespace core {

// What is read and kept, at most.
struct LinesLimits
{
    std::size_t rows = 10000; // lines (matches, for the Binary method) kept; the rest are counted
    std::int64_t bytes = -1; // bytes read, -1 for the whole file
    std::optional<std::chrono::steady_clock::time_point> deadline; // no read begins after it
    int shown = 300; // characters of a line shown; a longer line is cut around its first match
};

// A stretch of a shown text: characters [start, start + length).
struct TextSpan
{
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const TextSpan &) const = default;
};

// A line that holds the keyword; for a file read by the Binary method, one match.
struct MatchingLine
{
    std::int64_t line = 0; // its number, from 1; 0 for a file read by the Binary method
    // The file's byte where it starts; for the Binary method, the match; inside a file, the
    // byte of the text it lies in.
    std::int64_t offset = 0;
    // Inside a file: where its text lies, as the user reads it ("logs/a.txt", "page 3"); empty
    // for the file's own text (a compressed file's, a document's body).
    QString where;
    QString text; // as shown: a long line cut around the match, with an ellipsis where it is cut
    QList<TextSpan> marks; // the keyword in text
};

struct MatchingLines
{
    bool binary = false; // read by the Binary method: matches at byte offsets, printable text
    textmatch::Encoding encoding = textmatch::Encoding::Bytes;
    bool bytesAfterMark = false; // after a UTF-16 mark, the bytes held it rather than the text
    std::vector<MatchingLine> rows; // the first ones, up to the limit
    std::int64_t matches = 0; // every match of the keyword
    std::int64_t lines = 0; // the lines that hold one; for the Binary method the matches
    bool whole = true; // the file was read to its end; false when a limit or a stop came first
    // Matches that run across a line end (a keyword with a line break): counted in matches,
    // shown in no line.
    std::int64_t acrossLines = 0;
    host::FileProblem problem = host::FileProblem::None; // the file could not be read
    // Read through a reader: each text inside has lines of its own, and a row says where it is.
    bool inside = false;
    // What kept part of it from being read, as the reader told it, and the limits it kept.
    std::vector<readers::Trouble> troubles;
    readers::Limits limits;
};

// Reads the file at path anew and finds where it holds the keyword. A file with an end-of-file
// mark, which the text check takes for binary, is read as the Binary method reads it. Stops
// between reads once stop is requested.
MatchingLines findMatchingLines(host::FileAccess &files, const QByteArray &path,
                                const Keyword &keyword, const LinesLimits &limits = {},
                                std::stop_token stop = {});

// findMatchingLines on a thread of its own, so that the window's thread waits for nothing.
class MatchingLinesJob
{
public:
    MatchingLinesJob(std::unique_ptr<host::FileAccess> files, const QByteArray &path,
                     const Keyword &keyword, const LinesLimits &limits = {});
    // Stops the reading and waits for the thread.
    ~MatchingLinesJob();
    MatchingLinesJob(const MatchingLinesJob &) = delete;
    MatchingLinesJob &operator=(const MatchingLinesJob &) = delete;

    // The lines once they are found, and only once.
    std::optional<MatchingLines> take();

private:
    common::Mutex mMutex;
    std::optional<MatchingLines> mFound GUARDED_BY(mMutex);
    std::jthread mWorker; // last: it starts when everything it uses is made
};

} // namespace core

// SPDX-License-Identifier: MIT
#pragma once

#include "core/check/CheckSink.h"
#include "core/check/Keyword.h"
#include "core/check/Pieces.h"
#include "core/check/ReadMethod.h"
#include "platform/FileAccess.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace readers {
class Reader;
}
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

// Where a file's check begins, or begins again once what was read of it no longer holds.
struct CheckFrom
{
    enum class Kind : std::uint8_t {
        Text, // the text check, and the Binary read after it as the read method says
        Binary, // the Binary read from its start, as after the question at the mark
        Pieces, // the Binary read, its pieces up to position shown: read again without pauses
        Match, // the Binary read done up to position: the match alone, for the keyword now
    };
    Kind kind = Kind::Text;
    std::int64_t position = 0;
    bool operator==(const CheckFrom &) const = default;
};

// How a check ended: its answer, or where it must begin again; and the length it last found
// its file to have (-1 for none), so that the caller need not ask the file system again.
struct CheckEnd
{
    // On: checked; Skip: passed over at the user's word; Stop: the user stopped the run.
    Go go = Go::On;
    std::optional<CheckFrom> again;
    std::int64_t length = -1;
};

// What a part of a file read alone found.
struct PartFound
{
    bool found = false; // the keyword, in a match that ends in the part
    bool eofMark = false; // an end-of-file mark in the part
    bool changed = false; // the file is not the one expected, or ended before the part did
    bool utf16 = false; // the first part: the file begins with a UTF-16 byte-order mark
    host::FileProblem problem = host::FileProblem::None;
};

// The checks of one file at a time, by one thread. Keeps its matcher and buffer from file to
// file.
class FileCheck
{
public:
    explicit FileCheck(std::unique_ptr<host::FileAccess> files, PieceSizes sizes = {});
    ~FileCheck();
    FileCheck(const FileCheck &) = delete;
    FileCheck &operator=(const FileCheck &) = delete;

    // Checks the file at path from where from says, reporting to sink. The text check reads the
    // file whole as text; a file with an end-of-file mark before its end is binary, and by the
    // read method it is passed over, read by the Binary method, or the sink is asked. The
    // Binary read reads it in pieces as raw bytes, NULs taken as spaces. A worker's check is
    // given ahead; a check on the spot has none.
    CheckEnd check(const QByteArray &path, CheckFrom from, ReadMethod method, CheckSink &sink,
                   AheadControl *ahead = nullptr);
    // The text check and the Binary read, on the spot, begun again as often as they must.
    Go searchText(const QByteArray &path, ReadMethod method, CheckSink &sink);
    Go searchBinary(const QByteArray &path, CheckSink &sink);

    // Reads bytes [from, to) of the file at path, and as much before them as a match that ends
    // in them can take, for the keyword: as the text check reads a file (watching for the
    // end-of-file mark) or as the Binary read does (NULs taken as spaces). For a file too large
    // for one worker, checked by several at once.
    PartFound searchPart(const QByteArray &path, const host::FileIdentity &expected,
                         std::int64_t from, std::int64_t to, const Keyword &keyword, bool binary,
                         const std::function<bool()> &abandoned);

    host::FileAccess &files() { return *mFiles; }

private:
    CheckEnd textCheck(const QByteArray &path, ReadMethod method, CheckSink &sink,
                       AheadControl *ahead);
    CheckEnd binaryRead(const QByteArray &path, CheckFrom from, CheckSink &sink,
                        AheadControl *ahead);
    // The match of a Binary read done to end, for the keyword in force, without pauses.
    CheckEnd matchOnly(const QByteArray &path, std::int64_t end, CheckSink &sink,
                       AheadControl *ahead);
    // A compressed file, an archive, a document or a PDF, read by its reader as the Binary read
    // reads a file: in pieces of its bytes on disk, with a pause after each. None when the
    // options do not look inside files or file is none of those.
    std::optional<CheckEnd> insideRead(const QByteArray &path, host::ReadableFile &file,
                                       CheckFrom from, CheckSink &sink, AheadControl *ahead);
    // The first size bytes of the check's buffer.
    std::span<char> buffer(std::int64_t size);

    std::unique_ptr<host::FileAccess> mFiles;
    PieceSizes mSizes;
    Pieces mPieces;
    std::unique_ptr<textmatch::Matcher> mTextMatcher;
    std::unique_ptr<readers::Reader> mReader; // made for the first file it reads
    host::ReadBuffer mBuffer;
};

// Whether a file read to its end, that the match found the keyword in or not, is a result: as
// the match options say, but an empty keyword finds nothing, and lists nothing.
bool isResult(const Keyword &keyword, bool found);

} // namespace core

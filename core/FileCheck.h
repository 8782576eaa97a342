// SPDX-License-Identifier: MIT
#pragma once

#include "platform/FileAccess.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace textmatch {
class Matcher;
}

namespace core {

// The keyword as the checks use it: the text typed and its UTF-8 bytes.
struct Keyword
{
    Keyword() = default;
    explicit Keyword(const QString &typed);

    // Whether the two are the same text: at once when they are copies of one keyword.
    bool sameAs(const Keyword &other) const { return serial == other.serial || text == other.text; }

    QString text;
    std::string utf8;
    std::uint64_t serial = 0; // one for each keyword made
};

enum class ReadMethod : std::int16_t { Ascii = 0, Binary = 1, Ask = 2 };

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
    enum class BinaryAnswer { Binary, SkipIt, Stop };
    enum class Go { On, Skip, Stop };

    virtual ~CheckSink() = default;

    // A file that cannot be checked; the check ends.
    virtual void problem(const QByteArray &path, host::FileProblem problem) = 0;
    // A file is being read, or no longer.
    virtual void busy(bool busy) = 0;
    // A file with an end-of-file mark before its end, while the read method is Ask.
    virtual BinaryAnswer askBinary(const QByteArray &path) = 0;
    // The Binary read begins, before it opens its file.
    virtual void binaryStarting() = 0;
    // Before each piece of the Binary read: read it, skip the file or stop.
    virtual Go nextPiece() = 0;
    // After each piece: Position bytes of the file's Length are read.
    virtual void ShowFileProgress(std::int64_t Position, std::int64_t Length) = 0;
    // The Binary read has read the rest of its file.
    virtual void restRead() = 0;
    // The Binary read ends, however it ends.
    virtual void binaryEnded() = 0;
    // A pause in which the window handles what the user did.
    virtual void yield() = 0;
    // The keyword in force now: the Binary read asks before every piece and at its match.
    virtual const Keyword &keyword() const = 0;
    // The file holds the keyword.
    virtual void AddResult(const QByteArray &FullPath) = 0;

    // For a check made ahead of its turn: what the text check found at the path when it opened
    // it (none: nothing there), and whether the check is still wanted; one no longer wanted ends
    // at its next piece without a word.
    virtual void opened(const std::optional<host::FileIdentity> &) { }
    virtual bool abandoned() const { return false; }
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
    // method, or the sink is asked.
    void searchText(const QByteArray &path, const Keyword &keyword, ReadMethod method,
                    CheckSink &sink);
    // Reads the file in pieces as raw bytes, NULs taken as spaces, and looks for the keyword.
    void searchBinary(const QByteArray &path, CheckSink &sink);

    // Whether the file holds the keyword in its first end bytes, read anew and without pauses;
    // says what stopped a read that failed. For a Binary read whose keyword changed under it.
    bool searchAgain(const QByteArray &path, std::int64_t end, const Keyword &keyword,
                     host::FileProblem &problem);

    // The length the last check found its file to have, -1 for none: the caller need not ask
    // the file system again.
    std::int64_t lastLength() const { return mLastLength; }
    host::FileAccess &files() { return *mFiles; }

private:
    // The first size bytes of the check's buffer.
    std::span<char> buffer(std::int64_t size);
    host::FileProblem findIn(host::ReadableFile &file, std::int64_t end, const Keyword &keyword,
                             bool &found);

    std::unique_ptr<host::FileAccess> mFiles;
    PieceSizes mSizes;
    std::unique_ptr<textmatch::Matcher> mTextMatcher;
    struct AlignedDelete
    {
        void operator()(char *data) const;
    };
    std::unique_ptr<char[], AlignedDelete> mBuffer;
    std::size_t mBufferSize = 0;
    std::int64_t mLastLength = -1;
};

// The message of a file that cannot be checked: the path, an empty line, the code, the text.
QString problemMessage(const QString &path, host::FileProblem problem);

} // namespace core

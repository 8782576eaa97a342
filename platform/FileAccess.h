// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>

// Reading the files being searched. Paths are the file system's bytes, as listed; lengths and
// positions are 64-bit.
namespace host {

// Why a file cannot be read, or why reading it stopped.
enum class FileProblem {
    None,
    NotFound, // nothing at the path (or a link to nothing)
    PermissionDenied, // the file, or a directory on the way to it, is closed to this user
    DeviceError, // the disk or device failed while the file was read
    AccessError, // a directory, FIFO, device or socket, or any other failure
    NotRegularFile, // a folder, device or socket where a file to read from start to end was asked
    NameTooLong, // a path longer than the system takes, or a name in it
};

// The longest path the system takes, in bytes, and the longest name in it.
inline constexpr int kLongestPath = 4095;
inline constexpr int kLongestName = 255;

// The message of a file that cannot be checked: the path, an empty line, the code, the text.
QString problemMessage(const QString &path, FileProblem problem);
// Why, in a few words to put after a count or a name: "permission denied".
QString problemReason(FileProblem problem);
// The problem an errno of the system stands for.
FileProblem problemOfErrno(int error);

// What tells one state of a file from another: which file the name leads to, its length and the
// times of its last change. Equal identities mean that what was read of the file still holds.
struct FileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t length = -1;
    std::int64_t modified = 0; // nanoseconds
    std::int64_t changed = 0; // nanoseconds, also of the file's rights
    bool operator==(const FileIdentity &) const = default;
};

struct ReadResult
{
    std::int64_t bytes = 0; // read before the end, or before the problem
    FileProblem problem = FileProblem::None; // what stopped the read short of its size
};

// A regular file open for reading. Reads name their offset, so a file that grows or shrinks
// meanwhile gives short or empty reads, never stale bytes. Closed when destroyed.
class ReadableFile
{
public:
    virtual ~ReadableFile() = default;
    // Its length when it was opened, without asking the file system again.
    virtual std::int64_t lengthAtOpen() const = 0;
    // Its identity when it was opened.
    virtual FileIdentity identityAtOpen() const = 0;
    // Its length now, -1 when it cannot be taken.
    virtual std::int64_t length() const = 0;
    // Reads up to size bytes at offset; fewer only at the end of the file or on a problem.
    virtual ReadResult readAt(std::int64_t offset, char *buffer, std::int64_t size) = 0;
};

// Memory to read into, on a page boundary: the kernel copies from the page cache several
// times slower into memory out of step with the file's pages, as a large allocation's 16-byte
// alignment is. Grown, never shrunk; what it held is scratch, lost when it grows.
// The memory of a buffer that goes is kept for the next one made: a run's workers end together,
// and each giving its buffer back to the system at once held the run's end up by a millisecond.
class ReadBuffer
{
public:
    ReadBuffer() = default;
    ReadBuffer(ReadBuffer &&) = default;
    ReadBuffer &operator=(ReadBuffer &&) = delete;
    ~ReadBuffer();

    std::span<char> atLeast(std::size_t size);

private:
    static constexpr std::align_val_t kAlignment { 4096 };
    struct Delete
    {
        void operator()(char *data) const { ::operator delete[](data, kAlignment); }
    };
    std::unique_ptr<char[], Delete> mData;
    std::size_t mSize = 0;
};

// How the checks reach the files. One object serves one thread: it may keep the directory of
// the last file open, so that the next file of that directory is found by its name alone.
class FileAccess
{
public:
    virtual ~FileAccess() = default;
    // Opens a regular file without ever blocking (a FIFO is refused, not waited on); on failure
    // returns null and says why.
    virtual std::unique_ptr<ReadableFile> open(const QByteArray &path, FileProblem &problem) = 0;
    // The length of the file at path: 0 for anything but a regular file, -1 when nothing can be
    // measured there.
    virtual std::int64_t length(const QByteArray &path) = 0;
    // The identity of what path names now; none when nothing is there.
    virtual std::optional<FileIdentity> identity(const QByteArray &path) = 0;
    // Lets go of a directory kept open: from now on a path is looked up as it stands, even if
    // its directory was renamed or replaced meanwhile.
    virtual void forgetFolders() = 0;
};

// The files of the machine the program runs on.
std::unique_ptr<FileAccess> localFiles();

// A file read once from its start to its end, as a search list is: a regular file, or a pipe or
// FIFO whose writer may be slow. No call blocks for longer than it is told to wait.
class StreamedFile
{
public:
    struct Read
    {
        std::int64_t bytes = 0; // 0 and not ended: nothing came within the wait
        bool ended = false; // the end of the file, or the writer of a pipe is gone
        FileProblem problem = FileProblem::None;
    };
    virtual ~StreamedFile() = default;
    // Waits up to waitMs for bytes to come, then reads up to size of those there.
    virtual Read read(char *buffer, std::int64_t size, int waitMs) = 0;
    // Whether it is a pipe or FIFO rather than a file with a place in a folder.
    virtual bool isPipe() const = 0;
};

// Opens path for streaming without waiting for a writer, or the program's standard input for
// "-"; refuses a folder, a device or a socket (NotRegularFile). Null on failure, with why.
std::unique_ptr<StreamedFile> openStreamed(const QByteArray &path, FileProblem &problem);

// For a thread that reads files through its own FileAccess alone: gives it a table of open
// files of its own, so that its opens and closes never wait for another thread's. Files the
// program had open before are not in it, nor the folders a FileAccess kept: let them go first.
void ownFileTable();

} // namespace host

#pragma once

#include <QString>

#include <cstdint>

// File access by path and by an open file. Lengths and positions are 64-bit.
namespace host {

// Length in bytes of the file at path, -1 when it cannot be measured.
std::int64_t fileLength(const QString &path);

// Why a file cannot be read as a regular file.
enum class FileProblem {
    None,
    NotFound, // nothing at the path (or a link to nothing)
    PermissionDenied, // the file, or a directory on the way to it, is closed to this user
    AccessError, // a directory, FIFO, device or socket, or any other failure
};

struct FileProbe
{
    FileProblem problem = FileProblem::None;
    std::int64_t length = 0; // of a regular file
};

// Looks at what the path names without opening it.
FileProbe probeFile(const QString &path);

// A regular file opened read-only. Opening never blocks (a FIFO is refused, not waited on);
// reads name their offset, so a file that grows or shrinks meanwhile gives short or empty reads
// and never stale bytes. Closed on every way out.
class ReadOnlyFile
{
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    FileProblem open(const QString &path);
    bool isOpen() const { return mFd >= 0; }
    // The current length of the open file, -1 when it cannot be taken.
    std::int64_t length() const;
    // Its length when it was opened, without asking the file system again.
    std::int64_t lengthAtOpen() const { return mLengthAtOpen; }
    // Reads up to size bytes at offset; the number read, 0 at the end, -1 on a failure.
    std::int64_t readAt(std::int64_t offset, char *buffer, std::int64_t size) const;
    void close();

private:
    int mFd = -1;
    std::int64_t mLengthAtOpen = -1;
};

} // namespace host

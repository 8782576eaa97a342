/*
 * Measures, probes and reads files through POSIX calls, reporting failures as -1 or as a
 * FileProblem derived from errno. The path functions look without opening, while ReadOnlyFile owns
 * one descriptor from a successful open() until close() or destruction. Reads carry their own
 * offset, so no file position is shared between calls.
 */
#include "FileAccess.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

FileProblem fromErrno(int error)
{
    switch (error) {
    case ENOENT:
    // ENOTDIR means that a part of the path before its end is not a directory, so nothing can
    // exist there.
    case ENOTDIR:
        return FileProblem::NotFound;
    case EACCES:
    case EPERM:
        return FileProblem::PermissionDenied;
    default:
        return FileProblem::AccessError;
    }
}

} // namespace

std::int64_t fileLength(const QString &path)
{
    struct stat info;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // Something that exists but is not a regular file, such as a directory, counts as 0 rather
    // than -1.
    return S_ISREG(info.st_mode) ? std::int64_t(info.st_size) : 0;
}

FileProbe probeFile(const QString &path)
{
    if (path.isEmpty())
        return { FileProblem::NotFound, 0 };
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return { fromErrno(errno), 0 };
    if (!S_ISREG(info.st_mode))
        return { FileProblem::AccessError, 0 };
    return { FileProblem::None, std::int64_t(info.st_size) };
}

ReadOnlyFile::~ReadOnlyFile()
{
    close();
}

FileProblem ReadOnlyFile::open(const QString &path)
{
    // Releases an earlier descriptor, so that a failed open leaves the object closed instead of
    // still on the old file.
    close();
    // O_NONBLOCK: a FIFO put in the file's place must not hold the program in open().
    int fd;
    do {
        fd = ::open(QFile::encodeName(path).constData(),
                    O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fromErrno(errno);
    struct stat info;
    // The check is made on the descriptor, so it holds for what was really opened even if the path
    // has been replaced since a probe.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return FileProblem::AccessError;
    }
    mFd = fd;
    mLengthAtOpen = std::int64_t(info.st_size);
    // Worth a system call only where the read-ahead has room to grow.
    constexpr std::int64_t kLargeFile = 4 * 1024 * 1024;
#ifdef POSIX_FADV_SEQUENTIAL
    if (mLengthAtOpen > kLargeFile)
        ::posix_fadvise(mFd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    return FileProblem::None;
}

std::int64_t ReadOnlyFile::length() const
{
    struct stat info;
    if (mFd < 0 || ::fstat(mFd, &info) != 0)
        return -1;
    return std::int64_t(info.st_size);
}

std::int64_t ReadOnlyFile::readAt(std::int64_t offset, char *buffer, std::int64_t size) const
{
    if (mFd < 0 || offset < 0 || size < 0)
        return -1;
    std::int64_t done = 0;
    // One pread may return less than asked: if 5000 of 8192 bytes arrive, the next turn asks for
    // 3192 at offset + 5000.
    while (done < size) {
        const ssize_t got
            = ::pread(mFd, buffer + done, std::size_t(size - done), off_t(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Bytes already read are handed over first; -1 is returned only when there are none.
            return done > 0 ? done : -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

void ReadOnlyFile::close()
{
    if (mFd >= 0) {
        ::close(mFd);
        mFd = -1;
        mLengthAtOpen = -1;
    }
}

} // namespace host

// SPDX-License-Identifier: MIT
#include "platform/FileAccess.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

FileIdentity identityOf(const struct stat &info)
{
    return { std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::int64_t(info.st_size),
             std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
             std::int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec };
}

class LocalFile final : public ReadableFile
{
public:
    LocalFile(int fd, const FileIdentity &identity)
        : mFd(fd)
        , mIdentity(identity)
    { }
    ~LocalFile() override { ::close(mFd); }
    LocalFile(const LocalFile &) = delete;
    LocalFile &operator=(const LocalFile &) = delete;

    std::int64_t lengthAtOpen() const override { return mIdentity.length; }
    FileIdentity identityAtOpen() const override { return mIdentity; }

    std::int64_t length() const override
    {
        struct stat info;
        return ::fstat(mFd, &info) == 0 ? std::int64_t(info.st_size) : -1;
    }

    ReadResult readAt(std::int64_t offset, char *buffer, std::int64_t size) override
    {
        ReadResult result;
        if (offset < 0 || size < 0) {
            result.problem = FileProblem::AccessError;
            return result;
        }
        while (result.bytes < size) {
            const ssize_t got
                = ::pread(mFd, buffer + result.bytes, std::size_t(size - result.bytes),
                          off_t(offset + result.bytes));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                result.problem = problemOfErrno(errno);
                break;
            }
            if (got == 0)
                break;
            result.bytes += got;
        }
        return result;
    }

private:
    int mFd;
    FileIdentity mIdentity;
};

// Keeps the directory of the last file open: a run goes through the search list directory by
// directory, and a name looked up in an open directory costs less than a whole path.
class LocalFiles final : public FileAccess
{
public:
    ~LocalFiles() override { closeDirectory(); }

    std::unique_ptr<ReadableFile> open(const QByteArray &path, FileProblem &problem) override
    {
        // The system would take a NUL for the path's end, and open another file.
        if (path.contains('\0')) {
            problem = FileProblem::NotFound;
            return nullptr;
        }
        int fd;
        // O_NONBLOCK: a FIFO put in the file's place must not hold the program in open().
        constexpr int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        do {
            const auto [directory, name] = split(path);
            fd = directory >= 0 ? ::openat(directory, name, flags)
                                : ::open(path.constData(), flags);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            problem = path.isEmpty() ? FileProblem::NotFound : problemOfErrno(errno);
            return nullptr;
        }
        struct stat info;
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            problem = FileProblem::AccessError;
            return nullptr;
        }
        // Worth a system call only where the read-ahead has room to grow.
        constexpr std::int64_t kLargeFile = 4 * 1024 * 1024;
        if (info.st_size > kLargeFile)
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        problem = FileProblem::None;
        return std::make_unique<LocalFile>(fd, identityOf(info));
    }

    std::int64_t length(const QByteArray &path) override
    {
        struct stat info;
        if (!statOf(path, info))
            return -1;
        return S_ISREG(info.st_mode) ? std::int64_t(info.st_size) : 0;
    }

    std::optional<FileIdentity> identity(const QByteArray &path) override
    {
        struct stat info;
        if (!statOf(path, info))
            return std::nullopt;
        return identityOf(info);
    }

    void forgetFolders() override { closeDirectory(); }

private:
#ifdef O_PATH
    // Needs only the right to pass through the directory, as a whole path does.
    static constexpr int kDirectoryFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
    static constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

    struct Place
    {
        int directory; // -1: open by the whole path
        const char *name;
    };

    bool statOf(const QByteArray &path, struct stat &info)
    {
        if (path.isEmpty() || path.contains('\0'))
            return false;
        const auto [directory, name] = split(path);
        return (directory >= 0 ? ::fstatat(directory, name, &info, 0)
                               : ::stat(path.constData(), &info))
            == 0;
    }

    // The open directory of path's directory and path's name inside it.
    Place split(const QByteArray &path)
    {
        const qsizetype slash = path.lastIndexOf('/');
        if (slash <= 0 || slash + 1 == path.size())
            return { -1, nullptr };
        const QByteArrayView directory(path.constData(), slash);
        if (mDirectory < 0 || directory != mDirectoryPath) {
            closeDirectory();
            mDirectoryPath = directory.toByteArray();
            mDirectory = ::open(mDirectoryPath.constData(), kDirectoryFlags);
            // A directory that cannot be opened leaves the whole path to tell why.
            if (mDirectory < 0)
                return { -1, nullptr };
        }
        return { mDirectory, path.constData() + slash + 1 };
    }

    void closeDirectory()
    {
        if (mDirectory >= 0)
            ::close(mDirectory);
        mDirectory = -1;
        mDirectoryPath.clear();
    }

    int mDirectory = -1;
    QByteArray mDirectoryPath;
};

// Reads only once poll() has said there is something to read, so that a read never waits:
// then a read of nothing is the end, also for a FIFO whose writer has come and gone. A FIFO
// that no writer has opened yet has nothing to read, and is waited for.
class LocalStream final : public StreamedFile
{
public:
    LocalStream(int fd, bool owned, bool pipe)
        : mFd(fd)
        , mOwned(owned)
        , mPipe(pipe)
    { }
    ~LocalStream() override
    {
        if (mOwned)
            ::close(mFd);
    }
    LocalStream(const LocalStream &) = delete;
    LocalStream &operator=(const LocalStream &) = delete;

    Read read(char *buffer, std::int64_t size, int waitMs) override
    {
        Read result;
        pollfd ready { mFd, POLLIN, 0 };
        const int polled = ::poll(&ready, 1, waitMs);
        if (polled < 0) {
            if (errno != EINTR)
                result.problem = problemOfErrno(errno);
            return result;
        }
        if (polled == 0)
            return result;
        const ssize_t got = ::read(mFd, buffer, std::size_t(size));
        if (got < 0) {
            if (errno != EINTR && errno != EAGAIN)
                result.problem = problemOfErrno(errno);
            return result;
        }
        result.bytes = got;
        result.ended = got == 0;
        return result;
    }

    bool isPipe() const override { return mPipe; }

private:
    int mFd;
    bool mOwned;
    bool mPipe;
};

} // namespace

std::unique_ptr<FileAccess> localFiles()
{
    return std::make_unique<LocalFiles>();
}

std::unique_ptr<StreamedFile> openStreamed(const QByteArray &path, FileProblem &problem)
{
    const bool standardInput = path == "-";
    if (path.isEmpty() || path.contains('\0')) {
        problem = FileProblem::NotFound;
        return nullptr;
    }
    int fd = STDIN_FILENO;
    if (!standardInput) {
        // O_NONBLOCK: a FIFO opens at once, without waiting for its writer.
        do
            fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            problem = problemOfErrno(errno);
            return nullptr;
        }
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode))) {
        if (!standardInput)
            ::close(fd);
        problem = FileProblem::NotRegularFile;
        return nullptr;
    }
    problem = FileProblem::None;
    return std::make_unique<LocalStream>(fd, !standardInput, S_ISFIFO(info.st_mode));
}

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TRAWLIX_THREAD_SANITIZER
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define TRAWLIX_THREAD_SANITIZER
#endif

void ownFileTable()
{
    // ThreadSanitizer knows one table of open files for the whole program: the same number in
    // two threads' tables would look to it like a race.
#if defined(__linux__) && !defined(TRAWLIX_THREAD_SANITIZER)
    // Threads share one table, whose lock every open and close takes: many workers opening
    // small files wait for each other there. The copy's descriptors of the program's other
    // files are closed again; the standard ones stay for the sanitizers' reports.
    if (::unshare(CLONE_FILES) == 0)
        ::close_range(3, ~0U, 0);
#endif
}

} // namespace host

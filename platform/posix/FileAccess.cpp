// SPDX-License-Identifier: MIT
#include "platform/FileAccess.h"

#include <cerrno>
#include <fcntl.h>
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

FileProblem fromErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return FileProblem::NotFound;
    case EACCES:
    case EPERM:
        return FileProblem::PermissionDenied;
    case EIO:
        return FileProblem::DeviceError;
    default:
        return FileProblem::AccessError;
    }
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
                result.problem = fromErrno(errno);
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
        int fd;
        // O_NONBLOCK: a FIFO put in the file's place must not hold the program in open().
        constexpr int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        do {
            const auto [directory, name] = split(path);
            fd = directory >= 0 ? ::openat(directory, name, flags)
                                : ::open(path.constData(), flags);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            problem = path.isEmpty() ? FileProblem::NotFound : fromErrno(errno);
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
        if (path.isEmpty())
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

} // namespace

std::unique_ptr<FileAccess> localFiles()
{
    return std::make_unique<LocalFiles>();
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

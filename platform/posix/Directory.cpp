// SPDX-License-Identifier: MIT
#include "platform/Directory.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <iterator>
#include <memory>
#include <numeric>

namespace host {

namespace {

using Kind = DirectoryEntry::Kind;

// Takes a stat already made and looks no further: whether links were followed was settled by the
// caller's choice of call. Devices, pipes and sockets all become Other.
Kind kindOf(const struct stat &info)
{
    if (S_ISDIR(info.st_mode))
        return Kind::Directory;
    return S_ISREG(info.st_mode) ? Kind::File : Kind::Other;
}

// A link is known by its target; a link to nothing, or into a loop of links, is broken.
Kind kindOfLink(int directory, const char *name)
{
    struct stat info;
    // Flags of 0 make fstatat follow the link, and name is resolved against directory, so no full
    // path has to be built. The three error codes mean that the target cannot be reached by name;
    // another error, such as a denied permission, says nothing about the link being broken, so it
    // gives Other.
    if (::fstatat(directory, name, &info, 0) != 0)
        return errno == ENOENT || errno == ELOOP || errno == ENOTDIR ? Kind::BrokenLink
                                                                     : Kind::Other;
    const Kind target = kindOf(info);
    // A link to a directory stays distinct from a directory, while a link to a regular file counts
    // as a plain File.
    return target == Kind::Directory ? Kind::LinkToDirectory : target;
}

// From the entry's own type where the file system gives it, else from the inode; a link is
// known by its target.
Kind kindAt(int directory, const char *name, unsigned char type)
{
    // The type from the listing saves a stat for each entry. Links and DT_UNKNOWN, which some file
    // systems report for everything, fall through to the inode lookup below.
    switch (type) {
    case DT_REG:
        return Kind::File;
    case DT_DIR:
        return Kind::Directory;
    case DT_FIFO:
    case DT_SOCK:
    case DT_CHR:
    case DT_BLK:
        return Kind::Other;
    default:
        break;
    }
    struct stat info;
    if (::fstatat(directory, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return Kind::Other;
    return S_ISLNK(info.st_mode) ? kindOfLink(directory, name) : kindOf(info);
}

// What getdents fills at a time: a folder of a few thousand names in one call.
constexpr int kListingBuffer = 256 * 1024;

bool isAscii(QByteArrayView name)
{
    // The cast matters where char is signed: there a byte such as 0xC3 would be negative and pass
    // as below 0x80.
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Folds the 26 ASCII letters whatever the locale. Both compareNames and the keys of
// DirectoryListing use it, so the two ways of sorting agree on ASCII names.
char folded(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The browser's order of two names: by name, letter case ignored, then by their bytes. Names
// of ASCII alone compare as their text would, without being decoded.
int compareNames(QByteArrayView a, QByteArrayView b, bool asciiA, bool asciiB)
{
    int order = 0;
    if (asciiA && asciiB) {
        const qsizetype common = std::min(a.size(), b.size());
        for (qsizetype i = 0; i < common && order == 0; ++i)
            order = int(static_cast<unsigned char>(folded(a[i])))
                - int(static_cast<unsigned char>(folded(b[i])));
        // When one name begins the other, the shorter goes first: "note" before "notes".
        if (order == 0)
            order = a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
    } else {
        order = QFile::decodeName(a.toByteArray())
                    .compare(QFile::decodeName(b.toByteArray()), Qt::CaseInsensitive);
    }
    // Names that differ in case alone are settled by their bytes: "Readme" comes before "readme",
    // as 'R' is 0x52 and 'r' 0x72. Zero is thus left for identical names, which keeps the sorted
    // order the same from run to run.
    if (order != 0)
        return order;
    return a.compare(b);
}

} // namespace

// An empty vector means an empty directory; nullopt means that it could not be opened. Entries
// come in the file system's order until sortByName is called.
std::optional<std::vector<DirectoryEntry>> readDirectory(const QByteArray &directory)
{
    const int fd = ::open(directory.isEmpty() ? "." : directory.constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // The stream owns fd from here on.
    const std::unique_ptr<DIR, int (*)(DIR *)> stream(::fdopendir(fd), ::closedir);
    // A unique_ptr holding null does not call its deleter, so the descriptor has to be closed by
    // hand here.
    if (!stream) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<DirectoryEntry> entries;
    while (const dirent *entry = ::readdir(stream.get())) {
        const char *name = entry->d_name;
        // Skips "." and ".." themselves; hidden names such as ".profile" or "..x" are kept.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        entries.push_back({ QByteArray(name), kindAt(fd, name, entry->d_type) });
    }
    return entries;
}

std::optional<DirectoryEntry::Kind> kindOfPath(const QByteArray &path)
{
    struct stat info;
    // A NUL would end the C string early, and the answer would be about a shorter path than the
    // one asked for.
    if (path.isEmpty() || path.contains('\0') || ::lstat(path.constData(), &info) != 0)
        return std::nullopt;
    return S_ISLNK(info.st_mode) ? kindOfLink(AT_FDCWD, path.constData()) : kindOf(info);
}

void sortByName(std::vector<DirectoryEntry> &entries)
{
    std::sort(entries.begin(), entries.end(), [](const DirectoryEntry &a, const DirectoryEntry &b) {
        return compareNames(a.name, b.name, isAscii(a.name), isAscii(b.name)) < 0;
    });
}

// Fills flat arrays instead of one string per name: mNames holds the names' bytes end to end
// without terminators, mKeys the sort keys. Entries refer to both by offset, since pointers would
// dangle when the vectors grow. On false, mProblem tells why.
bool DirectoryListing::read(const QByteArray &directory)
{
    mEntries.clear();
    mNames.clear();
    mKeys.clear();
    mProblem = FileProblem::None;
    if (directory.contains('\0')) {
        mProblem = FileProblem::NotFound;
        return false;
    }
    const char *path = directory.isEmpty() ? "." : directory.constData();
    // A directory that can be listed but not entered gives names of files that cannot be read.
    if (::access(path, R_OK | X_OK) != 0) {
        mProblem = problemOfErrno(errno);
        return false;
    }
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        mProblem = problemOfErrno(errno);
        return false;
    }
    // What the system call fills: one for each thread that reads.
    thread_local const std::unique_ptr<char[]> buffer(new char[kListingBuffer]);
    bool read = true;
    for (;;) {
        const long got = ::syscall(SYS_getdents64, fd, buffer.get(), kListingBuffer);
        // A call interrupted by a signal has read nothing and is simply repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Zero is the end of the directory, a negative result an error.
            read = got == 0;
            if (!read)
                mProblem = problemOfErrno(errno);
            break;
        }
        for (long at = 0; at < got;) {
            // The kernel's record: inode, offset, record length, type, then the name.
            const char *record = buffer.get() + at;
            unsigned short length;
            // Copied out bytewise, so that the read needs no alignment or type of the raw buffer.
            std::memcpy(&length, record + offsetof(dirent64, d_reclen), sizeof length);
            // Moved on before the name is looked at, so the continue for "." and ".." still
            // reaches the next record.
            at += length;
            const unsigned char type
                = static_cast<unsigned char>(record[offsetof(dirent64, d_type)]);
            const char *name = record + offsetof(dirent64, d_name);
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            const std::size_t size = std::strlen(name);
            const QByteArrayView view(name, qsizetype(size));
            const bool ascii = isAscii(view);
            // Both offsets are the arrays' sizes before this name is appended, so the entry must
            // be made before the inserts below.
            mEntries.push_back({ std::uint32_t(mNames.size()), std::uint32_t(size),
                                 kindAt(fd, name, type), ascii, std::uint32_t(mKeys.size()), 0 });
            if (ascii) {
                // The key is the folded name, a NUL, then the name as it stands: "Ab" gives "ab",
                // NUL, "Ab", 5 bytes. One bytewise comparison then does both steps of
                // compareNames. Other names get no key and are decoded when compared.
                std::transform(name, name + size, std::back_inserter(mKeys), folded);
                mKeys.push_back('\0');
                mKeys.insert(mKeys.end(), name, name + size);
            }
            mNames.insert(mNames.end(), name, name + size);
        }
    }
    ::close(fd);
    // A listing that broke off halfway is dropped, so that it cannot pass for the whole directory.
    if (!read) {
        mEntries.clear();
        mNames.clear();
    }
    return read;
}

void DirectoryListing::sortByName()
{
    const auto nameOf = [this](const Entry &entry) {
        return QByteArrayView(mNames.data() + entry.offset, qsizetype(entry.size));
    };
    // Names of one folder often begin alike: the keys are told apart by 8 bytes after what they
    // all begin with, and compared whole only where those are the same.
    const Entry *first = nullptr;
    std::size_t common = 0;
    for (const Entry &entry : mEntries) {
        if (!entry.ascii)
            continue;
        if (!first) {
            first = &entry;
            common = entry.size;
        }
        const char *a = mKeys.data() + first->key;
        const char *b = mKeys.data() + entry.key;
        // Comparing with the first name is enough: what all names share can be no longer than what
        // each shares with it. "readme.md" and "Readme.txt" leave common at 7.
        common = std::min<std::size_t>(common, entry.size);
        for (std::size_t i = 0; i < common; ++i)
            if (a[i] != b[i]) {
                common = i;
                break;
            }
    }
    for (Entry &entry : mEntries) {
        if (!entry.ascii)
            continue;
        const std::size_t size = 2 * std::size_t(entry.size) + 1;
        entry.head = 0;
        // The first byte ends up highest, so comparing the integers orders like comparing the
        // bytes. With common at 7, "readme.md" starts its head with "md" and "Readme.txt" with
        // "txt", and the first sorts lower. Past the key's end zeros fill up.
        for (std::size_t i = common; i < common + 8; ++i)
            entry.head = entry.head << 8
                | (i < size ? static_cast<unsigned char>(mKeys[entry.key + i]) : 0u);
    }
    std::sort(mEntries.begin(), mEntries.end(), [&](const Entry &a, const Entry &b) {
        // A name beyond ASCII has no key and no useful head, so a pair with one takes the slower
        // path.
        if (!a.ascii || !b.ascii)
            return compareNames(nameOf(a), nameOf(b), a.ascii, b.ascii) < 0;
        if (a.head != b.head)
            return a.head < b.head;
        // No name holds a NUL: the key's NUL comes before whatever a longer name goes on with.
        const std::size_t sizeA = 2 * a.size + 1;
        const std::size_t sizeB = 2 * b.size + 1;
        const int order
            = std::memcmp(mKeys.data() + a.key, mKeys.data() + b.key, std::min(sizeA, sizeB));
        return order != 0 ? order < 0 : sizeA < sizeB;
    });
}

bool isReadableDirectory(const QByteArray &directory)
{
    struct stat info;
    // stat follows links, so a link to a directory passes. An empty path fails here, whereas read
    // takes it as the current directory.
    return ::stat(directory.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && ::access(directory.constData(), R_OK | X_OK) == 0;
}

// Works on the text alone: "/a/./b//../c" becomes "/a/c", and a link before ".." is not followed.
// The result has no trailing slash except for the root.
QByteArray cleanPath(const QByteArray &path)
{
    const QByteArray absolute = path.startsWith('/') ? path : childPath(currentDirectory(), path);
    QList<QByteArray> parts;
    for (const QByteArray &part : absolute.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            // At the root ".." stays at the root, so "/../a" is "/a".
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return '/' + parts.join('/');
}

QByteArray parentDirectory(const QByteArray &path)
{
    // The root has no parent; the empty result lets a walk upwards end.
    if (path.isEmpty() || path == "/")
        return QByteArray();
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArray();
    // The root's slash is kept: "/usr" gives "/", while "/usr/lib" gives "/usr".
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray childPath(const QByteArray &directory, const QByteArray &name)
{
    // Keeps the root from yielding "//name".
    if (directory.endsWith('/'))
        return directory + name;
    return directory + '/' + name;
}

QByteArray lastName(const QByteArray &path)
{
    if (path == "/")
        return path;
    // Without a slash lastIndexOf gives -1, so mid starts at 0 and returns the whole path.
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray currentDirectory()
{
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? QByteArray(buffer) : QByteArray();
}

} // namespace host

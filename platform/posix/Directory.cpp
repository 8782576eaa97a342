// SPDX-License-Identifier: MIT
#include "platform/Directory.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace host {

namespace {

using Kind = DirectoryEntry::Kind;

Kind kindOf(const struct stat &info)
{
    if (S_ISDIR(info.st_mode))
        return Kind::Directory;
    return S_ISREG(info.st_mode) ? Kind::File : Kind::Other;
}

// A link is known by its target; a link to nothing is Other.
Kind kindOfLink(int directory, const char *name)
{
    struct stat info;
    if (::fstatat(directory, name, &info, 0) != 0)
        return Kind::Other;
    const Kind target = kindOf(info);
    return target == Kind::Directory ? Kind::LinkToDirectory : target;
}

// From the entry's own type where the file system gives it, else from the inode; a link is
// known by its target.
Kind kindAt(int directory, const dirent &entry)
{
    switch (entry.d_type) {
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
    if (::fstatat(directory, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return Kind::Other;
    return S_ISLNK(info.st_mode) ? kindOfLink(directory, entry.d_name) : kindOf(info);
}

} // namespace

std::optional<std::vector<DirectoryEntry>> readDirectory(const QByteArray &directory)
{
    const int fd = ::open(directory.isEmpty() ? "." : directory.constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // The stream owns fd from here on.
    const std::unique_ptr<DIR, int (*)(DIR *)> stream(::fdopendir(fd), ::closedir);
    if (!stream) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<DirectoryEntry> entries;
    while (const dirent *entry = ::readdir(stream.get())) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        entries.push_back({ QByteArray(name), kindAt(fd, *entry) });
    }
    return entries;
}

std::optional<DirectoryEntry::Kind> kindOfPath(const QByteArray &path)
{
    struct stat info;
    if (path.isEmpty() || ::lstat(path.constData(), &info) != 0)
        return std::nullopt;
    return S_ISLNK(info.st_mode) ? kindOfLink(AT_FDCWD, path.constData()) : kindOf(info);
}

void sortByName(std::vector<DirectoryEntry> &entries)
{
    struct Keyed
    {
        QString text;
        DirectoryEntry entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(entries.size());
    for (DirectoryEntry &entry : entries)
        keyed.push_back({ QFile::decodeName(entry.name), std::move(entry) });
    std::sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        const int order = a.text.compare(b.text, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.entry.name < b.entry.name;
    });
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i] = std::move(keyed[i].entry);
}

bool isReadableDirectory(const QByteArray &directory)
{
    struct stat info;
    return ::stat(directory.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && ::access(directory.constData(), R_OK | X_OK) == 0;
}

QByteArray cleanPath(const QByteArray &path)
{
    const QByteArray absolute = path.startsWith('/') ? path : childPath(currentDirectory(), path);
    QList<QByteArray> parts;
    for (const QByteArray &part : absolute.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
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
    if (path.isEmpty() || path == "/")
        return QByteArray();
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArray();
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray childPath(const QByteArray &directory, const QByteArray &name)
{
    if (directory.endsWith('/'))
        return directory + name;
    return directory + '/' + name;
}

QByteArray lastName(const QByteArray &path)
{
    if (path == "/")
        return path;
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray currentDirectory()
{
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? QByteArray(buffer) : QByteArray();
}

} // namespace host

// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

// A tree made from lines: "name/" a folder, "name -> target" a symbolic link, "name" a file.
// Removed by its own bytes when done: names that are not UTF-8 would defeat QTemporaryDir.
class Tree
{
public:
    Tree(const QByteArray &root, const QList<QByteArray> &lines)
        : mRoot(root)
    {
        for (const QByteArray &line : lines) {
            const qsizetype arrow = line.indexOf(" -> ");
            const QByteArray path = mRoot + '/' + (arrow > 0 ? line.left(arrow) : line);
            bool made = false;
            if (arrow > 0) {
                made = ::symlink(line.mid(arrow + 4).constData(), path.constData()) == 0;
            } else if (line.endsWith('/')) {
                made = ::mkdir(path.constData(), 0755) == 0;
            } else {
                const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                made = fd >= 0 && ::close(fd) == 0;
            }
            mOk = mOk && made;
            mMade.prepend(path);
        }
    }
    ~Tree()
    {
        for (const QByteArray &path : std::as_const(mMade))
            if (struct stat info; ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode))
                ::chmod(path.constData(), 0755);
        for (const QByteArray &path : std::as_const(mMade)) {
            if (::unlink(path.constData()) != 0)
                ::rmdir(path.constData());
        }
    }
    Tree(const Tree &) = delete;
    Tree &operator=(const Tree &) = delete;

    bool ok() const { return mOk; }

private:
    QByteArray mRoot;
    QList<QByteArray> mMade; // the last made first
    bool mOk = true;
};

// Root enters every folder: while this lives the process acts as nobody.
class AsNobody
{
public:
    AsNobody()
        : mWasRoot(::geteuid() == 0)
    {
        if (mWasRoot)
            mOk = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
    }
    ~AsNobody()
    {
        if (mWasRoot && (::seteuid(0) != 0 || ::setegid(0) != 0))
            std::abort(); // the rest of the run would not be root
    }
    bool ok() const { return mOk; }

private:
    bool mWasRoot;
    bool mOk = true;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// Fixture files in a folder of their own, named one after the other; gone with the folder.
class NumberedFiles
{
public:
    // The path, as the file system's bytes, of a new file holding bytes.
    QByteArray write(const QByteArray &bytes)
    {
        const QString path = mDir.path() + u"/file" + QString::number(++mMade);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the fixture");
        return QFile::encodeName(path);
    }

private:
    QTemporaryDir mDir;
    int mMade = 0;
};

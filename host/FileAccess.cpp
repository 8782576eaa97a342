#include "FileAccess.h"

#include <QFile>

#include <sys/stat.h>

namespace host {

bool fileExists(const QString &path)
{
    struct stat info;
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

std::int64_t fileLength(const QString &path)
{
    struct stat info;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return S_ISREG(info.st_mode) ? std::int64_t(info.st_size) : 0;
}

} // namespace host

// SPDX-License-Identifier: MIT
#include "platform/FileAccess.h"

#include <QString>

using namespace Qt::StringLiterals;

namespace host {

QString problemMessage(const QString &path, FileProblem problem)
{
    switch (problem) {
    case FileProblem::NotFound:
        return path % u"\n\n53:\nFile not found."_s;
    case FileProblem::PermissionDenied:
        return path % u"\n\n70:\nPermission denied."_s;
    case FileProblem::DeviceError:
        return path % u"\n\n57:\nDevice I/O error."_s;
    default:
        return path % u"\n\n75:\nPath/File access error."_s;
    }
}

} // namespace host

// SPDX-License-Identifier: MIT
#include "platform/FileAccess.h"

#include <QLocale>
#include <QString>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace host {

// Turns the reason a file could not be read into values and texts for the user. An errno becomes a
// FileProblem in problemOfErrno, and that value then selects either a short reason or a full
// message with path, code and text. The message borrows the reason only for the two problems that
// share code 75 with general access failures; None also gets the plain 75 text, so ask only after
// a failure.
QString problemMessage(const QString &path, FileProblem problem)
{
    switch (problem) {
    case FileProblem::NotFound:
        return path % u"\n\n53:\nFile not found."_s;
    case FileProblem::PermissionDenied:
        return path % u"\n\n70:\nPermission denied."_s;
    case FileProblem::DeviceError:
        return path % u"\n\n57:\nDevice I/O error."_s;
    case FileProblem::NotRegularFile:
    case FileProblem::NameTooLong:
        // The code and text of any other access failure, then what it is.
        return path % u"\n\n75:\nPath/File access error.\n"_s % problemReason(problem) % u'.';
    default:
        return path % u"\n\n75:\nPath/File access error."_s;
    }
}

QString problemReason(FileProblem problem)
{
    switch (problem) {
    case FileProblem::None:
        return QString();
    case FileProblem::NotFound:
        return u"Not found"_s;
    case FileProblem::PermissionDenied:
        return u"Permission denied"_s;
    case FileProblem::DeviceError:
        return u"Device I/O error"_s;
    case FileProblem::AccessError:
        return u"Access error"_s;
    case FileProblem::NotRegularFile:
        return u"Not a regular file: a folder, a device or a socket"_s;
    case FileProblem::NameTooLong:
        // The path limit is grouped the English way whatever the user's locale, so 4095 reads
        // "4,095".
        return u"Longer than the system allows: "_s
            % QLocale(QLocale::English).toString(kLongestPath) % u" bytes for a path, "_s
            % QString::number(kLongestName) % u" for a name"_s;
    }
    // Reached only by a value outside the enumeration; without a default above, compilers can warn
    // about an enumerator left out.
    return QString();
}

FileProblem problemOfErrno(int error)
{
    switch (error) {
    case ENOENT:
    // A part of the path used as a folder is not one, so nothing can exist beneath it.
    case ENOTDIR:
        return FileProblem::NotFound;
    case EACCES:
    case EPERM:
        return FileProblem::PermissionDenied;
    case EIO:
        return FileProblem::DeviceError;
    case ENAMETOOLONG:
        return FileProblem::NameTooLong;
    // Zero lands here too and gives AccessError, not None: call this only after a failure.
    default:
        return FileProblem::AccessError;
    }
}

} // namespace host

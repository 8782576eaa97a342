// SPDX-License-Identifier: MIT
#include "core/ShellError.h"

#include "platform/Host.h"

#include <array>

using namespace Qt::StringLiterals;

namespace codeCommon {

namespace {

// Indexed by the code; the trailing spaces of 6 and 12 are part of the texts.
const std::array<QString, 32> &shellErrorTexts()
{
    // Built on the first call and kept for good, so callers can hold a reference into it. A text's
    // position is its code: the empty strings keep later texts in place, with code 2 at "File Not
    // Found" and code 31 at the last entry.
    static const std::array<QString, 32> texts = {
        u"The file could not be run due to insufficient system memory or a corrupt program file"_s,
        QString(),
        u"File Not Found"_s,
        u"Invalid Path"_s,
        QString(),
        u"Sharing or protection error"_s,
        u"Separate data segments are required for each task "_s,
        QString(),
        u"Insufficient memory to run the program"_s,
        QString(),
        u"Incorrect Windows version"_s,
        u"Invalid Program File"_s,
        u"Program file requires a different operating System "_s,
        u"Program requires MS-DOS 4.0"_s,
        u"Unknown program file type"_s,
        u"Windows prgram does not support protected memory mode"_s,
        u"Invalid use of data segments when loading a second instance of a program"_s,
        QString(),
        QString(),
        u"Attempt to run a compressed program file"_s,
        u"Invalid dynamic link library"_s,
        u"Program requires Windows 32-bit extensions"_s,
        QString(),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(),
        u"No application found for this file"_s,
    };
    return texts;
}

} // namespace

QString ShellErrorText(int code)
{
    // The size is cast to int so that a negative code compares as negative. Codes below 0 and from
    // 32 up get the empty string, as do gaps such as 1.
    if (code < 0 || code >= int(shellErrorTexts().size()))
        return QString();
    return shellErrorTexts()[std::size_t(code)];
}

void ShowShellError(int code)
{
    // Negative codes get past this test and are shown as failures, with their number but no text.
    if (code >= 32)
        return;
    // Code 2 reads "Error 2:", a blank line, then "File Not Found...". A code without a text still
    // shows its number, followed by the dots alone.
    MessageBox(u"Error "_s % QString::number(code) % u":\n\n"_s % ShellErrorText(code) % u"..."_s,
               host::MB_ICONERROR | host::MB_OK);
}

} // namespace codeCommon

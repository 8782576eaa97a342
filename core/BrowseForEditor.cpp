// SPDX-License-Identifier: MIT
#include "core/BrowseForEditor.h"

#include "platform/Host.h"

using namespace Qt::StringLiterals;

namespace codeCommon {

bool BrowseForEditor(host::OpenFileName &record, host::Window mainWindow)
{
    const QString nul(QChar(0));
    record.hwndOwner = mainWindow;
    // Pairs of a label and its patterns, each ended by a NUL; one more NUL ends the list.
    record.lpstrFilter = u"Program Files"_s % nul % u"*.com;*.exe;*.bat"_s % nul % u"All Files"_s
        % nul % u"*.*"_s % nul % nul;
    // Filters count from 1, so "Program Files" is preselected.
    record.nFilterIndex = 1;
    // A leading NUL proposes no file name.
    record.lpstrFile = nul % QString(1024, u' ');
    // The text is the room for the answer: 1025 characters with the leading NUL.
    record.nMaxFile = std::int32_t(record.lpstrFile.size());
    record.lpstrInitialDir = nul;
    record.lpstrTitle = u"Select File Editor"_s;
    record.Flags = host::OFN_HIDEREADONLY | host::OFN_FILEMUSTEXIST | host::OFN_EXPLORER
        | host::OFN_LONGNAMES;
    return GetOpenFileNameA(record) != 0;
}

} // namespace codeCommon

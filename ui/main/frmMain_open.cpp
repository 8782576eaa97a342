// SPDX-License-Identifier: MIT
#include "ui/main/frmMain.h"

#include "common/codeCommon.h"
#include "core/ShellError.h"
#include "core/codeMain.h"
#include "core/lines/EditorLine.h"
#include "platform/Directory.h"
#include "platform/Host.h"
#include "ui/main/PathList.h"

#include <QFile>
#include <QMenu>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace codeMain;

void frmMain::lResults_Click()
{
    btnEdit->setEnabled(true);
}

void frmMain::btnEdit_Click()
{
    // The button is enabled only by a selection; without one there is nothing to open.
    const int selected = lResults->selectedRow();
    if (selected < 0)
        return;
    OpenResult(lResults->rowPath(selected));
}

void frmMain::OpenResult(const QByteArray &result, std::int64_t line)
{
    // Where the opened program starts; a file in the root keeps the root.
    const QByteArray directory = host::parentDirectory(result);

    const auto openByType = [&] {
        const int code
            = ShellExecuteA(this, u"Open"_s, result, QByteArray(), directory, host::SW_SHOWNORMAL);
        codeCommon::ShowShellError(code);
    };
    // The editor goes by its path as stored, so that one chosen outside the search path
    // starts; the result is its one argument, or with a line the editor's own.
    const auto openWithEditor = [&] {
        const QByteArray editor = QFile::encodeName(gEditorPath);
        const std::optional<QList<QByteArray>> atLine
            = core::argumentsAtLine(gEditorPath, result, line);
        const int code = atLine
            ? StartProgram(this, editor, *atLine, directory)
            : ShellExecuteA(this, u"Open"_s, editor, result, directory, host::SW_SHOWNORMAL);
        codeCommon::ShowShellError(code);
    };

    switch (gEditorType) {
    case EditorDefault:
        openByType();
        break;
    case EditorUserDefined:
        openWithEditor();
        break;
    case EditorAsk: {
        const QString question
            = u"You can open this file with the default editor for this filetype,\n"
              u"or with the editor you have choosen:\n"
              u"\n"_s
            % gEditorPath
            % u"\n"
              u"\n"
              u"Press 'Yes' to open with the default editor.\n"
              u"Press 'No' to open with "_s
            % codeCommon::GetBaseName(gEditorPath)
            % u".\n"
              u"\n"
              u"What will it be?"_s;
        switch (MessageBox(question, host::MB_ICONQUESTION | host::MB_YESNOCANCEL, u"Trawlix"_s)) {
        case host::IDYES:
            openByType();
            break;
        case host::IDNO:
            openWithEditor();
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
}

void frmMain::lResults_DblClick()
{
    btnEdit_Click();
}

void frmMain::lResults_ContextMenu(const QPoint &Position)
{
    const int row = lResults->rowAt(Position);
    if (row < 0)
        return;
    // The menu is about the row under the pointer, which becomes the selected result.
    lResults->setCurrentRow(row);
    mnuResults->popup(lResults->viewport()->mapToGlobal(Position));
}

void frmMain::mnuResult_Click(int index)
{
    switch (index) {
    case 0:
        btnEdit_Click();
        break;
    case 1:
        if (const int selected = lResults->selectedRow(); selected >= 0) {
            const QByteArray folder = host::parentDirectory(lResults->rowPath(selected));
            codeCommon::ShowShellError(
                ShellExecuteA(this, u"Open"_s, folder, QByteArray(), folder, host::SW_SHOWNORMAL));
        }
        break;
    case 2:
        copyPaths(lResults);
        break;
    default:
        break;
    }
}

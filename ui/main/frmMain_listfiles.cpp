// SPDX-License-Identifier: MIT
// A search list kept in a file, one path a line: saved and opened from the search list's menu,
// or opened from the command line. The program keeps no list between starts of its own.
#include "ui/main/frmMain.h"

#include "common/codeCommon.h"
#include "core/codeMain.h"
#include "core/lists/ListFile.h"
#include "platform/Host.h"
#include "ui/main/Browser.h"
#include "ui/main/PathList.h"

#include <QFile>
#include <QMenu>

using namespace Qt::StringLiterals;
using namespace codeMain;

namespace {

QString shownPath(const QByteArray &path)
{
    // A line feed would break the message's lines: shown as its picture.
    return QFile::decodeName(path).replace(u'\n', u'\u2424');
}

// Fills record for choosing a list file in the dialogs, starting in folder.
host::OpenFileName listFileRecord(QWidget *owner, const QString &title, const QString &folder,
                                  const QString &proposed)
{
    const QString nul(QChar(0));
    host::OpenFileName record;
    record.hwndOwner = owner;
    record.lpstrFilter
        = u"Text Files"_s % nul % u"*.txt"_s % nul % u"All Files"_s % nul % u"*.*"_s % nul % nul;
    record.nFilterIndex = 1;
    record.lpstrFile = proposed % nul % QString(4096, u' ');
    record.nMaxFile = std::int32_t(record.lpstrFile.size());
    record.lpstrInitialDir = folder % nul;
    record.lpstrTitle = title;
    return record;
}

} // namespace

void frmMain::createListMenu()
{
    mnuList = new QMenu(lFiles);
    mnuList->setObjectName(u"mnuList"_s);
    mnuListItem[0] = mnuList->addAction(u"&Save Search List..."_s);
    mnuListItem[0]->setObjectName(u"mnuListItem(0)"_s);
    mnuListItem[1] = mnuList->addAction(u"&Open Search List..."_s);
    mnuListItem[1]->setObjectName(u"mnuListItem(1)"_s);
    lFiles->setContextMenuPolicy(Qt::CustomContextMenu);

    connect(lFiles, &QWidget::customContextMenuRequested, this, &frmMain::lFiles_ContextMenu);
    connect(mnuListItem[0], &QAction::triggered, this, [this] { mnuListItem_Click(0); });
    connect(mnuListItem[1], &QAction::triggered, this, [this] { mnuListItem_Click(1); });
}

void frmMain::lFiles_ContextMenu(const QPoint &Position)
{
    mnuListItem[0]->setEnabled(gFiles.count() > 0);
    mnuList->popup(lFiles->viewport()->mapToGlobal(Position));
}

void frmMain::mnuListItem_Click(int index)
{
    if (index == 0)
        SaveSearchList();
    else if (index == 1)
        OpenSearchList();
}

void frmMain::SaveSearchList()
{
    QList<QByteArray> paths;
    for (int slot = 1; slot <= gFiles.count(); ++slot)
        paths.append(gFiles.fullPath(slot));
    if (paths.isEmpty())
        return;
    // Refused before the dialog: no file chosen is then left half written.
    if (const QList<QByteArray> unfit = core::pathsWithLineBreaks(paths); !unfit.isEmpty()) {
        QStringList shown;
        for (const QByteArray &path : unfit)
            shown.append(shownPath(path));
        MessageBox((unfit.size() == 1
                        ? u"A search list is kept one path a line, so it cannot hold this path, "
                          u"which has a line break in its name:\n\n"_s
                        : u"A search list is kept one path a line, so it cannot hold these "
                          u"paths, which have line breaks in their names:\n\n"_s)
                       % shown.join(u'\n') % u"\n\nThe search list was not saved."_s,
                   host::MB_ICONWARNING | host::MB_OK, u"Trawlix"_s);
        return;
    }
    host::OpenFileName record = listFileRecord(
        this, u"Save Search List"_s, QFile::decodeName(pList->NativePath()), u"Search List.txt"_s);
    record.Flags = host::OFN_OVERWRITEPROMPT | host::OFN_HIDEREADONLY | host::OFN_EXPLORER
        | host::OFN_LONGNAMES;
    if (GetSaveFileNameA(record) == 0)
        return;
    const QString file = codeCommon::TrimAtNull(record.lpstrFile);
    if (const std::optional<QString> failed = core::writeListFile(file, paths))
        MessageBox(u"The search list could not be saved in\n\n"_s % file % u"\n\n"_s % *failed,
                   host::MB_ICONERROR | host::MB_OK, u"Trawlix"_s);
}

void frmMain::OpenSearchList()
{
    host::OpenFileName record = listFileRecord(this, u"Open Search List"_s,
                                               QFile::decodeName(pList->NativePath()), QString());
    record.Flags = host::OFN_FILEMUSTEXIST | host::OFN_HIDEREADONLY | host::OFN_EXPLORER
        | host::OFN_LONGNAMES;
    if (GetOpenFileNameA(record) != 0)
        AddListFile(QFile::encodeName(codeCommon::TrimAtNull(record.lpstrFile)));
}

void frmMain::AddListFile(const QByteArray &File)
{
    QString reason;
    const std::optional<QList<QByteArray>> paths
        = core::readListFile(*host::current().files(), File, reason);
    if (!paths) {
        MessageBox(u"The search list could not be read from\n\n"_s % QFile::decodeName(File)
                       % u"\n\n"_s % reason,
                   host::MB_ICONERROR | host::MB_OK, u"Trawlix"_s);
        return;
    }
    if (paths->isEmpty()) {
        MessageBox(u"There are no paths in\n\n"_s % QFile::decodeName(File),
                   host::MB_ICONWARNING | host::MB_OK, u"Trawlix"_s);
        return;
    }
    AddPaths(*paths);
}

// SPDX-License-Identifier: MIT
// The search list: the files the next run reads, kept in step in gFiles and lFiles.
#include "ui/main/frmMain.h"

#include "common/codeCommon.h"
#include "core/codeMain.h"
#include "platform/Host.h"
#include "platform/desktop/Pointer.h"
#include "ui/main/Browser.h"
#include "ui/main/StatusPanel.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace codeMain;

void frmMain::AddFile(const QString &Path, const QString &Name)
{
    AddFile(QFile::encodeName(Path), QFile::encodeName(Name));
}

namespace {

// A row of the search list: the name shown, the full path as its tooltip, made when asked for
// rather than kept for every row.
class ListedFile : public QListWidgetItem
{
public:
    ListedFile(const QByteArray &fullPath, const QByteArray &name)
        : QListWidgetItem(QFile::decodeName(name))
    {
        setData(kNativePathRole, fullPath);
    }

    QVariant data(int role) const override
    {
        if (role == Qt::ToolTipRole)
            return QFile::decodeName(QListWidgetItem::data(kNativePathRole).toByteArray());
        return QListWidgetItem::data(role);
    }
};

} // namespace

void frmMain::AddFile(QByteArray Path, const QByteArray &Name)
{
    Path = codeCommon::WithSeparator(Path);
    if (IsListed(Path, Name))
        return;
    // Filled before it joins the list: a row's data set while it is in the list is looked up
    // among all rows, and a row made with its list gets its text that way.
    lFiles->addItem(new ListedFile(Path + Name, Name));
    gFiles.append({ Path, Name });
    UpdateSearchButton();
}

void frmMain::AddDirectory(QByteArray Path)
{
    Path = codeCommon::WithSeparator(Path);
    // One lookup per file keeps this linear; the list box takes a row at a time about as fast
    // as a batch (it lays out uniform rows lazily).
    const int rows = fList->count();
    for (int i = 0; i < rows; ++i)
        AddFile(Path, FileListBox::rowName(fList->item(i)));
}

bool frmMain::IsListed(const QString &Path, const QString &Name) const
{
    return IsListed(QFile::encodeName(Path), QFile::encodeName(Name));
}

bool frmMain::IsListed(const QByteArray &Path, const QByteArray &Name) const
{
    return gFiles.contains(Path + Name);
}

void frmMain::RemoveEntry(int k)
{
    if (gFiles.count() == 0) {
        gFiles.reset();
        return;
    }
    gFiles.remove(k);
}

void frmMain::UpdateSearchButton()
{
    // During a run the button is its Stop, whatever becomes of the list and the keyword; the
    // run applies the rule again when it ends.
    btnSearch->setEnabled(gSearching || (lFiles->count() > 0 && !txtKeyword->text().isEmpty()));
}

void frmMain::ShowListStatus()
{
    pStatus->Cls();
    pStatus->Print(u"Number of files:"_s);
    pStatus->Print(std::int64_t(gFiles.count()));
    pStatus->Print(QString());
    pStatus->Print(u"Amount of bytes:"_s);
    pStatus->Print(codeCommon::Format(TotalBytes(), u"# ### ##0"_s));
}

void frmMain::txtKeyword_Change()
{
    mKeyword = core::Keyword(txtKeyword->text());
    UpdateSearchButton();
}

void frmMain::dList_Change()
{
    const QString drive = dList->Drive();
    const QByteArray last = dList->directoryOf(drive);
    const QByteArray root = QFile::encodeName(drive);
    if (pList->setPath(last) || (last != root && pList->setPath(root)))
        return;
    // Not readable: back to the drive of the directory still shown, which raises Change again.
    dList->setDrive(pList->Path());
}

void frmMain::pList_Change()
{
    dList->noteDirectory(pList->NativePath());
    fList->setPath(pList->NativePath());
}

void frmMain::fList_Click()
{
    btnAdd1->setEnabled(true);
}

void frmMain::fList_DblClick()
{
    if (const QListWidgetItem *current = fList->currentItem())
        AddFile(fList->NativePath(), FileListBox::rowName(current));
    ShowListStatus();
}

void frmMain::btnAdd1_Click()
{
    const QByteArray path = fList->NativePath();
    for (int i = 0; i < fList->count(); ++i) {
        const QListWidgetItem *row = fList->item(i);
        if (row->isSelected())
            AddFile(path, FileListBox::rowName(row));
    }
    ShowListStatus();
}

void frmMain::btnAddA_Click()
{
    whileAdding([this] { AddDirectory(fList->NativePath()); });
}

void frmMain::whileAdding(const std::function<void()> &adding)
{
    // Input that arrives while the files are added is swallowed by the first pump, while the
    // window is still disabled.
    QPointer<QWidget> focus = focusWidget();
    SetMousePointer(this, host::kPointerBusy);
    setEnabled(false);
    adding();
    ShowListStatus();
    PumpEvents();
    setEnabled(true);
    if (focus && focus->isEnabled())
        focus->setFocus();
    SetMousePointer(this, host::kPointerDefault);
    PumpEvents();
}

void frmMain::lFiles_Click()
{
    btnRem1->setEnabled(true);
}

void frmMain::lFiles_DblClick()
{
    btnRem1_Click();
}

void frmMain::btnRem1_Click()
{
    if (lFiles->count() == 1) {
        gFiles.reset();
        lFiles->clear();
        btnRem1->setEnabled(false);
    } else if (const QList<QListWidgetItem *> selected = lFiles->selectedItems();
               !selected.isEmpty()) {
        const int r = lFiles->row(selected.first());
        RemoveEntry(r + 1);
        delete lFiles->takeItem(r);
        lFiles->setFocus();
        lFiles->setCurrentRow(r == lFiles->count() ? r - 1 : r);
    }
    UpdateSearchButton();
    ShowListStatus();
}

void frmMain::btnRemA_Click()
{
    gFiles.reset();
    lFiles->clear();
    btnRem1->setEnabled(false);
    UpdateSearchButton();
    ShowListStatus();
}

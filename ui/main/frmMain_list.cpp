// SPDX-License-Identifier: MIT
// The search list: the files the next run reads, kept in gFiles and shown by lFiles.
#include "ui/main/frmMain.h"

#include "common/Threads.h"
#include "common/codeCommon.h"
#include "core/codeMain.h"
#include "platform/Host.h"
#include "platform/desktop/Pointer.h"
#include "ui/main/Browser.h"
#include "ui/main/PathList.h"
#include "ui/main/StatusPanel.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace codeMain;

namespace {

// Lists up to this long are measured at once, in a few milliseconds.
constexpr int kMeasuredAtOnce = 2000;
// How often the window looks whether a long list's total is measured: once a frame.
constexpr int kListTotalLookMs = 16;

} // namespace

void frmMain::AddFile(const QString &Path, const QString &Name)
{
    AddFile(QFile::encodeName(Path), QFile::encodeName(Name));
}

void frmMain::AddFile(QByteArray Path, const QByteArray &Name)
{
    Path = codeCommon::WithSeparator(Path);
    // IsListed's check and the addition in one lookup.
    if (!gFiles.add(Path, Name))
        return;
    mListed->appended();
    UpdateSearchButton();
}

void frmMain::AddDirectory(QByteArray Path)
{
    Path = codeCommon::WithSeparator(Path);
    // One lookup per file keeps this linear.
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
    return gFiles.contains(Path, Name);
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
    // run applies the rule again when it ends. N equals the rows of lFiles once they are shown.
    btnSearch->setEnabled(gSearching || (gFiles.count() > 0 && !txtKeyword->text().isEmpty()));
}

void frmMain::ShowListStatus()
{
    mListTotalWatch->stop();
    mListTotal->stop();
    const int count = gFiles.count();
    if (count <= kMeasuredAtOnce) {
        showListStatus(count, TotalBytes());
        return;
    }
    // Measured aside, on every core but the window's: the window goes on meanwhile.
    std::vector<std::unique_ptr<host::FileAccess>> files;
    for (int thread = 0; thread < std::max(1, common::allCores() - 1); ++thread)
        files.push_back(host::current().files());
    mListTotalCount = count;
    mListTotalPanel = pStatus->lines();
    mListTotal->start(gFiles.snapshot(), std::move(files));
    mListTotalWatch->start(kListTotalLookMs);
}

void frmMain::listTotalMeasured()
{
    const std::optional<std::int64_t> total = mListTotal->take();
    if (!total)
        return;
    mListTotalWatch->stop();
    // Whatever was shown after the request (a run, above all) stays.
    if (pStatus->lines() == mListTotalPanel)
        showListStatus(mListTotalCount, *total);
}

void frmMain::showListStatus(int count, std::int64_t bytes)
{
    pStatus->Cls();
    pStatus->Print(u"Number of files:"_s);
    pStatus->Print(std::int64_t(count));
    pStatus->Print(QString());
    pStatus->Print(u"Amount of bytes:"_s);
    pStatus->Print(codeCommon::Format(bytes, u"# ### ##0"_s));
}

void frmMain::txtKeyword_Change()
{
    takeKeyword();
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
    mListed->setDeferred(true);
    adding();
    mListed->setDeferred(false);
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
        mListed->reset([] { gFiles.reset(); });
        btnRem1->setEnabled(false);
    } else if (const int r = lFiles->selectedRow(); r >= 0) {
        mListed->removeRow(r, [&] { RemoveEntry(r + 1); });
        lFiles->setFocus();
        lFiles->setCurrentRow(r == lFiles->count() ? r - 1 : r);
    }
    UpdateSearchButton();
    ShowListStatus();
}

void frmMain::btnRemA_Click()
{
    mListed->reset([] { gFiles.reset(); });
    btnRem1->setEnabled(false);
    UpdateSearchButton();
    ShowListStatus();
}

// SPDX-License-Identifier: MIT
// Whole folders into the search list: dropped, chosen in the directory list's menu, or given on
// the command line. The adding goes as add-all does, with the window kept painting.
#include "ui/main/frmMain.h"

#include "common/codeCommon.h"
#include "core/lists/FolderFilter.h"
#include "core/lists/FolderWalk.h"
#include "platform/Directory.h"
#include "platform/Host.h"
#include "platform/desktop/Pointer.h"
#include "ui/main/Browser.h"
#include "ui/options/frmFilter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// Notes Esc pressed anywhere in the program while it lives; the key goes no further. It lives
// while files are added, never while a box is shown.
class EscapeWatch : public QObject
{
public:
    EscapeWatch() { qApp->installEventFilter(this); }

    bool pressed() const { return mPressed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
        if (key && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            mPressed = true;
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool mPressed = false;
};

QString unreadableMessage(int folders)
{
    if (folders == 1)
        return u"1 folder could not be read and was passed over."_s;
    return QString::number(folders) % u" folders could not be read and were passed over."_s;
}

QString missingMessage(const QList<QByteArray> &paths)
{
    QStringList shown;
    for (const QByteArray &path : paths)
        shown.append(QFile::decodeName(path));
    return (paths.size() == 1 ? u"There is no file or folder at\n\n"_s
                              : u"There is no file or folder at these places:\n\n"_s)
        % shown.join(u'\n');
}

// How many files the look at the files of an adding may hold before the walk waits for it.
constexpr std::size_t kLookAhead = 4096;
// Its threads at most: it reads only the first bytes of each file, and their ignore rules.
constexpr int kLookWorkers = 8;

} // namespace

void frmMain::AddPaths(const QList<QByteArray> &Paths)
{
    QList<QByteArray> missing;
    int unreadable = 0;
    const core::FolderFilter filter(mFolderFilter);
    whileAdding([&] {
        EscapeWatch escape;
        // Events are pumped at the first chance, then once a frame: often enough to paint and
        // to take Esc, seldom enough to cost nothing next to the adding.
        QElapsedTimer sincePump;
        const auto keepGoing = [&] {
            if (!sincePump.isValid() || sincePump.elapsed() >= host::kFrameMs) {
                PumpEvents();
                sincePump.start();
            }
            return escape.pressed() ? core::FolderWalk::Go::Stop : core::FolderWalk::Go::On;
        };
        const std::unique_ptr<core::FileLook> look = lookFor(filter);
        const core::FileLook::Take add
            = [this](const QByteArray &folder, const QByteArray &name) { AddFile(folder, name); };
        core::FolderWalk walk(
            [&](const QByteArray &folder, const QByteArray &name) {
                if (!look)
                    return add(folder, name);
                // On Esc the walk stops at its next question; what is still looked at is let go.
                look->add(folder, name);
                while (!look->take(add, kLookAhead) && keepGoing() == core::FolderWalk::Go::On) { }
            },
            keepGoing, mFolderFilter.bringsEverything() ? nullptr : &filter);
        bool stopped = false;
        for (const QByteArray &given : Paths) {
            const QByteArray path = host::cleanPath(given);
            const std::optional<host::DirectoryEntry::Kind> kind = host::kindOfPath(path);
            // A folder given by a link is the folder the user means; links below it are not
            // followed.
            if (kind == host::DirectoryEntry::Kind::Directory
                || kind == host::DirectoryEntry::Kind::LinkToDirectory) {
                stopped = walk.walk(path) == core::FolderWalk::Go::Stop;
                if (stopped)
                    break;
            } else if (kind) {
                AddFile(codeCommon::WithSeparator(host::parentDirectory(path)),
                        host::lastName(path));
            } else {
                missing.append(given);
            }
        }
        while (look && !stopped && !look->take(add, 0) && keepGoing() == core::FolderWalk::Go::On) {
        }
        unreadable = walk.unreadable();
    });

    if (!missing.isEmpty())
        MessageBox(missingMessage(missing), host::MB_ICONWARNING | host::MB_OK, u"Trawlix"_s);
    if (unreadable > 0)
        MessageBox(unreadableMessage(unreadable), host::MB_ICONWARNING | host::MB_OK, u"Trawlix"_s);
    ShowFilterCount(filter);
}

std::unique_ptr<core::FileLook> frmMain::lookFor(const core::FolderFilter &filter) const
{
    // On threads of their own: for a large tree they would hold the window.
    if (!filter.looksAtFiles())
        return nullptr;
    return std::make_unique<core::FileLook>(filter, std::min(mWorkers, kLookWorkers));
}

void frmMain::ShowFilterCount(const core::FolderFilter &filter)
{
    const QString passed
        = core::passedOverMessage(filter.filesPassedOver(), filter.foldersPassedOver());
    if (!passed.isEmpty())
        MessageBox(passed, host::MB_ICONINFORMATION | host::MB_OK, u"Trawlix"_s);
}

void frmMain::lFiles_Drop(const QList<QByteArray> &Paths)
{
    AddPaths(Paths);
}

void frmMain::StartWith(const std::optional<QString> &Keyword, const QList<QByteArray> &Paths,
                        const QList<QByteArray> &Lists)
{
    if (Keyword)
        txtKeyword->setText(*Keyword);
    for (const QByteArray &list : Lists)
        AddListFile(list);
    if (!Paths.isEmpty())
        AddPaths(Paths);
}

void frmMain::pList_ContextMenu(const QPoint &Position)
{
    mMenuFolder = DirListBox::rowNativePath(pList->itemAt(Position));
    if (!mMenuFolder.isEmpty())
        mnuFolders->popup(pList->viewport()->mapToGlobal(Position));
}

void frmMain::mnuFolder_Click(int index)
{
    if (index == 0 && !mMenuFolder.isEmpty())
        AddPaths({ mMenuFolder });
    else if (index == 1)
        mnuFolderFilter_Click();
}

void frmMain::mnuFolderFilter_Click()
{
    frmFilter dialog(this, mFolderFilter);
    showModal(dialog);
}

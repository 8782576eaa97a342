// SPDX-License-Identifier: MIT
// Whole folders into the search list: dropped, chosen in the directory list's menu, or given on
// the command line. The adding goes as add-all does, with the window kept painting.
#include "ui/main/frmMain.h"

#include "common/codeCommon.h"
#include "core/FolderWalk.h"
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

// How long the adding goes on between two pumps: a frame of the screen.
constexpr qint64 kFrameMs = 16;

// Notes Esc pressed anywhere in the program while it lives; the key goes no further.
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

} // namespace

void frmMain::AddPaths(const QList<QByteArray> &Paths)
{
    // Events are pumped at the first chance, then once a frame: often enough to paint and to
    // take Esc, seldom enough to cost nothing next to the adding.
    EscapeWatch escape;
    QElapsedTimer sincePump;
    const auto keepGoing = [&] {
        if (!sincePump.isValid() || sincePump.elapsed() >= kFrameMs) {
            PumpEvents();
            sincePump.start();
        }
        return escape.pressed() ? core::FolderWalk::Go::Stop : core::FolderWalk::Go::On;
    };
    core::FolderWalk walk(
        [this](const QByteArray &folder, const QByteArray &name) { AddFile(folder, name); },
        keepGoing);
    QList<QByteArray> missing;
    whileAdding([&] {
        for (const QByteArray &given : Paths) {
            const QByteArray path = host::cleanPath(given);
            const std::optional<host::DirectoryEntry::Kind> kind = host::kindOfPath(path);
            // A folder given by a link is the folder the user means; links below it are not
            // followed.
            if (kind == host::DirectoryEntry::Kind::Directory
                || kind == host::DirectoryEntry::Kind::LinkToDirectory) {
                if (walk.walk(path) == core::FolderWalk::Go::Stop)
                    break;
            } else if (kind) {
                AddFile(codeCommon::WithSeparator(host::parentDirectory(path)),
                        host::lastName(path));
            } else {
                missing.append(given);
            }
        }
    });

    if (!missing.isEmpty())
        MessageBox(missingMessage(missing), host::MB_ICONWARNING | host::MB_OK, u"Trawlix"_s);
    if (walk.unreadable() > 0)
        MessageBox(unreadableMessage(walk.unreadable()), host::MB_ICONWARNING | host::MB_OK,
                   u"Trawlix"_s);
}

void frmMain::lFiles_Drop(const QList<QByteArray> &Paths)
{
    AddPaths(Paths);
}

void frmMain::StartWith(const std::optional<QString> &Keyword, const QList<QByteArray> &Paths)
{
    if (Keyword)
        txtKeyword->setText(*Keyword);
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

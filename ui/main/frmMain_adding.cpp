// SPDX-License-Identifier: MIT
// Whole folders into the search list: dropped, chosen in the directory list's menu, or given on
// the command line. The adding goes as add-all does, with the window kept painting.
#include "ui/main/frmMain.h"

#include "common/codeCommon.h"
#include "core/lists/FewNamed.h"
#include "core/lists/FolderFilter.h"
#include "core/lists/FolderWalk.h"
#include "platform/Directory.h"
#include "platform/Host.h"
#include "platform/desktop/Pointer.h"
#include "ui/main/Adding.h"
#include "ui/main/Browser.h"
#include "ui/options/frmFilter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPointer>

#include <map>

using namespace Qt::StringLiterals;

namespace {

// Its threads at most: it reads only the first bytes of each file, and their ignore rules.
constexpr int kLookWorkers = 8;
// How many files the look at the files of an adding may hold before the walk waits for it.
constexpr std::size_t kLookAhead = 4096;

QString counted(qsizetype n, const char *one, const char *many)
{
    return QLocale(QLocale::English).toString(qlonglong(n)) % u' '
        % QString::fromLatin1(n == 1 ? one : many);
}

QString unreadableMessage(int folders, const std::map<host::FileProblem, int> &reasons)
{
    QString message = folders == 1
        ? u"1 folder could not be read and was passed over."_s
        : counted(folders, "folder", "folders") % u" could not be read and were passed over."_s;
    message += u'\n';
    for (const auto &[problem, count] : reasons)
        message += u'\n' % (reasons.size() == 1 ? QString() : QString::number(count) % u": "_s)
            % host::problemReason(problem) % u'.';
    return message;
}

// Names the places, a few of them, after the sentence for one or the one for several.
QString placesMessage(const core::FewNamed &places, const QString &one, const QString &many)
{
    return (places.count() == 1 ? one : many) % u"\n\n"_s % places.lines();
}

QString longestPath()
{
    return u"("_s % QLocale(QLocale::English).toString(host::kLongestPath) % u" bytes)"_s;
}

} // namespace

EscapeWatch::EscapeWatch()
{
    qApp->installEventFilter(this);
}

bool EscapeWatch::eventFilter(QObject *watched, QEvent *event)
{
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (key && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        mPressed = true;
        return true;
    }
    return QObject::eventFilter(watched, event);
}

frmMain::Adding::Adding(frmMain &window)
    : mWindow(window)
    , mFilter(window.mFolderFilter)
    , mLook(window.lookFor(mFilter))
    , mAdd([this](const QByteArray &folder, const QByteArray &name) {
        mWindow.AddFile(folder, name);
    })
    , mWalk([this](const QByteArray &folder, const QByteArray &name) { found(folder, name); },
            [this] { return keepGoing(); },
            window.mFolderFilter.bringsEverything() ? nullptr : &mFilter)
{ }

void frmMain::Adding::found(const QByteArray &folder, const QByteArray &name)
{
    if (!mLook)
        return mAdd(folder, name);
    // On Esc the walk stops at its next question; what is still looked at is let go.
    mLook->add(folder, name);
    while (!mLook->take(mAdd, kLookAhead) && keepGoing() == core::FolderWalk::Next::On) { }
}

core::FolderWalk::Next frmMain::Adding::keepGoing()
{
    // Often enough to paint and to take Esc, seldom enough to cost nothing next to the adding.
    if (!mSincePump.isValid() || mSincePump.elapsed() >= host::kFrameMs) {
        PumpEvents();
        mSincePump.start();
    }
    mStopped = mStopped || mEscape.pressed();
    return mStopped ? core::FolderWalk::Next::Stop : core::FolderWalk::Next::On;
}

bool frmMain::Adding::add(const QByteArray &given)
{
    // The system would take a NUL for the path's end and look somewhere else.
    if (given.contains('\0')) {
        mHoldingNul.addPath(given);
        return true;
    }
    const QByteArray path = host::cleanPath(given);
    if (path.size() > host::kLongestPath) {
        mTooLong.addPath(given);
        return true;
    }
    const std::optional<host::DirectoryEntry::Kind> kind = host::kindOfPath(path);
    // A folder given by a link is the folder the user means; links below it are not followed.
    if (kind == host::DirectoryEntry::Kind::Directory
        || kind == host::DirectoryEntry::Kind::LinkToDirectory)
        return mWalk.walk(path) == core::FolderWalk::Next::On;
    if (kind && kind != host::DirectoryEntry::Kind::BrokenLink)
        mWindow.AddFile(codeCommon::WithSeparator(host::parentDirectory(path)),
                        host::lastName(path));
    else
        mMissing.addPath(given);
    return true;
}

void frmMain::Adding::tooLong(std::int64_t line, QByteArrayView start)
{
    mTooLong.add(u"line "_s % QLocale(QLocale::English).toString(qlonglong(line)) % u": "_s
                 % core::shownPath(start.toByteArray()));
}

void frmMain::Adding::finish()
{
    while (mLook && !mStopped && !mLook->take(mAdd, 0)
           && keepGoing() == core::FolderWalk::Next::On) { }
}

QList<frmMain::Adding::Message> frmMain::Adding::messages() const
{
    const int warning = host::MB_ICONWARNING | host::MB_OK;
    QList<Message> told;
    if (!mHoldingNul.isEmpty())
        told.append({ placesMessage(mHoldingNul,
                                    u"No file name holds a NUL byte (shown as \u2400), so there "
                                    u"is no file or folder at"_s,
                                    u"No file name holds a NUL byte (shown as \u2400), so there "
                                    u"is no file or folder at these places:"_s),
                      warning });
    if (!mTooLong.isEmpty())
        told.append({ placesMessage(mTooLong,
                                    u"This is longer than any path can be "_s % longestPath()
                                        % u" and was passed over:"_s,
                                    u"These are longer than any path can be "_s % longestPath()
                                        % u" and were passed over:"_s),
                      warning });
    if (!mMissing.isEmpty())
        told.append({ placesMessage(mMissing, u"There is no file or folder at"_s,
                                    u"There is no file or folder at these places:"_s),
                      warning });
    if (mWalk.unreadable() > 0)
        told.append({ unreadableMessage(mWalk.unreadable(), mWalk.unreadableFor()), warning });
    if (mWalk.brokenLinks() > 0)
        told.append({ counted(mWalk.brokenLinks(), "link", "links")
                          % u" that lead nowhere (to nothing, or round a loop of links) passed "
                            u"over."_s,
                      warning });
    const QString passed
        = core::passedOverMessage(mFilter.filesPassedOver(), mFilter.foldersPassedOver());
    if (!passed.isEmpty())
        told.append({ passed, host::MB_ICONINFORMATION | host::MB_OK });
    return told;
}

void frmMain::AddPaths(const QList<QByteArray> &Paths)
{
    addWith([&](Adding &adding) {
        for (const QByteArray &given : Paths)
            if (!adding.add(given))
                return;
    });
}

void frmMain::addWith(const std::function<void(Adding &)> &adding)
{
    QList<Adding::Message> messages;
    whileAdding([&] {
        // Esc is watched while the adding lives, never while a box is shown.
        Adding session(*this);
        adding(session);
        session.finish();
        messages = session.messages();
    });
    for (const Adding::Message &message : std::as_const(messages))
        MessageBox(message.text, message.flags, u"Trawlix"_s);
}

std::unique_ptr<core::FileLook> frmMain::lookFor(const core::FolderFilter &filter) const
{
    // On threads of their own: for a large tree they would hold the window.
    if (!filter.looksAtFiles())
        return nullptr;
    return std::make_unique<core::FileLook>(filter, std::min(mWorkers, kLookWorkers));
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

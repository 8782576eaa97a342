// SPDX-License-Identifier: MIT
#pragma once

// An adding into the search list, shared by the window's routines that add.
#include "core/lists/FewNamed.h"
#include "core/lists/FolderFilter.h"
#include "core/lists/FolderWalk.h"
#include "ui/main/frmMain.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

// Notes Esc pressed anywhere in the program while it lives; the key goes no further. It lives
// while files are added, never while a box is shown.
class EscapeWatch : public QObject
{
public:
    EscapeWatch();
    bool pressed() const { return mPressed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool mPressed = false;
};

// One adding of what the user gave: files and folders, dropped, chosen, given on the command
// line or named by a list. What could not be added is gathered, bounded, and told at the end.
class frmMain::Adding
{
public:
    explicit Adding(frmMain &window);

    // Pumps events at the first chance, then once a frame; Stop from the first Esc on.
    core::FolderWalk::Next keepGoing();
    // Adds the file at given, or every file below the folder; false once the adding is to stop.
    bool add(const QByteArray &given);
    // A line of a list too long to be a path, by its number and first bytes (a path given too
    // long is told with it).
    void tooLong(std::int64_t line, QByteArrayView start);
    // Takes what the look at the files still holds, unless stopped.
    void finish();

    struct Message
    {
        QString text;
        int flags;
    };
    // What the end of the adding tells, in order.
    QList<Message> messages() const;

private:
    void found(const QByteArray &folder, const QByteArray &name);

    frmMain &mWindow;
    EscapeWatch mEscape;
    QElapsedTimer mSincePump;
    bool mStopped = false;
    const core::FolderFilter mFilter;
    const std::unique_ptr<core::FileLook> mLook;
    const core::FileLook::Take mAdd;
    core::FolderWalk mWalk;
    core::FewNamed mMissing;
    core::FewNamed mHoldingNul;
    core::FewNamed mTooLong;
};

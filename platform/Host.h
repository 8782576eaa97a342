// SPDX-License-Identifier: MIT
#pragma once

#include "platform/FileAccess.h"
#include "platform/OpenFileName.h"
#include "platform/Settings.h"
#include "platform/Window.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// Everything the program takes from the operating system and its window toolkit passes
// through here; the windows and the engine call the free functions below and nothing under them.
namespace host {

// Message box flags and answers, with the values the program's callers combine.
enum : int {
    MB_OK = 0,
    MB_YESNOCANCEL = 3,
    MB_YESNO = 4,
    MB_ICONERROR = 16,
    MB_ICONQUESTION = 32,
    MB_ICONWARNING = 48,
    MB_ICONINFORMATION = 64,
    MB_DEFBUTTON2 = 256,
};
enum : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDYES = 6,
    IDNO = 7,
};
// Show mode of a shell open.
inline constexpr int SW_SHOWNORMAL = 1;

// The time a screen shows one frame, in milliseconds: the pace at which long work lets the
// window paint and take input.
inline constexpr qint64 kFrameMs = 16;

// A check box under a box's text, unticked when the box opens, and whether it was ticked.
struct BoxCheck
{
    QString text;
    bool checked = false;
};

class Host
{
public:
    virtual ~Host() = default;

    // Modal; an empty title means the application title. Closing a Yes/No/Cancel box answers
    // IDCANCEL, closing a Yes/No box IDNO.
    virtual int messageBox(const QString &text, int flags, const QString &title) = 0;
    // The same with a check box under the text; a host without one shows the box alone.
    virtual int messageBoxWithCheck(const QString &text, int flags, const QString &title,
                                    BoxCheck &check)
    {
        (void)check;
        return messageBox(text, flags, title);
    }
    virtual QString getSetting(const QString &app, const QString &section, const QString &key,
                               const QString &defaultValue)
        = 0;
    virtual void saveSetting(const QString &app, const QString &section, const QString &key,
                             const QString &value)
        = 0;
    // Stored at once, and nothing told: what went wrong when the store could not be written.
    virtual std::optional<SettingsFailure> storeSetting(const QString &app, const QString &section,
                                                        const QString &key, const QString &value)
        = 0;
    virtual void pumpEvents() = 0;
    // Whether a pause of a search run is to handle events now. A run pauses after every file and
    // every piece, far more often than a screen shows a frame: the desktop's pauses handle
    // events at most once a frame.
    virtual bool yieldDue() = 0;
    // The same while a run waits for the files it checks ahead.
    virtual bool waitYieldDue() = 0;
    // Whether the last pump may have handled something the user did (a click, a key, a drop,
    // a request of an assistive tool): only then can a file have changed by the user's doing.
    virtual bool pumpedInput() = 0;
    // Below 32 is a failure code, 32 and above success. File, parameters and directory are the
    // system's 8-bit texts: a path is passed as the file system's bytes.
    virtual int shellExecute(Window window, const QString &operation, const QByteArray &file,
                             const QByteArray &parameters, const QByteArray &directory, int showCmd)
        = 0;
    // Starts program with these arguments, each passed as it stands, in directory; the codes of
    // shellExecute. For a program that takes more than the one parameter the shell passes.
    // Both tell in a box of their own a failure the codes cannot say (an editor that needs a
    // terminal where there is none, one that ends at once), and answer it as a start.
    virtual int startProgram(Window window, const QByteArray &program,
                             const QList<QByteArray> &arguments, const QByteArray &directory)
        = 0;
    // Nonzero when the user chose a file; the chosen path then ends lpstrFile, cut by a NUL.
    virtual int getOpenFileName(OpenFileName &record) = 0;
    // The same for a file to write, which need not exist; with OFN_OVERWRITEPROMPT the user is
    // asked before one that does is chosen.
    virtual int getSaveFileName(OpenFileName &record) = 0;
    // The files to search, for one thread.
    virtual std::unique_ptr<FileAccess> files() = 0;
    // Ends the program at once: nothing after this call runs.
    virtual void endProgram() = 0;
};

// The implementation in force; main() installs the desktop one, tests a scripted one.
Host &current();
void install(Host *implementation);

class InstallGuard
{
public:
    explicit InstallGuard(Host *implementation);
    ~InstallGuard();
    InstallGuard(const InstallGuard &) = delete;
    InstallGuard &operator=(const InstallGuard &) = delete;

private:
    Host *mPrevious;
};

} // namespace host

// The operations under the names the rest of the program knows them by.
int MessageBox(const QString &text, int flags = host::MB_OK, const QString &title = QString());
int MessageBox(const QString &text, int flags, const QString &title, host::BoxCheck &check);
QString GetSetting(const QString &app, const QString &section, const QString &key,
                   const QString &defaultValue = QString());
void SaveSetting(const QString &app, const QString &section, const QString &key,
                 const QString &value);
// The same for what the program keeps of its own accord: a failure is the caller's to tell.
std::optional<host::SettingsFailure> StoreSetting(const QString &app, const QString &section,
                                                  const QString &key, const QString &value);
void PumpEvents();
int ShellExecuteA(host::Window window, const QString &operation, const QByteArray &file,
                  const QByteArray &parameters, const QByteArray &directory, int showCmd);
// The same for texts that are no paths as the file system names them: taken as its 8-bit texts.
int ShellExecuteA(host::Window window, const QString &operation, const QString &file,
                  const QString &parameters, const QString &directory, int showCmd);
int StartProgram(host::Window window, const QByteArray &program, const QList<QByteArray> &arguments,
                 const QByteArray &directory);
int GetOpenFileNameA(host::OpenFileName &record);
int GetSaveFileNameA(host::OpenFileName &record);

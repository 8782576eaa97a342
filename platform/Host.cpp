// SPDX-License-Identifier: MIT
#include "platform/Host.h"

#include <QFile>

#include <cassert>

namespace host {

namespace {
// Keeps one pointer to the host in force and forwards the program's global system calls to it
// through current(). A host must therefore be installed, by install() or an InstallGuard, before
// the first of these calls. The pointer does not own its host, which must outlive its time in
// force.
Host *gCurrent = nullptr;
}

Host &current()
{
    // Checked only in builds without NDEBUG.
    assert(gCurrent && "no host installed");
    return *gCurrent;
}

void install(Host *implementation)
{
    // The host replaced is neither deleted nor remembered; InstallGuard is the way to get it back.
    gCurrent = implementation;
}

// The initialiser saves the old pointer before the body overwrites it. Guards must end in reverse
// order: with A in force, guards for B and then C restore B, then A.
InstallGuard::InstallGuard(Host *implementation)
    : mPrevious(gCurrent)
{
    gCurrent = implementation;
}

InstallGuard::~InstallGuard()
{
    gCurrent = mPrevious;
}

} // namespace host

int MessageBox(const QString &text, int flags, const QString &title)
{
    return host::current().messageBox(text, flags, title);
}

int MessageBox(const QString &text, int flags, const QString &title, host::BoxCheck &check)
{
    return host::current().messageBoxWithCheck(text, flags, title, check);
}

QString GetSetting(const QString &app, const QString &section, const QString &key,
                   const QString &defaultValue)
{
    return host::current().getSetting(app, section, key, defaultValue);
}

void SaveSetting(const QString &app, const QString &section, const QString &key,
                 const QString &value)
{
    host::current().saveSetting(app, section, key, value);
}

std::optional<host::SettingsFailure> StoreSetting(const QString &app, const QString &section,
                                                  const QString &key, const QString &value)
{
    return host::current().storeSetting(app, section, key, value);
}

// Event handlers can run inside this call, so shared state may differ afterwards; RunSearch, for
// one, looks at gFiles.count() and gSearching again.
void PumpEvents()
{
    host::current().pumpEvents();
}

int ShellExecuteA(host::Window window, const QString &operation, const QByteArray &file,
                  const QByteArray &parameters, const QByteArray &directory, int showCmd)
{
    return host::current().shellExecute(window, operation, file, parameters, directory, showCmd);
}

int ShellExecuteA(host::Window window, const QString &operation, const QString &file,
                  const QString &parameters, const QString &directory, int showCmd)
{
    // The encoded arguments are QByteArrays, which selects the overload above rather than calling
    // this one again.
    return ShellExecuteA(window, operation, QFile::encodeName(file), QFile::encodeName(parameters),
                         QFile::encodeName(directory), showCmd);
}

int StartProgram(host::Window window, const QByteArray &program, const QList<QByteArray> &arguments,
                 const QByteArray &directory)
{
    return host::current().startProgram(window, program, arguments, directory);
}

int GetOpenFileNameA(host::OpenFileName &record)
{
    return host::current().getOpenFileName(record);
}

int GetSaveFileNameA(host::OpenFileName &record)
{
    return host::current().getSaveFileName(record);
}

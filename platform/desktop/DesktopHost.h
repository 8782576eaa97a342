// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Host.h"

#include <QElapsedTimer>

namespace host {

// The host the program runs on: Qt widgets for the boxes and dialogs, QSettings for the
// store, the desktop's opener and direct process starts for the shell.
class DesktopHost final : public Host
{
public:
    int messageBox(const QString &text, int flags, const QString &title) override;
    int messageBoxWithCheck(const QString &text, int flags, const QString &title,
                            BoxCheck &check) override;
    QString getSetting(const QString &app, const QString &section, const QString &key,
                       const QString &defaultValue) override;
    void saveSetting(const QString &app, const QString &section, const QString &key,
                     const QString &value) override;
    std::optional<SettingsFailure> storeSetting(const QString &app, const QString &section,
                                                const QString &key, const QString &value) override;
    void pumpEvents() override;
    bool yieldDue() override;
    bool waitYieldDue() override;
    bool pumpedInput() override;
    int shellExecute(Window window, const QString &operation, const QByteArray &file,
                     const QByteArray &parameters, const QByteArray &directory,
                     int showCmd) override;
    int startProgram(Window window, const QByteArray &program, const QList<QByteArray> &arguments,
                     const QByteArray &directory) override;
    int getOpenFileName(OpenFileName &record) override;
    int getSaveFileName(OpenFileName &record) override;
    std::unique_ptr<FileAccess> files() override;
    void endProgram() override;

private:
    bool mToldSettingsFailure = false;
    QElapsedTimer mSinceEvents; // since the events were last handled
};

} // namespace host

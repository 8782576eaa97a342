// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Host.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <functional>
#include <optional>

namespace host {

// A host for tests: boxes are answered from a queue and recorded, shell calls recorded and
// answered from a queue, settings held in memory, and test code run at chosen pumps.
class ScriptedHost final : public Host
{
public:
    struct Box
    {
        QString text;
        int flags;
        QString title;
        QString check; // the check box's text; empty for a box without one
    };
    struct ShellCall
    {
        Window window;
        QString operation;
        QByteArray file;
        QByteArray parameters;
        QByteArray directory;
        int showCmd;
    };

    // Answers for the coming boxes, first to last; an empty queue answers as closing the box
    // does: IDOK to an OK box, IDCANCEL to a Yes/No/Cancel box, IDNO to a Yes/No box.
    QList<int> answers;
    QList<Box> boxes;
    // Whether the check boxes of the coming boxes that have one are ticked; empty: not ticked.
    QList<bool> ticks;

    QList<int> shellResults; // empty: 42
    QList<ShellCall> shellCalls;
    // Shell calls go on to the desktop's shell, which answers them.
    bool realShell = false;

    struct ProgramCall
    {
        Window window;
        QByteArray program;
        QList<QByteArray> arguments;
        QByteArray directory;
    };
    // Programs started with arguments of their own, answered from shellResults as the shell is.
    QList<ProgramCall> programCalls;

    // The file the open-file dialog returns, or none for a refusal.
    std::optional<QString> chosenFile;
    QList<OpenFileName> openFileCalls;
    // The same for the save-file dialog.
    std::optional<QString> chosenSaveFile;
    QList<OpenFileName> saveFileCalls;

    // "app/section/key" -> value; every save is also listed in writes, in order.
    QMap<QString, QString> settings;
    QStringList writes;
    // When set, every write fails so (it is still kept and listed).
    std::optional<SettingsFailure> settingsFailure;

    // The files the checks read: the machine's own, unless a test puts faults in their way.
    std::function<std::unique_ptr<FileAccess>()> fileAccess = localFiles;

    // Called at every pump with its number, 1 for the first.
    std::function<void(int)> onPump;
    int pumps = 0;
    // Every pause of a run pumps, so that a test sees each; a run waiting for its look-ahead
    // does not, so that what a test sees does not hang on the workers' pace. A run goes faster
    // than the screen shows frames, as the desktop's pauses pump once a frame, when only every
    // pauseEvery-th pause pumps.
    bool yieldsDue = true;
    bool waitYieldsDue = false;
    int pauseEvery = 1;

    bool ended = false;

    static QString settingKey(const QString &app, const QString &section, const QString &key);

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
    // Test code run at a pump acts as the user would.
    bool pumpedInput() override { return true; }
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
    // Shows in a box why the real shell failed, when its code does not say.
    int told(int code);

    int mPauses = 0;
    QString mWhy;
};

} // namespace host

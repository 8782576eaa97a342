// SPDX-License-Identifier: MIT
#include "platform/testing/ScriptedHost.h"

#include "platform/Shell.h"

using namespace Qt::StringLiterals;

namespace host {

// Takes the desktop's place while tests run: a call that matters to a test is recorded in a public
// list or counter, then answered from what the test queued or set beforehand. Queues are used up
// from the front, so a test fills them in the order the code will ask. With realShell set, shell
// calls are still recorded but go on to the real shell, and a reason for failure comes back
// through mWhy as a box.
QString ScriptedHost::settingKey(const QString &app, const QString &section, const QString &key)
{
    return app % u'/' % section % u'/' % key;
}

int ScriptedHost::messageBox(const QString &text, int flags, const QString &title)
{
    boxes.append({ text, flags, title.isEmpty() ? u"Trawlix"_s : title, QString() });
    if (!answers.isEmpty())
        return answers.takeFirst();
    switch (flags & 0xF) {
    case MB_YESNOCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    default:
        return IDOK;
    }
}

int ScriptedHost::messageBoxWithCheck(const QString &text, int flags, const QString &title,
                                      BoxCheck &check)
{
    const int answer = messageBox(text, flags, title);
    // messageBox has just appended this box with an empty check text, so last() is the right entry
    // only after that call.
    boxes.last().check = check.text;
    check.checked = !ticks.isEmpty() && ticks.takeFirst();
    return answer;
}

QString ScriptedHost::getSetting(const QString &app, const QString &section, const QString &key,
                                 const QString &defaultValue)
{
    return settings.value(settingKey(app, section, key), defaultValue);
}

void ScriptedHost::saveSetting(const QString &app, const QString &section, const QString &key,
                               const QString &value)
{
    settings.insert(settingKey(app, section, key), value);
    writes.append(settingKey(app, section, key) % u'=' % value);
}

std::optional<SettingsFailure> ScriptedHost::storeSetting(const QString &app,
                                                          const QString &section,
                                                          const QString &key, const QString &value)
{
    saveSetting(app, section, key, value);
    return settingsFailure;
}

void ScriptedHost::pumpEvents()
{
    ++pumps;
    if (onPump)
        onPump(pumps);
}

bool ScriptedHost::yieldDue()
{
    // The counter moves only while yieldsDue is set, since && stops early. With pauseEvery at 3,
    // pauses 3, 6 and 9 answer true; it must not be 0, as it divides.
    return yieldsDue && ++mPauses % pauseEvery == 0;
}

bool ScriptedHost::waitYieldDue()
{
    return waitYieldsDue;
}

int ScriptedHost::shellExecute(Window window, const QString &operation, const QByteArray &file,
                               const QByteArray &parameters, const QByteArray &directory,
                               int showCmd)
{
    shellCalls.append({ window, operation, file, parameters, directory, showCmd });
    if (realShell)
        return told(openWithShell(operation, file, parameters, directory, &mWhy));
    return shellResults.isEmpty() ? 42 : shellResults.takeFirst();
}

int ScriptedHost::startProgram(Window window, const QByteArray &program,
                               const QList<QByteArray> &arguments, const QByteArray &directory)
{
    programCalls.append({ window, program, arguments, directory });
    if (realShell)
        return told(host::startProgram(program, arguments, directory, &mWhy));
    return shellResults.isEmpty() ? 42 : shellResults.takeFirst();
}

int ScriptedHost::told(int code)
{
    // mWhy is emptied as it is read, so a later call does not show an old reason again. The box
    // uses up an answer like any other.
    if (!mWhy.isEmpty())
        messageBox(std::exchange(mWhy, QString()), MB_ICONERROR | MB_OK, QString());
    return code;
}

namespace {

int choose(OpenFileName &record, const std::optional<QString> &chosen)
{
    if (!chosen)
        return 0;
    // The path overlays the start of the buffer, followed by a NUL, and the characters beyond
    // stay. A 260-character buffer and a 10-character path give 10 + 1 + 249, again 260.
    const QString rest = record.lpstrFile.mid(chosen->size() + 1);
    record.lpstrFile = *chosen % QChar(0) % rest;
    return 1;
}

} // namespace

int ScriptedHost::getOpenFileName(OpenFileName &record)
{
    // Recorded before choose changes lpstrFile, so the list keeps the record as the caller passed
    // it.
    openFileCalls.append(record);
    return choose(record, chosenFile);
}

int ScriptedHost::getSaveFileName(OpenFileName &record)
{
    saveFileCalls.append(record);
    return choose(record, chosenSaveFile);
}

std::unique_ptr<FileAccess> ScriptedHost::files()
{
    return fileAccess();
}

void ScriptedHost::endProgram()
{
    ended = true;
}

} // namespace host

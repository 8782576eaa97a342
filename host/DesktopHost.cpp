/*
 * Gives the program its message boxes, stored settings, event pumping and exit through Qt. Message
 * box flags become Qt icons and buttons, and the clicked button is turned back into an ID code.
 * The settings calls keep no store open: each builds its own from the application name, so reads
 * and writes meet in the same place.
 */
#include "DesktopHost.h"

#include <QApplication>
#include <QMessageBox>
#include <QSettings>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace host {

namespace {

QMessageBox::Icon iconOf(int flags)
{
    // The icon is one number held in bits 4 to 6, so it is masked out and compared whole: 0x41 &
    // 0x70 is 0x40, which is 64, Information.
    switch (flags & 0x70) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case 64:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

int DesktopHost::messageBox(const QString &text, int flags, const QString &title)
{
    const bool yesNoCancel = (flags & 0xF) == MB_YESNOCANCEL;
    QMessageBox box(iconOf(flags), title.isEmpty() ? u"Trawlix"_s : title, text,
                    yesNoCancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                                : QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setDefaultButton(yesNoCancel ? QMessageBox::Yes : QMessageBox::Ok);
    // Escape or closing the window counts as this button, so it yields IDCANCEL with three buttons
    // and IDOK with one.
    box.setEscapeButton(yesNoCancel ? QMessageBox::Cancel : QMessageBox::Ok);
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    case QMessageBox::Ok:
        return IDOK;
    default:
        return yesNoCancel ? IDCANCEL : IDOK;
    }
}

QString DesktopHost::getSetting(const QString &app, const QString &section, const QString &key,
                                const QString &defaultValue)
{
    QSettings store(app, app);
    store.beginGroup(section);
    return store.value(key, defaultValue).toString();
}

void DesktopHost::saveSetting(const QString &app, const QString &section, const QString &key,
                              const QString &value)
{
    QSettings store(app, app);
    store.beginGroup(section);
    store.setValue(key, value);
    store.sync();
}

void DesktopHost::pumpEvents()
{
    QCoreApplication::processEvents();
}

void DesktopHost::endProgram()
{
    // Settings are written as they are saved; nothing else is pending.
    std::fflush(nullptr);
    // Ends the process without running destructors or exit handlers, which is why the stdio
    // buffers are flushed first.
    std::_Exit(0);
}

} // namespace host

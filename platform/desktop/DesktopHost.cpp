// SPDX-License-Identifier: MIT
#include "platform/desktop/DesktopHost.h"

#include "platform/Settings.h"
#include "platform/Shell.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <utility>

using namespace Qt::StringLiterals;

namespace host {

namespace {

QMessageBox::Icon iconOf(int flags)
{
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

// A search run yields after every file, far more often than a screen shows a frame, and each
// yield would repaint whatever changed (the status panel, the results list), which costs more
// than checking a small file. So inside a yield a window's paint that comes within a frame of
// the last one is put off, and asked for again at the next frame: the window always ends
// showing its latest state, and input is handled at every yield as before.
class FramePacer final : public QObject
{
public:
    static FramePacer &instance()
    {
        static auto *pacer = new FramePacer(QCoreApplication::instance());
        return *pacer;
    }

    void pump()
    {
        ++mDepth;
        mInput = false;
        QCoreApplication::processEvents();
        --mDepth;
    }
    bool input() const { return mInput; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (mDepth == 0)
            return false;
        if (mayBeInput(event->type()))
            mInput = true;
        // A list view lays out all its rows again after every insertion; during a run that
        // would cost the whole results list per match. Its timers wait for the next frame too,
        // and anything that needs the layout sooner runs it on the spot.
        if (event->type() == QEvent::Timer && qobject_cast<QAbstractItemView *>(watched)) {
            if (mLastLayout.isValid() && mLastLayout.elapsed() < kFrameMs)
                return true;
            mLastLayout.start();
            return false;
        }
        if (event->type() != QEvent::UpdateRequest || !watched->isWidgetType())
            return false;
        if (!mLastPaint.isValid() || mLastPaint.elapsed() >= kFrameMs) {
            mLastPaint.start();
            return false;
        }
        if (!mPutOff.contains(watched))
            mPutOff.append(watched);
        if (!mNextFrame.isActive())
            mNextFrame.start(int(kFrameMs - mLastPaint.elapsed()));
        return true;
    }

private:
    // What the user does reaches the program as these: the window system's input, and the
    // requests of assistive tools, which come over a socket.
    static bool mayBeInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::Drop:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::SockAct:
            return true;
        default:
            return false;
        }
    }

    explicit FramePacer(QObject *parent)
        : QObject(parent)
    {
        mNextFrame.setSingleShot(true);
        connect(&mNextFrame, &QTimer::timeout, this, [this] {
            for (const QPointer<QObject> &window : std::exchange(mPutOff, {}))
                if (window)
                    QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest),
                                                Qt::LowEventPriority);
        });
        parent->installEventFilter(this);
    }

    int mDepth = 0;
    bool mInput = false; // in the pump under way, or the last one
    QElapsedTimer mLastPaint;
    QElapsedTimer mLastLayout;
    QTimer mNextFrame;
    QList<QPointer<QObject>> mPutOff;
};

} // namespace

namespace {

int showBox(const QString &text, int flags, const QString &title, BoxCheck *check)
{
    const int kind = flags & 0xF;
    const bool asks = kind == MB_YESNOCANCEL || kind == MB_YESNO;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    if (asks)
        buttons = QMessageBox::Yes | QMessageBox::No
            | (kind == MB_YESNOCANCEL ? QMessageBox::Cancel : QMessageBox::NoButton);
    QMessageBox box(iconOf(flags), title.isEmpty() ? u"Trawlix"_s : title, text, buttons,
                    QApplication::activeWindow());
    // A file's path comes first: taken for markup, "<b>notes</b>.txt" would lose its text and
    // the box its line breaks.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(!asks                         ? QMessageBox::Ok
                             : (flags & MB_DEFBUTTON2) ? QMessageBox::No
                                                       : QMessageBox::Yes);
    // Closing the box is its last button.
    const QMessageBox::StandardButton closing = kind == MB_YESNOCANCEL ? QMessageBox::Cancel
        : kind == MB_YESNO                                             ? QMessageBox::No
                                                                       : QMessageBox::Ok;
    box.setEscapeButton(closing);
    if (check)
        box.setCheckBox(new QCheckBox(check->text, &box));
    box.exec();
    if (check)
        check->checked = box.checkBox()->isChecked();
    QMessageBox::StandardButton answer = box.standardButton(box.clickedButton());
    if (answer == QMessageBox::NoButton)
        answer = closing;
    switch (answer) {
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    case QMessageBox::Cancel:
        return IDCANCEL;
    default:
        return IDOK;
    }
}

} // namespace

int DesktopHost::messageBox(const QString &text, int flags, const QString &title)
{
    return showBox(text, flags, title, nullptr);
}

int DesktopHost::messageBoxWithCheck(const QString &text, int flags, const QString &title,
                                     BoxCheck &check)
{
    return showBox(text, flags, title, &check);
}

QString DesktopHost::getSetting(const QString &app, const QString &section, const QString &key,
                                const QString &defaultValue)
{
    return readSetting(app, section, key, defaultValue);
}

void DesktopHost::saveSetting(const QString &app, const QString &section, const QString &key,
                              const QString &value)
{
    const std::optional<SettingsFailure> failure = storeSetting(app, section, key, value);
    if (!failure || mToldSettingsFailure)
        return;
    // Once: the dialogs save several keys, and a store that fails fails for each of them.
    mToldSettingsFailure = true;
    messageBox(u"The settings could not be saved in\n\n"_s % failure->file % u"\n\n"_s
                   % failure->reason % u"\n\nWhat you chose stays in force until Trawlix ends."_s,
               MB_ICONWARNING | MB_OK, QString());
}

std::optional<SettingsFailure> DesktopHost::storeSetting(const QString &app, const QString &section,
                                                         const QString &key, const QString &value)
{
    return writeSetting(app, section, key, value);
}

int DesktopHost::shellExecute(Window, const QString &operation, const QByteArray &file,
                              const QByteArray &parameters, const QByteArray &directory, int)
{
    QString why;
    const int code = openWithShell(operation, file, parameters, directory, &why);
    if (!why.isEmpty())
        messageBox(why, MB_ICONERROR | MB_OK, QString());
    return code;
}

int DesktopHost::startProgram(Window, const QByteArray &program, const QList<QByteArray> &arguments,
                              const QByteArray &directory)
{
    QString why;
    const int code = host::startProgram(program, arguments, directory, &why);
    if (!why.isEmpty())
        messageBox(why, MB_ICONERROR | MB_OK, QString());
    return code;
}

void DesktopHost::pumpEvents()
{
    if (QCoreApplication::instance())
        FramePacer::instance().pump();
    mSinceEvents.start();
}

bool DesktopHost::yieldDue()
{
    return !mSinceEvents.isValid() || mSinceEvents.elapsed() >= kFrameMs;
}

bool DesktopHost::waitYieldDue()
{
    return yieldDue();
}

bool DesktopHost::pumpedInput()
{
    return !QCoreApplication::instance() || FramePacer::instance().input();
}

std::unique_ptr<FileAccess> DesktopHost::files()
{
    return localFiles();
}

void DesktopHost::endProgram()
{
    // Settings are written as they are saved; nothing else is pending.
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace host

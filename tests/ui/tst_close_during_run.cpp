// SPDX-License-Identifier: MIT
// Starts the built program on a display of its own, drives it from outside into a search run
// that has minutes of work left, closes its window and expects the program gone at once.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifdef TRAWLIX_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Every listed file is a hard link of one file of 8 MiB that the text read refuses (an end-of-file
// mark near its start), so each is then read in 1024 pieces with a yield after each.
constexpr int kLinks = 10000;
constexpr qint64 kFileSize = 8 * 1024 * 1024;

// How long the program may take to go once its window is closed: far below what is left of the
// run (tens of gigabytes to read), so a program that waited for the run would fail here.
constexpr int kExitWaitMs = 10000;

bool runTool(const QString &program, const QStringList &arguments, const QString &display,
             QByteArray *output = nullptr, int waitMs = 20000)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, display);
    tool.setProcessEnvironment(env);
    tool.start(program, arguments);
    if (!tool.waitForFinished(waitMs)) {
        tool.kill();
        tool.waitForFinished();
        return false;
    }
    if (output)
        *output = tool.readAllStandardOutput();
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

#ifdef TRAWLIX_HAVE_XCB
// What a window manager's close button sends.
bool requestClose(const QString &display, quint32 window)
{
    xcb_connection_t *connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const auto atom = [connection](const char *name) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, quint16(qstrlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    };
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Checked, so that the server has taken the request before we go.
    xcb_generic_error_t *error
        = xcb_request_check(connection,
                            xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                   reinterpret_cast<const char *>(&event)));
    const bool sent = error == nullptr;
    free(error);
    xcb_disconnect(connection);
    return sent;
}
#endif

// True when the process holds a file of dir open.
// By any of its threads: a worker may keep a table of open files of its own.
bool holdsFileIn(qint64 pid, const QString &dir)
{
    const QString tasks = u"/proc/"_s + QString::number(pid) + u"/task"_s;
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString fds = tasks + u'/' + task + u"/fd"_s;
        for (const QString &fd : QDir(fds).entryList(QDir::Files | QDir::System))
            if (QFile::symLinkTarget(fds + u'/' + fd).startsWith(dir + u'/'))
                return true;
    }
    return false;
}

} // namespace

class tst_close_during_run : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void closeDuringRun_data();
    void closeDuringRun();

private:
    QTemporaryDir mRoot;
    QString mFiles;
    QString mXdotool;
    QProcess mXvfb;
    QString mDisplay;
};

void tst_close_during_run::initTestCase()
{
    const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_s);
    mXdotool = QStandardPaths::findExecutable(u"xdotool"_s);
    if (xvfb.isEmpty() || mXdotool.isEmpty())
        QSKIP("needs Xvfb and xdotool");
    QVERIFY(QFile::exists(QCoreApplication::applicationDirPath() + u"/../trawlix"_s));
    QVERIFY(mRoot.isValid());

    // The display number is written to our end of the pipe once the server is ready.
    mXvfb.start(xvfb,
                { u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1024x768x24"_s, u"-nolisten"_s,
                  u"tcp"_s, u"-noreset"_s });
    QVERIFY2(mXvfb.waitForStarted(), "Xvfb did not start");
    QByteArray number;
    while (!number.contains('\n') && mXvfb.waitForReadyRead(20000))
        number += mXvfb.readAllStandardOutput();
    QVERIFY2(number.trimmed().toInt() > 0 || number.trimmed() == "0", "Xvfb gave no display");
    mDisplay = u':' + QString::fromLatin1(number.trimmed());

    mFiles = mRoot.path() + u"/files"_s;
    QVERIFY(QDir().mkpath(mFiles));
    QVERIFY(QDir().mkpath(mRoot.path() + u"/config/Trawlix"_s));
    QVERIFY(QDir().mkpath(mRoot.path() + u"/home"_s));
    QVERIFY(QDir().mkpath(mRoot.path() + u"/runtime"_s));
    QFile::setPermissions(mRoot.path() + u"/runtime"_s,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Read method Binary, so the files are read in pieces.
    QFile settings(mRoot.path() + u"/config/Trawlix/Trawlix.conf"_s);
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[Options]\nRead%20Method=1\n");
    settings.close();

    const QString original = mRoot.path() + u"/original.bin"_s;
    QFile file(original);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray bytes(kFileSize, 'x');
    bytes[100] = '\x1a';
    QCOMPARE(file.write(bytes), kFileSize);
    file.close();
    for (int i = 0; i < kLinks; ++i) {
        const QString link = mFiles + u"/big"_s + QString::number(i).rightJustified(5, u'0');
        QVERIFY2(
            ::link(QFile::encodeName(original).constData(), QFile::encodeName(link).constData())
                == 0,
            "cannot make hard links here");
    }
}

void tst_close_during_run::cleanupTestCase()
{
    if (mXvfb.state() != QProcess::NotRunning) {
        mXvfb.terminate();
        if (!mXvfb.waitForFinished(5000)) {
            mXvfb.kill();
            mXvfb.waitForFinished();
        }
    }
}

void tst_close_during_run::closeDuringRun_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("the window's close button") << u"close button"_s;
    QTest::newRow("the Exit button, Alt+X") << u"alt+x"_s;
    QTest::newRow("File Exit, Ctrl+X, then Yes") << u"ctrl+x"_s;
}

void tst_close_during_run::closeDuringRun()
{
    QFETCH(QString, how);
#ifndef TRAWLIX_HAVE_XCB
    if (how == u"close button"_s)
        QSKIP("needs the xcb library to send the close request");
#endif

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, mDisplay);
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    env.insert(u"HOME"_s, mRoot.path() + u"/home"_s);
    env.insert(u"XDG_CONFIG_HOME"_s, mRoot.path() + u"/config"_s);
    env.insert(u"XDG_RUNTIME_DIR"_s, mRoot.path() + u"/runtime"_s);
    program.setProcessEnvironment(env);
    // The file browser opens on the working directory.
    program.setWorkingDirectory(mFiles);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationDirPath() + u"/../trawlix"_s, {});
    QVERIFY(program.waitForStarted());
    const auto stop = qScopeGuard([&program] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    });

    QByteArray found;
    QVERIFY2(runTool(mXdotool,
                     { u"search"_s, u"--sync"_s, u"--onlyvisible"_s, u"--name"_s, u"^Trawlix$"_s },
                     mDisplay, &found),
             "the main window did not appear");
    const QString window = QString::fromLatin1(found.split('\n').value(0).trimmed());
    QVERIFY(!window.isEmpty());

    // Keyword; then through the browser to the file list, select all, "<" and Search.
    QVERIFY(runTool(mXdotool, { u"windowfocus"_s, u"--sync"_s, window }, mDisplay));
    QVERIFY(runTool(mXdotool, { u"type"_s, u"--delay"_s, u"10"_s, u"needle"_s }, mDisplay));
    QVERIFY(runTool(mXdotool,
                    { u"key"_s, u"--delay"_s, u"50"_s, u"Tab"_s, u"Tab"_s, u"Tab"_s, u"ctrl+a"_s,
                      u"Tab"_s, u"space"_s, u"alt+s"_s },
                    mDisplay));

    // The run is under way once a listed file is open.
    bool running = false;
    for (int tries = 0; tries < 600 && !running && program.state() == QProcess::Running; ++tries) {
        running = holdsFileIn(program.processId(), mFiles);
        if (!running)
            QTest::qWait(50);
    }
    QVERIFY2(running, "no search run started");

    if (how == u"close button"_s) {
#ifdef TRAWLIX_HAVE_XCB
        QVERIFY(requestClose(mDisplay, window.toUInt()));
#endif
    } else {
        QVERIFY(runTool(mXdotool, { u"key"_s, how }, mDisplay));
    }
    // File > Exit asks first during a run; Yes.
    if (how == u"ctrl+x"_s) {
        QString box;
        for (int tries = 0; tries < 200 && box.isEmpty(); ++tries) {
            QByteArray shown;
            runTool(mXdotool, { u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Trawlix$"_s },
                    mDisplay, &shown);
            for (const QByteArray &id : shown.split('\n'))
                if (!id.trimmed().isEmpty() && QString::fromLatin1(id.trimmed()) != window)
                    box = QString::fromLatin1(id.trimmed());
            if (box.isEmpty())
                QTest::qWait(50);
        }
        QVERIFY2(!box.isEmpty(), "no question was asked");
        QVERIFY(runTool(mXdotool, { u"windowfocus"_s, u"--sync"_s, box }, mDisplay));
        QVERIFY(runTool(mXdotool, { u"key"_s, u"y"_s }, mDisplay));
    }

    QVERIFY2(program.waitForFinished(kExitWaitMs), "the program went on after its window closed");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QTEST_GUILESS_MAIN(tst_close_during_run)
#include "tst_close_during_run.moc"

// SPDX-License-Identifier: MIT
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

// The built program started where it cannot open a window.
class tst_startup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noDisplaySaysSoInOneLine_data();
    void noDisplaySaysSoInOneLine();
};

void tst_startup::noDisplaySaysSoInOneLine_data()
{
    QTest::addColumn<QString>("platform"); // empty: none named
    QTest::addColumn<QString>("display"); // empty: none
    QTest::addColumn<QString>("line");

    QTest::newRow("X11, no display named")
        << u"xcb"_s << QString()
        << u"Trawlix: no display could be opened (platform \"xcb\", DISPLAY is not set)"_s;
    QTest::newRow("X11, a display nobody serves")
        << u"xcb"_s << u":4711"_s
        << u"Trawlix: no display could be opened (platform \"xcb\", DISPLAY=:4711)"_s;
    // With no platform named, the expected text leaves out the platform part and keeps only the
    // DISPLAY part.
    QTest::newRow("the toolkit's choice, no display named")
        << QString() << QString() << u"Trawlix: no display could be opened (DISPLAY is not set)"_s;
}

void tst_startup::noDisplaySaysSoInOneLine()
{
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, line);

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child starts from a copy of the test's own environment, so a developer's running desktop
    // would otherwise lend it a display and the program would not fail as expected.
    for (const QString &name : { u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s })
        environment.remove(name);
    if (!platform.isEmpty())
        environment.insert(u"QT_QPA_PLATFORM"_s, platform);
    if (!display.isEmpty())
        environment.insert(u"DISPLAY"_s, display);
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TRAWLIX_EXECUTABLE), QStringList { u"-k"_s, u"main"_s });
    // False after 60 seconds, and also when the program could not be started at all.
    QVERIFY(program.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    // Checked before the exit code, which means nothing after a crash; an abort inside the toolkit
    // fails here.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    // Compares the whole of standard error, so one extra toolkit warning before or after the line
    // fails the row.
    QCOMPARE(err, line + u'\n');
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
}

// Creates no application object, so the test itself needs no display; waitForFinished() works
// without an event loop.
QTEST_APPLESS_MAIN(tst_startup)
#include "tst_startup.moc"

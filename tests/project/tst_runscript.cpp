// SPDX-License-Identifier: MIT
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Runs a copy of scripts/run inside a scratch checkout and checks which programs it calls, in what
// order, from which folder and with what arguments. writeScript makes the stubs that stand in for
// those programs; they append to one shared log, so the order of its lines is the order of the
// calls. The data method supplies folder, command and arguments, and the test method runs once for
// each row with a fresh scratch folder, then compares the log with the four calls it expects.
bool writeScript(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size()
        && file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

} // namespace

// scripts/run, started from a folder of the user's: the checkout's own script, with the setup,
// CMake and the built program stood in for by stubs that say what they were given and where.
class tst_runscript : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsTheProgramWhereTheCommandWasTyped_data();
    void startsTheProgramWhereTheCommandWasTyped();
};

void tst_runscript::startsTheProgramWhereTheCommandWasTyped_data()
{
    QTest::addColumn<QString>("typedIn"); // below the scratch folder
    QTest::addColumn<QString>("script"); // scripts/run as typed there
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("a relative argument")
        << u"home/docs"_s << u"../../checkout/scripts/run"_s << QStringList { u"notes"_s };
    QTest::newRow("no argument") << u"home"_s << u"../checkout/scripts/run"_s << QStringList();
    QTest::newRow("from inside the checkout")
        << u"checkout/scripts"_s << u"./run"_s << QStringList { u"../README.md"_s, u"-k"_s };
    QTest::newRow("an argument with spaces")
        << u"home"_s << u"../checkout/scripts/run"_s << QStringList { u"a b/c d"_s };
}

void tst_runscript::startsTheProgramWhereTheCommandWasTyped()
{
    QFETCH(QString, typedIn);
    QFETCH(QString, script);
    QFETCH(QStringList, arguments);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    // Links in the temporary path are resolved here, because the folders in the log are compared
    // as text with paths built from root.
    const QString root = QDir(scratch.path()).canonicalPath();
    const QString checkout = root + u"/checkout"_s;
    for (const QString &folder : { u"/checkout/scripts"_s, u"/home/docs"_s, u"/bin"_s, u"/stub"_s })
        QVERIFY(QDir().mkpath(root + folder));
    QVERIFY(QFile::copy(QStringLiteral(TRAWLIX_SOURCE_DIR "/scripts/run"),
                        checkout + u"/scripts/run"_s));
    QVERIFY(QFile::setPermissions(checkout + u"/scripts/run"_s,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString log = root + u"/log"_s;
    // Each stub writes one line: its name, where it ran and its arguments, parted by "|".
    const QByteArray record = "#!/bin/bash\n{ printf '%s|%s' \"$(basename \"$0\")\" \"$PWD\"; "
                              "for a in \"$@\"; do printf '|%s' \"$a\"; done; echo; } >>'"
        + log.toUtf8() + "'\n";
    QVERIFY(writeScript(checkout + u"/scripts/setup"_s, record));
    // Kept outside the build folder: the cmake stub copies it there on --build, so without that
    // step there is no program to start.
    QVERIFY(writeScript(root + u"/stub/trawlix"_s, record));
    // CMake's build step makes the program.
    QVERIFY(writeScript(root + u"/bin/cmake"_s,
                        record + "[ \"$1\" != --build ] || { mkdir -p \"$2\" && cp '"
                            + root.toUtf8() + "/stub/trawlix' \"$2/\"; }\n"));

    QProcess run;
    run.setWorkingDirectory(root + u'/' + typedIn);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // PATH is searched from the left, so the stub cmake is found before an installed one, while
    // basename, mkdir and cp still come from the rest.
    environment.insert(u"PATH"_s, root + u"/bin:"_s + environment.value(u"PATH"_s));
    run.setProcessEnvironment(environment);
    // After bash -c and its command string, the next word becomes $0 and the others $@, so "a b/c
    // d" stays one argument.
    run.start(u"/bin/bash"_s, QStringList { u"-c"_s, u"exec \"$0\" \"$@\""_s, script } + arguments);
    QVERIFY(run.waitForFinished(30000));
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
             run.readAllStandardError().constData());

    QFile written(log);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QStringList calls;
    for (const QByteArray &line : written.readAll().split('\n')) {
        if (!line.isEmpty())
            calls.append(QString::fromUtf8(line));
    }
    const QString where = root + u'/' + typedIn;
    const QString build = checkout + u"/build-release"_s;
    // Checked first, since the lines below index calls up to 3.
    QCOMPARE(calls.size(), 4);
    QVERIFY2(calls[0].startsWith(u"setup|"_s) && calls[0].endsWith(u"|run"_s),
             qPrintable(calls[0]));
    // Fields count from 0, so 0 to 3 are the name, the folder, -S and the checkout. Anything after
    // field 5 is not compared.
    QCOMPARE(calls[1].section(u'|', 0, 3), u"cmake|"_s + where + u"|-S|"_s + checkout);
    QCOMPARE(calls[1].section(u'|', 4, 5), u"-B|"_s + build);
    QCOMPARE(calls[2], u"cmake|"_s + where + u"|--build|"_s + build);
    // The program runs where the command was typed, with the arguments as they were typed.
    QStringList program { u"trawlix"_s, where };
    program += arguments;
    QCOMPARE(calls[3], program.join(u'|'));
}

QTEST_APPLESS_MAIN(tst_runscript)
#include "tst_runscript.moc"

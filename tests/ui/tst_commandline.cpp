// SPDX-License-Identifier: MIT
#include "common/codeCommon.h"
#include "tests/support/FileTree.h"
#include "tests/support/ListRows.h"
#include "tests/support/MatchFlags.h"
#include "tests/support/WindowFixture.h"
#include "ui/controls/Fonts.h"
#include "ui/main/Browser.h"
#include "ui/main/CommandLine.h"
#include "ui/main/frmMain.h"

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// What one run of the program left behind: how it ended and what it wrote to each stream.
struct Ran
{
    // The exit code, or -1 when the program did not start or did not end in time, or -2 when it
    // crashed. The negative values can't be mistaken for the 0 and 1 that the tests expect.
    int status;
    QString out;
    QString err;
};

// The built program with these arguments, with no display to connect to unless a platform is
// named.
Ran runProgram(const QStringList &arguments, const QString &platform = QString())
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Taken out of the inherited environment so that the result does not depend on whether the
    // tests run inside a desktop session or with a platform already chosen.
    for (const QString &name : { u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s })
        environment.remove(name);
    if (!platform.isEmpty())
        environment.insert(u"QT_QPA_PLATFORM"_s, platform);
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TRAWLIX_EXECUTABLE), arguments);
    // False also when the program could not be started. After a timeout it is killed and waited
    // for, so that no process outlives the test.
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished();
        return { -1, QString(), u"did not end"_s };
    }
    // An exit code means something only after a normal exit, so a crash gets a value of its own.
    return { program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2,
             QString::fromLocal8Bit(program.readAllStandardOutput()),
             QString::fromLocal8Bit(program.readAllStandardError()) };
}

// Calls the parser in this process with arguments laid out as main receives them. The list is
// taken by value because the parser gets writable pointers, and the bytes they point to must last
// until the call returns.
CommandLine readArguments(QList<QByteArray> arguments)
{
    std::vector<char *> argv;
    // By reference, so that each pointer leads into the list itself. A copy made for each turn of
    // the loop would be gone before the parser reads it.
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    // As in main, a null pointer follows the last argument and is not part of the count passed
    // below.
    argv.push_back(nullptr);
    return readCommandLine(int(arguments.size()), argv.data());
}

} // namespace

// What the program is started with: the options it answers, the keyword, files and folders.
class tst_commandline : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void helpAndVersionNeedNoDisplay_data();
    void helpAndVersionNeedNoDisplay();
    void badOptionsGetTheUsageWithoutDisplay_data();
    void badOptionsGetTheUsageWithoutDisplay();
    void toolkitOptionReachesTheToolkit();
    void arguments_data();
    void arguments();
    void toolkitOptionsSetAside_data();
    void toolkitOptionsSetAside();
    void matchOptions_data();
    void matchOptions();
    void startFillsKeywordAndList();
    void startWithBadPathsTellsOnce();
};

void tst_commandline::initTestCase()
{
    registerFontSubstitutes();
}

void tst_commandline::helpAndVersionNeedNoDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The beginning of the output and a text somewhere in it are separate columns, so several rows
    // can look for different options in the same help.
    QTest::addColumn<QString>("starts");
    QTest::addColumn<QString>("holds");
    // The version row uses this whole line for both columns, so name, number and line end must all
    // be there.
    const QString version = u"Trawlix "_s % codeCommon::GetVersion() % u'\n';
    QTest::newRow("--help") << QStringList { u"--help"_s } << u"Usage: "_s
                            << u"-k, --keyword <TEXT>"_s;
    QTest::newRow("--help names the match options")
        << QStringList { u"--help"_s } << u"Usage: "_s << u"-L, --files-without-match"_s;
    QTest::newRow("--help names looking inside")
        << QStringList { u"--help"_s } << u"Usage: "_s << u"-z, --inside"_s;
    // A path before the option does not end the options: the help is still given.
    QTest::newRow("-h, after a path")
        << QStringList { u"/tmp"_s, u"-h"_s } << u"Usage: "_s << u"[PATH...]"_s;
    QTest::newRow("--version") << QStringList { u"--version"_s } << version << version;
    QTest::newRow("-v") << QStringList { u"-v"_s } << version << version;
}

void tst_commandline::helpAndVersionNeedNoDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, starts);
    QFETCH(QString, holds);
    // No platform is passed, so neither a display nor a Qt platform is set in the environment.
    // Status 0 then shows that the answer comes before anything needs a window.
    const Ran ran = runProgram(arguments);
    QCOMPARE(ran.status, 0);
    QVERIFY2(ran.out.startsWith(starts), qPrintable(ran.out));
    QVERIFY2(ran.out.contains(holds), qPrintable(ran.out));
}

void tst_commandline::badOptionsGetTheUsageWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Empty leaves the program without a display. With "offscreen" a window could be opened, and
    // the outcome must still be the usage and not a window.
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown, no display")
        << QStringList { u"--bogus"_s, u"/tmp"_s } << QString() << u"Unknown option 'bogus'."_s;
    QTest::newRow("unknown, offscreen") << QStringList { u"--bogus"_s, u"/tmp"_s } << u"offscreen"_s
                                        << u"Unknown option 'bogus'."_s;
    // Everything after -k in the same argument is its value. Were "needle" read as single letters,
    // they would be reported along with bogus.
    QTest::newRow("a keyword written together, then an unknown option")
        << QStringList { u"-kneedle"_s, u"--bogus"_s } << QString() << u"Unknown option 'bogus'."_s;
    QTest::newRow("no keyword after -k")
        << QStringList { u"-k"_s } << QString() << u"Missing value after '-k'."_s;
    // A single dash with several letters is read as one option for each letter, so three names are
    // reported and not one.
    QTest::newRow("letters run together that are no option")
        << QStringList { u"-xyq"_s } << QString() << u"Unknown options: x, y, q."_s;
}

void tst_commandline::badOptionsGetTheUsageWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, platform);
    QFETCH(QString, message);
    const Ran ran = runProgram(arguments, platform);
    QCOMPARE(ran.status, 1);
    // The message comes first, then an empty line and the usage, all on standard error. Standard
    // output must stay empty, so a script that reads it never takes the usage for a result.
    QVERIFY2(ran.err.contains(u"Trawlix: "_s % message % u"\n\nUsage: "_s), qPrintable(ran.err));
    QVERIFY2(ran.err.contains(u"-k, --keyword <TEXT>"_s), qPrintable(ran.err));
    QVERIFY(ran.out.isEmpty());
}

// The toolkit, not the program, answers its own options: here with its message for a platform
// it does not have.
void tst_commandline::toolkitOptionReachesTheToolkit()
{
    // The platform is named on the command line and not through the environment, so the name can
    // come back in a message only if the option was handed on to Qt.
    const Ran ran = runProgram(
        { u"-platform"_s, u"trawlix-no-such-platform"_s, u"-style"_s, u"Fusion"_s, u"-kneedle"_s });
    // The toolkit finds no such platform: no display, which the program says with status 1.
    QCOMPARE(ran.status, 1);
    QVERIFY2(ran.err.contains(u"\"trawlix-no-such-platform\""_s), qPrintable(ran.err));
    // Shows that the program's own parser did not take the toolkit's options for mistakes of the
    // user.
    QVERIFY2(!ran.err.contains(u"Unknown option"_s), qPrintable(ran.err));
}

void tst_commandline::matchOptions_data()
{
    QTest::addColumn<QList<QByteArray>>("arguments");
    // The expected options by their short letters, turned into flags by matchFlags. An empty
    // string stands for no option set.
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QList<QByteArray>>("paths");

    using Bytes = QList<QByteArray>;
    QTest::newRow("none") << Bytes { "trawlix", "-k", "x", "a" } << QString() << u"x"_s
                          << Bytes { "a" };
    QTest::newRow("each, short") << Bytes {
        "trawlix", "-s", "-w", "-E", "-L", "-z", "-k", "x", "a"
    } << u"swELz"_s << u"x"_s << Bytes { "a" };
    QTest::newRow("each, long") << Bytes {
        "trawlix", "--case-sensitive", "--word", "--regex", "--files-without-match", "--inside", "a"
    } << u"swELz"_s << QString() << Bytes { "a" };
    // The letters are read from left to right until k, which takes the rest as its value: w and E
    // are set and the keyword is "ma.n".
    QTest::newRow("run together, with the keyword")
        << Bytes { "trawlix", "-wEkma.n", "a" } << u"wE"_s << u"ma.n"_s << Bytes { "a" };
    QTest::newRow("inside, run together")
        << Bytes { "trawlix", "-zs", "a" } << u"sz"_s << QString() << Bytes { "a" };
    QTest::newRow("after the paths")
        << Bytes { "trawlix", "a", "-w" } << u"w"_s << QString() << Bytes { "a" };
    // The argument after -k is its value whatever it looks like, so the word option stays off.
    QTest::newRow("a keyword that looks like one")
        << Bytes { "trawlix", "-k", "-w", "a" } << QString() << u"-w"_s << Bytes { "a" };
    // Two dashes end the options, so -L becomes a path and sets no flag.
    QTest::newRow("after --, a path")
        << Bytes { "trawlix", "--", "-L" } << QString() << QString() << Bytes { "-L" };
}

// The options of grep and ripgrep, for this start: read from the arguments, and given to the
// window, which writes no setting for them.
void tst_commandline::matchOptions()
{
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QString, flags);
    QFETCH(QString, keyword);
    QFETCH(QList<QByteArray>, paths);
    const StartRequest request = readArguments(arguments).request;
    QCOMPARE(request.match, testsupport::matchFlags(flags));
    // A missing keyword and an empty one look alike here. The table of arguments() tells them
    // apart with a column of its own.
    QCOMPARE(request.keyword.value_or(QString()), keyword);
    QCOMPARE(request.paths, paths);

    WindowFixture f;
    f.win->MatchForThisStart(request.match);
    QCOMPARE(codeMain::gMatch, testsupport::matchFlags(flags));
    QVERIFY(f.host.writes.isEmpty());
}

void tst_commandline::arguments_data()
{
    QTest::addColumn<QList<QByteArray>>("arguments");
    // Kept apart from the text because "-k" with an empty value is a keyword that was given, while
    // a start without -k has none.
    QTest::addColumn<bool>("hasKeyword");
    QTest::addColumn<QString>("keyword");
    // Bytes and not QString, since a file name on Linux need not be valid in any encoding and a
    // trip through QString could change it.
    QTest::addColumn<QList<QByteArray>>("paths");

    using Bytes = QList<QByteArray>;
    QTest::newRow("nothing") << Bytes { "trawlix" } << false << QString() << Bytes {};
    QTest::newRow("a keyword and paths") << Bytes { "trawlix", "-k", "main", "a", "b/c" } << true
                                         << u"main"_s << Bytes { "a", "b/c" };
    QTest::newRow("the keyword between paths, long form")
        << Bytes { "trawlix", "a", "--keyword=two words", "b" } << true << u"two words"_s
        << Bytes { "a", "b" };
    QTest::newRow("an empty keyword")
        << Bytes { "trawlix", "-k", "" } << true << QString() << Bytes {};
    QTest::newRow("paths that are not UTF-8 keep their bytes")
        << Bytes { "trawlix", "\xff\xfe", "ok", "caf\xe9/x" } << false << QString()
        << Bytes { "\xff\xfe", "ok", "caf\xe9/x" };
    QTest::newRow("after --, a name that starts with a dash")
        << Bytes { "trawlix", "--", "-k" } << false << QString() << Bytes { "-k" };
    QTest::newRow("a keyword written together")
        << Bytes { "trawlix", "-kmain", "a" } << true << u"main"_s << Bytes { "a" };
    // Both values would mean something else on their own: -style belongs to the toolkit and --
    // ends the options. After a keyword option each is plain text, and the later keyword replaces
    // the earlier one.
    QTest::newRow("a keyword that starts with a dash")
        << Bytes { "trawlix", "-k", "-style", "--keyword", "--" } << true << u"--"_s << Bytes {};
    // The byte E9 alone is not valid UTF-8, so in a keyword it becomes the replacement character.
    // In the next row the same bytes also stand as a path and must come through unchanged. The
    // rows after it repeat this for the other ways to write a keyword.
    const QString replaced = u"caf\uFFFD"_s;
    QTest::newRow("a keyword that is not UTF-8") << Bytes { "trawlix", "-k", "caf\xe9", "caf\xe9" }
                                                 << true << replaced << Bytes { "caf\xe9" };
    QTest::newRow("a keyword that is not UTF-8, long form")
        << Bytes { "trawlix", "--keyword=caf\xe9" } << true << replaced << Bytes {};
    QTest::newRow("a keyword that is not UTF-8, long form apart")
        << Bytes { "trawlix", "--keyword", "caf\xe9" } << true << replaced << Bytes {};
    QTest::newRow("a keyword that is not UTF-8, written together")
        << Bytes { "trawlix", "-kcaf\xe9" } << true << replaced << Bytes {};
    // The literal is split because \x takes every hex digit that follows, so the 1 would otherwise
    // become part of the escape. The name is the control byte 01 and the digit 1, and it must come
    // back byte for byte.
    QTest::newRow("a name that looks like the stand-in") << Bytes { "trawlix",
                                                                    "\x01"
                                                                    "1" }
                                                         << false << QString()
                                                         << Bytes { "\x01"
                                                                    "1" };
}

void tst_commandline::arguments()
{
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(bool, hasKeyword);
    QFETCH(QString, keyword);
    QFETCH(QList<QByteArray>, paths);
    const StartRequest request = readArguments(arguments).request;
    // Looks at whether a keyword is present before its text, as value_or below would hide the
    // difference between none and an empty one.
    QCOMPARE(request.keyword.has_value(), hasKeyword);
    QCOMPARE(request.keyword.value_or(QString()), keyword);
    QCOMPARE(request.paths, paths);
}

void tst_commandline::toolkitOptionsSetAside_data()
{
    using Bytes = QList<QByteArray>;
    QTest::addColumn<Bytes>("arguments");
    // Laid out like an argument list of its own: the program name first, then the toolkit's
    // options with their values in the order given.
    QTest::addColumn<Bytes>("toolkit");
    QTest::addColumn<Bytes>("paths");
    QTest::newRow("none") << Bytes { "trawlix", "a" } << Bytes { "trawlix" } << Bytes { "a" };
    // Options with a value in the next argument, such as -platform and -geometry, must take it
    // along, or "offscreen" and "10x10" would end up among the paths. A value after an equals sign
    // needs no second argument, and -reverse has none, so c stays a path.
    QTest::newRow("with their values, between paths")
        << Bytes { "trawlix",   "a",       "-platform", "offscreen",         "-style=fusion",
                   "b",         "--style", "Fusion",    "-display",          ":1",
                   "-geometry", "10x10",   "-reverse",  "-stylesheet=x.qss", "c" }
        << Bytes { "trawlix",   "-platform", "offscreen", "-style=fusion",
                   "--style",   "Fusion",    "-display",  ":1",
                   "-geometry", "10x10",     "-reverse",  "-stylesheet=x.qss" }
        << Bytes { "a", "b", "c" };
    // The two dashes themselves appear in neither list. What follows them is a path even where it
    // spells a toolkit option.
    QTest::newRow("after --, paths")
        << Bytes { "trawlix", "-reverse", "--", "-platform", "x" }
        << Bytes { "trawlix", "-reverse" } << Bytes { "-platform", "x" };
    // The value of -k is settled before toolkit options are looked for, so -reverse does not reach
    // the toolkit.
    QTest::newRow("the keyword's value is the keyword")
        << Bytes { "trawlix", "-k", "-reverse" } << Bytes { "trawlix" } << Bytes {};
}

void tst_commandline::toolkitOptionsSetAside()
{
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QList<QByteArray>, toolkit);
    QFETCH(QList<QByteArray>, paths);
    const CommandLine read = readArguments(arguments);
    QCOMPARE(read.toolkit, toolkit);
    QCOMPARE(read.request.paths, paths);
}

void tst_commandline::startFillsKeywordAndList()
{
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    // Builds the files under the temporary folder. A name that ends in a slash makes a folder, and
    // it stands before the file inside it.
    const Tree made(root, { "one.txt", "sub/", "sub/two.txt" });
    QVERIFY(made.ok());
    WindowFixture window;
    // The folder is given before the file. It is replaced in the list by the file in it, and the
    // rows checked below keep the order of the arguments, not that of the names.
    window.win->StartWith(u"needle"_s, { root + "/sub", root + "/one.txt" });
    QCOMPARE(window.win->txtKeyword->text(), u"needle"_s);
    QCOMPARE(window.win->lFiles->count(), 2);
    QCOMPARE(window.win->lFiles->rowPath(0), root + "/sub/two.txt");
    QCOMPARE(window.win->lFiles->rowPath(1), root + "/one.txt");
    // With a keyword and two files in place the user can press Search at once.
    QVERIFY(window.win->btnSearch->isEnabled());
    QVERIFY(window.host.boxes.isEmpty());
}

void tst_commandline::startWithBadPathsTellsOnce()
{
    WindowFixture window;
    // No keyword is given, which must leave the box empty, and the one path leads nowhere. It adds
    // no row to the list and is reported in a box that shows the path.
    window.win->StartWith(std::nullopt, { "/no/such/file" });
    QVERIFY(window.win->txtKeyword->text().isEmpty());
    QCOMPARE(window.win->lFiles->count(), 0);
    QCOMPARE(window.host.boxes.size(), 1);
    QCOMPARE(window.host.boxes[0].text, u"There is no file or folder at\n\n/no/such/file"_s);
    QCOMPARE(window.host.boxes[0].title, u"Trawlix"_s);
    QCOMPARE(window.host.boxes[0].flags, host::MB_ICONWARNING | host::MB_OK);
}

// The tests that build a window need an application object, which this main creates before it runs
// the slots.
QTEST_MAIN(tst_commandline)
#include "tst_commandline.moc"

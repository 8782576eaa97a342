// SPDX-License-Identifier: MIT
#include "core/ShellError.h"
#include "core/codeMain.h"
#include "platform/testing/ScriptedHost.h"
#include "tests/support/ListRows.h"
#include "ui/controls/Fonts.h"
#include "ui/main/frmMain.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Boxes come from the scripted host, shell opens from the desktop: the real processes start
// and their failures are shown as the user would see them.
struct DesktopShellHost
{
    // Set while the struct is built, so a test that installs scripted afterwards already has the
    // real shell behind ShellExecuteA, while message boxes still land in scripted.boxes.
    DesktopShellHost() { scripted.realShell = true; }
    host::ScriptedHost scripted;
};

// Gives the file exactly owner read and write (0600), or 0700 with executable set, whatever the
// umask is. Returns false if the file cannot be opened or its permissions cannot be set.
bool writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    // Closed before the permissions are set and before anyone runs it: Linux refuses to execute a
    // file that is still open for writing.
    file.close();
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        permissions |= QFile::ExeOwner;
    return file.setPermissions(permissions);
}

// A program that writes its working directory and its arguments, one per line between
// brackets, to record; the record appears whole or not at all.
QByteArray recorderScript(const QString &record)
{
    // The path is pasted between single quotes in the shell script, so record must not contain a
    // single quote.
    const QByteArray target = QFile::encodeName(record);
    // The output goes to a .part file beside the record and is then renamed, which is one step
    // within a directory. Tests can therefore read the record as soon as it exists. Started in
    // /tmp/w with the arguments -e and "a b", the script leaves three lines: /tmp/w, [-e] and [a
    // b].
    return "#!/bin/sh\n"
           "{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '"
        + target + ".part'\nmv '" + target + ".part' '" + target + "'\n";
}

QStringList readRecord(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Children of this process that have ended and not been waited for.
int zombieChildren()
{
    int zombies = 0;
    const QString self = QString::number(getpid());
    // Walks every directory in /proc, not just the processes; those without a readable stat file
    // drop out below.
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(u"/proc/"_s % entry % u"/stat"_s);
        // A process may end and vanish between the listing and this open, which is no error here.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // The last closing bracket ends the name, whatever the name holds. From "4711 (my (ed)) Z
        // 4700 1" the +2 steps over the bracket and the space, leaving "Z 4700 1": fields[0] is
        // the state Z and fields[1] the parent 4700.
        const QString line = QString::fromLatin1(stat.readAll());
        // pid (name) state ppid ...; the name may hold spaces and brackets.
        const QStringList fields = line.mid(line.lastIndexOf(u')') + 2).split(u' ');
        if (fields.size() > 1 && fields[0] == u"Z"_s && fields[1] == self)
            ++zombies;
    }
    return zombies;
}

// Sets environment variables for one test and puts the old values back.
class EnvironmentGuard
{
public:
    // The old value is noted before the change. Only the pointer to name is kept, so it must
    // outlive the guard; the callers pass string literals.
    void set(const char *name, const QByteArray &value)
    {
        mSaved.append({ name, qEnvironmentVariableIsSet(name), qgetenv(name) });
        qputenv(name, value);
    }
    // Noted even if the variable was not set to begin with, so the guard ends by leaving it unset
    // again.
    void unset(const char *name)
    {
        mSaved.append({ name, qEnvironmentVariableIsSet(name), qgetenv(name) });
        qunsetenv(name);
    }
    ~EnvironmentGuard()
    {
        // Undone from the newest change to the oldest, so a variable changed twice ends with its
        // first value. For A, then B, then C the list holds A and B; B is put back first, then A.
        for (auto it = mSaved.crbegin(); it != mSaved.crend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    struct Saved
    {
        const char *name;
        // Tells a variable that was unset from one that was set to an empty value; qgetenv returns
        // an empty array for both.
        bool wasSet;
        QByteArray value;
    };
    QList<Saved> mSaved;
};

// A desktop of our own: no application registered for anything unless the test adds it.
struct FakeDesktop
{
    // Declared before environment, so it is destroyed after it: the variables point back to the
    // real desktop before the folder they named is deleted.
    QTemporaryDir root;
    EnvironmentGuard environment;

    // The MIME database has to be located first. QStandardPaths reads the XDG variables, and once
    // they point into root the real database would no longer be found.
    FakeDesktop()
    {
        // File types come from the shared MIME database, which stays in sight.
        const QString mime = QStandardPaths::locate(QStandardPaths::GenericDataLocation, u"mime"_s,
                                                    QStandardPaths::LocateDirectory);
        // data and config stand for the user's own folders, where registerHandler writes; system
        // stands for the machine-wide ones and holds at most the link to the MIME database.
        QDir(root.path()).mkpath(u"data/applications"_s);
        QDir(root.path()).mkpath(u"config"_s);
        QDir(root.path()).mkpath(u"system"_s);
        // With the link in place, the lookup through XDG_DATA_DIRS finds the real type database
        // but none of the applications installed next to it.
        if (!mime.isEmpty())
            QFile::link(mime, root.filePath(u"system/mime"_s));
        environment.set("XDG_DATA_HOME", QFile::encodeName(root.filePath(u"data"_s)));
        environment.set("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(u"config"_s)));
        environment.set("XDG_DATA_DIRS", QFile::encodeName(root.filePath(u"system"_s)));
        // The machine's own mimeapps.list must stay out of sight as well, or its defaults would
        // supply handlers that a test expects to be absent.
        environment.set("XDG_CONFIG_DIRS", QFile::encodeName(root.filePath(u"system"_s)));
        // xdg-open can fall back on the browser named here, which would open something where a
        // test expects that nothing can.
        environment.unset("BROWSER");
        // The generic opener, whatever desktop the tests run on.
        environment.unset("XDG_CURRENT_DESKTOP");
        // xdg-open also recognises a desktop by variables such as these and would then hand the
        // work to that desktop's own tool.
        environment.unset("DESKTOP_SESSION");
        environment.unset("KDE_FULL_SESSION");
        environment.unset("GNOME_DESKTOP_SESSION_ID");
    }

    // Registers a handler for the type that runs program with the opened file or address.
    bool registerHandler(const QString &mimeType, const QString &program)
    {
        // Counted up for each call, so several handlers in one desktop get files of their own:
        // trawlix-test-1.desktop, trawlix-test-2.desktop and so on.
        const QString desktopFile
            = u"trawlix-test-"_s % QString::number(++mHandlers) % u".desktop"_s;
        // The program goes into Exec without quotes, so its path must hold no spaces or other
        // characters reserved there. %u stands for the one file or address being opened.
        const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Test handler\nExec="
            + QFile::encodeName(program) + " %u\nMimeType=" + mimeType.toUtf8() + ";\n";
        if (!writeFile(root.filePath(u"data/applications/"_s % desktopFile), entry))
            return false;
        QFile list(root.filePath(u"config/mimeapps.list"_s));
        // Asked before the file is opened, because opening for appending creates it. The section
        // heading is thus written once, and later calls only add lines below it.
        const bool fresh = !list.exists();
        if (!list.open(QIODevice::Append))
            return false;
        if (fresh)
            list.write("[Default Applications]\n");
        // One line per type, such as text/plain=trawlix-test-1.desktop. The entry's MimeType says
        // what the program can open; this line makes it the default.
        list.write(mimeType.toUtf8() + '=' + desktopFile.toUtf8() + '\n');
        return true;
    }

private:
    int mHandlers = 0;
};

} // namespace

// The tests call ShellExecuteA directly where its return code matters, and go through the main
// window's edit button where the user's box or the chosen result matters. Each builds its own
// files and host, but the settings in codeMain are global to the process and are reset between
// tests.
class tst_shell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void showShellError_data();
    void showShellError();
    void everyCodeHasItsText();

    void editorGetsOneArgument_data();
    void editorGetsOneArgument();
    void programFailures_data();
    void programFailures();
    void missingEditorIsReported();
    void editorIsWaitedFor();
    void terminalEditorsStartInATerminal_data();
    void terminalEditorsStartInATerminal();
    void noTerminalIsTold();
    void anEditorThatEndsAtOnceIsTold_data();
    void anEditorThatEndsAtOnceIsTold();

    void documentMissing();
    void withoutHandler_data();
    void withoutHandler();
    void documentTypeNeedsNoTypeTool_data();
    void documentTypeNeedsNoTypeTool();
    void documentKnownByAnotherName_data();
    void documentKnownByAnotherName();
    void perlScriptThroughOpener();
    void openerFailuresAreReported_data();
    void openerFailuresAreReported();
    void resultOpensByItsBytes();
    void throughOpener_data();
    void throughOpener();
    void otherVerbsFindNothing();
};

void tst_shell::initTestCase()
{
    // Done once, before any test builds a window that would pick its fonts.
    registerFontSubstitutes();
}

void tst_shell::cleanup()
{
    // Runs after every test and every data row, also after a failed check has left the test early,
    // so an editor type or path set by one cannot reach the next.
    codeMain::resetState();
}

void tst_shell::showShellError_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text"); // null: no box

    // This row and the next two fix the border: 32 and everything above it count as success, while
    // 31 is the highest code that brings up a box.
    QTest::newRow("success 42") << 42 << QString();
    QTest::newRow("32 is a success") << 32 << QString();
    QTest::newRow("largest") << INT_MAX << QString();
    QTest::newRow("no application 31")
        << 31 << u"Error 31:\n\nNo application found for this file..."_s;
    // The text's own trailing space stays in front of the dots: "task " and "..." make "task ...".
    QTest::newRow("6 keeps its trailing space")
        << 6 << u"Error 6:\n\nSeparate data segments are required for each task ..."_s;
    QTest::newRow("12 keeps its trailing space")
        << 12 << u"Error 12:\n\nProgram file requires a different operating System ..."_s;
    // A failure without a text still gets its box: the number, an empty text and the dots.
    QTest::newRow("26 has no text") << 26 << u"Error 26:\n\n..."_s;
    QTest::newRow("negative") << -1 << u"Error -1:\n\n..."_s;
    QTest::newRow("lowest") << INT_MIN << u"Error -2147483648:\n\n..."_s;
    QTest::newRow("0 is a failure")
        << 0
        << u"Error 0:\n\nThe file could not be run due to insufficient system memory or a "
           u"corrupt program file..."_s;
    QTest::newRow("file not found 2") << 2 << u"Error 2:\n\nFile Not Found..."_s;
    QTest::newRow("misspelt 15")
        << 15 << u"Error 15:\n\nWindows prgram does not support protected memory mode..."_s;
}

void tst_shell::showShellError()
{
    QFETCH(int, code);
    QFETCH(QString, text);

    host::ScriptedHost scripted;
    host::InstallGuard guard(&scripted);
    codeCommon::ShowShellError(code);

    // Null, not merely empty, marks the rows that expect no box.
    if (text.isNull()) {
        QCOMPARE(scripted.boxes.size(), 0);
        return;
    }
    QCOMPARE(scripted.boxes.size(), 1);
    QCOMPARE(scripted.boxes[0].text, text);
    QCOMPARE(scripted.boxes[0].flags, host::MB_ICONERROR | host::MB_OK);
    QCOMPARE(scripted.boxes[0].title, u"Trawlix"_s);
}

void tst_shell::everyCodeHasItsText()
{
    // Only codes with a text are listed. For the rest, such as 1 or 4, value() returns an empty
    // string, so the loop below also proves that they have none.
    const QMap<int, QString> texts = {
        { 0,
          u"The file could not be run due to insufficient system memory or a corrupt program "
          u"file"_s },
        { 2, u"File Not Found"_s },
        { 3, u"Invalid Path"_s },
        { 5, u"Sharing or protection error"_s },
        { 6, u"Separate data segments are required for each task "_s },
        { 8, u"Insufficient memory to run the program"_s },
        { 10, u"Incorrect Windows version"_s },
        { 11, u"Invalid Program File"_s },
        { 12, u"Program file requires a different operating System "_s },
        { 13, u"Program requires MS-DOS 4.0"_s },
        { 14, u"Unknown program file type"_s },
        { 15, u"Windows prgram does not support protected memory mode"_s },
        { 16, u"Invalid use of data segments when loading a second instance of a program"_s },
        { 19, u"Attempt to run a compressed program file"_s },
        { 20, u"Invalid dynamic link library"_s },
        { 21, u"Program requires Windows 32-bit extensions"_s },
        { 31, u"No application found for this file"_s },
    };
    // Runs a little past both ends of the failure codes 0 to 31, so 36 codes are compared: the 17
    // in the table and 19 without a text.
    for (int code = -2; code <= 33; ++code)
        QCOMPARE(codeCommon::ShellErrorText(code), texts.value(code));
}

void tst_shell::editorGetsOneArgument_data()
{
    QTest::addColumn<QString>("editorDirectory");
    QTest::addColumn<bool>("byBareName");
    QTest::addColumn<QString>("resultName");
    QTest::addColumn<bool>("relative");
    // Left empty where the argument is the full path, because the temporary folder is not known
    // when the rows are made.
    QTest::addColumn<QString>("expectedArgument"); // empty: the result's full path

    // The name holds what a shell or a split at spaces would spoil: a leading dash, two spaces in
    // a row, both kinds of quotes, a dollar sign and a semicolon.
    QTest::newRow("spaces, quotes and a leading dash")
        << u"my tools"_s << false << u"-n two  words 'q\" $HOME;x.txt"_s << false << QString();
    QTest::newRow("editor in a directory with spaces")
        << u"Program Files/Edit"_s << false << u"plain.txt"_s << false << QString();
    QTest::newRow("bare name found on PATH")
        << u"bin"_s << true << u"a b.txt"_s << false << QString();
    // Passed bare, -rf would reach the editor as an option. The leading ./ keeps it a file name
    // that means the same in the working directory.
    QTest::newRow("relative name with a leading dash is no option")
        << u"bin"_s << false << u"-rf"_s << true << u"./-rf"_s;
}

void tst_shell::editorGetsOneArgument()
{
    QFETCH(QString, editorDirectory);
    QFETCH(bool, byBareName);
    QFETCH(QString, resultName);
    QFETCH(bool, relative);
    QFETCH(QString, expectedArgument);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString record = tmp.filePath(u"record.txt"_s);
    QVERIFY(QDir(tmp.path()).mkpath(editorDirectory));
    const QString editor = tmp.filePath(editorDirectory % u"/trawlix-test-editor"_s);
    QVERIFY(writeFile(editor, recorderScript(record), true));
    const QString workDir = tmp.filePath(u"work dir"_s);
    QVERIFY(QDir(tmp.path()).mkpath(u"work dir"_s));
    const QString result = workDir % u'/' % resultName;
    QVERIFY(writeFile(result, "text\n"));

    EnvironmentGuard environment;
    if (byBareName) {
        // Put in front of the old PATH, not in its place, because the recorder still needs to find
        // mv.
        environment.set(
            "PATH", QFile::encodeName(QFileInfo(editor).absolutePath()) + ':' + qgetenv("PATH"));
    }

    DesktopShellHost shell;
    host::InstallGuard guard(&shell.scripted);
    // The working directory is passed in the relative row too: the bare result name only makes
    // sense from there.
    const int code
        = ShellExecuteA(nullptr, u"Open"_s, byBareName ? u"trawlix-test-editor"_s : editor,
                        relative ? resultName : result, workDir, host::SW_SHOWNORMAL);
    QVERIFY2(code >= 32, qPrintable(QString::number(code)));
    // ShellExecuteA returns once the editor is started, not when it is done, so the record is
    // polled for. The long limit only costs time when the test fails.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 20000);
    const QStringList lines = readRecord(record);
    // The directory and exactly one argument; a name split at its spaces would add lines.
    QCOMPARE(lines.size(), 2);
    // Both sides are resolved, since the shell's pwd may spell a path differently when the
    // temporary folder lies behind a symbolic link.
    QCOMPARE(QDir(lines[0]).canonicalPath(), QDir(workDir).canonicalPath());
    QCOMPARE(lines[1], u'[' % (expectedArgument.isEmpty() ? result : expectedArgument) % u']');
}

void tst_shell::programFailures_data()
{
    QTest::addColumn<QString>("program"); // relative to the fixture unless it has no slash
    QTest::addColumn<QString>("directory"); // likewise
    QTest::addColumn<int>("code");

    QTest::newRow("missing program") << u"tools/missing"_s << u"."_s << 2;
    QTest::newRow("missing directory of the program") << u"nowhere/editor"_s << u"."_s << 2;
    QTest::newRow("bare name on no path") << u"trawlix-no-such-program"_s << u"."_s << 2;
    // The script itself is sound and lacks only the execute permission; the next row is the
    // opposite case, with the permission but with content that cannot be executed.
    QTest::newRow("may not be run") << u"tools/not-executable"_s << u"."_s << 5;
    QTest::newRow("not a program") << u"tools/garbage"_s << u"."_s << 11;
    QTest::newRow("a directory") << u"tools"_s << u"."_s << 11;
    // The editor in this row exists and can run, so the missing working directory is the only
    // cause left, and it has a code of its own.
    QTest::newRow("missing working directory") << u"tools/editor"_s << u"gone"_s << 3;
}

void tst_shell::programFailures()
{
    QFETCH(QString, program);
    QFETCH(QString, directory);
    QFETCH(int, code);

    QTemporaryDir tmp;
    QVERIFY(QDir(tmp.path()).mkpath(u"tools"_s));
    QVERIFY(writeFile(tmp.filePath(u"tools/editor"_s), "#!/bin/sh\nexit 0\n", true));
    QVERIFY(writeFile(tmp.filePath(u"tools/not-executable"_s), "#!/bin/sh\nexit 0\n"));
    // Three control bytes and the seven letters of "garbage" make the ten. There is no #! line, so
    // the system has no interpreter to hand the file to.
    QVERIFY(
        writeFile(tmp.filePath(u"tools/garbage"_s), QByteArray("\x01\x02\x03garbage", 10), true));

    DesktopShellHost shell;
    host::InstallGuard guard(&shell.scripted);
    // Names with a slash, and the folder tools, are placed in the fixture. Any other bare name
    // stays as it is, so that it is searched for on PATH.
    const QString file
        = program.contains(u'/') || program == u"tools"_s ? tmp.filePath(program) : program;
    // The argument a.txt is never created: the expected code has to come from the program or the
    // directory alone.
    QCOMPARE(ShellExecuteA(nullptr, u"Open"_s, file, tmp.filePath(u"a.txt"_s),
                           tmp.filePath(directory), host::SW_SHOWNORMAL),
             code);
}

void tst_shell::missingEditorIsReported()
{
    QTemporaryDir tmp;
    const QString result = tmp.filePath(u"main.c"_s);
    QVERIFY(writeFile(result, "int main;\n"));

    // The order of these three matters. The host is installed before the window exists, and as
    // locals go in reverse order, the window is destroyed while the host is still installed.
    DesktopShellHost shell;
    host::InstallGuard guard(&shell.scripted);
    frmMain win;
    codeMain::gEditorType = codeMain::EditorUserDefined;
    // Neither the program nor its folder exists, which gives code 2 and its text in the box.
    codeMain::gEditorPath = tmp.filePath(u"Editors/missing-editor"_s);
    addResults(win, { result });
    // The edit button works on the current row, so one has to be chosen first.
    win.lResults->setCurrentRow(0);
    win.btnEdit_Click();

    QCOMPARE(shell.scripted.boxes.size(), 1);
    QCOMPARE(shell.scripted.boxes[0].text, u"Error 2:\n\nFile Not Found..."_s);
    QCOMPARE(shell.scripted.boxes[0].flags, host::MB_ICONERROR);
}

void tst_shell::editorIsWaitedFor()
{
    QTemporaryDir tmp;
    const QString record = tmp.filePath(u"record.txt"_s);
    const QString editor = tmp.filePath(u"editor"_s);
    QVERIFY(writeFile(editor, recorderScript(record), true));
    const QString result = tmp.filePath(u"notes.txt"_s);
    QVERIFY(writeFile(result, "notes\n"));

    DesktopShellHost shell;
    host::InstallGuard guard(&shell.scripted);
    frmMain win;
    codeMain::gEditorType = codeMain::EditorUserDefined;
    codeMain::gEditorPath = editor;
    addResults(win, { result });
    win.lResults->setCurrentRow(0);
    win.btnEdit_Click();

    QCOMPARE(shell.scripted.boxes.size(), 0);
    // The record may appear while the script is still finishing, so the check for zombies below
    // polls as well. It counts all children of this process, which means a child left unwaited by
    // an earlier test would fail it too.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 20000);
    QCOMPARE(readRecord(record).value(1), u'[' % result % u']');
    // The editor has ended; nothing of it may be left behind.
    QTRY_COMPARE_WITH_TIMEOUT(zombieChildren(), 0, 10000);
}

void tst_shell::terminalEditorsStartInATerminal_data()
{
    QTest::addColumn<QString>("editorName");
    QTest::addColumn<QByteArray>("terminalVariable"); // the name of one in bin; empty: unset
    QTest::addColumn<QString>("terminal"); // the one started, in bin
    QTest::addColumn<QString>("before"); // its arguments before the editor's

    QTest::newRow("vim, in the system's terminal")
        << u"vim"_s << QByteArray() << u"x-terminal-emulator"_s << u"-e"_s;
    QTest::newRow("nano, in the terminal the user names")
        << u"nano"_s << QByteArray("my-term") << u"my-term"_s << u"-e"_s;
    // Nothing about this editor's name says that it needs a terminal; that comes from the desktop
    // entry whose Exec names it and which has Terminal=true.
    QTest::newRow("an editor its desktop entry runs in a terminal")
        << u"trawlix-test-tui"_s << QByteArray() << u"x-terminal-emulator"_s << u"-e"_s;
    // The fixture holds a single terminal per row, so here gnome-terminal is the only one to be
    // found, and it must be given -- where the others get -e.
    QTest::newRow("GNOME's terminal, which takes the command after --")
        << u"micro"_s << QByteArray() << u"gnome-terminal"_s << u"--"_s;
}

// An editor that needs a terminal fails without one ("Output is not to a terminal"): it is
// started in the desktop's terminal, with an argument vector.
void tst_shell::terminalEditorsStartInATerminal()
{
    QFETCH(QString, editorName);
    QFETCH(QByteArray, terminalVariable);
    QFETCH(QString, terminal);
    QFETCH(QString, before);

    FakeDesktop desktop;
    // Written for every row, though only the trawlix-test-tui row depends on it.
    QVERIFY(writeFile(desktop.root.filePath(u"data/applications/tui.desktop"_s),
                      "[Desktop Entry]\nType=Application\nName=TUI\nExec=trawlix-test-tui %F\n"
                      "Terminal=true\n"));
    QTemporaryDir tmp;
    QVERIFY(QDir(tmp.path()).mkpath(u"bin"_s));
    // PATH will hold nothing but bin. pwd and printf are built into the shell, but mv is a
    // program, so the recorder is changed to call /bin/mv.
    const QString record = tmp.filePath(u"record.txt"_s);
    // On a search path of its own: the recorder's tools by their full names.
    QVERIFY(writeFile(tmp.filePath(u"bin/"_s % terminal),
                      recorderScript(record).replace("\nmv ", "\n/bin/mv "), true));
    const QString editor = tmp.filePath(u"bin/"_s % editorName);
    // The terminal is only a recorder and never runs this. Started directly, the editor would fail
    // and leave no record, so a record proves that the terminal was used.
    QVERIFY(writeFile(editor, "#!/bin/sh\nexit 1\n", true));
    const QString result = tmp.filePath(u"notes, with spaces.txt"_s);
    QVERIFY(writeFile(result, "notes\n"));
    // Only the terminals of the fixture are found.
    desktop.environment.set("PATH", QFile::encodeName(tmp.filePath(u"bin"_s)));
    if (terminalVariable.isEmpty())
        desktop.environment.unset("TERMINAL");
    else
        desktop.environment.set("TERMINAL", terminalVariable);

    DesktopShellHost shell;
    host::InstallGuard guard(&shell.scripted);
    frmMain win;
    codeMain::gEditorType = codeMain::EditorUserDefined;
    codeMain::gEditorPath = editor;
    addResults(win, { result });
    win.lResults->setCurrentRow(0);
    win.btnEdit_Click();

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 20000);
    // mid(1) drops the working directory. What remains must be three whole arguments, for vim
    // [-e], [the editor's path] and [the result's path], with the spaces in the result's name
    // intact.
    QCOMPARE(readRecord(record).mid(1),
             (QStringList { u'[' % before % u']', u'[' % editor % u']', u'[' % result % u']' }));
    QCOMPARE(shell.scripted.boxes.size(), 0);
}

void tst_shell::noTerminalIsTold()
{
    FakeDesktop desktop;
    QTemporaryDir tmp;
    const QString record = tmp.filePath(u"record.txt"_s);
    const QString editor = tmp.filePath(u"vim"_s);
    QVERIFY(writeFile(editor, recorderScript(record), true));
    const QString result = tmp.filePath(u"notes.txt"_s);
    QVERIFY(writeFile(result, "notes\n"));
    // The folder empty is never created, so the search for a terminal finds nothing, while the
    // editor itself is still reached by its full path.
    desktop.environment.set("PATH", QFile::encodeName(tmp.filePath(u"empty"_s)));
    desktop.environment.unset("TERMINAL");

    DesktopShellHost shell;
    host::InstallGuard guard(&shell.scripted);
    frmMain win;
    codeMain::gEditorType = codeMain::EditorUserDefined;
    codeMain::gEditorPath = editor;
    addResults(win, { result });
    win.lResults->setCurrentRow(0);
    win.btnEdit_Click();

    QCOMPARE(shell.scripted.boxes.size(), 1);
    // Only the beginning is compared; the box may go on after it.
    QVERIFY2(shell.scripted.boxes[0].text.startsWith(
                 editor % u"\n\nruns in a terminal, and no terminal program was found"_s),
             qPrintable(shell.scripted.boxes[0].text));
    QCOMPARE(shell.scripted.boxes[0].flags, host::MB_ICONERROR | host::MB_OK);
    // The editor here is itself a recorder, so a record would mean that it was started without a
    // terminal after all.
    QVERIFY(!QFile::exists(record));
}

void tst_shell::anEditorThatEndsAtOnceIsTold_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("told"); // the box's end; empty: no box
    QTest::newRow("ends at once with a failure")
        << QByteArray("#!/bin/sh\nexit 3\n")
        << u"ended at once with exit status 3, so the file may not have been opened."_s;
    QTest::newRow("ends at once, content") << QByteArray("#!/bin/sh\nexit 0\n") << QString();
    // Its failure comes after two seconds, when nobody is watching for it any more. The row holds
    // only as long as the wait after a start is shorter than that.
    QTest::newRow("keeps running") << QByteArray("#!/bin/sh\nsleep 2\nexit 1\n") << QString();
}

void tst_shell::anEditorThatEndsAtOnceIsTold()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, told);
    QTemporaryDir tmp;
    const QString editor = tmp.filePath(u"my editor"_s);
    QVERIFY(writeFile(editor, script, true));
    const QString result = tmp.filePath(u"notes.txt"_s);
    QVERIFY(writeFile(result, "notes\n"));

    DesktopShellHost shell;
    host::InstallGuard guard(&shell.scripted);
    frmMain win;
    codeMain::gEditorType = codeMain::EditorUserDefined;
    codeMain::gEditorPath = editor;
    addResults(win, { result });
    win.lResults->setCurrentRow(0);
    win.btnEdit_Click();

    // The box is looked for straight after the click, without polling, so the click itself must
    // have waited long enough to see an early end.
    if (told.isEmpty()) {
        QCOMPARE(shell.scripted.boxes.size(), 0);
        return;
    }
    QCOMPARE(shell.scripted.boxes.size(), 1);
    QCOMPARE(shell.scripted.boxes[0].text, u"The editor\n\n"_s % editor % u"\n\n"_s % told);
}

void tst_shell::documentMissing()
{
    QTemporaryDir tmp;
    DesktopShellHost shell;
    host::InstallGuard guard(&shell.scripted);
    // The folder exists and the file does not, so the answer is 2, file not found, and not 31 for
    // a missing application.
    QCOMPARE(ShellExecuteA(nullptr, u"Open"_s, tmp.filePath(u"gone.txt"_s), QString(), tmp.path(),
                           host::SW_SHOWNORMAL),
             2);
}

void tst_shell::documentTypeNeedsNoTypeTool_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("mimeType");

    QTest::newRow("by its extension") << u"notes.txt"_s << QByteArray("notes\n") << u"text/plain"_s;
    // With no extension to go by, the type has to come from the content; the next row does the
    // same with the PDF signature.
    QTest::newRow("text without an extension")
        << u"notes"_s << QByteArray("read me first\n") << u"text/plain"_s;
    QTest::newRow("by its content")
        << u"report"_s << QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n") << u"application/pdf"_s;
}

void tst_shell::documentTypeNeedsNoTypeTool()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, mimeType);

    const QString xdgMime = QStandardPaths::findExecutable(u"xdg-mime"_s);
    if (xdgMime.isEmpty())
        QSKIP("xdg-mime is not installed");
    FakeDesktop desktop;
    QVERIFY(desktop.root.isValid());
    // xdg-mime as on a system with neither `file` nor `mimetype`: it cannot tell a file's type,
    // but still names the application registered for one. The opener only records its call.
    QVERIFY(QDir(desktop.root.path()).mkpath(u"bin"_s));
    // A call with "query filetype" ends with status 4; every other call goes on to the real tool
    // with its arguments unchanged.
    QVERIFY(writeFile(desktop.root.filePath(u"bin/xdg-mime"_s),
                      "#!/bin/sh\n[ \"$1 $2\" = 'query filetype' ] && exit 4\nexec '"
                          + QFile::encodeName(xdgMime) + "' \"$@\"\n",
                      true));
    const QString record = desktop.root.filePath(u"opened.txt"_s);
    QVERIFY(writeFile(desktop.root.filePath(u"bin/xdg-open"_s), recorderScript(record), true));
    desktop.environment.set(
        "PATH", QFile::encodeName(desktop.root.filePath(u"bin"_s)) + ':' + qgetenv("PATH"));
    // The program is never run, since the opener only records. It has to be registered for the
    // search for an application to succeed.
    QVERIFY(desktop.registerHandler(mimeType, u"/bin/true"_s));
    const QString document = desktop.root.filePath(name);
    QVERIFY(writeFile(document, content));

    DesktopShellHost shell;
    host::InstallGuard guard(&shell.scripted);
    // 42 is what a document handed to the opener returns, not just any value from 32 up.
    QCOMPARE(ShellExecuteA(nullptr, u"Open"_s, document, QString(), desktop.root.path(),
                           host::SW_SHOWNORMAL),
             42);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 20000);
    QCOMPARE(readRecord(record).value(1), u'[' % document % u']');
}

void tst_shell::documentKnownByAnotherName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("handled"); // the type the desktop has an application for
    QTest::addColumn<int>("code");

    const QByteArray perl = "#!/usr/bin/perl\nprint \"hello\\n\";\n";
    // The file-type tool says text/x-perl; the shared database's name is application/x-perl.
    QTest::newRow("a Perl script, by the type's alias")
        << u"adduser.local"_s << perl << u"text/x-perl"_s << 42;
    QTest::newRow("C source, by the type's alias")
        << u"main.c"_s << QByteArray("int main(void) { return 0; }\n") << u"text/x-c"_s << 42;
    // The shared database counts a Perl script as a kind of text/plain, so a plain text handler is
    // enough.
    QTest::newRow("a Perl script, by a type it belongs to")
        << u"adduser.local"_s << perl << u"text/plain"_s << 42;
    // Shows that the search stops at related types: a handler exists, but for a type that has
    // nothing to do with the script.
    QTest::newRow("a Perl script, no application for it or its kin")
        << u"adduser.local"_s << perl << u"image/png"_s << 31;
}

// The desktop's opener is asked only when an application is registered for the document's
// type, an alias of it, or a type it belongs to; here it only records its call.
void tst_shell::documentKnownByAnotherName()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, handled);
    QFETCH(int, code);

    FakeDesktop desktop;
    QVERIFY(QDir(desktop.root.path()).mkpath(u"bin"_s));
    const QString record = desktop.root.filePath(u"opened.txt"_s);
    QVERIFY(writeFile(desktop.root.filePath(u"bin/xdg-open"_s), recorderScript(record), true));
    desktop.environment.set(
        "PATH", QFile::encodeName(desktop.root.filePath(u"bin"_s)) + ':' + qgetenv("PATH"));
    QVERIFY(desktop.registerHandler(handled, u"/bin/true"_s));
    const QString document = desktop.root.filePath(name);
    QVERIFY(writeFile(document, content));

    DesktopShellHost shell;
    host::InstallGuard guard(&shell.scripted);
    QCOMPARE(ShellExecuteA(nullptr, u"Open"_s, document, QString(), desktop.root.path(),
                           host::SW_SHOWNORMAL),
             code);
    if (code == 42) {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 20000);
        QCOMPARE(readRecord(record).value(1), u'[' % document % u']');
    } else {
        // Code 31 must be settled before the opener is called, so there is no record to wait for.
        QVERIFY(!QFile::exists(record));
    }
}

// As a user under a plain window manager has it: the viewer registered for text/x-perl in
// mimeapps.list, and the desktop's own opener.
void tst_shell::perlScriptThroughOpener()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("the desktop's opener starts applications only with a display");
    FakeDesktop desktop;
    const QString record = desktop.root.filePath(u"viewed.txt"_s);
    const QString viewer = desktop.root.filePath(u"viewer.sh"_s);
    QVERIFY(writeFile(viewer, recorderScript(record), true));
    QVERIFY(desktop.registerHandler(u"text/x-perl"_s, viewer));
    const QString document = desktop.root.filePath(u"adduser.local"_s);
    QVERIFY(writeFile(document, "#!/usr/bin/perl\nuse strict;\nprint \"added\\n\";\n"));

    DesktopShellHost shell;
    host::InstallGuard guard(&shell.scripted);
    frmMain win;
    // With no editor chosen, the result is opened as a document by whatever the desktop has
    // registered.
    codeMain::gEditorType = codeMain::EditorDefault;
    addResults(win, { document });
    win.lResults->setCurrentRow(0);
    win.btnEdit_Click();

    QCOMPARE(shell.scripted.boxes.size(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 20000);
    QCOMPARE(readRecord(record).value(1), u'[' % document % u']');
}

void tst_shell::openerFailuresAreReported_data()
{
    QTest::addColumn<QByteArray>("opener"); // what the desktop's opener does
    QTest::addColumn<int>("code");

    // The opener's exit status becomes the code: 0 gives 42, 2 gives 2, and both 3 and 4 give 31.
    QTest::newRow("opened") << QByteArray("exit 0") << 42;
    QTest::newRow("no such file") << QByteArray("exit 2") << 2;
    QTest::newRow("no tool to open it") << QByteArray("exit 3") << 31;
    // As on a machine whose only text handler needs a terminal it does not have.
    QTest::newRow("the handler failed")
        << QByteArray("echo 'x-terminal-emulator: not found' >&2; exit 4") << 31;
    // Once the wait is over, an opener that still runs counts as success. The five seconds must
    // therefore outlast that wait.
    QTest::newRow("still running: started") << QByteArray("sleep 5") << 42;
}

// The opener is waited for a moment, so that a failure it meets at once is told.
void tst_shell::openerFailuresAreReported()
{
    QFETCH(QByteArray, opener);
    QFETCH(int, code);

    FakeDesktop desktop;
    QVERIFY(QDir(desktop.root.path()).mkpath(u"bin"_s));
    QVERIFY(
        writeFile(desktop.root.filePath(u"bin/xdg-open"_s), "#!/bin/sh\n" + opener + "\n", true));
    desktop.environment.set(
        "PATH", QFile::encodeName(desktop.root.filePath(u"bin"_s)) + ':' + qgetenv("PATH"));
    // An application has to be registered, or the answer would be 31 without the opener being
    // asked, and the rows expecting 31 would prove nothing.
    QVERIFY(desktop.registerHandler(u"text/plain"_s, u"/bin/true"_s));
    const QString document = desktop.root.filePath(u"notes.txt"_s);
    QVERIFY(writeFile(document, "notes\n"));

    DesktopShellHost shell;
    host::InstallGuard guard(&shell.scripted);
    QCOMPARE(ShellExecuteA(nullptr, u"Open"_s, document, QString(), desktop.root.path(),
                           host::SW_SHOWNORMAL),
             code);
}

// A result whose name is not UTF-8 goes to the opener as the very bytes the search read.
void tst_shell::resultOpensByItsBytes()
{
    FakeDesktop desktop;
    QVERIFY(QDir(desktop.root.path()).mkpath(u"bin"_s));
    const QString record = desktop.root.filePath(u"opened.txt"_s);
    QVERIFY(writeFile(desktop.root.filePath(u"bin/xdg-open"_s), recorderScript(record), true));
    desktop.environment.set(
        "PATH", QFile::encodeName(desktop.root.filePath(u"bin"_s)) + ':' + qgetenv("PATH"));
    QVERIFY(desktop.registerHandler(u"text/plain"_s, u"/bin/true"_s));
    // The byte E9 followed by a dot is not valid UTF-8, so this name survives only as bytes and
    // cannot make the round trip through a QString.
    const QByteArray document = QFile::encodeName(desktop.root.path()) + "/caf\xE9.txt";
    {
        QFile file;
        // Created through the system call because QFile takes its name as a QString. The QFile
        // then adopts the descriptor and closes it at the end of the block, which also flushes the
        // text before the search reads the file.
        const int fd = ::open(document.constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        QVERIFY(file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        file.write("notes\n");
    }

    DesktopShellHost shell;
    host::InstallGuard guard(&shell.scripted);
    frmMain win;
    // SearchAscii is called directly, without the search button, so the test itself raises the
    // flag of a running search and lowers it again before editing.
    codeMain::gSearching = true;
    win.txtKeyword->setText(u"notes"_s);
    win.SearchAscii(document);
    codeMain::gSearching = false;
    QCOMPARE(win.lResults->count(), 1);
    // The row shows the decoded name, in which the odd byte is already lost, so the path given to
    // the opener cannot have come from this text.
    QCOMPARE(win.lResults->rowText(0), QFile::decodeName(document));
    win.lResults->setCurrentRow(0);
    win.btnEdit_Click();
    QVERIFY(shell.scripted.boxes.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 20000);
    // Read as raw bytes, not with readRecord, whose decoding would lose the very byte under test.
    QFile opened(record);
    QVERIFY(opened.open(QIODevice::ReadOnly));
    QCOMPARE(opened.readAll().split('\n').value(1), '[' + document + ']');
}

void tst_shell::withoutHandler_data()
{
    QTest::addColumn<QString>("target"); // a document in the scratch desktop, or an address
    QTest::addColumn<QByteArray>("content"); // of the document; none for an address

    // The length is given because the content starts with a zero byte, at which a plain C string
    // would end.
    QTest::newRow("a document of a type nothing opens")
        << u"data with no handler.bin"_s << QByteArray("\x00\x01\x02\x03\xff\xfe", 6);
    QTest::newRow("a mail address") << u"MailTo:trawlix@example.org"_s << QByteArray();
}

void tst_shell::withoutHandler()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, content);

    FakeDesktop desktop;
    QVERIFY(desktop.root.isValid());
    QString directory;
    // A null content marks an address, which stays as it is and gets no directory. A document's
    // name becomes a full path in the scratch desktop and the file is written.
    if (!content.isNull()) {
        target = desktop.root.filePath(target);
        directory = desktop.root.path();
        QVERIFY(writeFile(target, content));
    }
    DesktopShellHost shell;
    host::InstallGuard guard(&shell.scripted);
    QCOMPARE(ShellExecuteA(nullptr, u"Open"_s, target, QString(), directory, host::SW_SHOWNORMAL),
             31);
}

void tst_shell::throughOpener_data()
{
    QTest::addColumn<QString>("type"); // whose handler records what it was given
    QTest::addColumn<QString>("target"); // a result in the scratch desktop, or an address
    QTest::addColumn<QString>("given"); // what the handler is given; <doc> for the result's path

    // <doc> stands in for the path because the scratch folder does not exist yet when the rows are
    // made; the test replaces it.
    QTest::newRow("a result, by the edit button")
        << u"text/plain"_s << u"the results/read me.txt"_s << u"<doc>"_s;
    // The scheme reaches the handler in lower case, MailTo: as mailto:, while the address after it
    // is unchanged.
    QTest::newRow("a mail address")
        << u"x-scheme-handler/mailto"_s << u"MailTo:trawlix@example.org"_s
        << u"mailto:trawlix@example.org"_s;
}

void tst_shell::throughOpener()
{
    QFETCH(QString, type);
    QFETCH(QString, target);
    QFETCH(QString, given);
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("the desktop's opener starts applications only with a display");

    FakeDesktop desktop;
    const QString record = desktop.root.filePath(u"opened.txt"_s);
    const QString handler = desktop.root.filePath(u"handler.sh"_s);
    QVERIFY(writeFile(handler, recorderScript(record), true));
    QVERIFY(desktop.registerHandler(type, handler));
    DesktopShellHost shell;
    host::InstallGuard guard(&shell.scripted);
    frmMain win;

    // The document goes the user's way, as a result opened with the edit button; the address goes
    // straight to ShellExecuteA.
    if (given == u"<doc>"_s) {
        const QString document = desktop.root.filePath(target);
        // The result lies in a subfolder with a space in its name, which must exist before the
        // file can be written.
        QVERIFY(QDir(desktop.root.path()).mkpath(QFileInfo(document).path()));
        QVERIFY(writeFile(document, "plain text\n"));
        codeMain::gEditorType = codeMain::EditorDefault;
        addResults(win, { document });
        win.lResults->setCurrentRow(0);
        win.btnEdit_Click();
        given = document;
    } else {
        QVERIFY(ShellExecuteA(nullptr, u"Open"_s, target, QString(), QString(), host::SW_SHOWNORMAL)
                >= 32);
    }

    // Checked for both ways before waiting, so a reported failure shows up at once and not as a
    // timeout.
    QCOMPARE(shell.scripted.boxes.size(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 20000);
    QCOMPARE(readRecord(record).value(1), u'[' % given % u']');
}

// The document exists, so the code cannot be 2; the verb alone leads to 31, whatever applications
// the desktop has for text files.
void tst_shell::otherVerbsFindNothing()
{
    QTemporaryDir tmp;
    const QString document = tmp.filePath(u"a.txt"_s);
    QVERIFY(writeFile(document, "text\n"));
    DesktopShellHost shell;
    host::InstallGuard guard(&shell.scripted);
    QCOMPARE(
        ShellExecuteA(nullptr, u"Print"_s, document, QString(), tmp.path(), host::SW_SHOWNORMAL),
        31);
}

// Supplies the main function with the application object that the tests building a frmMain need.
QTEST_MAIN(tst_shell)
#include "tst_shell.moc"

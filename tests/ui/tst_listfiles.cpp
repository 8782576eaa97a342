// SPDX-License-Identifier: MIT
// A search list kept in a file, in the real window: the search list's menu, saving a list in the
// file system's bytes, opening one as a drop adds its paths.
#include "core/codeMain.h"
#include "tests/support/FileTree.h"
#include "tests/support/ListRows.h"
#include "tests/support/WindowFixture.h"
#include "ui/controls/Fonts.h"
#include "ui/main/Browser.h"
#include "ui/main/CommandLine.h"
#include "ui/main/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using codeMain::gFiles;

namespace {

// Slots count from 1, so the loop starts there and takes in count() itself. Paths come back in
// slot order, so a comparison with an expected list checks the order as well as the contents.
QList<QByteArray> listed()
{
    QList<QByteArray> paths;
    for (int slot = 1; slot <= gFiles.count(); ++slot)
        paths.append(gFiles.fullPath(slot));
    return paths;
}

// A file that cannot be opened gives a marker text instead of empty bytes, so a failed comparison
// shows the difference between a missing file and an empty one.
QByteArray readAll(const QByteArray &path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Replaces what the file held. The file closes as the function returns, so the bytes are in place
// before the window is told to read them.
bool writeAll(const QByteArray &path, const QByteArray &bytes)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The main window with a folder of files whose names are bytes that are not all UTF-8.
class Session : public WindowFixture
{
    // Members are built in the order they are declared, so this one has to stand above root, which
    // takes its path, and root above tree, which is filled below it.
    QTemporaryDir mDir; // made first, gone last

public:
    // A constructor cannot return a failure, so it goes into ok, which a case checks before
    // anything else. In the names a hex escape runs on over hex digits; the dot after \xE9 and the
    // space after \xFE end it.
    Session()
        : root(QFile::encodeName(mDir.path()))
        , tree(root,
               { "caf\xE9.txt", "plain.txt", "sub/", "sub/deep.txt", "line\nbreak.txt",
                 "\xFF\xFE name.txt" })
    {
        registerFontSubstitutes();
        win->show();
        win->activateWindow();
        // Popups and key presses need an active window. When the tree could not be made, the wait
        // is skipped.
        ok = tree.ok() && QTest::qWaitForWindowActive(win.get());
    }

    // root has no slash at its end, so one is put in here; a name such as "sub/deep.txt" reaches
    // into the subfolder.
    QByteArray path(const QByteArray &name) const { return root + '/' + name; }
    // AddFile takes the folder with its closing slash and the name apart from it.
    void add(const QByteArray &name) { win->AddFile(root + '/', name); }
    // Opens the search list's menu and chooses the item of this access key.
    bool choose(Qt::Key key)
    {
        const QPoint at(5, 5);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at,
                               win->lFiles->viewport()->mapToGlobal(at));
        // The event is handled before sendEvent returns, and the menu has to be still open then. A
        // handler that ran the menu to its end would leave the wait below without a popup to find.
        QApplication::sendEvent(win->lFiles->viewport(), &menu);
        if (!QTest::qWaitFor([this] { return QApplication::activePopupWidget() == win->mnuList; }))
            return false;
        // A letter picks the item with that access key, S for "&Save Search List...". Escape
        // closes the menu with nothing chosen, which is how a case opens it just to look at its
        // items.
        QTest::keyClick(win->mnuList, key);
        return QTest::qWaitFor([this] { return !win->mnuList->isVisible(); });
    }

    QByteArray root;
    Tree tree;
    bool ok = false;
};

// Takes its own copy of the arguments: the parser gets pointers into these byte arrays, which have
// to stay alive and writable until it returns.
StartRequest readArguments(QList<QByteArray> arguments)
{
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    // As in main, argv ends with a null pointer that the count leaves out: for three arguments
    // argv holds four entries and the count passed is 3.
    argv.push_back(nullptr);
    return readCommandLine(int(arguments.size()), argv.data()).request;
}

} // namespace

// Qt Test runs the slots in the order declared, and a slot ending in _data fills the rows for the
// one of the same name. A case that needs the window makes its own Session. gFiles is shared by
// the whole program, yet the cases count from an empty list, so a new Session has to begin with
// nothing listed.
class tst_listfiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theSearchListHasAMenu();
    void savedAsTheFileSystemsBytes();
    void aPathWithALineBreakIsRefused();
    void aFailedSaveIsTold();
    void openingAddsAsADropDoes();
    void aListThatCannotBeReadIsTold_data();
    void aListThatCannotBeReadIsTold();
    void savedAndOpenedTheListIsTheSame();
    void refusingTheDialogDoesNothing();
    void listOnTheCommandLine_data();
    void listOnTheCommandLine();
    void startAddsTheListsBeforeThePaths();
    void linesAsAUserWroteThem_data();
    void linesAsAUserWroteThem();
    void notAListIsRefused_data();
    void notAListIsRefused();
    void aLineTooLongBeyondTheHeadIsNamed();
    void aPathLongerThanTheSystemTakesIsToldSo();
    void aLargeSparseFileIsNoList();
    void listFromAPipe_data();
    void listFromAPipe();
    void listFromStandardInput();
    void escapeStopsAListThatDoesNotEnd();
};

void tst_listfiles::theSearchListHasAMenu()
{
    Session s;
    QVERIFY(s.ok);
    QCOMPARE(s.win->mnuList->objectName(), u"mnuList"_s);
    QStringList captions;
    for (const QAction *item : s.win->mnuList->actions())
        captions.append(item->text());
    // After a line, the folder filter's own item.
    QCOMPARE(captions,
             (QStringList { u"&Save Search List..."_s, u"&Open Search List..."_s, QString(),
                            u"Folder &Filter..."_s }));
    // mnuListItem follows the order of the menu, so 0 is the save item and 1 the open item in the
    // checks below.
    QCOMPARE(s.win->mnuListItem[0], s.win->mnuList->actions()[0]);

    // With nothing listed there is nothing to save.
    QVERIFY(s.choose(Qt::Key_Escape));
    QVERIFY(!s.win->mnuListItem[0]->isEnabled());
    QVERIFY(s.win->mnuListItem[1]->isEnabled());
    s.add("plain.txt");
    // The menu is opened again after the add, so the check holds whether the item is enabled by
    // the add or as the menu opens.
    QVERIFY(s.choose(Qt::Key_Escape));
    QVERIFY(s.win->mnuListItem[0]->isEnabled());
}

void tst_listfiles::savedAsTheFileSystemsBytes()
{
    Session s;
    QVERIFY(s.ok);
    s.add("caf\xE9.txt");
    s.add("plain.txt");
    // A file from a subfolder, to show that a saved line is the full path and not just the name in
    // the row.
    s.win->AddFile(s.root + "/sub/", "deep.txt");
    s.add("\xFF\xFE name.txt");
    const QByteArray saved = s.path("saved list.txt");
    // The scripted host answers the save dialog with this name, so no real dialog has to be
    // worked.
    s.host.chosenSaveFile = QFile::decodeName(saved);
    QVERIFY(s.choose(Qt::Key_S));

    QCOMPARE(s.host.saveFileCalls.size(), 1);
    const host::OpenFileName &record = s.host.saveFileCalls[0];
    QCOMPARE(record.lpstrTitle, u"Save Search List"_s);
    QVERIFY(record.Flags & host::OFN_OVERWRITEPROMPT);
    // The folder may be followed by a NUL as in a C string; section() takes what stands before the
    // first one.
    QCOMPARE(record.lpstrInitialDir.section(QChar(0), 0, 0),
             QFile::decodeName(s.win->pList->NativePath()));
    // One path a line in list order, the last with its line feed too. The byte E9 has to come back
    // as that single byte, neither turned into UTF-8 nor replaced.
    QCOMPARE(readAll(saved),
             s.path("caf\xE9.txt") + '\n' + s.path("plain.txt") + '\n' + s.path("sub/deep.txt")
                 + '\n' + s.path("\xFF\xFE name.txt") + '\n');
    QVERIFY(s.host.boxes.isEmpty());
}

void tst_listfiles::aPathWithALineBreakIsRefused()
{
    Session s;
    QVERIFY(s.ok);
    s.add("plain.txt");
    s.add("line\nbreak.txt");
    const QByteArray saved = s.path("list.txt");
    s.host.chosenSaveFile = QFile::decodeName(saved);
    s.win->SaveSearchList();
    QCOMPARE(s.host.boxes.size(), 1);
    // One such path refuses the whole save, though plain.txt could be written. The box shows the
    // line feed as the symbol U+2424, which keeps the name on one line.
    QCOMPARE(s.host.boxes[0].text,
             u"A search list is kept one path a line, so it cannot hold this path, which has a "
             u"line break in its name:\n\n"_s
                 % QFile::decodeName(s.path("line\u2424break.txt"))
                 % u"\n\nThe search list was not saved."_s);
    QCOMPARE(s.host.boxes[0].flags, host::MB_ICONWARNING | host::MB_OK);
    // Nothing asked, nothing written.
    QVERIFY(s.host.saveFileCalls.isEmpty());
    // The dialog's answer was set above, so a save that went ahead would have made this file.
    QVERIFY(!QFile::exists(QFile::decodeName(saved)));
}

void tst_listfiles::aFailedSaveIsTold()
{
    Session s;
    QVERIFY(s.ok);
    s.add("plain.txt");
    // A folder where the file would go.
    const QString where = QFile::decodeName(s.path("sub"));
    // A folder cannot be opened for writing as a file whatever the user's rights, so the save
    // fails for an administrator too.
    s.host.chosenSaveFile = where;
    s.win->SaveSearchList();
    QCOMPARE(s.host.boxes.size(), 1);
    // Just the beginning is compared; the reason after it is left open.
    QVERIFY2(s.host.boxes[0].text.startsWith(u"The search list could not be saved in\n\n"_s % where
                                             % u"\n\n"_s),
             qPrintable(s.host.boxes[0].text));
    QCOMPARE(s.host.boxes[0].flags, host::MB_ICONERROR | host::MB_OK);
    QVERIFY(QFileInfo(where).isDir());
}

void tst_listfiles::openingAddsAsADropDoes()
{
    Session s;
    QVERIFY(s.ok);
    s.add("plain.txt");
    // Absolute and relative paths, a folder, one gone, one listed already, empty lines.
    const QByteArray list = s.path("the list");
    // "sub" and the last name are relative and have to be found below the folder that holds the
    // list. The last line has no line feed and still counts.
    QVERIFY(writeAll(list,
                     s.path("caf\xE9.txt") + "\n\n" + "sub\n" + s.path("plain.txt") + "\n"
                         + s.path("gone.txt") + "\n\xFF\xFE name.txt"));
    s.host.chosenFile = QFile::decodeName(list);
    QVERIFY(s.choose(Qt::Key_O));

    QCOMPARE(s.host.openFileCalls.size(), 1);
    QCOMPARE(s.host.openFileCalls[0].lpstrTitle, u"Open Search List"_s);
    QVERIFY(s.host.openFileCalls[0].Flags & host::OFN_FILEMUSTEXIST);
    // plain.txt keeps slot 1 and is not added a second time by its line in the list. The folder
    // "sub" gives the file inside it, at the place where its line stood.
    QCOMPARE(listed(),
             (QList<QByteArray> { s.path("plain.txt"), s.path("caf\xE9.txt"),
                                  s.path("sub/deep.txt"), s.path("\xFF\xFE name.txt") }));
    // Rows are text, so a byte that is not UTF-8 shows as U+FFFD: one for E9, two for FF FE. The
    // paths compared above still hold the bytes.
    QCOMPARE(rowTexts(s.win->lFiles),
             (QStringList { u"plain.txt"_s, u"caf\uFFFD.txt"_s, u"deep.txt"_s,
                            u"\uFFFD\uFFFD name.txt"_s }));
    // A single box, for the missing path. The empty lines and the path already listed pass without
    // a word.
    QCOMPARE(s.host.boxes.size(), 1);
    QCOMPARE(s.host.boxes[0].text,
             u"There is no file or folder at\n\n"_s % QFile::decodeName(s.path("gone.txt")));
}

void tst_listfiles::aListThatCannotBeReadIsTold_data()
{
    QTest::addColumn<QByteArray>("name");
    // A piece of the box's text: a list that fails to open and one that opens but names nothing
    // are told apart.
    QTest::addColumn<QString>("message");
    QTest::newRow("gone") << QByteArray("gone list") << u"could not be read from"_s;
    QTest::newRow("a folder") << QByteArray("sub") << u"could not be read from"_s;
    QTest::newRow("no paths in it") << QByteArray("empty list") << u"There are no paths in"_s;
}

void tst_listfiles::aListThatCannotBeReadIsTold()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, message);
    Session s;
    QVERIFY(s.ok);
    // Two line feeds, so the file has bytes but no path. It is written for each row, though one
    // row alone opens it.
    QVERIFY(writeAll(s.path("empty list"), "\n\n"));
    s.win->AddListFile(s.path(name));
    QCOMPARE(s.host.boxes.size(), 1);
    QVERIFY2(s.host.boxes[0].text.contains(message), qPrintable(s.host.boxes[0].text));
    QVERIFY(s.host.boxes[0].text.contains(QFile::decodeName(s.path(name))));
    QCOMPARE(gFiles.count(), 0);
    QVERIFY(QFile::remove(QFile::decodeName(s.path("empty list"))));
}

void tst_listfiles::savedAndOpenedTheListIsTheSame()
{
    Session s;
    QVERIFY(s.ok);
    // These names stand in descending byte order (FF, then p, then c), so a sort while saving or
    // opening would change the order and be noticed.
    for (const char *name : { "\xFF\xFE name.txt", "plain.txt", "caf\xE9.txt" })
        s.add(name);
    const QList<QByteArray> before = listed();
    const QByteArray saved = s.path("round trip.txt");
    s.host.chosenSaveFile = QFile::decodeName(saved);
    s.win->SaveSearchList();
    // Empties the list first; otherwise the paths would be there already and opening the file
    // would prove nothing.
    s.win->btnRemA_Click();
    QCOMPARE(gFiles.count(), 0);
    s.host.chosenFile = QFile::decodeName(saved);
    s.win->OpenSearchList();
    QCOMPARE(listed(), before);
    QVERIFY(s.host.boxes.isEmpty());
    QVERIFY(QFile::remove(QFile::decodeName(saved)));
}

void tst_listfiles::refusingTheDialogDoesNothing()
{
    Session s;
    QVERIFY(s.ok);
    s.add("plain.txt");
    // No file was chosen for the host, so both dialogs come back refused. The list holds a path,
    // so saving does get as far as its dialog.
    s.win->SaveSearchList();
    s.win->OpenSearchList();
    QCOMPARE(s.host.saveFileCalls.size(), 1);
    QCOMPARE(s.host.openFileCalls.size(), 1);
    QCOMPARE(listed(), QList<QByteArray> { s.path("plain.txt") });
    QVERIFY(s.host.boxes.isEmpty());
}

void tst_listfiles::listOnTheCommandLine_data()
{
    using Bytes = QList<QByteArray>;
    // The column's type has to be the very type that QFETCH names; the alias is QList<QByteArray>
    // itself, so the two agree.
    QTest::addColumn<Bytes>("arguments");
    QTest::addColumn<Bytes>("lists");
    QTest::addColumn<Bytes>("paths");
    QTest::newRow("a list and a path")
        << Bytes { "trawlix", "--list", "my.lst", "a" } << Bytes { "my.lst" } << Bytes { "a" };
    QTest::newRow("a list's name that is not UTF-8 keeps its bytes")
        << Bytes { "trawlix", "a", "--list", "caf\xe9.lst" } << Bytes { "caf\xe9.lst" }
        << Bytes { "a" };
    // Both ways of writing the option add to the same list, in order. The -k between them and its
    // x do not land among the paths.
    QTest::newRow("written with =, and twice")
        << Bytes { "trawlix", "--list=one", "-k", "x", "--list", "two" } << Bytes { "one", "two" }
        << Bytes {};
    // What follows --list is taken as the name as it stands, even when it looks like an option.
    QTest::newRow("a list whose name starts with a dash")
        << Bytes { "trawlix", "--list", "-k" } << Bytes { "-k" } << Bytes {};
}

void tst_listfiles::listOnTheCommandLine()
{
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QList<QByteArray>, lists);
    QFETCH(QList<QByteArray>, paths);
    // The first argument is the program's name, as in main, so it does not appear in the expected
    // paths.
    const StartRequest request = readArguments(arguments);
    QCOMPARE(request.lists, lists);
    QCOMPARE(request.paths, paths);
}

void tst_listfiles::startAddsTheListsBeforeThePaths()
{
    Session s;
    QVERIFY(s.ok);
    const QByteArray list = s.path("start list");
    QVERIFY(writeAll(list, "caf\xe9.txt\n" + s.path("gone.txt") + "\n"));
    // The paths are the second argument and the lists the third, yet the lists are added first:
    // caf\xe9.txt takes slot 1 and plain.txt slot 2.
    s.win->StartWith(u"needle"_s, { s.path("plain.txt") }, { list, s.path("no list") });
    QCOMPARE(s.win->txtKeyword->text(), u"needle"_s);
    QCOMPARE(listed(), (QList<QByteArray> { s.path("caf\xe9.txt"), s.path("plain.txt") }));
    QStringList texts;
    // Compares the first line of each box. The missing path in the first list is told before the
    // second list, which cannot be read.
    for (const host::ScriptedHost::Box &box : s.host.boxes)
        texts.append(box.text.section(u'\n', 0, 0));
    QCOMPARE(texts,
             (QStringList { u"There is no file or folder at"_s,
                            u"The search list could not be read from"_s }));
}

void tst_listfiles::linesAsAUserWroteThem_data()
{
    QTest::addColumn<QByteArray>("list"); // names below the fixture
    QTest::addColumn<QList<QByteArray>>("expected");
    QTest::addColumn<QString>("box"); // empty: none

    // The %1 in the rows stays in the text for now; the test puts the fixture's folder there,
    // since its name is not known while the rows are made.
    const QString nul = u"No file name holds a NUL byte (shown as \u2400), so there is no file or "
                        u"folder at"_s;
    // The length is given because a QByteArray made from a bare literal would stop at the first
    // NUL.
    QTest::newRow("a line of a NUL alone")
        << QByteArray("plain.txt\n\0\nsub\n", 15)
        << QList<QByteArray> { "plain.txt", "sub/deep.txt" } << nul % u"\n\n%1/\u2400"_s;
    // 9 bytes of name, the NUL, 4 of "junk" and the line feed make 15. plain.txt exists, so a name
    // cut at the NUL would wrongly be listed; the expected list is empty.
    QTest::newRow("a NUL inside a name is not the name before it")
        << QByteArray("plain.txt\0junk\n", 15) << QList<QByteArray> {}
        << nul % u"\n\n%1/plain.txt\u2400junk"_s;
    QTest::newRow("CR LF line ends")
        << QByteArray("plain.txt\r\nsub\r\n") << QList<QByteArray> { "plain.txt", "sub/deep.txt" }
        << QString();
    // Up to its line feed the line is "cr\r\r", and the file is named "cr\r": one CR goes with the
    // line end, the other belongs to the name.
    QTest::newRow("a CR that is part of the name stays")
        << QByteArray("cr\r\r\n") << QList<QByteArray> { "cr\r" } << QString();
    // Neither "gone\r" nor "gone" exists, and the box shows the name with its CR.
    QTest::newRow("a CR where nothing is, with or without it")
        << QByteArray("gone\r\n") << QList<QByteArray> {}
        << u"There is no file or folder at\n\n%1/gone\r"_s;
    QTest::newRow("blank lines and lines of spaces are passed over")
        << QByteArray("  \n\t\n \r\nplain.txt\n\n") << QList<QByteArray> { "plain.txt" }
        << QString();
    QTest::newRow("a last line without its line feed")
        << QByteArray("sub\nplain.txt") << QList<QByteArray> { "sub/deep.txt", "plain.txt" }
        << QString();
}

void tst_listfiles::linesAsAUserWroteThem()
{
    QFETCH(QByteArray, list);
    QFETCH(QList<QByteArray>, expected);
    QFETCH(QString, box);
    Session s;
    QVERIFY(s.ok);
    // Adds a file whose name ends in a CR, which the Session's own tree lacks, for the row that
    // needs it.
    const Tree cr(s.root, { "cr\r" });
    QVERIFY(cr.ok());
    QVERIFY(writeAll(s.path("the list"), list));
    s.win->AddListFile(s.path("the list"));
    QList<QByteArray> paths;
    for (const QByteArray &name : expected)
        paths.append(s.path(name));
    QCOMPARE(listed(), paths);
    QStringList boxes;
    for (const host::ScriptedHost::Box &shown : std::as_const(s.host.boxes))
        boxes.append(shown.text);
    // An empty box column means that no box at all may appear; otherwise there is exactly one,
    // with the folder filled in.
    QCOMPARE(boxes,
             box.isEmpty() ? QStringList() : QStringList { box.arg(QFile::decodeName(s.root)) });
}

void tst_listfiles::notAListIsRefused_data()
{
    QTest::addColumn<QByteArray>("list"); // written to the list file; empty for "name" as it is
    QTest::addColumn<QByteArray>("name"); // the list file
    QTest::addColumn<QString>("reason"); // empty: taken as a list
    QTest::addColumn<int>("named"); // the paths named as missing or holding a NUL, when taken

    QByteArray tenNuls;
    // Each turn adds one line with one NUL, three bytes, so the lines and the NULs grow together
    // to ten. The row after adds the eleventh, which tips the file from a list into binary data.
    for (int i = 0; i < 10; ++i)
        tenNuls += QByteArray("x\0\n", 3);
    QTest::newRow("ten lines with a NUL: a list, each line named")
        << tenNuls << QByteArray("the list") << QString() << 10;
    QTest::newRow("eleven: binary data")
        << tenNuls + QByteArray("y\0\n", 3) << QByteArray("the list")
        << u"It is not a search list: it holds binary data"_s << 0;
    QTest::newRow("a line as long as the longest path") << QByteArray(4095, 'a') + "\n"
                                                        << QByteArray("the list") << QString() << 1;
    // The CR of a line end does not count towards the length: 4,095 letters and a CR still pass,
    // where 4,096 letters do not.
    QTest::newRow("and with a CR after it") << QByteArray(4095, 'a') + "\r\n"
                                            << QByteArray("the list") << QString() << 1;
    QTest::newRow("a byte longer")
        << QByteArray(4096, 'a') + "\n"
        << QByteArray("the list") << u"It is not a search list: line 1 is longer than 4,095 bytes"_s
        << 0;
    QTest::newRow("a folder") << QByteArray() << QByteArray("sub")
                              << u"75: Path/File access error. Not a regular file"_s << 0;
    // A device that gives zeros without end, so it has to be refused for what it is and not after
    // reading it through.
    QTest::newRow("a device") << QByteArray() << QByteArray("/dev/zero")
                              << u"75: Path/File access error. Not a regular file"_s << 0;
}

void tst_listfiles::notAListIsRefused()
{
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, name);
    QFETCH(QString, reason);
    QFETCH(int, named);
    Session s;
    QVERIFY(s.ok);
    // A name with a leading slash is a path of its own; the others lie in the fixture's folder.
    const QByteArray file = name.startsWith('/') ? name : s.path(name);
    // The rows for the folder and the device have no bytes to write, so what is there already is
    // opened as it is.
    if (!list.isEmpty())
        QVERIFY(writeAll(file, list));
    s.win->AddListFile(file);
    QCOMPARE(gFiles.count(), 0);
    QCOMPARE(s.host.boxes.size(), 1);
    const QString text = s.host.boxes[0].text;
    if (reason.isEmpty()) {
        // A heading, an empty line, then one line for each path named. One path gives 2 line
        // feeds, ten give 2 + 10 - 1 = 11.
        QCOMPARE(text.count(u'\n'), 2 + named - 1);
    } else {
        QCOMPARE(text.section(u'\n', 0, 0), u"The search list could not be read from"_s);
        QVERIFY2(text.section(u'\n', 4).startsWith(reason), qPrintable(text));
    }
}

// What is read before it is already listed: the line is named, the rest of the list still comes.
void tst_listfiles::aLineTooLongBeyondTheHeadIsNamed()
{
    Session s;
    QVERIFY(s.ok);
    QByteArray list;
    // "plain.txt\n" is 10 bytes, so the loop ends after 900 lines at 9,000 bytes and the long line
    // is number 901, the number the box has to give. A line too long at number 1 refuses the whole
    // list instead.
    while (list.size() < 9000)
        list += "plain.txt\n";
    list += QByteArray(5000, 'L') + "\nsub\n";
    QVERIFY(writeAll(s.path("the list"), list));
    s.win->AddListFile(s.path("the list"));
    // The 900 equal lines give one entry, and "sub", which stands after the long line, is still
    // taken.
    QCOMPARE(listed(), (QList<QByteArray> { s.path("plain.txt"), s.path("sub/deep.txt") }));
    QCOMPARE(s.host.boxes.size(), 1);
    const QString text = s.host.boxes[0].text;
    QVERIFY2(text.startsWith(u"This is longer than any path can be (4,095 bytes) and was passed "
                             u"over:\n\nline 901: LLL"_s),
             qPrintable(text));
    // The 5,000 letters are not shown in full; an ellipsis stands for what is left out.
    QVERIFY(text.endsWith(u"L\u2026LLL"_s) || text.contains(u'\u2026'));
}

void tst_listfiles::aPathLongerThanTheSystemTakesIsToldSo()
{
    Session s;
    QVERIFY(s.ok);
    // The folder, a slash and the letters make 4,095 bytes together. For a folder of 20 bytes that
    // is 20 + 1 + 4,074.
    const QByteArray longest = s.path(QByteArray(4095 - s.root.size() - 1, 'a'));
    s.win->AddPaths({ longest, longest + 'a', s.path("plain.txt") });
    QCOMPARE(listed(), QList<QByteArray> { s.path("plain.txt") });
    QStringList heads;
    // The path that is too long is told first, though the missing one was given before it.
    for (const host::ScriptedHost::Box &box : std::as_const(s.host.boxes))
        heads.append(box.text.section(u'\n', 0, 0));
    // One as long as a path may be is looked for; one longer cannot be.
    QCOMPARE(heads,
             (QStringList { u"This is longer than any path can be (4,095 bytes) and was passed "
                            u"over:"_s,
                            u"There is no file or folder at"_s }));
}

void tst_listfiles::aLargeSparseFileIsNoList()
{
    Session s;
    QVERIFY(s.ok);
    const QByteArray list = s.path("sparse");
    const int fd = ::open(list.constData(), O_WRONLY | O_CREAT, 0644);
    QVERIFY(fd >= 0);
    // Makes the file 2^30 bytes long without writing any. It reads as NUL bytes with no line feed,
    // so its first line passes 4,095 bytes at once and the refusal speaks of the length, not of
    // binary data.
    QCOMPARE(::ftruncate(fd, off_t(1) << 30), 0);
    ::close(fd);
    s.win->AddListFile(list);
    QCOMPARE(gFiles.count(), 0);
    QCOMPARE(s.host.boxes.size(), 1);
    QVERIFY2(s.host.boxes[0].text.endsWith(u"It is not a search list: line 1 is longer than 4,095 "
                                           u"bytes, the longest path the system takes."_s),
             qPrintable(s.host.boxes[0].text));
}

void tst_listfiles::listFromAPipe_data()
{
    QTest::addColumn<bool>("relative");
    QTest::newRow("full paths") << false;
    QTest::newRow("paths from the current folder") << true;
}

// A FIFO whose writer is slow: the window pumps while it waits, and takes the lines as they come.
void tst_listfiles::listFromAPipe()
{
    QFETCH(bool, relative);
    Session s;
    QVERIFY(s.ok);
    const QByteArray fifo = s.path("fifo");
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    const QString before = QDir::currentPath();
    // From "sub", "deep.txt" is the file beside it and "../plain.txt" the one above, which has to
    // be listed without the "..". Lines from a pipe count from the current folder.
    QVERIFY(QDir::setCurrent(QFile::decodeName(s.path("sub"))));
    // Written by the window's thread and read by the writer's, hence atomic.
    std::atomic<int> pumps = 0;
    s.host.onPump = [&](int n) { pumps = n; };
    // The writer needs a thread of its own: opening a FIFO for writing waits until there is a
    // reader, and that reader is the window, busy in AddListFile below.
    std::jthread writer([&] {
        const int fd = ::open(fifo.constData(), O_WRONLY);
        const QByteArray first = relative ? QByteArray("deep.txt\n") : s.path("plain.txt") + '\n';
        ::write(fd, first.constData(), std::size_t(first.size()));
        // Slow: the rest only once the window has painted a few frames.
        while (pumps < 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The relative row ends without a line feed, so its last path is complete only when the
        // writer closes the FIFO.
        const QByteArray rest = relative ? QByteArray("../plain.txt") : s.path("sub") + '\n';
        ::write(fd, rest.constData(), std::size_t(rest.size()));
        ::close(fd);
    });
    s.win->AddListFile(fifo);
    writer.join();
    // The current folder belongs to the whole process. It is put back before the comparisons,
    // because a failed one leaves the function at once and later cases would start in the wrong
    // place.
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(listed(),
             relative ? (QList<QByteArray> { s.path("sub/deep.txt"), s.path("plain.txt") })
                      : (QList<QByteArray> { s.path("plain.txt"), s.path("sub/deep.txt") }));
    QVERIFY(s.host.boxes.isEmpty());
    QVERIFY(::unlink(fifo.constData()) == 0);
}

void tst_listfiles::listFromStandardInput()
{
    Session s;
    QVERIFY(s.ok);
    int ends[2];
    QCOMPARE(::pipe(ends), 0);
    // Keeps the real standard input open under another number, to be put back before the checks
    // that could end the case early.
    const int saved = ::dup(STDIN_FILENO);
    QCOMPARE(::dup2(ends[0], STDIN_FILENO), STDIN_FILENO);
    ::close(ends[0]);
    const QByteArray list = s.path("plain.txt") + "\n" + s.path("sub") + "\n";
    // The few bytes fit in the pipe's buffer, so the write does not wait for a reader. The writing
    // end is closed before the list is read; left open, the input would have no end.
    QCOMPARE(::write(ends[1], list.constData(), std::size_t(list.size())), list.size());
    ::close(ends[1]);
    s.win->StartWith(std::nullopt, {}, { "-" });
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    QCOMPARE(listed(), (QList<QByteArray> { s.path("plain.txt"), s.path("sub/deep.txt") }));
    QVERIFY(s.host.boxes.isEmpty());
    // The lone dash reaches the request as a list's name, which StartWith above reads as standard
    // input.
    QCOMPARE(readArguments({ "trawlix", "--list", "-" }).lists, QList<QByteArray> { "-" });
}

// A FIFO nobody writes to is waited for with the window alive, until Esc.
void tst_listfiles::escapeStopsAListThatDoesNotEnd()
{
    Session s;
    QVERIFY(s.ok);
    const QByteArray fifo = s.path("fifo");
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    // AddListFile does not come back until the wait is over, so Esc has to be pressed from inside
    // it. The fifth pump does this once.
    s.host.onPump = [&](int n) {
        if (n == 5)
            QTest::keyClick(s.win.get(), Qt::Key_Escape);
    };
    s.win->AddListFile(fifo);
    // At least five pumps show that the window was kept alive up to the key press and that the
    // list did not give up sooner.
    QVERIFY(s.host.pumps >= 5);
    QCOMPARE(gFiles.count(), 0);
    // The window has to be usable again after a list that was broken off.
    QVERIFY(s.win->isEnabled());
    QVERIFY(::unlink(fifo.constData()) == 0);
}

// Makes a main with a QApplication, which the widgets need. The moc file is included below because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_listfiles)
#include "tst_listfiles.moc"

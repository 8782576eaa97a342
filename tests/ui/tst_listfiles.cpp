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

#include <vector>

using namespace Qt::StringLiterals;
using codeMain::gFiles;

namespace {

// Goes through the global list slot by slot with fullPath(), so the result keeps the list's order
// and the raw bytes of the paths. Slots count from 1 up to and including count(); an empty list
// gives an empty result.
QList<QByteArray> listed()
{
    QList<QByteArray> paths;
    for (int slot = 1; slot <= gFiles.count(); ++slot)
        paths.append(gFiles.fullPath(slot));
    return paths;
}

// A file that cannot be opened yields a marker text and not empty bytes, so a comparison fails
// with a readable reason and the file is not taken for an empty one.
QByteArray readAll(const QByteArray &path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Opening for writing empties a file that is there already. A short write counts as a failure, and
// the destructor closes the file on return, so the bytes are written out before the caller hands
// the path on.
bool writeAll(const QByteArray &path, const QByteArray &bytes)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The main window with a folder of files whose names are bytes that are not all UTF-8.
class Session : public WindowFixture
{
    QTemporaryDir mDir; // made first, gone last

public:
    // A constructor cannot end the test that makes it with QVERIFY, so the outcome is kept in ok,
    // which the tests check before anything else. The names ending in a slash become folders.
    Session()
        : root(QFile::encodeName(mDir.path()))
        , tree(root,
               { "caf\xE9.txt", "plain.txt", "sub/", "sub/deep.txt", "line\nbreak.txt",
                 "\xFF\xFE name.txt" })
    {
        registerFontSubstitutes();
        win->show();
        win->activateWindow();
        ok = tree.ok() && QTest::qWaitForWindowActive(win.get());
    }

    QByteArray path(const QByteArray &name) const { return root + '/' + name; }
    void add(const QByteArray &name) { win->AddFile(root + '/', name); }
    // Opens the search list's menu and chooses the item of this access key.
    bool choose(Qt::Key key)
    {
        // The menu is asked for as a right click would ask: the event goes to the viewport, the
        // part of a scrolling list that gets its mouse events, with the same point given in local
        // and in screen coordinates.
        const QPoint at(5, 5);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at,
                               win->lFiles->viewport()->mapToGlobal(at));
        QApplication::sendEvent(win->lFiles->viewport(), &menu);
        if (!QTest::qWaitFor([this] { return QApplication::activePopupWidget() == win->mnuList; }))
            return false;
        // With the menu open the access key works without Alt. Escape fits here too: it closes the
        // menu and chooses nothing, which lets a test look at the items' states.
        QTest::keyClick(win->mnuList, key);
        return QTest::qWaitFor([this] { return !win->mnuList->isVisible(); });
    }

    // Members are made in the order they are declared, not the order of the initialiser list: root
    // takes its value from mDir and tree is built in root, so these three must stay in this order.
    QByteArray root;
    Tree tree;
    bool ok = false;
};

// Takes its arguments by value because a command line is made of writable char pointers. They
// point into this copy, which lives until the call returns. The first argument stands for the
// program's name, as in main().
StartRequest readArguments(QList<QByteArray> arguments)
{
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    // The closing null pointer follows the C rule for argv. It is not part of the count, which
    // comes from arguments and not from argv.
    argv.push_back(nullptr);
    return readCommandLine(int(arguments.size()), argv.data()).request;
}

} // namespace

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
};

void tst_listfiles::theSearchListHasAMenu()
{
    Session s;
    QVERIFY(s.ok);
    QCOMPARE(s.win->mnuList->objectName(), u"mnuList"_s);
    QStringList captions;
    // A separator is an action with empty text, which is why the third caption expected is an
    // empty string.
    for (const QAction *item : s.win->mnuList->actions())
        captions.append(item->text());
    // After a line, the folder filter's own item.
    QCOMPARE(captions,
             (QStringList { u"&Save Search List..."_s, u"&Open Search List..."_s, QString(),
                            u"Folder &Filter..."_s }));
    QCOMPARE(s.win->mnuListItem[0], s.win->mnuList->actions()[0]);

    // With nothing listed there is nothing to save.
    QVERIFY(s.choose(Qt::Key_Escape));
    // The state is read after the menu has been opened and closed, so it does not matter whether
    // the window updates the item when the list changes or when the menu opens.
    QVERIFY(!s.win->mnuListItem[0]->isEnabled());
    QVERIFY(s.win->mnuListItem[1]->isEnabled());
    s.add("plain.txt");
    QVERIFY(s.choose(Qt::Key_Escape));
    QVERIFY(s.win->mnuListItem[0]->isEnabled());
}

void tst_listfiles::savedAsTheFileSystemsBytes()
{
    Session s;
    QVERIFY(s.ok);
    s.add("caf\xE9.txt");
    s.add("plain.txt");
    s.win->AddFile(s.root + "/sub/", "deep.txt");
    s.add("\xFF\xFE name.txt");
    const QByteArray saved = s.path("saved list.txt");
    // The scripted host answers the save dialog with this name. The QString has to lead back to
    // the same bytes, so it is made with decodeName().
    s.host.chosenSaveFile = QFile::decodeName(saved);
    QVERIFY(s.choose(Qt::Key_S));

    QCOMPARE(s.host.saveFileCalls.size(), 1);
    const host::OpenFileName &record = s.host.saveFileCalls[0];
    QCOMPARE(record.lpstrTitle, u"Save Search List"_s);
    QVERIFY(record.Flags & host::OFN_OVERWRITEPROMPT);
    // The folder field may hold a null character; section() takes the text in front of the first
    // one, or the whole text if there is none.
    QCOMPARE(record.lpstrInitialDir.section(QChar(0), 0, 0),
             QFile::decodeName(s.win->pList->NativePath()));
    // Four files give four lines in list order, with a line break after the last one too. The
    // comparison is on bytes, so a detour through UTF-8 that altered E9, FF or FE would fail here.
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
    // The message shows the line break as the visible sign U+2424, which keeps the path on one
    // line of the box.
    QCOMPARE(s.host.boxes[0].text,
             u"A search list is kept one path a line, so it cannot hold this path, which has a "
             u"line break in its name:\n\n"_s
                 % QFile::decodeName(s.path("line\u2424break.txt"))
                 % u"\n\nThe search list was not saved."_s);
    QCOMPARE(s.host.boxes[0].flags, host::MB_ICONWARNING | host::MB_OK);
    // Nothing asked, nothing written.
    QVERIFY(s.host.saveFileCalls.isEmpty());
    // One bad path refuses the whole list: plain.txt could have been saved, but no partial file is
    // left behind.
    QVERIFY(!QFile::exists(QFile::decodeName(saved)));
}

void tst_listfiles::aFailedSaveIsTold()
{
    Session s;
    QVERIFY(s.ok);
    s.add("plain.txt");
    // A folder where the file would go.
    const QString where = QFile::decodeName(s.path("sub"));
    s.host.chosenSaveFile = where;
    s.win->SaveSearchList();
    QCOMPARE(s.host.boxes.size(), 1);
    // Only the start is compared, up to the blank line after the path; what follows is left open
    // and printed if the check fails.
    QVERIFY2(s.host.boxes[0].text.startsWith(u"The search list could not be saved in\n\n"_s % where
                                             % u"\n\n"_s),
             qPrintable(s.host.boxes[0].text));
    QCOMPARE(s.host.boxes[0].flags, host::MB_ICONERROR | host::MB_OK);
    // The folder must survive the attempt: a save that cleared its target out of the way first
    // would fail here.
    QVERIFY(QFileInfo(where).isDir());
}

void tst_listfiles::openingAddsAsADropDoes()
{
    Session s;
    QVERIFY(s.ok);
    s.add("plain.txt");
    // Absolute and relative paths, a folder, one gone, one listed already, empty lines.
    const QByteArray list = s.path("the list");
    // Six lines: an absolute path, an empty line, the relative folder sub, a path listed already,
    // one that is gone, and a relative name with no line break after it. The relative ones are
    // found under root, the folder the list itself is in.
    QVERIFY(writeAll(list,
                     s.path("caf\xE9.txt") + "\n\n" + "sub\n" + s.path("plain.txt") + "\n"
                         + s.path("gone.txt") + "\n\xFF\xFE name.txt"));
    s.host.chosenFile = QFile::decodeName(list);
    QVERIFY(s.choose(Qt::Key_O));

    QCOMPARE(s.host.openFileCalls.size(), 1);
    QCOMPARE(s.host.openFileCalls[0].lpstrTitle, u"Open Search List"_s);
    QVERIFY(s.host.openFileCalls[0].Flags & host::OFN_FILEMUSTEXIST);
    // plain.txt keeps slot 1 and is not added a second time, and sub is replaced by the file
    // inside it. One file before and three new ones make four.
    QCOMPARE(listed(),
             (QList<QByteArray> { s.path("plain.txt"), s.path("caf\xE9.txt"),
                                  s.path("sub/deep.txt"), s.path("\xFF\xFE name.txt") }));
    // The rows show names without folders. A byte that is not UTF-8 appears as U+FFFD, one for
    // each such byte, so the stored path and the shown text differ on purpose.
    QCOMPARE(rowTexts(s.win->lFiles),
             (QStringList { u"plain.txt"_s, u"caf\uFFFD.txt"_s, u"deep.txt"_s,
                            u"\uFFFD\uFFFD name.txt"_s }));
    QCOMPARE(s.host.boxes.size(), 1);
    QCOMPARE(s.host.boxes[0].text,
             u"There is no file or folder at\n\n"_s % QFile::decodeName(s.path("gone.txt")));
}

// "gone list" is not made anywhere, "sub" is the tree's folder, and "empty list" is written by the
// test itself with two line breaks and nothing else.
void tst_listfiles::aListThatCannotBeReadIsTold_data()
{
    QTest::addColumn<QByteArray>("name");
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
    QVERIFY(writeAll(s.path("empty list"), "\n\n"));
    s.win->AddListFile(s.path(name));
    QCOMPARE(s.host.boxes.size(), 1);
    QVERIFY2(s.host.boxes[0].text.contains(message), qPrintable(s.host.boxes[0].text));
    QVERIFY(s.host.boxes[0].text.contains(QFile::decodeName(s.path(name))));
    QCOMPARE(gFiles.count(), 0);
    // remove() fails for a missing file, so this also shows that reading the list left it in
    // place.
    QVERIFY(QFile::remove(QFile::decodeName(s.path("empty list"))));
}

void tst_listfiles::savedAndOpenedTheListIsTheSame()
{
    Session s;
    QVERIFY(s.ok);
    // The names go in by falling byte value (FF, p, c), so a save or an open that sorted the list
    // would change the order and be noticed.
    for (const char *name : { "\xFF\xFE name.txt", "plain.txt", "caf\xE9.txt" })
        s.add(name);
    const QList<QByteArray> before = listed();
    const QByteArray saved = s.path("round trip.txt");
    s.host.chosenSaveFile = QFile::decodeName(saved);
    s.win->SaveSearchList();
    s.win->btnRemA_Click();
    // The list must be empty here, or the comparison below could pass on entries that had not come
    // from the file.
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
    s.win->SaveSearchList();
    s.win->OpenSearchList();
    // One recorded call each shows that both dialogs were reached. No file name was set on the
    // host, so both come back refused, and the unchanged list is due to that.
    QCOMPARE(s.host.saveFileCalls.size(), 1);
    QCOMPARE(s.host.openFileCalls.size(), 1);
    QCOMPARE(listed(), QList<QByteArray> { s.path("plain.txt") });
    QVERIFY(s.host.boxes.isEmpty());
}

void tst_listfiles::listOnTheCommandLine_data()
{
    using Bytes = QList<QByteArray>;
    QTest::addColumn<Bytes>("arguments");
    QTest::addColumn<Bytes>("lists");
    QTest::addColumn<Bytes>("paths");
    QTest::newRow("a list and a path")
        << Bytes { "trawlix", "--list", "my.lst", "a" } << Bytes { "my.lst" } << Bytes { "a" };
    QTest::newRow("a list's name that is not UTF-8 keeps its bytes")
        << Bytes { "trawlix", "a", "--list", "caf\xe9.lst" } << Bytes { "caf\xe9.lst" }
        << Bytes { "a" };
    // The value x belongs to -k and must not turn up among the paths. Both spellings of --list add
    // to one result, in the order given.
    QTest::newRow("written with =, and twice")
        << Bytes { "trawlix", "--list=one", "-k", "x", "--list", "two" } << Bytes { "one", "two" }
        << Bytes {};
    // The argument after --list is taken as its value even when it looks like an option.
    QTest::newRow("a list whose name starts with a dash")
        << Bytes { "trawlix", "--list", "-k" } << Bytes { "-k" } << Bytes {};
}

void tst_listfiles::listOnTheCommandLine()
{
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QList<QByteArray>, lists);
    QFETCH(QList<QByteArray>, paths);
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
    // The arguments are keyword, paths, lists, yet the lists are added first: caf\xe9.txt lands in
    // front of plain.txt. A missing path or list gives a message and does not stop what comes
    // after it.
    s.win->StartWith(u"needle"_s, { s.path("plain.txt") }, { list, s.path("no list") });
    QCOMPARE(s.win->txtKeyword->text(), u"needle"_s);
    QCOMPARE(listed(), (QList<QByteArray> { s.path("caf\xe9.txt"), s.path("plain.txt") }));
    QStringList texts;
    for (const host::ScriptedHost::Box &box : s.host.boxes)
        texts.append(box.text.section(u'\n', 0, 0));
    QCOMPARE(texts,
             (QStringList { u"There is no file or folder at"_s,
                            u"The search list could not be read from"_s }));
}

// Supplies a main() that makes the application object before the tests run, which widgets need.
// The moc file is included because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(tst_listfiles)
#include "tst_listfiles.moc"

// SPDX-License-Identifier: MIT
#include "core/codeMain.h"
#include "platform/desktop/DesktopHost.h"
#include "platform/desktop/Pointer.h"
#include "tests/support/FileTree.h"
#include "tests/support/ListRows.h"
#include "tests/support/ModalWindow.h"
#include "tests/support/WindowFixture.h"
#include "ui/controls/Fonts.h"
#include "ui/main/Browser.h"
#include "ui/main/StatusPanel.h"
#include "ui/main/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using codeMain::gFiles;

namespace {

QByteArray fileUri(const QByteArray &path)
{
    return "file://" + path.toPercentEncoding("/");
}

// Drag and drop events only point to their data, so the caller holds the result until the events
// have been handled.
std::unique_ptr<QMimeData> uriList(const QList<QByteArray> &uris)
{
    auto data = std::make_unique<QMimeData>();
    // CR LF ends each entry of a text/uri-list, the last one too.
    data->setData(u"text/uri-list"_s, uris.join("\r\n") + "\r\n");
    return data;
}

// Drags data over the list and, when it is taken, drops it there; whether the list took it.
bool dropOn(PathListBox *list, const QMimeData &data)
{
    // A scroll area gets its drag and drop events through its viewport, so they are sent there and
    // not to the list itself.
    QWidget *target = list->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // As in a real drag, a refused enter is followed by no drop.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // The adding follows the drop once the drop has ended.
    QCoreApplication::processEvents();
    // Move was offered as well, so this also checks that the list settles on a copy: after a move
    // the source of the drag may delete its files.
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

// The full paths of the search list's rows, as the file system's bytes.
QList<QByteArray> listedPaths(const PathListBox *list)
{
    return rowPaths(list);
}

// The same paths as gFiles holds them, to compare with the rows of the list. Slots count from 1,
// so the last one is count() itself.
QList<QByteArray> slotPaths()
{
    QList<QByteArray> paths;
    for (int slot = 1; slot <= gFiles.count(); ++slot)
        paths.append(gFiles.fullPath(slot));
    return paths;
}

// Keeps the order of the names; an empty name is the root without a slash after it. Under /t, ""
// and "a" give /t and /t/a.
QList<QByteArray> under(const QByteArray &root, const QList<QByteArray> &names)
{
    QList<QByteArray> paths;
    for (const QByteArray &name : names)
        paths.append(name.isEmpty() ? root : root + '/' + name);
    return paths;
}

// What the status panel shows after an adding. The count has a space on each side: 2 files and "0"
// give "Number of files:", " 2 ", an empty line, "Amount of bytes:", "0".
QStringList listStatus(int files, const QString &bytes)
{
    return { u"Number of files:"_s, u" "_s + QString::number(files) + u' ', QString(),
             u"Amount of bytes:"_s, bytes };
}

// Finds a row by the bytes of its path, not by the text it shows; null when no row has it, so a
// caller checks before use.
QListWidgetItem *dirRow(DirListBox *list, const QByteArray &path)
{
    for (int row = 0; row < list->count(); ++row)
        if (DirListBox::rowNativePath(list->item(row)) == path)
            return list->item(row);
    return nullptr;
}

void openMenuAt(QListWidget *list, QListWidgetItem *row)
{
    // Without a row the point lies just above the list's lower edge. That is empty ground only
    // while the rows do not reach so far down.
    const QPoint at = row ? list->visualItemRect(row).center() : QPoint(2, list->height() - 4);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &menu);
}

} // namespace

// Folders and files into the search list in one go: dropped, from the directory list's menu, or
// given by path.
class tst_adding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Qt Test runs init and cleanup around each test function and each of its data rows, so a row
    // starts with an empty folder and a new window.
    void init();
    void cleanup();

    void dropAddsWhatTheFileListWouldShow_data();
    void dropAddsWhatTheFileListWouldShow();
    void addingRunsBusyAndDisabled();
    void escapeStopsAndKeepsWhatWasAdded();
    void unreadableFoldersToldOnceAtTheEnd_data();
    void unreadableFoldersToldOnceAtTheEnd();
    void dragTakesLocalFilesOnly_data();
    void dragTakesLocalFilesOnly();
    void missingPathsToldInOneBox();
    void manyMissingPathsNamedAFewCountedTheRest_data();
    void manyMissingPathsNamedAFewCountedTheRest();
    void pathsHoldingNulRefusedAndNamed_data();
    void pathsHoldingNulRefusedAndNamed();
    void linksThatLeadNowhereCounted();
    void escapeClosesTheBoxesThatEndAnAdding_data();
    void escapeClosesTheBoxesThatEndAnAdding();
    void folderMenuAddsAllBelow();
    void folderMenuOnlyOnAFolder();

private:
    std::unique_ptr<QTemporaryDir> mDir;
    // The path of mDir as the file system's bytes, for building and comparing paths; the expected
    // messages take mDir->path() as text.
    QByteArray mRoot;
    std::unique_ptr<WindowFixture> mWindow;
    // Owned by mWindow; valid from init to cleanup.
    frmMain *w = nullptr;
};

void tst_adding::initTestCase()
{
    registerFontSubstitutes();
}

void tst_adding::init()
{
    mDir = std::make_unique<QTemporaryDir>();
    QVERIFY(mDir->isValid());
    mRoot = QFile::encodeName(mDir->path());
    mWindow = std::make_unique<WindowFixture>();
    w = mWindow->win.get();
    w->show();
    // The tests send keys, clicks and drags, so they start only once the window is really up.
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

void tst_adding::cleanup()
{
    // The window goes before the folder whose files it lists, the reverse of init.
    mWindow.reset();
    mDir.reset();
}

void tst_adding::dropAddsWhatTheFileListWouldShow_data()
{
    using Names = QList<QByteArray>;
    // An entry ending in a slash is a folder, "a -> b" a link named a that leads to b, and the
    // rest are files.
    QTest::addColumn<Names>("tree");
    QTest::addColumn<Names>("dropped"); // "" is the tree's folder itself
    QTest::addColumn<Names>("listed");

    // The expected order has a folder's own files before those of its subfolders, and a.txt before
    // B.txt although B is the smaller byte.
    QTest::newRow("a folder with subfolders and hidden files")
        << Names { "a.txt", "B.txt", "sub/", "sub/c", "sub/deep/", "sub/deep/d", ".hid/", ".hid/h" }
        << Names { "" } << Names { "a.txt", "B.txt", ".hid/h", "sub/c", "sub/deep/d" };
    // A link to a folder met during the walk is not followed, so sub/f comes up once and the walk
    // ends.
    QTest::newRow("a link loop") << Names { "sub/", "sub/f", "sub/loop -> ..", "up -> sub" }
                                 << Names { "" } << Names { "sub/f" };
    // The first mention fixes the place: f is listed once, and the folder then adds only g.
    QTest::newRow("a file twice, and again in its folder")
        << Names { "f", "g" } << Names { "f", "f", "" } << Names { "f", "g" };
    // The order of the drop wins over sorting, so z/1 stands before a.
    QTest::newRow("files and folders in the order dropped")
        << Names { "z/", "z/1", "a" } << Names { "z", "a" } << Names { "z/1", "a" };
    // Named directly, a link is followed, unlike one met in a walk, and the file keeps the link's
    // name in its path: ln/x, not real/x.
    QTest::newRow("a link to a folder, dropped, is walked")
        << Names { "real/", "real/x", "ln -> real" } << Names { "ln" } << Names { "ln/x" };
    // Neither byte can occur in UTF-8, so a path that was decoded to text with replacement
    // characters on the way would no longer match.
    QTest::newRow("names that are not UTF-8")
        << Names { "\xff/", "\xff/\xfe.txt" } << Names { "\xff" } << Names { "\xff/\xfe.txt" };
}

void tst_adding::dropAddsWhatTheFileListWouldShow()
{
    QFETCH(QList<QByteArray>, tree);
    QFETCH(QList<QByteArray>, dropped);
    QFETCH(QList<QByteArray>, listed);
    const Tree made(mRoot, tree);
    QVERIFY(made.ok());

    QList<QByteArray> uris;
    for (const QByteArray &path : under(mRoot, dropped))
        uris.append(fileUri(path));
    QVERIFY(dropOn(w->lFiles, *uriList(uris)));

    const QList<QByteArray> expected = under(mRoot, listed);
    // The rows and the slots are checked separately, since a file has to stand at the same place
    // in both.
    QCOMPARE(listedPaths(w->lFiles), expected);
    QCOMPARE(slotPaths(), expected);
    QCOMPARE(w->pStatus->lines(), listStatus(int(expected.size()), u"0"_s));
    // The row with the link loop shows no box either: its links lead to real folders and so are
    // not links that lead nowhere.
    QVERIFY(mWindow->host.boxes.isEmpty());
}

void tst_adding::addingRunsBusyAndDisabled()
{
    const Tree made(mRoot, { "a", "sub/", "sub/b" });
    QVERIFY(made.ok());
    // With a keyword and listed files there is something to search, so the search button can be
    // expected to be enabled at the end.
    w->txtKeyword->setText(u"x"_s);
    QStringList seen;
    // Notes the pointer and the window's state at each pump, the moments at which the user could
    // see or do something while the adding runs.
    mWindow->host.onPump = [&](int) {
        seen.append((MousePointer(w) == host::kPointerBusy ? u"busy"_s : u"default"_s)
                    % (w->isEnabled() ? u" enabled"_s : u" disabled"_s));
    };
    w->AddPaths({ mRoot });
    // The walk's first chance to pump, then the two of add-all's ending.
    QCOMPARE(seen, (QStringList { u"busy disabled"_s, u"busy disabled"_s, u"default enabled"_s }));
    QCOMPARE(MousePointer(w), host::kPointerDefault);
    QVERIFY(w->isEnabled());
    QVERIFY(w->btnSearch->isEnabled());
    QCOMPARE(w->pStatus->lines(), listStatus(2, u"0"_s));
}

void tst_adding::escapeStopsAndKeepsWhatWasAdded()
{
    const Tree made(mRoot, { "a", "b", "sub/", "sub/c", "sub/more/", "sub/more/d" });
    QVERIFY(made.ok());
    // The first pump comes after the folder's own files.
    mWindow->host.onPump = [&](int pump) {
        // At this pump a and b are listed and sub has not been entered, which is why just those
        // two remain. The window is disabled meanwhile, and the key must reach the walk all the
        // same.
        if (pump == 1)
            QTest::keyClick(w, Qt::Key_Escape);
    };
    w->AddPaths({ mRoot });
    QCOMPARE(listedPaths(w->lFiles), under(mRoot, { "a", "b" }));
    QCOMPARE(w->pStatus->lines(), listStatus(2, u"0"_s));
    // A stopped adding has to end like a finished one, with the window enabled and the pointer
    // restored, and it is not reported as a problem.
    QVERIFY(w->isEnabled());
    QCOMPARE(MousePointer(w), host::kPointerDefault);
    QVERIFY(mWindow->host.boxes.isEmpty());
}

void tst_adding::unreadableFoldersToldOnceAtTheEnd_data()
{
    QTest::addColumn<QList<QByteArray>>("shut");
    QTest::addColumn<QString>("message");
    QTest::newRow("one") << QList<QByteArray> { "shut" }
                         << u"1 folder could not be read and was passed over.\n\n"
                            u"Permission denied."_s;
    // The inner folder is found only by walking open, so the count has to gather failures from
    // different depths into one message.
    QTest::newRow("two, one inside a readable one")
        << QList<QByteArray> { "shut", "open/shut" }
        << u"2 folders could not be read and were passed over.\n\nPermission denied."_s;
}

void tst_adding::unreadableFoldersToldOnceAtTheEnd()
{
    QFETCH(QList<QByteArray>, shut);
    QFETCH(QString, message);
    const Tree made(mRoot,
                    { "open/", "open/a", "open/shut/", "open/shut/x", "shut/", "shut/y", "z" });
    QVERIFY(made.ok());
    // QTemporaryDir makes its folder for the owner alone. It is opened to others here so that the
    // folders set to mode 0 are the only ones that fail.
    QCOMPARE(::chmod(mRoot.constData(), 0755), 0);
    for (const QByteArray &folder : under(mRoot, shut))
        QCOMPARE(::chmod(folder.constData(), 0), 0);
    bool enabledAtTheBox = false;
    {
        // Mode 0 does not keep root out, so the adding runs within this scope; the checks come
        // after it.
        AsNobody nobody;
        QVERIFY(nobody.ok());
        w->AddPaths({ mRoot });
        enabledAtTheBox = w->isEnabled();
    }
    // z is the root's own file and so comes before open/a. shut/y is missing in both rows, and
    // open/shut/x is expected only when its folder can be read.
    QList<QByteArray> expected = under(mRoot, { "z", "open/a" });
    if (!shut.contains("open/shut"))
        expected.append(mRoot + "/open/shut/x");
    QCOMPARE(listedPaths(w->lFiles), expected);
    // Nothing runs the event loop between the adding and this check, so the box must have come
    // before AddPaths returned.
    QCOMPARE(mWindow->host.boxes.size(), 1);
    QCOMPARE(mWindow->host.boxes[0].text, message);
    QCOMPARE(mWindow->host.boxes[0].title, u"Trawlix"_s);
    QCOMPARE(mWindow->host.boxes[0].flags, host::MB_ICONWARNING | host::MB_OK);
    QVERIFY(enabledAtTheBox);
}

void tst_adding::dragTakesLocalFilesOnly_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("uri"); // %1 stands for the file's path
    QTest::addColumn<bool>("taken");
    // The path begins with a slash, so the host part is empty here, which means this machine, as
    // localhost does in the next row.
    QTest::newRow("a local file") << QByteArray("text/uri-list") << QByteArray("file://%1") << true;
    QTest::newRow("localhost") << QByteArray("text/uri-list") << QByteArray("file://localhost%1")
                               << true;
    QTest::newRow("another host") << QByteArray("text/uri-list")
                                  << QByteArray("file://elsewhere.example%1") << false;
    QTest::newRow("a web address")
        << QByteArray("text/uri-list") << QByteArray("https://example.org%1") << false;
    // The path of an existing file is still refused when it comes as plain text and not as a list
    // of URIs.
    QTest::newRow("plain text") << QByteArray("text/plain") << QByteArray("%1") << false;
}

void tst_adding::dragTakesLocalFilesOnly()
{
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, uri);
    QFETCH(bool, taken);
    const Tree made(mRoot, { "f" });
    QVERIFY(made.ok());
    QMimeData data;
    data.setData(QString::fromLatin1(format),
                 QByteArray(uri).replace("%1", QByteArray(mRoot + "/f")));
    QCOMPARE(dropOn(w->lFiles, data), taken);
    QCOMPARE(listedPaths(w->lFiles), taken ? under(mRoot, { "f" }) : QList<QByteArray>());
}

void tst_adding::missingPathsToldInOneBox()
{
    const Tree made(mRoot, { "f" });
    QVERIFY(made.ok());
    // The file that exists stands between two missing paths, so a miss must neither end the adding
    // nor bring up a box of its own.
    w->AddPaths(under(mRoot, { "nope", "f", "gone/x" }));
    QCOMPARE(listedPaths(w->lFiles), under(mRoot, { "f" }));
    QCOMPARE(mWindow->host.boxes.size(), 1);
    QCOMPARE(mWindow->host.boxes[0].text,
             u"There is no file or folder at these places:\n\n"_s % mDir->path() % u"/nope\n"_s
                 % mDir->path() % u"/gone/x"_s);
    QCOMPARE(mWindow->host.boxes[0].title, u"Trawlix"_s);
}

void tst_adding::manyMissingPathsNamedAFewCountedTheRest_data()
{
    QTest::addColumn<int>("missing");
    QTest::addColumn<QString>("last"); // the box's last line
    // The numbers start at 0, so the tenth path is gone9.
    QTest::newRow("as many as are named") << 10 << u"/gone9"_s;
    QTest::newRow("one more than are named") << 11 << u"and 1 more."_s;
    // Ten of the 5000 are named, which leaves 4990, written with a separator for the thousands.
    QTest::newRow("thousands") << 5000 << u"and 4,990 more."_s;
}

void tst_adding::manyMissingPathsNamedAFewCountedTheRest()
{
    QFETCH(int, missing);
    QFETCH(QString, last);
    QList<QByteArray> paths;
    for (int i = 0; i < missing; ++i)
        paths.append(mRoot + "/gone" + QByteArray::number(i));
    w->AddPaths(paths);
    QCOMPARE(mWindow->host.boxes.size(), 1);
    const QStringList lines = mWindow->host.boxes[0].text.split(u'\n');
    QCOMPARE(lines.first(), u"There is no file or folder at these places:"_s);
    // The heading, an empty line, ten paths, and the count of the rest.
    QCOMPARE(lines.size(), 2 + 10 + (missing > 10 ? 1 : 0));
    QCOMPARE(lines[2], mDir->path() % u"/gone0"_s);
    // Only the end is compared, since a line with a path begins with the fixture's folder, whose
    // name differs from run to run.
    QVERIFY2(lines.last().endsWith(last), qPrintable(lines.last()));
}

void tst_adding::pathsHoldingNulRefusedAndNamed_data()
{
    QTest::addColumn<bool>("dropped"); // else given as the command line gives paths
    QTest::addColumn<QByteArray>("given"); // below the fixture; %00 is the NUL
    QTest::newRow("a drop of the folder's NUL") << true << QByteArray("%00");
    QTest::newRow("a drop of a name with a NUL inside") << true << QByteArray("f%00junk");
    QTest::newRow("given with a NUL inside") << false << QByteArray("f%00junk");
}

// The system stops a path at a NUL: "f\0junk" would be taken for "f", and the folder's own NUL
// for the folder, again in every subfolder.
void tst_adding::pathsHoldingNulRefusedAndNamed()
{
    QFETCH(bool, dropped);
    QFETCH(QByteArray, given);
    const Tree made(mRoot, { "f", "g" });
    QVERIFY(made.ok());
    // The NUL is built by length, because a "\0" literal would convert to an empty array and the
    // bad path would lose its NUL.
    const QByteArray bad = mRoot + '/' + QByteArray(given).replace("%00", QByteArray(1, '\0'));
    if (dropped) {
        // The given part is joined after the encoding, for it holds %00 already; encoded again,
        // its percent sign would become %25 and no NUL would arrive.
        const std::unique_ptr<QMimeData> data = uriList(
            { fileUri(mRoot + "/g"), "file://" + mRoot.toPercentEncoding("/") + '/' + given });
        QVERIFY(dropOn(w->lFiles, *data));
    } else {
        // The bad path comes first, so this also shows that refusing it does not keep g out.
        w->StartWith(std::nullopt, { bad, mRoot + "/g" });
    }
    QCOMPARE(listedPaths(w->lFiles), under(mRoot, { "g" }));
    QCOMPARE(mWindow->host.boxes.size(), 1);
    QCOMPARE(mWindow->host.boxes[0].text,
             u"No file name holds a NUL byte (shown as \u2400), so there is no file or folder "
             u"at\n\n"_s
                 % QFile::decodeName(bad).replace(QChar(0), u'\u2400'));
}

void tst_adding::linksThatLeadNowhereCounted()
{
    const Tree made(mRoot, { "f", "gone -> nowhere", "loop -> loop", "sub/", "sub/up -> ../gone" });
    QVERIFY(made.ok());
    // gone is given by name and also lies in the folder. By name it is a missing path and gets the
    // first box; the walk counts it again among its three, with loop and with sub/up, which leads
    // to gone.
    w->AddPaths({ mRoot, mRoot + "/gone" });
    QCOMPARE(listedPaths(w->lFiles), under(mRoot, { "f" }));
    QStringList texts;
    for (const host::ScriptedHost::Box &box : std::as_const(mWindow->host.boxes))
        texts.append(box.text);
    QCOMPARE(texts,
             (QStringList { u"There is no file or folder at\n\n"_s % mDir->path() % u"/gone"_s,
                            u"3 links that lead nowhere (to nothing, or round a loop of links) "
                            u"passed over."_s }));
}

void tst_adding::escapeClosesTheBoxesThatEndAnAdding_data()
{
    QTest::addColumn<QByteArray>("given");
    // %1 becomes the fixture's folder. The second message has no %1, so arg() leaves its text as
    // it is.
    QTest::addColumn<QString>("message");
    QTest::newRow("a path that does not exist")
        << QByteArray("nope") << u"There is no file or folder at\n\n%1/nope"_s;
    QTest::newRow("a folder that cannot be read")
        << QByteArray()
        << u"1 folder could not be read and was passed over.\n\nPermission denied."_s;
}

// The boxes as the desktop shows them, answered by the key.
void tst_adding::escapeClosesTheBoxesThatEndAnAdding()
{
    QFETCH(QByteArray, given);
    QFETCH(QString, message);
    const Tree made(mRoot, { "f", "shut/", "shut/x" });
    QVERIFY(made.ok());
    QCOMPARE(::chmod(mRoot.constData(), 0755), 0);
    QCOMPARE(::chmod(QByteArray(mRoot + "/shut").constData(), 0), 0);
    host::DesktopHost desktop;
    // Declared after desktop and so destroyed before it. While it stands, boxes are real windows
    // and not entries in the scripted host's record.
    host::InstallGuard guard(&desktop);

    QString shown;
    bool closedByEscape = false;
    // Set up before the adding, because the box holds AddPaths in its own loop until something
    // closes it.
    whenModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        shown = box->text();
        QTest::keyClick(box, Qt::Key_Escape);
        // The key has been handled when keyClick returns, so the box's visibility already tells
        // whether Escape closed it.
        closedByEscape = !box->isVisible();
        // A box that ignores Escape is closed by its button, so that the test fails below and does
        // not hang.
        if (!closedByEscape)
            box->button(QMessageBox::Ok)->click();
    });
    {
        AsNobody nobody;
        QVERIFY(nobody.ok());
        w->AddPaths({ given.isEmpty() ? mRoot : QByteArray(mRoot + "/" + given) });
    }
    QCOMPARE(shown, message.arg(mDir->path()));
    QVERIFY(closedByEscape);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void tst_adding::folderMenuAddsAllBelow()
{
    const Tree made(mRoot, { "top", "sub/", "sub/a", "sub/deep/", "sub/deep/b" });
    QVERIFY(made.ok());
    QVERIFY(w->pList->setPath(mRoot));
    QListWidgetItem *sub = dirRow(w->pList, mRoot + "/sub");
    QVERIFY(sub);
    // Remembered to show below that a right click on another row does not change the choice.
    const QListWidgetItem *current = w->pList->currentItem();

    // A real right click brings a mouse press and a context menu event; the test sends the two one
    // after the other.
    QTest::mouseClick(w->pList->viewport(), Qt::RightButton, {},
                      w->pList->visualItemRect(sub).center());
    openMenuAt(w->pList, sub);
    // This line is reached only if the menu opens without a loop of its own that would hold up
    // openMenuAt.
    QTRY_COMPARE(QApplication::activePopupWidget(), w->mnuFolders);
    QCOMPARE(w->mnuFolders->actions(), (QList<QAction *> { w->mnuFolder[0], w->mnuFolder[1] }));
    QCOMPARE(w->mnuFolder[0]->text(), u"Add &All Files Below"_s);
    // The right click leaves the current directory chosen.
    QCOMPARE(w->pList->currentItem(), current);

    // A is the letter marked by & in the entry's text, so the key chooses that entry and closes
    // the menu.
    QTest::keyClick(w->mnuFolders, Qt::Key_A);
    QTRY_VERIFY(!w->mnuFolders->isVisible());
    // top lies beside sub, not below it, and so must not be listed.
    QCOMPARE(listedPaths(w->lFiles), under(mRoot, { "sub/a", "sub/deep/b" }));
    QCOMPARE(w->pStatus->lines(), listStatus(2, u"0"_s));
    // Adding from sub does not enter it: the directory list still shows the root.
    QCOMPARE(w->pList->NativePath(), mRoot);
}

void tst_adding::folderMenuOnlyOnAFolder()
{
    QVERIFY(w->pList->setPath(mRoot));
    openMenuAt(w->pList, nullptr);
    // Gives a menu whose opening was only queued the chance to appear before the checks that there
    // is none.
    QCoreApplication::processEvents();
    QVERIFY(!w->mnuFolders->isVisible());
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
}

// Writes main() with the application object and runs the private slots as tests. The class with
// Q_OBJECT is defined in a .cpp file, so its moc output is included after it.
QTEST_MAIN(tst_adding)
#include "tst_adding.moc"

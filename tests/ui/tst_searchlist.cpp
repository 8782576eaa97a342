// SPDX-License-Identifier: MIT
#include "core/codeMain.h"
#include "platform/FileNames.h"
#include "platform/Volumes.h"
#include "platform/desktop/Pointer.h"
#include "tests/support/ListRows.h"
#include "tests/support/WindowFixture.h"
#include "ui/controls/Fonts.h"
#include "ui/main/Browser.h"
#include "ui/main/StatusPanel.h"
#include "ui/main/frmMain.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using codeMain::gFiles;

namespace {

// A directory of files made for one test; every file holds as many bytes as its name is long
// unless a size is given.
struct Fixture
{
    // QTemporaryDir deletes the directory and its contents when it is destroyed, so the files live
    // exactly as long as the Fixture.
    QTemporaryDir dir;

    // Native separators, because the paths are compared with what the window shows. There is no
    // separator at the end, so a test that expects one appends it.
    QString path() const { return QDir::toNativeSeparators(dir.path()); }
    QString file(const QString &name) const { return dir.filePath(name); }

    // The default of -1 writes the name itself, so totals can be worked out from the names:
    // "a.txt" holds 5 bytes. A size of 0 makes an empty file. The file is flushed and closed when
    // out goes out of scope, so its size is on disk once make returns.
    void make(const QString &name, qint64 size = -1)
    {
        QFile out(dir.filePath(name));
        QVERIFY(out.open(QIODevice::WriteOnly));
        if (size < 0)
            out.write(name.toUtf8());
        else
            QVERIFY(out.resize(size)); // sparse: a large size costs no disk
    }
};

// Gives the texts from top to bottom, so that one comparison checks the number of rows, their
// order and their wording.
QStringList rows(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

// The overload for the other list class, so that a test can write rows(...) for either kind of
// list.
QStringList rows(const PathListBox *list)
{
    return rowTexts(list);
}

// Reads the names from the global array rather than from the widget; comparing the result with
// rows(w->lFiles) shows that the two are in step. Files take slots 1 to count(), so with two files
// slots 1 and 2 are read and slot 0 is left out. The names are stored as bytes and decoded here
// for the comparison.
QStringList listedNames()
{
    QStringList names;
    for (int slot = 1; slot <= gFiles.count(); ++slot)
        names.append(QFile::decodeName(gFiles[slot].Name));
    return names;
}

// The five lines the panel should hold: caption, count between two spaces, an empty line, caption,
// bytes. Two files make the second line " 2 ". The bytes come as text because the panel groups the
// digits of large totals.
QStringList listStatus(int files, const QString &bytes)
{
    return { u"Number of files:"_s, u" "_s + QString::number(files) + u' ', QString(),
             u"Amount of bytes:"_s, bytes };
}

// The row of list showing text.
QListWidgetItem *rowOf(QListWidget *list, const QString &text)
{
    // Takes the topmost row if several match, and gives null if none does; a caller that passes
    // the result to centreOf needs a row that exists.
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

QString yesNo(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

// The point is in the coordinates of the viewport, so the mouse events must be sent to
// list->viewport() and not to the list itself. The item must not be null.
QPoint centreOf(QListWidget *list, QListWidgetItem *item)
{
    return list->visualItemRect(item).center();
}

// The same for a PathListBox, whose rows are named by their number from zero instead of by an
// item.
QPoint centreOf(const PathListBox *list, int row)
{
    return rowRect(list, row).center();
}

// A file whose name is whatever bytes the test gives, UTF-8 or not.
bool makeNative(const QByteArray &path, const QByteArray &content)
{
    // Plain system calls, because QFile takes its name as a QString, and bytes that are not UTF-8
    // would not survive that conversion.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    // A short write counts as a failure too.
    const bool written
        = ::write(fd, content.constData(), std::size_t(content.size())) == content.size();
    // close comes first in the condition so that the descriptor is released even when the write
    // failed; with the operands swapped, a failed write would skip it.
    return ::close(fd) == 0 && written;
}

} // namespace

// The search list: lFiles and gFiles in step, the buttons' rules, the panel, the browser.
class tst_SearchList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs initTestCase once before the tests, and init and cleanup around each test
    // function, or around each of its data rows. A slot ending in _data is no test itself but
    // fills the table for the slot of the same name.
    void initTestCase();
    void init();
    void cleanup();

    void startsEmptyWithItsPanel();
    void pathGetsOneSeparator_data();
    void pathGetsOneSeparator();
    void duplicatesFollowTheFileSystem_data();
    void duplicatesFollowTheFileSystem();
    void addAllAppendsOnlyTheUnlisted();
    void addAllRunsBusyAndDisabledThenPumps();
    void addAllOfAnEmptyDirectoryAddsNothing();
    void addSelectedInListOrder();
    void addSelectedWithNoneSelectedRedrawsThePanel();
    void firstClickOnFileListEnablesAdd();
    void doubleClickOnFileAddsIt();
    void removeOneKeepsSelectionPlace_data();
    void removeOneKeepsSelectionPlace();
    void removeOneWithoutSelectionRemovesNothing();
    void removeTheOnlyFileEmptiesTheList();
    void doubleClickOnListedFileRemovesIt();
    void clearDisablesSearchWhateverTheKeyword();
    void searchButtonFollowsKeywordAndList();
    void stopStaysWhateverTheListAndKeyword_data();
    void stopStaysWhateverTheListAndKeyword();
    void totalCountsVanishedFileAsZero();
    void totalBeyond32BitsShownInFull();
    void fileListShowsHiddenFilesAndSelectsMany();
    void directoryListShowsAncestorsAndChildren();
    void directoryListOpensRowOnDoubleClickOrEnter();
    void drivesAreMountedVolumesRootFirst();
    void rootIsFirstDriveWhereItIsNoMountPoint();
    void browserOpensElsewhereWhenCurrentDirectoryIsGone();
    void singleClickNeverRemovesWhateverTheStyle();
    void namesThatAreNotUtf8();
    void unreadableDriveSendsDriveListBack();
    void driveRemembersItsLastDirectory();

private:
    // Not among the slots, since Qt Test would run it as a test there.
    void showDirectory(const QString &path);

    // Owns the window and its host; mHost and w below point into it. They are set anew by init and
    // must not be used once cleanup has reset this.
    std::unique_ptr<WindowFixture> mWindow;
    host::ScriptedHost *mHost = nullptr;
    frmMain *w = nullptr;
    std::unique_ptr<Fixture> f;
};

void tst_SearchList::initTestCase()
{
    // Done before init builds the first window, so that the substitutes are in place when its
    // controls ask for their fonts.
    registerFontSubstitutes();
}

void tst_SearchList::init()
{
    f = std::make_unique<Fixture>();
    QVERIFY(f->dir.isValid());
    mWindow = std::make_unique<WindowFixture>();
    mHost = &mWindow->host;
    w = mWindow->win.get();
    w->show();
    // The tests send mouse events to positions inside the lists, so the window must really be on
    // screen first.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, so the focus
    // checks depend on this wait.
    QVERIFY(QTest::qWaitForWindowActive(w));
}

void tst_SearchList::cleanup()
{
    // The reverse order of init: the window goes before the directory it may be showing is
    // deleted.
    mWindow.reset();
    f.reset();
}

// Goes through the directory list, as a user would, and then checks that the file list has
// followed. The path may be given in any spelling, since the expected one is cleaned and made
// native first.
void tst_SearchList::showDirectory(const QString &path)
{
    QVERIFY(w->pList->setPath(path));
    QCOMPARE(w->fList->Path(), QDir::toNativeSeparators(QDir::cleanPath(path)));
}

void tst_SearchList::startsEmptyWithItsPanel()
{
    QCOMPARE(w->lFiles->count(), 0);
    // gFiles is global and outlives a window, so this also shows that a new window does not start
    // with the files of an earlier test.
    QCOMPARE(gFiles.count(), 0);
    QCOMPARE(w->pStatus->lines(), listStatus(0, u"0"_s));
    QVERIFY(!w->btnAdd1->isEnabled());
    QVERIFY(!w->btnRem1->isEnabled());
    QVERIFY(!w->btnSearch->isEnabled());
}

// Pairs the directory given to AddFile with the one expected in gFiles: "/text" and "/text/" are
// both stored as "/text/", while "/" and an empty path both become "/".
void tst_SearchList::pathGetsOneSeparator_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("stored");

    const QString sep = QDir::separator();
    QTest::newRow("root keeps its one separator") << sep << sep;
    QTest::newRow("directory gets one added") << sep + u"text"_s << sep + u"text"_s + sep;
    QTest::newRow("ending in a separator is kept")
        << sep + u"text"_s + sep << sep + u"text"_s + sep;
    QTest::newRow("empty becomes the separator") << QString() << sep;
}

void tst_SearchList::pathGetsOneSeparator()
{
    QFETCH(QString, path);
    QFETCH(QString, stored);

    // Neither the directory nor the file is made here; AddFile lists a file by its path and name
    // even if there is none on disk.
    w->AddFile(path, u"a.txt"_s);
    QCOMPARE(gFiles.count(), 1);
    QCOMPARE(QFile::decodeName(gFiles[1].Path), stored);
    QCOMPARE(QFile::decodeName(gFiles[1].Name), u"a.txt"_s);
    QCOMPARE(rows(w->lFiles), QStringList { u"a.txt"_s });
    // Slot 0 is a placeholder that stays empty, which is why the first file is looked up in slot
    // 1.
    QVERIFY(gFiles[0].Path.isEmpty() && gFiles[0].Name.isEmpty());

    // The same file given with or without the separator is one file.
    w->AddFile(stored, u"a.txt"_s);
    QCOMPARE(gFiles.count(), 1);
}

// The table holds pairs of files but no expected result, because whether two spellings mean one
// file depends on the file system. The test works that out for itself.
void tst_SearchList::duplicatesFollowTheFileSystem_data()
{
    QTest::addColumn<QString>("firstPath");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("secondPath");
    QTest::addColumn<QString>("secondName");

    const QString sep = QDir::separator();
    const QString docs = sep + u"Docs"_s;
    QTest::newRow("same text") << docs << u"readme.txt"_s << docs << u"readme.txt"_s;
    QTest::newRow("other letter case")
        << sep + u"DOCS"_s << u"README.TXT"_s << docs << u"readme.txt"_s;
    QTest::newRow("name case only") << docs << u"README"_s << docs << u"readme"_s;
    QTest::newRow("other directory")
        << docs << u"readme.txt"_s << docs + sep + u"old"_s << u"readme.txt"_s;
}

void tst_SearchList::duplicatesFollowTheFileSystem()
{
    QFETCH(QString, firstPath);
    QFETCH(QString, firstName);
    QFETCH(QString, secondPath);
    QFETCH(QString, secondName);

    // With a keyword present, the first file is enough to enable the search button, so the
    // button's state below depends on AddFile alone.
    w->txtKeyword->setText(u"main"_s);
    w->AddFile(firstPath, firstName);
    QVERIFY(w->btnSearch->isEnabled());
    w->btnSearch->setEnabled(false); // shows whether the refused addition touches the button
    w->AddFile(secondPath, secondName);

    // On this host two names are one file exactly when the file system says so.
    const QString sep = QDir::separator();
    // The expectation comes from the same key function for both files. The paths in the table have
    // no separator at the end, so one is put in before the name.
    const bool same = host::sameFileKey(QFile::encodeName(firstPath + sep + firstName))
        == host::sameFileKey(QFile::encodeName(secondPath + sep + secondName));
#if defined(Q_OS_LINUX)
    // On Linux the expectation itself is pinned down: keys are equal just when the text is, so
    // "/DOCS/README.TXT" and "/Docs/readme.txt" are two files.
    QCOMPARE(same, firstPath + firstName == secondPath + secondName);
#endif
    if (same) {
        QCOMPARE(rows(w->lFiles), QStringList { firstName });
        // A refused addition leaves the button as the test set it, while an accepted one works out
        // its state again and enables it.
        QVERIFY(!w->btnSearch->isEnabled());
    } else {
        QCOMPARE(rows(w->lFiles), (QStringList { firstName, secondName }));
        QVERIFY(w->btnSearch->isEnabled());
    }
    QCOMPARE(listedNames(), rows(w->lFiles));
    // True in both cases: the second file is either listed itself or the same file as the first.
    QCOMPARE(w->IsListed(secondPath + sep, secondName), true);
    // One letter more makes another name, so a match on the beginning of a name would fail here.
    QCOMPARE(w->IsListed(firstPath + sep, firstName + u'x'), false);
}

void tst_SearchList::addAllAppendsOnlyTheUnlisted()
{
    for (const QString &name : { u"a.txt"_s, u"B.txt"_s, u"c.txt"_s, u"d.txt"_s })
        f->make(name);
    w->AddFile(u"/elsewhere"_s, u"first"_s);
    showDirectory(f->path());
    // The order ignores letter case; by plain character codes "B.txt" would stand before "a.txt".
    QCOMPARE(rows(w->fList), (QStringList { u"a.txt"_s, u"B.txt"_s, u"c.txt"_s, u"d.txt"_s }));
    // Two files of the directory are listed beforehand and out of order. Adding everything must
    // leave c and a where they are and append just B and d, in the order of the file list.
    w->AddFile(f->path(), u"c.txt"_s);
    w->AddFile(f->path(), u"a.txt"_s);

    w->btnAddA_Click();

    const QStringList expected { u"first"_s, u"c.txt"_s, u"a.txt"_s, u"B.txt"_s, u"d.txt"_s };
    QCOMPARE(rows(w->lFiles), expected);
    QCOMPARE(listedNames(), expected);
    // Slot 1 holds the file from /elsewhere, so the check of the directory starts at slot 2.
    for (int slot = 2; slot <= gFiles.count(); ++slot)
        QCOMPARE(QFile::decodeName(gFiles[slot].Path), f->path() + QDir::separator());
    QCOMPARE(w->pStatus->lines(), listStatus(5, u"20"_s)); // 4 files of 5 bytes, one missing

    // All of them again: nothing changes.
    w->btnAddA_Click();
    QCOMPARE(rows(w->lFiles), expected);
}

void tst_SearchList::addAllRunsBusyAndDisabledThenPumps()
{
    f->make(u"one"_s);
    f->make(u"two"_s);
    showDirectory(f->path());
    w->txtKeyword->setText(u"x"_s);
    // Disabling a window takes the focus from the control that has it, so the focus is placed here
    // and looked for again at the end.
    w->btnAddA->setFocus();

    QStringList seen;
    // Records what an event handled during each pump would find. isEnabledTo(w) leaves the
    // window's own state out of account; isEnabled() would report false for the search button
    // during the first pump simply because the whole window is disabled.
    mHost->onPump = [&](int pump) {
        seen.append(u"pump %1: enabled %2, pointer %3, rows %4, panel %5, search %6"_s.arg(pump)
                        .arg(yesNo(w->isEnabled()))
                        .arg(MousePointer(w))
                        .arg(w->lFiles->count())
                        .arg(w->pStatus->lines().value(1))
                        .arg(yesNo(w->btnSearch->isEnabledTo(w))));
    };
    QTest::mouseClick(w->btnAddA, Qt::LeftButton);

    // Both rows, the panel and the search button are up to date at the first pump, so no event is
    // handled with a half-filled list. The second pump comes after the window is enabled and its
    // pointer restored. The double spaces around the 2 come from the panel line " 2 ".
    QCOMPARE(
        seen,
        (QStringList { u"pump 1: enabled false, pointer 11, rows 2, panel  2 , search true"_s,
                       u"pump 2: enabled true, pointer 0, rows 2, panel  2 , search true"_s }));
    QVERIFY(w->isEnabled());
    QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(QApplication::focusWidget(), w->btnAddA);
}

void tst_SearchList::addAllOfAnEmptyDirectoryAddsNothing()
{
    showDirectory(f->path());
    // With a keyword present, the empty list is the one reason left for the search button to stay
    // disabled.
    w->txtKeyword->setText(u"x"_s);
    w->btnAddA_Click();
    QCOMPARE(w->lFiles->count(), 0);
    QVERIFY(!w->btnSearch->isEnabled());
    QCOMPARE(w->pStatus->lines(), listStatus(0, u"0"_s));
    // The same two pumps as with files to add: an empty directory takes no shortcut.
    QCOMPARE(mHost->pumps, 2);
}

void tst_SearchList::addSelectedInListOrder()
{
    const QStringList names { u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s };
    for (const QString &name : names)
        f->make(name);
    showDirectory(f->path());
    QCOMPARE(rows(w->fList), names);

    // Control-click d, then a, then c.
    QWidget *viewport = w->fList->viewport();
    // The rows are picked in the order d, a, c, but the files are expected as a, c, d: additions
    // follow the rows of the file list, not the order of the clicks.
    for (const QString &name : { u"d"_s, u"a"_s, u"c"_s })
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier,
                          centreOf(w->fList, rowOf(w->fList, name)));
    QCOMPARE(w->fList->selectedItems().size(), 3);
    QVERIFY(w->btnAdd1->isEnabled());
    QTest::mouseClick(w->btnAdd1, Qt::LeftButton);

    QCOMPARE(rows(w->lFiles), (QStringList { u"a"_s, u"c"_s, u"d"_s }));
    QCOMPARE(listedNames(), rows(w->lFiles));
    // Three names of one letter give three files of one byte.
    QCOMPARE(w->pStatus->lines(), listStatus(3, u"3"_s));

    // A shift-click range adds the rest; the three listed ones are skipped.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier,
                      centreOf(w->fList, rowOf(w->fList, u"a"_s)));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier,
                      centreOf(w->fList, rowOf(w->fList, u"e"_s)));
    // All five rows are selected now. a, c and d are refused as listed, and b and e go to the end,
    // which gives a, c, d, b, e.
    w->btnAdd1_Click();
    QCOMPARE(rows(w->lFiles), (QStringList { u"a"_s, u"c"_s, u"d"_s, u"b"_s, u"e"_s }));
}

void tst_SearchList::addSelectedWithNoneSelectedRedrawsThePanel()
{
    f->make(u"a"_s);
    QVERIFY(QDir(f->dir.path()).mkdir(u"sub"_s));
    showDirectory(f->path());
    // A selection made by the program enables the button just as a click does.
    w->fList->item(0)->setSelected(true);
    QVERIFY(w->btnAdd1->isEnabled());
    // The subdirectory holds no files, so the selection goes with the old rows while the add
    // button stays enabled. That is how the button can be pressed with nothing selected.
    showDirectory(f->dir.filePath(u"sub"_s));
    QVERIFY(w->fList->selectedItems().isEmpty());

    // The panel is given other text first; otherwise it would already hold the expected lines and
    // a missing redraw would go unnoticed.
    w->pStatus->Cls();
    w->pStatus->Print(u"Search completed!!"_s);
    w->btnAdd1_Click();
    QCOMPARE(w->lFiles->count(), 0);
    QCOMPARE(w->pStatus->lines(), listStatus(0, u"0"_s));
    QVERIFY(w->btnAdd1->isEnabled()); // never disabled again
}

void tst_SearchList::firstClickOnFileListEnablesAdd()
{
    f->make(u"a"_s);
    showDirectory(f->path());
    // Showing a directory with files in it does not enable the button; a selection is needed.
    QVERIFY(!w->btnAdd1->isEnabled());
    QTest::mouseClick(w->fList->viewport(), Qt::LeftButton, Qt::NoModifier,
                      centreOf(w->fList, w->fList->item(0)));
    QVERIFY(w->btnAdd1->isEnabled());
    QCOMPARE(w->lFiles->count(), 0); // a click only selects
}

void tst_SearchList::doubleClickOnFileAddsIt()
{
    f->make(u"a"_s);
    f->make(u"bb"_s);
    showDirectory(f->path());
    QWidget *viewport = w->fList->viewport();
    // Worked out once and used again below: adding a file changes the search list but not the rows
    // of this one.
    const QPoint onB = centreOf(w->fList, rowOf(w->fList, u"bb"_s));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, onB);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, onB);
    QCOMPARE(rows(w->lFiles), QStringList { u"bb"_s });
    QCOMPARE(QFile::decodeName(gFiles[1].Path), f->path() + QDir::separator());
    QCOMPARE(w->pStatus->lines(), listStatus(1, u"2"_s));

    // Enter on the current row adds it too; a second time it is refused.
    w->fList->setCurrentRow(0);
    // The key presses below act on the current row, which is "a".
    w->fList->setFocus();
    QTest::keyClick(w->fList, Qt::Key_Return);
    QTest::keyClick(w->fList, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(rows(w->lFiles), (QStringList { u"bb"_s, u"a"_s }));

    // A double click with the right button adds nothing.
    QTest::mouseDClick(viewport, Qt::RightButton, Qt::NoModifier, onB);
    QCOMPARE(w->lFiles->count(), 2);
}

// After a removal the selection stays on the same row number, or goes to the last row if that
// number is gone: of three files, removing row 0 selects 0, row 1 selects 1, and row 2 selects 1.
// The three cases run once for the button and once for the key, so the two must behave alike.
void tst_SearchList::removeOneKeepsSelectionPlace_data()
{
    QTest::addColumn<bool>("byKey"); // the Delete key on the list, else the remove button
    QTest::addColumn<int>("selected");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("selectedAfter");

    for (const bool byKey : { false, true }) {
        const QString how = byKey ? u"Delete key, "_s : u"button, "_s;
        QTest::newRow(qPrintable(how + u"first"_s))
            << byKey << 0 << QStringList { u"two"_s, u"three"_s } << 0;
        QTest::newRow(qPrintable(how + u"middle: the next file moves up"_s))
            << byKey << 1 << QStringList { u"one"_s, u"three"_s } << 1;
        QTest::newRow(qPrintable(how + u"last: the one above"_s))
            << byKey << 2 << QStringList { u"one"_s, u"two"_s } << 1;
    }
}

void tst_SearchList::removeOneKeepsSelectionPlace()
{
    QFETCH(bool, byKey);
    QFETCH(int, selected);
    QFETCH(QStringList, left);
    QFETCH(int, selectedAfter);

    // There are no such files on disk, so the panel is expected to count two files but 0 bytes
    // after the removal.
    for (const QString &name : { u"one"_s, u"two"_s, u"three"_s })
        w->AddFile(u"/d"_s, name);
    w->txtKeyword->setText(u"k"_s);
    w->lFiles->setCurrentRow(selected);
    QVERIFY(w->btnRem1->isEnabled());
    if (byKey) {
        w->lFiles->setFocus();
        QTest::keyClick(w->lFiles, Qt::Key_Delete);
    } else {
        // The focus starts outside the list, so that finding it in the list afterwards shows the
        // removal has moved it there.
        w->txtKeyword->setFocus();
        QTest::mouseClick(w->btnRem1, Qt::LeftButton);
    }

    QCOMPARE(rows(w->lFiles), left);
    QCOMPARE(listedNames(), left);
    // Slots run one ahead of rows. Removing "two" leaves row 1 selected, and slot 2 must then hold
    // "three", so the selected row and the array name the same file.
    QCOMPARE(QFile::decodeName(gFiles[selectedAfter + 1].Name), left[selectedAfter]);
    const QList<int> now = selectedRows(w->lFiles);
    QCOMPARE(now.size(), 1);
    QCOMPARE(now.first(), selectedAfter);
    QCOMPARE(QApplication::focusWidget(), w->lFiles);
    QVERIFY(w->btnRem1->isEnabled());
    QVERIFY(w->btnSearch->isEnabled());
    QCOMPARE(w->pStatus->lines(), listStatus(2, u"0"_s));
}

void tst_SearchList::removeOneWithoutSelectionRemovesNothing()
{
    w->AddFile(u"/d"_s, u"one"_s);
    w->AddFile(u"/d"_s, u"two"_s);
    // Emptied so that the comparison below shows the panel is drawn again even though nothing is
    // removed.
    w->pStatus->Cls();
    // With two files listed and none selected there is no telling which is meant, so both stay. A
    // list of one file is treated differently; see removeTheOnlyFileEmptiesTheList.
    w->btnRem1_Click();
    QCOMPARE(rows(w->lFiles), (QStringList { u"one"_s, u"two"_s }));
    QCOMPARE(listedNames(), rows(w->lFiles));
    QCOMPARE(w->pStatus->lines(), listStatus(2, u"0"_s));
    // Nor does the Delete key.
    w->lFiles->clearSelection();
    w->lFiles->setFocus();
    QTest::keyClick(w->lFiles, Qt::Key_Delete);
    QCOMPARE(rows(w->lFiles), (QStringList { u"one"_s, u"two"_s }));

    // RemoveEntry on the placeholder alone leaves the placeholder alone.
    gFiles.reset();
    // The array is empty while the widget still shows its two rows, so slot 1 names no file; the
    // count must stay at 0.
    w->RemoveEntry(1);
    QCOMPARE(gFiles.count(), 0);
}

void tst_SearchList::removeTheOnlyFileEmptiesTheList()
{
    f->make(u"only"_s);
    w->txtKeyword->setText(u"k"_s);
    w->AddFile(f->path(), u"only"_s);
    QVERIFY(w->btnSearch->isEnabled());
    // Selecting the row is what enables the remove button, which has to be disabled again once the
    // list is empty.
    w->lFiles->setCurrentRow(0);
    QVERIFY(w->btnRem1->isEnabled());

    w->btnRem1_Click();

    QCOMPARE(w->lFiles->count(), 0);
    QCOMPARE(gFiles.count(), 0);
    QVERIFY(!w->btnRem1->isEnabled());
    QVERIFY(!w->btnSearch->isEnabled());
    QCOMPARE(w->pStatus->lines(), listStatus(0, u"0"_s));

    // The one file goes also when it is not selected.
    w->AddFile(f->path(), u"only"_s);
    // With one file there is no doubt which is meant, so the button removes it without a
    // selection.
    w->lFiles->clearSelection();
    w->btnRem1_Click();
    QCOMPARE(w->lFiles->count(), 0);
}

// The double click removes; Enter, a key pressed easily by mistake, removes nothing, also when
// one file is listed and none is selected.
void tst_SearchList::doubleClickOnListedFileRemovesIt()
{
    for (const QString &name : { u"one"_s, u"two"_s, u"three"_s })
        w->AddFile(u"/d"_s, name);
    QWidget *viewport = w->lFiles->viewport();
    const QPoint onTwo = centreOf(w->lFiles, 1);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, onTwo);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, onTwo);
    QCOMPARE(rows(w->lFiles), (QStringList { u"one"_s, u"three"_s }));
    // Row 1 stays selected and now shows "three". value() gives -1 when no row is selected, so
    // that case fails the comparison instead of reading past the end of the list.
    QCOMPARE(selectedRows(w->lFiles).value(0, -1), 1);

    // Both keys are pressed while "three" is selected, where a removal would show at once.
    for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Enter })
        QTest::keyClick(w->lFiles, key);
    QCOMPARE(rows(w->lFiles), (QStringList { u"one"_s, u"three"_s }));
    QCOMPARE(listedNames(), rows(w->lFiles));

    // Takes away the selected "three" and leaves "one". With the selection cleared this is the
    // state in which the remove button would still take the file, and Enter must not.
    w->btnRem1_Click();
    w->lFiles->clearSelection();
    QTest::keyClick(w->lFiles, Qt::Key_Return);
    QCOMPARE(rows(w->lFiles), QStringList { u"one"_s });
}

void tst_SearchList::clearDisablesSearchWhateverTheKeyword()
{
    w->txtKeyword->setText(u"main"_s);
    w->AddFile(u"/d"_s, u"one"_s);
    w->AddFile(u"/d"_s, u"two"_s);
    // Enables the remove button, so that finding it disabled after the clearing means something.
    w->lFiles->setCurrentRow(0);
    QVERIFY(w->btnSearch->isEnabled());

    QTest::mouseClick(w->btnRemA, Qt::LeftButton);
    QCOMPARE(w->lFiles->count(), 0);
    QCOMPARE(gFiles.count(), 0);
    QVERIFY(!w->btnRem1->isEnabled());
    QVERIFY(!w->btnSearch->isEnabled());
    QCOMPARE(w->pStatus->lines(), listStatus(0, u"0"_s));

    // The keyword is still in its field, so a single file makes a search possible again.
    w->AddFile(u"/d"_s, u"one"_s);
    QVERIFY(w->btnSearch->isEnabled());
}

void tst_SearchList::searchButtonFollowsKeywordAndList()
{
    // A file without a keyword is not enough; from here on the list stays as it is and the keyword
    // alone decides.
    w->AddFile(u"/d"_s, u"one"_s);
    QVERIFY(!w->btnSearch->isEnabled());
    w->txtKeyword->setFocus();
    QTest::keyClick(w->txtKeyword, Qt::Key_M);
    QVERIFY(w->btnSearch->isEnabled());
    QTest::keyClick(w->txtKeyword, Qt::Key_Backspace);
    QVERIFY(!w->btnSearch->isEnabled());
    QTest::keyClick(w->txtKeyword, Qt::Key_Space); // spaces count as a keyword
    QVERIFY(w->btnSearch->isEnabled());
    w->txtKeyword->clear(); // a change made by the program counts too
    QVERIFY(!w->btnSearch->isEnabled());

    // The caption alone changes nothing: only a run keeps the button as its Stop.
    w->btnSearch->setText(u"&Stop"_s);
    // The button is disabled at this point, so becoming enabled shows that the rule is applied
    // whatever the caption says, and the caption itself is left alone.
    w->txtKeyword->setText(u"x"_s);
    QVERIFY(w->btnSearch->isEnabled());
    QCOMPARE(w->btnSearch->text(), u"&Stop"_s);
}

// The second number is the length of the list when the run ends: 0 once it has been emptied, 3
// when just the keyword is gone. The first stays 0 because no file has been read to its end.
void tst_SearchList::stopStaysWhateverTheListAndKeyword_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("searched"); // when the run has been stopped
    QTest::newRow("the list cleared") << u"clear"_s << u"0 of 0"_s;
    QTest::newRow("every file removed") << u"remove"_s << u"0 of 0"_s;
    QTest::newRow("the keyword emptied") << u"keyword"_s << u"0 of 3"_s;
}

// The Search button is the Stop button during a run: the list and the keyword may change, it
// stays. Three large files read in pieces; the change comes while the first is read.
void tst_SearchList::stopStaysWhateverTheListAndKeyword()
{
    QFETCH(QString, change);
    QFETCH(QString, searched);
    codeMain::gReadMethod = codeMain::ReadBinary;
    // 262144 bytes for each file, enough to be read in several pieces with pumps in between,
    // during which the test can step in.
    QByteArray bytes(256 * 1024, 'x');
    bytes[10] = '\x1a';
    for (const QString &name : { u"a.bin"_s, u"b.bin"_s, u"c.bin"_s }) {
        QFile file(f->file(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        // Closed before it is listed, so that the bytes are on disk and not in a buffer.
        file.close();
        w->AddFile(f->path(), name);
    }
    // The word does not occur in the files, so no match can affect the run.
    w->txtKeyword->setText(u"needle"_s);

    // Setting up may have pumped already, so the steps are counted from here: if 2 pumps have
    // passed, the change comes at pump 5 and the click at pump 6.
    const int before = mHost->pumps;
    QStringList seen; // the button after the change, then after the click on it
    int stoppedAt = 0;
    mHost->onPump = [&](int pump) {
        if (pump == before + 3) {
            if (change == u"clear"_s) {
                QTest::mouseClick(w->btnRemA, Qt::LeftButton);
            } else if (change == u"remove"_s) {
                // Removes from the top with real clicks until the list is empty; the row is
                // selected anew each time so that the click has a file to remove.
                while (w->lFiles->count() > 0) {
                    w->lFiles->setCurrentRow(0);
                    QTest::mouseClick(w->btnRem1, Qt::LeftButton);
                }
            } else {
                w->txtKeyword->clear();
            }
            seen.append(w->btnSearch->text() + u' ' + yesNo(w->btnSearch->isEnabled()));
        } else if (pump == before + 4) {
            // This click is handled inside the pump of the running search, so its handler runs
            // while btnSearch->click() below has not returned yet.
            QTest::mouseClick(w->btnSearch, Qt::LeftButton);
            seen.append(w->btnSearch->text() + u' ' + yesNo(w->btnSearch->isEnabled()));
            stoppedAt = pump;
        }
    };
    // Returns when the run is over; what the handler above does and records happens within this
    // call.
    w->btnSearch->click();

    // After the change the button is still an enabled Stop. The click turns it back into Search at
    // once, and since the list or the keyword is empty it is disabled in the same step.
    QCOMPARE(seen, (QStringList { u"&Stop true"_s, u"&Search false"_s }));
    QCOMPARE(w->pStatus->lines().value(3), searched);
    // Stopped between pieces of the first file: the rest of it was not read.
    QVERIFY2(mHost->pumps - stoppedAt <= 2, qPrintable(QString::number(mHost->pumps - stoppedAt)));
    // Once the run is over the rule holds again: an empty list or keyword, no search.
    QCOMPARE(w->btnSearch->text(), u"&Search"_s);
    QVERIFY(!w->btnSearch->isEnabled());
}

void tst_SearchList::totalCountsVanishedFileAsZero()
{
    f->make(u"ten"_s, 10);
    f->make(u"five"_s, 5);
    showDirectory(f->path());
    w->btnAddA_Click();
    QCOMPARE(w->pStatus->lines(), listStatus(2, u"15"_s));
    // 10 + 5 bytes, asked from the function directly as well as read from the panel.
    QCOMPARE(codeMain::TotalBytes(), std::int64_t(15));

    QVERIFY(QFile::remove(f->file(u"ten"_s)));
    // The sizes are taken from the disk at each call: the missing file counts 0, which leaves 5.
    QCOMPARE(codeMain::TotalBytes(), std::int64_t(5));
    w->ShowListStatus();
    QCOMPARE(w->pStatus->lines(), listStatus(2, u"5"_s));
    QCOMPARE(w->lFiles->count(), 2); // still listed
}

// The sum is 2 000 000 000 + 2 500 000 000 + 7 = 4 500 000 007. An unsigned 32-bit number ends at
// 4 294 967 295 and would wrap to 205 032 711; a signed one could not even hold the second file.
void tst_SearchList::totalBeyond32BitsShownInFull()
{
    f->make(u"big1"_s, Q_INT64_C(2000000000));
    f->make(u"big2"_s, Q_INT64_C(2500000000));
    f->make(u"small"_s, 7);
    showDirectory(f->path());
    w->btnAddA_Click();
    QCOMPARE(codeMain::TotalBytes(), Q_INT64_C(4500000007));
    // The last six digits are split into two groups of three and the rest stays together, hence
    // "4500 000 007" and not "4 500 000 007".
    QCOMPARE(w->pStatus->lines(), listStatus(3, u"4500 000 007"_s));
}

void tst_SearchList::fileListShowsHiddenFilesAndSelectsMany()
{
    f->make(u".hidden"_s);
    f->make(u"Zeta"_s);
    f->make(u"alpha"_s);
    QVERIFY(QDir(f->dir.path()).mkdir(u"subdir"_s));
    showDirectory(f->path());
    // Hidden files are shown, subdirectories are not, and letter case does not count in the order:
    // "alpha" comes before "Zeta".
    QCOMPARE(rows(w->fList), (QStringList { u".hidden"_s, u"alpha"_s, u"Zeta"_s }));
    // Several files can be added at once but one is removed at a time, so the two lists differ in
    // how they select.
    QCOMPARE(w->fList->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(w->lFiles->selectionMode(), QAbstractItemView::SingleSelection);

    // An unreadable directory shows no files, and nothing breaks.
    w->fList->setPath(f->dir.filePath(u"missing"_s));
    QCOMPARE(w->fList->count(), 0);
}

void tst_SearchList::directoryListShowsAncestorsAndChildren()
{
    QDir root(f->dir.path());
    // "inner" lies one level too deep and must not appear: the list shows the children of the
    // directory, not their children.
    QVERIFY(root.mkpath(u"b/inner"_s));
    QVERIFY(root.mkdir(u"A"_s));
    QVERIFY(root.mkdir(u".dot"_s));
    showDirectory(f->path());

    const QString here = QDir::cleanPath(f->dir.path());
    QStringList ancestors;
    // Climbs to the root and puts each parent in front, so the root ends up first. For /tmp/x this
    // gives "/" and "/tmp", and the directory itself is appended after the loop.
    for (QDir up(here); !up.isRoot() && up.cdUp();)
        ancestors.prepend(QDir::toNativeSeparators(up.absolutePath()));
    ancestors.append(QDir::toNativeSeparators(here));

    QStringList paths;
    for (int i = 0; i < w->pList->count(); ++i)
        paths.append(DirListBox::rowPath(w->pList->item(i)));
    const QString sep = QDir::separator();
    const QString native = QDir::toNativeSeparators(here);
    // Hidden directories are included, and letter case does not count in the order.
    const QStringList children { native + sep + u".dot"_s, native + sep + u"A"_s,
                                 native + sep + u"b"_s };
    QCOMPARE(paths, ancestors + children);
    // The root has no name of its own, so its row shows the path; the row of the directory itself
    // shows just the name.
    QCOMPARE(w->pList->item(0)->text(), QDir::toNativeSeparators(QDir::rootPath()));
    // The current row is the shown directory, the last row before its children.
    QCOMPARE(w->pList->currentRow(), ancestors.size() - 1);
    QCOMPARE(w->pList->item(ancestors.size() - 1)->text(), QFileInfo(here).fileName());
    QCOMPARE(w->pList->Path(), native);

    // A missing directory is refused and changes nothing.
    QSignalSpy changes(w->pList, &DirListBox::Change);
    // The spy was set up before this call, so a signal sent by the refused change would be
    // counted.
    QVERIFY(!w->pList->setPath(f->dir.filePath(u"missing"_s)));
    QCOMPARE(w->pList->Path(), native);
    QCOMPARE(changes.size(), 0);
}

void tst_SearchList::directoryListOpensRowOnDoubleClickOrEnter()
{
    QDir root(f->dir.path());
    QVERIFY(root.mkpath(u"b/inner"_s));
    QFile inner(f->dir.filePath(u"b/inner/file.txt"_s));
    // Opening for writing creates the file; it stays empty.
    QVERIFY(inner.open(QIODevice::WriteOnly));
    inner.close();
    f->make(u"top.txt"_s);
    showDirectory(f->path());
    QSignalSpy changes(w->pList, &DirListBox::Change);

    // A single click only selects.
    QListWidgetItem *b = rowOf(w->pList, u"b"_s);
    QVERIFY(b);
    QWidget *viewport = w->pList->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, centreOf(w->pList, b));
    QCOMPARE(changes.size(), 0);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, centreOf(w->pList, b));
    // One double click opens the directory once. The rows change with it, so later steps look up
    // their rows again instead of using b.
    QCOMPARE(changes.size(), 1);
    const QString sep = QDir::separator();
    QCOMPARE(w->pList->Path(), f->path() + sep + u"b"_s);
    QCOMPARE(w->fList->Path(), w->pList->Path());
    // The directory holds just the subdirectory "inner", which is no row of the file list.
    QCOMPARE(w->fList->count(), 0);

    w->pList->setCurrentItem(rowOf(w->pList, u"inner"_s));
    QTest::keyClick(w->pList, Qt::Key_Return);
    QCOMPARE(changes.size(), 2);
    QCOMPARE(rows(w->fList), QStringList { u"file.txt"_s });

    // Up again through an ancestor row.
    w->pList->setCurrentItem(rowOf(w->pList, QFileInfo(f->dir.path()).fileName()));
    // The keypad sends Key_Enter where the main keys send Key_Return; both open the row.
    QTest::keyClick(w->pList, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(w->pList->Path(), f->path());
    QCOMPARE(rows(w->fList), QStringList { u"top.txt"_s });
}

void tst_SearchList::drivesAreMountedVolumesRootFirst()
{
    // The volumes depend on the machine the test runs on, so it checks the rules they must follow
    // and not a fixed list.
    const QList<host::Volume> volumes = host::mountedVolumes();
    QVERIFY(!volumes.isEmpty());
    QCOMPARE(volumes.first().root, QDir::toNativeSeparators(QDir::rootPath()));
    QStringList roots;
    for (const host::Volume &volume : volumes) {
        QVERIFY2(!roots.contains(volume.root), qPrintable(volume.root));
        roots.append(volume.root);
        // The root is exempt from the checks below: it is listed whatever its file system, which
        // in a container may well be an overlay.
        if (roots.size() == 1)
            continue;
        // Comparing with a slash added covers what lies below these directories without catching a
        // name such as "/devices".
        for (const QString &system : { u"/proc"_s, u"/sys"_s, u"/dev"_s, u"/run/user"_s })
            QVERIFY2(volume.root != system && !volume.root.startsWith(system + u'/'),
                     qPrintable(volume.root));
        const QByteArray type = QStorageInfo(volume.root).fileSystemType();
        for (const char *pseudo :
             { "proc", "sysfs", "devpts", "devtmpfs", "tmpfs", "cgroup", "cgroup2", "overlay" })
            QVERIFY2(type != pseudo, qPrintable(volume.root));
    }
    QCOMPARE(w->dList->count(), volumes.size());
    // The data of a row holds the plain root path, apart from the text that is shown.
    QCOMPARE(w->dList->itemData(0).toString(), volumes.first().root);
}

void tst_SearchList::rootIsFirstDriveWhereItIsNoMountPoint()
{
    // As in a chroot: the root directory is not among the mount points.
    QList<QStorageInfo> mounted = QStorageInfo::mountedVolumes();
    // Takes the root out of the real volumes; volumesOf has to put it back in front.
    mounted.removeIf([](const QStorageInfo &v) { return v.rootPath() == QDir::rootPath(); });
    const QList<host::Volume> volumes = host::volumesOf(mounted);
    const QList<host::Volume> listed = host::mountedVolumes();
    QCOMPARE(volumes.size(), listed.size());
    QCOMPARE(volumes.first().root, QDir::toNativeSeparators(QDir::rootPath()));
    // A root put in this way has no volume behind it to take a name from.
    QCOMPARE(volumes.first().name, QString());
    // Starts at 1, after the root: the other volumes must be the same and in the same order.
    for (qsizetype i = 1; i < volumes.size(); ++i)
        QCOMPARE(volumes[i].root, listed[i].root);

    // Even with nothing mounted the root remains, so the drive list has a row to show.
    const QList<host::Volume> none = host::volumesOf({});
    QCOMPARE(none.size(), 1);
    QCOMPARE(none.first().root, QDir::toNativeSeparators(QDir::rootPath()));
}

void tst_SearchList::browserOpensElsewhereWhenCurrentDirectoryIsGone()
{
    // The current directory belongs to the whole process, so it is kept here to be set back for
    // the other tests.
    const QString before = QDir::currentPath();
    const QString gone = f->dir.filePath(u"gone"_s);
    QVERIFY(QDir().mkdir(gone));
    QVERIFY(QDir::setCurrent(gone));
    QVERIFY(QDir().rmdir(gone));

    // Built while the current directory no longer exists, which is the moment the test is about.
    frmMain other;
    // Set back before the comparisons, since a failing one leaves the function at once.
    QVERIFY(QDir::setCurrent(before));
    const QString home = QDir::toNativeSeparators(QDir::cleanPath(QDir::homePath()));
    QCOMPARE(other.pList->Path(), home);
    QCOMPARE(other.fList->Path(), home);
    QVERIFY(other.pList->count() > 0);
}

namespace {
// A style that activates list rows on a single click, as some desktops are set up.
class SingleClickStyle : public QProxyStyle
{
public:
    // With this hint at 1 a list sends its activation signal on a plain click, as it otherwise
    // does on Enter or a double click. Other hints go to the style below.
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == QStyle::SH_ItemView_ActivateItemOnSingleClick)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
} // namespace

// A name in Latin-1 is not UTF-8: it is shown with a replacement character and kept as its bytes
// from the listing to the list, so that it can be measured and searched.
void tst_SearchList::namesThatAreNotUtf8()
{
    const QByteArray dir = QFile::encodeName(f->path());
    // The escape ends at the dot, which is no hexadecimal digit; a following letter from a to f
    // would be read as part of the byte.
    const QByteArray name("caf\xE9.txt");
    QVERIFY(makeNative(dir + '/' + name, "12345"));
    const QByteArray sub = dir + "/d\xFCr";
    QCOMPARE(::mkdir(sub.constData(), 0755), 0);
    QVERIFY(makeNative(sub + "/inner", "x"));

    showDirectory(f->path());
    // The one byte that cannot be decoded becomes one replacement character.
    QCOMPARE(rows(w->fList), QStringList { u"caf\uFFFD.txt"_s });
    QVERIFY(rowOf(w->pList, u"d\uFFFDr"_s));
    w->btnAddA_Click();
    QCOMPARE(gFiles.count(), 1);
    // Compared as bytes: the shown text has lost the original byte and could not be turned back
    // into this name.
    QCOMPARE(gFiles[1].Name, name);
    QCOMPARE(gFiles[1].Path, dir + '/');
    QCOMPARE(rows(w->lFiles), QStringList { u"caf\uFFFD.txt"_s });
    // The 5 bytes of "12345" can be counted only if the file is found under its real name; encoded
    // from the shown text it would be missing and count as 0.
    QCOMPARE(w->pStatus->lines(), listStatus(1, u"5"_s));

    // Into the directory of the same kind, by its row.
    w->pList->setCurrentItem(rowOf(w->pList, u"d\uFFFDr"_s));
    QTest::keyClick(w->pList, Qt::Key_Return);
    // Opened by its row, the directory is still known by its bytes, so its content can be listed
    // below.
    QCOMPARE(w->pList->NativePath(), sub);
    QCOMPARE(rows(w->fList), QStringList { u"inner"_s });
}

void tst_SearchList::singleClickNeverRemovesWhateverTheStyle()
{
    for (const QString &name : { u"one"_s, u"two"_s })
        w->AddFile(u"/d"_s, name);
    f->make(u"a"_s);
    showDirectory(f->path());
    SingleClickStyle style;
    style.setParent(nullptr);
    // Both lists are handled as QListView, the base they share, so that one loop serves them.
    for (QListView *list :
         { static_cast<QListView *>(w->lFiles), static_cast<QListView *>(w->fList) }) {
        list->setStyle(&style);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(list->model()->index(0, 0)).center());
    }
    // Checks both lists at once: a click on "one" must not remove it, and a click on "a" in the
    // file list must not add it.
    QCOMPARE(rows(w->lFiles), (QStringList { u"one"_s, u"two"_s }));
    // The style is a local object and the lists outlive it, so they must let go of it before the
    // function returns.
    for (QListView *list :
         { static_cast<QListView *>(w->lFiles), static_cast<QListView *>(w->fList) })
        list->setStyle(nullptr);
}

void tst_SearchList::unreadableDriveSendsDriveListBack()
{
    showDirectory(f->path());
    const QString root = QDir::toNativeSeparators(QDir::rootPath());
    // Never created, so opening this drive fails as it would with an empty disc drive.
    const QString gone = f->path() + QDir::separator() + u"no-medium"_s;
    w->dList->setVolumes({ { root, QString() }, { gone, u"CD"_s } });
    QCOMPARE(w->dList->Drive(), root);
    // A named volume shows its root, two spaces and the name in brackets.
    QCOMPARE(w->dList->itemText(1), gone + u"  [CD]"_s);

    QSignalSpy driveChanges(w->dList, &DriveListBox::Change);
    w->dList->setCurrentIndex(1); // as the user choosing it

    // The failed choice leaves drive, directory and file list where they were.
    QCOMPARE(w->dList->Drive(), root);
    QCOMPARE(w->pList->Path(), f->path());
    QCOMPARE(w->fList->Path(), f->path());
    QCOMPARE(driveChanges.size(), 2); // the choice, and the way back
    // The way back is silent: no message box was shown.
    QVERIFY(mHost->boxes.isEmpty());
}

void tst_SearchList::driveRemembersItsLastDirectory()
{
    QDir root(f->dir.path());
    QVERIFY(root.mkpath(u"stick/photos"_s));
    QVERIFY(root.mkdir(u"home"_s));
    const QString sep = QDir::separator();
    const QString stick = f->path() + sep + u"stick"_s;
    const QString home = f->path() + sep + u"home"_s;
    const QString system = QDir::toNativeSeparators(QDir::rootPath());
    // An ordinary directory stands in for a second drive; the drive list takes the roots it is
    // given and needs no real mount point.
    w->dList->setVolumes({ { system, QString() }, { stick, QString() } });
    showDirectory(home);
    // The directory lies below the root but not below "stick", so the first drive is the one
    // shown.
    QCOMPARE(w->dList->Drive(), system);

    // A drive not visited yet opens at its root.
    w->dList->setCurrentIndex(1);
    QCOMPARE(w->pList->Path(), stick);
    showDirectory(stick + sep + u"photos"_s);

    w->dList->setCurrentIndex(0);
    // The first drive returns to the directory last shown on it, not to its root.
    QCOMPARE(w->pList->Path(), home);
    QCOMPARE(w->fList->Path(), home);

    w->dList->setCurrentIndex(1);
    // "stick" lies below the root directory too, yet its directory is remembered for the second
    // drive and not for the first.
    QCOMPARE(w->pList->Path(), stick + sep + u"photos"_s);

    // Moving into a drive's directory through the directory list shows that drive.
    showDirectory(home);
    QCOMPARE(w->dList->Drive(), system);
}

// Supplies main with a QApplication, which the widgets need. The moc file is included after it
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_SearchList)
#include "tst_searchlist.moc"

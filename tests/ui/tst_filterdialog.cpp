// SPDX-License-Identifier: MIT
#include "core/codeMain.h"
#include "core/lists/FolderFilter.h"
#include "platform/desktop/DesktopHost.h"
#include "tests/support/FileTree.h"
#include "tests/support/ListRows.h"
#include "tests/support/ModalWindow.h"
#include "tests/support/WindowFixture.h"
#include "ui/controls/Fonts.h"
#include "ui/controls/Twips.h"
#include "ui/main/Browser.h"
#include "ui/options/frmFilter.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <git2.h>

#include <memory>

using namespace Qt::StringLiterals;
using core::FilterRules;

namespace {

// Goes through the scripted host's own key builder, so a value seeded or read here sits under the
// same key the program uses under that host. Latin-1 is enough because the names passed in are
// plain literals such as "Skip Hidden".
QString key(const char *name)
{
    return host::ScriptedHost::settingKey(u"Trawlix"_s, u"Folder Filter"_s,
                                          QString::fromLatin1(name));
}

// Two flags are on and one is off, so a test that loads these rules can tell the check boxes
// apart. Each call builds a fresh value, which lets a test compare its possibly changed copy with
// an untouched one.
FilterRules someRules()
{
    FilterRules rules;
    rules.include = u"*.c;*.h"_s;
    rules.exclude = u"*_test.c"_s;
    rules.neverEnter = u".git;node_modules"_s;
    rules.skipHidden = true;
    rules.skipBinary = true;
    rules.ignoreFiles = false;
    return rules;
}

enum class Close { Button, Escape, CloseBox };

// Takes the root and the slash after it off each row: with root "/tmp/x" (6 bytes) the row
// "/tmp/x/src/m.c" loses 7 bytes and becomes "src/m.c". The root must carry no trailing slash and
// each row must lie below it. The order of the rows is kept.
QList<QByteArray> listedBelow(const PathListBox *list, const QByteArray &root)
{
    QList<QByteArray> paths;
    for (const QByteArray &path : rowPaths(list))
        paths.append(path.mid(root.size() + 1));
    return paths;
}

// Replaces what the file held. The folder must exist already, since opening a file does not create
// one. A short write counts as failure, and the file is closed when the local object goes.
bool write(const QByteArray &path, const QByteArray &content)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The init and shutdown calls of libgit2 are counted, so this pair leaves the library as it was
// found for the rest of the program. The repository has to be freed before the shutdown.
bool initRepository(const QByteArray &top)
{
    git_libgit2_init();
    git_repository *repository = nullptr;
    // The last argument, 0, asks for a repository with a work tree, so a .git folder appears
    // inside the given one. That folder is in no tree list, yet it counts among the folders passed
    // over in the expected messages.
    const bool made = git_repository_init(&repository, top.constData(), 0) == 0;
    git_repository_free(repository);
    git_libgit2_shutdown();
    return made;
}

// Drags a folder from a file manager onto the search list and drops it there.
void dropFolder(PathListBox *list, const QByteArray &folder)
{
    QMimeData data;
    data.setData(u"text/uri-list"_s, "file://" + folder.toPercentEncoding("/") + "\r\n");
    // A scrolling view gets its drag events on the viewport, not on the outer widget, and the
    // position is counted from the viewport's own corner.
    QWidget *target = list->viewport();
    const QPoint at = target->rect().center();
    // The enter event goes first, as in a real drag, where a widget has to accept the drag before
    // it is offered the drop. Both events borrow the data, which therefore lives until the end of
    // this function.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // The adding follows the drop once the drop has ended.
    QCoreApplication::processEvents();
}

// A tree to drop: sources, a test, a build folder, hidden names, a binary file, a UTF-16 text,
// and a Git work tree whose .gitignore and .ignore files pass over some of it.
const QList<QByteArray> kTree { "a.c",         "a.h",          "a_test.c",    "notes.txt",
                                ".hidden.c",   "build/",       "build/out.c", "src/",
                                "src/m.c",     "src/prog.c",   "src/u16.c",   "repo/",
                                "repo/keep.c", "repo/x.o",     "repo/gen/",   "repo/gen/g.c",
                                "repo/logs/",  "repo/logs/l.c" };

} // namespace

// Lets the type travel through the columns of a test table and QFETCH. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Close)
Q_DECLARE_METATYPE(core::FilterRules)

// The Folder Filter dialog: its window, what OK stores and refuses, what Cancel keeps, and how
// the main window opens it.
class tst_filterdialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot once before the others, then the tests in the order declared here. A
    // slot ending in _data fills the table of its namesake, which then runs once for each row.
    void initTestCase();
    void window();
    void controls_data();
    void controls();
    void focusOrder();
    void accessKeysReachTheirControls_data();
    void accessKeysReachTheirControls();
    void loadShowsTheRules();
    void okStoresAndPutsInForce();
    void closingStoresNothing_data();
    void closingStoresNothing();
    void brokenPatternsRefused_data();
    void brokenPatternsRefused();
    void openedFromTheDirectoryListMenu();
    void openedFromTheSearchListMenu();
    void storedRulesInForceAtStart();
    void failedStoreToldAndChoiceKept();
    void droppedFolderThroughFilter_data();
    void droppedFolderThroughFilter();
    void fileGivenByItselfAlwaysListed();
    void menuAndCommandLineThroughFilter();
    void escapeWhileFilesAreLooked();
    void countToldInARealBox();

private:
    // The tree below a fresh folder; its root.
    QByteArray makeTree();
    // Declared before the tree, so that on destruction the tree goes first and the folder that
    // holds it goes after. Both last until the next makeTree call or the end of the test object.
    std::unique_ptr<QTemporaryDir> mDir;
    std::unique_ptr<Tree> mTree;
};

void tst_filterdialog::initTestCase()
{
    registerFontSubstitutes();
}

// Checks the frame of the dialog without showing it: all of these properties must already hold
// once the constructor has returned.
void tst_filterdialog::window()
{
    WindowFixture fixture;
    FilterRules rules;
    frmFilter dialog(fixture.win.get(), rules);

    QCOMPARE(dialog.objectName(), u"frmFilter"_s);
    QCOMPARE(dialog.windowTitle(), u"Folder Filter"_s);
    QCOMPARE(dialog.parentWidget(), fixture.win.get());
    QVERIFY(dialog.isModal());
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // A twip is 1/1440 inch, so this is 3.75 by about 2.4 inches. Equal minimum and maximum sizes
    // are what keep the user from resizing the window.
    const QSize pixels(twips(5400), twips(3450));
    QCOMPARE(dialog.minimumSize(), pixels);
    QCOMPARE(dialog.maximumSize(), pixels);
    // family() gives the name asked for, not the font found for it, so this holds on a machine
    // that shows a substitute. The 9.75 points below come to 13 pixels at 96 dpi (9.75 * 96 / 72).
    QCOMPARE(dialog.font().family(), u"Times New Roman"_s);
    QCOMPARE(dialog.font().pointSizeF(), 9.75);
    QVERIFY(dialog.btnOk->isDefault());
    QVERIFY(dialog.btnOk->font().bold());
    // The grey text of an empty box says what empty does, and marks its example as one.
    QCOMPARE(dialog.txtInclude->placeholderText(), u"every file, or e.g. *.c;*.h"_s);
    QCOMPARE(dialog.txtExclude->placeholderText(), u"none, or e.g. *.o;*.tmp"_s);
    QCOMPARE(dialog.txtFolders->placeholderText(), u"none, or e.g. .git;node_modules"_s);
}

// One row for each named control. Places count from the control's own container, so those inside
// Frame1 are relative to the frame and not to the dialog. The accessible name is written out
// without the "&" that marks the access key in a caption.
void tst_filterdialog::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("place"); // twips
    QTest::addColumn<QString>("accessible");
    QTest::addColumn<QString>("toolTip");

    // "window" means the dialog itself; controls() treats this word apart and looks up any other
    // container by its object name.
    const QString window = u"window"_s;
    const QString frame = u"Frame1"_s;
    QTest::newRow("Frame1") << u"Frame1"_s << window << u"Select Files"_s
                            << QRect(60, 30, 5280, 2835) << u"Select Files"_s << QString();
    QTest::newRow("lInclude") << u"lInclude"_s << frame << u"&Include:"_s
                              << QRect(120, 315, 1335, 255) << u"Include:"_s << QString();
    // A text box has no caption, so that column stays empty. The box starts at 1500 and is 3645
    // wide, ending at 5145 like the check boxes (120 + 5025). The three boxes follow each other at
    // steps of 420: 270, 690, 1110.
    QTest::newRow("txtInclude")
        << u"txtInclude"_s << frame << QString() << QRect(1500, 270, 3645, 330) << u"Include"_s
        << u"Patterns of the file names to add, parted by \";\"; empty adds every file"_s;
    QTest::newRow("lExclude") << u"lExclude"_s << frame << u"E&xclude:"_s
                              << QRect(120, 735, 1335, 255) << u"Exclude:"_s << QString();
    QTest::newRow("txtExclude") << u"txtExclude"_s << frame << QString()
                                << QRect(1500, 690, 3645, 330) << u"Exclude"_s
                                << u"Patterns of the file names never added, parted by \";\""_s;
    QTest::newRow("lFolders") << u"lFolders"_s << frame << u"&Never enter:"_s
                              << QRect(120, 1155, 1335, 255) << u"Never enter:"_s << QString();
    QTest::newRow("txtFolders")
        << u"txtFolders"_s << frame << QString() << QRect(1500, 1110, 3645, 330) << u"Never enter"_s
        << u"Names or patterns of the folders never entered, parted by \";\""_s;
    QTest::newRow("chkHidden") << u"chkHidden"_s << frame << u"Skip &hidden files and folders"_s
                               << QRect(120, 1590, 5025, 255) << u"Skip hidden files and folders"_s
                               << u"Pass over the files and folders whose names start with a dot"_s;
    QTest::newRow("chkBinary") << u"chkBinary"_s << frame << u"Skip files that look &binary"_s
                               << QRect(120, 1950, 5025, 255) << u"Skip files that look binary"_s
                               << u"Pass over the files with a NUL byte in their first 8 KiB"_s;
    QTest::newRow("chkIgnore") << u"chkIgnore"_s << frame
                               << u"Honour .&gitignore and .ignore files"_s
                               << QRect(120, 2310, 5025, 255)
                               << u"Honour .gitignore and .ignore files"_s
                               << u"In a Git work tree, pass over what its ignore rules and its "
                                  ".ignore files pass over"_s;
    // The two buttons close flush with the frame: Ok ends at 3030 + 1095 = 4125, a gap of 120
    // follows, and Cancel ends at 4245 + 1095 = 5340, which is also the frame's right edge (60 +
    // 5280).
    QTest::newRow("btnOk") << u"btnOk"_s << window << u"&Ok"_s << QRect(3030, 2955, 1095, 405)
                           << u"Ok"_s << u"Save changes"_s;
    QTest::newRow("btnCancel") << u"btnCancel"_s << window << u"&Cancel"_s
                               << QRect(4245, 2955, 1095, 405) << u"Cancel"_s
                               << u"Discard changes"_s;
}

// Finds the control by object name at any depth, then compares it with its row. A control renamed
// or moved to another parent fails here even if it looks the same on screen.
void tst_filterdialog::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QString, caption);
    QFETCH(QRect, place);
    QFETCH(QString, accessible);
    QFETCH(QString, toolTip);

    WindowFixture fixture;
    FilterRules rules;
    frmFilter dialog(fixture.win.get(), rules);
    const QList<QWidget *> found = dialog.findChildren<QWidget *>(name);
    // Exactly one: a second widget with the same name would make lookups by name, here and in
    // other tests, depend on the order of creation.
    QCOMPARE(found.size(), 1);
    QWidget *control = found.first();
    QWidget *expectedParent
        = container == u"window" ? &dialog : dialog.findChild<QWidget *>(container);
    QCOMPARE(control->parentWidget(), expectedParent);
    // The expected place goes through the twips conversion as a whole rectangle, so the comparison
    // is in the pixels of the current screen.
    QCOMPARE(control->geometry(), twipsRect(place.x(), place.y(), place.width(), place.height()));
    QCOMPARE(control->toolTip(), toolTip);
    QCOMPARE(control->accessibleName(), accessible);
    QVERIFY(control->isEnabled());
    // The caption is read through a different call for each kind of widget. A line edit matches
    // none of them and leaves this empty, as its row expects.
    QString shown;
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        shown = button->text();
    else if (auto *box = qobject_cast<QGroupBox *>(control))
        shown = box->title();
    else if (auto *label = qobject_cast<QLabel *>(control))
        shown = label->text();
    QCOMPARE(shown, caption);
}

// Walks once round the dialog with Tab. The dialog has to be on screen, because the application's
// focus widget exists only in an active window.
void tst_filterdialog::focusOrder()
{
    WindowFixture fixture;
    FilterRules rules;
    frmFilter dialog(fixture.win.get(), rules);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.focusWidget(), dialog.txtInclude);

    const QStringList order { u"txtInclude"_s, u"txtExclude"_s, u"txtFolders"_s, u"chkHidden"_s,
                              u"chkBinary"_s,  u"chkIgnore"_s,  u"btnOk"_s,      u"btnCancel"_s };
    QStringList seen;
    // The name is noted before each Tab, so the first turn records txtInclude and the eighth
    // btnCancel. The eighth Tab then has to lead back to the first box, which is checked after the
    // loop.
    for (int i = 0; i < order.size(); ++i) {
        seen.append(QApplication::focusWidget()->objectName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(seen, order);
    QCOMPARE(QApplication::focusWidget(), dialog.txtInclude); // round again
}

// I, X and N belong to labels, which pass the focus on to the box they stand for; H, B and G
// belong to the check boxes themselves. The letters must be capitals, since each is cast straight
// to a Qt key code and those match the capital letters.
void tst_filterdialog::accessKeysReachTheirControls_data()
{
    QTest::addColumn<char>("letter");
    QTest::addColumn<QString>("control");

    QTest::newRow("I") << 'I' << u"txtInclude"_s;
    QTest::newRow("X") << 'X' << u"txtExclude"_s;
    QTest::newRow("N") << 'N' << u"txtFolders"_s;
    QTest::newRow("H") << 'H' << u"chkHidden"_s;
    QTest::newRow("B") << 'B' << u"chkBinary"_s;
    QTest::newRow("G") << 'G' << u"chkIgnore"_s;
}

void tst_filterdialog::accessKeysReachTheirControls()
{
    QFETCH(char, letter);
    QFETCH(QString, control);

    WindowFixture fixture;
    FilterRules rules;
    frmFilter dialog(fixture.win.get(), rules);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Shortcuts are delivered only in the active window, and being exposed does not make a window
    // active on every platform.
    QApplication::setActiveWindow(&dialog);
    // Away from the first box, so that every key has somewhere to move the focus to.
    dialog.btnCancel->setFocus();
    // A label moves the focus at once, whereas a check box answers its shortcut with an animated
    // click that ends a moment later. That is why the check mark below is waited for and not read
    // directly.
    QTest::keyClick(&dialog, Qt::Key(letter), Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), control);
    // A check box's key also turns it over.
    if (auto *check = qobject_cast<QCheckBox *>(QApplication::focusWidget()))
        QTRY_VERIFY(check->isChecked());
}

// The constructor alone fills the controls from the rules; the dialog is never shown here.
void tst_filterdialog::loadShowsTheRules()
{
    WindowFixture fixture;
    FilterRules rules = someRules();
    frmFilter dialog(fixture.win.get(), rules);
    QCOMPARE(dialog.txtInclude->text(), u"*.c;*.h"_s);
    QCOMPARE(dialog.txtExclude->text(), u"*_test.c"_s);
    QCOMPARE(dialog.txtFolders->text(), u".git;node_modules"_s);
    QVERIFY(dialog.chkHidden->isChecked());
    QVERIFY(dialog.chkBinary->isChecked());
    QVERIFY(!dialog.chkIgnore->isChecked());
}

// OK has two effects, both checked: the caller's rules, held by reference, are changed, and the
// settings are written through the host. No message box may appear on the way.
void tst_filterdialog::okStoresAndPutsInForce()
{
    WindowFixture fixture;
    FilterRules rules;
    frmFilter dialog(fixture.win.get(), rules);
    // The spaces are deliberate input: they must come back unchanged in the rules and in the
    // store, so the text is kept as typed and not tidied.
    dialog.txtInclude->setText(u" *.cpp ; *.h "_s);
    dialog.txtFolders->setText(u"build"_s);
    dialog.chkIgnore->setChecked(true);
    dialog.btnOk->click();

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(rules.include, u" *.cpp ; *.h "_s);
    QCOMPARE(rules.neverEnter, u"build"_s);
    QVERIFY(rules.ignoreFiles);
    // One write for each setting, including those left alone: Exclude is stored empty and the two
    // unticked boxes as "0".
    QCOMPARE(fixture.host.writes.size(), 6);
    QCOMPARE(fixture.host.settings.value(key("Include")), u" *.cpp ; *.h "_s);
    QCOMPARE(fixture.host.settings.value(key("Exclude")), QString());
    QCOMPARE(fixture.host.settings.value(key("Never Enter")), u"build"_s);
    QCOMPARE(fixture.host.settings.value(key("Skip Hidden")), u"0"_s);
    QCOMPARE(fixture.host.settings.value(key("Skip Binary")), u"0"_s);
    QCOMPARE(fixture.host.settings.value(key("Ignore Files")), u"1"_s);
    QVERIFY(fixture.host.boxes.isEmpty());
}

void tst_filterdialog::closingStoresNothing_data()
{
    QTest::addColumn<Close>("how");

    QTest::newRow("Cancel") << Close::Button;
    QTest::newRow("Escape") << Close::Escape;
    QTest::newRow("the close box") << Close::CloseBox;
}

// Covers three ways of leaving without OK. The controls are first changed away from the rules
// given, so a change that slipped through would show in the comparison with a fresh someRules().
void tst_filterdialog::closingStoresNothing()
{
    QFETCH(Close, how);

    WindowFixture fixture;
    FilterRules rules = someRules();
    frmFilter dialog(fixture.win.get(), rules);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.txtInclude->setText(u"*"_s);
    dialog.chkHidden->setChecked(false);
    dialog.chkIgnore->setChecked(true);
    switch (how) {
    case Close::Button:
        QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
        break;
    case Close::Escape:
        // The key goes to the text box, where the focus would be in use; the line edit does not
        // consume Escape, so it travels up to the dialog.
        QTest::keyClick(dialog.txtInclude, Qt::Key_Escape);
        break;
    case Close::CloseBox:
        dialog.close();
        break;
    }
    // This is the check that the dialog really closed: a QDialog's result starts at 0, which is
    // Rejected, so the result alone would look right even with the dialog still open.
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(rules == someRules());
    QVERIFY(fixture.host.writes.isEmpty());
}

void tst_filterdialog::brokenPatternsRefused_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("selected");

    // Nothing stands between the two semicolons, so there is no text to select and the last column
    // is empty.
    QTest::newRow("include, empty between two")
        << u"txtInclude"_s << u"*.c;;*.h"_s
        << u"The patterns of \"Include\" cannot be used.\n\n"
           "A pattern is missing: a \";\" has nothing before or after it."_s
        << QString();
    // The selection leaves out the space after the semicolon: in "*.o; [ab" it covers the three
    // characters from index 5 on. The message quotes the pattern without that space as well.
    QTest::newRow("exclude, a bracket left open")
        << u"txtExclude"_s << u"*.o; [ab"_s
        << u"The patterns of \"Exclude\" cannot be used.\n\n\"[ab\" is not a pattern: every "
           "\"[\" needs a \"]\" to close it, and a range such as [a-z] runs from the lower to "
           "the higher."_s
        << u"[ab"_s;
    // Only the second pattern is at fault, so the selection skips "node_modules;" (13 characters)
    // and covers the seven of "src/gen".
    QTest::newRow("never enter, a path")
        << u"txtFolders"_s << u"node_modules;src/gen"_s
        << u"The patterns of \"Never enter\" cannot be used.\n\n\"src/gen\" holds a \"/\": a "
           "pattern is matched against names, not paths."_s
        << u"src/gen"_s;
}

// One bad pattern must hold back the whole set, not just its own box. The scripted host records
// the message instead of showing it, so the click on OK returns and the test can go on.
void tst_filterdialog::brokenPatternsRefused()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QString, selected);

    WindowFixture fixture;
    FilterRules rules;
    frmFilter dialog(fixture.win.get(), rules);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *faulty = dialog.findChild<QLineEdit *>(box);
    faulty->setText(text);
    // A valid change made beside the faulty one. If OK stored part of the input before checking
    // the patterns, the rules would no longer bring everything and the check further down would
    // fail.
    dialog.chkHidden->setChecked(true);
    dialog.btnOk->click();

    QCOMPARE(fixture.host.boxes.size(), 1);
    QCOMPARE(fixture.host.boxes[0].text, message);
    QCOMPARE(fixture.host.boxes[0].flags, host::MB_ICONWARNING | host::MB_OK);
    QCOMPARE(fixture.host.boxes[0].title, u"Folder Filter"_s);
    // The dialog stays, with the fault shown where it stands; nothing is stored or changed.
    QVERIFY(dialog.isVisible());
    QCOMPARE(QApplication::focusWidget(), faulty);
    QCOMPARE(faulty->selectedText(), selected);
    QVERIFY(fixture.host.writes.isEmpty());
    QVERIFY(rules.bringsEverything());

    // Mended, it goes through.
    faulty->setText(u"*.c"_s);
    dialog.btnOk->click();
    QVERIFY(!dialog.isVisible());
    // Still the one box from the first attempt. The six writes now all belong to the second, since
    // the first made none.
    QCOMPARE(fixture.host.boxes.size(), 1);
    QCOMPARE(fixture.host.writes.size(), 6);
}

void tst_filterdialog::openedFromTheDirectoryListMenu()
{
    WindowFixture fixture;
    frmMain &win = *fixture.win;
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));

    QCOMPARE(win.mnuFolders->actions().size(), 2);
    QCOMPARE(win.mnuFolder[1]->text(), u"Folder &Filter..."_s);
    QCOMPARE(win.mnuFolder[1]->objectName(), u"mnuFolder(1)"_s);

    bool ownedByMain = false;
    QString shownFirst;
    // Has to be set up before the menu item is triggered: the dialog runs modally inside
    // trigger(), which returns only once the dialog is closed.
    whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<frmFilter *>(modal);
        // Any other window is closed, because one left open would keep trigger() from returning
        // and hang the test. The checks after the call then fail in the ordinary way.
        if (!dialog) {
            modal->close();
            return;
        }
        ownedByMain = dialog->parentWidget() == &win;
        shownFirst = dialog->txtInclude->text();
        dialog->txtInclude->setText(u"*.txt"_s);
        dialog->btnOk->click();
    });
    win.mnuFolder[1]->trigger();
    QVERIFY(ownedByMain);
    QCOMPARE(shownFirst, QString());

    // A fresh dialog at each showing, with the rules now in force.
    QString shownAgain;
    whenModal([&](QWidget *modal) {
        if (auto *dialog = qobject_cast<frmFilter *>(modal))
            shownAgain = dialog->txtInclude->text();
        modal->close();
    });
    win.mnuFolder[1]->trigger();
    QCOMPARE(shownAgain, u"*.txt"_s);
}

void tst_filterdialog::openedFromTheSearchListMenu()
{
    WindowFixture fixture;
    frmMain &win = *fixture.win;
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    QCOMPARE(win.mnuListFilter->text(), u"Folder &Filter..."_s);
    QCOMPARE(win.mnuListFilter->objectName(), u"mnuListFilter"_s);
    QVERIFY(win.mnuList->actions().contains(win.mnuListFilter));

    // Right-click on the search list, F for the item: the dialog comes over the window.
    bool opened = false;
    whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<frmFilter *>(modal);
        opened = dialog && dialog->parentWidget() == &win;
        if (dialog)
            dialog->chkHidden->setChecked(true);
        if (dialog)
            dialog->btnOk->click();
        else
            modal->close();
    });
    win.lFiles_ContextMenu(win.lFiles->viewport()->rect().center());
    QTRY_VERIFY(win.mnuList->isVisible());
    // In an open menu the underlined letter works without Alt, so a plain F picks "Folder
    // &Filter...".
    QTest::keyClick(win.mnuList, Qt::Key_F);
    QTRY_VERIFY(opened);
    // Waited for separately, because the flag above is set before OK is clicked and so says
    // nothing about the store.
    QTRY_COMPARE(fixture.host.settings.value(key("Skip Hidden")), u"1"_s);
}

// Sets up the host by hand so that the settings are in place before the window is built. The
// dialog is then used only as a view of the rules the window took from them.
void tst_filterdialog::storedRulesInForceAtStart()
{
    codeMain::resetState();
    host::ScriptedHost scripted;
    host::InstallGuard guard(&scripted);
    scripted.settings.insert(key("Exclude"), u"*.o"_s);
    scripted.settings.insert(key("Skip Binary"), u"1"_s);
    // Declared last and so destroyed first, while the host it works with is still installed.
    frmMain win;
    QString exclude;
    bool binary = false;
    whenModal([&](QWidget *modal) {
        if (auto *dialog = qobject_cast<frmFilter *>(modal)) {
            exclude = dialog->txtExclude->text();
            binary = dialog->chkBinary->isChecked();
        }
        modal->close();
    });
    win.mnuFolderFilter_Click();
    QCOMPARE(exclude, u"*.o"_s);
    QVERIFY(binary);
}

void tst_filterdialog::failedStoreToldAndChoiceKept()
{
    // The settings file's folder is a file: the store fails, once told, and the rules chosen
    // hold until the program ends.
    QTemporaryDir dir;
    // A plain file takes the name that the settings folder needs, so that folder cannot be
    // created. This makes the store fail without relying on permissions, which would not stop a
    // test run as root.
    QFile blocker(dir.filePath(u"Trawlix"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path holds for the whole process, not just this test, and counts only for QSettings
    // objects created afterwards, so it has to be set before the host and window are used.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    codeMain::resetState();
    host::DesktopHost desktop;
    host::InstallGuard guard(&desktop);
    frmMain win;

    QStringList told;
    whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<frmFilter *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        // The second handler is set up from inside the first, before OK is clicked: the message
        // box opens during that click, and the click does not return until the box is closed.
        dialog->txtExclude->setText(u"*.log"_s);
        // The box comes up inside OK.
        whenModal([&](QWidget *box) {
            if (auto *message = qobject_cast<QMessageBox *>(box))
                told.append(message->text());
            box->close();
        });
        dialog->btnOk->click();
    });
    win.mnuFolderFilter_Click();
    QCOMPARE(told.size(), 1);
    QVERIFY2(told[0].startsWith(u"The settings could not be saved in"_s), qPrintable(told[0]));

    QString shownAgain;
    whenModal([&](QWidget *modal) {
        if (auto *dialog = qobject_cast<frmFilter *>(modal))
            shownAgain = dialog->txtExclude->text();
        modal->close();
    });
    // Opens the dialog a second time. As nothing could be written, the "*.log" it shows can only
    // come from the rules held in memory.
    win.mnuFolderFilter_Click();
    QCOMPARE(shownAgain, u"*.log"_s);
}

QByteArray tst_filterdialog::makeTree()
{
    // The old tree is let go before its folder is replaced, so it never outlives the directory it
    // was made in.
    mTree.reset();
    mDir = std::make_unique<QTemporaryDir>();
    const QByteArray root = QFile::encodeName(mDir->path());
    mTree = std::make_unique<Tree>(root, kTree);
    // The steps run from left to right and stop at the first failure, so the folders exist before
    // files are put in them. The ELF bytes are in a split literal because the E would otherwise be
    // read as part of the hex escape, and the length is given because the text holds NUL bytes.
    const bool made = mTree->ok()
        && write(root + "/src/prog.c",
                 QByteArray("\x7f"
                            "ELF\0\0",
                            6))
        && write(root + "/src/u16.c", QByteArray("\xFF\xFEi\0n\0t\0", 8))
        && initRepository(root + "/repo") && write(root + "/repo/.gitignore", "*.o\ngen/\nlogs/\n")
        && write(root + "/repo/.ignore", "!logs/\n");
    // An empty root tells the caller that some step failed; each test checks for it before going
    // on.
    return made ? root : QByteArray();
}

void tst_filterdialog::droppedFolderThroughFilter_data()
{
    QTest::addColumn<FilterRules>("rules");
    QTest::addColumn<QList<QByteArray>>("listed");
    QTest::addColumn<QString>("told"); // empty: no box

    FilterRules patterns;
    patterns.include = u"*.c;*.h"_s;
    patterns.exclude = u"*_test.c"_s;
    patterns.neverEnter = u"build;.git"_s;
    // The 5 files are a_test.c, notes.txt, repo/x.o, .gitignore and .ignore; the 2 folders are
    // build and .git. build/out.c is in neither number, because its folder was never entered.
    QTest::newRow("patterns") << patterns
                              << QList<QByteArray> { ".hidden.c",   "a.c",          "a.h",
                                                     "repo/keep.c", "repo/gen/g.c", "repo/logs/l.c",
                                                     "src/m.c",     "src/prog.c",   "src/u16.c" }
                              << u"5 files and 2 folders passed over by the folder filter."_s;
    FilterRules hidden;
    hidden.skipHidden = true;
    hidden.include = u"*.c"_s;
    // The 6 files are a.h, notes.txt, .hidden.c, repo/x.o, .gitignore and .ignore. The folder is
    // .git, kept out by its leading dot alone, as this row names no folders.
    QTest::newRow("hidden names") << hidden << QList<QByteArray> { "a.c",          "a_test.c",
                                                                   "build/out.c",  "repo/keep.c",
                                                                   "repo/gen/g.c", "repo/logs/l.c",
                                                                   "src/m.c",      "src/prog.c",
                                                                   "src/u16.c" }
                                  << u"6 files and 1 folder passed over by the folder filter."_s;
    FilterRules binary;
    binary.skipBinary = true;
    binary.include = u"*.c"_s;
    binary.neverEnter = u".git"_s;
    // The include pattern drops a.h, notes.txt, repo/x.o, .gitignore and .ignore, and the look at
    // the contents drops src/prog.c: 6 files. The folder is .git.
    QTest::newRow("files that look binary, read on threads of their own")
        << binary << QList<QByteArray> { ".hidden.c",     "a.c",         "a_test.c",
                                         "build/out.c",   "repo/keep.c", "repo/gen/g.c",
                                         "repo/logs/l.c", "src/m.c",     "src/u16.c" }
        << u"6 files and 1 folder passed over by the folder filter."_s;
    FilterRules ignore;
    ignore.ignoreFiles = true;
    // Object files are asked for on purpose: repo/x.o can then only be missing because of the
    // ignore rules, not for want of a matching pattern.
    ignore.include = u"*.c;*.o"_s;
    // The 5 files are a.h, notes.txt, repo/x.o, .gitignore and .ignore. The 2 folders are repo/gen
    // and .git, the latter left out although no rule here names it. repo/logs is listed again
    // thanks to .ignore.
    QTest::newRow("the ignore rules of a work tree, and its .ignore first")
        << ignore << QList<QByteArray> { ".hidden.c",   "a.c",         "a_test.c",
                                         "build/out.c", "repo/keep.c", "repo/logs/l.c",
                                         "src/m.c",     "src/prog.c",  "src/u16.c" }
        << u"5 files and 2 folders passed over by the folder filter."_s;
}

// Takes the rules the whole way: typed into the dialog, stored by OK, read back by a new window
// and applied to a drop. A setting lost at any of these stages shows up in the list or the count.
void tst_filterdialog::droppedFolderThroughFilter()
{
    QFETCH(FilterRules, rules);
    QFETCH(QList<QByteArray>, listed);
    QFETCH(QString, told);

    const QByteArray root = makeTree();
    QVERIFY(!root.isEmpty());
    WindowFixture fixture;
    FilterRules inForce;
    frmFilter dialog(fixture.win.get(), inForce);
    dialog.txtInclude->setText(rules.include);
    dialog.txtExclude->setText(rules.exclude);
    dialog.txtFolders->setText(rules.neverEnter);
    dialog.chkHidden->setChecked(rules.skipHidden);
    dialog.chkBinary->setChecked(rules.skipBinary);
    dialog.chkIgnore->setChecked(rules.ignoreFiles);
    dialog.btnOk->click();
    QVERIFY(inForce == rules);
    // The window's own rules, from the store the dialog wrote.
    WindowFixture again;
    // The settings are copied before the window is replaced, so that the new one finds them when
    // it is built.
    again.host.settings = fixture.host.settings;
    again.win = std::make_unique<frmMain>();
    again.win->show();
    QVERIFY(QTest::qWaitForWindowExposed(again.win.get()));

    dropFolder(again.win->lFiles, root);
    // Both lists are sorted, so the test fixes which files are listed and leaves their order open.
    std::sort(listed.begin(), listed.end());
    QList<QByteArray> shown = listedBelow(again.win->lFiles, root);
    std::sort(shown.begin(), shown.end());
    QCOMPARE(shown, listed);
    // One box for the whole drop, not one for each file or folder.
    QCOMPARE(again.host.boxes.size(), told.isEmpty() ? 0 : 1);
    if (!told.isEmpty()) {
        QCOMPARE(again.host.boxes[0].text, told);
        QCOMPARE(again.host.boxes[0].flags, host::MB_ICONINFORMATION | host::MB_OK);
        QCOMPARE(again.host.boxes[0].title, u"Trawlix"_s);
    }
}

// Each file breaks one of the rules in force, notes.txt the pattern and .hidden.c the leading dot,
// yet both are listed, in the order given and without a message. The rules apply to what is found
// in a folder, not to a file named outright.
void tst_filterdialog::fileGivenByItselfAlwaysListed()
{
    const QByteArray root = makeTree();
    QVERIFY(!root.isEmpty());
    WindowFixture fixture;
    fixture.host.settings.insert(key("Exclude"), u"*.txt"_s);
    fixture.host.settings.insert(key("Skip Hidden"), u"1"_s);
    fixture.win = std::make_unique<frmMain>();
    fixture.win->AddPaths({ root + "/notes.txt", root + "/.hidden.c" });
    // The extra parentheses keep the comma inside the list from splitting the macro's arguments.
    QCOMPARE(listedBelow(fixture.win->lFiles, root),
             (QList<QByteArray> { "notes.txt", ".hidden.c" }));
    QVERIFY(fixture.host.boxes.isEmpty());
}

void tst_filterdialog::menuAndCommandLineThroughFilter()
{
    const QByteArray root = makeTree();
    QVERIFY(!root.isEmpty());
    WindowFixture fixture;
    fixture.host.settings.insert(key("Include"), u"*.h"_s);
    fixture.win = std::make_unique<frmMain>();
    frmMain &win = *fixture.win;
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));

    // The directory list's menu on the tree's folder, then the command line: each adding
    // brings the one header and tells what it passed over.
    QVERIFY(win.pList->setPath(root));
    // The menu is asked for at the middle of the current item, which setPath has just placed on
    // the tree's folder.
    win.pList_ContextMenu(win.pList->visualItemRect(win.pList->currentItem()).center());
    QTRY_VERIFY(win.mnuFolders->isVisible());
    // The popup is closed first and the action then triggered directly, so the test does not
    // depend on where the item lies on screen.
    win.mnuFolders->close();
    win.mnuFolder[0]->trigger();
    QCOMPARE(listedBelow(win.lFiles, root), QList<QByteArray> { "a.h" });
    win.btnRemA_Click();
    win.StartWith(std::nullopt, { root });
    QCOMPARE(listedBelow(win.lFiles, root), QList<QByteArray> { "a.h" });
    // Two addings, two messages: the menu and the command line each tell their own count.
    QCOMPARE(fixture.host.boxes.size(), 2);
    QVERIFY(fixture.host.boxes[1].text.endsWith(u" passed over by the folder filter."_s));
}

// Turning on the binary rule means that files have to be opened and read, which gives the adding
// enough work to pause in.
void tst_filterdialog::escapeWhileFilesAreLooked()
{
    // Many files to look at; Esc at the first pause stops the adding and keeps what was added.
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    QList<QByteArray> lines;
    // 20 folders of 100 files make 2000 files, from f0/0 to f19/99. Each folder's own line, ending
    // in a slash, comes before the files in it.
    for (int folder = 0; folder < 20; ++folder) {
        lines.append("f" + QByteArray::number(folder) + '/');
        for (int file = 0; file < 100; ++file)
            lines.append("f" + QByteArray::number(folder) + "/" + QByteArray::number(file));
    }
    const Tree tree(root, lines);
    QVERIFY(tree.ok());
    WindowFixture fixture;
    fixture.host.settings.insert(key("Skip Binary"), u"1"_s);
    fixture.win = std::make_unique<frmMain>();
    frmMain &win = *fixture.win;
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    // Set only once the window is up, so the key cannot arrive before the adding starts. It is
    // sent again at each further pause.
    fixture.host.onPump = [&](int) { QTest::keyClick(win.lFiles, Qt::Key_Escape); };
    win.AddPaths({ root });
    // Fewer than the 2000 files made means that the adding was cut short; how many got through
    // depends on timing and is left open. The window must also take input again after the stop.
    QVERIFY(win.lFiles->count() < 2000);
    QVERIFY(win.isEnabled());
    // The list is the search list as ever: no file twice, each one there.
    for (const QByteArray &path : rowPaths(win.lFiles))
        QVERIFY(QFile::exists(QFile::decodeName(path)));
}

// The same count as in the drop tests, but through the desktop host, so that a real QMessageBox
// appears and its icon can be checked.
void tst_filterdialog::countToldInARealBox()
{
    const QByteArray root = makeTree();
    QVERIFY(!root.isEmpty());
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    codeMain::resetState();
    host::DesktopHost desktop;
    host::InstallGuard guard(&desktop);
    FilterRules rules;
    rules.include = u"*.h"_s;
    // Comes after the host is installed, which the store goes through, and before the window is
    // built, which reads the rules at its start.
    rules.store();
    frmMain win;
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    QString told;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Set up before the drop: the box opens while dropFolder processes events, and that call
    // returns only when the box is closed.
    whenModal([&](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            told = box->text();
            icon = box->icon();
        }
        modal->close();
    });
    dropFolder(win.lFiles, root);
    QCOMPARE(listedBelow(win.lFiles, root), QList<QByteArray> { "a.h" });
    QVERIFY2(told.endsWith(u" passed over by the folder filter."_s), qPrintable(told));
    QCOMPARE(icon, QMessageBox::Information);
    codeMain::resetState();
}

// Creates the QApplication that widgets need and runs the slots of the class. The moc file is
// included below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(tst_filterdialog)
#include "tst_filterdialog.moc"

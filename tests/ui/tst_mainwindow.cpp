// SPDX-License-Identifier: MIT
#include "core/codeMain.h"
#include "platform/desktop/DesktopHost.h"
#include "tests/support/ModalWindow.h"
#include "tests/support/WindowFixture.h"
#include "ui/about/frmAbout.h"
#include "ui/controls/Fonts.h"
#include "ui/controls/Twips.h"
#include "ui/main/Browser.h"
#include "ui/main/PathList.h"
#include "ui/main/StatusPanel.h"
#include "ui/main/frmMain.h"
#include "ui/options/frmEditor.h"
#include "ui/options/frmMethod.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// What the status panel holds while nothing is listed. The spaces around the first 0 and the empty
// third line are part of the text, since the tests compare the lines exactly.
const QStringList kListStatus { u"Number of files:"_s, u" 0 "_s, QString(), u"Amount of bytes:"_s,
                                u"0"_s };

// The question asked while a search runs. Unlike the one asked at rest, it gives no number of
// files.
const QString kExitDuringRun
    = u"Exit Trawlix?\n\nA search is under way, and the search list is not kept."_s;

// The desktop's boxes and pacing, with an end of the program that is only noted: a test that
// ended the program would pass unseen.
class DesktopPaced final : public host::Host
{
public:
    // The box is the desktop's own, so a real modal window opens and the test has to answer it
    // through whenModal().
    int messageBox(const QString &text, int flags, const QString &title) override
    {
        return mDesktop.messageBox(text, flags, title);
    }
    // Settings go to the scripted host and not to the desktop one, as do program starts and file
    // dialogs further down. Only boxes, pacing and file access are real.
    QString getSetting(const QString &app, const QString &section, const QString &key,
                       const QString &defaultValue) override
    {
        return mScripted.getSetting(app, section, key, defaultValue);
    }
    void saveSetting(const QString &app, const QString &section, const QString &key,
                     const QString &value) override
    {
        mScripted.saveSetting(app, section, key, value);
    }
    std::optional<host::SettingsFailure> storeSetting(const QString &app, const QString &section,
                                                      const QString &key,
                                                      const QString &value) override
    {
        return mScripted.storeSetting(app, section, key, value);
    }
    // Pumping and both questions about when to yield go to the same desktop host, so a run pauses
    // as it would in use. The test's zero-length timers fire during these pumps.
    void pumpEvents() override { mDesktop.pumpEvents(); }
    bool yieldDue() override { return mDesktop.yieldDue(); }
    bool waitYieldDue() override { return mDesktop.waitYieldDue(); }
    int shellExecute(host::Window window, const QString &operation, const QByteArray &file,
                     const QByteArray &parameters, const QByteArray &directory,
                     int showCmd) override
    {
        return mScripted.shellExecute(window, operation, file, parameters, directory, showCmd);
    }
    int startProgram(host::Window window, const QByteArray &program,
                     const QList<QByteArray> &arguments, const QByteArray &directory) override
    {
        return mScripted.startProgram(window, program, arguments, directory);
    }
    int getOpenFileName(host::OpenFileName &record) override
    {
        return mScripted.getOpenFileName(record);
    }
    int getSaveFileName(host::OpenFileName &record) override
    {
        return mScripted.getSaveFileName(record);
    }
    std::unique_ptr<host::FileAccess> files() override { return mDesktop.files(); }
    // The run goes on after this call as if nothing had happened; a test must look at ended to
    // learn of it.
    void endProgram() override { ended = true; }

    bool ended = false;

private:
    host::DesktopHost mDesktop;
    host::ScriptedHost mScripted;
};

// Lists files that hold text, made in dir.
bool listFiles(frmMain *w, const QTemporaryDir &dir, int files, const QByteArray &text)
{
    // The files are named f1, f2 and so on up to the number asked for. The first one that cannot
    // be written in full stops the loop, and callers check the result.
    for (int i = 1; i <= files; ++i) {
        const QString name = u"f"_s + QString::number(i);
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return false;
        // Closing writes out what is still buffered, so the window finds the full text on disk
        // when the name is added.
        file.close();
        w->AddFile(dir.path(), name);
    }
    return true;
}

} // namespace

// The main window as laid out, its start states, focus order and menus, and the handlers of
// the window itself.
class tst_MainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls initTestCase() once at the start, and init() and cleanup() around each test
    // function and each row of its data. A row therefore starts with a window of its own and
    // cannot lean on what an earlier row did.
    void initTestCase();
    void init();
    void cleanup();

    void windowIsFixedCentredAndTitled();
    void controlsSitInTheirContainers_data();
    void controlsSitInTheirContainers();
    void labelsSizeThemselvesToTheirText();
    void fonts_data();
    void fonts();
    void startStates();
    void focusStartsInKeywordAndTabsInOrder();
    void menusWithAccessKeysAndShortcuts_data();
    void menusWithAccessKeysAndShortcuts();
    void altOpensTheMenus_data();
    void altOpensTheMenus();
    void dialogsOpenModallyAndRewriteThePanel_data();
    void dialogsOpenModallyAndRewriteThePanel();
    void f1OpensAboutFromAnywhere_data();
    void f1OpensAboutFromAnywhere();
    void comingBackFromAnotherWindowKeepsThePanel();
    void ctrlXCutsInTheKeywordBox();
    void accessKeysOfDisabledButtonsDoNothing();
    void ctrlXExitsElsewhere();
    void everyWayOutEndsTheProgram_data();
    void everyWayOutEndsTheProgram();
    void fileExitAsksBeforeTheListIsLost_data();
    void fileExitAsksBeforeTheListIsLost();
    void exitButtonAndCloseBoxEndAtOnce_data();
    void exitButtonAndCloseBoxEndAtOnce();
    void ctrlXDuringARunAsksOnTheDesktop();
    void keywordBoxTakesALongKeyword();

private:
    QWidget *control(const QString &name) const;

    std::unique_ptr<WindowFixture> mFixture;
    // This pointer and w are borrowed from mFixture. init() sets them, and after cleanup() they
    // point to nothing usable until the next init().
    host::ScriptedHost *mHost = nullptr;
    frmMain *w = nullptr;
};

// A pasted keyword is kept whole: cut short, it would find files that do not hold it.
void tst_MainWindow::keywordBoxTakesALongKeyword()
{
    // 1 << 20 is 1048576 letters, far beyond the 32767 characters a QLineEdit holds by default.
    // The different ending makes a cut keyword distinguishable from a whole one.
    const QString keyword = QString(1 << 20, u'k') + u"end"_s;
    w->txtKeyword->setText(keyword);
    QCOMPARE(w->txtKeyword->text(), keyword);

    QTemporaryDir dir;
    QFile cut(dir.filePath(u"cut"_s));
    QVERIFY(cut.open(QIODevice::WriteOnly));
    // Holds just the first 32767 characters. A keyword cut at the default limit would match this
    // file as well, and the count of one result below would fail.
    cut.write(keyword.left(32767).toUtf8());
    cut.close();
    QFile whole(dir.filePath(u"whole"_s));
    QVERIFY(whole.open(QIODevice::WriteOnly));
    // The text is in capitals while the keyword is in small letters, so the file is found only if
    // the search ignores case.
    whole.write("before " + keyword.toUpper().toUtf8() + " after");
    whole.close();
    w->AddFile(dir.path(), u"cut"_s);
    w->AddFile(dir.path(), u"whole"_s);
    // The whole search takes place inside this click, so the results can be checked on the next
    // line without waiting.
    w->btnSearch->click();
    QCOMPARE(w->lResults->count(), 1);
    QCOMPARE(w->lResults->rowText(0), dir.filePath(u"whole"_s));
}

void tst_MainWindow::initTestCase()
{
    // Done before init() makes the first window, so that the layout is measured with the
    // substitute faces.
    registerFontSubstitutes();
}

void tst_MainWindow::init()
{
    // The fixture has to exist before the two pointers are taken from it. A failed check further
    // down ends init(), and Qt Test then skips the test function for that row.
    mFixture = std::make_unique<WindowFixture>();
    mHost = &mFixture->host;
    w = mFixture->win.get();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->activateWindow();
    // Being shown is not enough: the tests that follow the keyboard focus need the window to be
    // the active one as well.
    QVERIFY(QTest::qWaitForWindowActive(w));
}

void tst_MainWindow::cleanup()
{
    mFixture.reset();
}

// Finds a control by its object name at any depth inside the window. The window itself is not
// found this way, and an unknown name gives null, so callers check the pointer first.
QWidget *tst_MainWindow::control(const QString &name) const
{
    return w->findChild<QWidget *>(name);
}

void tst_MainWindow::windowIsFixedCentredAndTitled()
{
    QCOMPARE(w->windowTitle(), u"Trawlix"_s);
    QCOMPARE(w->objectName(), u"frmMain"_s);
    QVERIFY(w->centralWidget());
    // The expected size is in twips, 1440 to the inch. At 96 dots per inch 15 twips make a pixel,
    // so 7110 by 6930 would be 474 by 462 pixels.
    QCOMPARE(w->centralWidget()->size(), QSize(twips(7110), twips(6930)));
    // Equal smallest and largest sizes are what keeps the window from being resized.
    QCOMPARE(w->minimumSize(), w->maximumSize());

    const Qt::WindowFlags flags = w->windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(flags & Qt::WindowTitleHint);
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window); // a window of its own, in the task bar
    QVERIFY(!w->parentWidget());

    const QRect screen = w->screen()->availableGeometry();
    const QPoint offset = w->frameGeometry().center() - screen.center();
    // The distance counts both directions together. Two pixels are allowed because the centre of
    // an even width or height is rounded to a whole pixel.
    QVERIFY2(offset.manhattanLength() <= 2,
             qPrintable(u"off centre by %1,%2"_s.arg(offset.x()).arg(offset.y())));

    const QIcon icon = w->windowIcon();
    QVERIFY(!icon.isNull());
    const QImage picture = icon.pixmap(32, 32).toImage();
    QCOMPARE(picture.size(), QSize(32, 32));
    QVERIFY(picture.pixelColor(0, 0).alpha() == 0); // drawn on a clear ground
    QCOMPARE(w->btnEdit->iconSize(), QSize(16, 16));
    // value(0) gives an invalid size when the icon has none, so an empty icon fails the comparison
    // and does not read past the list.
    QCOMPARE(w->btnEdit->icon().availableSizes().value(0), QSize(16, 16));
}

void tst_MainWindow::controlsSitInTheirContainers_data()
{
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("toolTip");

    // "client" stands for the window's central widget; the test checks that parent by pointer as
    // well as by name.
    const QString window = u"client"_s;
    // The row's name is also the control's object name, by which the test looks it up. Positions
    // count from the control's own container, so a control in a frame moves along with that frame.
    const auto row
        = [](const char *name, const QString &in, QRect at, const QString &caption,
             const QString &toolTip) { QTest::newRow(name) << in << at << caption << toolTip; };
    // Wider than the window on purpose: it starts at -30 and ends at 7155, while the client area
    // ends at 7110, so both of its short sides fall outside the visible part.
    row("Frame5", window, { -30, 0, 7185, 30 }, QString(), QString());
    row("Frame3", window, { 60, 30, 7005, 645 }, u"Search For"_s, QString());
    row("txtKeyword", u"Frame3"_s, { 120, 240, 6765, 285 }, QString(), u"String to search for"_s);
    row("Frame2", window, { 60, 690, 7005, 3585 }, u"Files"_s, QString());
    row("lFiles", u"Frame2"_s, { 120, 240, 1935, 3180 }, QString(),
        u"Files that will be searched"_s);
    row("btnAdd1", u"Frame2"_s, { 2130, 390, 375, 405 }, u"<"_s, u"Add selected file to list"_s);
    row("btnAddA", u"Frame2"_s, { 2130, 960, 375, 405 }, u"<<"_s,
        u"Add all files in directory to list"_s);
    row("btnRem1", u"Frame2"_s, { 2130, 1800, 375, 405 }, u">"_s,
        u"Remove selected file from list"_s);
    row("btnRemA", u"Frame2"_s, { 2130, 2370, 375, 405 }, u">>"_s, u"Clear list"_s);
    row("fList", u"Frame2"_s, { 2550, 240, 1995, 3210 }, QString(),
        u"All files in the current directory"_s);
    row("dList", u"Frame2"_s, { 4590, 240, 2295, 315 }, QString(), u"Current drive"_s);
    row("pList", u"Frame2"_s, { 4590, 660, 2295, 2790 }, QString(), u"Current directory"_s);
    row("btnSearch", window, { 2130, 4380, 1695, 435 }, u"&Search"_s, u"Begin/stop search"_s);
    row("btnSkip", window, { 3840, 4380, 705, 435 }, u"S&kip"_s, u"Skip current file"_s);
    row("btnExit", window, { 4650, 4380, 2385, 435 }, u"E&xit"_s, u"Exit Trawlix(C)"_s);
    row("Frame4", window, { 60, 4860, 2625, 1995 }, u"Status"_s, QString());
    row("pStatus", u"Frame4"_s, { 90, 210, 2445, 1695 }, QString(), QString());
    row("Frame1", window, { 2790, 4860, 4215, 1995 }, u"Results"_s, QString());
    row("lResults", u"Frame1"_s, { 120, 240, 3525, 1620 }, QString(),
        u"Keywords found in these files"_s);
    row("btnEdit", u"Frame1"_s, { 3690, 270, 405, 375 }, QString(), u"Edit selected file"_s);
}

void tst_MainWindow::controlsSitInTheirContainers()
{
    QFETCH(QString, container);
    QFETCH(QRect, twips);
    QFETCH(QString, caption);
    QFETCH(QString, toolTip);

    QWidget *widget = control(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(widget);
    QVERIFY(widget->parentWidget());
    QCOMPARE(widget->parentWidget()->objectName(), container);
    if (container == u"client"_s)
        QCOMPARE(widget->parentWidget(), w->centralWidget());
    // The fetched rectangle is called twips and hides the conversion function of that name in this
    // scope, so the conversion has to go through twipsRect().
    QCOMPARE(widget->geometry(), twipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
    QVERIFY(widget->isVisible());
    QCOMPARE(widget->toolTip(), toolTip);

    // Buttons and group boxes are the kinds with a caption to compare. For other widgets the table
    // must hold an empty one, so a caption entered for them by mistake fails and is not passed
    // over.
    if (auto *button = qobject_cast<QPushButton *>(widget))
        QCOMPARE(button->text(), caption);
    else if (auto *frame = qobject_cast<QGroupBox *>(widget))
        QCOMPARE(frame->title(), caption);
    else
        QVERIFY(caption.isEmpty());

    // A screen reader's name is the caption without its access key mark, so "S&kip" becomes
    // "Skip". Without a caption the tooltip is used, as for lFiles. The status panel is left out
    // because its name follows its text; startStates() checks that.
    QString accessible = caption;
    accessible.remove(u'&');
    if (widget != w->pStatus)
        QCOMPARE(widget->accessibleName(), accessible.isEmpty() ? toolTip : accessible);
    // Lists do not hand their tooltips to screen readers by themselves.
    if (qobject_cast<QListView *>(widget))
        QCOMPARE(widget->accessibleDescription(), toolTip);
}

void tst_MainWindow::labelsSizeThemselvesToTheirText()
{
    for (QLabel *label : { w->lTotal, w->lCur })
        QCOMPARE(label->parentWidget(), w->centralWidget());
    QCOMPARE(w->lTotal->text(), u"Total: 0%"_s);
    QCOMPARE(w->lCur->text(), u"(0%)"_s);
    QCOMPARE(w->lTotal->pos(), QPoint(twips(120), twips(4500)));
    QCOMPARE(w->lCur->pos(), QPoint(twips(1140), twips(4500)));
    // A label of exactly its preferred size has neither cut text nor spare room. The positions are
    // fixed, so the width alone decides whether the two labels run into each other.
    QCOMPARE(w->lTotal->size(), w->lTotal->sizeHint());
    QCOMPARE(w->lCur->size(), w->lCur->sizeHint());
    QCOMPARE(w->lTotal->toolTip(), u"Total progress"_s);
    QCOMPARE(w->lCur->toolTip(), u"Binary search progress"_s);
    QCOMPARE(w->lTotal->accessibleName(), u"Total: 0%"_s);
    // The two stay apart and clear of the Search button in this face.
    QVERIFY(w->lTotal->geometry().right() < w->lCur->x());
    QVERIFY(w->lCur->geometry().right() < w->btnSearch->x());
}

void tst_MainWindow::fonts_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<qreal>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("face");

    const QString serif = u"Times New Roman"_s;
    const QString sans = u"MS Sans Serif"_s;
    // The face to expect follows from the family asked for, so the rows need not repeat it: MS
    // Sans Serif leads to Liberation Sans, and the other family in use to Liberation Serif.
    const auto row = [](const char *name, const QString &family, qreal points, bool bold) {
        const QString face
            = family == u"MS Sans Serif"_s ? u"Liberation Sans"_s : u"Liberation Serif"_s;
        QTest::newRow(name) << family << points << bold << face;
    };
    row("frmMain", serif, 9.75, false);
    for (const char *name :
         { "Frame3", "txtKeyword", "Frame2", "btnAdd1", "btnAddA", "btnRem1", "btnRemA", "lTotal",
           "lCur", "Frame4", "pStatus", "Frame1", "btnEdit" })
        row(name, serif, 9.75, false);
    for (const char *name : { "lFiles", "fList", "dList", "pList", "lResults" })
        row(name, sans, 8.25, false);
    for (const char *name : { "btnSearch", "btnSkip", "btnExit" })
        row(name, serif, 9.75, true);
}

void tst_MainWindow::fonts()
{
    QFETCH(QString, family);
    QFETCH(qreal, points);
    QFETCH(bool, bold);
    QFETCH(QString, face);

    const QString name = QString::fromLatin1(QTest::currentDataTag());
    // The window is not a child of itself, so control() would return null for frmMain.
    QWidget *widget = name == u"frmMain"_s ? w : control(name);
    QVERIFY(widget);
    const QFont font = widget->font();
    // family() returns the name that was asked for, even where another face stands in for it.
    // QFontInfo below tells which face was really found, so both are compared.
    QCOMPARE(font.family(), family);
    QCOMPARE(font.pointSizeF(), points);
    QCOMPARE(font.bold(), bold);
    QCOMPARE(font.italic(), false);
    // The face the text is drawn in: the metric twin the layout was measured in.
    QCOMPARE(QFontInfo(font).family(), face);
}

void tst_MainWindow::startStates()
{
    for (QWidget *on : std::initializer_list<QWidget *> {
             w->txtKeyword, w->lFiles, w->btnAddA, w->btnRemA, w->fList, w->dList, w->pList,
             w->btnExit, w->lResults, w->lTotal, w->lCur, w->pStatus })
        QVERIFY2(on->isEnabled(), qPrintable(on->objectName()));
    // These five have nothing to act on in a new window. The Tab test depends on this list: a
    // button that started enabled would become an extra stop there.
    for (QWidget *off : std::initializer_list<QWidget *> { w->btnAdd1, w->btnRem1, w->btnSearch,
                                                           w->btnSkip, w->btnEdit })
        QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));

    QVERIFY(w->txtKeyword->text().isEmpty());
    QCOMPARE(w->lFiles->count(), 0);
    QCOMPARE(w->lResults->count(), 0);
    QCOMPARE(w->lFiles->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(w->lResults->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(w->fList->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(w->lFiles->model(), w->lFiles->rows()); // no sorting model between
    QVERIFY(w->lFiles->uniformItemSizes());
    QVERIFY(w->btnEdit->text().isEmpty());
    QVERIFY(!w->btnEdit->icon().isNull());

    // The browser opens on the program's current directory.
    const QString here = QDir::toNativeSeparators(QDir::currentPath());
    QCOMPARE(w->pList->Path(), here);
    QCOMPARE(w->fList->Path(), here);
    QCOMPARE(w->dList->itemData(0).toString(), QDir::toNativeSeparators(QDir::rootPath()));
    QVERIFY(here.startsWith(w->dList->Drive()));

    // Enter and Esc have no window-wide meaning: no default button.
    for (QPushButton *button : w->findChildren<QPushButton *>()) {
        // Both flags matter: an autoDefault button in a dialog can become the default one when it
        // gets the focus, even if it is not marked as default at the start.
        QVERIFY2(!button->isDefault(), qPrintable(button->objectName()));
        QVERIFY2(!button->autoDefault(), qPrintable(button->objectName()));
    }

    // Form_Activate wrote the list status at the first show.
    QCOMPARE(w->pStatus->lines(), kListStatus);
    // The panel's accessible name is its lines joined by line breaks, so a screen reader gets the
    // full text.
    QCOMPARE(w->pStatus->accessibleName(), kListStatus.join(u'\n'));
}

void tst_MainWindow::focusStartsInKeywordAndTabsInOrder()
{
    QCOMPARE(QApplication::focusWidget(), w->txtKeyword);

    // The whole chain, disabled controls included, in the window's order.
    const QStringList order { u"txtKeyword"_s, u"dList"_s,     u"pList"_s,   u"fList"_s,
                              u"btnAdd1"_s,    u"btnAddA"_s,   u"btnRem1"_s, u"btnRemA"_s,
                              u"lFiles"_s,     u"btnSearch"_s, u"btnExit"_s, u"lResults"_s,
                              u"btnEdit"_s,    u"pStatus"_s,   u"btnSkip"_s };
    QStringList chain;
    // The focus chain is a ring, so the walk starts at the keyword box and ends when it comes
    // round again. A do loop is needed because the start and the end are the same widget.
    QWidget *next = w->txtKeyword;
    do {
        // The chain also holds frames, labels and inner parts of controls. Names that are not in
        // the expected order are skipped, and a name met twice counts the first time.
        if (order.contains(next->objectName()) && !chain.contains(next->objectName()))
            chain.append(next->objectName());
        next = next->nextInFocusChain();
    } while (next != w->txtKeyword);
    QCOMPARE(chain, order);

    // Tab passes over the disabled ones, and frames and labels never take the focus.
    QStringList tabbed;
    // Ten controls can take the focus at the start. The eleventh step records the keyword box
    // again, which shows that Tab goes round from the last control to the first.
    for (int i = 0; i < 11; ++i) {
        tabbed.append(QApplication::focusWidget()->objectName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(tabbed,
             (QStringList { u"txtKeyword"_s, u"dList"_s, u"pList"_s, u"fList"_s, u"btnAddA"_s,
                            u"btnRemA"_s, u"lFiles"_s, u"btnExit"_s, u"lResults"_s, u"pStatus"_s,
                            u"txtKeyword"_s }));

    // Enabled later, a button takes its place in the order.
    w->btnSearch->setEnabled(true);
    w->lFiles->setFocus();
    // With Search disabled, Tab went from the file list to Exit. Now it has to stop at Search,
    // which lies between them.
    QTest::keyClick(w->lFiles, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->btnSearch);
}

void tst_MainWindow::menusWithAccessKeysAndShortcuts_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("menuCaption");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");

    // The row's name is the object name of the menu item, used by the test to pick the action. An
    // empty key sequence in the other rows says that the item must have no shortcut.
    QTest::newRow("mnuFile(0)") << u"mnuBar(0)"_s << u"&File"_s << u"E&xit"_s
                                << QKeySequence(Qt::CTRL | Qt::Key_X);
    QTest::newRow("mnuOptions(0)")
        << u"mnuBar(1)"_s << u"&Options"_s << u"File &Editor..."_s << QKeySequence();
    QTest::newRow("mnuOptions(1)")
        << u"mnuBar(1)"_s << u"&Options"_s << u"&Read Method..."_s << QKeySequence();
    QTest::newRow("mnuHelp(0)") << u"mnuBar(2)"_s << u"&?"_s << u"&About"_s
                                << QKeySequence(Qt::Key_F1);
}

void tst_MainWindow::menusWithAccessKeysAndShortcuts()
{
    QFETCH(QString, menu);
    QFETCH(QString, menuCaption);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);

    QStringList bar;
    for (QAction *action : w->menuBar()->actions())
        bar.append(action->text());
    QCOMPARE(bar, (QStringList { u"&File"_s, u"&Options"_s, u"&?"_s }));

    auto *owner = w->findChild<QMenu *>(menu);
    QVERIFY(owner);
    QCOMPARE(owner->title(), menuCaption);
    QAction *item = nullptr;
    // Looking through the menu's own actions, and not through the whole window, also proves that
    // the item sits in the menu named in the row.
    for (QAction *action : owner->actions())
        if (action->objectName() == QString::fromLatin1(QTest::currentDataTag()))
            item = action;
    QVERIFY(item);
    QCOMPARE(item->text(), caption);
    QCOMPARE(item->shortcut(), shortcut);
    QCOMPARE(item->shortcutContext(), Qt::WindowShortcut); // anywhere in the window
    QVERIFY(item->isEnabled());
}

void tst_MainWindow::altOpensTheMenus_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("menu");

    QTest::newRow("Alt+F") << int(Qt::Key_F) << 0;
    QTest::newRow("Alt+O") << int(Qt::Key_O) << 1;
    QTest::newRow("Alt+?") << int(Qt::Key_Question) << 2;
}

void tst_MainWindow::altOpensTheMenus()
{
    QFETCH(int, key);
    QFETCH(int, menu);

    QTest::keyClick(w->txtKeyword, Qt::Key(key), Qt::AltModifier);
    // Waits with a time limit, because the menu may not be on screen yet when the key click
    // returns.
    QTRY_VERIFY(w->mnuBar[std::size_t(menu)]->isVisible());
    for (std::size_t other = 0; other < w->mnuBar.size(); ++other)
        if (int(other) != menu)
            QVERIFY(!w->mnuBar[other]->isVisible());
    // An open menu takes the keyboard and mouse for itself, so it is closed before the window is
    // taken down.
    w->mnuBar[std::size_t(menu)]->close();
    QVERIFY(!mHost->ended);
}

void tst_MainWindow::dialogsOpenModallyAndRewriteThePanel_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("dialogClass");

    QTest::newRow("File Editor") << u"mnuOptions(0)"_s << u"frmEditor"_s;
    QTest::newRow("Read Method") << u"mnuOptions(1)"_s << u"frmMethod"_s;
    QTest::newRow("About") << u"mnuHelp(0)"_s << u"frmAbout"_s;
}

void tst_MainWindow::dialogsOpenModallyAndRewriteThePanel()
{
    QFETCH(QString, action);
    QFETCH(QString, dialogClass);

    auto *item = w->findChild<QAction *>(action);
    QVERIFY(item);
    w->pStatus->Cls();
    // The panel gets a text that differs from the list status. Otherwise a rewrite after the
    // dialog could not be told from a panel that was left alone.
    w->pStatus->Print(u"Search completed!!"_s);

    QString opened;
    bool modal = false;
    QStringList panelWhileOpen;
    // Has to be set up before the trigger: the dialog runs inside trigger(), which returns after
    // the dialog has closed. The callback notes what it sees and then rejects the dialog; without
    // that the test would hang.
    whenModal([&](QWidget *dialog) {
        opened = QString::fromLatin1(dialog->metaObject()->className());
        modal = dialog->isModal() && dialog->parentWidget() == w;
        panelWhileOpen = w->pStatus->lines();
        static_cast<QDialog *>(dialog)->reject();
    });
    item->trigger();

    QCOMPARE(opened, dialogClass);
    QVERIFY(modal);
    // The order is part of the check: the old text stays while the dialog is open and gives way to
    // the list status once it has closed.
    QCOMPARE(panelWhileOpen, QStringList { u"Search completed!!"_s });
    QCOMPARE(w->pStatus->lines(), kListStatus);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!mHost->ended);

    // Loaded afresh each time: nothing of the closed one is left.
    QCOMPARE(w->findChildren<QDialog *>().size(), 0);
}

void tst_MainWindow::f1OpensAboutFromAnywhere_data()
{
    QTest::addColumn<QString>("focus");

    QTest::newRow("keyword box") << u"txtKeyword"_s;
    QTest::newRow("file list") << u"fList"_s;
    QTest::newRow("Exit button") << u"btnExit"_s;
    QTest::newRow("status panel") << u"pStatus"_s;
}

void tst_MainWindow::f1OpensAboutFromAnywhere()
{
    QFETCH(QString, focus);

    QWidget *target = control(focus);
    QVERIFY(target);
    target->setFocus();
    // If the control did not take the focus, the key would be tested from some other place and the
    // row would prove nothing.
    QCOMPARE(QApplication::focusWidget(), target);

    QString opened;
    whenModal([&](QWidget *dialog) {
        opened = QString::fromLatin1(dialog->metaObject()->className());
        static_cast<QDialog *>(dialog)->reject();
    });
    // The click returns after the callback above has closed the dialog, so opened is set by the
    // next line.
    QTest::keyClick(target, Qt::Key_F1);
    QCOMPARE(opened, u"frmAbout"_s);
}

void tst_MainWindow::comingBackFromAnotherWindowKeepsThePanel()
{
    w->pStatus->Cls();
    w->pStatus->Print(u"Search completed!!"_s);

    // A second top-level window without a parent plays the other application. Its activation is
    // waited for, so the main window really loses the active state and gets it back.
    QWidget other;
    other.setWindowTitle(u"another application"_s);
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));

    // The panel is rewritten when the window is first shown and after a dialog, but not when the
    // window just becomes active again, so the result of a search stays readable.
    QCOMPARE(w->pStatus->lines(), QStringList { u"Search completed!!"_s });
}

void tst_MainWindow::ctrlXCutsInTheKeywordBox()
{
    w->txtKeyword->setText(u"needle"_s);
    w->txtKeyword->setFocus();
    w->txtKeyword->selectAll();
    // Ctrl+X is also the shortcut of File > Exit. In a text box the box's own Cut comes first, so
    // the text goes and the program stays.
    QTest::keyClick(w->txtKeyword, Qt::Key_X, Qt::ControlModifier);

    QVERIFY(!mHost->ended);
    QVERIFY(w->isVisible());
    QCOMPARE(w->txtKeyword->text(), QString());

    // Also with nothing selected, the key stays with the box.
    w->txtKeyword->setText(u"kept"_s);
    // Without a selection there is nothing to cut, but the key must still not reach the menu and
    // end the program.
    w->txtKeyword->deselect();
    QTest::keyClick(w->txtKeyword, Qt::Key_X, Qt::ControlModifier);
    QVERIFY(!mHost->ended);
    QCOMPARE(w->txtKeyword->text(), u"kept"_s);
}

void tst_MainWindow::accessKeysOfDisabledButtonsDoNothing()
{
    w->txtKeyword->setText(u"k"_s);
    QTest::keyClick(w->txtKeyword, Qt::Key_S, Qt::AltModifier); // Search: no files yet
    QTest::keyClick(w->txtKeyword, Qt::Key_K, Qt::AltModifier); // Skip: no run
    QVERIFY(!mHost->ended);
    // A run pumps events as it goes, so a count of zero shows that none was started. The unchanged
    // button caption agrees, since it reads "&Stop" during a run.
    QCOMPARE(mHost->pumps, 0);
    QCOMPARE(w->btnSearch->text(), u"&Search"_s);
    QCOMPARE(w->txtKeyword->text(), u"k"_s);
}

void tst_MainWindow::ctrlXExitsElsewhere()
{
    w->lFiles->setFocus();
    QCOMPARE(QApplication::focusWidget(), w->lFiles);
    // The list is empty here, so Exit asks no question and ends at once; with files listed,
    // fileExitAsksBeforeTheListIsLost() expects a box.
    QTest::keyClick(w->lFiles, Qt::Key_X, Qt::ControlModifier);
    QVERIFY(mHost->ended);
    QVERIFY(!w->isVisible());
}

void tst_MainWindow::everyWayOutEndsTheProgram_data()
{
    QTest::addColumn<int>("way");

    // The numbers are the cases of the switch in the test; 2, the close button, is handled by its
    // default branch.
    QTest::newRow("Exit button") << 0;
    QTest::newRow("File > Exit") << 1;
    QTest::newRow("close button") << 2;
    QTest::newRow("Alt+X, the Exit button's access key") << 3;
}

void tst_MainWindow::everyWayOutEndsTheProgram()
{
    QFETCH(int, way);

    switch (way) {
    case 0:
        QTest::mouseClick(w->btnExit, Qt::LeftButton);
        break;
    case 1:
        w->mnuFile[0]->trigger();
        break;
    case 3:
        QTest::keyClick(w->txtKeyword, Qt::Key_X, Qt::AltModifier);
        break;
    default:
        // close() returns false when the window refuses to close, so the result is checked as
        // well.
        QVERIFY(w->close());
        break;
    }
    QTRY_VERIFY(mHost->ended); // an access key clicks its button after a short flash
    QVERIFY(!w->isVisible());
    QVERIFY(mHost->writes.isEmpty()); // nothing is saved on the way out
    QVERIFY(mHost->boxes.isEmpty());
}

void tst_MainWindow::fileExitAsksBeforeTheListIsLost_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("duringRun");
    QTest::addColumn<bool>("byKey"); // Ctrl+X, else the menu item
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("question");

    // Two texts, because the wording changes with the number: "1 file; it is" and "3 files; they
    // are".
    const QString one = u"Exit Trawlix?\n\nThe search list holds 1 file; it is not kept."_s;
    const QString three = u"Exit Trawlix?\n\nThe search list holds 3 files; they are not kept."_s;
    QTest::newRow("one file, No") << 1 << false << true << QList<int> { host::IDNO } << one;
    // An empty list of answers plays a box closed without choosing. It has to count as No, so the
    // program stays and the list is kept.
    QTest::newRow("one file, the box closed") << 1 << false << true << QList<int> {} << one;
    QTest::newRow("three files, Yes, from the menu")
        << 3 << false << false << QList<int> { host::IDYES } << three;
    QTest::newRow("during a run, No")
        << 3 << true << true << QList<int> { host::IDNO } << kExitDuringRun;
    QTest::newRow("during a run, Yes")
        << 3 << true << true << QList<int> { host::IDYES } << kExitDuringRun;
}

void tst_MainWindow::fileExitAsksBeforeTheListIsLost()
{
    QFETCH(int, files);
    QFETCH(bool, duringRun);
    QFETCH(bool, byKey);
    QFETCH(QList<int>, answers);
    QFETCH(QString, question);
    QTemporaryDir dir;
    QVERIFY(listFiles(w, dir, files, "a needle\n"));
    w->txtKeyword->setText(u"needle"_s);
    // The focus must be out of the keyword box, where Ctrl+X would cut text and not reach the
    // menu's shortcut.
    w->lFiles->setFocus();
    mHost->answers = answers;
    // value(0) gives 0 when there is no answer, which is not IDYES, so the closed box is expected
    // to behave like No.
    const bool yes = answers.value(0) == host::IDYES;

    const auto exit = [&] {
        if (byKey)
            QTest::keyClick(w->lFiles, Qt::Key_X, Qt::ControlModifier);
        else
            w->mnuFile[0]->trigger();
    };
    if (duringRun) {
        // The host calls this with the number of the pump. Leaving on the second one puts the
        // question in the middle of the run, and testing for one number asks it once, even when No
        // lets the pumps go on.
        mHost->onPump = [&](int pump) {
            if (pump == 2)
                exit();
        };
        // Returns when the run is over, whether it came to its end or was ended by Yes, so the
        // checks below see the final state.
        w->btnSearch->click();
    } else {
        exit();
    }

    QCOMPARE(mHost->boxes.size(), 1);
    QCOMPARE(mHost->boxes[0].text, question);
    // MB_DEFBUTTON2 puts the default on the second button, No, so a hasty Enter does not lose the
    // list.
    QCOMPARE(mHost->boxes[0].flags, host::MB_ICONQUESTION | host::MB_YESNO | host::MB_DEFBUTTON2);
    QCOMPARE(mHost->boxes[0].title, u"Trawlix"_s);
    QCOMPARE(mHost->ended, yes);
    QCOMPARE(w->isVisible(), !yes);
    QCOMPARE(w->lFiles->count(), files);
    // No: the run went on to its end.
    if (duringRun && !yes)
        QCOMPARE(w->pStatus->lines().value(3), u"3 of 3"_s);
}

void tst_MainWindow::exitButtonAndCloseBoxEndAtOnce_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::addColumn<bool>("duringRun");
    QTest::newRow("the Exit button, files listed") << false << false;
    QTest::newRow("the close box, files listed") << true << false;
    QTest::newRow("the Exit button during a run") << false << true;
    QTest::newRow("the close box during a run") << true << true;
}

void tst_MainWindow::exitButtonAndCloseBoxEndAtOnce()
{
    QFETCH(bool, closeBox);
    QFETCH(bool, duringRun);
    QTemporaryDir dir;
    QVERIFY(listFiles(w, dir, 2, "a needle\n"));
    w->txtKeyword->setText(u"needle"_s);
    const auto exit = [&] {
        if (closeBox)
            w->close();
        else
            QTest::mouseClick(w->btnExit, Qt::LeftButton);
    };
    if (duringRun) {
        // Leaves at the first pump. The click on Search comes back once the run has noticed the
        // end, and ended is read after that.
        mHost->onPump = [&](int pump) {
            if (pump == 1)
                exit();
        };
        w->btnSearch->click();
    } else {
        exit();
    }
    QVERIFY(mHost->ended);
    // Files are listed in all four rows, so File > Exit would have asked here. These two ways out
    // go without a question, even during a run.
    QVERIFY(mHost->boxes.isEmpty());
}

// The desktop's own box, shown at a pause of a run as the desktop paces them; No, and the run
// goes on until Stop.
void tst_MainWindow::ctrlXDuringARunAsksOnTheDesktop()
{
    QTemporaryDir dir;
    QByteArray bytes(1024 * 1024, 'x');
    bytes[10] = '\x1a';
    QFile original(dir.filePath(u"original"_s));
    QVERIFY(original.open(QIODevice::WriteOnly));
    QCOMPARE(original.write(bytes), bytes.size());
    original.close();
    // Far more to read than the few pauses below take.
    for (int i = 0; i < 2000; ++i) {
        const QString name = u"big"_s + QString::number(i);
        QCOMPARE(::link(QFile::encodeName(original.fileName()).constData(),
                        QFile::encodeName(dir.filePath(name)).constData()),
                 0);
        w->AddFile(dir.path(), name);
    }
    // Set on the shared global before the click, because the run starts and ends inside that
    // click.
    codeMain::gReadMethod = codeMain::ReadBinary;
    w->txtKeyword->setText(u"needle"_s);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->lFiles->setFocus();

    // Declared before the guard so that it is destroyed after it: the host stays alive for as long
    // as it is installed. From here on the run no longer uses the fixture's scripted host.
    DesktopPaced desktop;
    host::InstallGuard guard(&desktop);
    QString asked;
    bool stopped = false;
    whenModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        // Inside a lambda a failed check leaves the lambda and not the test. What was seen is
        // therefore kept in asked and stopped and compared after the run.
        QVERIFY(box);
        asked = box->text();
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
        // The click closes the box, but the callback goes on. The timer set next fires when the
        // resumed run pumps events again.
        box->button(QMessageBox::No)->click();
        // At the next pause of the run.
        QTimer::singleShot(0, w, [&] {
            // The caption is read before the click, as "&Stop" shows that the run was still going.
            // The same button that starts a search stops it.
            stopped = w->btnSearch->text() == u"&Stop"_s;
            w->btnSearch->click();
        });
    });
    // At the first pause of the run.
    QTimer::singleShot(0, w, [&] { QTest::keyClick(w->lFiles, Qt::Key_X, Qt::ControlModifier); });
    w->btnSearch->click();

    QCOMPARE(asked, kExitDuringRun);
    QVERIFY(!desktop.ended);
    QVERIFY(stopped);
    QVERIFY(w->isVisible());
    // A stopped run ends with the same first line as a finished one, so that line cannot tell them
    // apart. The fourth line does: it must not have reached 2000 of 2000.
    QCOMPARE(w->pStatus->lines().value(0), u"Search completed!!"_s);
    QVERIFY(w->pStatus->lines().value(3) != u"2000 of 2000"_s);
}

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"

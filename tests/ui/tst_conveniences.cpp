// SPDX-License-Identifier: MIT
#include "core/codeMain.h"
#include "platform/desktop/DesktopHost.h"
#include "tests/support/ListRows.h"
#include "tests/support/ModalWindow.h"
#include "tests/support/WindowFixture.h"
#include "ui/controls/Fonts.h"
#include "ui/main/Browser.h"
#include "ui/main/StatusPanel.h"
#include "ui/main/frmMain.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <memory>

using namespace Qt::StringLiterals;
using Call = host::ScriptedHost::ShellCall;

namespace {

// Drives the main window as a user would, with keys, clicks, menus and typed text, and checks what
// reaches the status panel, the lists, the clipboard and the host. Most tests build a Session,
// which shows the window over a scripted host and a temporary folder. Its searchFor returns when
// the run is over, because the run pumps events from inside the click; a test that must act during
// a run does so from the host's onPump. The keyword history is watched at two ends: the writes the
// host recorded and the model behind the keyword box's completer.
QStringList historyWrites(const QStringList &writes)
{
    // The prefix has 16 characters, so "Trawlix/History/2=beta" becomes "2=beta". Writes to other
    // groups are dropped and the order is kept, which lets the tests compare the exact sequence.
    QStringList history;
    for (const QString &write : writes)
        if (write.startsWith(u"Trawlix/History/"_s))
            history.append(write.mid(16));
    return history;
}

// Two openings count as the same only when all six of these fields agree, so a difference in the
// working folder or the show mode is caught as well as one in the file.
bool sameCall(const Call &a, const Call &b)
{
    return a.window == b.window && a.operation == b.operation && a.file == b.file
        && a.parameters == b.parameters && a.directory == b.directory && a.showCmd == b.showCmd;
}

void openMenuAt(PathListBox *list, int row)
{
    // The event goes to the viewport, in whose coordinates the row's rectangle is given; the
    // global position is needed as well, for a menu placed on the screen.
    const QPoint at = rowRect(list, row).center();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &menu);
}

// The main window, active, with files of a folder of its own at hand.
class Session : public WindowFixture
{
public:
    Session()
    {
        win->show();
        win->activateWindow();
        // Kept in a member because a QVERIFY here would leave only the constructor and the test
        // would go on. Tests check ok first: without an active window, keys and popups do not
        // behave as for a user.
        ok = QTest::qWaitForWindowActive(win.get());
    }

    // Ends with a slash, so a file name can be appended directly.
    QString dir() const { return mDir.path() + u'/'; }
    // Lists a file holding text.
    void add(const QString &name, const QByteArray &text = "a needle here\n")
    {
        QFile file(dir() + name);
        // Once ok is false it stays false and no further file is opened, though the name is still
        // listed below. A short write counts as a failure.
        ok = ok && file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
        // Closing flushes the text, so a search that follows finds all of it on disk.
        file.close();
        win->AddFile(dir(), name);
    }
    void searchFor(const QString &keyword)
    {
        win->txtKeyword->setText(keyword);
        // The same button is Stop during a run, so a call from inside a run would end it. With the
        // button disabled, click() does nothing.
        win->btnSearch->click();
    }

    bool ok = false;

private:
    QTemporaryDir mDir;
};

} // namespace

// The keys, menus and completions around the window's controls.
class tst_conveniences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void enterInKeywordStartsSearch_data();
    void enterInKeywordStartsSearch();
    void enterDuringRunDoesNotStopIt();
    void onlyTheDeleteKeyRemoves_data();
    void onlyTheDeleteKeyRemoves();
    void copyGivesFullPaths_data();
    void copyGivesFullPaths();
    void searchListRowsShowFullPathAsTooltip();
    void resultOpensOnDoubleClickOrEnter_data();
    void resultOpensOnDoubleClickOrEnter();
    void resultMenu_data();
    void resultMenu();
    void containingFolderFailureIsReported();
    void historyStoredWhenSearchStarts();
    void historyKeepsTheNewestTwenty();
    void historyReadAtStart();
    void historyOfferedAsCompletions();
    void historyNotKeptIsToldOnceAfterTheRun();
    void historyNotKeptIsToldAfterTheRunOnTheDesktop();
    void clickWhileHistoryShownDoesWhatTheButtonDoes();
    void enterWhileHistoryShownClosesItBeforeTheRun();
};

void tst_conveniences::initTestCase()
{
    registerFontSubstitutes();
}

void tst_conveniences::enterInKeywordStartsSearch_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<bool>("searched");
    QTest::newRow("Return") << int(Qt::Key_Return) << true << true;
    QTest::newRow("Enter of the keypad") << int(Qt::Key_Enter) << true << true;
    // No file is listed in this row, so the button is disabled, and the key must not start what
    // the button would refuse.
    QTest::newRow("Search disabled: nothing") << int(Qt::Key_Return) << false << false;
}

void tst_conveniences::enterInKeywordStartsSearch()
{
    QFETCH(int, key);
    QFETCH(bool, withFile);
    QFETCH(bool, searched);
    Session s;
    QVERIFY(s.ok);
    if (withFile)
        s.add(u"a.txt"_s);
    s.win->txtKeyword->setText(u"needle"_s);
    // Taken after the keyword is set, so only the effect of the key can make a difference.
    const QStringList before = s.win->pStatus->lines();
    QTest::keyClick(s.win->txtKeyword, Qt::Key(key));
    if (searched) {
        QCOMPARE(s.win->pStatus->lines().value(0), u"Search completed!!"_s);
        QCOMPARE(rowTexts(s.win->lResults), QStringList { s.dir() + u"a.txt"_s });
        // A single write shows that one key press started one run.
        QCOMPARE(historyWrites(s.host.writes), QStringList { u"1=needle"_s });
    } else {
        QCOMPARE(s.win->pStatus->lines(), before);
        QVERIFY(s.host.writes.isEmpty());
    }
}

// Enter is pressed while the next keyword is being typed; the Stop button stays the way to stop.
void tst_conveniences::enterDuringRunDoesNotStopIt()
{
    Session s;
    QVERIFY(s.ok);
    s.add(u"a.txt"_s);
    s.add(u"b.txt"_s);
    // Runs inside the search, at its first pump, while the button would act as Stop.
    s.host.onPump = [&](int pump) {
        if (pump == 1)
            QTest::keyClick(s.win->txtKeyword, Qt::Key_Return);
    };
    s.searchFor(u"needle"_s);
    // Had the key clicked the button, the run would have ended early, with fewer than 2 of 2
    // files.
    QCOMPARE(
        s.win->pStatus->lines().mid(0, 4),
        (QStringList { u"Search completed!!"_s, QString(), u"Files searched:"_s, u"2 of 2"_s }));
    QCOMPARE(s.win->lResults->count(), 2);
    // One write also shows that the key did not queue a second run.
    QCOMPARE(historyWrites(s.host.writes), QStringList { u"1=needle"_s });
}

void tst_conveniences::onlyTheDeleteKeyRemoves_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("Delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << QStringList { u"a"_s };
    // The toolkit's Delete on X11 is also Ctrl+D.
    QTest::newRow("Ctrl+D") << int(Qt::Key_D) << int(Qt::ControlModifier)
                            << QStringList { u"a"_s, u"b"_s };
}

void tst_conveniences::onlyTheDeleteKeyRemoves()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, left);
    Session s;
    QVERIFY(s.ok);
    s.add(u"a"_s, "xx");
    s.add(u"b"_s, "xx");
    // Row 1 is "b", so a removal leaves "a" and a key that is ignored leaves both.
    s.win->lFiles->setCurrentRow(1);
    s.win->lFiles->setFocus();
    QTest::keyClick(s.win->lFiles, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(rowTexts(s.win->lFiles), left);
}

void tst_conveniences::copyGivesFullPaths_data()
{
    QTest::addColumn<bool>("results");
    QTest::newRow("the search list") << false;
    QTest::newRow("the results") << true;
}

void tst_conveniences::copyGivesFullPaths()
{
    QFETCH(bool, results);
    Session s;
    QVERIFY(s.ok);
    s.add(u"first.txt"_s);
    s.add(u"second file.txt"_s);
    PathListBox *list = s.win->lFiles;
    // Both files hold the default text with "needle" in it, so the results have the same two rows
    // as the search list.
    if (results) {
        s.searchFor(u"needle"_s);
        list = s.win->lResults;
    }
    QCOMPARE(list->count(), 2);
    // A known text to start from, so that a copy that did nothing cannot pass on what an earlier
    // test left there.
    QGuiApplication::clipboard()->setText(u"before"_s);
    list->setCurrentRow(1);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    // The name has a space in it: the path must come out whole and without quotes.
    QCOMPARE(QGuiApplication::clipboard()->text(), s.dir() + u"second file.txt"_s);
}

void tst_conveniences::searchListRowsShowFullPathAsTooltip()
{
    Session s;
    QVERIFY(s.ok);
    s.add(u"a.txt"_s);
    QCOMPARE(rowToolTip(s.win->lFiles, 0), s.dir() + u"a.txt"_s);
    const QPoint at = rowRect(s.win->lFiles, 0).center();
    // Asks for the tooltip directly instead of resting the pointer and waiting for the delay, and
    // so tests the display as well as the row's data.
    QHelpEvent help(QEvent::ToolTip, at, s.win->lFiles->viewport()->mapToGlobal(at));
    QApplication::sendEvent(s.win->lFiles->viewport(), &help);
    QTRY_COMPARE(QToolTip::text(), s.dir() + u"a.txt"_s);
    // The tooltip belongs to the whole application and would otherwise stay up into the next test.
    QToolTip::hideText();
}

void tst_conveniences::resultOpensOnDoubleClickOrEnter_data()
{
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<int>("editorType");
    QTest::newRow("double click, by file type") << true << 0;
    QTest::newRow("double click, with the editor") << true << 1;
    QTest::newRow("Enter, by file type") << false << 0;
}

void tst_conveniences::resultOpensOnDoubleClickOrEnter()
{
    QFETCH(bool, doubleClick);
    QFETCH(int, editorType);
    Session s;
    QVERIFY(s.ok);
    codeMain::gEditorType = std::int16_t(editorType);
    codeMain::gEditorPath = u"/usr/bin/editor"_s;
    addResults(*s.win, { u"/work/a.txt"_s, u"/work/sub/b.txt"_s });
    s.win->lResults->setCurrentRow(1);
    // The edit button's call is the measure for the other ways of opening. The paths need not
    // exist, as the scripted host only records the call.
    s.win->btnEdit_Click();
    QCOMPARE(s.host.shellCalls.size(), 1);
    // Taking the call out empties the record, so the count of 1 further down is that of the second
    // opening alone.
    const Call byButton = s.host.shellCalls.takeFirst();

    PathListBox *results = s.win->lResults;
    if (doubleClick) {
        // A double click on a row other than the selected one: its first click selects it.
        results->setCurrentRow(0);
        const QPoint onB = rowRect(results, 1).center();
        QTest::mouseClick(results->viewport(), Qt::LeftButton, Qt::NoModifier, onB);
        QTest::mouseDClick(results->viewport(), Qt::LeftButton, Qt::NoModifier, onB);
    } else {
        results->setFocus();
        QTest::keyClick(results, Qt::Key_Return);
    }
    // A double click is a click and a double click event; together they must open the file once.
    QCOMPARE(s.host.shellCalls.size(), 1);
    QVERIFY(sameCall(s.host.shellCalls[0], byButton));
    QCOMPARE(results->currentRow(), 1);
}

void tst_conveniences::resultMenu_data()
{
    // The letter underlined in the menu's caption, pressed while the menu is open.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("file"); // of the shell call; none for Copy Path
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QString>("clipboard");
    QTest::newRow("Open, as the edit button")
        << int(Qt::Key_O) << u"/work/sub/b.txt"_s << QString() << u"before"_s;
    // The folder is passed without a slash at its end.
    QTest::newRow("Open Containing Folder")
        << int(Qt::Key_F) << u"/work/sub"_s << QString() << u"before"_s;
    QTest::newRow("Copy Path") << int(Qt::Key_C) << QString() << QString() << u"/work/sub/b.txt"_s;
}

void tst_conveniences::resultMenu()
{
    QFETCH(int, key);
    QFETCH(QString, file);
    QFETCH(QString, parameters);
    QFETCH(QString, clipboard);
    Session s;
    QVERIFY(s.ok);
    addResults(*s.win, { u"/work/a.txt"_s, u"/work/sub/b.txt"_s });
    QGuiApplication::clipboard()->setText(u"before"_s);
    // Another row than the one the menu is opened on, so that the menu has to move the selection.
    s.win->lResults->setCurrentRow(0);

    openMenuAt(s.win->lResults, 1);
    QTRY_COMPARE(QApplication::activePopupWidget(), s.win->mnuResults);
    QStringList captions;
    for (const QAction *item : s.win->mnuResults->actions())
        captions.append(item->text());
    QCOMPARE(captions,
             (QStringList { u"&Open"_s, u"Show Matching &Lines"_s, u"Open Containing &Folder"_s,
                            u"&Copy Path"_s }));
    // The menu is about the row it was opened on.
    QCOMPARE(s.win->lResults->currentRow(), 1);
    QVERIFY(s.win->btnEdit->isEnabled());

    QTest::keyClick(s.win->mnuResults, Qt::Key(key));
    QTRY_VERIFY(!s.win->mnuResults->isVisible());
    // Copy Path has no file in its row and must leave the shell alone; the other two make one call
    // each.
    QCOMPARE(s.host.shellCalls.size(), file.isEmpty() ? 0 : 1);
    if (!file.isEmpty()) {
        const Call &call = s.host.shellCalls[0];
        QCOMPARE(call.window, s.win.get());
        QCOMPARE(call.operation, u"Open"_s);
        QCOMPARE(call.file, QFile::encodeName(file));
        QCOMPARE(call.parameters, QFile::encodeName(parameters));
        // The working folder is that of the selected file for both calls, also when the folder
        // itself is what is opened.
        QCOMPARE(call.directory, QByteArray("/work/sub"));
        QCOMPARE(call.showCmd, host::SW_SHOWNORMAL);
    }
    // Still "before" for the two items that open something.
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    QVERIFY(s.host.boxes.isEmpty());
}

void tst_conveniences::containingFolderFailureIsReported()
{
    Session s;
    QVERIFY(s.ok);
    addResults(*s.win, { u"/gone/a.txt"_s });
    s.win->lResults->setCurrentRow(0);
    // One result for each of the two shell calls below. They are equal, so the box from the menu
    // must match the box from the edit button.
    s.host.shellResults = { 2, 2 };
    s.win->btnEdit_Click();
    s.win->mnuResult[1]->trigger();
    QCOMPARE(s.host.boxes.size(), 2);
    QCOMPARE(s.host.boxes[1].text, s.host.boxes[0].text);
    QCOMPARE(s.host.boxes[1].flags, s.host.boxes[0].flags);
}

void tst_conveniences::historyStoredWhenSearchStarts()
{
    Session s;
    QVERIFY(s.ok);
    s.add(u"a.txt"_s);
    s.searchFor(u"alpha"_s);
    s.searchFor(u"beta"_s);
    s.searchFor(u"beta"_s); // already the newest: nothing to write
    s.searchFor(u"alpha"_s);
    // Stop is the same button: stopping remembers nothing.
    s.host.onPump = [&](int pump) {
        if (pump == 1) {
            s.win->txtKeyword->setText(u"gamma"_s);
            s.win->btnSearch->click();
        }
    };
    s.searchFor(u"delta"_s);
    // The numbers are places, with 1 the newest. Searching alpha again moves it from 2 to 1 and
    // beta to 2, so two places are written; delta pushes both down and adds a third.
    QCOMPARE(historyWrites(s.host.writes),
             (QStringList { u"1=alpha"_s, u"1=beta"_s, u"2=alpha"_s, u"1=alpha"_s, u"2=beta"_s,
                            u"1=delta"_s, u"2=alpha"_s, u"3=beta"_s }));
    QCOMPARE(historyWrites(s.host.writes).size(), s.host.writes.size()); // never in Options
    auto *shown = qobject_cast<QStringListModel *>(s.win->txtKeyword->completer()->model());
    QVERIFY(shown);
    // The list offered follows the searches at once, without a new start.
    QCOMPARE(shown->stringList(), (QStringList { u"delta"_s, u"alpha"_s, u"beta"_s }));
}

void tst_conveniences::historyKeepsTheNewestTwenty()
{
    Session s;
    QVERIFY(s.ok);
    s.add(u"a.txt"_s);
    QStringList newestFirst;
    for (int i = 1; i <= 25; ++i) {
        s.searchFor(u"k"_s + QString::number(i));
        newestFirst.prepend(u"k"_s + QString::number(i));
    }
    // Of k1 to k25 this leaves k25 down to k6.
    newestFirst.resize(20);
    QStringList stored;
    // Reads one place more than may be filled: place 21 must give the empty string appended in the
    // comparison, so nothing is stored past the limit.
    for (int key = 1; key <= 21; ++key)
        stored.append(s.host.settings.value(u"Trawlix/History/"_s + QString::number(key)));
    QCOMPARE(stored, newestFirst + QStringList { QString() });
    auto *shown = qobject_cast<QStringListModel *>(s.win->txtKeyword->completer()->model());
    QCOMPARE(shown->stringList(), newestFirst);
}

void tst_conveniences::historyReadAtStart()
{
    // The program's state is global and outlives a window, so it is reset before this test and
    // again at its end.
    codeMain::resetState();
    host::ScriptedHost scripted;
    // As a store edited by hand may hold it: a keyword twice, a gap.
    scripted.settings = { { u"Trawlix/History/1"_s, u"new"_s },
                          { u"Trawlix/History/2"_s, u"old"_s },
                          { u"Trawlix/History/3"_s, u"new"_s },
                          { u"Trawlix/History/5"_s, u"after the gap"_s },
                          { u"Trawlix/Options/1"_s, u"not a keyword"_s } };
    // Installed before the window is built, since the constructor reads the history; the inner
    // block ends the window while the host is still in place.
    host::InstallGuard guard(&scripted);
    {
        frmMain win;
        auto *shown = qobject_cast<QStringListModel *>(win.txtKeyword->completer()->model());
        QVERIFY(shown);
        // Place 3 repeats "new" and is skipped. Place 4 is missing and ends the reading, so place
        // 5 is not offered.
        QCOMPARE(shown->stringList(), (QStringList { u"new"_s, u"old"_s }));
        QVERIFY(win.txtKeyword->text().isEmpty());
    }
    // Reading does not tidy the store: the double and the gap stay as they were.
    QVERIFY(scripted.writes.isEmpty());
    codeMain::resetState();
}

void tst_conveniences::historyOfferedAsCompletions()
{
    Session s;
    QVERIFY(s.ok);
    s.add(u"a.txt"_s);
    for (const QString &keyword : { u"apple"_s, u"beta"_s, u"Alpha"_s })
        s.searchFor(keyword);
    s.win->txtKeyword->clear();
    s.win->txtKeyword->setFocus();
    // Typed and not set, because a line edit's completer answers to typing and not to setText.
    QTest::keyClicks(s.win->txtKeyword, u"a"_s);
    QCompleter *completer = s.win->txtKeyword->completer();
    QTRY_VERIFY(completer->popup()->isVisible());
    QStringList offered;
    for (int row = 0; row < completer->completionModel()->rowCount(); ++row)
        offered.append(completer->completionModel()->index(row, 0).data().toString());
    // "beta" has an a in it but does not start with one, so it is not offered.
    QCOMPARE(offered, (QStringList { u"Alpha"_s, u"apple"_s })); // newest first, any case

    // Enter on a completion takes it into the box and starts nothing; the next Enter searches.
    const qsizetype writes = s.host.writes.size();
    // The keys go to the popup, which has the keyboard while it is open; Down marks its first row,
    // "Alpha".
    QTest::keyClick(completer->popup(), Qt::Key_Down);
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    QVERIFY(!completer->popup()->isVisible());
    QCOMPARE(s.win->txtKeyword->text(), u"Alpha"_s);
    // No new write means that no search was started.
    QCOMPARE(s.host.writes.size(), writes);
    // Replaces the "Search completed!!" of the earlier runs, so that finding it again proves a new
    // run.
    s.win->ShowListStatus();
    QTest::keyClick(s.win->txtKeyword, Qt::Key_Return);
    QCOMPARE(s.win->pStatus->lines().value(0), u"Search completed!!"_s);
}

// Settings that cannot be written: the keywords are offered all the same, and the user hears of
// it once, when the run is over; the run is neither stopped nor held.
void tst_conveniences::historyNotKeptIsToldOnceAfterTheRun()
{
    Session s;
    QVERIFY(s.ok);
    s.add(u"a.txt"_s);
    s.add(u"b.txt"_s);
    s.host.settingsFailure = host::SettingsFailure { u"/home/user/.config/Trawlix/Trawlix.conf"_s,
                                                     u"Permission denied."_s };
    // The number of boxes at each pump; one shown during the run would appear here as a 1.
    QList<qsizetype> boxesAtPumps;
    s.host.onPump = [&](int) { boxesAtPumps.append(s.host.boxes.size()); };

    s.searchFor(u"needle"_s);
    // With no pump recorded, the comparison below would hold for two empty lists and prove
    // nothing.
    QVERIFY(!boxesAtPumps.isEmpty());
    QCOMPARE(boxesAtPumps, QList<qsizetype>(boxesAtPumps.size(), 0));
    QCOMPARE(
        s.win->pStatus->lines().mid(0, 4),
        (QStringList { u"Search completed!!"_s, QString(), u"Files searched:"_s, u"2 of 2"_s }));
    QCOMPARE(s.win->lResults->count(), 2);
    QCOMPARE(s.host.boxes.size(), 1);
    QCOMPARE(s.host.boxes[0].text,
             u"The keywords searched could not be saved in\n\n"
             u"/home/user/.config/Trawlix/Trawlix.conf\n\nPermission denied.\n\n"
             u"They are offered until Trawlix ends, and not kept for its next start."_s);
    QCOMPARE(s.host.boxes[0].flags, host::MB_ICONWARNING | host::MB_OK);
    QCOMPARE(s.host.boxes[0].title, u"Trawlix"_s);

    // Once in the program's life.
    s.searchFor(u"pin"_s);
    // The second search cannot be stored either, but brings no second box; its keyword is still
    // offered.
    QCOMPARE(s.host.boxes.size(), 1);
    auto *shown = qobject_cast<QStringListModel *>(s.win->txtKeyword->completer()->model());
    QCOMPARE(shown->stringList(), (QStringList { u"pin"_s, u"needle"_s }));
}

// The desktop's store and boxes: Trawlix.conf is a folder. The box comes when the run is over.
void tst_conveniences::historyNotKeptIsToldAfterTheRunOnTheDesktop()
{
    Session s;
    QVERIFY(s.ok);
    s.add(u"a.txt"_s);
    QTemporaryDir config;
    // Makes a folder where the settings file belongs. Unlike withdrawn permissions, this stops the
    // write for root as well.
    QVERIFY(QDir(config.path()).mkpath(u"Trawlix/Trawlix.conf"_s));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    // The path is set for the whole process, so it is put back even when a check fails and leaves
    // the test early. Declared before the host, it runs after the host is gone.
    const auto restore = qScopeGuard([] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    });
    host::DesktopHost desktop;
    // Declared after desktop, so it is destroyed first and the host outlives its installation.
    host::InstallGuard guard(&desktop);

    QString shown;
    QString panel; // its first line when the box came
    // Set up before the search, as the modal box holds up searchFor until its button is clicked.
    whenModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        shown = box->text();
        // Read while the box is open: this is what shows that the run was over before the user was
        // told.
        panel = s.win->pStatus->lines().value(0);
        box->button(QMessageBox::Ok)->click();
    });
    s.searchFor(u"needle"_s);
    QCOMPARE(panel, u"Search completed!!"_s);
    // Only the start is compared: the path and the reason, not the sentence after them.
    QVERIFY2(shown.startsWith(u"The keywords searched could not be saved in\n\n"_s
                              % config.filePath(u"Trawlix/Trawlix.conf"_s)
                              % u"\n\nA folder of that name stands where the file belongs."_s),
             qPrintable(shown));
    QCOMPARE(s.win->lResults->count(), 1);
}

// A click on control as the window system gives it: to its window, so that an open popup sees
// it first.
static void clickOn(QWidget *control)
{
    QWidget *window = control->window();
    // Sent to the window and not to the widget, since an event given straight to the button would
    // pass by the popup. The position is therefore in the window's coordinates.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      control->mapTo(window, control->rect().center()));
}

// The list of keywords searched last is open over the window: "need" after "needle".
static QCompleter *offerHistory(Session &s)
{
    s.searchFor(u"needle"_s);
    // The search left its keyword in the box; cleared, the box holds only what is typed next, and
    // "need" is the start of the stored "needle".
    s.win->txtKeyword->clear();
    s.win->txtKeyword->setFocus();
    QTest::keyClicks(s.win->txtKeyword, u"need"_s);
    QCompleter *completer = s.win->txtKeyword->completer();
    // Null when the popup did not open in time, which callers check before they use it.
    return QTest::qWaitFor([&] { return completer->popup()->isVisible(); }) ? completer : nullptr;
}

void tst_conveniences::clickWhileHistoryShownDoesWhatTheButtonDoes()
{
    Session s;
    QVERIFY(s.ok);
    s.add(u"a.txt"_s);
    s.add(u"b.txt"_s, "no such word\n");
    QCompleter *completer = offerHistory(s);
    QVERIFY(completer);
    // Clears what the first search left, so that the rows and the status below can come only from
    // the click.
    s.win->lResults->rows()->clear();
    s.win->ShowListStatus();

    clickOn(s.win->btnSearch);
    QVERIFY(!completer->popup()->isVisible());
    QCOMPARE(
        s.win->pStatus->lines().mid(0, 4),
        (QStringList { u"Search completed!!"_s, QString(), u"Files searched:"_s, u"2 of 2"_s }));
    // Both files are searched but only a.txt has "need" in it.
    QCOMPARE(rowTexts(s.win->lResults), QStringList { s.dir() + u"a.txt"_s });
    // The search takes "need" as typed, not the completion "needle" that was on offer.
    QCOMPARE(historyWrites(s.host.writes),
             (QStringList { u"1=needle"_s, u"1=need"_s, u"2=needle"_s }));

    // Any button of the window: the list closes and the button acts.
    s.win->txtKeyword->setFocus();
    // The text is still "need" after the run; taking the last letter off and typing it again
    // brings the list back.
    QTest::keyClick(s.win->txtKeyword, Qt::Key_Backspace);
    QTest::keyClicks(s.win->txtKeyword, u"d"_s);
    QVERIFY(QTest::qWaitFor([&] { return completer->popup()->isVisible(); }));
    clickOn(s.win->btnRemA);
    QVERIFY(!completer->popup()->isVisible());
    // An empty list shows that the click reached the button and was not used up by closing the
    // popup.
    QCOMPARE(s.win->lFiles->count(), 0);
}

void tst_conveniences::enterWhileHistoryShownClosesItBeforeTheRun()
{
    Session s;
    QVERIFY(s.ok);
    for (const QString &name : { u"a.txt"_s, u"b.txt"_s, u"c.txt"_s })
        s.add(name);
    QCompleter *completer = offerHistory(s);
    QVERIFY(completer);

    QList<bool> shownAtPumps;
    // The count goes on from the search in offerHistory, so the first pump of the next run is
    // before + 1.
    const int before = s.host.pumps;
    s.host.onPump = [&](int pump) {
        shownAtPumps.append(completer->popup()->isVisible());
        // The first click on Stop stops.
        if (pump == before + 1)
            clickOn(s.win->btnSearch);
    };
    QTest::keyClick(s.win->txtKeyword, Qt::Key_Return);
    QVERIFY(!shownAtPumps.isEmpty());
    // The popup must be gone by the first pump; still open, it would see the click on Stop before
    // the button does.
    QCOMPARE(shownAtPumps, QList<bool>(shownAtPumps.size(), false));
    QCOMPARE(historyWrites(s.host.writes),
             (QStringList { u"1=needle"_s, u"1=need"_s, u"2=needle"_s }));
    // Stopped at the first pump, before any of the three files was counted.
    QCOMPARE(s.win->pStatus->lines().value(3), u"0 of 3"_s);
    // The caption is back from Stop, so the next click would start a run.
    QCOMPARE(s.win->btnSearch->text(), u"&Search"_s);
}

QTEST_MAIN(tst_conveniences)
#include "tst_conveniences.moc"

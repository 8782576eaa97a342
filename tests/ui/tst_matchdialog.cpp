// SPDX-License-Identifier: MIT
// The Match options: their dialog and settings, the line of the main window that shows them, a
// search under them, and a regular expression that cannot be used.
#include "core/codeMain.h"
#include "tests/support/ListRows.h"
#include "tests/support/MatchFlags.h"
#include "tests/support/ModalWindow.h"
#include "tests/support/WindowFixture.h"
#include "ui/controls/Fonts.h"
#include "ui/main/StatusPanel.h"
#include "ui/main/frmMain.h"
#include "ui/options/frmMatch.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace codeMain;
using testsupport::matchFlags;

namespace {

// Gives one entry in the form host.writes records it: written("Case", "1") yields
// "Trawlix/Match/Case=1".
QString written(const QString &key, const QString &value)
{
    return u"Trawlix/Match/"_s % key % u'=' % value;
}

// The options of a dialog as grep's letters.
QString shownFlags(const frmMatch &dialog)
{
    // The letters go in one fixed order, s w E L z, because the result is compared as plain text.
    // A row that expects several options must spell them in that order too.
    QString flags;
    if (dialog.oCase[1]->isChecked())
        flags += u's';
    if (dialog.chkWords->isChecked())
        flags += u'w';
    if (dialog.oKind[1]->isChecked())
        flags += u'E';
    if (dialog.oList[1]->isChecked())
        flags += u'L';
    if (dialog.chkInside->isChecked())
        flags += u'z';
    return flags;
}

// Takes the character after the first ampersand in lower case, so "&Match..." gives 'm' and two
// captions differing only in case still clash. A caption without an ampersand, or with one only at
// its very end, gives the null QChar.
QChar accessKey(const QString &caption)
{
    const qsizetype at = caption.indexOf(u'&');
    return at >= 0 && at + 1 < caption.size() ? caption.at(at + 1).toLower() : QChar();
}

} // namespace

// Each test builds its own WindowFixture, whose host supplies the settings and records writes and
// message boxes. The options in force live in the global gMatch, which window and dialog share, so
// a test can set it, click, and read it back.
class tst_matchdialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void settingsShownAtLoad_data();
    void settingsShownAtLoad();
    void clicksChangeAtOnceAndOkStores();
    void cancelPutsBack_data();
    void cancelPutsBack();
    void accessKeysAndMenu();
    void lineShowsWhatIsInForce_data();
    void lineShowsWhatIsInForce();
    void searchHonoursTheDialog();
    void commandLineIsForThisStartOnly();
    void badPatternRefusedBeforeAnythingIsCleared_data();
    void badPatternRefusedBeforeAnythingIsCleared();
};

void tst_matchdialog::initTestCase()
{
    registerFontSubstitutes();
}

// Qt Test runs this after every data row, failed ones included. It matters because globals such as
// gMatch outlive the fixture of the test that changed them.
void tst_matchdialog::cleanup()
{
    resetState();
}

void tst_matchdialog::settingsShownAtLoad_data()
{
    // The keys in "stored" are each set to 1 before the window loads; "flags" holds the letters
    // expected afterwards, in the order shownFlags writes them.
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("flags");

    QTest::newRow("nothing stored: the first rule") << QStringList {} << QString();
    QTest::newRow("every option") << QStringList { u"Case"_s, u"Whole Words"_s, u"Keyword"_s,
                                                   u"List"_s, u"Inside"_s }
                                  << u"swELz"_s;
    QTest::newRow("inside alone") << QStringList { u"Inside"_s } << u"z"_s;
    QTest::newRow("whole words alone") << QStringList { u"Whole Words"_s } << u"w"_s;
    QTest::newRow("a regular expression, files without it")
        << QStringList { u"Keyword"_s, u"List"_s } << u"EL"_s;
}

// The window reads the section at its load; the dialog shows what is in force.
void tst_matchdialog::settingsShownAtLoad()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, flags);
    WindowFixture f;
    for (const QString &key : std::as_const(stored))
        f.host.settings.insert(u"Trawlix/Match/"_s % key, u"1"_s);
    // A code that is not 1 leaves its option off.
    f.host.settings.insert(u"Trawlix/Match/Junk"_s, u"7"_s);
    // The fixture came with a window made before these settings existed. Reading happens while a
    // window is constructed, so a new one has to be made after the inserts.
    f.win = std::make_unique<frmMain>();
    QCOMPARE(gMatch, matchFlags(flags));
    frmMatch dialog(f.win.get());
    QCOMPARE(shownFlags(dialog), flags);
    // Loading only reads: neither the window nor the dialog may write the section back.
    QVERIFY(f.host.writes.isEmpty());
}

void tst_matchdialog::clicksChangeAtOnceAndOkStores()
{
    WindowFixture f;
    frmMatch dialog(f.win.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.oCase[1]->click();
    QVERIFY(gMatch.caseSensitive);
    dialog.chkWords->click();
    QVERIFY(gMatch.wholeWords);
    dialog.oKind[1]->click();
    QVERIFY(gMatch.regex);
    dialog.oList[1]->click();
    QCOMPARE(gMatch, matchFlags(u"swEL"_s));
    dialog.chkInside->click();
    QCOMPARE(gMatch, matchFlags(u"swELz"_s));
    // The other button of the pair takes the option out again, and only that one: swELz becomes
    // swLz.
    dialog.oKind[0]->click();
    QCOMPARE(gMatch, matchFlags(u"swLz"_s));
    QVERIFY(f.host.writes.isEmpty());
    dialog.btnOk->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // OK writes all five keys in this order, and an option that is off is written as 0 rather than
    // skipped, so that an older stored 1 cannot survive.
    QCOMPARE(f.host.writes,
             QStringList({ written(u"Case"_s, u"1"_s), written(u"Whole Words"_s, u"1"_s),
                           written(u"Keyword"_s, u"0"_s), written(u"List"_s, u"1"_s),
                           written(u"Inside"_s, u"1"_s) }));
}

void tst_matchdialog::cancelPutsBack_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("the close box") << 2;
}

void tst_matchdialog::cancelPutsBack()
{
    QFETCH(int, how);
    WindowFixture f;
    // Set before the dialog is built, which takes its state from gMatch. Starting from options
    // other than the first rule tells putting back apart from merely clearing everything.
    gMatch = matchFlags(u"wz"_s);
    frmMatch dialog(f.win.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Two ticks are taken away and one option is added, so wz turns into E. Putting back must
    // therefore work in both directions.
    dialog.chkWords->click();
    dialog.chkInside->click();
    dialog.oKind[1]->click();
    QCOMPARE(gMatch, matchFlags(u"E"_s));
    // Each way out must hide the dialog and undo the changes. Escape is sent to the widget that
    // has the focus, as a real key press would be, which is why the dialog has to be exposed
    // first.
    if (how == 0)
        dialog.btnCancel->click();
    else if (how == 1)
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Escape);
    else
        dialog.close();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(gMatch, matchFlags(u"wz"_s));
    QVERIFY(f.host.writes.isEmpty());
}

// Each control of the dialog has a key of its own, and so has the menu item among its own.
void tst_matchdialog::accessKeysAndMenu()
{
    WindowFixture f;
    frmMatch dialog(f.win.get());
    QSet<QChar> keys;
    int captions = 0;
    // Check boxes, radio buttons and push buttons all derive from QAbstractButton, so one search
    // finds them all. Group boxes do not, and their titles stay out of the count.
    for (QAbstractButton *control : dialog.findChildren<QAbstractButton *>()) {
        const QChar key = accessKey(control->text());
        QVERIFY2(!key.isNull(), qPrintable(control->objectName()));
        QVERIFY2(!keys.contains(key), qPrintable(control->objectName()));
        keys.insert(key);
        ++captions;
    }
    // Three pairs of radio buttons, two check boxes, OK and Cancel make 10. A new control must
    // raise this number, and the count keeps the loop from passing because it found too little.
    QCOMPARE(captions, 10);

    QMenu *options = f.win->mnuBar[1];
    const QList<QAction *> items = options->actions();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[1], f.win->mnuOptions[1]);
    QCOMPARE(items[2], f.win->mnuOptions[2]);
    QCOMPARE(f.win->mnuOptions[2]->text(), u"&Match..."_s);
    QSet<QChar> menuKeys;
    for (QAction *item : items)
        menuKeys.insert(accessKey(item->text()));
    // A set drops duplicates, so three entries for three items mean that no two share a key.
    QCOMPARE(menuKeys.size(), 3);

    bool shown = false;
    // Must be set up before the trigger, which does not return while the dialog is open. The
    // callback closes whatever window came up, so the test goes on and fails at the check instead
    // of hanging.
    whenModal([&](QWidget *modal) {
        shown = qobject_cast<frmMatch *>(modal) != nullptr && modal->parentWidget() == f.win.get();
        modal->close();
    });
    f.win->mnuOptions[2]->trigger();
    QVERIFY(shown);
}

void tst_matchdialog::lineShowsWhatIsInForce_data()
{
    // The letters in "flags" are chosen through the dialog; "shown" is the whole text expected,
    // before any shortening. Empty text means the line is hidden.
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("shown");

    QTest::newRow("the first rule: nothing") << QString() << QString();
    // The first option named takes the capital: "Files without it" here, but "files without it"
    // when others precede it, as in the last row.
    QTest::newRow("files without the keyword alone") << u"L"_s << u"Files without it"_s;
    QTest::newRow("case and words") << u"sw"_s << u"Exact case, whole words"_s;
    QTest::newRow("inside alone") << u"z"_s << u"Inside documents and archives"_s;
    QTest::newRow("every option") << u"swELz"_s
                                  << u"Exact case, whole words, regular expression, files "
                                     "without it, inside documents and archives"_s;
}

// Without opening the dialog, and for screen readers too; it moves nothing of the window.
void tst_matchdialog::lineShowsWhatIsInForce()
{
    QFETCH(QString, flags);
    QFETCH(QString, shown);
    WindowFixture f;
    f.win->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.win.get()));
    // Kept from before the options change, to show that the appearing line does not push the
    // keyword box about.
    const QRect keywordBox = f.win->txtKeyword->geometry();
    whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<frmMatch *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        const textmatch::MatchOptions wanted = matchFlags(flags);
        // Clicking a radio button that is already chosen leaves it chosen, so a click suits either
        // index. A click would toggle a check box, so those are set to the wanted state instead.
        dialog->oCase[wanted.caseSensitive ? 1 : 0]->click();
        dialog->chkWords->setChecked(wanted.wholeWords);
        dialog->oKind[wanted.regex ? 1 : 0]->click();
        dialog->oList[wanted.withoutMatch ? 1 : 0]->click();
        dialog->chkInside->setChecked(wanted.inside);
        dialog->btnOk->click();
    });
    f.win->mnuOptions_Click(2);
    QLabel *line = f.win->lMatch;
    QCOMPARE(line->isVisible(), !shown.isEmpty());
    QCOMPARE(f.win->txtKeyword->geometry(), keywordBox);
    if (shown.isEmpty())
        return;
    // All of it where it fits, else its start; screen readers always hear it whole.
    const QString visible = line->text().trimmed();
    // With the ellipsis chopped off, the rest must be the start of the full text. The size limit
    // demands at least 20 characters before the ellipsis, so a line shortened to almost nothing
    // fails.
    if (visible.endsWith(u'\u2026'))
        QVERIFY2(visible.size() > 20 && shown.startsWith(visible.chopped(1)), qPrintable(visible));
    else
        QCOMPARE(visible, shown);
    QCOMPARE(line->accessibleName(), u"Match options in force: "_s % shown);
    // On the frame's top line, beside its caption and above the keyword box.
    QVERIFY(line->geometry().bottom() < keywordBox.top());
    QVERIFY(line->geometry().right() <= f.win->Frame3->contentsRect().right());
    QVERIFY(line->geometry().left() > line->fontMetrics().horizontalAdvance(u"Search For"_s));
}

// A search after the dialog's OK uses the options: the checks take them with the keyword.
void tst_matchdialog::searchHonoursTheDialog()
{
    WindowFixture f;
    QTemporaryDir dir;
    const QString path = dir.path() + u'/';
    // Each text contains "main" under the first rule: as a word, within "domain", and in capitals.
    // Whole words rules out the second and exact case the third, so each option has a file that
    // only it removes.
    for (const auto &[name, text] :
         { std::pair { u"word.txt"_s, "the main loop"_ba },
           std::pair { u"inside.txt"_s, "domain"_ba }, std::pair { u"case.txt"_s, "MAIN"_ba } }) {
        QFile file(path + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        f.win->AddFile(path, name);
    }
    f.win->txtKeyword->setText(u"main"_s);
    f.win->btnSearch->click();
    QCOMPARE(rowTexts(f.win->lResults).size(), 3);

    whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<frmMatch *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        dialog->chkWords->click();
        dialog->oCase[1]->click();
        dialog->btnOk->click();
    });
    f.win->mnuOptions_Click(2);
    // The keyword has not been touched since the first search, so the changed result can only come
    // from the options.
    f.win->btnSearch->click();
    QCOMPARE(rowTexts(f.win->lResults), QStringList { path + u"word.txt"_s });

    // Turning the rule round, with words and case still in force, lists exactly the two files that
    // were missing before, in the order they were added.
    gMatch.withoutMatch = true;
    f.win->MatchForThisStart(gMatch);
    f.win->btnSearch->click();
    QCOMPARE(rowTexts(f.win->lResults),
             QStringList({ path + u"inside.txt"_s, path + u"case.txt"_s }));
}

void tst_matchdialog::commandLineIsForThisStartOnly()
{
    WindowFixture f;
    f.host.settings.insert(u"Trawlix/Match/Case"_s, u"1"_s);
    f.win = std::make_unique<frmMain>();
    f.win->MatchForThisStart(matchFlags(u"Ez"_s));
    // Options given for this start join the stored ones instead of replacing them: s from the
    // settings and Ez from the call make sEz.
    QCOMPARE(gMatch, matchFlags(u"sEz"_s));
    // The window is never shown here, so isVisible() would be false for any of its children.
    // isHidden() tells whether the line itself was hidden.
    QVERIFY(!f.win->lMatch->isHidden());
    QVERIFY(f.host.writes.isEmpty());
    // Nothing given, nothing changes.
    f.win->MatchForThisStart({});
    QCOMPARE(gMatch, matchFlags(u"sEz"_s));
}

void tst_matchdialog::badPatternRefusedBeforeAnythingIsCleared_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("cursor");

    // The pattern has 5 characters and fails at offset 5, past the last one, so the message speaks
    // of the end and not of a character.
    QTest::newRow("a parenthesis left open")
        << u"ma(in"_s
        << u"The keyword is not a regular expression that can be searched for:\n\nMissing "
           "closing parenthesis.\n\nIt lies at the end of the keyword."_s
        << 5;
    // The message counts from 1 and the cursor from 0: the "a" at offset 3 is character 4. setText
    // leaves the cursor at the end, offset 6, so this row shows that the refusal moves it.
    QTest::newRow("a range out of order")
        << u"[z-a]x"_s
        << u"The keyword is not a regular expression that can be searched for:\n\nRange out of "
           "order in character class.\n\nIt lies at character 4 of the keyword, \"a\"."_s
        << 3;
}

void tst_matchdialog::badPatternRefusedBeforeAnythingIsCleared()
{
    QFETCH(QString, keyword);
    QFETCH(QString, message);
    QFETCH(int, cursor);
    WindowFixture f;
    QTemporaryDir dir;
    QFile file(dir.path() + u"/a.txt"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("main");
    file.close();
    f.win->AddFile(dir.path() + u'/', u"a.txt"_s);
    f.win->txtKeyword->setText(u"main"_s);
    f.win->btnSearch->click();
    const QStringList results = rowTexts(f.win->lResults);
    const QStringList panel = f.win->pStatus->lines();
    // There must be a result to lose; with an empty list, the comparisons after the refusal would
    // prove nothing.
    QCOMPARE(results.size(), 1);

    gMatch.regex = true;
    f.win->MatchForThisStart(gMatch);
    f.win->txtKeyword->setText(keyword);
    f.win->btnSearch->click();
    QCOMPARE(f.host.boxes.size(), 1);
    QCOMPARE(f.host.boxes[0].text, message);
    QCOMPARE(f.host.boxes[0].flags, host::MB_ICONWARNING | host::MB_OK);
    QCOMPARE(rowTexts(f.win->lResults), results);
    QCOMPARE(f.win->pStatus->lines(), panel);
    // The button has its resting caption and gSearching is off, so a refused search leaves the
    // window ready for the next one.
    QCOMPARE(f.win->btnSearch->text(), u"&Search"_s);
    QVERIFY(!gSearching);
    QCOMPARE(f.win->txtKeyword->cursorPosition(), cursor);
}

// Creates the application object and runs the private slots. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_matchdialog)
#include "tst_matchdialog.moc"

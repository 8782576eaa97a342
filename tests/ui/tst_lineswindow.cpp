// SPDX-License-Identifier: MIT
// Where a result holds the keyword, in the real window: the window of matching lines from the
// result's menu and F3, opening a line in the editor, copying lines, and the result's tooltip.
#include "core/codeMain.h"
#include "tests/support/Encoders.h"
#include "tests/support/InsideFixtures.h"
#include "tests/support/ListRows.h"
#include "tests/support/WindowFixture.h"
#include "ui/controls/Fonts.h"
#include "ui/lines/frmLines.h"
#include "ui/main/frmMain.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QToolTip>

using namespace Qt::StringLiterals;
using testsupport::utf16;

namespace {

// The main window, active, with a folder of files of its own.
class Session : public WindowFixture
{
public:
    // A constructor cannot fail a Qt test, so the outcome is kept in ok, and each test checks it
    // as soon as its Session is made. Waiting for the window to be active matters because later
    // steps send keys, and focus and shortcuts work in an active window.
    Session()
    {
        registerFontSubstitutes();
        win->show();
        win->activateWindow();
        ok = QTest::qWaitForWindowActive(win.get());
    }

    QString path(const QString &name) const { return mDir.path() + u'/' + name; }
    // Opening with WriteOnly empties a file that is already there, so a second write under the
    // same name replaces the contents. Tests use that to change a file after it was listed or
    // found. A failed open or a short write turns ok false, and nothing here turns it back to
    // true. The file closes on return, so the caller can have it read at once.
    QString write(const QString &name, const QByteArray &contents)
    {
        QFile file(path(name));
        ok = ok && file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
        return path(name);
    }
    // Lists a file holding contents.
    void add(const QString &name, const QByteArray &contents)
    {
        write(name, contents);
        // The folder goes in with its trailing slash and the name apart from it, whereas path()
        // gives the two joined, which is the form that rows of lResults are looked up by.
        win->AddFile(mDir.path() + u'/', name);
    }
    // Puts a file holding contents among the results, as a search would, for the keyword
    // typed with the option to look inside on or off.
    void result(const QString &name, const QByteArray &contents, const QString &keyword,
                bool inside)
    {
        // No search runs here, so the contents need not hold the keyword. Tests use this for a row
        // whose raw bytes lack it, and for a member that cannot be read. The options and the
        // keyword are set before AddResult, so that the result is added under them.
        write(name, contents);
        codeMain::gMatch.inside = inside;
        win->MatchForThisStart(codeMain::gMatch);
        win->txtKeyword->setText(keyword);
        win->AddResult(QFile::encodeName(path(name)));
    }
    // Callers look at lResults directly after this returns, without waiting, so they count on the
    // search being over when click() comes back.
    void searchFor(const QString &keyword)
    {
        win->txtKeyword->setText(keyword);
        win->btnSearch->click();
    }
    // Selects the result of that name and shows its matching lines, by F3 or the menu.
    frmLines *showLines(const QString &name, bool byKey = true)
    {
        // Rows are matched by the full path, not by the bare name. A null return, here or further
        // down, stands for any step that failed, so callers check the pointer before they use it.
        const int row = rowOfText(win->lResults, path(name));
        if (row < 0)
            return nullptr;
        // The keys go to the window that is active; the offscreen platform has no one to click
        // the main window again.
        QApplication::setActiveWindow(win.get());
        // An earlier call may have left a window of lines active. F3 sent before the main window
        // has the activation back could miss its shortcut.
        if (!QTest::qWaitFor([this] { return QApplication::activeWindow() == win.get(); }))
            return nullptr;
        win->lResults->setCurrentRow(row);
        if (byKey) {
            win->lResults->setFocus();
            QTest::keyClick(win->lResults, Qt::Key_F3);
        } else {
            // A row's rectangle is in the viewport's coordinates, and a scrolling view gets its
            // mouse and context menu events through the viewport. So the event is sent there, with
            // the same point mapped to the screen as its global position.
            const QPoint at = rowRect(win->lResults, row).center();
            QContextMenuEvent menu(QContextMenuEvent::Mouse, at,
                                   win->lResults->viewport()->mapToGlobal(at));
            QApplication::sendEvent(win->lResults->viewport(), &menu);
            // The menu has to be the active popup before the letter is typed. The L is the
            // mnemonic in "Show Matching &Lines", which works only while the menu is open.
            if (!QTest::qWaitFor(
                    [this] { return QApplication::activePopupWidget() == win->mnuResults; }))
                return nullptr;
            QTest::keyClick(win->mnuResults, Qt::Key_L);
        }
        // The window appears before its lines are read, so the wait is for both: a visible window
        // with that title, and reading() over. For a window that is already open, this needs
        // reading() to be true by the time the key press returns; otherwise the first poll would
        // accept the old lines.
        frmLines *lines = nullptr;
        if (!QTest::qWaitFor([&] { return (lines = shownLines(name)) && !lines->reading(); },
                             20000))
            return nullptr;
        return lines;
    }
    // The windows of lines are children of the main window in the object tree though they are
    // windows on the screen, so findChildren reaches them. One that is closed but not yet deleted
    // is passed over by isVisible(). The title is the bare file name, so two results of the same
    // name in different folders could not be told apart here.
    frmLines *shownLines(const QString &name) const
    {
        for (frmLines *lines : win->findChildren<frmLines *>())
            if (lines->isVisible() && lines->windowTitle() == name)
                return lines;
        return nullptr;
    }

    // False from the start, true once the window is active, and false again after a failed write.
    bool ok = false;

private:
    // The folder and its files are removed with the Session. As a member of the derived class it
    // is destroyed before the base class and its window.
    QTemporaryDir mDir;
};

// Numbers start at 1, so the row's number equals its line number in the file: manyLines(2) gives
// "row 1 main" and "row 2 main", each ended by a line break.
QByteArray manyLines(int count)
{
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += "row " + QByteArray::number(i) + " main\n";
    return text;
}

} // namespace

// Each test builds a Session of its own, so windows, files and recorded host calls do not carry
// over from one test to the next. Qt Test runs a slot ending in _data first, then the slot of the
// same name once for each row it added.
class tst_lineswindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void menuAndKeyOpenAWindowOfItsOwn();
    void linesOfAResult_data();
    void linesOfAResult();
    void theKeywordIsMarkedForScreenReaders();
    void aFileChangedSinceTheSearchIsReadAsItIsNow();
    void showingAgainReadsAgainInTheSameWindow();
    void openingALineUsesTheEditor_data();
    void openingALineUsesTheEditor();
    void copyTakesTheSelectedLinesWithTheirNumbers();
    void tooltipShowsTheFirstLineAndTheCount_data();
    void tooltipShowsTheFirstLineAndTheCount();
    void linesInside_data();
    void linesInside();
    void troublesInsideAreTold();
    void aLineInsideOpensTheFileAndCopiesWithItsPlace();
    void tooltipInside_data();
    void tooltipInside();
};

// Goes through the menu first and then F3, and expects the same window both times. The text holds
// MAIN while the keyword is main, so the line is found without regard to case.
void tst_lineswindow::menuAndKeyOpenAWindowOfItsOwn()
{
    Session s;
    QVERIFY(s.ok);
    s.add(u"notes.txt"_s, "Meeting notes\nThe MAIN point.\n");
    s.searchFor(u"main"_s);

    // value(1) gives a null action when the menu has fewer than two entries, so the comparison
    // fails in an orderly way where an index would stop the program.
    const QList<QAction *> items = s.win->mnuResults->actions();
    QCOMPARE(items.value(1), s.win->mnuShowLines);
    QCOMPARE(s.win->mnuShowLines->text(), u"Show Matching &Lines"_s);
    QCOMPARE(s.win->mnuShowLines->shortcut(), QKeySequence(Qt::Key_F3));

    for (const bool byKey : { false, true }) {
        frmLines *lines = s.showLines(u"notes.txt"_s, byKey);
        QVERIFY(lines);
        QVERIFY(lines->isWindow());
        QVERIFY(!lines->isModal());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(lines->windowTitle(), u"notes.txt"_s);
        QCOMPARE(lines->lCount->text(), u"1 line holds \u201Cmain\u201D."_s);
        QCOMPARE(lines->lPath->text(), s.path(u"notes.txt"_s));
        QCOMPARE(lines->txtLines->toPlainText(), u"2: The MAIN point."_s);
        // The main window stays usable meanwhile.
        QVERIFY(s.win->btnSearch->isEnabled());
        // The first window has to be gone before the second pass. Otherwise showLines would find
        // it still visible and the F3 pass would prove nothing.
        lines->close();
        QTRY_VERIFY(!s.shownLines(u"notes.txt"_s));
    }
}

// The method column goes into gReadMethod: 0 for the rows read as text, 1 for the Binary method.
// An empty lines column means one of two things, which the test tells apart by the count of lines
// found: no line to list, or too many to write out here.
void tst_lineswindow::linesOfAResult_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("count");

    QTest::newRow("UTF-8") << "été\nun ÉTÉ chaud\nhiver\nl'été\n"_ba << u"été"_s << 0
                           << u"1: été\n2: un ÉTÉ chaud\n4: l'été"_s
                           << u"3 lines hold \u201Cété\u201D."_s;
    // One line holds the keyword twice, so the count adds "2 times in all". Where lines and
    // matches are equal in number, as in the row before, that part is left out.
    QTest::newRow("UTF-16 LE with its mark")
        << utf16(u"first\nthe Main line, main again\n"_s, true) << u"main"_s << 0
        << u"2: the Main line, main again"_s << u"1 line holds \u201Cmain\u201D, 2 times in all."_s;
    QTest::newRow("UTF-16 BE with its mark")
        << utf16(u"\u00C9T\u00C9 main\nx\n"_s, false) << u"main"_s << 0
        << u"1: \u00C9T\u00C9 main"_s << u"1 line holds \u201Cmain\u201D."_s;
    // The offset counts from 0: "head" takes bytes 0 to 3, the three control bytes 4 to 6, and
    // "part: " 7 to 12, so the match starts at 13. Each byte that cannot be printed is shown as a
    // dot, hence three dots after "head" and one before "tail".
    QTest::newRow("Binary method: offsets and printable text")
        << "head\x1a\x00\x00part: main\x00tail"_ba << u"main"_s << 1
        << u"13: head...part: main.tail"_s
        << u"\u201Cmain\u201D is found once. The file is read by the Binary method: each match "
           u"is shown at its byte offset, with the printable text around it."_s;
    // The cut keeps 60 characters before the match (59 of x and a space) and 240 from its start
    // on: 4 for the keyword, a space and 235 of y. That is 300 characters in all, with an ellipsis
    // at either end where text was dropped.
    QTest::newRow("long line cut around the match")
        << QByteArray(2000, 'x') + " main " + QByteArray(2000, 'y') << u"main"_s << 0
        << u"1: \u2026"_s + QString(59, u'x') + u" main "_s + QString(235, u'y') + u'\u2026'
        << u"1 line holds \u201Cmain\u201D."_s;
    // The keyword occurs twice here, both times across a line end, so no single line holds it and
    // the list stays empty. The line break in the keyword is shown as the one character U+2424,
    // which keeps the message on one line.
    QTest::newRow("a keyword with a line break")
        << "a main\nword, main\nwordy\n"_ba << u"main\nword"_s << 0 << QString()
        << u"\u201Cmain\u2424word\u201D is in this file only where it runs across the end of a "
           u"line."_s;
    QTest::newRow("more than 10,000 matches")
        << manyLines(12345) << u"main"_s << 0 << QString()
        << u"12,345 lines hold \u201Cmain\u201D. The first 10,000 are listed."_s;
}

void tst_lineswindow::linesOfAResult()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, keyword);
    QFETCH(int, method);
    QFETCH(QString, lines);
    QFETCH(QString, count);
    Session s;
    QVERIFY(s.ok);
    // Set before the search starts, so that the search and the reading of the lines after it both
    // run with the same method.
    codeMain::gReadMethod = std::int16_t(method);
    s.add(u"the file"_s, contents);
    s.searchFor(keyword);
    QCOMPARE(s.win->lResults->count(), 1);

    frmLines *window = s.showLines(u"the file"_s);
    QVERIFY(window);
    QCOMPARE(window->lCount->text(), count);
    // Two rows leave the lines column empty. The keyword with a line break has no lines found and
    // goes to the plain comparison below, while the file of 12,345 lines is checked by its block
    // count and its two ends.
    if (lines.isEmpty() && window->found().lines > 0) {
        // Numbers right-aligned in a column of their own.
        QCOMPARE(window->txtLines->document()->blockCount(), 10000);
        // The listing stops at 10,000 rows, so numbers take five columns and the 1 gets four
        // spaces before it.
        QCOMPARE(window->txtLines->document()->firstBlock().text(), u"    1: row 1 main"_s);
        QCOMPARE(window->txtLines->document()->lastBlock().text(), u"10000: row 10000 main"_s);
    } else {
        QCOMPARE(window->txtLines->toPlainText(), lines);
    }
}

// The keyword is bold and underlined text, which a screen reader reports as the text's
// attributes; the rest of the line is plain.
void tst_lineswindow::theKeywordIsMarkedForScreenReaders()
{
    Session s;
    QVERIFY(s.ok);
    s.add(u"a.txt"_s, "x\nThe MAIN point\n");
    s.searchFor(u"main"_s);
    frmLines *window = s.showLines(u"a.txt"_s);
    QVERIFY(window);
    const QString text = window->txtLines->toPlainText();
    QCOMPARE(text, u"2: The MAIN point"_s);

    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(window->txtLines);
    QVERIFY(access && access->textInterface());
    QCOMPARE(access->text(QAccessible::Name), u"Matching lines"_s);
    QVERIFY(access->text(QAccessible::Description).startsWith(u"1 line holds"_s));
    int start = 0, end = 0;
    // The offset is one past the start of the word, so the call lands inside the marked run and
    // has to report its bounds on both sides. In "2: The MAIN point" the word starts at 7; asking
    // at 8 must give 7 and 11, which cut out exactly MAIN.
    const QString marked
        = access->textInterface()->attributes(int(text.indexOf(u"MAIN"_s)) + 1, &start, &end);
    QVERIFY2(marked.contains(u"font-weight:bold"_s), qPrintable(marked));
    QVERIFY2(marked.contains(u"text-underline-style:solid"_s), qPrintable(marked));
    QCOMPARE(text.mid(start, end - start), u"MAIN"_s);
    // Offset 0 is the line number in front of the text, which must not carry the marks.
    const QString plain = access->textInterface()->attributes(0, &start, &end);
    QVERIFY2(!plain.contains(u"font-weight:bold"_s), qPrintable(plain));
    QVERIFY(!plain.contains(u"text-underline-style:solid"_s));
}

void tst_lineswindow::aFileChangedSinceTheSearchIsReadAsItIsNow()
{
    Session s;
    QVERIFY(s.ok);
    s.add(u"a.txt"_s, "main\n");
    s.add(u"b.txt"_s, "main\n");
    s.add(u"c.txt"_s, "main\n");
    s.searchFor(u"main"_s);
    QCOMPARE(s.win->lResults->count(), 3);
    // After the search the three results part ways: one file loses the keyword, one has it on
    // another line, and one is deleted. All three stay in the list, and the change shows when
    // their lines are asked for.
    s.write(u"a.txt"_s, "nothing\nis here now\n");
    s.write(u"b.txt"_s, "moved\ndown to main\n");
    QVERIFY(QFile::remove(s.path(u"c.txt"_s)));
    // The keyword box has moved on: the lines are those of the results' keyword.
    s.win->txtKeyword->setText(u"other"_s);

    frmLines *a = s.showLines(u"a.txt"_s);
    QVERIFY(a);
    QCOMPARE(a->lCount->text(),
             u"\u201Cmain\u201D is no longer in this file: it has changed since the search."_s);
    QCOMPARE(a->txtLines->toPlainText(), QString());
    // With no line listed there is nothing to open, so the button is off.
    QVERIFY(!a->btnOpen->isEnabled());
    frmLines *b = s.showLines(u"b.txt"_s);
    QVERIFY(b);
    QCOMPARE(b->txtLines->toPlainText(), u"2: down to main"_s);
    // A file that is gone still gets its window. showLines returns it once reading has ended, and
    // the reason stands where the count would be.
    frmLines *c = s.showLines(u"c.txt"_s);
    QVERIFY(c);
    QCOMPARE(c->lCount->text(), u"The file cannot be read now. 53: File not found."_s);
}

void tst_lineswindow::showingAgainReadsAgainInTheSameWindow()
{
    Session s;
    QVERIFY(s.ok);
    s.add(u"a.txt"_s, "main\n");
    s.searchFor(u"main"_s);
    frmLines *first = s.showLines(u"a.txt"_s);
    QVERIFY(first);
    QCOMPARE(first->txtLines->toPlainText(), u"1: main"_s);
    // The contents change between the two calls, so a window brought to the front without reading
    // again would still show a single line and fail below.
    s.write(u"a.txt"_s, "main\nmain\n");
    frmLines *again = s.showLines(u"a.txt"_s);
    QCOMPARE(again, first);
    QCOMPARE(again->txtLines->toPlainText(), u"1: main\n2: main"_s);
    // This counts hidden windows too, so a second one made and then closed would also be noticed.
    QCOMPARE(s.win->findChildren<frmLines *>().size(), 1);
}

// The editorType is 0 for the file's type, 1 for the chosen editor and 2 for asking first, with
// answers holding the replies to that question. The length of program says which call is expected:
// none for the file's type, one entry for an editor started without a line, more for an editor
// given the line as arguments. The line is 3 because the first match in the test's file is on its
// third line.
void tst_lineswindow::openingALineUsesTheEditor_data()
{
    QTest::addColumn<int>("editorType");
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("program"); // the editor and its arguments; the file is %f
    QTest::addColumn<bool>("byType");

    QTest::newRow("vim: +N file") << 1 << u"/usr/bin/vim"_s << QList<int> {}
                                  << QStringList { u"/usr/bin/vim"_s, u"+3"_s, u"%f"_s } << false;
    // The name has a suffix after "vim" and still gets the +N form, so the editor is known by more
    // than an exact name.
    QTest::newRow("vim of another build")
        << 1 << u"/usr/bin/vim.gtk3"_s << QList<int> {}
        << QStringList { u"/usr/bin/vim.gtk3"_s, u"+3"_s, u"%f"_s } << false;
    QTest::newRow("nano") << 1 << u"nano"_s << QList<int> {}
                          << QStringList { u"nano"_s, u"+3"_s, u"%f"_s } << false;
    QTest::newRow("kate: --line N file")
        << 1 << u"/usr/bin/kate"_s << QList<int> {}
        << QStringList { u"/usr/bin/kate"_s, u"--line"_s, u"3"_s, u"%f"_s } << false;
    QTest::newRow("code: --goto file:N")
        << 1 << u"/usr/bin/code"_s << QList<int> {}
        << QStringList { u"/usr/bin/code"_s, u"--goto"_s, u"%f:3"_s } << false;
    QTest::newRow("an editor that takes no line: as the edit button")
        << 1 << u"/opt/tools/myedit"_s << QList<int> {} << QStringList { u"/opt/tools/myedit"_s }
        << false;
    QTest::newRow("by the file's type: as the edit button")
        << 0 << u"/usr/bin/vim"_s << QList<int> {} << QStringList {} << true;
    QTest::newRow("Ask, No: the editor at the line")
        << 2 << u"/usr/bin/gedit"_s << QList<int> { host::IDNO }
        << QStringList { u"/usr/bin/gedit"_s, u"+3"_s, u"%f"_s } << false;
    QTest::newRow("Ask, Yes: by the file's type")
        << 2 << u"/usr/bin/gedit"_s << QList<int> { host::IDYES } << QStringList {} << true;
}

void tst_lineswindow::openingALineUsesTheEditor()
{
    QFETCH(int, editorType);
    QFETCH(QString, editor);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, program);
    QFETCH(bool, byType);
    Session s;
    QVERIFY(s.ok);
    s.add(u"a file.txt"_s, "one\ntwo\nthree main\nfour main\n");
    s.searchFor(u"main"_s);
    frmLines *window = s.showLines(u"a file.txt"_s);
    QVERIFY(window);
    codeMain::gEditorType = std::int16_t(editorType);
    codeMain::gEditorPath = editor;
    s.host.answers = answers;
    const QByteArray file = QFile::encodeName(s.path(u"a file.txt"_s));
    // The file's own folder, expected further down as the directory the editor is started in.
    const QByteArray folder = file.left(file.lastIndexOf('/'));

    // A double click on the first line shown.
    QTextCursor cursor(window->txtLines->document()->firstBlock());
    // cursorRect() is in the viewport's coordinates, which is why the double click goes to the
    // viewport and not to the text box.
    const QPoint at = window->txtLines->cursorRect(cursor).center();
    QTest::mouseDClick(window->txtLines->viewport(), Qt::LeftButton, {}, at);
    // A question is asked only in the rows that supply an answer; in the others a box would be one
    // too many.
    QCOMPARE(s.host.boxes.size(), answers.size());

    // Three ways out. By type, the file itself goes to the shell with no parameters. For an editor
    // that takes no line, the shell gets the editor as the file and the path as its parameter. For
    // an editor that takes a line, the program is started directly with a list of arguments, so
    // the space in "a file.txt" needs no quoting.
    if (byType) {
        QCOMPARE(s.host.programCalls.size(), 0);
        QCOMPARE(s.host.shellCalls.size(), 1);
        QCOMPARE(s.host.shellCalls[0].file, file);
        QCOMPARE(s.host.shellCalls[0].parameters, QByteArray());
    } else if (program.size() == 1) {
        QCOMPARE(s.host.programCalls.size(), 0);
        QCOMPARE(s.host.shellCalls.size(), 1);
        QCOMPARE(s.host.shellCalls[0].file, QFile::encodeName(editor));
        QCOMPARE(s.host.shellCalls[0].parameters, file);
    } else {
        QCOMPARE(s.host.shellCalls.size(), 0);
        QCOMPARE(s.host.programCalls.size(), 1);
        const host::ScriptedHost::ProgramCall &call = s.host.programCalls[0];
        QCOMPARE(call.program, program[0].toUtf8());
        // The real path is put in for %f inside the argument, not as an argument of its own, so
        // "%f:3" becomes the path followed by ":3".
        QList<QByteArray> arguments;
        for (const QString &argument : program.mid(1))
            arguments.append(QByteArray(argument.toUtf8()).replace("%f", file));
        QCOMPARE(call.arguments, arguments);
        QCOMPARE(call.directory, folder);
    }

    // Enter on the second line: the same way, at line 4.
    s.host.shellCalls.clear();
    // The records of the first opening are cleared and the answer is given anew, so that the
    // checks below see the second opening alone.
    s.host.programCalls.clear();
    s.host.answers = answers;
    window->txtLines->setTextCursor(
        QTextCursor(window->txtLines->document()->findBlockByNumber(1)));
    QTest::keyClick(window->txtLines, Qt::Key_Return);
    QCOMPARE(s.host.shellCalls.size() + s.host.programCalls.size(), 1);
    // A call through the shell carries no line number, so there is nothing to look for in those
    // rows.
    if (!s.host.programCalls.isEmpty())
        QVERIFY(s.host.programCalls[0].arguments.join(' ').contains("4"));
}

void tst_lineswindow::copyTakesTheSelectedLinesWithTheirNumbers()
{
    Session s;
    QVERIFY(s.ok);
    QByteArray text;
    for (int i = 1; i <= 12; ++i)
        text += i % 3 ? QByteArray("main " + QByteArray::number(i) + "\n") : QByteArray("no\n");
    s.add(u"a.txt"_s, text);
    s.searchFor(u"main"_s);
    frmLines *window = s.showLines(u"a.txt"_s);
    QVERIFY(window);
    QCOMPARE(window->txtLines->document()->firstBlock().text(), u" 1: main 1"_s);

    // From inside the second line to inside the third: both, whole, numbered.
    QTextCursor cursor(window->txtLines->document()->findBlockByNumber(1));
    // Five steps into " 2: main 2" is just after the m. Copying the bare selection would give "ain
    // 2" and the start of the next row; the result expected is both rows whole, without the space
    // that pads their numbers.
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 5);
    cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor);
    window->txtLines->setTextCursor(cursor);
    QTest::keyClick(window->txtLines, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"2: main 2\n4: main 4"_s);
    // Nothing selected: the line of the cursor.
    window->txtLines->setTextCursor(
        QTextCursor(window->txtLines->document()->findBlockByNumber(7)));
    QTest::keyClick(window->txtLines, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"11: main 11"_s);
}

void tst_lineswindow::tooltipShowsTheFirstLineAndTheCount_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("tip"); // a pattern of the whole tooltip

    // The tip column is a regular expression, because one row has counts that vary. Fixed text
    // goes through this helper, so that its brackets, dots and question marks are matched as they
    // stand.
    const auto exactly = [](const QString &text) { return QRegularExpression::escape(text); };
    const QString readsOn = u"the first part of the file, all that a tooltip reads: Show Matching "
                            u"Lines (F3) reads the whole file."_s;
    // The tooltip is rich text: the angle brackets and the ampersand of the line are escaped,
    // while the bold tags around each match are real. Only the first matching line is shown, but
    // the counts cover both lines and all three matches.
    QTest::newRow("text")
        << "x\nThe <MAIN> & main\nmain\n"_ba
        << exactly(u"<p style=\"white-space:pre\">2: The &lt;<b>MAIN</b>&gt; &amp; "
                   u"<b>main</b></p><p>2 lines hold \u201Cmain\u201D, 3 times in all.</p>"_s);
    QTest::newRow("no longer there")
        << "x\n"_ba
        << exactly(u"<p>\u201Cmain\u201D is no longer in this file: it has changed since the "
                   u"search.</p>"_s);
    // The second match lies after 3 MiB of x, beyond what a tooltip reads, so the count is given
    // as a lower bound.
    QTest::newRow("a match before the first MiB and one after")
        << "main\n" + QByteArray(3 << 20, 'x') + "\nmain\n"
        << exactly(u"<p style=\"white-space:pre\">1: <b>main</b></p><p>At least 1 line holds "
                   u"\u201Cmain\u201D. That is in "_s
                   % readsOn % u"</p>"_s);
    // The match comes after 2 MiB. The message says it is not in the part read; it must not claim
    // that the file has changed, since the rest was not looked at.
    QTest::newRow("the first match past the first MiB")
        << QByteArray(1 << 20, '\n') + QByteArray(1 << 20, 'x') + "main\n"
        << exactly(u"<p>\u201Cmain\u201D is not in "_s % readsOn % u"</p>"_s);
    // 3 MiB of lines that each hold it twice: as many as the tooltip could read, at most the
    // first MiB's 65,536 lines, and never given as the whole count.
    QTest::newRow("many matching lines")
        << QByteArray("main xx main xx\n").repeated(3 << 16)
        << exactly(u"<p style=\"white-space:pre\">1: <b>main</b> xx <b>main</b> xx</p><p>At "
                   u"least "_s)
            % u"(?<lines>[0-9,]+)"_s % exactly(u" lines hold \u201Cmain\u201D, at least "_s)
            % u"(?<times>[0-9,]+)"_s % exactly(u" times. That is in "_s % readsOn % u"</p>"_s);
}

void tst_lineswindow::tooltipShowsTheFirstLineAndTheCount()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, tip);
    Session s;
    QVERIFY(s.ok);
    s.add(u"a.txt"_s, "main\n");
    s.searchFor(u"main"_s);
    // The file is found with plain contents first and then rewritten, so every row starts from a
    // real result, even the one that no longer holds the keyword.
    s.write(u"a.txt"_s, contents);
    const QPoint at = rowRect(s.win->lResults, 0).center();
    QHelpEvent help(QEvent::ToolTip, at, s.win->lResults->viewport()->mapToGlobal(at));
    QApplication::sendEvent(s.win->lResults->viewport(), &help);
    const QRegularExpression pattern(u'^' % tip % u'$');
    // The text is waited for, since the file has to be read before the tooltip can show it.
    QTRY_VERIFY2(pattern.match(QToolTip::text()).hasMatch(), qPrintable(QToolTip::text()));
    const QRegularExpressionMatch shown = pattern.match(QToolTip::text());
    // The named groups occur in one row's pattern only; for the others captured() gives an empty
    // string and the check is passed over. That row's line is 16 bytes long, so 1 MiB holds
    // 1,048,576 / 16 = 65,536 lines at most, and each line read adds two matches.
    if (!shown.captured(u"lines"_s).isEmpty()) {
        const auto count
            = [&](const QString &name) { return shown.captured(name).remove(u',').toLongLong(); };
        QVERIFY(count(u"lines"_s) >= 1 && count(u"lines"_s) <= 65536);
        QCOMPARE(count(u"times"_s), 2 * count(u"lines"_s));
    }
    // QToolTip::text() is shared by the whole program, so the tip is put away before the next row
    // waits for its own.
    QToolTip::hideText();
}

void tst_lineswindow::linesInside_data()
{
    using namespace insidefixtures;
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("inside");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("count");

    const QByteArray text
        = "Quarrel butterly\nthe Quarterly figures\nlast line of a few more words\n";
    const QString one = u"1 line holds \u201Cquarterly\u201D."_s;
    QTest::newRow("zip member") << zipOf(
        { { "readme.txt", "nothing here" }, { "logs/2026-12.txt", text } })
                                << true << u"logs/2026-12.txt, line 2: the Quarterly figures"_s
                                << one;
    QTest::newRow("tar.xz member") << tarOf({ { "src/a.c", text } }, { ARCHIVE_FILTER_XZ }) << true
                                   << u"src/a.c, line 2: the Quarterly figures"_s << one;
    // A single compressed stream has no members to name, so the place is the line alone.
    QTest::newRow("gz") << compressed(ARCHIVE_FILTER_GZIP, text) << true
                        << u"line 2: the Quarterly figures"_s << one;
    QTest::newRow("docx") << docx() << true << u"line 2: the Quarterly\tfigures"_s << one;
    // For a sheet the place is its name, and the line is the row with its cells set apart by tabs.
    QTest::newRow("xlsx sheet") << xlsx() << true
                                << u"sheet Budget, line 2: 2024\tQuarterly total\tinline"_s << one;
    QTest::newRow("odt") << odt() << true << u"line 2: the Quarterly  figures\tend"_s << one;
    // The chapter's line is shown with its tags, as it stands in the member, unlike the docx and
    // odt rows, where just the text is left.
    QTest::newRow("epub") << epub() << true
                          << u"OEBPS/chapter1.xhtml, line 2: <p>the Quarterly figures</p>"_s << one;
    QTest::newRow("PDF page") << pdf() << true << u"page 2, line 1: the Quarterly figures"_s << one;
    QTest::newRow("two members, their numbers aligned")
        << zipOf({ { "a.txt", "Quarterly\n" },
                   { "b/c.txt", QByteArray("x\n").repeated(11) + "quarterly\n" } })
        << true << u"a.txt, line  1: Quarterly\nb/c.txt, line 12: quarterly"_s
        << u"2 lines hold \u201Cquarterly\u201D."_s;
    // The result is put in the list without a search, which would not have found it. With the
    // option off the window reads the file's own bytes, and the keyword is not in them.
    QTest::newRow("the option off: the bytes, which do not hold it")
        << docx() << false << QString()
        << u"\u201Cquarterly\u201D is no longer in this file: it has changed since the search."_s;
}

// Each line inside says where it is, then the line, with the keyword marked.
void tst_lineswindow::linesInside()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, inside);
    QFETCH(QString, lines);
    QFETCH(QString, count);
    Session s;
    QVERIFY(s.ok);
    // The name has no extension, so what kind of file it is has to be told from its contents.
    s.result(u"the file"_s, contents, u"quarterly"_s, inside);
    frmLines *window = s.showLines(u"the file"_s);
    QVERIFY(window);
    QCOMPARE(window->lCount->text(), count);
    QCOMPARE(window->txtLines->toPlainText(), lines);
    QVERIFY(window->lTroubles->isHidden());
    if (lines.isEmpty())
        return;
    // The keyword, and only the keyword, is marked in each row.
    for (QTextBlock block = window->txtLines->document()->begin(); block.isValid();
         block = block.next()) {
        // The underlined pieces of a row are joined and must give the keyword once. A mark on the
        // place in front, or on any other word, would make the joined text longer; a keyword split
        // over several pieces still passes.
        QString marked;
        for (auto run = block.begin(); !run.atEnd(); ++run)
            if (run.fragment().charFormat().fontUnderline())
                marked += run.fragment().text();
        QCOMPARE(marked.toLower(), u"quarterly"_s);
    }
}

void tst_lineswindow::troublesInsideAreTold()
{
    using namespace insidefixtures;
    Session s;
    QVERIFY(s.ok);
    // Found by the search itself: the bytes on disk do not show the keyword.
    codeMain::gMatch.inside = true;
    s.win->MatchForThisStart(codeMain::gMatch);
    // The archive holds an encrypted zip beside a plain text file, both with the keyword inside.
    // The search can find the result by the plain one while the other leaves a trouble to tell.
    s.add(u"mixed.tar"_s,
          tarOf({ { "secret.zip",
                    written(ARCHIVE_FORMAT_ZIP, {}, { { "secret.txt", "main\n" } },
                            "zip:encryption=zipcrypt", "password") },
                  { "open.txt", "the main words\n" } },
                { ARCHIVE_FILTER_GZIP }));
    s.searchFor(u"main"_s);
    QCOMPARE(rowTexts(s.win->lResults), QStringList { s.path(u"mixed.tar"_s) });
    frmLines *window = s.showLines(u"mixed.tar"_s);
    QVERIFY(window);
    QCOMPARE(window->txtLines->toPlainText(), u"open.txt, line 1: the main words"_s);
    // A member that was not searched might hold more, so the count is a lower bound although the
    // one line listed is certain.
    QCOMPARE(window->lCount->text(),
             u"At least 1 line holds \u201Cmain\u201D. That is in the part of the file read."_s);
    QVERIFY(!window->lTroubles->isHidden());
    // The trouble names the way in: the result, then the zip within it, then the member. The text
    // box's accessible description repeats it, so a screen reader gets it along with the lines.
    const QString told = u"mixed.tar: secret.zip/secret.txt is encrypted; it was not searched."_s;
    QCOMPARE(window->lTroubles->text(), told);
    QVERIFY(window->txtLines->accessibleDescription().contains(told));

    // Read again once the trouble is gone: nothing of it stays.
    s.write(u"mixed.tar"_s, tarOf({ { "open.txt", "the main words\n" } }, { ARCHIVE_FILTER_GZIP }));
    // The same result is read again after its file was replaced: the label has to be hidden again
    // and "At least" has to go from the count.
    window = s.showLines(u"mixed.tar"_s);
    QVERIFY(window);
    QVERIFY(window->lTroubles->isHidden());
    QCOMPARE(window->lCount->text(), u"1 line holds \u201Cmain\u201D."_s);
}

// A line inside is no line of the file an editor could go to: the file is opened as the edit
// button opens it. Copying takes each row with its place.
void tst_lineswindow::aLineInsideOpensTheFileAndCopiesWithItsPlace()
{
    Session s;
    QVERIFY(s.ok);
    s.result(u"logs.zip"_s,
             insidefixtures::zipOf({ { "a.log", "x\nmain one\n" }, { "b.log", "main two\n" } }),
             u"main"_s, true);
    frmLines *window = s.showLines(u"logs.zip"_s);
    QVERIFY(window);
    codeMain::gEditorType = 1;
    codeMain::gEditorPath = u"/usr/bin/vim"_s;
    window->txtLines->setTextCursor(
        QTextCursor(window->txtLines->document()->findBlockByNumber(1)));
    QTest::keyClick(window->txtLines, Qt::Key_Return);
    // This editor is started with +N for a plain file. Here the line number belongs to a member,
    // so the editor gets the path of the archive and no line.
    QCOMPARE(s.host.programCalls.size(), 0);
    QCOMPARE(s.host.shellCalls.size(), 1);
    QCOMPARE(s.host.shellCalls[0].file, QFile::encodeName(codeMain::gEditorPath));
    QCOMPARE(s.host.shellCalls[0].parameters, QFile::encodeName(s.path(u"logs.zip"_s)));

    QTextCursor all(window->txtLines->document());
    all.select(QTextCursor::Document);
    window->txtLines->setTextCursor(all);
    QTest::keyClick(window->txtLines, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             u"a.log, line 2: main one\nb.log, line 1: main two"_s);
}

void tst_lineswindow::tooltipInside_data()
{
    using namespace insidefixtures;
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("tip");

    // The member's name is escaped like the line's text, so that "<a>" is shown and not taken for
    // a tag.
    QTest::newRow("a member")
        << zipOf({ { "notes/<a>.txt", "x\nthe main line\n" } })
        << u"<p style=\"white-space:pre\">notes/&lt;a&gt;.txt, line 2: the <b>main</b> line</p>"
           u"<p>1 line holds \u201Cmain\u201D.</p>"_s;
    QTest::newRow("a PDF page")
        << pdfOf({ u"Introduction"_s, u"the main figures"_s })
        << u"<p style=\"white-space:pre\">page 2, line 1: the <b>main</b> figures</p>"
           u"<p>1 line holds \u201Cmain\u201D.</p>"_s;
    // There is no line to show, but the trouble still gets a paragraph of its own. The keyword is
    // said to be missing from the part read, not from the file.
    QTest::newRow("an encrypted member")
        << written(ARCHIVE_FORMAT_ZIP, {}, { { "secret.txt", "main\n" } },
                   "zip:encryption=zipcrypt", "password")
        << u"<p>\u201Cmain\u201D is not in the first part of the file, all that a tooltip "
           u"reads: Show Matching Lines (F3) reads the whole file.</p><p style=\"white-space:pre\">"
           u"a.zip: secret.txt is encrypted; it was not searched.</p>"_s;
}

void tst_lineswindow::tooltipInside()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, tip);
    Session s;
    QVERIFY(s.ok);
    // Every row uses the name a.zip, the PDF too, so its page number shows that the kind of file
    // is not taken from the name.
    s.result(u"a.zip"_s, contents, u"main"_s, true);
    const QPoint at = rowRect(s.win->lResults, 0).center();
    QHelpEvent help(QEvent::ToolTip, at, s.win->lResults->viewport()->mapToGlobal(at));
    QApplication::sendEvent(s.win->lResults->viewport(), &help);
    QTRY_COMPARE(QToolTip::text(), tip);
    QToolTip::hideText();
}

QTEST_MAIN(tst_lineswindow)
#include "tst_lineswindow.moc"

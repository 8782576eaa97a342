// SPDX-License-Identifier: MIT
#include "core/codeMain.h"
#include "platform/desktop/DesktopHost.h"
#include "platform/desktop/Pointer.h"
#include "tests/support/HookedFiles.h"
#include "tests/support/ListRows.h"
#include "tests/support/WindowFixture.h"
#include "ui/controls/Fonts.h"
#include "ui/main/Browser.h"
#include "ui/main/StatusPanel.h"
#include "ui/main/frmMain.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include <fcntl.h>

using namespace Qt::StringLiterals;
using codeMain::gFiles;

namespace {

// Runs searches in a real frmMain on a scripted host and checks what the window shows during a run
// and after it. A Session writes files to a temporary directory, lists them in the window and
// clicks Search. At each yield the host calls back; the Session first records the status lines and
// the total, then hands over to the test's atPump, where the test acts as a user would in mid-run:
// stop, skip, or change the list or the keyword. Yields are numbered from 1 while seen and totals
// are indexed from 0, so entry n belongs to yield n + 1.
const QString kKeyword = u"needle"_s;

// A text file that holds the keyword once, near its end.
QByteArray textWithKeyword()
{
    return "first line\nthe needle is here\n";
}

// A file that cannot be read as text: an end-of-file mark near the start, the keyword only at
// the very end, so that a read stopped or skipped before the end cannot match.
QByteArray binaryFile(int size)
{
    // The last 6 bytes are left for the keyword, so the result has exactly size bytes: 100 gives
    // 94 bytes of filler and then the keyword. The marks go to offsets 10 and 20, so size must be
    // at least 27.
    QByteArray bytes(size - 6, 'x');
    bytes[10] = '\x1a';
    bytes[20] = '\0';
    return bytes + "needle";
}

// One window on the scripted host, with the panel's lines seen at every yield.
class Session : public WindowFixture
{
public:
    // The callback set here captures this, so a Session must stay where it was built; the tests
    // hold it as a local variable for their whole length.
    Session()
    {
        win->txtKeyword->setText(kKeyword);
        host.onPump = [this](int pump) {
            // Recording comes before atPump, so seen and totals hold what the run itself left on
            // display, not what the test changes at the same yield.
            seen.append(win->pStatus->lines());
            totals.append(win->lTotal->text());
            checkDisplay();
            if (atPump)
                atPump(pump);
        };
    }

    // Ends in a slash, so that a file name can be appended as it is; AddFile is given the
    // directory in this form too.
    QString dir() const { return mDir.path() + u'/'; }

    // Puts a file on disk without listing it, for tests that list it later, in the middle of a
    // run. A failing QVERIFY or QCOMPARE returns from this helper alone: the test is marked as
    // failed, but its body goes on.
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(dir() + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    void add(const QString &name, const QByteArray &bytes)
    {
        write(name, bytes);
        win->AddFile(dir(), name);
    }

    // click() calls the button's handler directly, so the whole run, with its yields, is over when
    // this returns and the checks after it need no waiting. On a disabled button click() does
    // nothing, which is why the keyword is set beforehand.
    void search() { win->btnSearch->click(); }

    QStringList results() const { return rowTexts(win->lResults); }
    QStringList paths(const QStringList &names) const
    {
        QStringList full;
        for (const QString &name : names)
            full.append(dir() + name);
        return full;
    }
    // Builds the six lines of the end display. The count is given as text because the files
    // searched and the files listed can differ, as in "1 of 3"; the matches stand between two
    // spaces and without digit grouping, unlike in the running display.
    QStringList doneDisplay(const QString &count, int matches) const
    {
        return { u"Search completed!!"_s, QString(),
                 u"Files searched:"_s,    count,
                 u"Matches found:"_s,     u' ' % QString::number(matches) % u' ' };
    }
    // The files named by the running displays, in the order they were first seen at a yield.
    QStringList namesShown() const
    {
        // Only neighbouring repeats are dropped: a file that is read in pieces is seen at many
        // yields but named once, while a name that came back after another one would be listed
        // again.
        QStringList names;
        for (const QStringList &lines : seen)
            if (lines.size() == 5 && lines[0] == u"Currently searching:"_s
                && (names.isEmpty() || names.last() != lines[1]))
                names.append(lines[1]);
        return names;
    }

    // Set by a test before search(); when left empty, yields are recorded and nothing else
    // happens. It is entered again if the test starts a second run from inside it, so such a test
    // needs a guard of its own.
    std::function<void(int)> atPump;
    QList<QStringList> seen;
    QStringList totals;
    // Running displays that named no listed file: a slot read after it was gone.
    QStringList badDisplays;

private:
    void checkDisplay()
    {
        // value(0) gives an empty string for a panel without lines, which then counts as no
        // running display.
        const QStringList &lines = win->pStatus->lines();
        if (lines.value(0) != u"Currently searching:"_s)
            return;
        // The check is made at the yield itself, against the list as it stands then; made after
        // the run, it would miss a name whose file had been removed in between, or blame one that
        // was still listed when shown.
        if (lines.size() != 5 || rowOfText(win->lFiles, lines[1]) < 0)
            badDisplays.append(lines.join(u'|'));
    }

    // Deletes the directory and its files when the Session ends, so no test finds files left by
    // another.
    QTemporaryDir mDir;
};

// The machine's files, but that reads of one file from an offset on wait until the test lets
// them go: a read under way that cannot end before the test says so.
class HeldReads
{
public:
    void holdFrom(const QString &path, qint64 offset)
    {
        mPath = QFile::encodeName(path);
        mFrom = offset;
    }
    void release()
    {
        {
            const std::lock_guard lock(mLock);
            mReleased = true;
            mHolding = false;
        }
        mGo.notify_all();
    }
    // A read waits.
    bool holding() const { return mHolding; }
    // Called on the workers' threads.
    void reading(const QByteArray &path, qint64 offset)
    {
        if (path != mPath || offset < mFrom)
            return;
        std::unique_lock lock(mLock);
        if (!mReleased)
            mHolding = true;
        mGo.wait(lock, [this] { return mReleased; });
    }

private:
    QByteArray mPath;
    qint64 mFrom = 0;
    std::mutex mLock;
    std::condition_variable mGo;
    bool mReleased = false;
    std::atomic<bool> mHolding { false };
};

} // namespace

class tst_run : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void oneFile();
    void startResetsTheWindow();
    void yieldsOncePerFile();
    void matchCountWhileRunning_data();
    void matchCountWhileRunning();
    void matchCountOfARealRun();
    void totalProgress_data();
    void totalProgress();
    void vanishedFileAddsNoBytes();
    void stopBetweenFiles();
    void stopOrSkipDuringBinaryRead_data();
    void stopOrSkipDuringBinaryRead();
    void skipActsOnTheFileShown();
    void asciiMethodPassesOverBinary();
    void emptyFileIsCounted();
    void binaryQuestion_data();
    void binaryQuestion();
    void filesAddedDuringRun();
    void filesRemovedDuringRun_data();
    void filesRemovedDuringRun();
    void newRunWhileOldWindsDown();
    void keywordChangedDuringRun();
    void keywordEmptiedDuringRun();
    void desktopYieldsEndShowingTheLatestDisplay();
    void namesThatAreNotUtf8();
    void searchButtonIsReadAsItsCaption();
    void longReadBehindAShortFileIsShownAsItGoes();
};

// Names are the file system's bytes from the list to the open: a name that is not UTF-8 is
// found and reported as any other, and shown with a replacement character.
void tst_run::namesThatAreNotUtf8()
{
    Session s;
    const QByteArray dir = QFile::encodeName(s.dir());
    const QByteArray found("caf\xE9.txt");
    QFile out;
    // Opened through the system call because a QString cannot carry the lone byte E9 unchanged; a
    // name passed through QFile would reach the disk as other bytes.
    const int fd = ::open(QByteArray(dir + found).constData(), O_WRONLY | O_CREAT, 0644);
    QVERIFY(fd >= 0);
    // With AutoCloseHandle the close() below also closes the descriptor, so the text is on disk
    // before the search starts.
    QVERIFY(out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
    out.write(textWithKeyword());
    out.close();
    s.win->AddFile(dir, found);
    // Never created on disk, so its check ends in the "File not found" box, whose text must show
    // the bad byte replaced as well.
    s.win->AddFile(dir, QByteArray("gone\xFF.txt"));
    s.search();

    QCOMPARE(s.results(), QStringList { s.dir() + u"caf\uFFFD.txt"_s });
    // The row shows U+FFFD but keeps the original bytes as its path; the shown text could not be
    // turned back into the name on disk.
    QCOMPARE(s.win->lResults->rowPath(0), dir + found);
    QCOMPARE(s.host.boxes.size(), 1);
    QCOMPARE(s.host.boxes[0].text, s.dir() + u"gone\uFFFD.txt\n\n53:\nFile not found."_s);
    QCOMPARE(s.namesShown(), (QStringList { u"caf\uFFFD.txt"_s, u"gone\uFFFD.txt"_s }));
    QCOMPARE(s.win->pStatus->lines(), s.doneDisplay(u"2 of 2"_s, 1));
}

// A screen reader names the button by its caption, Stop during a run.
void tst_run::searchButtonIsReadAsItsCaption()
{
    Session s;
    s.add(u"a.txt"_s, textWithKeyword());
    QStringList names;
    // Collected at every yield, so a caption that changed only for part of the run would be
    // noticed. The names expected are without the ampersand that text() has.
    s.atPump = [&](int) { names.append(s.win->btnSearch->accessibleName()); };
    s.search();
    QVERIFY(!names.isEmpty());
    for (const QString &name : std::as_const(names))
        QCOMPARE(name, u"Stop"_s);
    QCOMPARE(s.win->btnSearch->accessibleName(), u"Search"_s);
}

// Runs once before the first test, so the font substitutes are registered before any window is
// built.
void tst_run::initTestCase()
{
    registerFontSubstitutes();
}

void tst_run::oneFile()
{
    Session s;
    s.add(u"only.txt"_s, textWithKeyword());
    s.search();

    QCOMPARE(s.namesShown(), QStringList { u"only.txt"_s });
    // The first yield comes before any file is read, so the display already names the file while
    // the match count is still 0.
    QCOMPARE(s.seen.value(0),
             (QStringList { u"Currently searching:"_s, u"only.txt"_s, QString(),
                            u"Matches found:"_s, u"0"_s }));
    QCOMPARE(s.win->pStatus->lines(), s.doneDisplay(u"1 of 1"_s, 1));
    QCOMPARE(s.results(), s.paths({ u"only.txt"_s }));
    QCOMPARE(s.win->lTotal->text(), u"Total: 100%"_s);
    QCOMPARE(s.win->lCur->text(), u"(0%)"_s);
    QCOMPARE(s.win->btnSearch->text(), u"&Search"_s);
    QVERIFY(!codeMain::gSearching);
    QCOMPARE(MousePointer(s.win.get()), host::kPointerDefault);
    QVERIFY(s.host.boxes.isEmpty());
}

void tst_run::startResetsTheWindow()
{
    Session s;
    s.add(u"a.txt"_s, "nothing to see\n");
    // Leaves the window as an earlier run might: an old result, selected, with Edit enabled, a
    // full total and a count of 7.
    addResults(*s.win, { u"/old/result"_s });
    s.win->lResults->setCurrentRow(0);
    s.win->btnEdit->setEnabled(true);
    s.win->lTotal->setText(u"Total: 100%"_s);
    codeMain::gFilesSearched = 7;

    // Checks inside a lambda that is never called would pass unnoticed; this flag proves that the
    // first yield came.
    bool checked = false;
    s.atPump = [&](int pump) {
        if (pump != 1)
            return;
        checked = true;
        QCOMPARE(s.win->lResults->count(), 0);
        QVERIFY(!s.win->btnEdit->isEnabled());
        QCOMPARE(s.win->lTotal->text(), u"Total: 0%"_s);
        QCOMPARE(s.win->lCur->text(), u"(0%)"_s);
        QCOMPARE(s.win->btnSearch->text(), u"&Stop"_s);
        QVERIFY(codeMain::gSearching);
        QCOMPARE(codeMain::gFilesSearched, 0);
    };
    s.search();
    QVERIFY(checked);
    // A count carried over from the 7 above would show here as "8 of 1".
    QCOMPARE(s.win->pStatus->lines(), s.doneDisplay(u"1 of 1"_s, 0));
    QVERIFY(s.results().isEmpty());
}

void tst_run::yieldsOncePerFile()
{
    Session s;
    for (const QString &name : { u"a.txt"_s, u"b.txt"_s, u"c.txt"_s })
        s.add(name, textWithKeyword());
    s.search();

    // Once after the first display, once after each file, once on the way out.
    QCOMPARE(s.host.pumps, 5);
    QCOMPARE(s.namesShown(), (QStringList { u"a.txt"_s, u"b.txt"_s, u"c.txt"_s }));
    // The display before each file counts the matches of the files before it.
    QCOMPARE(s.seen.value(1).value(4), u"1"_s);
    QCOMPARE(s.seen.value(2).value(4), u"2"_s);
    QCOMPARE(s.win->pStatus->lines(), s.doneDisplay(u"3 of 3"_s, 3));
    QVERIFY(s.badDisplays.isEmpty());
}

void tst_run::matchCountWhileRunning_data()
{
    QTest::addColumn<int>("matches");
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("done");

    QTest::newRow("none") << 0 << u"0"_s << u" 0 "_s;
    QTest::newRow("three digits") << 999 << u"999"_s << u" 999 "_s;
    // The running display groups digits by a space from four digits on, and the end display does
    // not, so 1000 is the first value at which the two differ.
    QTest::newRow("one thousand") << 1000 << u"1 000"_s << u" 1000 "_s;
    QTest::newRow("1234") << 1234 << u"1 234"_s << u" 1234 "_s;
    QTest::newRow("five digits") << 12345 << u"12 345"_s << u" 12345 "_s;
}

void tst_run::matchCountWhileRunning()
{
    QFETCH(int, matches);
    QFETCH(QString, running);
    QFETCH(QString, done);

    Session s;
    s.add(u"a.txt"_s, textWithKeyword());
    QStringList rows;
    for (int row = 0; row < matches; ++row)
        rows.append(u"/r/"_s + QString::number(row));
    addResults(*s.win, rows);

    s.win->ShowSearchStatus(1);
    QCOMPARE(s.win->pStatus->lines(),
             (QStringList { u"Currently searching:"_s, u"a.txt"_s, QString(), u"Matches found:"_s,
                            running }));
    // The argument is the number of files searched, not of matches. For 1234 the display reads
    // "1234 of 1", since one file is listed, and the matches, again 1234, come from the result
    // list.
    s.win->ShowSearchDone(matches);
    QCOMPARE(s.win->pStatus->lines(),
             (QStringList { u"Search completed!!"_s, QString(), u"Files searched:"_s,
                            QString::number(matches) + u" of 1"_s, u"Matches found:"_s, done }));
    QCOMPARE(s.win->lTotal->text(), u"Total: 100%"_s);
}

void tst_run::matchCountOfARealRun()
{
    Session s;
    // One file more than 1234, so that a display with a grouped count of 1 234 is seen while the
    // run is still going.
    const int files = 1235;
    for (int i = 1; i <= files; ++i)
        s.add(u"m"_s + QString::number(i).rightJustified(4, u'0') + u".txt"_s, textWithKeyword());
    s.search();

    // The yield after file 1234 shows the display of file 1235.
    const QStringList before = s.seen.value(1234);
    QCOMPARE(before,
             (QStringList { u"Currently searching:"_s, u"m1235.txt"_s, QString(),
                            u"Matches found:"_s, u"1 234"_s }));
    QCOMPARE(s.win->pStatus->lines(), s.doneDisplay(u"1235 of 1235"_s, 1235));
}

void tst_run::totalProgress_data()
{
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<QStringList>("afterEachFile");

    // The share is by bytes: 100 of 400 is 25% after the first file, where a share by files would
    // give 50%.
    QTest::newRow("quarter then rest")
        << QList<int> { 100, 300 } << QStringList { u"Total: 25%"_s, u"Total: 100%"_s };
    // 1 of 3 bytes is 33.3% and shows as 33; in the next row 2 of 3 is 66.7% and shows as 67, so
    // the share is rounded and not cut off.
    QTest::newRow("thirds round down")
        << QList<int> { 1, 2 } << QStringList { u"Total: 33%"_s, u"Total: 100%"_s };
    QTest::newRow("thirds round up")
        << QList<int> { 2, 1 } << QStringList { u"Total: 67%"_s, u"Total: 100%"_s };
    QTest::newRow("empty file first")
        << QList<int> { 0, 100 } << QStringList { u"Total: 0%"_s, u"Total: 100%"_s };
    // With no bytes at all a share by bytes would divide by zero, so files are counted instead:
    // each of the four adds 25%.
    QTest::newRow("all empty: share of files")
        << QList<int> { 0, 0, 0, 0 }
        << QStringList { u"Total: 25%"_s, u"Total: 50%"_s, u"Total: 75%"_s, u"Total: 100%"_s };
    QTest::newRow("one empty file") << QList<int> { 0 } << QStringList { u"Total: 100%"_s };
}

void tst_run::totalProgress()
{
    QFETCH(QList<int>, sizes);
    QFETCH(QStringList, afterEachFile);

    Session s;
    // The contents are the letter a alone and never hold the keyword, so the end display is
    // expected to report 0 matches.
    for (int i = 0; i < sizes.size(); ++i)
        s.add(u"f"_s + QString::number(i) + u".txt"_s, QByteArray(sizes[i], 'a'));
    s.search();

    // Yield 1 follows the first display, yield n + 1 file n; the last is the way out.
    QCOMPARE(s.totals.value(0), u"Total: 0%"_s);
    QCOMPARE(s.totals.mid(1, sizes.size()), afterEachFile);
    QCOMPARE(s.win->lTotal->text(), u"Total: 100%"_s);
    QCOMPARE(s.win->pStatus->lines(),
             s.doneDisplay(
                 QString::number(sizes.size()) + u" of "_s + QString::number(sizes.size()), 0));
    QVERIFY(s.host.boxes.isEmpty());
}

void tst_run::vanishedFileAddsNoBytes()
{
    Session s;
    s.add(u"a.txt"_s, QByteArray(100, 'a'));
    s.add(u"b.txt"_s, QByteArray(100, 'b'));
    s.add(u"c.txt"_s, QByteArray(200, 'c'));
    // Yield 2 follows a.txt, so b.txt disappears after the run has started and before its own
    // turn.
    s.atPump = [&](int pump) {
        if (pump == 2)
            QVERIFY(QFile::remove(s.dir() + u"b.txt"_s));
    };
    s.search();

    // The whole stays at the 400 bytes listed at the start: 100 of 400 after a.txt, unchanged
    // after the missing b.txt, then 300 of 400 after c.txt. The end of the run sets 100% whatever
    // was added up.
    QCOMPARE(s.totals.mid(1, 3),
             (QStringList { u"Total: 25%"_s, u"Total: 25%"_s, u"Total: 75%"_s }));
    QCOMPARE(s.host.boxes.size(), 1);
    QVERIFY(s.host.boxes[0].text.contains(u"File not found."_s));
    // Its check ended while the run went on, so it counts as searched.
    QCOMPARE(s.win->pStatus->lines(), s.doneDisplay(u"3 of 3"_s, 0));
    QCOMPARE(s.win->lTotal->text(), u"Total: 100%"_s);
}

void tst_run::stopBetweenFiles()
{
    Session s;
    s.add(u"a.txt"_s, textWithKeyword());
    s.win->AddFile(s.dir(), u"gone.txt"_s); // the workers have found nothing there by then
    s.add(u"c.txt"_s, textWithKeyword());
    s.atPump = [&](int pump) {
        if (pump != 2)
            return;
        s.win->btnSearch->click();
        QCOMPARE(s.win->btnSearch->text(), u"&Search"_s);
        QVERIFY(!codeMain::gSearching);
    };
    s.search();

    // The next file's check returns unread, not even told missing, and is not counted.
    QCOMPARE(s.host.boxes.size(), 0);
    QCOMPARE(s.results(), s.paths({ u"a.txt"_s }));
    QCOMPARE(s.win->pStatus->lines(), s.doneDisplay(u"1 of 3"_s, 1));
    QCOMPARE(s.win->lTotal->text(), u"Total: 100%"_s);
    QCOMPARE(s.win->btnSearch->text(), u"&Search"_s);
    QCOMPARE(MousePointer(s.win.get()), host::kPointerDefault);
    // The yield after the stopped file is the last one.
    QCOMPARE(s.host.pumps, 3);
}

void tst_run::stopOrSkipDuringBinaryRead_data()
{
    QTest::addColumn<bool>("stop");
    QTest::addColumn<QStringList>("matched");
    QTest::addColumn<QString>("count");

    // Stop ends the run with the file unread and uncounted; Skip passes over the file alone.
    QTest::newRow("Stop") << true << QStringList { u"1.txt"_s } << u"2 of 5"_s;
    QTest::newRow("Skip") << false << QStringList { u"1.txt"_s, u"4.txt"_s, u"5.txt"_s }
                          << u"4 of 5"_s;
}

void tst_run::stopOrSkipDuringBinaryRead()
{
    QFETCH(bool, stop);
    QFETCH(QStringList, matched);
    QFETCH(QString, count);

    Session s;
    codeMain::gReadMethod = codeMain::ReadBinary;
    s.add(u"1.txt"_s, textWithKeyword());
    s.add(u"2.txt"_s, "no match\n");
    // Five pieces of 8192 bytes, so there are yields while the file is being read. The keyword
    // stands in the last piece, so an abandoned read cannot produce a match.
    s.add(u"3.bin"_s, binaryFile(5 * 8192));
    s.add(u"4.txt"_s, textWithKeyword());
    s.add(u"5.txt"_s, textWithKeyword());

    bool clicked = false;
    s.atPump = [&](int) {
        // Skip is enabled while a file is read in pieces, and the name makes sure that it is
        // 3.bin. Only one click may be made: once the run is stopped, a second one on the same
        // button would start a new run.
        if (clicked || !s.win->btnSkip->isEnabled()
            || s.win->pStatus->lines().value(1) != u"3.bin"_s)
            return;
        clicked = true;
        (stop ? s.win->btnSearch : s.win->btnSkip)->click();
    };
    s.search();

    QVERIFY(clicked);
    QCOMPARE(s.results(), s.paths(matched));
    QCOMPARE(s.win->pStatus->lines(), s.doneDisplay(count, int(matched.size())));
    QCOMPARE(s.win->lTotal->text(), u"Total: 100%"_s);
    QCOMPARE(s.win->lCur->text(), u"(0%)"_s);
    // A skip request left standing would hit the first file of the next run.
    QVERIFY(!codeMain::gSkip);
    QVERIFY(!s.win->btnSkip->isEnabled());
    QCOMPARE(s.win->btnSearch->text(), u"&Search"_s);
    QCOMPARE(MousePointer(s.win.get()), host::kPointerDefault);
}

// At the desktop's pace the run is past many pieces, and files, between two frames. A user who
// sees a file under way clicks Skip, and the click arrives at the next pause that handles
// events: it skips that file, or nothing when the file is done by then; never one not shown.
void tst_run::skipActsOnTheFileShown()
{
    Session s;
    s.host.pauseEvery = 700; // some 3 files of 256 pieces between two frames
    codeMain::gReadMethod = codeMain::ReadBinary;
    QStringList names;
    for (int i = 1; i <= 40; ++i) {
        names.append(u"f%1.bin"_s.arg(i, 2, 10, QChar(u'0')));
        // 2 << 20 bytes are 256 pieces of 8192, and all 40 files hold the keyword, so a file
        // missing from the results can only have been skipped.
        s.add(names.last(), binaryFile(2 << 20));
    }
    QStringList clickedFor;
    QString seen;
    s.atPump = [&](int) {
        // Seeing and clicking are kept one call apart: the name is noted at one yield and the
        // click comes at the next, by which time the run may have moved on. exchange empties the
        // note, so the call after that looks at the display afresh.
        if (!seen.isEmpty()) {
            clickedFor.append(std::exchange(seen, QString()));
            s.win->btnSkip->click();
        } else if (s.win->btnSkip->isEnabled() && clickedFor.size() < 8) {
            seen = s.win->pStatus->lines().value(1);
        }
    };
    s.search();

    QVERIFY(!clickedFor.isEmpty());
    const QStringList found = s.results();
    // The check goes one way only. A skipped file must have been seen and clicked for, but a click
    // may have come too late and skipped nothing, so a name in clickedFor may well be among the
    // results.
    for (const QString &name : std::as_const(names))
        if (!found.contains(s.dir() + name))
            QVERIFY2(clickedFor.contains(name), qPrintable(name + u" was skipped unseen"_s));
    // Skipped files are not counted as searched: with 5 skipped the display reads "35 of 40" and
    // 35 matches.
    const int skipped = int(names.size() - found.size());
    QCOMPARE(s.win->pStatus->lines(),
             s.doneDisplay(u"%1 of 40"_s.arg(40 - skipped), int(found.size())));
}

void tst_run::asciiMethodPassesOverBinary()
{
    Session s;
    codeMain::gReadMethod = codeMain::ReadAscii;
    s.add(u"text.txt"_s, textWithKeyword());
    s.add(u"data.bin"_s, binaryFile(100));
    s.search();

    QVERIFY(s.host.boxes.isEmpty());
    QCOMPARE(s.results(), s.paths({ u"text.txt"_s }));
    // The binary file is passed over without a question and still counts as searched, unlike one
    // that the user declines under ReadAsk.
    QCOMPARE(s.win->pStatus->lines(), s.doneDisplay(u"2 of 2"_s, 1));
    QCOMPARE(MousePointer(s.win.get()), host::kPointerDefault);
}

void tst_run::emptyFileIsCounted()
{
    Session s;
    // An empty file must neither raise a message nor end the run; it counts as searched without a
    // match.
    s.add(u"empty.txt"_s, QByteArray());
    s.add(u"full.txt"_s, textWithKeyword());
    s.search();

    QVERIFY(s.host.boxes.isEmpty());
    QCOMPARE(s.results(), s.paths({ u"full.txt"_s }));
    QCOMPARE(s.win->pStatus->lines(), s.doneDisplay(u"2 of 2"_s, 1));
}

void tst_run::binaryQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("matched");
    QTest::addColumn<QString>("count");

    QTest::newRow("Yes reads it") << int(host::IDYES)
                                  << QStringList { u"a.txt"_s, u"b.bin"_s, u"c.txt"_s }
                                  << u"3 of 3"_s;
    // The file declined is neither matched nor counted, but the run goes on to c.txt: 2 of 3.
    QTest::newRow("No leaves it uncounted")
        << int(host::IDNO) << QStringList { u"a.txt"_s, u"c.txt"_s } << u"2 of 3"_s;
    // Cancel acts as Stop does: b.bin is not counted and c.txt is not reached, which leaves 1 of
    // 3.
    QTest::newRow("Cancel stops the run")
        << int(host::IDCANCEL) << QStringList { u"a.txt"_s } << u"1 of 3"_s;
}

void tst_run::binaryQuestion()
{
    QFETCH(int, answer);
    QFETCH(QStringList, matched);
    QFETCH(QString, count);

    Session s;
    codeMain::gReadMethod = codeMain::ReadAsk;
    s.add(u"a.txt"_s, textWithKeyword());
    s.add(u"b.bin"_s, binaryFile(100));
    s.add(u"c.txt"_s, textWithKeyword());
    // The scripted host answers message boxes from this list. One answer is enough, since b.bin is
    // the only file that raises the question.
    s.host.answers = { answer };
    s.search();

    QCOMPARE(s.host.boxes.size(), 1);
    QCOMPARE(s.host.boxes[0].flags, 51);
    QCOMPARE(s.results(), s.paths(matched));
    QCOMPARE(s.win->pStatus->lines(), s.doneDisplay(count, int(matched.size())));
    QCOMPARE(s.win->lTotal->text(), u"Total: 100%"_s);
    QCOMPARE(s.win->btnSearch->text(), u"&Search"_s);
    QVERIFY(!codeMain::gSearching);
    QCOMPARE(MousePointer(s.win.get()), host::kPointerDefault);
}

void tst_run::filesAddedDuringRun()
{
    Session s;
    s.add(u"a.txt"_s, textWithKeyword());
    s.add(u"b.txt"_s, textWithKeyword());
    // Written to disk but not listed yet, so that atPump has only to add the names.
    for (const QString &name : { u"early.txt"_s, u"late.txt"_s, u"last.txt"_s })
        s.write(name, textWithKeyword());
    s.atPump = [&](int pump) {
        // The run counts its files after its first yield.
        if (pump == 1)
            s.win->AddFile(s.dir(), u"early.txt"_s);
        // From yield 2 on the number of files to search is fixed, so late.txt and last.txt join
        // the list but not the run. The end display takes its second number from the list as it is
        // then: 3 searched of 5.
        if (pump == 2)
            s.win->AddFile(s.dir(), u"late.txt"_s);
        if (pump == 4)
            s.win->AddFile(s.dir(), u"last.txt"_s);
    };
    s.search();

    QCOMPARE(s.results(), s.paths({ u"a.txt"_s, u"b.txt"_s, u"early.txt"_s }));
    QCOMPARE(s.win->pStatus->lines(), s.doneDisplay(u"3 of 5"_s, 3));
    // A file the run will not search is never shown as being searched.
    QCOMPARE(s.namesShown(), (QStringList { u"a.txt"_s, u"b.txt"_s, u"early.txt"_s }));
}

void tst_run::filesRemovedDuringRun_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("duringBinaryRead");
    QTest::addColumn<QStringList>("matched");
    QTest::addColumn<QString>("count");

    QTest::newRow("list cleared after the first file")
        << u"clear"_s << false << QStringList { u"a.txt"_s } << u"1 of 0"_s;
    QTest::newRow("last two removed after the first file")
        << u"remove 3 2"_s << false << QStringList { u"a.txt"_s, u"b.bin"_s } << u"2 of 2"_s;
    // Every file still listed that the run has not passed is checked, each once; the count is
    // of the files checked.
    QTest::newRow("a finished file removed")
        << u"remove 0"_s << false << QStringList { u"a.txt"_s, u"b.bin"_s, u"c.txt"_s, u"d.txt"_s }
        << u"4 of 3"_s;
    QTest::newRow("list cleared while a file is read in pieces")
        << u"clear"_s << true << QStringList { u"a.txt"_s, u"b.bin"_s } << u"2 of 0"_s;
    QTest::newRow("file under way removed while read in pieces")
        << u"remove 1"_s << true << QStringList { u"a.txt"_s, u"b.bin"_s, u"c.txt"_s, u"d.txt"_s }
        << u"4 of 3"_s;
}

void tst_run::filesRemovedDuringRun()
{
    QFETCH(QString, change);
    QFETCH(bool, duringBinaryRead);
    QFETCH(QStringList, matched);
    QFETCH(QString, count);

    Session s;
    codeMain::gReadMethod = codeMain::ReadBinary;
    s.add(u"a.txt"_s, textWithKeyword());
    s.add(u"b.bin"_s, binaryFile(3 * 8192));
    s.add(u"c.txt"_s, textWithKeyword());
    s.add(u"d.txt"_s, textWithKeyword());

    bool changed = false;
    s.atPump = [&](int pump) {
        // Rows that act during the read wait until Skip is enabled, which happens only while b.bin
        // is read in pieces; the others act at yield 2, right after a.txt.
        if (changed || (duringBinaryRead ? !s.win->btnSkip->isEnabled() : pump != 2))
            return;
        changed = true;
        const QStringList words = change.split(u' ');
        if (words[0] == u"clear"_s) {
            s.win->btnRemA_Click();
            return;
        }
        // The remaining words are row numbers, each applied to the list as the removals before it
        // left it.
        for (const QString &row : words.mid(1)) {
            s.win->lFiles->setCurrentRow(row.toInt());
            s.win->btnRem1_Click();
        }
    };
    s.search();

    QVERIFY(changed);
    QCOMPARE(s.badDisplays, QStringList());
    QCOMPARE(s.results(), s.paths(matched));
    QCOMPARE(s.win->pStatus->lines(), s.doneDisplay(count, int(matched.size())));
    QCOMPARE(s.win->lTotal->text(), u"Total: 100%"_s);
    QCOMPARE(s.win->btnSearch->text(), u"&Search"_s);
}

void tst_run::newRunWhileOldWindsDown()
{
    Session s;
    for (const QString &name : { u"a.txt"_s, u"b.txt"_s, u"c.txt"_s })
        s.add(name, textWithKeyword());
    s.write(u"d.txt"_s, textWithKeyword());

    int restartedAt = 0;
    int newRunPumps = 0;
    s.atPump = [&](int pump) {
        if (restartedAt != 0 || pump != 2)
            return;
        // Set before the clicks, because the new run yields into this same lambda; without the
        // guard those yields could act on it again.
        restartedAt = pump;
        s.win->btnSearch->click(); // Stop
        s.win->AddFile(s.dir(), u"d.txt"_s);
        s.win->btnSearch->click(); // a new run, to its end inside this yield
        // host.pumps counts the yields of both runs: it stands at 2 on entry and at 8 after the
        // inner run, which makes 6.
        newRunPumps = s.host.pumps - pump;
        QCOMPARE(s.win->pStatus->lines(), s.doneDisplay(u"4 of 4"_s, 4));
        QCOMPARE(s.win->btnSearch->text(), u"&Search"_s);
    };
    s.search();

    QCOMPARE(restartedAt, 2);
    // One yield for each of the four files, one after the first display and one on the way out.
    QCOMPARE(newRunPumps, 4 + 2);
    // The old run searched nothing more and wrote its end display last, with the new counts.
    QCOMPARE(s.results(), s.paths({ u"a.txt"_s, u"b.txt"_s, u"c.txt"_s, u"d.txt"_s }));
    QCOMPARE(s.win->pStatus->lines(), s.doneDisplay(u"4 of 4"_s, 4));
    QCOMPARE(s.win->lTotal->text(), u"Total: 100%"_s);
    QCOMPARE(s.win->btnSearch->text(), u"&Search"_s);
    QVERIFY(!codeMain::gSearching);
    // The old run's 2 yields, the new run's 6 and one more while the old run winds down: 9.
    QCOMPARE(s.host.pumps, 2 + newRunPumps + 1);
}

void tst_run::keywordChangedDuringRun()
{
    Session s;
    s.add(u"a.txt"_s, "a needle\n");
    s.add(u"b.txt"_s, "a pin\n");
    s.add(u"c.txt"_s, "another needle\n");
    s.atPump = [&](int pump) {
        // The keyword is read afresh for each file, so the change takes effect from b.txt on.
        if (pump == 2)
            s.win->txtKeyword->setText(u"PIN"_s);
    };
    s.search();

    // b.txt holds "pin" and is found by "PIN", so case is ignored here; c.txt would have matched
    // the old keyword only.
    QCOMPARE(s.results(), s.paths({ u"a.txt"_s, u"b.txt"_s }));
    QCOMPARE(s.win->pStatus->lines(), s.doneDisplay(u"3 of 3"_s, 2));
}

void tst_run::keywordEmptiedDuringRun()
{
    Session s;
    s.add(u"a.txt"_s, "a needle\n");
    s.add(u"b.txt"_s, "a pin\n");
    s.add(u"c.txt"_s, "a thread\n");
    bool enabled = false;
    s.atPump = [&](int pump) {
        if (pump == 2) {
            s.win->txtKeyword->clear();
            enabled = s.win->btnSearch->isEnabled();
            QCOMPARE(s.win->btnSearch->text(), u"&Stop"_s);
        }
    };
    s.search();

    QVERIFY(enabled); // still the Stop button
    // The run goes on; while the keyword box is empty nothing matches.
    QCOMPARE(s.results(), s.paths({ u"a.txt"_s }));
    QCOMPARE(s.win->pStatus->lines(), s.doneDisplay(u"3 of 3"_s, 1));
    QCOMPARE(s.win->btnSearch->text(), u"&Search"_s);
    QVERIFY(!s.win->btnSearch->isEnabled());
}

void tst_run::desktopYieldsEndShowingTheLatestDisplay()
{
    // Uses the real desktop host in place of the Session's scripted one, because the pacing of
    // actual paints is under test. The guard is declared before the windows and so outlives them.
    host::DesktopHost desktop;
    host::InstallGuard guard(&desktop);
    codeMain::resetState();
    // Replaces the panel's text without yielding, so the caller decides whether PumpEvents
    // follows.
    const auto write = [](frmMain &win, int display) {
        win.pStatus->Cls();
        win.pStatus->Print(u"Currently searching:"_s);
        win.pStatus->Print(u"file"_s + QString::number(display));
    };
    // Takes the panel's pixels from the screen rather than from its stored lines, since the lines
    // are up to date even when the last paint has not been made.
    const auto shown = [](frmMain &win) {
        const QPoint at = win.pStatus->mapTo(&win, QPoint(0, 0));
        return win.screen()
            ->grabWindow(win.winId(), at.x(), at.y(), win.pStatus->width(), win.pStatus->height())
            .toImage();
    };

    frmMain win;
    win.show();
    QVERIFY(QTest::qWaitForWindowExposed(&win));
    // Displays faster than frames: the paints in between may be put off, the last one may not.
    for (int display = 1; display <= 200; ++display) {
        write(win, display);
        PumpEvents();
    }

    // The same display painted without yields.
    frmMain reference;
    reference.show();
    QVERIFY(QTest::qWaitForWindowExposed(&reference));
    write(reference, 200);
    QTest::qWait(20);
    const QImage expected = shown(reference);
    // Calls shown(win) again until the images agree or the time limit is reached, because the last
    // paint that was put off may come after the loop has ended.
    QTRY_COMPARE(shown(win), expected);
}

// A short file, then a long one whose read is held half way: the window comes to show the long
// file's read, its progress and Skip while the read is under way, and at every frame after,
// and Skip acts on it.
void tst_run::longReadBehindAShortFileIsShownAsItGoes()
{
    Session s;
    s.host.waitYieldsDue = true; // the window handles events while the run waits for a worker
    HeldReads held;
    s.host.fileAccess = [&held] {
        return std::make_unique<HookedFiles>(HookedFiles::Hooks {
            {}, [&held](const QByteArray &path, qint64 offset) { held.reading(path, offset); } });
    };
    codeMain::gReadMethod = codeMain::ReadBinary;
    constexpr qint64 kLength = qint64(1) << 30;
    s.add(u"short.txt"_s, textWithKeyword());
    {
        QFile file(s.dir() + u"long.bin"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\x1A");
        QVERIFY(file.resize(kLength - 6));
        QVERIFY(file.seek(kLength - 6));
        file.write("needle");
    }
    s.win->AddFile(s.dir(), u"long.bin"_s);
    s.add(u"after.txt"_s, textWithKeyword());
    held.holdFrom(s.dir() + u"long.bin"_s, kLength / 2);

    int heldFrames = 0;
    bool shown = false;
    QStringList wrongFrames;
    s.atPump = [&](int) {
        if (!held.holding())
            return;
        ++heldFrames;
        const bool showsTheRead = s.win->pStatus->lines().value(1) == u"long.bin"_s
            && s.win->btnSkip->isEnabled() && s.win->lCur->text() != u"(0%)"_s;
        if (shown && !showsTheRead)
            wrongFrames.append(s.win->pStatus->lines().join(u'|') % u' ' % s.win->lCur->text());
        shown = shown || showsTheRead;
        // Twenty frames of the read shown, or long enough to be sure it never will be.
        if ((shown && heldFrames >= 20) || heldFrames == 500) {
            if (shown)
                s.win->btnSkip->click();
            held.release();
        }
    };
    s.search();

    QVERIFY2(shown, qPrintable(u"%1 frames"_s.arg(heldFrames)));
    QCOMPARE(wrongFrames, QStringList());
    QCOMPARE(s.results(), s.paths({ u"short.txt"_s, u"after.txt"_s }));
    QCOMPARE(s.win->pStatus->lines(), s.doneDisplay(u"2 of 3"_s, 2));
}

// Creates the QApplication that the widgets need and runs the slots. The moc include must follow
// the class, as Q_OBJECT is used here in a source file and not in a header.
QTEST_MAIN(tst_run)
#include "tst_run.moc"

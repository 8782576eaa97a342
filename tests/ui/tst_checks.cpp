// SPDX-License-Identifier: MIT
#include "core/codeMain.h"
#include "platform/desktop/Pointer.h"
#include "tests/support/Encoders.h"
#include "tests/support/ListRows.h"
#include "tests/support/WindowFixture.h"
#include "ui/controls/Fonts.h"
#include "ui/main/frmMain.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using codeMain::gFilesSearched;
using codeMain::gReadMethod;
using codeMain::gSearching;
using codeMain::gSkip;
using testsupport::utf16;

namespace {

// What the user sees at one yield of a binary read.
struct Yield
{
    // The text of lCur, the percentage label, as it stood at this yield.
    QString cur;
    bool skipEnabled;
    // The value MousePointer gave for the window at this yield, to be held against
    // host::kPointerBusy and host::kPointerDefault.
    int pointer;
};

// One window on the scripted host, in the middle of a run, with what it shows at every yield.
class Fixture : public WindowFixture
{
public:
    // Puts the globals in the state of a running search. The count starts at 5 rather than 0 so
    // that a file taken back out of it shows as 4, and a file that is kept leaves 5. The read
    // method is left to each test.
    Fixture()
    {
        gSearching = true;
        gFilesSearched = 5;
        // The lambda holds this, so the fixture must stay where it was built for as long as the
        // host can pump. The record is taken before atPump runs, so yields shows what the program
        // itself displayed and not what the test then changed.
        host.onPump = [this](int pump) {
            yields.append(
                { win->lCur->text(), win->btnSkip->isEnabled(), MousePointer(win.get()) });
            // Most tests set no hook, and calling an empty std::function would throw.
            if (atPump)
                atPump(pump);
        };
    }

    QString path(const QString &name) const { return mDir.path() + u'/' + name; }

    // Creates the file in the fixture's own folder and gives back its full path, the form in which
    // the result list shows it. A short write ends the whole test program, since every later
    // comparison would rest on wrong content. The file is closed on return, before a caller can
    // hand the path to the search.
    QString write(const QString &name, const QByteArray &bytes)
    {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the fixture");
        return path(name);
    }

    QStringList results() const { return rowTexts(win->lResults); }
    // The label texts in the order of the yields, so a whole read can be compared with one list
    // such as 41, 82 and 100 percent.
    QStringList captions() const
    {
        QStringList list;
        for (const Yield &y : yields)
            list.append(y.cur);
        return list;
    }
    QList<bool> skipStates() const
    {
        QList<bool> list;
        for (const Yield &y : yields)
            list.append(y.skipEnabled);
        return list;
    }

    // The window as every way out of a binary read leaves it.
    void verifyAtRest() const
    {
        // The label goes back to zero, Skip is disabled and its flag is cleared, so nothing from
        // this file is carried over to the next one in the run.
        QCOMPARE(win->lCur->text(), u"(0%)"_s);
        QVERIFY(!win->btnSkip->isEnabled());
        QVERIFY(!gSkip);
    }

    // Called with the number of the yield, counted from 1, while SearchAscii is still on the
    // stack. A test uses it to act as the user would in the middle of a read.
    std::function<void(int)> atPump;
    QList<Yield> yields;

private:
    // Deleted with the fixture, together with the files in it, so a path from write() is good only
    // while the fixture lives.
    QTemporaryDir mDir;
};

// A file the text read refuses: an end-of-file mark at its start, then filler.
QByteArray binary(int size, char fill = 'x')
{
    QByteArray bytes(size, fill);
    // The mark replaces the first filler byte, so the size stays as asked: binary(20000) is one
    // mark and 19999 fillers. The size must be at least 1.
    bytes[0] = '\x1A';
    return bytes;
}

// Overwrites bytes without moving the rest, so the length stays the same as long as offset plus
// the length of what fits in the array. The array is taken by value, which lets several rows start
// from the same filler.
QByteArray placed(QByteArray bytes, int offset, const QByteArray &what)
{
    bytes.replace(offset, what.size(), what);
    return bytes;
}

// Builds the text of an error box: the path, an empty line, the code with a colon, then the
// message on a line of its own. Code 53 gives the path, a blank line, "53:" and "File not found."
QString errorText(const QString &path, const char *code, const char *what)
{
    return path % u"\n\n"_s % QLatin1String(code) % u":\n"_s % QLatin1String(what);
}

} // namespace

// Most tests here follow one pattern: build a Fixture, choose the read method, set the keyword,
// write a file and call SearchAscii on it directly, without starting a run. What is checked
// afterwards is the result list, the message boxes, the globals and what each yield showed. Qt
// Test pairs a slot with the one of the same name ending in _data and runs it once for each row.
class tst_checks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void asciiMatch_data();
    void asciiMatch();
    void binaryMatch_data();
    void binaryMatch();
    void zeroLength();
    void binaryFileByReadMethod_data();
    void binaryFileByReadMethod();
    void missingFile();
    void progress_data();
    void progress();
    void overlapMakesNoMatch();
    void skipAndStop_data();
    void skipAndStop();
    void keywordChangedDuringRead_data();
    void keywordChangedDuringRead();
    void emptiedKeywordReadsWithoutOverlap();
    void longKeywordStillAdvances();
    void progressLabelOnlyRises();
};

// Qt Test runs this once before the first test, so the substitutes are in place before any window
// is built.
void tst_checks::initTestCase()
{
    registerFontSubstitutes();
}

void tst_checks::asciiMatch_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("match");

    QTest::newRow("case ignored") << QByteArray("int Main(void);\n") << u"mAIN"_s << true;
    QTest::newRow("inside a longer word") << QByteArray("Mainframe") << u"main"_s << true;
    QTest::newRow("absent") << QByteArray("int start(void);\n") << u"main"_s << false;
    QTest::newRow("upper finds lower") << u"un été chaud"_s.toUtf8() << u"ÉTÉ"_s << true;
    QTest::newRow("lower finds upper") << u"UN ÉTÉ CHAUD"_s.toUtf8() << u"été"_s << true;
    // Full Unicode case folding turns ß into ss, which would make this keyword match. The row
    // holds the comparison to one character against one character.
    QTest::newRow("sharp s is not SS") << QByteArray("STRASSE") << u"straße"_s << false;
    // A lone byte E9 is not valid UTF-8. It must neither make the file count as binary nor spoil
    // the match of the plain letters beside it.
    QTest::newRow("Latin-1 byte next to the match")
        << QByteArray("caf\xE9MAIN\xE9\n") << u"main"_s << true;
    QTest::newRow("Latin-1 byte is not its character")
        << QByteArray("caf\xE9\n") << u"café"_s << false;
    QTest::newRow("UTF-8 with a mark")
        << QByteArray("\xEF\xBB\xBF") + u"Été"_s.toUtf8() << u"ÉTÉ"_s << true;
    QTest::newRow("UTF-16 LE with the keyword")
        << utf16(u"int Main() {}"_s, true) << u"main"_s << true;
    // The same letters as in "main" in another order, so the row fails if only the presence of the
    // characters were compared.
    QTest::newRow("UTF-16 LE without") << utf16(u"int Main() {}"_s, true) << u"mani"_s << false;
    QTest::newRow("UTF-16 BE with the keyword") << utf16(u"été"_s, false) << u"ÉTÉ"_s << true;
    // Case is ignored but accents are not: "ete" must not find "été".
    QTest::newRow("UTF-16 BE without") << utf16(u"été"_s, false) << u"ete"_s << false;
    // U+041A is 1A 04 in little-endian order: a byte 0x1A that is no end-of-file mark.
    QTest::newRow("UTF-16 code unit holding 0x1A")
        << utf16(u"КОТ main"_s, true) << u"кот"_s << true;
    // The first two bytes announce UTF-16, but the rest is plain text and "main" must be found in
    // its bytes. Eleven bytes follow the mark, so 0x1A is left over after five whole code units
    // and does not make the file binary.
    QTest::newRow("UTF-16 mark before plain text")
        << QByteArray("\xFF\xFExx main xx\x1A") << u"main"_s << true;
    // While the keyword box is empty nothing matches.
    QTest::newRow("empty keyword") << QByteArray("x") << QString() << false;
}

void tst_checks::asciiMatch()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, keyword);
    QFETCH(bool, match);

    Fixture f;
    gReadMethod = codeMain::ReadAsk; // a file taken for binary would ask
    f.win->txtKeyword->setText(keyword);
    const QString path = f.write(u"file.txt"_s, content);
    f.win->SearchAscii(path);

    // Comparing with a list of exactly one path also shows that the file is not entered twice.
    QCOMPARE(f.results(), match ? QStringList { path } : QStringList());
    QCOMPARE(f.host.boxes.size(), 0);
    QCOMPARE(f.host.pumps, 0); // the text read never yields
    QCOMPARE(MousePointer(f.win.get()), host::kPointerDefault);
    // A file read to its end stays in the count whether it matched or not.
    QCOMPARE(gFilesSearched, 5);
}

void tst_checks::binaryMatch_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("match");

    const QByteArray big = binary(20000);
    // The length is given because the constructor would otherwise stop at the first NUL, before
    // the b. The text has 8 bytes, and the ninth is the closing NUL of the literal.
    QTest::newRow("NUL matches a space") << QByteArray("\x1Ax a\0b y", 9) << u"a b"_s << true;
    QTest::newRow("NUL matches a space, any case")
        << QByteArray("\x1Ax a\0b y", 9) << u"A B"_s << true;
    QTest::newRow("NUL next to NUL") << QByteArray("\x1A\0\0", 3) << u"  "_s << true;
    QTest::newRow("absent") << big << u"needle"_s << false;
    // Offset 8189 puts NEE in the last three bytes of the first 8192-byte piece and DLE in the
    // first three of what follows, so neither side of the join holds the whole word.
    QTest::newRow("across the join of bytes 8192 and 8193")
        << placed(big, 8189, "NEEDLE") << u"needle"_s << true;
    QTest::newRow("after the second join") << placed(big, 16381, "N") << u"n"_s << true;
    // The six letters take offsets 19994 to 19999, the last bytes of the file. A read that dropped
    // the end of the last piece would miss them.
    QTest::newRow("at the very end") << placed(big, 19994, "Needle") << u"needle"_s << true;
    QTest::newRow("UTF-16 LE mark") << utf16(u"\u001A été"_s, true) << u"ÉTÉ"_s << true;
    QTest::newRow("UTF-16 BE NUL as space")
        << utf16(u"\u001Aa\u0000b"_s, false) << u"a b"_s << true;
    QTest::newRow("UTF-16 without") << utf16(u"\u001Aabc"_s, true) << u"abd"_s << false;
    // The mark character and 9000 fillers take 18002 bytes, so the word lies beyond the first two
    // pieces of 8192, and 9000 more characters follow it. Its accented capitals must still be
    // decoded as UTF-16 there.
    QTest::newRow("long UTF-16 across pieces")
        << utf16(u"\u001A"_s + QString(9000, u'x') + u"Été"_s + QString(9000, u'y'), true)
        << u"été"_s << true;
    // With the added NUL twelve bytes follow the mark, and the last two, 1A 00, form the code unit
    // U+001A in little-endian order. Read as UTF-16 the text would hold no "main", yet its plain
    // bytes must still be matched.
    QTest::newRow("UTF-16 mark before plain text")
        << QByteArray("\xFF\xFExx main xx\x1A\0", 14) << u"main"_s << true;
}

void tst_checks::binaryMatch()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, keyword);
    QFETCH(bool, match);

    Fixture f;
    gReadMethod = codeMain::ReadBinary;
    f.win->txtKeyword->setText(keyword);
    const QString path = f.write(u"file.bin"_s, content);
    f.win->SearchAscii(path);

    QCOMPARE(f.results(), match ? QStringList { path } : QStringList());
    QCOMPARE(f.host.boxes.size(), 0);
    // Even a file of three bytes yields once, so the window gets a turn for every file read this
    // way.
    QVERIFY(f.host.pumps >= 1);
    QCOMPARE(MousePointer(f.win.get()), host::kPointerDefault);
    f.verifyAtRest();
}

// An existing file without content ends quietly, unlike a file that is not there, which brings an
// error box in missingFile.
void tst_checks::zeroLength()
{
    Fixture f;
    f.win->txtKeyword->setText(QString());
    const QString path = f.write(u"empty"_s, QByteArray());
    f.win->SearchAscii(path);
    QCOMPARE(f.results(), QStringList());
    QCOMPARE(f.host.boxes.size(), 0);
    QCOMPARE(MousePointer(f.win.get()), host::kPointerDefault); // not even the busy pointer
}

// The same kind of file under each read method, and under each answer when the user is asked. The
// columns after answers say whether a box appears, whether the file is listed, what the count
// becomes and whether the run goes on.
void tst_checks::binaryFileByReadMethod_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("method");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("match");
    QTest::addColumn<int>("filesSearched");
    QTest::addColumn<bool>("stillSearching");

    // The needle stands before the mark at offset 10, so a text read meets it first. The rows that
    // pass the file over expect no match all the same: text before the mark does not count once
    // the file is refused.
    const QByteArray markInside("the needle\x1A and more");
    const QByteArray markLast("the needle\x1A");
    const QByteArray markUtf16 = utf16(u"the needle\u001A"_s, true);
    const QList<int> none;
    using namespace codeMain;
    QTest::newRow("ASCII passes over")
        << markInside << int(ReadAscii) << none << false << false << 5 << true;
    // 7 is none of the methods named in the other rows. It must behave as ASCII does, without a
    // question and without a binary read.
    QTest::newRow("unknown method passes over")
        << markInside << 7 << none << false << false << 5 << true;
    QTest::newRow("Binary reads it")
        << markInside << int(ReadBinary) << none << false << true << 5 << true;
    QTest::newRow("mark as the last byte")
        << markLast << int(ReadBinary) << none << false << true << 5 << true;
    QTest::newRow("mark as the last byte, ASCII")
        << markLast << int(ReadAscii) << none << false << false << 5 << true;
    QTest::newRow("UTF-16 mark character")
        << markUtf16 << int(ReadAscii) << none << false << false << 5 << true;
    QTest::newRow("Ask, Yes") << markInside << int(ReadAsk) << QList<int> { host::IDYES } << true
                              << true << 5 << true;
    // No takes the file out of the count, 5 to 4, and the run goes on. Cancel in the next row
    // leaves the count at 5 but ends the run, while a file passed over by the ASCII method also
    // stays counted.
    QTest::newRow("Ask, No") << markInside << int(ReadAsk) << QList<int> { host::IDNO } << true
                             << false << 4 << true;
    QTest::newRow("Ask, Cancel") << markInside << int(ReadAsk) << QList<int> { host::IDCANCEL }
                                 << true << false << 5 << false;
}

void tst_checks::binaryFileByReadMethod()
{
    QFETCH(QByteArray, content);
    QFETCH(int, method);
    QFETCH(QList<int>, answers);
    QFETCH(bool, asked);
    QFETCH(bool, match);
    QFETCH(int, filesSearched);
    QFETCH(bool, stillSearching);

    Fixture f;
    gReadMethod = std::int16_t(method);
    f.host.answers = answers;
    // The label of a run in progress is set by hand, since SearchAscii is called without one being
    // started. Only then can the change back to Search after Cancel be seen.
    f.win->btnSearch->setText(u"&Stop"_s);
    f.win->txtKeyword->setText(u"NEEDLE"_s);
    const QString path = f.write(u"data.bin"_s, content);
    f.win->SearchAscii(path);

    if (asked) {
        QCOMPARE(f.host.boxes.size(), 1);
        // The question names the file without its folder, while the result list below holds the
        // full path.
        QCOMPARE(f.host.boxes[0].text,
                 u"This file can only be searched with the binary method:\n\ndata.bin\n\n"
                 "Do you want to a binary search?"_s);
        QCOMPARE(f.host.boxes[0].flags, 51);
        QCOMPARE(f.host.boxes[0].title, u"Trawlix"_s);
    } else {
        QCOMPARE(f.host.boxes.size(), 0);
    }
    QCOMPARE(f.results(), match ? QStringList { path } : QStringList());
    QCOMPARE(gFilesSearched, filesSearched);
    QCOMPARE(gSearching, stillSearching);
    QCOMPARE(f.win->btnSearch->text(), stillSearching ? u"&Stop"_s : u"&Search"_s);
    // Only the binary read yields; the pointer stays busy unless it ran.
    QCOMPARE(f.host.pumps > 0, match);
    QCOMPARE(MousePointer(f.win.get()), match ? host::kPointerDefault : host::kPointerBusy);
    f.verifyAtRest();
}

void tst_checks::missingFile()
{
    Fixture f;
    f.win->txtKeyword->setText(u"x"_s);
    // Only the path is made, the file is not written.
    const QString path = f.path(u"gone.txt"_s);
    f.win->SearchAscii(path);
    QCOMPARE(f.host.boxes.size(), 1);
    QCOMPARE(f.host.boxes[0].text, errorText(path, "53", "File not found."));
    QCOMPARE(f.host.boxes[0].flags, 16);
    QCOMPARE(f.host.boxes[0].title, u"Error"_s);
    QCOMPARE(f.results(), QStringList());
    QCOMPARE(MousePointer(f.win.get()), host::kPointerDefault);
}

void tst_checks::progress_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("keyword");
    // Only the beginning of the list of yields. The largest file makes about 200 of them, and
    // writing them all out would tell nothing more.
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QList<bool>>("skipStates");

    // A file that fits in one piece leaves Skip disabled, as no further piece is left to skip.
    QTest::newRow("8192 bytes: one read")
        << 8192 << u"abc"_s << QStringList { u"(100%)"_s } << QList<bool> { false };
    // 8192 of 8193 is 99.99 percent, which rounds to 100, so the label already shows its final
    // value while one byte is still to be read.
    QTest::newRow("8193 bytes: a piece and a rest of one")
        << 8193 << u"abc"_s << QStringList { u"(100%)"_s, u"(100%)"_s }
        << QList<bool> { true, true };
    // The first piece ends at 8192, or 40.96 percent. The next starts three bytes back, the length
    // of the keyword, and ends at 16381, or 81.9 percent. The rest brings it to 100.
    QTest::newRow("20000 bytes, keyword of 3")
        << 20000 << u"abc"_s << QStringList { u"(41%)"_s, u"(82%)"_s, u"(100%)"_s }
        << QList<bool> { true, true, true };
    // 8192 / 1638401 is below one half of a percent: the label stays at 0 for the first piece.
    QTest::newRow("1638401 bytes starts at 0")
        << 1638401 << u"abc"_s << QStringList { u"(0%)"_s, u"(1%)"_s }
        << QList<bool> { true, true };
}

void tst_checks::progress()
{
    QFETCH(int, size);
    QFETCH(QString, keyword);
    QFETCH(QStringList, captions);
    QFETCH(QList<bool>, skipStates);

    Fixture f;
    gReadMethod = codeMain::ReadBinary;
    f.win->txtKeyword->setText(keyword);
    // The file is filler only and can't hold "abc", so no match could cut the read short.
    f.win->SearchAscii(f.write(u"file.bin"_s, binary(size)));

    // A prefix is compared here, and the last caption is checked separately below, so the end of a
    // long read is covered too.
    QCOMPARE(f.captions().mid(0, captions.size()), captions);
    QCOMPARE(f.skipStates().mid(0, skipStates.size()), skipStates);
    QCOMPARE(f.captions().last(), u"(100%)"_s);
    for (const Yield &y : f.yields)
        QCOMPARE(y.pointer, host::kPointerBusy);
    f.verifyAtRest();
    QCOMPARE(gFilesSearched, 5);
}

// Were the overlap matched twice, the three bytes before the join would stand twice ("ABCABC"), and
// "cab" would be found in a file that does not hold it.
void tst_checks::overlapMakesNoMatch()
{
    Fixture f;
    gReadMethod = codeMain::ReadBinary;
    f.win->txtKeyword->setText(u"cab"_s);
    // ABC takes offsets 8189 to 8191, exactly the three bytes that are read again after the join
    // because the keyword has three characters.
    const QString path = f.write(u"file.bin"_s, placed(binary(20000), 8189, "ABC"));
    f.win->SearchAscii(path);
    // The full set of captions proves that the file was read to its end, so the empty result is
    // not due to an early stop.
    QCOMPARE(f.captions(), (QStringList { u"(41%)"_s, u"(82%)"_s, u"(100%)"_s }));
    QCOMPARE(f.results(), QStringList());

    // What the file does hold is found.
    Fixture g;
    gReadMethod = codeMain::ReadBinary;
    // This word runs from offset 8188 to 8192 and so crosses the same join. The path belongs to
    // the first fixture, which lives until the end of the function.
    g.win->txtKeyword->setText(u"xabcx"_s);
    g.win->SearchAscii(path);
    QCOMPARE(g.results(), QStringList { path });
}

void tst_checks::skipAndStop_data()
{
    QTest::addColumn<bool>("skip");
    QTest::addColumn<int>("atPump");
    // Also tells whether the read was finished: the needle lies at offset 19990, in the rest, so
    // it can be found only if nothing broke the read off.
    QTest::addColumn<bool>("match");
    QTest::addColumn<int>("filesSearched");
    QTest::addColumn<int>("pumps");

    // 20000 bytes: yields after the two pieces (1, 2) and after the rest (3).
    QTest::newRow("Skip in the first yield") << true << 1 << false << 4 << 1;
    // After the second yield only the rest remains, and it is read without another look at the
    // flag. The file is therefore matched and stays counted, where a Skip that is seen lowers the
    // count to 4.
    QTest::newRow("Skip in the last pass is not seen") << true << 2 << true << 5 << 3;
    QTest::newRow("Skip after the rest is not seen") << true << 3 << true << 5 << 3;
    QTest::newRow("Stop in the first yield") << false << 1 << false << 5 << 1;
    QTest::newRow("Stop in the last pass is not seen") << false << 2 << true << 5 << 3;
}

void tst_checks::skipAndStop()
{
    QFETCH(bool, skip);
    QFETCH(int, atPump);
    QFETCH(bool, match);
    QFETCH(int, filesSearched);
    QFETCH(int, pumps);

    Fixture f;
    gReadMethod = codeMain::ReadBinary;
    f.win->txtKeyword->setText(u"needle"_s);
    f.win->btnSearch->setText(u"&Stop"_s);
    // Runs inside SearchAscii, so the locals captured by reference are still alive. The plain
    // atPump is the yield number from the row, and f.atPump is the hook.
    f.atPump = [&](int pump) {
        if (pump != atPump)
            return;
        // Skip is pressed with a real mouse click, which a disabled button would not take, so the
        // button must be enabled at that yield. Stop calls the handler directly.
        if (skip)
            QTest::mouseClick(f.win->btnSkip, Qt::LeftButton);
        else
            f.win->btnSearch_Click();
    };
    const QString path = f.write(u"file.bin"_s, placed(binary(20000), 19990, "needle"));
    f.win->SearchAscii(path);

    QCOMPARE(f.results(), match ? QStringList { path } : QStringList());
    QCOMPARE(gFilesSearched, filesSearched);
    QCOMPARE(f.host.pumps, pumps);
    // Skip concerns one file and leaves the run going. Stop ends the run even in the row where it
    // comes too late to break off this file.
    QCOMPARE(gSearching, skip);
    // Holds for the late Skip rows as well: the flag is cleared although it had no effect, so it
    // can't skip the next file.
    f.verifyAtRest();
    // Stop and Skip leave the pointer busy for the run to reset; a finished read resets it.
    QCOMPARE(MousePointer(f.win.get()), match ? host::kPointerDefault : host::kPointerBusy);
    if (!match) // straight back from the piece's percentage, never "(100%)"
        QVERIFY(!f.captions().contains(u"(100%)"_s));
}

void tst_checks::keywordChangedDuringRead_data()
{
    QTest::addColumn<int>("atPump");
    QTest::addColumn<QString>("newKeyword");
    QTest::addColumn<bool>("match");

    // The file holds "alpha" near its start and "omega" at its end.
    QTest::newRow("changed to a word seen before the change") << 1 << u"ALPHA"_s << true;
    QTest::newRow("changed to a word not in the file") << 1 << u"delta"_s << false;
    // The third yield is the last one, after the whole file is read. A change made there still
    // decides the result, so the keyword that counts is the one in the box when the read ends.
    QTest::newRow("changed after the rest") << 3 << u"alpha"_s << true;
    QTest::newRow("changed after the rest to a word not in the file") << 3 << u"zeta"_s << false;
    QTest::newRow("emptied") << 2 << QString() << false;
    // Yields are counted from 1, so 0 never comes and the keyword stays "omega".
    QTest::newRow("unchanged") << 0 << QString() << true;
}

void tst_checks::keywordChangedDuringRead()
{
    QFETCH(int, atPump);
    QFETCH(QString, newKeyword);
    QFETCH(bool, match);

    Fixture f;
    gReadMethod = codeMain::ReadBinary;
    f.win->txtKeyword->setText(u"omega"_s);
    f.atPump = [&](int pump) {
        if (pump == atPump)
            f.win->txtKeyword->setText(newKeyword);
    };
    // "alpha" lies wholly in the first piece, already read when the first yield comes. Finding it
    // after a change at that point needs the text read so far, not only the pieces still to come.
    const QString path
        = f.write(u"file.bin"_s, placed(placed(binary(20000), 10, "alpha"), 19995, "omega"));
    f.win->SearchAscii(path);
    QCOMPARE(f.results(), match ? QStringList { path } : QStringList());
    f.verifyAtRest();
}

// With the keyword emptied the pieces are read without a move back: 24575 bytes then take two
// pieces, where a keyword of three characters needs three.
void tst_checks::emptiedKeywordReadsWithoutOverlap()
{
    for (bool empty : { false, true }) {
        Fixture f;
        gReadMethod = codeMain::ReadBinary;
        f.win->txtKeyword->setText(u"abc"_s);
        f.atPump = [&](int pump) {
            if (empty && pump == 1)
                f.win->txtKeyword->setText(QString());
        };
        // One byte short of three whole pieces, 24576. Without a move back two pieces reach 16384
        // and 8191 bytes remain. With three bytes back each time the pieces end at 8192, 16381 and
        // 24570, so a third one fits and 5 bytes remain.
        const QString path = f.write(u"file.bin"_s, binary(24575));
        f.win->SearchAscii(path);
        QCOMPARE(f.results(), QStringList());
        if (empty) {
            QCOMPARE(f.captions(), (QStringList { u"(33%)"_s, u"(67%)"_s, u"(100%)"_s }));
        } else {
            QCOMPARE(f.captions(),
                     (QStringList { u"(33%)"_s, u"(67%)"_s, u"(100%)"_s, u"(100%)"_s }));
        }
    }
}

void tst_checks::longKeywordStillAdvances()
{
    // 9003 characters, more than a piece of 8192 bytes. Moving back by the whole keyword would
    // land before the start of the piece just read, and the loop would never get forward.
    const QString keyword = QString(9000, u'q') + u"end"_s;
    Fixture f;
    gReadMethod = codeMain::ReadBinary;
    f.win->txtKeyword->setText(keyword);
    int pumpsSeen = 0;
    f.atPump = [&](int pump) {
        pumpsSeen = pump;
        if (pump > 100) // a stalled loop: stop it so the test ends
            f.win->btnSearch_Click();
    };
    // The word fills offsets 30000 to 39002, so no single piece can hold it, and it is written in
    // capitals so that case must be ignored as well.
    const QString path
        = f.write(u"file.bin"_s, placed(binary(40000), 30000, keyword.toUpper().toLatin1()));
    f.win->SearchAscii(path);
    // 40000 bytes are just under five pieces. The limit of 100 leaves ample room for smaller steps
    // and still catches a read that stands still.
    QVERIFY(pumpsSeen <= 100);
    QCOMPARE(f.results(), QStringList { path });
    QCOMPARE(f.captions().last(), u"(100%)"_s);
}

void tst_checks::progressLabelOnlyRises()
{
    Fixture f;
    f.win->ShowFileProgress(8192, 20000);
    QCOMPARE(f.win->lCur->text(), u"(41%)"_s);
    // 4000 of 20000 would be 20 percent, less than the 41 shown, so the label must keep its value.
    f.win->ShowFileProgress(4000, 20000);
    QCOMPARE(f.win->lCur->text(), u"(41%)"_s);
    // 3 and 4 times 2 to the power of 31 do not fit in 32 bits. The casts come before the shifts
    // so that the test itself does not overflow, and the expected 75 percent needs 64-bit
    // arithmetic in the label too.
    f.win->ShowFileProgress(std::int64_t(3) << 31, std::int64_t(4) << 31);
    QCOMPARE(f.win->lCur->text(), u"(75%)"_s);
}

QTEST_MAIN(tst_checks)
#include "tst_checks.moc"

// SPDX-License-Identifier: MIT
// Where a file holds the keyword: its lines read again as the search reads it, with no window.
#include "core/check/FileCheck.h"
#include "core/lines/MatchingLines.h"
#include "core/match/Places.h"
#include "platform/FileAccess.h"
#include "tests/support/Encoders.h"
#include "tests/support/FaultyFiles.h"
#include "tests/support/HookedFiles.h"
#include "tests/support/InsideFixtures.h"
#include "tests/support/MatchFlags.h"
#include "tests/support/NumberedFiles.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/Reference.h"

#include <QChar>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace Qt::StringLiterals;
using core::LinesLimits;
using core::MatchingLines;
using testsupport::utf16;

namespace {

// A row as "number:text" (the byte offset, "@N:", for a binary file), the keyword's marks in
// brackets.
QString shown(const core::MatchingLine &row, bool binary)
{
    // Brackets go in from the last mark to the first, and the closing one before the opening one,
    // so that an insertion never shifts a position still to be used. For "three main MAIN" the
    // marks at 6 and 11 are handled as 11 first, then 6. Marks must therefore come sorted and
    // apart.
    QString text = row.text;
    for (auto mark = row.marks.crbegin(); mark != row.marks.crend(); ++mark) {
        text.insert(mark->start + mark->length, u']');
        text.insert(mark->start, u'[');
    }
    // The number depends on the kind of result: a binary row is told by its byte offset, as
    // "@13:", a text row by its line number, as "2:".
    return (binary ? u"@"_s % QString::number(row.offset) : QString::number(row.line)) % u':'
        % text;
}

// The binary flag belongs to the whole result, so every row of one result is written in the same
// style.
QStringList shownRows(const MatchingLines &found)
{
    QStringList rows;
    for (const core::MatchingLine &row : found.rows)
        rows.append(shown(row, found.binary));
    return rows;
}

// Rows read inside a file, each as "where|number:text".
QStringList shownInside(const MatchingLines &found)
{
    QStringList rows;
    // Rows from inside are numbered by line, so the binary style is switched off here. Where the
    // text is the file's own, as in a plain gz, the place is empty and the row begins with the
    // bar: "|2:the [Quarterly] figures".
    for (const core::MatchingLine &row : found.rows)
        rows.append(row.where % u'|' % shown(row, false));
    return rows;
}

// Keeps the order in which the troubles were reported and drops all but their kind, so that tests
// can compare with a short list.
QList<readers::Trouble::Kind> troubleKinds(const MatchingLines &found)
{
    QList<readers::Trouble::Kind> kinds;
    for (const readers::Trouble &trouble : found.troubles)
        kinds.append(trouble.kind);
    return kinds;
}

using Files = NumberedFiles;

// Runs the search for lines on the calling thread, on real files. The file access lives in this
// function and outlasts the call that borrows it.
MatchingLines linesOf(const QByteArray &path, const QString &keyword, LinesLimits limits = {},
                      textmatch::MatchOptions options = {})
{
    const std::unique_ptr<host::FileAccess> files = host::localFiles();
    return core::findMatchingLines(*files, path, core::Keyword(keyword, options), limits);
}

// What the search says of the file: the text check, and the Binary method for a binary file.
bool searchFinds(const QByteArray &path, const QString &keyword,
                 textmatch::MatchOptions options = {})
{
    // The sink gets the same keyword and options as the line finder, before the check starts.
    // Tests compare this answer with the number of matches, so both sides must be given equal
    // options.
    RecordingSink sink;
    sink.setKeyword(keyword, options);
    core::FileCheck(host::localFiles()).searchText(path, core::ReadMethod::Binary, sink);
    return !sink.matches.isEmpty();
}

// The size is passed along because the bytes may hold NULs: a string built from the pointer alone
// would end at the first one.
std::string asString(const QByteArray &bytes)
{
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// The numbers of the lines that hold the keyword, by the reference rule.
QList<std::int64_t> referenceLines(const QByteArray &text, const QString &keyword)
{
    QList<std::int64_t> numbers;
    // Splitting at LF leaves the CR of a CR LF end in the line, which does no harm as no tested
    // keyword holds a CR. A text ending in LF gives one more, empty line, which cannot hold a
    // keyword.
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (testsupport::referenceContains(asString(lines[i]), keyword.toStdString()))
            numbers.append(i + 1);
    return numbers;
}

// The keyword's matches, by the reference rule: leftmost first, none overlapping.
QList<textmatch::Place> referencePlaces(std::string_view text, std::string_view keyword)
{
    // Folds one character for comparison. Values from kRawByte up stand for bytes outside UTF-8
    // and stay as they are, so they equal only themselves. U+0130 is mapped to a plain i here
    // explicitly.
    const auto lower = [](std::uint32_t c) -> std::uint32_t {
        if (c >= testsupport::kRawByte)
            return c;
        return c == 0x130 ? U'i' : QChar::toLower(char32_t(c));
    };
    std::vector<std::uint32_t> want;
    for (std::uint32_t c : testsupport::utf8Places(keyword))
        want.push_back(lower(c));
    // The byte offset of each character.
    std::vector<std::uint32_t> chars;
    // Characters are compared, but places are told in bytes, so each character's byte offset is
    // kept beside it. The offsets come from the original character, not the folded one: the Kelvin
    // sign counts 3 bytes although it folds to a one-byte k.
    std::vector<std::int64_t> offsets;
    std::int64_t at = 0;
    for (std::uint32_t c : testsupport::utf8Places(text)) {
        chars.push_back(lower(c));
        offsets.push_back(at);
        if (c >= testsupport::kRawByte) {
            at += 1;
        } else {
            // The character is encoded again only to learn its length in the text, as é takes 2
            // bytes. A byte outside UTF-8 has no such encoding and counts 1 above.
            std::string bytes;
            testsupport::appendUtf8(bytes, c);
            at += std::int64_t(bytes.size());
        }
    }
    // One offset more than there are characters, so that a match ending at the end of the text can
    // look up its end.
    offsets.push_back(at);
    QList<textmatch::Place> places;
    // An empty keyword has to leave here: it would equal at each position and advance by nothing,
    // and the loop below would never end.
    if (want.empty())
        return places;
    // Written as a sum because the sizes are unsigned: subtracting the keyword's length from that
    // of a shorter text would wrap to a huge number.
    for (std::size_t i = 0; i + want.size() <= chars.size();) {
        if (std::equal(want.begin(), want.end(), chars.begin() + std::ptrdiff_t(i))) {
            // After a match the scan goes on behind it, which keeps places from overlapping. With
            // "aaaaa" and "aa" the places are 0 to 2 and 2 to 4; the last a is alone, as 4 + 2 is
            // past 5.
            places.append({ offsets[i], offsets[i + want.size()] });
            i += want.size();
        } else {
            ++i;
        }
    }
    return places;
}

// What the job found, once it is done; none after a minute.
std::optional<MatchingLines> waitFor(core::MatchingLinesJob &job)
{
    // Polls the job, as its result is fetched by take(). The result is asked for before the clock
    // is looked at, so a job that is done is still taken when the minute has just run out.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (std::optional<MatchingLines> found = job.take())
            return found;
        if (waited.elapsed() > 60000)
            return std::nullopt;
        QThread::msleep(2);
    }
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot of the same name
// ending in _data, so the two names must stay paired. Most tests write a file, read its lines and
// compare them with rows written out by hand; two compare random input with the reference rule
// instead.
class tst_matchinglines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void places_data();
    void places();
    void placesAgainstReference();
    void lines_data();
    void lines();
    void linesAgainstReference();
    void linesWithOptions_data();
    void linesWithOptions();
    void placesAcrossStretchesAndReads_data();
    void placesAcrossStretchesAndReads();
    void longLines_data();
    void longLines();
    void atMostTheFirstRowsAreKept();
    void limitsOfBytesAndTime();
    void readFailureIsReported_data();
    void readFailureIsReported();
    void jobReadsOnAThreadOfItsOwn();
    void jobStopsWhenDestroyed();
    void lookInside_data();
    void lookInside();
    void plainFilesAndTheOptionOff();
    void troublesInsideAreKept_data();
    void troublesInsideAreKept();
    void limitsInside();
};

// Offsets are in bytes, the end being one past the match, and the pairs are written flat in one
// list.
void tst_matchinglines::places_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QList<int>>("expected"); // start, end, start, end, ...

    QTest::newRow("case ignored") << "Main main MAIN"_ba << u"main"_s
                                  << QList<int> { 0, 4, 5, 9, 10, 14 };
    QTest::newRow("none overlapping") << "aaaaa"_ba << u"aa"_s << QList<int> { 0, 2, 2, 4 };
    // The second a breaks the match begun at the first one but starts one itself, so a matcher
    // that skipped it after the failure would miss the place at 1.
    QTest::newRow("after a false start") << "aab aab"_ba << u"ab"_s << QList<int> { 1, 3, 5, 7 };
    // É and é take 2 bytes each: l and the apostrophe fill 0 and 1, so ÉTÉ runs from 2 to 7 and
    // été from 8 to 13.
    QTest::newRow("letters outside ASCII")
        << "l'ÉTÉ été"_ba << u"été"_s << QList<int> { 2, 7, 8, 13 };
    // The sign takes 3 bytes, so this match is 5 bytes long for a keyword of 3. The literal is in
    // two parts because the e of "ey" is a hex digit and would be read as part of the escape.
    QTest::newRow("the Kelvin sign is a k") << "\xE2\x84\xAA"
                                               "ey key"_ba
                                            << u"key"_s << QList<int> { 0, 5, 6, 9 };
    // The stray byte stands between x and y and is not skipped, so only the second xy, at 4 to 6,
    // counts.
    QTest::newRow("a byte outside UTF-8 is no letter")
        << "x\xE9y xy"_ba << u"xy"_s << QList<int> { 4, 6 };
    QTest::newRow("empty keyword: nowhere") << "abc"_ba << QString() << QList<int> {};
}

void tst_matchinglines::places()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, keyword);
    QFETCH(QList<int>, expected);
    // Fed whole, and a byte at a time: pieces cut characters and matches.
    for (const qsizetype piece : { text.size(), qsizetype(1) }) {
        // A new matcher for each way of feeding, since it carries its state from one piece to the
        // next. Its places count from the start of the whole text, not of the piece, which is why
        // both ways must give the same list.
        textmatch::KeywordPlaces places(keyword.toStdString());
        std::vector<textmatch::Place> found;
        for (qsizetype at = 0; at < text.size(); at += piece)
            places.feed(text.constData() + at, std::size_t(std::min(piece, text.size() - at)),
                        false, found);
        // The call with no bytes and the flag set tells the matcher that the text is over. Results
        // are compared only after it.
        places.feed(nullptr, 0, true, found);
        QList<int> got;
        for (const textmatch::Place &place : found)
            got << int(place.start) << int(place.end);
        QCOMPARE(got, expected);
    }
}

// Random texts of letters that fold into each other, line ends and bytes outside UTF-8, fed in
// random pieces.
void tst_matchinglines::placesAgainstReference()
{
    // The order matters: keywords are drawn from the first nine atoms only, so line ends, spaces,
    // İ and the emoji occur in texts but not in keywords. A new atom for keywords must go among
    // the first nine and the count below must follow.
    static const std::vector<std::string> atoms
        = { "a",    "A", "b",        "k",  "K", "\xE2\x84\xAA",    "\xC3\xA9", "\xC3\x89", "\xE9",
            "\xC3", "i", "\xC4\xB0", "\n", " ", "\xF0\x9F\x98\x80" };
    // A fixed seed, and the remainder of the raw numbers instead of a library distribution, give
    // the same cases on each run, so that a failure can be repeated.
    std::mt19937 random(25);
    for (int round = 0; round < 3000; ++round) {
        std::string text, keyword;
        // Between 0 and 39 atoms, so that empty texts are tried too; the keyword below has 1 to 3.
        for (int i = int(random() % 40); i > 0; --i)
            text += atoms[random() % atoms.size()];
        for (int i = 1 + int(random() % 3); i > 0; --i)
            keyword += atoms[random() % 9];
        // A keyword typed in the window is text: valid UTF-8.
        const QString typed = QString::fromUtf8(keyword.data(), qsizetype(keyword.size()));
        // A lone E9 byte turns into U+FFFD on the way through QString. Both the matcher and the
        // reference get this changed keyword, and no text holds those three bytes, so such a round
        // expects no match.
        keyword = typed.toStdString();
        textmatch::KeywordPlaces places(keyword);
        std::vector<textmatch::Place> found;
        for (std::size_t at = 0; at < text.size();) {
            // Pieces of 1 to 7 bytes, never past the end: short enough to cut the 4-byte emoji and
            // most keywords at varying points.
            const std::size_t n = std::min<std::size_t>(1 + random() % 7, text.size() - at);
            places.feed(text.data() + at, n, false, found);
            at += n;
        }
        places.feed(nullptr, 0, true, found);
        const QList<textmatch::Place> expected = referencePlaces(text, keyword);
        // The text is printed as hex since it may hold line ends and bytes that are not UTF-8,
        // which a message would not show faithfully.
        if (QList<textmatch::Place>(found.begin(), found.end()) != expected)
            QFAIL(qPrintable(u"text "_s % QString::fromUtf8(QByteArray::fromStdString(text).toHex())
                             % u" keyword "_s % typed));
        // A second check by another reference function: it knows only whether the keyword occurs,
        // and so also guards the reference that lists places.
        QCOMPARE(!found.empty(), testsupport::referenceContains(text, keyword));
    }
}

// A text row gives the line number, a binary one the offset after "@". The rows expected to be
// binary all hold the byte 0x1A; other control characters, such as 0x01 and 0x7F, leave a file
// text.
void tst_matchinglines::lines_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("binary");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("matches");

    QTest::newRow("UTF-8, letter case ignored")
        << "one\nMain two\nthree main MAIN\n"_ba << u"main"_s << false
        << QStringList { u"2:[Main] two"_s, u"3:three [main] [MAIN]"_s } << 3;
    // The CR belongs to the line end and not to the text of the row, or the first row would end in
    // a picture of it.
    QTest::newRow("CR LF line ends") << "a main\r\nb\r\nmain c\r\n"_ba << u"main"_s << false
                                     << QStringList { u"1:a [main]"_s, u"3:[main] c"_s } << 2;
    QTest::newRow("last line without its end")
        << "x\nthe main"_ba << u"main"_s << false << QStringList { u"2:the [main]"_s } << 1;
    QTest::newRow("UTF-8 mark, not shown")
        << "\xEF\xBB\xBFmain\nno\n"_ba << u"main"_s << false << QStringList { u"1:[main]"_s } << 1;
    QTest::newRow("letters outside ASCII") << "ÉTÉ\nrien\nl'été\n"_ba << u"été"_s << false
                                           << QStringList { u"1:[ÉTÉ]"_s, u"3:l'[été]"_s } << 2;
    QTest::newRow("UTF-16 LE") << utf16(u"first\nthe Main line\nno\n"_s, true) << u"main"_s << false
                               << QStringList { u"2:the [Main] line"_s } << 1;
    // Marks count UTF-16 units of the shown text: the emoji is a surrogate pair, so main starts at
    // 3, not at 2. The brackets would land inside the word if marks counted characters.
    QTest::newRow("UTF-16 BE, beyond the first plane")
        << utf16(u"x\n\U0001F600 main \U0001F600\n"_s, false) << u"MAIN"_s << false
        << QStringList { u"2:\U0001F600 [main] \U0001F600"_s } << 1;
    QTest::newRow("UTF-16 LE, a lone surrogate")
        << utf16(u"a"_s + QChar(0xD800) + u" main"_s, true) << u"main"_s << false
        << QStringList { u"1:a\uFFFD [main]"_s } << 1;
    // FF FE announces UTF-16, yet the keyword stands there in single bytes. The row is then read
    // from the bytes, and the mark itself is not shown.
    QTest::newRow("a UTF-16 mark before bytes: the bytes hold it")
        << "\xFF\xFExx main xx\nzz\n"_ba << u"main"_s << false
        << QStringList { u"1:xx [main] xx"_s } << 1;
    QTest::newRow("bytes outside UTF-8 as a replacement")
        << "caf\xE9 main\n"_ba << u"main"_s << false << QStringList { u"1:caf\uFFFD [main]"_s }
        << 1;
    // The pictures take one character each, so the marks still fit the shown text. The tab is left
    // as it is.
    QTest::newRow("control characters as their pictures")
        << "a\x01main\tb\x7F\n"_ba << u"main"_s << false
        << QStringList { u"1:a\u2401[main]\tb\u2421"_s } << 1;
    QTest::newRow("direction marks do not turn the line")
        << "abc\u202Emain\n"_ba << u"main"_s << false << QStringList { u"1:abc\uFFFD[main]"_s }
        << 1;
    // The offset counts from the start of the file: head takes 0 to 3, the control byte and two
    // NULs 4 to 6, "part: " 7 to 12, so main is at 13. Bytes that cannot be shown become dots.
    QTest::newRow("Binary method: end-of-file mark, byte offsets")
        << "head\x1a\x00\x00part: main\x00tail"_ba << u"main"_s << true
        << QStringList { u"@13:head...part: [main].tail"_s } << 1;
    // A binary file gives a row for each match, not for each line. Both matches lie close
    // together, so each row shows the same surroundings with both marked, and only the offsets, 1
    // and 10, differ.
    QTest::newRow("Binary method: NULs are spaces")
        << "\x1a"
           "find\x00me, find me"_ba
        << u"find me"_s << true
        << QStringList { u"@1:.[find.me], [find me]"_s, u"@10:.[find.me], [find me]"_s } << 2;
    QTest::newRow("Binary method: line ends are no lines")
        << "\x1a"
           "ab\nmain\nMAIN"_ba
        << u"main"_s << true << QStringList { u"@4:.ab.[main].[MAIN]"_s, u"@9:.ab.[main].[MAIN]"_s }
        << 2;
    // The offset is that of the bytes on disk, not of the decoded text: 2 for the mark, 4 for ab
    // and 2 for the control character make 8.
    QTest::newRow("Binary method, UTF-16: offsets in the file")
        << utf16(u"ab\x1amain"_s, true) << u"main"_s << true << QStringList { u"@8:ab.[main]"_s }
        << 1;
    // The match is counted though it can give no row, so there is 1 match, no line, and 1 match
    // told as lying across lines.
    QTest::newRow("a keyword with a line break is in no line")
        << "a main\nword\nmain\nx\n"_ba << u"main\nword"_s << false << QStringList {} << 1;
    // A binary file has no lines, so here the same kind of keyword does get a row, its line break
    // shown as a dot.
    QTest::newRow("Binary method: a keyword with a line break")
        << "\x1a"
           "main\nword"_ba
        << u"main\nword"_s << true << QStringList { u"@1:.[main.word]"_s } << 1;
    QTest::newRow("no longer in the file")
        << "nothing here\n"_ba << u"main"_s << false << QStringList {} << 0;
    QTest::newRow("empty file") << QByteArray() << u"main"_s << false << QStringList {} << 0;
}

void tst_matchinglines::lines()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, keyword);
    QFETCH(bool, binary);
    QFETCH(QStringList, rows);
    QFETCH(int, matches);
    Files files;
    const QByteArray path = files.write(contents);
    const MatchingLines found = linesOf(path, keyword);
    QCOMPARE(found.problem, host::FileProblem::None);
    QCOMPARE(found.binary, binary);
    QCOMPARE(shownRows(found), rows);
    QCOMPARE(found.matches, matches);
    // Binary files count one line for each match. For text the count equals the rows only because
    // these files stay far below the limit of rows; with more rows than the limit it is larger.
    QCOMPARE(found.lines, binary ? matches : rows.size());
    QCOMPARE(found.acrossLines, !binary && keyword.contains(u'\n') ? matches : 0);
    QVERIFY(found.whole);
    // The matches come from the search's own rule: a file has some exactly when it is found.
    QCOMPARE(found.matches > 0, searchFinds(path, keyword));
}

void tst_matchinglines::linesWithOptions_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("matches");

    // The word inside domain and the one that begins mainly are neither counted nor marked, even
    // in a line that is shown for another match.
    QTest::newRow("whole words") << "main\ndomain\nthe main, mainly\n"_ba << u"main"_s << u"w"_s
                                 << QStringList { u"1:[main]"_s, u"3:the [main], mainly"_s } << 2;
    QTest::newRow("case matched") << "Main\nmain\n"_ba << u"main"_s << u"s"_s
                                  << QStringList { u"2:[main]"_s } << 1;
    QTest::newRow("regular expression") << "a1 b22\nnone\nc333\n"_ba << u"[a-z][0-9]+"_s << u"E"_s
                                        << QStringList { u"1:[a1] [b22]"_s, u"3:[c333]"_s } << 3;
    // The classes of the expression know letters outside ASCII: \w+ takes in the É and é of a
    // UTF-16 text.
    QTest::newRow("regular expression, UTF-16")
        << testsupport::utf16(u"x\nÉté 42\n"_s, true) << uR"(\w+\s\d+)"_s << u"E"_s
        << QStringList { u"2:[Été 42]"_s } << 1;
    // The NUL is read as a space, so \s matches it, and shown as a dot. The match starts at offset
    // 2, behind the control byte and the a. The literal is split because a and c are hex digits.
    QTest::newRow("regular expression, Binary method: NULs are spaces")
        << "\x1a"
           "ab\x00"
           "cd"_ba
        << uR"(b\sc)"_s << u"E"_s << QStringList { u"@2:.a[b.c]d"_s } << 1;
    // The line is longer than a stretch of 4 KiB. Of it 300 characters are shown: 60 before the
    // match (59 x and the space), the 4 of main, and 236 after it (the space and 235 y).
    QString longLine = QString(3000, u'x') + u" main "_s + QString(3000, u'y');
    QTest::newRow("whole words in a long line")
        << (longLine + u"\nmain\n"_s).toUtf8() << u"main"_s << u"w"_s
        << QStringList { u"1:\u2026"_s + QString(59, u'x') + u" [main] "_s + QString(235, u'y')
                             + u"\u2026"_s,
                         u"2:[main]"_s }
        << 2;
}

// The lines and marks of the other options, as the search finds them.
void tst_matchinglines::linesWithOptions()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, keyword);
    QFETCH(QString, flags);
    QFETCH(QStringList, rows);
    QFETCH(int, matches);
    Files files;
    const QByteArray path = files.write(contents);
    const textmatch::MatchOptions options = testsupport::matchFlags(flags);
    const MatchingLines found = linesOf(path, keyword, {}, options);
    QCOMPARE(found.problem, host::FileProblem::None);
    QCOMPARE(shownRows(found), rows);
    QCOMPARE(found.matches, matches);
    QCOMPARE(found.matches > 0, searchFinds(path, keyword, options));
}

// Random files of lines, also large ones whose matches lie far apart: the numbers of the lines
// found are those the reference finds line by line.
void tst_matchinglines::linesAgainstReference()
{
    // Pieces that only make the keyword together, such as ma followed by in, and a lone E9 byte
    // next to the UTF-8 é, make matches and near misses at random.
    static const std::vector<QByteArray> atoms
        = { "x", "main", "MaIn", "ma", "in", "\n", "\r\n", "\xC3\xA9", "\xE9", " ", "\t" };
    std::mt19937 random(2525);
    Files files;
    for (int round = 0; round < 60; ++round) {
        QByteArray text;
        // Fifty small files, which may be empty, then ten large ones of up to 200000 atoms.
        const int parts = round < 50 ? int(random() % 300) : 200000;
        for (int i = 0; i < parts; ++i) {
            const QByteArray &atom = atoms[random() % atoms.size()];
            // In the large files the keyword is rare.
            if (round >= 50 && atom.size() == 4 && random() % 500 != 0)
                continue;
            text += atom;
        }
        const QString keyword = round % 3 == 0 ? u"main"_s : round % 3 == 1 ? u"in"_s : u"é"_s;
        LinesLimits every;
        // The default limit of rows would cut the list of numbers short, and it could not be
        // compared with the full list of the reference.
        every.rows = 1 << 30;
        const MatchingLines found = linesOf(files.write(text), keyword, every);
        QList<std::int64_t> numbers;
        for (const core::MatchingLine &row : found.rows)
            numbers.append(row.line);
        QCOMPARE(numbers, referenceLines(text, keyword));
        QCOMPARE(found.lines, std::int64_t(numbers.size()));
        // The reference runs over the whole text at once here. That equals the sum over the lines
        // because none of the three keywords holds a line break.
        QCOMPARE(found.matches,
                 std::int64_t(referencePlaces(asString(text), keyword.toStdString()).size()));
    }
}

// The matcher looks at stretches of 4 KiB, the file is read 1 MiB at a time: a match across
// either boundary, or right at one, is found and numbered.
void tst_matchinglines::placesAcrossStretchesAndReads_data()
{
    QTest::addColumn<qsizetype>("at");
    // Each boundary is tried with five shifts: at -4 the match ends right before it, at -2 and -1
    // it is cut by it, at 0 it starts on it and at 1 just behind it. For 4096 and -2, MA lies at
    // 4094 and IN at 4096.
    for (const qsizetype boundary : { qsizetype(4096), qsizetype(1 << 20), qsizetype(5 * 4096) })
        for (const int shift : { -4, -2, -1, 0, 1 })
            QTest::newRow(qPrintable(QString::number(boundary) % u" "_s % QString::number(shift)))
                << boundary + shift;
}

void tst_matchinglines::placesAcrossStretchesAndReads()
{
    QFETCH(qsizetype, at);
    QByteArray text(2 << 20, 'x');
    for (qsizetype i = 99; i < text.size(); i += 100)
        text[i] = '\n';
    // Same length out and in, so all later offsets stay. At 4096 the word covers the line end at
    // 4099 and joins two lines; the result is still shorter than what a row can show.
    text.replace(at, 4, "MAIN");
    text[at - 1] = ' ';
    Files files;
    const MatchingLines found = linesOf(files.write(text), u"main"_s);
    QCOMPARE(found.rows.size(), std::size_t(1));
    QCOMPARE(found.rows[0].line, std::int64_t(text.left(at).count('\n') + 1));
    QCOMPARE(found.matches, 1);
    QCOMPARE(found.rows[0].marks.size(), 1);
    const core::TextSpan mark = found.rows[0].marks[0];
    QCOMPARE(found.rows[0].text.mid(mark.start, mark.length), u"MAIN"_s);
}

void tst_matchinglines::longLines_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("row");

    const QByteArray x60(60, 'x');
    // 296 letters and the 4 of main make exactly 300, the longest line that is not cut.
    QTest::newRow("a line that fits, whole")
        << QByteArray(296, 'a') + "main" << QString(296, u'a') + u"[main]"_s;
    QTest::newRow("cut after, where the match is near the start")
        << "main" + QByteArray(1000, 'y') << u"[main]"_s + QString(296, u'y') + u'\u2026';
    QTest::newRow("cut around the match")
        << QByteArray(1000, 'x') + "main" + QByteArray(1000, 'y')
        << u'\u2026' + QString(60, u'x') + u"[main]"_s + QString(236, u'y') + u'\u2026';
    // With nothing after the match the row is just shorter: the room left over is not given to the
    // text before it.
    QTest::newRow("cut before, where the match ends the line")
        << QByteArray(1000, 'x') + "main\nnext" << u'\u2026' + QString(60, u'x') + u"[main]"_s;
    // The second match uses up some of the room after the first: 60 + 12 + 228 characters make
    // 300.
    QTest::newRow("a second match in what is shown")
        << QByteArray(1000, 'x') + "main xx MAIN" + QByteArray(1000, 'y')
        << u'\u2026' + QString(60, u'x') + u"[main] xx [MAIN]"_s + QString(228, u'y') + u'\u2026';
    // The 236 é shown are 472 bytes, so a limit counted in bytes would stop much earlier.
    QTest::newRow("characters, not bytes")
        << QByteArray(500, 'x') + "main" + QByteArray("\xC3\xA9").repeated(400)
        << u'\u2026' + QString(60, u'x') + u"[main]"_s + QString(236, u'\u00E9') + u'\u2026';
    QTest::newRow("a line of 100 MiB in spirit: 3 MiB, one match at its end")
        << QByteArray(3 << 20, 'z') + "main" << u'\u2026' + QString(60, u'z') + u"[main]"_s;
}

void tst_matchinglines::longLines()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, row);
    Files files;
    const MatchingLines found = linesOf(files.write(contents), u"main"_s);
    QCOMPARE(shownRows(found), QStringList { u"1:"_s + row });
    // Lines are counted, not matches: the case with two matches in its line gives 1 as well.
    QCOMPARE(found.lines, 1);
}

void tst_matchinglines::atMostTheFirstRowsAreKept()
{
    QByteArray text;
    for (int i = 1; i <= 12345; ++i)
        text += "line " + QByteArray::number(i) + (i % 2 ? " main main\n" : " nothing\n");
    Files files;
    LinesLimits limits;
    limits.rows = 5000;
    const MatchingLines found = linesOf(files.write(text), u"main"_s, limits);
    QCOMPARE(found.rows.size(), std::size_t(5000));
    QCOMPARE(found.rows.front().line, 1);
    QCOMPARE(found.rows.back().line, 9999);
    QCOMPARE(found.lines, 6173);
    QCOMPARE(found.matches, 2 * 6173);
    // Dropping rows beyond the limit does not make the result a part: the file was still read to
    // its end, and lines and matches are counted in full.
    QVERIFY(found.whole);
}

void tst_matchinglines::limitsOfBytesAndTime()
{
    QByteArray text = "main first\n" + QByteArray(3 << 20, 'x') + "\nmain late\n";
    Files files;
    const QByteArray path = files.write(text);

    LinesLimits firstMiB;
    firstMiB.rows = 1;
    // The first MiB ends inside the long line of x, so the late match is never read. Its absence
    // must show as a result that is not whole, not as a match count to rely on.
    firstMiB.bytes = 1 << 20;
    MatchingLines found = linesOf(path, u"main"_s, firstMiB);
    QCOMPARE(shownRows(found), QStringList { u"1:[main] first"_s });
    QCOMPARE(found.matches, 1);
    QVERIFY(!found.whole);

    LinesLimits past;
    // A deadline already in the past must end the work before any row is made, even though the
    // first line has a match.
    past.deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    found = linesOf(path, u"main"_s, past);
    QVERIFY(found.rows.empty());
    QVERIFY(!found.whole);
}

void tst_matchinglines::readFailureIsReported_data()
{
    QTest::addColumn<std::int64_t>("failFrom");
    QTest::newRow("at the first byte") << std::int64_t(0);
    // The file is a little over 3 MiB and is read 1 MiB at a time, so the match in the first line
    // has been read well before the failure at 2 MiB.
    QTest::newRow("after a match") << std::int64_t(2 << 20);
}

void tst_matchinglines::readFailureIsReported()
{
    QFETCH(std::int64_t, failFrom);
    Files files;
    const QByteArray path = files.write("main\n" + QByteArray(3 << 20, 'x'));
    FaultyFiles::Faults faults;
    faults.failFrom = failFrom;
    FaultyFiles faulty(faults);
    const MatchingLines found = core::findMatchingLines(faulty, path, core::Keyword(u"main"_s));
    QCOMPARE(found.problem, host::FileProblem::DeviceError);
    // A failed read gives no rows at all, not even the match read before it, so the problem stands
    // alone.
    QVERIFY(found.rows.empty());

    const MatchingLines missing = linesOf(path + ".gone", u"main"_s);
    QCOMPARE(missing.problem, host::FileProblem::NotFound);
}

void tst_matchinglines::jobReadsOnAThreadOfItsOwn()
{
    Files files;
    const QByteArray path = files.write("a\nb main\n");
    core::MatchingLinesJob job(host::localFiles(), path, core::Keyword(u"main"_s));
    const std::optional<MatchingLines> found = waitFor(job);
    QVERIFY(found);
    QCOMPARE(shownRows(*found), QStringList { u"2:b [main]"_s });
    // The result is handed out once; asking again gives nothing.
    QVERIFY(!job.take());
}

void tst_matchinglines::jobStopsWhenDestroyed()
{
    Files files;
    QByteArray text;
    // Each line is 50 bytes, so the file has 10 million bytes and takes about ten reads of 1 MiB:
    // enough to tell a job that stopped early from one that ran through.
    for (int i = 0; i < 200000; ++i)
        text += "main main main main main main main main main main\n";
    const QByteArray path = files.write(text);
    // Atomic because the job's thread counts while the test's thread looks. It is declared before
    // the jobs, as their hooks refer to it.
    std::atomic<int> reads { 0 };
    // Each read takes a few milliseconds, and is counted.
    const auto slowFiles = [&reads] {
        return std::make_unique<HookedFiles>(
            HookedFiles::Hooks { {}, [&reads](const QByteArray &, qint64) {
                                    ++reads;
                                    QThread::msleep(2);
                                } });
    };
    std::optional<MatchingLines> all;
    {
        // The full run sets the measure: its reads are what a stopped job is compared with. The
        // block ends the job before the counter is read.
        core::MatchingLinesJob job(slowFiles(), path, core::Keyword(u"main"_s));
        all = waitFor(job);
    }
    QVERIFY(all && all->whole);
    // Reads the count and sets it back to zero in one step, ready for the jobs below.
    const int whole = reads.exchange(0);
    QVERIFY(whole >= 8);
    for (int i = 0; i < 4; ++i) {
        // Destroyed at once or a little later: it stops, reads no further, and what it found is
        // not taken.
        {
            core::MatchingLinesJob job(slowFiles(), path, core::Keyword(u"main"_s));
            if (i % 2)
                QThread::msleep(5);
        }
        // The count is taken after the destructor has returned. With 10 reads for the whole file,
        // fewer than 5 may have happened; in 5 ms of reads that take at least 2 ms each, only a
        // few can start.
        const int before = reads.exchange(0);
        QVERIFY2(before < whole / 2, qPrintable(u"%1 of %2 reads"_s.arg(before).arg(whole)));
        QThread::msleep(10);
        // Zero after a pause means that no thread of the destroyed job is still reading. A
        // destructor that only asked it to stop, without waiting, could let one more read through.
        QCOMPARE(reads.load(), 0);
    }
}

void tst_matchinglines::lookInside_data()
{
    using namespace insidefixtures;
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QStringList>("rows");

    // The keyword's halves stand earlier in other words, so that no compressor keeps it whole.
    const QByteArray text
        = "Quarrel butterly\nthe Quarterly figures\nlast line of a few more words\n";
    // For texts that are the file's own there is no place to name, so nothing stands before the
    // bar.
    const QStringList second { u"|2:the [Quarterly] figures"_s };
    // Builds the single expected row of a text with a name, place first, in the form shownInside
    // writes.
    const auto in = [](const QString &where, const QString &row) {
        return QStringList { where % u'|' % row };
    };
    QTest::newRow("zip member") << zipOf(
        { { "readme.txt", "nothing here" }, { "logs/2026-12.txt", text } })
                                << u"quarterly"_s << QString()
                                << in(u"logs/2026-12.txt"_s, u"2:the [Quarterly] figures"_s);
    QTest::newRow("tar.xz member")
        << tarOf({ { "src/a.c", text } }, { ARCHIVE_FILTER_XZ }) << u"quarterly"_s << QString()
        << in(u"src/a.c"_s, u"2:the [Quarterly] figures"_s);
    QTest::newRow("gz: the file's own text")
        << compressed(ARCHIVE_FILTER_GZIP, text) << u"quarterly"_s << QString() << second;
    // Names of nested archives are joined with a slash. The gzip layer around the tar adds no step
    // of its own to the path.
    QTest::newRow("tar.gz in a zip")
        << zipOf({ { "inner.tar.gz", tarOf({ { "logs/a.txt", text } }, { ARCHIVE_FILTER_GZIP }) } })
        << u"quarterly"_s << QString()
        << in(u"inner.tar.gz/logs/a.txt"_s, u"2:the [Quarterly] figures"_s);
    QTest::newRow("7z member") << written(ARCHIVE_FORMAT_7ZIP, {}, { { "notes/plan.txt", text } })
                               << u"quarterly"_s << QString()
                               << in(u"notes/plan.txt"_s, u"2:the [Quarterly] figures"_s);
    QTest::newRow("docx: the keyword across two runs")
        << docx() << u"quarterly"_s << QString()
        << QStringList { u"|2:the [Quarterly]\tfigures"_s };
    QTest::newRow("docx footnotes")
        << docx() << u"appendix"_s << QString() << in(u"footnotes"_s, u"1:see [Appendix] Nine"_s);
    // The cells of a sheet's row make one line, parted by tabs, and the place names the sheet.
    QTest::newRow("xlsx sheet") << xlsx() << u"quarterly"_s << QString()
                                << in(u"sheet Budget"_s, u"2:2024\t[Quarterly] total\tinline"_s);
    QTest::newRow("pptx slide") << pptx() << u"quarterly"_s << QString()
                                << in(u"slide 2"_s, u"1:the [Quarterly] outlook"_s);
    QTest::newRow("odt") << odt() << u"quarterly"_s << QString()
                         << QStringList { u"|2:the [Quarterly]  figures\tend"_s };
    QTest::newRow("ods sheet") << ods() << u"quarterly"_s << QString()
                               << in(u"sheet Costs"_s, u"1:[Quarterly] \t12 \t"_s);
    QTest::newRow("epub: its pages as they stand")
        << epub() << u"quarterly"_s << QString()
        << in(u"OEBPS/chapter1.xhtml"_s, u"2:<p>the [Quarterly] figures</p>"_s);
    QTest::newRow("PDF page") << pdf() << u"quarterly"_s << QString()
                              << in(u"page 2"_s, u"1:the [Quarterly] figures"_s);
    // A page is joined to the file's path with a comma, as it is no member of an archive.
    QTest::newRow("PDF page in a zip")
        << zipOf({ { "docs/report.pdf", pdf() } }) << u"quarterly"_s << QString()
        << in(u"docs/report.pdf, page 2"_s, u"1:the [Quarterly] figures"_s);
    QTest::newRow("each member's lines counted afresh")
        << zipOf(
               { { "a.txt", "one\nQuarterly\n" }, { "b.txt", "one\ntwo\nquarterly, Quarterly\n" } })
        << u"quarterly"_s << QString()
        << QStringList { u"a.txt|2:[Quarterly]"_s, u"b.txt|3:[quarterly], [Quarterly]"_s };
    QTest::newRow("a UTF-16 member with its mark")
        << zipOf({ { "wide.txt", testsupport::utf16(u"first\nthe Quarterly line\n"_s, true) } })
        << u"quarterly"_s << QString() << in(u"wide.txt"_s, u"2:the [Quarterly] line"_s);
    QTest::newRow("a UTF-16 mark before bytes: the bytes hold it")
        << zipOf({ { "odd.txt", "\xFF\xFExx Quarterly xx\nzz\n"_ba } }) << u"quarterly"_s
        << QString() << in(u"odd.txt"_s, u"1:xx [Quarterly] xx"_s);
    QTest::newRow("case matched") << zipOf({ { "a.txt", "quarterly\nQuarterly\n" } })
                                  << u"Quarterly"_s << u"s"_s << in(u"a.txt"_s, u"2:[Quarterly]"_s);
    QTest::newRow("whole words") << compressed(ARCHIVE_FILTER_XZ,
                                               "Quarterlyish\nthe quarterly, Quarterlyish\n")
                                 << u"quarterly"_s << u"w"_s
                                 << QStringList { u"|2:the [quarterly], Quarterlyish"_s };
    // Inside an archive this member is read as text with line numbers. Its NULs match \s but are
    // shown as their picture U+2400, unlike the dots of the Binary method.
    QTest::newRow("NULs are spaces, as the search reads them")
        << zipOf({ { "a.bin", "x\nthe\0Quarterly\0figures\n"_ba } }) << uR"(the\sQuarterly)"_s
        << u"E"_s << in(u"a.bin"_s, u"2:[the\u2400Quarterly]\u2400figures"_s);
    // The tab that parts the runs is matched by \s+, and the mark ends inside the word figures,
    // where the expression ends.
    QTest::newRow("regular expression across a document's runs")
        << docx() << uR"(quar\w+\s+fig)"_s << u"E"_s
        << QStringList { u"|2:the [Quarterly\tfig]ures"_s };
}

// With the option, the lines are those of each text inside, with where it lies; without it,
// the file's bytes, which do not show the keyword.
void tst_matchinglines::lookInside()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, keyword);
    QFETCH(QString, flags);
    QFETCH(QStringList, rows);
    // The fixtures must not show the keyword in their raw bytes. Otherwise the last check below,
    // that the option off finds nothing, would fail for the fixture's sake and not the code's.
    QVERIFY(!file.toLower().contains("quarterly") && !file.toLower().contains("appendix"));
    Files files;
    const QByteArray path = files.write(file);
    textmatch::MatchOptions options = testsupport::matchFlags(flags);
    options.inside = true;
    const MatchingLines found = linesOf(path, keyword, {}, options);
    QCOMPARE(found.problem, host::FileProblem::None);
    QVERIFY(found.inside);
    QVERIFY(!found.binary);
    QCOMPARE(shownInside(found), rows);
    QCOMPARE(found.lines, rows.size());
    QVERIFY(found.troubles.empty());
    QVERIFY(found.whole);
    QVERIFY(searchFinds(path, keyword, options));

    options.inside = false;
    const MatchingLines raw = linesOf(path, keyword, {}, options);
    QVERIFY(!raw.inside);
    QCOMPARE(raw.matches, 0);
}

// A file of none of the kinds is read as it stands with the option; without it, an archive
// whose bytes show the text gives the lines of its bytes, as ever.
void tst_matchinglines::plainFilesAndTheOptionOff()
{
    Files files;
    textmatch::MatchOptions inside;
    inside.inside = true;
    const QByteArray plain = files.write("x\nthe main line\n");
    const MatchingLines asText = linesOf(plain, u"main"_s, {}, inside);
    QVERIFY(!asText.inside);
    QCOMPARE(shownRows(asText), QStringList { u"2:the [main] line"_s });
    QCOMPARE(asText.rows.front().where, QString());

    // The option does not change how a file of no known kind is read: the control byte still makes
    // it binary, and main is at offset 6, behind head, that byte and the space.
    const QByteArray binary = files.write("head\x1a main"_ba);
    const MatchingLines asBinary = linesOf(binary, u"main"_s, {}, inside);
    QVERIFY(asBinary.binary);
    QCOMPARE(shownRows(asBinary), QStringList { u"@6:head. [main]"_s });

    const QByteArray tar = files.write(insidefixtures::tarOf({ { "a.txt", "x\nmain\n" } }));
    const MatchingLines bytes = linesOf(tar, u"main"_s);
    QVERIFY(!bytes.inside);
    QCOMPARE(shownRows(bytes), QStringList { u"2:[main]"_s });
    QCOMPARE(shownInside(linesOf(tar, u"main"_s, {}, inside)), QStringList { u"a.txt|2:[main]"_s });
}

void tst_matchinglines::troublesInsideAreKept_data()
{
    using namespace insidefixtures;
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<readers::Trouble::Kind>>("troubles");
    QTest::addColumn<QStringList>("rows");

    // The locked archive stands first, so the row from open.txt proves that reading goes on after
    // a member that could not be opened.
    QTest::newRow("an encrypted member")
        << tarOf({ { "secret.zip",
                     written(ARCHIVE_FORMAT_ZIP, {}, { { "secret.txt", "main\n" } },
                             "zip:encryption=zipcrypt", "password") },
                   { "open.txt", "the main words\n" } })
        << QList { readers::Trouble::Kind::Encrypted }
        << QStringList { u"open.txt|1:the [main] words"_s };
    // Noise hardly shrinks when packed, so a cut at 150000 bytes falls within the second member.
    // The first is still complete, while the list of members at the end of the zip is gone.
    const QByteArray twoMembers
        = zipOf({ { "a.txt", "a main line\n" + noise(100000) }, { "b.txt", noise(100000) } });
    QTest::newRow("a zip cut short")
        << twoMembers.left(150000) << QList { readers::Trouble::Kind::Damaged }
        << QStringList { u"a.txt|1:a [main] line"_s };
    QTest::newRow("a damaged PDF")
        << pdf().left(200) << QList { readers::Trouble::Kind::Damaged } << QStringList {};
}

// What the reader could not read is kept for the window to tell, and the rest is a part: the
// keyword may be in what was not read.
void tst_matchinglines::troublesInsideAreKept()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<readers::Trouble::Kind>, troubles);
    QFETCH(QStringList, rows);
    Files files;
    textmatch::MatchOptions inside;
    inside.inside = true;
    const MatchingLines found = linesOf(files.write(file), u"main"_s, {}, inside);
    QVERIFY(found.inside);
    // The file itself could be read, so there is no file problem. What went wrong inside is told
    // by the troubles alone, and by the result not being whole.
    QCOMPARE(found.problem, host::FileProblem::None);
    QCOMPARE(troubleKinds(found), troubles);
    QCOMPARE(shownInside(found), rows);
    QVERIFY(!found.whole);
}

void tst_matchinglines::limitsInside()
{
    using namespace insidefixtures;
    Files files;
    textmatch::MatchOptions inside;
    inside.inside = true;
    // The first rows across the texts; every line counted.
    const QByteArray three = files.write(zipOf(
        { { "a.txt", "main\nmain\n" }, { "b.txt", "main\nmain\n" }, { "c.txt", "main\nmain\n" } }));
    LinesLimits threeRows;
    // The limit counts rows over all members together: two from a.txt and one from b.txt fill it,
    // and c.txt gives none. Its lines are still read and counted, hence 6.
    threeRows.rows = 3;
    MatchingLines found = linesOf(three, u"main"_s, threeRows, inside);
    QCOMPARE(shownInside(found),
             QStringList({ u"a.txt|1:[main]"_s, u"a.txt|2:[main]"_s, u"b.txt|1:[main]"_s }));
    QCOMPARE(found.lines, 6);
    QCOMPARE(found.matches, 6);
    QVERIFY(found.whole);

    // The first MiB of the file on disk, as a tooltip reads it.
    const QByteArray large = files.write(
        compressed(ARCHIVE_FILTER_GZIP, "main first\n" + noise(3 << 20) + "\nmain last\n"));
    LinesLimits firstMiB;
    // The limit is on the packed bytes read from disk, not on the text they unpack to. The noise
    // keeps the packed file well above 1 MiB, so the last line lies behind the limit.
    firstMiB.bytes = 1 << 20;
    found = linesOf(large, u"main"_s, firstMiB, inside);
    QCOMPARE(shownInside(found), QStringList { u"|1:[main] first"_s });
    QVERIFY(!found.whole);
    // The same file with the default limits gives both matches, which shows that the limit of
    // bytes alone made the result above a part.
    found = linesOf(large, u"main"_s, {}, inside);
    QCOMPARE(found.matches, 2);
    QVERIFY(found.whole);

    LinesLimits past;
    past.deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    found = linesOf(three, u"main"_s, past, inside);
    QVERIFY(found.rows.empty());
    QVERIFY(!found.whole);
}

// No application object is created, so tests here must not rely on one. The class with Q_OBJECT is
// defined in this source file, which is why the generated moc code is included after it.
QTEST_APPLESS_MAIN(tst_matchinglines)
#include "tst_matchinglines.moc"

// SPDX-License-Identifier: MIT
// The keyword's options: letter case, whole words, regular expressions and files without the
// keyword, checked against ripgrep's answer where it has the same rule, and answers written by
// hand.
#include "core/check/FileCheck.h"
#include "core/match/Matcher.h"
#include "core/match/Pattern.h"
#include "core/match/Places.h"
#include "platform/FileAccess.h"
#include "tests/support/Encoders.h"
#include "tests/support/MatchFlags.h"
#include "tests/support/NumberedFiles.h"
#include "tests/support/RecordingSink.h"

#include <QChar>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using testsupport::matchFlags;
using textmatch::Matcher;
using textmatch::MatchOptions;
using textmatch::Pattern;

namespace {

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// Hands out a pattern that callers share and can't change: rules() makes it once and foundInPieces
// builds a fresh matcher from it for each piece size.
std::shared_ptr<const Pattern> patternOf(const QString &keyword, const MatchOptions &options)
{
    return std::make_shared<const Pattern>(utf8(keyword), options);
}

// Fed in pieces of size bytes (0: at once), then finished.
bool foundInPieces(const std::shared_ptr<const Pattern> &pattern, const QByteArray &text,
                   qsizetype size)
{
    // A matcher of its own for each call, so nothing found or half matched at one piece size
    // carries over to the next.
    Matcher matcher(pattern);
    for (qsizetype at = 0; at < text.size();) {
        // The last piece is what is left: 7 bytes in pieces of 3 go in as 3, 3 and 1. An empty
        // text skips the loop and reaches the matcher through finish() alone.
        const qsizetype n = size > 0 ? std::min(size, text.size() - at) : text.size();
        matcher.feed(text.constData() + at, std::size_t(n));
        at += n;
    }
    // Has to come before found(): a whole word at the very end, as in "x\nthe main", can't be told
    // from the start of a longer word until the matcher knows that no more bytes follow.
    matcher.finish();
    return matcher.found();
}

// Gives the places as "start-end" pairs with a space between them, counted in bytes from the start
// of the whole text and with the end exclusive, so "foo" at the start is "0-3". No place gives an
// empty string.
QString placesOf(const std::shared_ptr<const Pattern> &pattern, const QByteArray &text,
                 qsizetype size)
{
    textmatch::KeywordPlaces places(pattern);
    std::vector<textmatch::Place> found;
    // Here size must be above 0, unlike in foundInPieces: with 0, n would stay 0 and the loop
    // would not end.
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype n = std::min(size, text.size() - at);
        // The flag marks the last piece, which does the work of finish() here. All calls add to
        // the same list, so places from earlier pieces are kept.
        places.feed(text.constData() + at, std::size_t(n), at + n == text.size(), found);
        at += n;
    }
    QStringList shown;
    for (const textmatch::Place &place : found)
        shown.append(u"%1-%2"_s.arg(place.start).arg(place.end));
    return shown.join(u' ');
}

using Files = NumberedFiles;

} // namespace

// Qt Test runs a slot once for each row that its partner ending in _data adds.
// textKeywordFoldsAsTheScanner has no such partner and makes its cases itself.
class tst_matchoptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rules_data();
    void rules();
    void textKeywordFoldsAsTheScanner();
    void places_data();
    void places();
    void files_data();
    void files();
    void faults_data();
    void faults();
    void backtrackingEnds_data();
    void backtrackingEnds();
};

void tst_matchoptions::rules_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("found");
    // Whether ripgrep has the same rule for the row, and is asked too where it is installed.
    QTest::addColumn<bool>("asRipgrep");

    // Leaves asRipgrep on unless a row turns it off, so a new row is also held against ripgrep by
    // default. Turn it off where the two rules differ.
    const auto row = [](const char *name, const QString &keyword, const QString &flags,
                        const QByteArray &text, bool found, bool asRipgrep = true) {
        QTest::newRow(name) << keyword << flags << text << found << asRipgrep;
    };
    row("whole word", u"main"_s, u"w"_s, "int main(void)", true);
    row("whole word: inside a longer one", u"main"_s, u"w"_s, "domain mainly", false);
    row("whole word: _ is a word character", u"main"_s, u"w"_s, "main_loop", false);
    row("whole word: so is a digit", u"main"_s, u"w"_s, "main2", false);
    row("whole word at a line's start", u"main"_s, u"w"_s, "main\nx", true);
    row("whole word at a line's and the text's end", u"main"_s, u"w"_s, "x\nthe main", true);
    row("whole word on the last line only", u"main"_s, u"w"_s, "mainly\nremains\nmain", true);
    // The apostrophe and the full stop are no word characters, so the keyword stands alone between
    // them, though its own first and last letters take two bytes each.
    row("whole word outside ASCII", u"été"_s, u"w"_s, "l'été.", true);
    row("whole word outside ASCII: inside a longer one", u"été"_s, u"w"_s, "étés", false);
    row("a letter outside ASCII goes on a word", u"caf"_s, u"w"_s, "café", false);
    row("whole word, case ignored outside ASCII", u"ÉTÉ"_s, u"w"_s, "Un été", true);
    // The two bytes after the "e" are U+0301, a combining acute accent. It goes on the word, so
    // "cafe" ends inside one.
    row("a combining mark belongs to the word", u"cafe"_s, u"w"_s, "cafe\xCC\x81", false);
    // What counts is the character next to the match, whatever the keyword's own last character
    // is. After "foo " comes "x", a word character, so it fails, though a regular expression's \b
    // would hold between the space and the "x".
    row("a keyword that ends in a space: a word after it", u"foo "_s, u"w"_s, "foo x", false);
    row("a keyword that ends in a space: a space after it", u"foo "_s, u"w"_s, "foo  y", true);
    // ripgrep wants a character that is not a word's.
    row("a byte outside UTF-8 is no word character", u"main"_s, u"w"_s, "\xFFmain\xFF", true,
        false);
    // U+212A has the plain letter k as its lower case, so one byte of keyword matches three bytes
    // of text.
    row("whole word, the Kelvin sign is a k", u"k"_s, u"w"_s, "a \xE2\x84\xAA b", true);
    row("case matched", u"Main"_s, u"s"_s, "main MAIN", false);
    row("case matched, found", u"Main"_s, u"s"_s, "a Main b", true);
    row("case matched outside ASCII", u"ÉTÉ"_s, u"s"_s, "été", false);
    // The first "Main" runs on into "ly" and fails the word rule; the search has to go on to the
    // second one and not give up there.
    row("case matched, whole word", u"Main"_s, u"sw"_s, "Mainly Main", true);
    row("case matched, whole word: only inside one", u"Main"_s, u"sw"_s, "Mainly main", false);
    // U+017F is a lower-case letter already, so lowering it does not give "s". The regular
    // expression row with the same text expects the opposite, as PCRE2 folds the two together.
    row("the long s is no s under the lower-case rule", u"s"_s, u"w"_s, "\xC5\xBF", false, false);
    row("regular expression, case ignored", u"ma.n"_s, u"E"_s, "MAIN", true);
    row("regular expression, case matched", u"ma.n"_s, u"sE"_s, "MAIN", false);
    row("regular expression folds the long s as PCRE2 does", u"s"_s, u"E"_s, "\xC5\xBF", true);
    row("regular expression: ^ at a line's start", u"^foo"_s, u"E"_s, "x\nfoo", true);
    row("regular expression: ^ nowhere else", u"^foo"_s, u"E"_s, "xfoo", false);
    row("regular expression: $ at a line's end", u"o$"_s, u"E"_s, "foo\nbar", true);
    // The line is "bar\r": the CR stands between the "r" and the line's end, so $ does not hold
    // right after the "r".
    row("regular expression: a line ends at LF alone", u"r$"_s, u"E"_s, "bar\r\n", false);
    row("regular expression: . takes no line end", u"a.c"_s, u"E"_s, "a\nc", false);
    row("regular expression: nor does \\s", uR"(a\sc)"_s, u"E"_s, "a\nc", false);
    row("regular expression: nor a negated class", u"a[^x]c"_s, u"E"_s, "ab\nc\nx", false);
    row("regular expression: a class with a repeat", u"[0-9]{3}"_s, u"E"_s, "ab1234", true);
    // Each run of three digits has a word character beside it: "123" has "b" before it and "234"
    // has "1", so no choice of start helps.
    row("regular expression, whole word: inside one", u"[0-9]{3}"_s, u"wE"_s, "ab1234", false);
    row("regular expression, whole word", u"[0-9]{3}"_s, u"wE"_s, "ab 123.", true);
    row("regular expression: alternation", u"cat|dog"_s, u"E"_s, "hotdog", true);
    row("regular expression, whole word: alternation", u"cat|dog"_s, u"wE"_s, "hotdog", false);
    row("regular expression, whole word: alternation found", u"cat|dog"_s, u"wE"_s, "a dog.", true);
    // Neither "oo" nor a single "o" will do, since a letter touches each of them; a shorter repeat
    // must not slip past the word rule.
    row("regular expression, whole word: a word of its own", u"o+"_s, u"wE"_s, "foo", false);
    row("regular expression: an empty match is a match", u"x*"_s, u"E"_s, "abc", true);
    row("regular expression: an empty line", u"^$"_s, u"E"_s, "a\n\nb", true);
    // The LF ends the line "a" and begins no further one, so there is no empty line for ^$ to
    // match.
    row("regular expression: no line after the last line end", u"^$"_s, u"E"_s, "a\n", false);
    row("regular expression: bytes outside UTF-8 around it", uR"(\bmain\b)"_s, u"E"_s,
        "caf\xE9 main", true);
    row("regular expression: no literal in it", uR"([A-Z]{3}\d{3})"_s, u"sE"_s, "id: ABC123", true);
}

void tst_matchoptions::rules()
{
    QFETCH(QString, keyword);
    QFETCH(QString, flags);
    QFETCH(QByteArray, text);
    QFETCH(bool, found);
    QFETCH(bool, asRipgrep);
    const MatchOptions options = matchFlags(flags);
    const std::shared_ptr<const Pattern> pattern = patternOf(keyword, options);
    // A pattern at fault finds nothing, so without this check a row that expects false could pass
    // for the wrong reason.
    QVERIFY(!pattern->fault());
    // Every seam between pieces, and none.
    for (const qsizetype size : { 0, 1, 2, 3, 5, 4096 }) {
        if (foundInPieces(pattern, text, size) != found) {
            qWarning("in pieces of %d bytes", int(size));
            // Fails whenever it is reached. It is a way to stop the row from inside the loop,
            // after the warning has told the piece size.
            QCOMPARE(!found, found);
        }
    }
    if (asRipgrep)
        if (const std::optional<bool> ripgrep = testsupport::ripgrepFinds(text, keyword, options))
            QCOMPARE(*ripgrep, found);
}

// A text keyword with whole words or case matched finds, letter case aside, exactly what the
// scanner finds: for every character that has another case, its lower case and itself, as a
// word between spaces, against every character of the same lower case and a few others.
void tst_matchoptions::textKeywordFoldsAsTheScanner()
{
    MatchOptions words;
    // The option sends the keyword through Pattern's own rules, while the scanner below is made
    // from the bare keyword. The spaces around each character make the word rule hold, so letter
    // case is all that can differ.
    words.wholeWords = true;
    int compared = 0;
    for (char32_t u = 0x41; u < 0x20000; ++u) {
        // U+0130 is the one character whose lower case is set by hand, to the single letter i, so
        // that it stays one character like the others.
        const char32_t l = u == 0x130 ? U'i' : QChar::toLower(u);
        if (l == u)
            continue;
        for (const char32_t k : { u, l }) {
            const QString keyword = QString::fromUcs4(&k, 1);
            const std::shared_ptr<const Pattern> pattern = patternOf(keyword, words);
            Matcher scanner(utf8(keyword));
            // The pair itself, then three fixed characters with unusual case partners: s, the long
            // s (U+017F) and the Kelvin sign (U+212A).
            for (const char32_t c : { u, l, char32_t(U's'), char32_t(0x17F), char32_t(0x212A) }) {
                const QByteArray text = " "_ba + QString::fromUcs4(&c, 1).toUtf8() + " "_ba;
                // The scanner is made once for each keyword, so what it found in the text before
                // has to be cleared first.
                scanner.reset();
                scanner.feed(text.constData(), std::size_t(text.size()));
                scanner.finish();
                if (foundInPieces(pattern, text, 0) != scanner.found()) {
                    qWarning("keyword U+%04X, text U+%04X", unsigned(k), unsigned(c));
                    QCOMPARE(!scanner.found(), scanner.found());
                }
                ++compared;
            }
        }
    }
    // Guards against a loop that skips everything and so passes. Each character with another lower
    // case gives 2 keywords times 5 texts, 10 comparisons, so 101 of them are enough.
    QVERIFY(compared > 1000);
}

void tst_matchoptions::places_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("places");

    QTest::newRow("whole words") << u"foo"_s << u"w"_s << "foo foobar foo"_ba << u"0-3 11-14"_s;
    // "aa" at 0-2 has an "a" after it and at 1-3 an "a" before it, so neither is a word. The
    // search must still reach 4-6.
    QTest::newRow("none overlapping, a word each") << u"aa"_s << u"w"_s << "aaa aa"_ba << u"4-6"_s;
    // Places count on from line to line: "boo" starts at byte 4, so its "oo" is 5-7.
    QTest::newRow("regular expression, by lines")
        << u"o+"_s << u"E"_s << "foo\nboo\n"_ba << u"1-3 5-7"_s;
    // x* also matches nothing at byte 0, which rules() counts as found, but there is nothing to
    // mark there; "xx" at 1-3 is the one place.
    QTest::newRow("regular expression: empty matches are no places")
        << u"x*"_s << u"E"_s << "axxb"_ba << u"1-3"_s;
    QTest::newRow("regular expression across lines")
        << u"a.b"_s << u"E"_s << "a\nb axb"_ba << u"4-7"_s;
    // Places are in bytes, not characters: "ÉTÉ" takes 5 and the space 1, so "été" starts at 6 and
    // ends at 11.
    QTest::newRow("case matched outside ASCII") << u"été"_s << u"s"_s << "ÉTÉ été"_ba << u"6-11"_s;
}

// Where a match lies, the same in any pieces: the marks of the matching lines.
void tst_matchoptions::places()
{
    QFETCH(QString, keyword);
    QFETCH(QString, flags);
    QFETCH(QByteArray, text);
    QFETCH(QString, places);
    const std::shared_ptr<const Pattern> pattern = patternOf(keyword, matchFlags(flags));
    for (const qsizetype size : { 1, 2, 3, 4096 })
        QCOMPARE(placesOf(pattern, text, size), places);
}

void tst_matchoptions::files_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<bool>("binaryMethod");
    QTest::addColumn<bool>("listed");

    using testsupport::utf16;
    QByteArray seam(20000, ' ');
    // This first byte makes the file binary to the text check: the row "a binary file passed over"
    // shows such a file skipped without the Binary method.
    seam[0] = '\x1A';
    // Six bytes replace six, so the length stays 20000. The word covers bytes 8189 to 8194, with
    // "nee" before offset 8192 and "dle" from it on.
    seam.replace(8189, 6, "needle");
    QTest::newRow("text file, whole word") << "x main y"_ba << u"main"_s << u"w"_s << false << true;
    // The literal is written in parts because a hex escape takes every hex digit after it: "\x00b"
    // in one part would be the single byte 0x0B, not a NUL and a "b".
    QTest::newRow("Binary method: NULs are spaces to a regular expression")
        << "\x1A"
           "a\x00"
           "b"_ba
        << uR"(a\sb)"_s << u"E"_s << true << true;
    QTest::newRow("Binary method: a NUL ends a word") << "\x1A"
                                                         "needle\x00s"_ba
                                                      << u"needle"_s << u"w"_s << true << true;
    QTest::newRow("Binary method: across the seam of two pieces, whole word")
        << seam << u"needle"_s << u"w"_s << true << true;
    QTest::newRow("Binary method: across the seam of two pieces, regular expression")
        << seam << u"ne+dle"_s << u"E"_s << true << true;
    QTest::newRow("UTF-16 LE, whole word")
        << utf16(u"l'été."_s, true) << u"été"_s << u"w"_s << false << true;
    QTest::newRow("UTF-16 BE, regular expression")
        << utf16(u"x ab12\n"_s, false) << u"[a-z]+[0-9]+"_s << u"E"_s << false << true;
    QTest::newRow("UTF-16 LE, case matched")
        << utf16(u"Main"_s, true) << u"main"_s << u"s"_s << false << false;
    QTest::newRow("without the keyword: a file that lacks it is listed")
        << "nothing here"_ba << u"main"_s << u"L"_s << false << true;
    QTest::newRow("without the keyword: a file that has it is not")
        << "the main"_ba << u"main"_s << u"L"_s << false << false;
    QTest::newRow("without the keyword: an empty file is listed")
        << QByteArray() << u"main"_s << u"L"_s << false << true;
    QTest::newRow("without the keyword: a binary file passed over is not listed")
        << "\x1Anothing"_ba << u"main"_s << u"L"_s << false << false;
    QTest::newRow("without the keyword: read by the Binary method, it is")
        << "\x1Anothing"_ba << u"main"_s << u"L"_s << true << true;
    // "domain" holds the letters of "main" but not the word, so the file counts as lacking the
    // keyword.
    QTest::newRow("without the keyword, whole words")
        << "domain"_ba << u"main"_s << u"wL"_s << false << true;
}

// Through the checks: the text check, the Binary method and its pieces, UTF-16 files.
void tst_matchoptions::files()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, keyword);
    QFETCH(QString, flags);
    QFETCH(bool, binaryMethod);
    QFETCH(bool, listed);
    Files files;
    const QByteArray path = files.write(contents);
    RecordingSink sink;
    sink.setKeyword(keyword, matchFlags(flags));
    core::FileCheck(host::localFiles())
        .searchText(path, binaryMethod ? core::ReadMethod::Binary : core::ReadMethod::Ascii, sink);
    // A listed file is recorded once, whether it is listed for having the keyword or for lacking
    // it.
    QCOMPARE(sink.matches.size(), listed ? 1 : 0);
    QVERIFY(sink.messages.isEmpty());
}

void tst_matchoptions::faults_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("offset");

    QTest::newRow("a parenthesis left open")
        << u"ab(c"_s << u"E"_s << u"missing closing parenthesis"_s << 4;
    // Characters count from 0: x, [, z, - and a, so offset 4 is the "a" that ends the range.
    QTest::newRow("a range out of order")
        << u"x[z-a]"_s << u"E"_s << u"range out of order in character class"_s << 4;
    QTest::newRow("where it lies, in characters")
        << u"été("_s << u"wE"_s << u"missing closing parenthesis"_s << 4;
    // "(a)x" takes offsets 0 to 3, so 4 is the backslash where the reference starts.
    QTest::newRow("a back reference")
        << u"(a)x\\1"_s << u"E"_s << u"back references are not supported"_s << 4;
    // An empty reason stands for no fault; faults() then returns before it looks at the offset.
    QTest::newRow("a text keyword is never at fault") << u"ab(c"_s << u"w"_s << QString() << 0;
}

void tst_matchoptions::faults()
{
    QFETCH(QString, keyword);
    QFETCH(QString, flags);
    QFETCH(QString, reason);
    QFETCH(int, offset);
    const core::Keyword made(keyword, matchFlags(flags));
    const std::optional<textmatch::PatternFault> fault = made.fault();
    QCOMPARE(fault.has_value(), !reason.isEmpty());
    if (!fault)
        return;
    QCOMPARE(QString::fromStdString(fault->reason), reason);
    QCOMPARE(int(fault->offset), offset);
    // A pattern at fault finds nothing.
    QVERIFY(!foundInPieces(made.pattern(), keyword.toUtf8(), 0));
}

void tst_matchoptions::backtrackingEnds_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("found");

    const QByteArray as(40, 'a');
    // A run of 40 letters can be cut into groups in 2^39 ways, and the "b" at the end makes each
    // of them fail at $.
    QTest::newRow("nested repeats, no match") << u"(a+)+$"_s << as + "b" << false;
    QTest::newRow("nested repeats, a match after lines of none")
        << u"(a+)+$"_s << as + "b\n" + as + "b\n" + as << true;
    // The 80 letters split into ones and twos in more than 10^16 ways, and no "c" follows any of
    // them.
    QTest::newRow("alternatives that overlap") << u"(a|aa)*c"_s << as + as << false;
    QTest::newRow("a look ahead of nested repeats") << u"x(?=(a*)*b)"_s << "x" + as + as << false;
}

// Patterns that take a backtracking engine exponential time in the line's length end, with the
// right answer: the search then goes on without backtracking.
void tst_matchoptions::backtrackingEnds()
{
    QFETCH(QString, keyword);
    QFETCH(QByteArray, line);
    QFETCH(bool, found);
    MatchOptions regex;
    regex.regex = true;
    QByteArray text;
    // Fifty copies make the cost of a hard line count fifty times, so a search that is merely slow
    // on one line shows here as well.
    for (int i = 0; i < 50; ++i)
        text += line + "\n";
    const std::shared_ptr<const Pattern> pattern = patternOf(keyword, regex);
    QCOMPARE(foundInPieces(pattern, text, 0), found);
    QCOMPARE(foundInPieces(pattern, text, 7), found);
    QCOMPARE(placesOf(pattern, text, 4096).isEmpty(), !found);
}

// Makes a main() without an application object. The .moc file is included after it because a class
// with Q_OBJECT is declared in this .cpp and not in a header.
QTEST_APPLESS_MAIN(tst_matchoptions)
#include "tst_matchoptions.moc"

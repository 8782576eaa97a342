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
#include "tests/support/HookedFiles.h"
#include "tests/support/MatchFlags.h"
#include "tests/support/NumberedFiles.h"
#include "tests/support/RecordingSink.h"

#include <QChar>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using testsupport::matchFlags;
using textmatch::allowPrefilters;
using textmatch::Matcher;
using textmatch::MatchOptions;
using textmatch::Pattern;

namespace {

std::string utf8(const QString &text)
{
    return text.toStdString();
}

std::shared_ptr<const Pattern> patternOf(const QString &keyword, const MatchOptions &options)
{
    return std::make_shared<const Pattern>(utf8(keyword), options);
}

// Fed in pieces of size bytes (0: at once), then finished.
bool foundInPieces(const std::shared_ptr<const Pattern> &pattern, const QByteArray &text,
                   qsizetype size)
{
    Matcher matcher(pattern);
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype n = size > 0 ? std::min(size, text.size() - at) : text.size();
        matcher.feed(text.constData() + at, std::size_t(n));
        at += n;
    }
    matcher.finish();
    return matcher.found();
}

QString placesOf(const std::shared_ptr<const Pattern> &pattern, const QByteArray &text,
                 qsizetype size)
{
    textmatch::KeywordPlaces places(pattern);
    std::vector<textmatch::Place> found;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype n = std::min(size, text.size() - at);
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

class tst_matchoptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rules_data();
    void rules();
    void textKeywordFoldsAsTheScanner();
    void caselessAsciiAsPcre2();
    void places_data();
    void places();
    void prefilterAsWithout_data();
    void prefilterAsWithout();
    void files_data();
    void files();
    void linesInParts_data();
    void linesInParts();
    void partWithoutLines();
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
    row("whole word outside ASCII", u"été"_s, u"w"_s, "l'été.", true);
    row("whole word outside ASCII: inside a longer one", u"été"_s, u"w"_s, "étés", false);
    row("a letter outside ASCII goes on a word", u"caf"_s, u"w"_s, "café", false);
    row("whole word, case ignored outside ASCII", u"ÉTÉ"_s, u"w"_s, "Un été", true);
    row("a combining mark belongs to the word", u"cafe"_s, u"w"_s, "cafe\xCC\x81", false);
    row("a keyword that ends in a space: a word after it", u"foo "_s, u"w"_s, "foo x", false);
    row("a keyword that ends in a space: a space after it", u"foo "_s, u"w"_s, "foo  y", true);
    // ripgrep wants a character that is not a word's.
    row("a byte outside UTF-8 is no word character", u"main"_s, u"w"_s, "\xFFmain\xFF", true,
        false);
    row("whole word, the Kelvin sign is a k", u"k"_s, u"w"_s, "a \xE2\x84\xAA b", true);
    row("case matched", u"Main"_s, u"s"_s, "main MAIN", false);
    row("case matched, found", u"Main"_s, u"s"_s, "a Main b", true);
    row("case matched outside ASCII", u"ÉTÉ"_s, u"s"_s, "été", false);
    row("case matched, whole word", u"Main"_s, u"sw"_s, "Mainly Main", true);
    row("case matched, whole word: only inside one", u"Main"_s, u"sw"_s, "Mainly main", false);
    row("the long s is no s under the lower-case rule", u"s"_s, u"w"_s, "\xC5\xBF", false, false);
    row("regular expression, case ignored", u"ma.n"_s, u"E"_s, "MAIN", true);
    row("regular expression, case matched", u"ma.n"_s, u"sE"_s, "MAIN", false);
    row("regular expression folds the long s as PCRE2 does", u"s"_s, u"E"_s, "\xC5\xBF", true);
    row("regular expression: ^ at a line's start", u"^foo"_s, u"E"_s, "x\nfoo", true);
    row("regular expression: ^ nowhere else", u"^foo"_s, u"E"_s, "xfoo", false);
    row("regular expression: $ at a line's end", u"o$"_s, u"E"_s, "foo\nbar", true);
    row("regular expression: a line ends at LF alone", u"r$"_s, u"E"_s, "bar\r\n", false);
    row("regular expression: . takes no line end", u"a.c"_s, u"E"_s, "a\nc", false);
    row("regular expression: nor does \\s", uR"(a\sc)"_s, u"E"_s, "a\nc", false);
    row("regular expression: nor a negated class", u"a[^x]c"_s, u"E"_s, "ab\nc\nx", false);
    row("regular expression: a class with a repeat", u"[0-9]{3}"_s, u"E"_s, "ab1234", true);
    row("regular expression, whole word: inside one", u"[0-9]{3}"_s, u"wE"_s, "ab1234", false);
    row("regular expression, whole word", u"[0-9]{3}"_s, u"wE"_s, "ab 123.", true);
    row("regular expression: alternation", u"cat|dog"_s, u"E"_s, "hotdog", true);
    row("regular expression, whole word: alternation", u"cat|dog"_s, u"wE"_s, "hotdog", false);
    row("regular expression, whole word: alternation found", u"cat|dog"_s, u"wE"_s, "a dog.", true);
    row("regular expression, whole word: a word of its own", u"o+"_s, u"wE"_s, "foo", false);
    row("regular expression: an empty match is a match", u"x*"_s, u"E"_s, "abc", true);
    row("regular expression: an empty line", u"^$"_s, u"E"_s, "a\n\nb", true);
    row("regular expression: no line after the last line end", u"^$"_s, u"E"_s, "a\n", false);
    row("regular expression: bytes outside UTF-8 around it", uR"(\bmain\b)"_s, u"E"_s,
        "caf\xE9 main", true);
    row("regular expression: no literal in it", uR"([A-Z]{3}\d{3})"_s, u"sE"_s, "id: ABC123", true);
    // Found by the fuzzer: PCRE2's interpreter takes no empty match right before a byte outside
    // UTF-8, its compiled code does, and a byte outside UTF-8 is no word character.
    row("regular expression, whole word: an empty match before a byte outside UTF-8", u"x*"_s,
        u"swE"_s,
        "\xB3"
        "f\0LLLL*LLLL\x01"
        "aa"_ba,
        true, false);
    // What every match holds is looked for first: these take the prefilter's edges.
    row("whole word: only the second is one", u"hrtimer"_s, u"w"_s, "hrtimer_init(); hrtimer;",
        true);
    row("whole word: never one", u"hrtimer"_s, u"w"_s, "hrtimer_init(); xhrtimer", false);
    row("whole word: a capital I with a dot is an i", u"mix"_s, u"w"_s, "a M\xC4\xB0X b", true,
        false);
    row("whole word: a letter outside ASCII right after it", u"mix"_s, u"w"_s, "mix\xC3\xA9",
        false);
    row("case matched: the bytes alone", u"deprecated"_s, u"s"_s, "__deprecated\n", true);
    row("case matched: a line end inside", u"ab"_s, u"s"_s, "a\nb", false);
    row("regular expression: alternation of words, each found", u"mutex_lock|spin_lock|rcu_read"_s,
        u"E"_s, "x\n  RCU_READ()", true);
    row("regular expression: alternation across a line end", u"mutex_lock|spin_lock"_s, u"E"_s,
        "mutex_\nlock spin\n_lock", false);
    row("regular expression: the Kelvin sign is a k to PCRE2", u"mutex_lock|spin_lock"_s, u"E"_s,
        "mutex_loc\xE2\x84\xAA", true);
    row("regular expression: so is the long s an s", u"spin_lock"_s, u"E"_s, "\xC5\xBFpin_lock",
        true);
    row("regular expression: a class with a repeat and a literal", u"[a-z]+_[0-9]{4}"_s, u"E"_s,
        "Foo_1234", true);
    row("regular expression: a class with a repeat, one digit short", u"[a-z]+_[0-9]{4}"_s, u"E"_s,
        "foo_123 _1234", false);
    row("regular expression: letters and digits", u"[A-Z]{3}[0-9]{3}"_s, u"E"_s, "x abc123", true);
    row("regular expression: letters and digits, too few", u"[A-Z]{3}[0-9]{3}"_s, u"E"_s,
        "ab123 abc12", false);
    row("regular expression: a repeated group", u"(?:ab){2}c"_s, u"E"_s, "abc ababc", true);
    row("regular expression: a repeated group, once", u"(?:ab){2}c"_s, u"E"_s, "abc abac", false);
    row("regular expression: a bounded repeat", u"x{2,}y"_s, u"sE"_s, "xy xXy xxxy", true);
    row("regular expression: an escaped mark", uR"(\.txt)"_s, u"E"_s, "atxt", false);
    row("regular expression: an escaped mark, found", uR"(\.txt)"_s, u"E"_s, "a.TXT", true);
    row("regular expression: a character by its number", uR"(\x{41}bc)"_s, u"E"_s, "xabc", true);
    row("regular expression: a class of escapes", uR"([\-_]x)"_s, u"E"_s, "a-x", true);
    row("regular expression: a negated class", u"[^a]bc"_s, u"E"_s, "abc\nxbc", true);
    row("regular expression: a look behind", u"(?<=foo)bar"_s, u"E"_s, "foo bar foobar", true,
        false);
    row("regular expression: a look behind that sees no other line", uR"((?<=o\s)bar)"_s, u"E"_s,
        "foo\nbar", false, false);
    row("regular expression: quoted text", uR"(\Qa.b\E)"_s, u"E"_s, "axb a.b", true, false);
    row("regular expression: an option inside", u"(?i)ABC"_s, u"sE"_s, "xabc", true, false);
    row("regular expression: an alternative that is empty", u"abc|"_s, u"E"_s, "x", true);
    row("regular expression: a POSIX class", u"[[:digit:]]{3}x"_s, u"E"_s, "a123x", true);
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
    QVERIFY(!pattern->fault());
    // Every seam between pieces, and none.
    for (const qsizetype size : { 0, 1, 2, 3, 5, 4096 }) {
        if (foundInPieces(pattern, text, size) != found) {
            qWarning("in pieces of %d bytes", int(size));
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
    words.wholeWords = true;
    int compared = 0;
    for (char32_t u = 0x41; u < 0x20000; ++u) {
        const char32_t l = u == 0x130 ? U'i' : QChar::toLower(u);
        if (l == u)
            continue;
        for (const char32_t k : { u, l }) {
            const QString keyword = QString::fromUcs4(&k, 1);
            const std::shared_ptr<const Pattern> pattern = patternOf(keyword, words);
            Matcher scanner(utf8(keyword));
            for (const char32_t c : { u, l, char32_t(U's'), char32_t(0x17F), char32_t(0x212A) }) {
                const QByteArray text = " "_ba + QString::fromUcs4(&c, 1).toUtf8() + " "_ba;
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
    QVERIFY(compared > 1000);
}

// The prefilter takes an ASCII character, with case ignored, for its other ASCII case and the
// two characters outside ASCII that PCRE2 folds to k and s: exactly what PCRE2 itself does, for
// every character there is, found with the prefilter and without it (a comment in the pattern
// is syntax it does not read).
void tst_matchoptions::caselessAsciiAsPcre2()
{
    QByteArray text;
    std::vector<char32_t> lineOf; // by the offset of the line's start
    std::vector<qsizetype> starts;
    for (char32_t c = 1; c < 0x110000; ++c) {
        if ((c >= 0xD800 && c <= 0xDFFF) || c == '\n')
            continue;
        starts.push_back(text.size());
        lineOf.push_back(c);
        text += QString::fromUcs4(&c, 1).toUtf8() + '\n';
    }
    const auto matching = [&](const QString &pattern) {
        const std::shared_ptr<const Pattern> p = patternOf(pattern, matchFlags(u"E"_s));
        textmatch::KeywordPlaces places(p);
        std::vector<textmatch::Place> found;
        places.feed(text.constData(), std::size_t(text.size()), true, found);
        QString matched;
        for (const textmatch::Place &place : found) {
            const auto at = std::lower_bound(starts.begin(), starts.end(), place.start);
            matched += QString::fromUcs4(&lineOf[std::size_t(at - starts.begin())], 1);
        }
        return matched;
    };
    const auto check = [&](const QString &klass, QString expected) {
        std::sort(expected.begin(), expected.end());
        for (const QString &pattern :
             QStringList { u"["_s + klass + u"]"_s, u"(?#)["_s + klass + u"]"_s }) {
            QString matched = matching(pattern);
            std::sort(matched.begin(), matched.end());
            QCOMPARE(matched, expected);
        }
    };
    check(uR"(\x{21}-\x{40}\x{5B}-\x{60}\x{7B}-\x{7E})"_s,
          u"!\"#$%&'()*+,-./0123456789:;<=>?@[\\]^_`{|}~"_s);
    for (char32_t a = 'a'; a <= 'z'; ++a) {
        for (const char32_t c : { a, char32_t(a - 0x20) }) {
            QString expected = QString::fromUcs4(&a, 1);
            expected += expected.toUpper();
            if (a == 'k')
                expected += QChar(0x212A);
            if (a == 's')
                expected += QChar(0x17F);
            check(u"\\x{%1}"_s.arg(unsigned(c), 0, 16), expected);
        }
    }
}

void tst_matchoptions::places_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("places");

    QTest::newRow("whole words") << u"foo"_s << u"w"_s << "foo foobar foo"_ba << u"0-3 11-14"_s;
    QTest::newRow("none overlapping, a word each") << u"aa"_s << u"w"_s << "aaa aa"_ba << u"4-6"_s;
    QTest::newRow("regular expression, by lines")
        << u"o+"_s << u"E"_s << "foo\nboo\n"_ba << u"1-3 5-7"_s;
    QTest::newRow("regular expression: empty matches are no places")
        << u"x*"_s << u"E"_s << "axxb"_ba << u"1-3"_s;
    QTest::newRow("regular expression across lines")
        << u"a.b"_s << u"E"_s << "a\nb axb"_ba << u"4-7"_s;
    QTest::newRow("case matched outside ASCII") << u"été"_s << u"s"_s << "ÉTÉ été"_ba << u"6-11"_s;
    QTest::newRow("case matched, none overlapping")
        << u"aa"_s << u"s"_s << "aaaaa aA aa"_ba << u"0-2 2-4 9-11"_s;
    QTest::newRow("whole words beside longer words")
        << u"foo"_s << u"w"_s << "foo_x foo\nxfoo FOO"_ba << u"6-9 15-18"_s;
    QTest::newRow("alternation, on the lines that hold it")
        << u"cat|dog"_s << u"E"_s << "a cat\nno\nhot dog cat"_ba << u"2-5 13-16 17-20"_s;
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

void tst_matchoptions::prefilterAsWithout_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("flags");

    QTest::newRow("whole word") << u"hrtimer"_s << u"w"_s;
    QTest::newRow("whole word, a capital I with a dot") << u"mix"_s << u"w"_s;
    QTest::newRow("whole word, the Kelvin sign") << u"kiss"_s << u"w"_s;
    QTest::newRow("whole word outside ASCII") << u"été"_s << u"w"_s;
    QTest::newRow("case matched") << u"deprecated"_s << u"s"_s;
    QTest::newRow("case matched outside ASCII") << u"ÉTÉ"_s << u"s"_s;
    QTest::newRow("case matched, whole word") << u"ab"_s << u"sw"_s;
    QTest::newRow("alternation") << u"mutex_lock|spin_lock|rcu"_s << u"E"_s;
    QTest::newRow("a class with a repeat") << u"[a-z]+_[0-9]{2}"_s << u"E"_s;
    QTest::newRow("no literal") << u"[A-Z]{2}[0-9]{2}"_s << u"E"_s;
    QTest::newRow("a repeated group") << u"(?:ab){2}c"_s << u"E"_s;
    QTest::newRow("case matched, any character") << u"s.t"_s << u"sE"_s;
    QTest::newRow("whole word, a repeat") << u"k_?s"_s << u"wE"_s;
}

// The prefilter changes where the expression is run, never what it finds: the same places with it
// and without it, in long texts, with AVX2 and without.
void tst_matchoptions::prefilterAsWithout()
{
    QFETCH(QString, keyword);
    QFETCH(QString, flags);
    static const char *const kTokens[] = {
        "hrtimer",
        "HRTIMER_x",
        "_",
        " ",
        "\n",
        "deprecated",
        "DEPRECATED",
        "mix",
        "M\xC4\xB0X",
        "kiss",
        "\xE2\x84\xAAiss",
        "\xC3\xA9t\xC3\xA9",
        "\xC3\x89T\xC3\x89",
        "\xC5\xBF",
        "mutex_lock",
        "spin_lock",
        "RCU",
        "ab",
        "c",
        "ab_12",
        "AB12",
        "s t",
        "k_s",
        "\xFF",
        "a",
        "9",
        ".",
    };
    std::mt19937 random(7);
    QByteArray text;
    while (text.size() < 20000)
        text += kTokens[random() % std::size(kTokens)];
    text += '\0';
    const MatchOptions options = matchFlags(flags);
    allowPrefilters(false);
    const QString expected = placesOf(patternOf(keyword, options), text, 4096);
    allowPrefilters(true);
    QVERIFY(!expected.isEmpty());
    for (const bool avx2 : { true, false }) {
        textmatch::allowAvx2(avx2);
        const std::shared_ptr<const Pattern> pattern = patternOf(keyword, options);
        QCOMPARE(placesOf(pattern, text, 4096), expected);
        QCOMPARE(placesOf(pattern, text, 7), expected);
        QVERIFY(foundInPieces(pattern, text, 0));
    }
    textmatch::allowAvx2(true);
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
    seam[0] = '\x1A';
    seam.replace(8189, 6, "needle");
    QTest::newRow("text file, whole word") << "x main y"_ba << u"main"_s << u"w"_s << false << true;
    QTest::newRow("Binary method: NULs are spaces to a regular expression")
        << "\x1A"
           "a\x00"
           "b"_ba
        << uR"(a\sb)"_s << u"E"_s << true << true;
    QTest::newRow("Binary method: a NUL ends a word") << "\x1A"
                                                         "needle\x00s"_ba
                                                      << u"needle"_s << u"w"_s << true << true;
    QTest::newRow("Binary method: a text keyword's space is a NUL, whole word")
        << "\x1A"
           "x a\0b y"_ba
        << u"a b"_s << u"w"_s << true << true;
    QTest::newRow("Binary method: NULs around a whole word, case matched")
        << "\x1A\0"
           "Needle\0"_ba
        << u"Needle"_s << u"sw"_s << true << true;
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
    QCOMPARE(sink.matches.size(), listed ? 1 : 0);
    QVERIFY(sink.messages.isEmpty());
}

void tst_matchoptions::linesInParts_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<bool>("binaryMethod");

    const QByteArray lines = "alpha\nbeta\n\nthe needle here\nomega"_ba;
    QTest::newRow("regular expression") << lines << u"ne+dle"_s << u"E"_s << false;
    QTest::newRow("whole word") << lines << u"needle"_s << u"w"_s << false;
    QTest::newRow("case matched") << lines << u"needle"_s << u"s"_s << false;
    QTest::newRow("on the last line, which has no end")
        << "alpha\nbeta\nneedle"_ba << u"ne+dle"_s << u"E"_s << false;
    QTest::newRow("on the first line") << "needle\nbeta\n"_ba << u"ne+dle"_s << u"E"_s << false;
    QTest::newRow("Binary method, NULs as spaces") << "\x1A"
                                                      "ab\n\0x\0needle\0\n"_ba
                                                   << uR"(\sneedle\s)"_s << u"E"_s << true;
    // Longer than a read: the part reads on past its end to the line's.
    QTest::newRow("a line longer than a read")
        << "a\n"_ba + QByteArray(20000, 'x') + " needle\nb"_ba << u"ne+dle"_s << u"E"_s << false;
}

// A keyword matched by lines is looked for in a long file's parts: each line by the part it
// begins in, wherever the parts are cut.
void tst_matchoptions::linesInParts()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, keyword);
    QFETCH(QString, flags);
    QFETCH(bool, binaryMethod);
    Files files;
    const QByteArray path = files.write(contents);
    const core::Keyword made(keyword, matchFlags(flags));
    const std::optional<host::FileIdentity> identity = host::localFiles()->identity(path);
    QVERIFY(identity);
    core::FileCheck check(host::localFiles());
    const auto foundIn = [&](std::int64_t from, std::int64_t to) {
        const core::PartFound part
            = check.searchPart(path, *identity, from, to, made, binaryMethod, [] { return false; });
        return part.found && !part.changed && part.problem == host::FileProblem::None;
    };
    const qsizetype match = contents.indexOf("needle");
    const qsizetype lineStart = contents.lastIndexOf('\n', match) + 1;
    QVERIFY(foundIn(0, contents.size()));
    const std::int64_t length = contents.size();
    for (std::int64_t cut = 1; cut < length; cut += cut < 64 || length - cut < 64 ? 1 : 997) {
        if (foundIn(0, cut) != (lineStart < cut) || foundIn(cut, length) != (lineStart >= cut)) {
            qWarning("cut at %d", int(cut));
            QCOMPARE(foundIn(0, cut), lineStart < cut);
            QCOMPARE(foundIn(cut, length), lineStart >= cut);
        }
    }
    // A part that holds no line's start holds none of its matches.
    if (lineStart > 2)
        QVERIFY(!foundIn(lineStart - 1, lineStart));
}

// A part in which no line begins reads no further than its end: a file of one long line is
// read once, not to its end by every part.
void tst_matchoptions::partWithoutLines()
{
    QByteArray contents(100000, 'x');
    contents += " needle\n";
    Files files;
    const QByteArray path = files.write(contents);
    const std::optional<host::FileIdentity> identity = host::localFiles()->identity(path);
    QVERIFY(identity);
    std::int64_t furthest = 0;
    core::FileCheck check(std::make_unique<HookedFiles>(
        HookedFiles::Hooks { {}, [&](const QByteArray &, std::int64_t offset) {
                                furthest = std::max(furthest, offset);
                            } }));
    const core::Keyword made(u"ne+dle"_s, matchFlags(u"E"_s));
    const core::PartFound part
        = check.searchPart(path, *identity, 30000, 40000, made, false, [] { return false; });
    QVERIFY(!part.found && !part.changed);
    QVERIFY2(furthest < 40000, QByteArray::number(qlonglong(furthest)).constData());
}

void tst_matchoptions::faults_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("offset");

    QTest::newRow("a parenthesis left open")
        << u"ab(c"_s << u"E"_s << u"missing closing parenthesis"_s << 4;
    QTest::newRow("a range out of order")
        << u"x[z-a]"_s << u"E"_s << u"range out of order in character class"_s << 4;
    QTest::newRow("where it lies, in characters")
        << u"été("_s << u"wE"_s << u"missing closing parenthesis"_s << 4;
    QTest::newRow("a back reference")
        << u"(a)x\\1"_s << u"E"_s << u"back references are not supported"_s << 4;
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
    QTest::newRow("nested repeats, no match") << u"(a+)+$"_s << as + "b" << false;
    QTest::newRow("nested repeats, a match after lines of none")
        << u"(a+)+$"_s << as + "b\n" + as + "b\n" + as << true;
    QTest::newRow("alternatives that overlap") << u"(a|aa)*c"_s << as + as << false;
    QTest::newRow("a look ahead of nested repeats") << u"x(?=(a*)*b)"_s << "x" + as + as << false;
    // The search without backtracking takes only valid UTF-8: it was refused, and such a line
    // was taken for one without a match.
    const QByteArray thirty(30, 'a');
    QTest::newRow("a match on a line that runs out of steps")
        << u"(a+)+b"_s << thirty + "X ab" << true;
    QTest::newRow("a match after a byte outside UTF-8 on such a line")
        << u"(a+)+b"_s << thirty + "X \xFF ab" << true;
    QTest::newRow("no match across a byte outside UTF-8 on such a line") << u"(a+)+b"_s
                                                                         << thirty
            + "X a\xFF"
              "b" << false;
    QTest::newRow("the line's end is not before a byte outside UTF-8")
        << u"(a+)+$"_s << thirty + "X a\xFF" << false;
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
    for (int i = 0; i < 50; ++i)
        text += line + "\n";
    const std::shared_ptr<const Pattern> pattern = patternOf(keyword, regex);
    QCOMPARE(foundInPieces(pattern, text, 0), found);
    QCOMPARE(foundInPieces(pattern, text, 7), found);
    QCOMPARE(placesOf(pattern, text, 4096).isEmpty(), !found);
}

QTEST_APPLESS_MAIN(tst_matchoptions)
#include "tst_matchoptions.moc"

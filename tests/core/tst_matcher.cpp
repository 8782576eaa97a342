// SPDX-License-Identifier: MIT
#include "core/match/Matcher.h"
#include "core/match/TextFeed.h"
#include "tests/support/Encoders.h"
#include "tests/support/Reference.h"

#include <QChar>
#include <QScopeGuard>
#include <QString>
#include <QTest>

#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace Qt::StringLiterals;
using testsupport::referenceContains;
using testsupport::referenceDecode;
using testsupport::utf16;
using textmatch::Encoding;
using textmatch::FeedOptions;
using textmatch::Matcher;
using textmatch::TextFeed;

namespace {

// The size is passed on explicitly, so a NUL inside the text does not end the string.
std::string utf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// As with utf8(), built from pointer and size: from the pointer alone, the row "a\0b" would shrink
// to "a".
std::string bytes(const QByteArray &b)
{
    return std::string(b.constData(), std::size_t(b.size()));
}

// Feeds text in pieces of the given sizes (the last size repeats), then finishes.
bool matchInPieces(std::string_view text, std::string_view keyword, std::vector<std::size_t> sizes)
{
    Matcher m(keyword);
    std::size_t at = 0, i = 0;
    while (at < text.size()) {
        // A size of 0 is raised to 1, or the loop would not advance. With sizes { 2, 3 } a text of
        // 7 bytes goes in as 2, 3 and 2. The list must not be empty when there is text.
        const std::size_t n = std::min(text.size() - at, std::max<std::size_t>(1, sizes[i]));
        m.feed(text.data() + at, n);
        at += n;
        if (i + 1 < sizes.size())
            ++i;
    }
    // Needed before found() is read: a sequence cut off by the end of the text, such as a last
    // byte 0xC3, can only be settled once no more bytes will come.
    m.finish();
    return m.found();
}

// The code point must not be a surrogate, which has no UTF-8 form; the one loop that calls this
// skips them.
std::string utf8Of(char32_t cp)
{
    return utf8(QString::fromUcs4(&cp, 1));
}

// The pieces one after the other, each appended to the first. ("x" + s would insert at the
// front of the temporary s, a copy GCC 12 cannot tell from an overlapping one: -Wrestrict.)
std::string joined(std::initializer_list<std::string_view> pieces)
{
    std::string out;
    for (const std::string_view piece : pieces)
        out += piece;
    return out;
}

// The tests of the byte searches run once with each width of vector instructions they have.
constexpr bool kVectorWidths[] = { false, true };

const char *widthName(bool avx2)
{
    return avx2 ? "AVX2" : "SSE2";
}

void vectorWidths()
{
    // One row for each width. Tests that use these rows skip the AVX2 one where the processor
    // lacks it, so a pass there covers SSE2 alone.
    QTest::addColumn<bool>("avx2");
    for (bool avx2 : kVectorWidths)
        QTest::newRow(widthName(avx2)) << avx2;
}

// Makes later matchers scan as the row says, until the test function returns.
[[nodiscard]] auto useVectorWidth(bool avx2)
{
    // The setting is shared by the whole program and works on matchers made later, so call this
    // before constructing a Matcher.
    textmatch::allowAvx2(avx2);
    // The guard must be kept in a named variable. Dropped at once, it would allow AVX2 again
    // before the test began; kept, it also restores the setting when a check or a skip leaves the
    // function early.
    return qScopeGuard([] { textmatch::allowAvx2(true); });
}

} // namespace

// Checks the matcher in three ways: rows with answers written by hand, sweeps over every join or
// place, and random input judged by a slow reference. The hand-written rows are run through the
// reference as well, so that the judge of the random tests is itself checked. Matcher takes a
// keyword and then text in pieces; TextFeed sits in front of it and deals with byte order marks,
// NUL bytes and the end-of-file mark. For both, the answer must not depend on where the pieces are
// cut.
class tst_matcher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rule_data();
    void rule();
    void charactersThatLowerToAscii();
    void noCaseAboveThePlanes();
    void matchAcrossEveryJoin();
    void matchAtEveryPlace_data();
    void matchAtEveryPlace();
    void longKeyword();
    void resetForgetsText();
    void differentialRandom_data();
    void differentialRandom();
    void feed_data();
    void feed();
    void feedDifferentialRandom_data();
    void feedDifferentialRandom();
};

void tst_matcher::rule_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("keyword");
    QTest::addColumn<bool>("expected");

    // Takes text that QString can hold. Rows with malformed bytes are written out as byte arrays
    // further down, since converting them through QString would replace those bytes.
    auto row = [](const char *name, const QString &text, const QString &keyword, bool expected) {
        QTest::newRow(name) << text.toUtf8() << keyword.toUtf8() << expected;
    };
    row("case ignored", u"int Main(void)"_s, u"mAIN"_s, true);
    row("inside a longer word", u"the Mainframe room"_s, u"main"_s, true);
    row("absent", u"nothing to see here"_s, u"main"_s, false);
    row("spaces stand as typed", u"a  b"_s, u"a b"_s, false);
    row("line breaks are text", u"one\ntwo"_s, u"E\nT"_s, true);
    row("upper finds lower accented", u"un été chaud"_s, u"ÉTÉ"_s, true);
    row("lower finds upper accented", u"UN ÉTÉ CHAUD"_s, u"été"_s, true);
    // Each character maps to one character, so the sharp s does not unfold to "ss".
    row("simple mapping keeps sharp s", u"STRASSE"_s, u"straße"_s, false);
    row("sharp s finds itself", u"Die Straße"_s, u"STRAßE"_s, true);
    // Only case is ignored, not accents: the text has a plain epsilon where the keyword has one
    // with an accent. The next row puts the accent in and matches.
    row("Greek", u"ΚΑΛΗΜΕΡΑ"_s, u"καλημέρα"_s, false);
    row("Greek same accents", u"ΚΑΛΗΜΈΡΑ"_s, u"καλημέρα"_s, true);
    row("Cyrillic", u"ПРИВЕТ мир"_s, u"привет МИР"_s, true);
    row("dotted capital I is i", u"MAİN"_s, u"main"_s, true);
    row("Kelvin sign is k", u"5 \u212A"_s, u"5 k"_s, true);
    // Its lower case is itself, unlike the dotted capital above, whose simple lower case is the
    // ASCII i.
    row("dotless i is not i", u"maın"_s, u"main"_s, false);
    row("emoji", u"x\U0001F600y"_s, u"X\U0001F600Y"_s, true);
    row("Deseret outside the plane", u"\U00010400"_s, u"\U00010428"_s, true);
    row("empty keyword, some text", u"x"_s, QString(), true);
    // An empty keyword is found as soon as there is any text, but not in an empty one.
    row("empty keyword, no text", QString(), QString(), false);
    row("keyword longer than text", u"ab"_s, u"abc"_s, false);
    // A slip in the decoder's carry or the table's restart shows only with these.
    row("Kelvin signs, one byte at a time", u"\u212A\u212A\u212A\u212A\u212A\u212A"_s, u"kkkkkk"_s,
        true);
    // "X" breaks the run, so only one "a" stands directly before the accented letter. A scan that
    // kept part of its first match over the "X" would count two and report a match.
    row("a partial match that fails on a letter outside ASCII", u"aaXa\u00E9"_s, u"aa\u00E9"_s,
        false);
    // "Z" is the upper end of the range that is lowered, where a bound one too small would show.
    row("the last letters of the alphabet", u"ZIP"_s, u"zip"_s, true);

    QTest::newRow("Latin-1 byte next to the match")
        << QByteArray("caf\xE9MAIN\xE9") << QByteArray("main") << true;
    // In UTF-8 the character is the two bytes C3 A9; a single E9 stands only for itself.
    QTest::newRow("Latin-1 byte is not its character")
        << QByteArray("caf\xE9") << u"café"_s.toUtf8() << false;
    // Bytes that are not well-formed UTF-8 have no case, so C9 and E9 stay different.
    QTest::newRow("Latin-1 capital is not lowered")
        << QByteArray("\xC9T\xC9") << QByteArray("\xE9t\xE9") << false;
    // The literals are split because a hex escape takes every hex digit that follows, and "c" is
    // one.
    QTest::newRow("invalid byte finds itself") << QByteArray("ab\xFF\xFE"
                                                             "cd")
                                               << QByteArray("B\xFF\xFE"
                                                             "C")
                                               << true;
    // C3 could begin a character, so it is held back until finish() shows that nothing follows; it
    // then counts as a plain byte.
    QTest::newRow("cut sequence at the end") << QByteArray("xx\xC3") << QByteArray("\xC3") << true;
    QTest::newRow("cut sequence is not the whole character")
        << QByteArray("xx\xC3") << u"é"_s.toUtf8() << false;
    QTest::newRow("continuation byte alone") << QByteArray("a\xA9 b") << QByteArray("\xA9") << true;
    // A9 is found when it stands alone, as in the row before, but not as the second half of a
    // whole character. Matching compares characters, not bytes.
    QTest::newRow("continuation byte inside a character")
        << u"é"_s.toUtf8() << QByteArray("\xA9") << false;
    // Decoded without a check for the shortest form, C0 A1 would give 0x21, which is "!".
    QTest::newRow("overlong form is bytes") << QByteArray("\xC0\xA1") << QByteArray("!") << false;
    // These three bytes would spell U+D800, which UTF-8 does not allow; they match as three
    // separate bytes.
    QTest::newRow("surrogate form is bytes")
        << QByteArray("\xED\xA0\x80") << QByteArray("\xED\xA0\x80") << true;
    // The length is given because the constructor would otherwise stop at the NUL.
    QTest::newRow("NUL is a character") << QByteArray("a\0b", 3) << QByteArray("A\0B", 3) << true;
}

void tst_matcher::rule()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, keyword);
    QFETCH(bool, expected);

    const std::string t = bytes(text), k = bytes(keyword);
    // The reference is held to the written answer first, which tells a wrong row from a wrong
    // matcher.
    QCOMPARE(referenceContains(t, k), expected);
    QCOMPARE(matchInPieces(t, k, { t.size() }), expected);
    QCOMPARE(matchInPieces(t, k, { 1 }), expected);
    // Sizes 2 and then 3 put the cuts at places that neither the whole text nor single bytes
    // reach.
    QCOMPARE(matchInPieces(t, k, { 2, 3 }), expected);
}

// The fast ASCII search must still find the few characters outside ASCII whose lower case is
// an ASCII letter, whichever they are in this Unicode version.
void tst_matcher::charactersThatLowerToAscii()
{
    int seen = 0;
    // Tries every code point above ASCII instead of a fixed list, so a character that a later
    // Unicode version adds is tested without a change here.
    for (char32_t u = 0x80; u < 0x110000; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF)
            continue;
        // Qt keeps U+0130 as it is (its full lower case is two characters); the simple one is i.
        const char32_t l = u == 0x130 ? U'i' : QChar::toLower(u);
        if (l >= 0x80)
            continue;
        ++seen;
        // Letters on both sides show that the match carries on past the special character. For the
        // Kelvin sign the keyword is "xky" and the text has "X", the sign and "Y".
        const std::string keyword = joined({ "x", std::string(1, char(l)), "y" });
        const std::string text = joined({ "__X", utf8Of(u), "Y__" });
        QVERIFY2(matchInPieces(text, keyword, { text.size() }), qPrintable(QString::number(u, 16)));
        // The first piece, "__X", ends right before the character, whose own bytes then arrive one
        // at a time.
        QVERIFY(matchInPieces(text, keyword, { 3, 1 }));
        QVERIFY(referenceContains(text, keyword));
    }
    // Keeps the test from passing with nothing tried.
    QVERIFY(seen >= 2); // U+0130 and U+212A at least
}

// The matcher keeps case tables for the first two planes only.
void tst_matcher::noCaseAboveThePlanes()
{
    // The first two planes end at 0x1FFFF. Should a character beyond them gain a lower case in
    // Qt's tables, this fails and the matcher's tables no longer suffice.
    for (char32_t u = 0x20000; u < 0x110000; ++u) {
        if (QChar::toLower(u) != u)
            QFAIL(qPrintable(QString::number(u, 16)));
    }
}

void tst_matcher::matchAcrossEveryJoin()
{
    // In the third case the dotted capital takes two bytes where the keyword has one, so the match
    // is longer in the text than the keyword is. The last one has malformed bytes in its middle.
    const std::vector<std::pair<std::string, std::string>> cases = {
        { "xxxMAINxxx", "main" },
        { joined({ "xx", utf8(u"ÉTÉ"_s), "xx" }), utf8(u"été"_s) },
        { joined({ "xxMA", utf8(u"İ"_s), "Nxx" }), "main" },
        { "ab\xFF\xFE"
          "cd",
          "B\xFF\xFE"
          "C" },
    };
    for (const auto &[text, keyword] : cases) {
        for (std::size_t cut = 1; cut < text.size(); ++cut) {
            // Starting at cut makes the middle piece empty at first, so feeding zero bytes must
            // change nothing. For the 10 bytes of "xxxMAINxxx" this gives 45 pairs of cuts.
            for (std::size_t cut2 = cut; cut2 < text.size(); ++cut2) {
                Matcher m(keyword);
                m.feed(text.data(), cut);
                m.feed(text.data() + cut, cut2 - cut);
                m.feed(text.data() + cut2, text.size() - cut2);
                m.finish();
                QVERIFY2(m.found(), qPrintable(u"cut at %1 and %2"_s.arg(cut).arg(cut2)));
            }
        }
    }
}

// A match, or one byte short of it, at every place of a long piece: every lane of the vector
// searches and the places after the last full vector.
void tst_matcher::matchAtEveryPlace_data()
{
    QTest::addColumn<bool>("avx2");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("lead"); // at the start of the text, before any match

    for (bool avx2 : kVectorWidths) {
        const char *width = widthName(avx2);
        QTest::addRow("%s, ASCII", width) << avx2 << u"nEEdle"_s << QString();
        QTest::addRow("%s, one letter", width) << avx2 << u"q"_s << QString();
        // A Kelvin sign in the text sends an ASCII keyword with a k to the exact scan, which
        // skips to the three bytes a k can start with.
        QTest::addRow("%s, ASCII after a Kelvin sign", width) << avx2 << u"kelp"_s << u"\u212A"_s;
        QTest::addRow("%s, beyond ASCII", width) << avx2 << u"ÉtÉ"_s << QString();
    }
}

void tst_matcher::matchAtEveryPlace()
{
    QFETCH(bool, avx2);
    QFETCH(QString, keyword);
    QFETCH(QString, lead);
    const auto restore = useVectorWidth(avx2);
    // Asked after the setting was made: with AVX2 allowed, a "no" can only mean that the processor
    // lacks it.
    if (avx2 && !textmatch::usesAvx2())
        QSKIP("The processor has no AVX2");
    // Makes sure the row runs at the width it names; otherwise the SSE2 rows could pass while AVX2
    // did the work.
    QCOMPARE(textmatch::usesAvx2(), avx2);

    // The text gets the upper-case form, so no hit comes from equal bytes alone. Places and
    // lengths below count the bytes of that form, not its characters.
    const std::string k = utf8(keyword), upper = utf8(keyword.toUpper()), before = utf8(lead);
    const std::string filler = joined({ before, std::string(200, '.') });
    // Starts behind the lead, which must stay whole, and ends with the match on the last bytes.
    // The six letters of "needle" go to places 0 to 194, which is 195 texts.
    for (std::size_t at = before.size(); at + upper.size() <= filler.size(); ++at) {
        std::string text = filler;
        text.replace(at, upper.size(), upper);
        QVERIFY2(matchInPieces(text, k, { text.size() }), qPrintable(QString::number(at)));
        // Spoils only the last byte. For the accented keyword this leaves the first byte of its
        // last character behind, and half a character must not match.
        text[at + upper.size() - 1] = '.';
        QVERIFY2(!matchInPieces(text, k, { text.size() }), qPrintable(QString::number(at)));
    }
}

void tst_matcher::longKeyword()
{
    // Longer than any piece of the readers, ASCII and not.
    for (const QString &keyword : { u"ab"_s.repeated(6000), u"éb"_s.repeated(6000),
                                    u"éb"_s.repeated(1000), u"Ωx"_s.repeated(300) }) {
        // The keyword's upper-case form with two letters on each side, so the match neither starts
        // nor ends with the text.
        const std::string text = joined({ "zz", utf8(keyword.toUpper()), "zz" });
        const std::string k = utf8(keyword);
        // The first two keywords take 12000 and 18000 bytes, so their match runs over two and
        // three of these pieces.
        QVERIFY(matchInPieces(text, k, { 8192 }));
        QVERIFY(matchInPieces(text, k, { 100, 7 }));
        std::string broken = text;
        // The text is only four bytes longer than the keyword, so wherever the keyword might lie
        // it covers the middle byte, and one wrong byte there rules out a match.
        broken[broken.size() / 2] = '#';
        QVERIFY(!matchInPieces(broken, k, { 8192 }));
    }
}

void tst_matcher::resetForgetsText()
{
    Matcher m("main");
    // Half the keyword before the reset and half after it. If the reset kept the matcher's
    // progress, the two would join to "main".
    m.feed("ma", 2);
    m.reset();
    m.feed("in", 2);
    m.finish();
    QVERIFY(!m.found());
    // A reset after finish() makes the matcher ready for another text. The keyword stays, as the
    // last check confirms.
    m.reset();
    m.feed("xMAIN", 5);
    m.finish();
    QVERIFY(m.found());
    QCOMPARE(m.keyword(), std::string("main"));
}

namespace {

// Pieces of text chosen to hit the rule's corners: ASCII letters of both cases (with i and k),
// characters that lower to ASCII, accented letters, stray and cut UTF-8 bytes, the edges of the
// decoder.
const std::vector<std::string> &tokens()
{
    // Single bytes stand here beside the characters they belong to, so neighbours can combine by
    // chance: "\xC4" followed by "\xB0" becomes the dotted capital I. The NUL is built by count
    // because a literal would end at it.
    static const std::vector<std::string> t = {
        "a",
        "A",
        "b",
        "i",
        "I",
        "k",
        "K",
        "n",
        "N",
        " ",
        "\n",
        std::string(1, '\0'),
        "\xC4\xB0", // İ
        "\xE2\x84\xAA", // Kelvin sign
        "\xC4\xB1", // dotless i
        "\xC3\xA9",
        "\xC3\x89", // é É
        "\xC3\x9F", // ß
        "\xCE\xA3",
        "\xCF\x83", // Σ σ
        "\xF0\x90\x90\x80",
        "\xF0\x90\x90\xA8", // Deseret capital and small
        "\xC4",
        "\xB0",
        "\xE2",
        "\x84",
        "\xAA",
        "\xC3",
        "\xA9",
        "\xFF",
        "\x80",
        "\xED\xA0\x80",
        "\xF0\x90",
        "\x1A",
        // Either side of the edges of well-formed UTF-8: overlong forms, the last character
        // before the surrogates, the last character of all and the first bytes past it.
        "\xC0\x80",
        "\xE0\x9F\xBF",
        "\xED\x9F\xBF",
        "\xF0\x8F\xBF\xBF",
        "\xF4\x8F\xBF\xBF",
        "\xF4\x90\x80\x80",
    };
    return t;
}

// The count is of tokens, not bytes. A token has one to four bytes, so 60 tokens make at most 240
// bytes.
std::string randomText(std::mt19937 &rng, std::size_t tokenCount)
{
    std::uniform_int_distribution<std::size_t> pick(0, tokens().size() - 1);
    std::string s;
    for (std::size_t i = 0; i < tokenCount; ++i)
        s += tokens()[pick(rng)];
    return s;
}

// Two draws in five cut the keyword from the text, one makes plain ASCII, and two take a few
// random tokens. The mix keeps both answers frequent; purely random keywords would seldom match.
std::string randomKeyword(std::mt19937 &rng, const std::string &text)
{
    std::uniform_int_distribution<int> kind(0, 4);
    switch (kind(rng)) {
    case 0:
    case 1: { // a piece of the text, often a match
        // Without this, text.size() - 1 would wrap round to a huge number for an empty text.
        if (text.empty())
            return "a";
        std::uniform_int_distribution<std::size_t> at(0, text.size() - 1);
        // A byte position, so the piece may begin or end inside a character. That is wanted: such
        // a keyword holds stray bytes.
        const std::size_t from = at(rng);
        const std::size_t longest = kind(rng) == 4 ? 300 : 12; // now and then a long one
        // from is at most text.size() - 1, so at least one byte remains and the range is valid.
        std::uniform_int_distribution<std::size_t> len(1, std::min(longest, text.size() - from));
        std::string k = text.substr(from, len(rng));
        // Flipping bit 0x20 turns "a" (0x61) into "A" (0x41) and back. Bytes from 0x80 up are left
        // alone, as some locales count them as letters and flipping them would make other bytes.
        if (kind(rng) == 0) // swap the case of ASCII letters
            for (char &c : k)
                if (std::isalpha(static_cast<unsigned char>(c)) && (c & 0x80) == 0)
                    c = char(c ^ 0x20);
        return k;
    }
    case 2: { // plain ASCII, the fast path
        // Has i and k in both cases, so an ASCII keyword can also meet the two characters outside
        // ASCII that lower to them.
        static const std::string letters = "abiknIKAN ";
        std::uniform_int_distribution<std::size_t> len(1, 4), pick(0, letters.size() - 1);
        std::string k;
        for (std::size_t n = len(rng); n > 0; --n)
            k += letters[pick(rng)];
        return k;
    }
    default:
        return randomText(rng, std::uniform_int_distribution<std::size_t>(1, 3)(rng));
    }
}

std::vector<std::size_t> randomPieces(std::mt19937 &rng)
{
    // Neither the list nor a size in it can be empty or 0. The feeding loop in
    // feedDifferentialRandom() relies on both, as it takes the sizes unchecked.
    std::uniform_int_distribution<std::size_t> count(1, 5), size(1, 17);
    std::vector<std::size_t> p;
    for (std::size_t n = count(rng); n > 0; --n)
        p.push_back(size(rng));
    return p;
}

} // namespace

void tst_matcher::differentialRandom_data()
{
    vectorWidths();
}

void tst_matcher::differentialRandom()
{
    QFETCH(bool, avx2);
    const auto restore = useVectorWidth(avx2);
    if (avx2 && !textmatch::usesAvx2())
        QSKIP("The processor has no AVX2");
    QCOMPARE(textmatch::usesAvx2(), avx2);

    // A fixed seed gives the same rounds on every run, so a failure can be repeated. Adding or
    // moving a draw from rng changes all the rounds after it.
    std::mt19937 rng(20261222);
    // Mostly short texts, some long enough for the sixteen-byte scan.
    std::uniform_int_distribution<std::size_t> length(0, 60), longLength(60, 400);
    int positives = 0;
    for (int round = 0; round < 20000; ++round) {
        // Every fourth round takes a long text of 60 to 400 tokens; the others have at most 60 and
        // may be empty.
        const std::string text = randomText(rng, round % 4 == 0 ? longLength(rng) : length(rng));
        const std::string keyword = randomKeyword(rng, text);
        const std::vector<std::size_t> pieces = randomPieces(rng);
        const bool expected = referenceContains(text, keyword);
        positives += expected;
        // The size is past the end, so the text goes in as one piece. The split run uses the same
        // text, which separates errors at the joins from errors in the scan.
        const bool whole = matchInPieces(text, keyword, { text.size() + 1 });
        const bool split = matchInPieces(text, keyword, pieces);
        if (whole != expected || split != expected) {
            QString pieceList;
            for (std::size_t p : pieces)
                pieceList += QString::number(p) + u' ';
            // Printed as hex because the bytes may be malformed or contain NUL. Text, keyword and
            // pieces together are enough to build a fixed row from.
            QFAIL(qPrintable(u"text %1 keyword %2 pieces %3: expected %4"_s.arg(
                QString::fromLatin1(QByteArray::fromStdString(text).toHex(' ')),
                QString::fromLatin1(QByteArray::fromStdString(keyword).toHex(' ')), pieceList,
                expected ? u"match"_s : u"none"_s)));
        }
    }
    // Both answers were exercised.
    QVERIFY(positives > 2000);
    // Of 20000 rounds, between a tenth and nine tenths must match. A change to the tokens or
    // keywords that makes nearly all answers alike is caught here.
    QVERIFY(positives < 18000);
}

void tst_matcher::feed_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("nulAsSpace");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<bool>("mark");
    // The encoding is stored as an int, so the column needs no registered type.
    QTest::addColumn<int>("encoding");

    auto le = [](const QString &s) { return utf16(s, true); };
    auto be = [](const QString &s) { return utf16(s, false); };
    const int bytesEnc = int(Encoding::Bytes), u8 = int(Encoding::Utf8Bom),
              l16 = int(Encoding::Utf16LE), b16 = int(Encoding::Utf16BE);

    QTest::newRow("plain") << QByteArray("int main") << u"MAIN"_s << false << true << false
                           << bytesEnc;
    QTest::newRow("plain with mark")
        << QByteArray("main\x1A") << u"main"_s << false << true << true << bytesEnc;
    // A kept NUL is not a space, so the keyword fails here; the next row turns the option on and
    // matches.
    QTest::newRow("NUL kept") << QByteArray("a\0b", 3) << u"a b"_s << false << false << false
                              << bytesEnc;
    QTest::newRow("NUL as space") << QByteArray("xA\0B", 4) << u"a b"_s << true << true << false
                                  << bytesEnc;
    QTest::newRow("UTF-8 mark skipped") << QByteArray("\xEF\xBB\xBF") + u"Été"_s.toUtf8()
                                        << u"été"_s << false << true << false << u8;
    // The leading mark only tells the encoding. If it reached the matcher, this keyword would be
    // found.
    QTest::newRow("UTF-8 mark is not text")
        << QByteArray("\xEF\xBB\xBFx") << u"\uFEFF"_s << false << false << false << u8;
    QTest::newRow("UTF-16 LE") << le(u"int Main() { été; }"_s) << u"ÉTÉ"_s << false << true << false
                               << l16;
    QTest::newRow("UTF-16 LE without")
        << le(u"int Main()"_s) << u"xyz"_s << false << false << false << l16;
    QTest::newRow("UTF-16 BE") << be(u"int Main()"_s) << u"main"_s << false << true << false << b16;
    QTest::newRow("UTF-16 BE without")
        << be(u"int Main()"_s) << u"maim"_s << false << false << false << b16;
    // In little-endian order U+041A is the bytes 1A 04 and U+1A00 is 00 1A. Both contain the byte
    // 1A, but neither is the unit 0x001A.
    QTest::newRow("UTF-16 code unit holding 0x1A is text")
        << le(u"\u041A\u1A00 main"_s) << u"MAIN"_s << false << true << false << l16;
    QTest::newRow("UTF-16 BE code unit holding 0x1A is text")
        << be(u"\u1A41 main"_s) << u"MAIN"_s << false << true << false << b16;
    QTest::newRow("UTF-16 mark character")
        << le(u"main\u001A"_s) << u"main"_s << false << true << true << l16;
    QTest::newRow("UTF-16 NUL as space")
        << le(u"a\u0000b"_s) << u"A B"_s << true << true << false << l16;
    // The two units of the pair must be joined into one character before they are compared with
    // the keyword's four bytes.
    QTest::newRow("UTF-16 surrogate pair")
        << le(u"x\U0001F600y"_s) << u"\U0001F600Y"_s << false << true << false << l16;
    // Bytes that only start like a UTF-16 file match as they stand too; a byte 0x1A among them
    // is no end-of-file mark, only the character U+001A is.
    QTest::newRow("UTF-16 LE mark before plain text")
        << QByteArray("\xFF\xFExx main xx\x1A") << u"MAIN"_s << false << true << false << l16;
    QTest::newRow("UTF-16 BE mark before plain text")
        << QByteArray("\xFE\xFFxx main xx") << u"main"_s << false << true << false << b16;
    // As units, "x" and NUL make U+0078, and "y" and 1A make U+1A79, so there is no U+001A and no
    // mark. Taken as they stand, the bytes read "x y" once the NUL is a space.
    QTest::newRow("UTF-16 mark before plain text, NUL as space")
        << QByteArray("\xFF\xFEx\0y\x1A", 6) << u"X Y"_s << true << true << false << l16;
    QTest::newRow("UTF-16 mark before plain text, NUL kept")
        << QByteArray("\xFF\xFEx\0y\x1A", 6) << u"X Y"_s << false << false << false << l16;
    // The ten bytes of text fill five units, so 1A 00 falls on a unit of its own and is U+001A. In
    // the first of these rows a lone 1A is left over, which is no whole unit.
    QTest::newRow("UTF-16 mark before plain text with U+001A")
        << QByteArray("\xFF\xFExx main xx\x1A\0", 14) << u"main"_s << false << true << true << l16;
    // Nothing is left after the mark, so even an empty keyword is not found.
    QTest::newRow("mark alone") << QByteArray("\xFF\xFE") << QString() << false << false << false
                                << l16;
    // Two of the three bytes make no mark, so the encoding stays plain bytes and they count as
    // text.
    QTest::newRow("mark start only")
        << QByteArray("\xEF\xBB") << u"\xEF"_s << false << false << false << bytesEnc;
    // FF might begin a UTF-16 mark, and only the end of the file shows that it does not. It then
    // is text, so the empty keyword matches.
    QTest::newRow("one byte") << QByteArray("\xFF") << QString() << false << true << false
                              << bytesEnc;
}

void tst_matcher::feed()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, keyword);
    QFETCH(bool, nulAsSpace);
    QFETCH(bool, expected);
    QFETCH(bool, mark);
    QFETCH(int, encoding);

    // The second option stays on in all these rows; feedDifferentialRandom() draws it at random.
    const FeedOptions options { nulAsSpace, true };
    // Pieces of 1 and 2 bytes split the byte order marks, and 3 shifts the cuts against the
    // two-byte units. The last size gives the file in one piece.
    for (qsizetype piece : { qsizetype(1), qsizetype(2), qsizetype(3), file.size() + 1 }) {
        Matcher m(utf8(keyword));
        TextFeed f(m, options);
        for (qsizetype at = 0; at < file.size(); at += piece)
            f.feed(file.constData() + at, std::size_t(std::min(piece, file.size() - at)));
        // Must come before the results are read, since a short file may still be waiting for the
        // rest of a possible mark.
        f.finish();
        QCOMPARE(f.found(), expected);
        QCOMPARE(f.eofMark(), mark);
        QCOMPARE(int(f.encoding()), encoding);
    }
    // Holds the reference decoder to the same answers, as the random test below takes its word as
    // the truth.
    const testsupport::DecodedFile decoded = referenceDecode(bytes(file), options);
    QCOMPARE(decoded.contains(utf8(keyword)), expected);
    QCOMPARE(decoded.eofMark, mark);
}

void tst_matcher::feedDifferentialRandom_data()
{
    vectorWidths();
}

void tst_matcher::feedDifferentialRandom()
{
    QFETCH(bool, avx2);
    const auto restore = useVectorWidth(avx2);
    if (avx2 && !textmatch::usesAvx2())
        QSKIP("The processor has no AVX2");
    QCOMPARE(textmatch::usesAvx2(), avx2);

    std::mt19937 rng(1222);
    std::uniform_int_distribution<std::size_t> length(0, 40);
    std::uniform_int_distribution<int> markKind(0, 3), coin(0, 1);
    // No mark, then those of UTF-8, UTF-16 little-endian and UTF-16 big-endian. Random text behind
    // a UTF-16 mark is mostly not real UTF-16, which exercises matching the bytes as they stand.
    static const std::string marks[] = { "", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF" };
    for (int round = 0; round < 5000; ++round) {
        std::string file = joined({ marks[markKind(rng)], randomText(rng, length(rng)) });
        // The longest mark has three bytes, so dropping three keeps the mark out of keywords cut
        // from the file. A shorter mark costs a byte or more of text, which does no harm.
        const std::string keyword = randomKeyword(rng, file.size() > 3 ? file.substr(3) : file);
        // Values in braces are evaluated from left to right, so the same seed gives the same pair
        // of options.
        const FeedOptions options { coin(rng) == 1, coin(rng) == 1 };
        const testsupport::DecodedFile decoded = referenceDecode(file, options);
        const bool expected = decoded.contains(keyword);
        const bool mark = decoded.eofMark;
        const std::vector<std::size_t> pieces = randomPieces(rng);
        Matcher m(keyword);
        TextFeed f(m, options);
        std::size_t at = 0, i = 0;
        while (at < file.size()) {
            const std::size_t n = std::min(file.size() - at, pieces[i]);
            f.feed(file.data() + at, n);
            at += n;
            // Stays on the last size once the list is used up, as matchInPieces() does.
            i = std::min(i + 1, pieces.size() - 1);
        }
        f.finish();
        // The match and the end-of-file mark must both agree with the reference. The message gives
        // the file, then the keyword, in hex.
        QVERIFY2(f.found() == expected && f.eofMark() == mark,
                 qPrintable(QString::fromLatin1(QByteArray::fromStdString(file).toHex(' '))
                            + u" / "_s
                            + QString::fromLatin1(QByteArray::fromStdString(keyword).toHex(' '))));
    }
}

QTEST_APPLESS_MAIN(tst_matcher)
#include "tst_matcher.moc"

// SPDX-License-Identifier: MIT
// The matcher against the plain reference of the tests: decode, lower-case both the same way,
// search. Random bytes, keywords and piece boundaries; the text read (no mark), the UTF-8 and
// UTF-16 marks, the NUL rule of the binary read and the end-of-file mark.

#include "core/match/Matcher.h"
#include "core/match/TextFeed.h"
#include "fuzz/Check.h"
#include "tests/support/Encoders.h"
#include "tests/support/Reference.h"

#include <QChar>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using testsupport::kRawByte;
using testsupport::utf8Places;
using textmatch::Encoding;
using textmatch::FeedOptions;
using textmatch::Matcher;
using textmatch::TextFeed;

namespace {

// A text as UTF-16 code units; a byte outside valid UTF-8 becomes a lone low surrogate, so that
// broken UTF-16 comes along too.
std::string asUtf16(const std::string &text, bool littleEndian)
{
    QString units;
    for (const std::uint32_t place : utf8Places(text)) {
        if (place >= kRawByte) {
            units += QChar(char16_t(0xDC00 + (place - kRawByte)));
        } else if (QChar::requiresSurrogates(place)) {
            units += QChar(QChar::highSurrogate(place));
            units += QChar(QChar::lowSurrogate(place));
        } else {
            units += QChar(char16_t(place));
        }
    }
    return testsupport::utf16(units, littleEndian).toStdString();
}

// A keyword cut from the text with its letters' case changed here and there (upper case, title
// case, or another character of the same lower case), so that most keywords do occur.
std::string keywordFrom(const std::string &text, FuzzedDataProvider &in)
{
    if (text.empty())
        return {};
    const std::size_t from = in.ConsumeIntegralInRange<std::size_t>(0, text.size() - 1);
    const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, text.size() - from);
    const std::string slice = text.substr(from, length);
    std::string keyword;
    for (std::uint32_t cp : utf8Places(slice)) {
        if (cp >= kRawByte) {
            keyword += char(cp - kRawByte);
            continue;
        }
        switch (in.ConsumeIntegralInRange(0, 3)) {
        case 1:
            cp = QChar::toUpper(char32_t(cp));
            break;
        case 2:
            cp = QChar::toTitleCase(char32_t(cp));
            break;
        case 3:
            cp = cp == U'k' ? 0x212A : cp == U'i' ? 0x130 : cp == U's' ? 0x17F : cp;
            break;
        default:
            break;
        }
        testsupport::appendUtf8(keyword, cp);
    }
    return keyword;
}

std::vector<std::size_t> piecesFrom(FuzzedDataProvider &in)
{
    std::vector<std::size_t> pieces;
    const std::string sizes = in.ConsumeRandomLengthString(16);
    for (const char c : sizes)
        pieces.push_back(std::size_t(std::uint8_t(c) % 67) + 1);
    if (pieces.empty())
        pieces.push_back(1 << 20);
    return pieces;
}

template<typename Feeder>
void feedInPieces(const std::string &bytes, const std::vector<std::size_t> &pieces, Feeder &to)
{
    std::size_t at = 0;
    for (std::size_t i = 0; at < bytes.size(); ++i) {
        const std::size_t n = std::min(bytes.size() - at, pieces[i % pieces.size()]);
        to.feed(bytes.data() + at, n);
        at += n;
    }
}

QString hex(const std::string &bytes)
{
    return QString::fromLatin1(QByteArray::fromStdString(bytes).toHex(' '));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const auto flags = in.ConsumeIntegral<std::uint8_t>();
    const std::vector<std::size_t> pieces = piecesFrom(in);
    const std::string randomKeyword = in.ConsumeRandomLengthString(24);
    const std::string text = in.ConsumeRandomLengthString(4096);
    const std::string previous = in.ConsumeRandomLengthString(256);
    const FeedOptions options { (flags & 0x02) != 0, (flags & 0x04) != 0 };

    // The text as a file: as it is, after a UTF-8 mark, or as UTF-16 with its mark; or the raw
    // bytes after a UTF-16 mark, so that odd lengths and broken pairs come along.
    std::string file;
    switch ((flags >> 3) & 7) {
    case 1:
        file = "\xEF\xBB\xBF" + text;
        break;
    case 2:
        file = asUtf16(text, true);
        break;
    case 3:
        file = asUtf16(text, false);
        break;
    case 4:
        file = "\xFF\xFE" + text;
        break;
    case 5:
        file = "\xFE\xFF" + text;
        break;
    default:
        file = text;
        break;
    }
    const testsupport::DecodedFile decoded = testsupport::referenceDecode(file, options);
    // A keyword taken from what the file says, so that what UTF-16 decodes to is found too.
    const std::string keyword
        = (flags & 0x01) ? randomKeyword : keywordFrom((flags & 0x40) ? decoded.text : text, in);

    // The matcher alone, on the text as bytes, fed twice, each time after reset(); before, it has
    // read another file, to its end or cut short, as the text check's kept matcher has.
    {
        const bool expected = testsupport::referenceContains(text, keyword);
        Matcher matcher(keyword);
        feedInPieces(previous, pieces, matcher);
        if (flags & 0x80)
            matcher.finish();
        matcher.reset();
        for (const std::vector<std::size_t> &split : { pieces, std::vector<std::size_t> { 1 } }) {
            feedInPieces(text, split, matcher);
            matcher.finish();
            FUZZ_CHECK(matcher.found() == expected,
                       u"matcher: text "_s + hex(text) + u" keyword "_s + hex(keyword)
                           + u" expected "_s + QString::number(expected));
            matcher.reset();
        }
    }

    // The front end, on the file.
    const bool expected = decoded.contains(keyword);
    Matcher matcher(keyword);
    TextFeed feed(matcher, options);
    feedInPieces(file, pieces, feed);
    feed.finish();
    const QString detail = u"feed: file "_s + hex(file) + u" keyword "_s + hex(keyword)
        + u" nulAsSpace "_s + QString::number(options.nulAsSpace);
    FUZZ_CHECK(feed.found() == expected, detail + u" expected "_s + QString::number(expected));
    FUZZ_CHECK(feed.eofMark() == decoded.eofMark, detail);
    const Encoding encoding = file.starts_with("\xFF\xFE") ? Encoding::Utf16LE
        : file.starts_with("\xFE\xFF")                     ? Encoding::Utf16BE
        : file.starts_with("\xEF\xBB\xBF")                 ? Encoding::Utf8Bom
                                                           : Encoding::Bytes;
    FUZZ_CHECK(feed.encoding() == encoding, detail);
    return 0;
}

// The matcher against a plain reference written here: decode, lower-case both the same way, search.
// Random bytes, keywords and piece boundaries; the text read (no mark), the UTF-8 and UTF-16 marks,
// the NUL rule of the binary read and the end-of-file mark.

#include "Check.h"
#include "Matcher.h"
#include "TextFeed.h"

#include <QChar>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using textmatch::Encoding;
using textmatch::FeedOptions;
using textmatch::Matcher;
using textmatch::TextFeed;

namespace {

// ---- The reference ------------------------------------------------------------------------

// One place of a text: a character (its code point), or a byte outside valid UTF-8 (kByte + b).
constexpr std::uint32_t kByte = 0x200000;

// The well-formed UTF-8 sequences: the second byte's range depends on the first.
std::size_t sequenceAt(const std::string &s, std::size_t i, std::uint32_t &cp)
{
    const auto b = [&](std::size_t k) { return std::uint8_t(s[k]); };
    const std::uint8_t b0 = b(i);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        length = 2;
    else if (b0 == 0xE0)
        length = 3, low = 0xA0;
    else if (b0 == 0xED)
        length = 3, high = 0x9F;
    else if (b0 >= 0xE1 && b0 <= 0xEF)
        length = 3;
    else if (b0 == 0xF0)
        length = 4, low = 0x90;
    else if (b0 == 0xF4)
        length = 4, high = 0x8F;
    else if (b0 >= 0xF1 && b0 <= 0xF3)
        length = 4;
    if (length == 0 || i + length > s.size() || b(i + 1) < low || b(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (b(i + k) < 0x80 || b(i + k) > 0xBF)
            return 0;
    }
    const std::uint32_t lead = length == 2 ? b0 & 0x1F : length == 3 ? b0 & 0x0F : b0 & 0x07;
    cp = lead;
    for (std::size_t k = 1; k < length; ++k)
        cp = (cp << 6) | (b(i + k) & 0x3F);
    return length;
}

// Unicode's simple lower-case mapping. Qt's table leaves U+0130 alone because its full mapping
// has two characters; the simple one is i.
std::uint32_t simpleLower(std::uint32_t cp)
{
    return cp == 0x130 ? U'i' : QChar::toLower(char32_t(cp));
}

std::vector<std::uint32_t> places(const std::string &s)
{
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        std::uint32_t cp = 0;
        const std::size_t n = sequenceAt(s, i, cp);
        if (n == 0) {
            out.push_back(kByte + std::uint8_t(s[i]));
            ++i;
        } else {
            out.push_back(simpleLower(cp));
            i += n;
        }
    }
    return out;
}

bool contains(const std::string &text, const std::string &keyword)
{
    if (keyword.empty())
        return !text.empty();
    const std::vector<std::uint32_t> t = places(text), k = places(keyword);
    return std::search(t.begin(), t.end(), k.begin(), k.end()) != t.end();
}

void appendUtf8(std::string &out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// What a file says as text: a UTF-8 mark is dropped, a UTF-16 body is decoded (a lone surrogate
// or a last odd byte is U+FFFD), any other file is its bytes. The end-of-file mark is the byte
// 0x1A, or the character U+001A in UTF-16.
struct Decoded
{
    std::string text;
    bool eofMark = false;
};

Decoded decodeFile(const std::string &file, bool nulAsSpace)
{
    Decoded d;
    const bool le = file.starts_with("\xFF\xFE"), be = file.starts_with("\xFE\xFF");
    if (!le && !be) {
        d.text = file.starts_with("\xEF\xBB\xBF") ? file.substr(3) : file;
        d.eofMark = d.text.find('\x1A') != std::string::npos;
        if (nulAsSpace)
            std::replace(d.text.begin(), d.text.end(), '\0', ' ');
        return d;
    }
    std::vector<char16_t> units;
    for (std::size_t i = 2; i + 1 < file.size(); i += 2) {
        const auto a = std::uint8_t(file[i]), b = std::uint8_t(file[i + 1]);
        units.push_back(le ? char16_t(a | b << 8) : char16_t(a << 8 | b));
    }
    auto put = [&](std::uint32_t cp) {
        d.eofMark |= cp == 0x1A;
        appendUtf8(d.text, cp == 0 && nulAsSpace ? U' ' : cp);
    };
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (QChar::isHighSurrogate(u) && i + 1 < units.size()
            && QChar::isLowSurrogate(units[i + 1]))
            put(QChar::surrogateToUcs4(u, units[++i]));
        else
            put(QChar::isSurrogate(u) ? 0xFFFD : u);
    }
    if (file.size() % 2 == 1)
        put(0xFFFD);
    return d;
}

// ---- Inputs -------------------------------------------------------------------------------

// A text as UTF-16 code units; a byte outside valid UTF-8 becomes a lone low surrogate, so that
// broken UTF-16 comes along too.
std::string asUtf16(const std::string &text, bool littleEndian)
{
    std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    auto unit = [&](char16_t u) {
        const char lo = char(u & 0xFF), hi = char(u >> 8);
        out += littleEndian ? lo : hi;
        out += littleEndian ? hi : lo;
    };
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t cp = 0;
        const std::size_t n = sequenceAt(text, i, cp);
        if (n == 0) {
            unit(char16_t(0xDC00 + std::uint8_t(text[i])));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            unit(QChar::highSurrogate(cp));
            unit(QChar::lowSurrogate(cp));
        } else {
            unit(char16_t(cp));
        }
        i += n;
    }
    return out;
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
    for (std::size_t i = 0; i < slice.size();) {
        std::uint32_t cp = 0;
        const std::size_t n = sequenceAt(slice, i, cp);
        if (n == 0) {
            keyword += slice[i++];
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
        appendUtf8(keyword, cp);
        i += n;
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
    const Decoded decoded = decodeFile(file, options.nulAsSpace);
    // A keyword taken from what the file says, so that what UTF-16 decodes to is found too.
    const std::string keyword
        = (flags & 0x01) ? randomKeyword : keywordFrom((flags & 0x40) ? decoded.text : text, in);

    // The matcher alone, on the text as bytes, fed twice, each time after reset(); before, it has
    // read another file, to its end or cut short, as the text check's kept matcher has.
    {
        const bool expected = contains(text, keyword);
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
        FUZZ_CHECK(textmatch::referenceContains(text, keyword) == expected,
                   u"referenceContains: text "_s + hex(text) + u" keyword "_s + hex(keyword));
    }

    // The front end, on the file.
    const bool expected = contains(decoded.text, keyword);
    Matcher matcher(keyword);
    TextFeed feed(matcher, options);
    feedInPieces(file, pieces, feed);
    feed.finish();
    const QString detail = u"feed: file "_s + hex(file) + u" keyword "_s + hex(keyword)
        + u" nulAsSpace "_s + QString::number(options.nulAsSpace);
    FUZZ_CHECK(feed.found() == expected, detail + u" expected "_s + QString::number(expected));
    FUZZ_CHECK(feed.eofMark() == (options.watchEofMark && decoded.eofMark), detail);
    const Encoding encoding = file.starts_with("\xFF\xFE") ? Encoding::Utf16LE
        : file.starts_with("\xFE\xFF")                     ? Encoding::Utf16BE
        : file.starts_with("\xEF\xBB\xBF")                 ? Encoding::Utf8Bom
                                                           : Encoding::Bytes;
    FUZZ_CHECK(feed.encoding() == encoding, detail);
    bool referenceMark = false;
    FUZZ_CHECK(textmatch::referenceDecode(file, options, &referenceMark) == decoded.text
                   && referenceMark == (options.watchEofMark && decoded.eofMark),
               u"referenceDecode: "_s + detail);
    return 0;
}

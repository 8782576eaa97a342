// SPDX-License-Identifier: MIT
#include "tests/support/Reference.h"

#include <QChar>

#include <algorithm>
#include <iterator>

namespace testsupport {

namespace {

// The well-formed UTF-8 sequences of more than one byte, by their first byte: the length and
// the range of the second byte; every later byte is 80..BF.
struct Form
{
    std::uint8_t firstLow, firstHigh;
    std::size_t length;
    std::uint8_t secondLow, secondHigh;
};

constexpr Form kForms[] = {
    { 0xC2, 0xDF, 2, 0x80, 0xBF }, { 0xE0, 0xE0, 3, 0xA0, 0xBF }, { 0xE1, 0xEC, 3, 0x80, 0xBF },
    { 0xED, 0xED, 3, 0x80, 0x9F }, { 0xEE, 0xEF, 3, 0x80, 0xBF }, { 0xF0, 0xF0, 4, 0x90, 0xBF },
    { 0xF1, 0xF3, 4, 0x80, 0xBF }, { 0xF4, 0xF4, 4, 0x80, 0x8F },
};

// The code point of the well-formed sequence at text[i], and its length; 0 when there is none.
std::size_t sequenceAt(std::string_view text, std::size_t i, std::uint32_t &cp)
{
    // Read as unsigned: where char is signed, a byte of 0x80 and up would compare as negative.
    const auto byte = [&](std::size_t k) { return std::uint8_t(text[k]); };
    if (byte(i) < 0x80) {
        cp = byte(i);
        return 1;
    }
    const auto form = std::find_if(std::begin(kForms), std::end(kForms), [&](const Form &f) {
        return byte(i) >= f.firstLow && byte(i) <= f.firstHigh;
    });
    // The length test comes before any later byte is read, so a sequence cut off by the end of the
    // text gives 0 and is never read past.
    if (form == std::end(kForms) || i + form->length > text.size())
        return 0;
    if (byte(i + 1) < form->secondLow || byte(i + 1) > form->secondHigh)
        return 0;
    for (std::size_t k = 2; k < form->length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    }
    // The mask keeps the payload of the first byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2
    // 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
    cp = byte(i) & (0xFF >> (form->length + 1));
    for (std::size_t k = 1; k < form->length; ++k)
        cp = cp << 6 | (byte(i + k) & 0x3F);
    return form->length;
}

// Unicode's simple lower-case mapping. Qt's table leaves U+0130 alone because its full mapping
// has two characters; the simple one is i.
std::uint32_t simpleLower(std::uint32_t cp)
{
    return cp == 0x130 ? U'i' : QChar::toLower(char32_t(cp));
}

} // namespace

std::vector<std::uint32_t> utf8Places(std::string_view text)
{
    std::vector<std::uint32_t> places;
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t cp = 0;
        const std::size_t length = sequenceAt(text, i, cp);
        // Only one byte is passed over, so the next is tried afresh: E2 41 gives kRawByte + 0xE2
        // and then the letter A.
        if (length == 0) {
            places.push_back(kRawByte + std::uint8_t(text[i]));
            ++i;
        } else {
            places.push_back(cp);
            i += length;
        }
    }
    return places;
}

// Takes code points up to U+10FFFF and checks nothing; a surrogate would come out as three
// ill-formed bytes, so referenceDecode replaces lone ones first. U+FFFD becomes EF BF BD.
void appendUtf8(std::string &out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | cp >> 18);
        out += char(0x80 | (cp >> 12 & 0x3F));
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

bool referenceContains(std::string_view text, std::string_view keywordUtf8)
{
    if (keywordUtf8.empty())
        return !text.empty();
    auto lowered = [](std::string_view s) {
        std::vector<std::uint32_t> places = utf8Places(s);
        for (std::uint32_t &p : places) {
            // Raw bytes lie above all code points and have no letter case, so they match only
            // themselves.
            if (p < kRawByte)
                p = simpleLower(p);
        }
        return places;
    };
    const std::vector<std::uint32_t> t = lowered(text), k = lowered(keywordUtf8);
    // Places are compared, not bytes: the keyword byte A9 is not found inside the character C3 A9.
    return std::search(t.begin(), t.end(), k.begin(), k.end()) != t.end();
}

bool DecodedFile::contains(std::string_view keywordUtf8) const
{
    return referenceContains(text, keywordUtf8) || (raw && referenceContains(*raw, keywordUtf8));
}

DecodedFile referenceDecode(std::string_view fileBytes, textmatch::FeedOptions options)
{
    DecodedFile d;
    bool mark = false;
    const bool le = fileBytes.starts_with("\xFF\xFE"), be = fileBytes.starts_with("\xFE\xFF");
    if (!le && !be) {
        d.text = fileBytes.substr(fileBytes.starts_with("\xEF\xBB\xBF") ? 3 : 0);
        // Looked for in the bytes after a UTF-8 mark; the text is not cut there, only the flag is
        // set.
        mark = d.text.find('\x1A') != std::string::npos;
        if (options.nulAsSpace)
            std::replace(d.text.begin(), d.text.end(), '\0', ' ');
        d.eofMark = options.watchEofMark && mark;
        return d;
    }
    const std::string_view body = fileBytes.substr(2);
    d.raw = body;
    if (options.nulAsSpace)
        std::replace(d.raw->begin(), d.raw->end(), '\0', ' ');
    std::vector<char16_t> units;
    // Bytes 41 00 give 0x0041 in little-endian order and 0x4100 in big-endian. A last odd byte is
    // left for the end.
    for (std::size_t i = 0; i + 1 < body.size(); i += 2) {
        const auto a = std::uint8_t(body[i]), b = std::uint8_t(body[i + 1]);
        units.push_back(le ? char16_t(a | b << 8) : char16_t(a << 8 | b));
    }
    auto put = [&](std::uint32_t cp) {
        // Judged by the whole character, so a byte 0x1A inside U+1A41 does not count.
        mark = mark || cp == 0x1A;
        appendUtf8(d.text, cp == 0 && options.nulAsSpace ? U' ' : cp);
    };
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        // The pair D83D DE00 becomes U+1F600 and uses up both units. A high surrogate without its
        // partner becomes U+FFFD, and the unit after it is then read on its own.
        if (QChar::isHighSurrogate(u) && i + 1 < units.size()
            && QChar::isLowSurrogate(units[i + 1]))
            put(QChar::surrogateToUcs4(u, units[++i]));
        else
            put(QChar::isSurrogate(u) ? 0xFFFD : u);
    }
    if (body.size() % 2 == 1)
        put(0xFFFD);
    d.eofMark = options.watchEofMark && mark;
    return d;
}

} // namespace testsupport

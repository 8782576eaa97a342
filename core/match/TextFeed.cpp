// SPDX-License-Identifier: MIT
#include "core/match/TextFeed.h"

#include <algorithm>
#include <cstring>

namespace textmatch {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// markLength is 0 unless a mark is found. Undecided comes back while head is a true beginning of
// some mark: EF BB waits, EF 41 is Bytes at once, and an empty head waits too. With atEnd set the
// answer is final.
Encoding markOf(std::string_view head, bool atEnd, std::size_t &markLength)
{
    markLength = 0;
    auto startsWith = [&](std::string_view mark) { return head.substr(0, mark.size()) == mark; };
    auto couldStart = [&](std::string_view mark) {
        return head.size() < mark.size() && mark.substr(0, head.size()) == head;
    };
    static constexpr std::string_view utf8 = "\xEF\xBB\xBF", le = "\xFF\xFE", be = "\xFE\xFF";
    if (startsWith(utf8)) {
        markLength = 3;
        return Encoding::Utf8Bom;
    }
    if (startsWith(le)) {
        markLength = 2;
        return Encoding::Utf16LE;
    }
    if (startsWith(be)) {
        markLength = 2;
        return Encoding::Utf16BE;
    }
    if (!atEnd && (couldStart(utf8) || couldStart(le) || couldStart(be)))
        return Encoding::Undecided;
    return Encoding::Bytes;
}

} // namespace

// The length follows from the range: U+20AC is below 0x10000 and becomes E2 82 AC. ch is written
// as given; passUtf16 replaces lone surrogates before they get here.
void appendUtf8(std::string &out, char32_t ch)
{
    if (ch < 0x80) {
        out.push_back(char(ch));
    } else if (ch < 0x800) {
        out.push_back(char(0xC0 | (ch >> 6)));
        out.push_back(char(0x80 | (ch & 0x3F)));
    } else if (ch < 0x10000) {
        out.push_back(char(0xE0 | (ch >> 12)));
        out.push_back(char(0x80 | ((ch >> 6) & 0x3F)));
        out.push_back(char(0x80 | (ch & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (ch >> 18)));
        out.push_back(char(0x80 | ((ch >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((ch >> 6) & 0x3F)));
        out.push_back(char(0x80 | (ch & 0x3F)));
    }
}

TextFeed::TextFeed(Matcher &matcher, FeedOptions options)
    : mMatcher(matcher)
    , mOptions(options)
    , mEncoding(options.encoding)
{
    // A given encoding skips decide, so the second matcher has to be made here.
    if (mEncoding == Encoding::Utf16LE || mEncoding == Encoding::Utf16BE)
        mRawMatcher = std::make_unique<Matcher>(mMatcher.pattern());
}

std::size_t unitStart(const char *data, std::size_t size)
{
    // A byte that is no continuation byte always begins a character, and four continuation
    // bytes in a row cannot all belong to one.
    std::size_t at = 0;
    // The bytes 82 AC 41 give 2. When all of fewer than three bytes are continuation bytes, the
    // result is size.
    while (at < size && at < 3 && (std::uint8_t(data[at]) & 0xC0) == 0x80)
        ++at;
    return at;
}

bool TextFeed::found() const
{
    return mMatcher.found() || (mRawMatcher && mRawMatcher->found());
}

void TextFeed::decide(bool atEnd)
{
    std::size_t markLength;
    mEncoding = markOf(mHead, atEnd, markLength);
    // The mark goes before a matcher sees the bytes; what is left in mHead is text.
    if (mEncoding != Encoding::Undecided)
        mHead.erase(0, markLength);
    if (mEncoding == Encoding::Utf16LE || mEncoding == Encoding::Utf16BE)
        mRawMatcher = std::make_unique<Matcher>(mMatcher.pattern());
}

void TextFeed::feed(const char *data, std::size_t size)
{
    if (size == 0)
        return;
    if (mEncoding != Encoding::Undecided) {
        pass(data, size);
        return;
    }
    // Only the first few bytes are held; the rest of the piece goes straight on.
    const std::size_t take = std::min<std::size_t>(size, 3 - mHead.size());
    // Three bytes always decide, so mHead holds at most two before this. With FF held and FE 41 00
    // arriving, two bytes are taken, the mark is cut off, 41 is passed on, and then 00 completes
    // the letter A.
    mHead.append(data, take);
    decide(false);
    if (mEncoding == Encoding::Undecided)
        return;
    const std::string head = std::move(mHead);
    mHead.clear();
    pass(head.data(), head.size());
    pass(data + take, size - take);
}

void TextFeed::finish()
{
    if (mEncoding == Encoding::Undecided) {
        decide(true);
        const std::string head = std::move(mHead);
        mHead.clear();
        pass(head.data(), head.size());
    }
    if (mRawMatcher) {
        mOut.clear();
        const bool keepText = !found();
        // A high surrogate without its partner and half a code unit each become one replacement
        // character, in the order they stood in the file.
        if (mHighSurrogate != 0)
            put(kReplacement, keepText);
        if (mOddByte >= 0)
            put(kReplacement, keepText);
        mHighSurrogate = 0;
        mOddByte = -1;
        if (!mOut.empty() && keepText)
            mMatcher.feed(mOut.data(), mOut.size());
        mRawMatcher->finish();
    }
    mMatcher.finish();
}

void TextFeed::pass(const char *data, std::size_t size)
{
    if (size == 0)
        return;
    if (mEncoding == Encoding::Utf16LE || mEncoding == Encoding::Utf16BE)
        passUtf16(data, size);
    else
        passBytes(data, size);
}

void TextFeed::passBytes(const char *data, std::size_t size)
{
    // Looked for before matching, as feedBytes returns early once its matcher has found the
    // keyword, and the mark may come later.
    if (mOptions.watchEofMark && !mEofMark && std::memchr(data, 0x1A, size))
        mEofMark = true;
    feedBytes(mMatcher, data, size);
}

// The bytes as they stand, with the NUL rule.
void TextFeed::feedBytes(Matcher &matcher, const char *data, std::size_t size)
{
    if (matcher.found())
        return;
    if (mOptions.nulAsSpace && std::memchr(data, 0, size)) {
        mOut.resize(size);
        char *out = mOut.data();
        for (std::size_t i = 0; i < size; ++i)
            out[i] = data[i] != '\0' ? data[i] : ' ';
        matcher.feed(mOut.data(), mOut.size());
        return;
    }
    matcher.feed(data, size);
}

void TextFeed::put(char32_t ch, bool keepText)
{
    // Noted even when keepText is false, so the mark is still seen after a match.
    if (ch == 0x1A && mOptions.watchEofMark)
        mEofMark = true;
    if (ch == 0 && mOptions.nulAsSpace)
        ch = U' ';
    if (keepText)
        appendUtf8(mOut, ch);
}

void TextFeed::passUtf16(const char *data, std::size_t size)
{
    // After a match there is work left only while the end-of-file mark is watched for and not yet
    // seen.
    if (found() && (!mOptions.watchEofMark || mEofMark))
        return;
    // Must come before mOut is filled: with the NUL rule on, feedBytes uses mOut as its own
    // scratch.
    feedBytes(*mRawMatcher, data, size);
    const bool keepText = !found();
    const bool le = mEncoding == Encoding::Utf16LE;
    const auto *p = reinterpret_cast<const std::uint8_t *>(data);
    const std::uint8_t *end = p + size;
    mOut.clear();
    // A two-byte unit becomes at most three bytes of UTF-8; the 8 leaves room for what the last
    // piece carried over.
    mOut.reserve(size / 2 * 3 + 8);
    while (p < end) {
        std::uint8_t b0, b1;
        if (mOddByte >= 0) {
            b0 = std::uint8_t(mOddByte);
            mOddByte = -1;
        } else {
            b0 = *p++;
            if (p == end) {
                mOddByte = b0;
                break;
            }
        }
        b1 = *p++;
        const char16_t unit = le ? char16_t(b0 | (b1 << 8)) : char16_t((b0 << 8) | b1);
        if (mHighSurrogate != 0) {
            const char16_t high = mHighSurrogate;
            mHighSurrogate = 0;
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                put(0x10000 + ((char32_t(high) - 0xD800) << 10) + (unit - 0xDC00), keepText);
                continue;
            }
            // The high surrogate had no partner. The present unit is still to be handled, so the
            // code runs on below.
            put(kReplacement, keepText);
        }
        if (unit >= 0xD800 && unit <= 0xDBFF)
            mHighSurrogate = unit;
        else if (unit >= 0xDC00 && unit <= 0xDFFF)
            put(kReplacement, keepText);
        else
            put(unit, keepText);
    }
    if (!mOut.empty() && keepText)
        mMatcher.feed(mOut.data(), mOut.size());
}

} // namespace textmatch

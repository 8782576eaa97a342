// SPDX-License-Identifier: MIT
#include "core/lines/MatchingLines.h"

#include "core/match/Matcher.h"
#include "core/match/Places.h"
#include "core/readers/Reader.h"

#include <QChar>

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <span>
#include <string>
#include <utility>

namespace core {

namespace {

using textmatch::Encoding;
using textmatch::Place;
using textmatch::TextChar;

constexpr std::int64_t kReadSize = 1 << 20;
// The matcher looks at a file in stretches of this size first; only those that hold a match are
// looked through for its places, so that most of a large file goes at the matcher's speed.
constexpr std::size_t kStretch = 4 * 1024;
constexpr char16_t kEllipsis = u'\u2026';
constexpr int kBinaryContext = 32; // characters shown on either side of a match in a binary file

bool isContinuation(char b)
{
    return (std::uint8_t(b) & 0xC0) == 0x80;
}

// The line feeds in [p, end), eight bytes at a time: most of a large file is only counted.
std::int64_t countLineFeeds(const char *p, const char *end)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101, kLow = 0x7F7F7F7F7F7F7F7F;
    std::int64_t count = 0;
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        const std::uint64_t x = word ^ (kOnes * '\n');
        // A one in each byte of x that is zero, then their sum in the top byte.
        const std::uint64_t zeros = (~(((x & kLow) + kLow) | x | kLow)) >> 7;
        count += std::int64_t((zeros * kOnes) >> 56);
    }
    return count + std::count(p, end, '\n');
}

// What a character of the file looks like on screen. A text line shows its characters, with
// control characters as their pictures (so that none moves the line about) and bytes that are
// not UTF-8 as a replacement character; a binary file shows printable characters and dots.
char32_t shownChar(TextChar c, bool binary)
{
    if (c >= textmatch::kByte)
        return binary ? U'.' : U'\uFFFD';
    if (binary)
        return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && QChar::isPrint(c)) ? c : U'.';
    if (c == U'\t')
        return c;
    if (c < 0x20)
        return 0x2400 + c;
    if (c == 0x7F)
        return 0x2421;
    return QChar::isPrint(c) ? c : U'\uFFFD';
}

// A UTF-16 body, after its mark, as UTF-8 text with the file's offset of each byte's character:
// as the search decodes it, a lone surrogate or a last odd byte becomes U+FFFD.
class Utf16Stream
{
public:
    explicit Utf16Stream(bool littleEndian)
        : mLittleEndian(littleEndian)
    { }

    void decode(const char *data, std::size_t size, std::int64_t at, std::string &text,
                std::vector<std::int64_t> &sources)
    {
        const auto *p = reinterpret_cast<const std::uint8_t *>(data);
        for (std::size_t i = 0; i < size; ++i, ++at) {
            if (mOddAt < 0) {
                mOdd = p[i];
                mOddAt = at;
                continue;
            }
            const char16_t unit
                = mLittleEndian ? char16_t(mOdd | (p[i] << 8)) : char16_t((mOdd << 8) | p[i]);
            const std::int64_t unitAt = mOddAt;
            mOddAt = -1;
            if (mHighAt >= 0) {
                const std::int64_t highAt = std::exchange(mHighAt, -1);
                if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    put(0x10000 + ((char32_t(mHigh) - 0xD800) << 10) + (unit - 0xDC00), highAt,
                        text, sources);
                    continue;
                }
                put(0xFFFD, highAt, text, sources);
            }
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                mHigh = unit;
                mHighAt = unitAt;
            } else {
                put(unit >= 0xDC00 && unit <= 0xDFFF ? 0xFFFD : unit, unitAt, text, sources);
            }
        }
    }

    void finish(std::string &text, std::vector<std::int64_t> &sources)
    {
        if (mHighAt >= 0)
            put(0xFFFD, std::exchange(mHighAt, -1), text, sources);
        if (mOddAt >= 0)
            put(0xFFFD, std::exchange(mOddAt, -1), text, sources);
    }

private:
    static void put(char32_t ch, std::int64_t at, std::string &text,
                    std::vector<std::int64_t> &sources)
    {
        const std::size_t before = text.size();
        textmatch::appendUtf8(text, ch);
        sources.insert(sources.end(), text.size() - before, at);
    }

    bool mLittleEndian;
    std::uint8_t mOdd = 0;
    std::int64_t mOddAt = -1;
    char16_t mHigh = 0;
    std::int64_t mHighAt = -1;
};

// Takes a file's text as UTF-8 in pieces, finds the keyword's places in it, and makes the rows:
// a line and its number for each line that holds a match, or for a binary file the text around
// each match. Keeps only the last stretch of the text it needs for showing them.
class Collector
{
public:
    // start: the offset of the first byte of text. mapped: the text is a UTF-16 file's, and each
    // piece comes with the file's offset of every byte; otherwise text offsets are the file's.
    // nulAsSpace: NULs are matched as spaces, as the Binary read and a text inside match them.
    Collector(const Keyword &keyword, bool binary, bool nulAsSpace, bool mapped, std::int64_t start,
              const LinesLimits &limits, MatchingLines &out, QString where)
        : mBinary(binary)
        , mNulAsSpace(nulAsSpace)
        , mMapped(mapped)
        , mLimits(limits)
        , mOut(out)
        , mPlaces(keyword.pattern())
        , mMatcher(keyword.pattern())
        , mReach(std::int64_t(mPlaces.longestMatch()) + 8)
        , mKeep(4 * std::int64_t(std::max(limits.shown, 1)) + mReach + 64)
        , mPrefilter(!mapped && !mPlaces.byLines() && mReach + 64 <= std::int64_t(kStretch))
        , mHistFrom(start)
        , mPlacesAt(start)
        , mLineStart(start)
        , mLineStartSource(start)
        , mWhere(std::move(where))
    {
        mPlaces.restart(start);
    }

    void feed(const char *data, std::size_t size, const std::int64_t *sources)
    {
        for (std::size_t done = 0; done < size;) {
            const std::size_t n = std::min(kStretch, size - done);
            feedStretch(data + done, n, sources ? sources + done : nullptr);
            done += n;
        }
    }

    // The text has ended; whole: at the file's end, not at a limit.
    void finish(bool whole)
    {
        if (mPlacesAt == histEnd()) {
            mFound.clear();
            mPlaces.feed(nullptr, 0, true, mFound);
            for (const Place &place : mFound)
                onPlace(place);
        }
        if (!mBinary && whole) {
            endLine(histEnd(), false);
        } else {
            settle(std::nullopt, true);
        }
        while (!mPending.empty())
            mPending.pop_front();
    }

private:
    struct Pending
    {
        std::int64_t line;
        std::int64_t offset;
        std::int64_t start; // where the text shown begins
        std::int64_t matchEnd;
        bool cutFront;
    };

    std::int64_t histEnd() const { return mHistFrom + std::int64_t(mHist.size()); }
    const char *histAt(std::int64_t at) const { return mHist.data() + (at - mHistFrom); }
    std::int64_t sourceOf(std::int64_t at) const
    {
        return mMapped ? mHistSource[std::size_t(at - mHistFrom)] : at;
    }

    // The bytes as the Binary method's matcher sees them: NULs as spaces.
    std::string_view ruled(const char *data, std::size_t size, std::string &scratch) const
    {
        if (!mNulAsSpace || !std::memchr(data, 0, size))
            return { data, size };
        scratch.assign(data, size);
        std::replace(scratch.begin(), scratch.end(), '\0', ' ');
        return scratch;
    }

    // Where the text a match ending at or after at can take begins: a character's start.
    std::int64_t reachBack(std::int64_t at) const
    {
        std::int64_t from = std::max(mHistFrom, at - mReach);
        for (int i = 0; i < 3 && from < at && isContinuation(*histAt(from)); ++i)
            ++from;
        return from;
    }

    void feedStretch(const char *data, std::size_t size, const std::int64_t *sources)
    {
        const std::int64_t from = histEnd();
        mHist.append(data, size);
        if (sources)
            mHistSource.insert(mHistSource.end(), sources, sources + size);
        const std::string_view seen = ruled(data, size, mScratch);

        const std::int64_t back = reachBack(from);
        const std::string_view before = ruled(histAt(back), std::size_t(from - back), mScratch2);
        bool look = true;
        if (mPrefilter) {
            mMatcher.reset();
            mMatcher.feed(before.data(), before.size());
            mMatcher.feed(seen.data(), seen.size());
            look = mMatcher.found();
        }
        mFound.clear();
        if (look) {
            // After a stretch passed over, the places search starts again just before this one.
            if (mPlacesAt != from) {
                mPlaces.restart(back);
                mPlaces.feed(before.data(), before.size(), false, mFound);
            }
            mPlaces.feed(seen.data(), seen.size(), false, mFound);
            mPlacesAt = from + std::int64_t(size);
        }

        if (mBinary) {
            for (const Place &place : mFound)
                onPlace(place);
        } else {
            // The line ends before each place, then the place.
            const char *p = data;
            for (const Place &place : mFound) {
                const char *until = data
                    + std::clamp<std::int64_t>(place.start - from, p - data, std::int64_t(size));
                passLines(data, p, until, from);
                p = until;
                onPlace(place);
            }
            passLines(data, p, data + size, from);
        }
        settle(std::nullopt, false);
        trim();
    }

    void onPlace(const Place &place)
    {
        // A place may be found twice where the search started again.
        if (place.start < mLastPlaceEnd)
            return;
        mLastPlaceEnd = place.end;
        ++mOut.matches;
        if (!mBinary
            && (place.start < mLineStart
                || std::memchr(histAt(place.start), '\n', std::size_t(place.end - place.start)))) {
            ++mOut.acrossLines;
            return;
        }
        mRecent.push_back(place);
        if (!mBinary && mLineHasMatch)
            return;
        mLineHasMatch = true;
        ++mOut.lines;
        if (mOut.rows.size() + mPending.size() >= mLimits.rows)
            return;
        if (mBinary) {
            mPending.push_back({ 0, sourceOf(place.start),
                                 charsBack(place.start, kBinaryContext, mHistFrom), place.end,
                                 false });
            return;
        }
        // A line that fits is shown whole; a longer one from a little before its first match.
        const std::int64_t shown = mLimits.shown;
        if (mLineStart >= mHistFrom && charsBetween(mLineStart, place.end, shown + 1) <= shown) {
            mPending.push_back({ mLineNumber, mLineStartSource, mLineStart, place.end, false });
        } else {
            const std::int64_t start
                = charsBack(place.start, int(shown / 5), std::max(mLineStart, mHistFrom));
            mPending.push_back(
                { mLineNumber, mLineStartSource, start, place.end, start > mLineStart });
        }
    }

    // The line ends in [p, until) of a stretch that begins at offset from: the line under way
    // ends at the first, and the lines after it hold no place and pass together.
    void passLines(const char *data, const char *p, const char *until, std::int64_t from)
    {
        if (p >= until)
            return;
        const auto *first = static_cast<const char *>(std::memchr(p, '\n', std::size_t(until - p)));
        if (!first)
            return;
        endLine(from + (first - data), true);
        const char *rest = first + 1;
        const std::int64_t more = countLineFeeds(rest, until);
        if (more == 0)
            return;
        const auto *last
            = static_cast<const char *>(memrchr(rest, '\n', std::size_t(until - rest)));
        const std::int64_t at = from + (last - data);
        mLineNumber += more;
        mLineStart = at + 1;
        mLineStartSource = mMapped ? sourceOf(at) + 2 : at + 1;
    }

    // at: the offset of a line end ('\n'), or of the end of the text (newline false).
    void endLine(std::int64_t at, bool newline)
    {
        std::int64_t end = at;
        if (end > mLineStart && end > mHistFrom && *histAt(end - 1) == '\r')
            --end;
        settle(end, !newline);
        if (!newline)
            return;
        ++mLineNumber;
        mLineStart = at + 1;
        mLineStartSource = mMapped ? sourceOf(at) + 2 : at + 1;
        mLineHasMatch = false;
    }

    std::int64_t charsBetween(std::int64_t from, std::int64_t to, std::int64_t atMost) const
    {
        std::int64_t count = 0;
        for (std::int64_t at = from; at < to && count < atMost; ++at)
            count += !isContinuation(*histAt(at));
        return count;
    }

    // The start of the character count characters before at, not before floor.
    std::int64_t charsBack(std::int64_t at, int count, std::int64_t floor) const
    {
        for (int i = 0; i < count && at > floor; ++i) {
            --at;
            for (int k = 0; k < 3 && at > floor && isContinuation(*histAt(at)); ++k)
                --at;
        }
        return at;
    }

    // Makes the rows whose text is all here; lineEnd: the current line ends there; atEnd: no
    // more text comes.
    void settle(std::optional<std::int64_t> lineEnd, bool atEnd)
    {
        while (!mPending.empty()) {
            std::optional<MatchingLine> row = tryRow(mPending.front(), lineEnd, atEnd);
            if (!row)
                break;
            mOut.rows.push_back(std::move(*row));
            mPending.pop_front();
        }
        const std::int64_t needed = mPending.empty() ? mHistFrom : mPending.front().start;
        while (!mRecent.empty() && mRecent.front().end <= needed)
            mRecent.pop_front();
    }

    std::optional<MatchingLine> tryRow(const Pending &row, std::optional<std::int64_t> lineEnd,
                                       bool atEnd) const
    {
        const std::int64_t available = histEnd();
        const std::int64_t limit = lineEnd ? *lineEnd : available;
        const bool final = atEnd || lineEnd.has_value();
        std::int64_t at = row.start;
        int chars = 0, after = 0;
        while (at < limit && chars < mLimits.shown && (!mBinary || after < kBinaryContext)) {
            TextChar c;
            const std::size_t n = textmatch::readChar(histAt(at), histAt(limit), final, c);
            if (n == 0)
                break;
            if (at >= row.matchEnd)
                ++after;
            at += std::int64_t(n);
            ++chars;
        }
        // What follows the text shown must be here too, so that every match in it is known.
        if (!final && (at >= available || available - at < mReach))
            return std::nullopt;

        MatchingLine line;
        line.line = row.line;
        line.offset = row.offset;
        line.where = mWhere;
        if (row.cutFront)
            line.text.append(kEllipsis);
        std::vector<std::pair<std::int64_t, qsizetype>> places; // text offset -> shown index
        for (std::int64_t p = row.start; p < at;) {
            places.emplace_back(p, line.text.size());
            TextChar c;
            p += std::int64_t(textmatch::readChar(histAt(p), histAt(at), true, c));
            const char32_t shown = shownChar(c, mBinary);
            line.text.append(QChar::fromUcs4(shown));
        }
        places.emplace_back(at, line.text.size());
        const auto shownAt = [&places](std::int64_t offset) {
            return std::lower_bound(places.begin(), places.end(),
                                    std::pair<std::int64_t, qsizetype>(offset, 0))
                ->second;
        };
        for (const Place &place : mRecent) {
            if (place.end <= row.start || place.start >= at)
                continue;
            const qsizetype from = shownAt(std::max(place.start, row.start));
            const qsizetype to = shownAt(std::min(place.end, at));
            if (to > from)
                line.marks.append({ from, to - from });
        }
        if (!mBinary && at < limit)
            line.text.append(kEllipsis);
        return line;
    }

    // Lets go of the text no row needs any more, keeping what the next one may show before its
    // match.
    void trim()
    {
        std::int64_t keepFrom = histEnd() - mKeep;
        if (!mPending.empty())
            keepFrom = std::min(keepFrom, mPending.front().start);
        // Matched by lines, the places of the line under way are still to come, with what a
        // row shows before them.
        if (mPlaces.byLines())
            keepFrom = std::min(keepFrom, mPlaces.pendingFrom() - mKeep);
        keepFrom = std::max(keepFrom, mHistFrom);
        if (keepFrom - mHistFrom < std::int64_t(kStretch))
            return;
        for (int i = 0; i < 3 && isContinuation(*histAt(keepFrom)); ++i)
            --keepFrom;
        const std::size_t drop = std::size_t(keepFrom - mHistFrom);
        mHist.erase(0, drop);
        if (mMapped)
            mHistSource.erase(mHistSource.begin(), mHistSource.begin() + std::ptrdiff_t(drop));
        mHistFrom = keepFrom;
    }

    const bool mBinary;
    const bool mNulAsSpace;
    const bool mMapped;
    const LinesLimits &mLimits;
    MatchingLines &mOut;
    textmatch::KeywordPlaces mPlaces;
    textmatch::Matcher mMatcher;
    const std::int64_t mReach; // the most bytes a match takes, and a little
    const std::int64_t mKeep; // the text kept behind the last byte
    const bool mPrefilter;

    std::string mHist; // the last stretch of the text
    std::vector<std::int64_t> mHistSource; // for a UTF-16 file: the file's offset of each byte
    std::int64_t mHistFrom;
    std::int64_t mPlacesAt; // where the places search has read to
    std::int64_t mLastPlaceEnd = 0;
    std::vector<Place> mFound;
    std::deque<Place> mRecent; // places that a row still to be made may show
    std::deque<Pending> mPending;
    std::string mScratch, mScratch2;

    std::int64_t mLineNumber = 1;
    std::int64_t mLineStart;
    std::int64_t mLineStartSource;
    bool mLineHasMatch = false;
    const QString mWhere;
};

// The file, read piece by piece within the limits.
class Reader
{
public:
    Reader(host::ReadableFile &file, const LinesLimits &limits, std::stop_token stop)
        : mFile(file)
        , mLimits(limits)
        , mStop(std::move(stop))
        , mBuffer(mMemory.atLeast(
              std::size_t(limits.bytes >= 0 ? std::clamp<std::int64_t>(limits.bytes, 1, kReadSize)
                                            : kReadSize)))
    { }

    // The next piece from at, empty at the end, at a limit or after a failure.
    std::span<const char> read(std::int64_t at)
    {
        const std::int64_t length = mFile.lengthAtOpen();
        std::int64_t want = std::min<std::int64_t>(std::int64_t(mBuffer.size()), length - at);
        if (mLimits.bytes >= 0)
            want = std::min(want, mLimits.bytes - mRead);
        if (want <= 0 && at < length) {
            mCut = true;
            return {};
        }
        if (want <= 0)
            return {};
        if (mStop.stop_requested()
            || (mLimits.deadline && std::chrono::steady_clock::now() >= *mLimits.deadline)) {
            mCut = true;
            return {};
        }
        const host::ReadResult got = mFile.readAt(at, mBuffer.data(), want);
        mRead += got.bytes;
        if (got.problem != host::FileProblem::None) {
            mProblem = got.problem;
            return {};
        }
        return { mBuffer.data(), std::size_t(got.bytes) };
    }

    bool cut() const { return mCut; }
    host::FileProblem problem() const { return mProblem; }

private:
    host::ReadableFile &mFile;
    const LinesLimits &mLimits;
    std::stop_token mStop;
    host::ReadBuffer mMemory;
    std::span<char> mBuffer;
    std::int64_t mRead = 0;
    bool mCut = false;
    host::FileProblem mProblem = host::FileProblem::None;
};

// One text, given in pieces from its start: its byte-order mark told, a UTF-16 body decoded,
// and its lines collected. A text read as text stops at the end-of-file mark: it is binary.
class TextLines
{
public:
    // bytesAfterMark: after a UTF-16 mark, the bytes as they stand rather than the text.
    // inside: a text a reader gave, matched as the Binary read matches and never binary itself.
    TextLines(const Keyword &keyword, bool binary, bool bytesAfterMark, bool inside,
              const LinesLimits &limits, MatchingLines &out, QString where = {})
        : mKeyword(keyword)
        , mBinary(binary)
        , mNulAsSpace(binary || inside)
        , mBytesAfterMark(bytesAfterMark)
        , mLimits(limits)
        , mOut(out)
        , mWhere(std::move(where))
        , mFeed(mNothing, { mNulAsSpace, !binary && !inside })
    { }

    // False once the end-of-file mark is met by a text read as text.
    bool feed(const char *data, std::size_t size)
    {
        mFeed.feed(data, size);
        if (mFeed.eofMark())
            return false;
        if (!mCollector) {
            mHead.append(data, size);
            const Encoding encoding = mFeed.encoding();
            if (encoding != Encoding::Undecided) {
                const std::int64_t mark = begin(encoding);
                give(mHead.data() + mark, mHead.size() - std::size_t(mark), mark);
                mHead.clear();
            }
        } else {
            give(data, size, mAt);
        }
        mAt += std::int64_t(size);
        return true;
    }

    bool utf16() const
    {
        return mFeed.encoding() == Encoding::Utf16LE || mFeed.encoding() == Encoding::Utf16BE;
    }

    // The text has ended; whole: at its end, not at a limit.
    void finish(bool whole)
    {
        mFeed.finish();
        if (!mCollector) {
            const std::int64_t mark = begin(mFeed.encoding());
            if (std::int64_t(mHead.size()) > mark)
                give(mHead.data() + mark, mHead.size() - std::size_t(mark), mark);
        }
        if (mUtf16) {
            mText.clear();
            mSources.clear();
            mUtf16->finish(mText, mSources);
            mCollector->feed(mText.data(), mText.size(), mSources.data());
        }
        mCollector->finish(whole);
    }

private:
    std::int64_t begin(Encoding encoding)
    {
        mOut.encoding = encoding;
        std::int64_t mark = 0;
        if (encoding == Encoding::Utf8Bom) {
            mark = 3;
        } else if (encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE) {
            mark = 2;
            if (!mBytesAfterMark)
                mUtf16.emplace(encoding == Encoding::Utf16LE);
        }
        mCollector.emplace(mKeyword, mBinary, mNulAsSpace, mUtf16.has_value(), mUtf16 ? 0 : mark,
                           mLimits, mOut, mWhere);
        return mark;
    }

    void give(const char *data, std::size_t size, std::int64_t at)
    {
        if (!mUtf16) {
            mCollector->feed(data, size, nullptr);
            return;
        }
        mText.clear();
        mSources.clear();
        mUtf16->decode(data, size, at, mText, mSources);
        mCollector->feed(mText.data(), mText.size(), mSources.data());
    }

    const Keyword &mKeyword;
    const bool mBinary;
    const bool mNulAsSpace;
    const bool mBytesAfterMark;
    const LinesLimits &mLimits;
    MatchingLines &mOut;
    const QString mWhere;
    // The search's front end tells the mark and the end-of-file mark; the keyword is the
    // collector's to find, so its matcher is given one found at once, and costs nothing.
    textmatch::Matcher mNothing { std::string_view {} };
    textmatch::TextFeed mFeed;
    std::optional<Collector> mCollector;
    std::optional<Utf16Stream> mUtf16;
    std::string mHead; // the first bytes, until the mark is known
    std::string mText;
    std::vector<std::int64_t> mSources;
    std::int64_t mAt = 0;
};

// One reading of the file from its start, as text or as the Binary method reads it; after a
// UTF-16 mark perhaps as the bytes that follow it. A text reading that meets the end-of-file
// mark gives up and says so: the file is binary.
bool readPass(host::ReadableFile &file, const Keyword &keyword, bool binary, bool bytesAfterMark,
              const LinesLimits &limits, const std::stop_token &stop, MatchingLines &out)
{
    Reader reader(file, limits, stop);
    TextLines text(keyword, binary, bytesAfterMark, false, limits, out);
    std::int64_t at = 0;
    for (;;) {
        const std::span<const char> piece = reader.read(at);
        if (reader.problem() != host::FileProblem::None) {
            out = MatchingLines {};
            out.problem = reader.problem();
            return false;
        }
        if (piece.empty())
            break;
        if (!text.feed(piece.data(), piece.size()))
            return true;
        at += std::int64_t(piece.size());
    }
    out.whole = !reader.cut();
    text.finish(out.whole);
    return false;
}

bool pastLimit(const LinesLimits &limits, const std::stop_token &stop)
{
    return stop.stop_requested()
        || (limits.deadline && std::chrono::steady_clock::now() >= *limits.deadline);
}

// The texts inside a file its reader looks into, each with lines of its own and its place on
// every row; false when the file is none of the kinds looked inside. The texts are decoded as
// files are, but never taken for binary: the reader's text is read whatever the read method,
// and matched as the search matches it, NULs as spaces.
// bytesAfterMark: a text with a UTF-16 mark is read as the bytes after it; utf16 tells whether
// a text had one.
bool readInside(host::ReadableFile &file, const QByteArray &path, const Keyword &keyword,
                const LinesLimits &limits, const std::stop_token &stop, bool bytesAfterMark,
                MatchingLines &out, bool &utf16)
{
    readers::Reader reader;
    if (!reader.open(file, path))
        return false;
    out.inside = true;
    std::optional<TextLines> text;
    bool cut = false;
    readers::Piece piece;
    for (;;) {
        if (pastLimit(limits, stop)) {
            cut = true;
            break;
        }
        if (!reader.next(piece))
            break;
        if (piece.begins || !text) {
            if (text) {
                text->finish(true);
                utf16 = utf16 || text->utf16();
            }
            text.emplace(keyword, false, bytesAfterMark, true, limits, out, piece.place->shown());
        }
        text->feed(piece.text.data(), piece.text.size());
        if (limits.bytes >= 0 && reader.progress() >= limits.bytes) {
            cut = true;
            break;
        }
    }
    if (text) {
        text->finish(!cut);
        utf16 = utf16 || text->utf16();
    }
    out.encoding = Encoding::Bytes;
    out.troubles = reader.troubles();
    out.limits = reader.limits();
    // What a trouble kept from being read may hold the keyword.
    out.whole = !cut && out.troubles.empty();
    return true;
}

} // namespace

MatchingLines findMatchingLines(host::FileAccess &files, const QByteArray &path,
                                const Keyword &keyword, const LinesLimits &limits,
                                std::stop_token stop)
{
    MatchingLines out;
    host::FileProblem problem = host::FileProblem::None;
    const std::unique_ptr<host::ReadableFile> file = files.open(path, problem);
    if (!file) {
        out.problem = problem;
        return out;
    }
    bool utf16Inside = false;
    if (keyword.options.inside
        && readInside(*file, path, keyword, limits, stop, false, out, utf16Inside)) {
        // As in a file of its own, a text inside that begins with a UTF-16 mark matches by its
        // bytes after the mark too.
        if (utf16Inside && out.matches == 0) {
            MatchingLines bytes;
            readInside(*file, path, keyword, limits, stop, true, bytes, utf16Inside);
            if (bytes.matches > 0) {
                bytes.bytesAfterMark = true;
                out = std::move(bytes);
            }
        }
        return out;
    }
    if (readPass(*file, keyword, false, false, limits, stop, out)) {
        out = MatchingLines {};
        out.binary = true;
        readPass(*file, keyword, true, false, limits, stop, out);
    }
    // After a UTF-16 mark the file matches by its bytes too, as in the search.
    const bool utf16 = out.encoding == Encoding::Utf16LE || out.encoding == Encoding::Utf16BE;
    if (out.problem == host::FileProblem::None && utf16 && out.matches == 0) {
        MatchingLines bytes;
        bytes.binary = out.binary;
        readPass(*file, keyword, out.binary, true, limits, stop, bytes);
        if (bytes.problem != host::FileProblem::None || bytes.matches > 0) {
            bytes.encoding = out.encoding;
            bytes.bytesAfterMark = bytes.problem == host::FileProblem::None;
            out = std::move(bytes);
        }
    }
    return out;
}

MatchingLinesJob::MatchingLinesJob(std::unique_ptr<host::FileAccess> files, const QByteArray &path,
                                   const Keyword &keyword, const LinesLimits &limits)
    : mWorker([this, files = std::move(files), path, keyword, limits](std::stop_token stop) {
        MatchingLines found = findMatchingLines(*files, path, keyword, limits, stop);
        common::MutexLock lock(mMutex);
        mFound = std::move(found);
    })
{ }

MatchingLinesJob::~MatchingLinesJob() = default;

std::optional<MatchingLines> MatchingLinesJob::take()
{
    common::MutexLock lock(mMutex);
    return std::exchange(mFound, std::nullopt);
}

} // namespace core

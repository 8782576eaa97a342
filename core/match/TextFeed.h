// SPDX-License-Identifier: MIT
#pragma once

#include "core/match/Matcher.h"

#include <cstddef>
#include <memory>
#include <string>

namespace textmatch {

// How the front end reads a file's bytes.
enum class Encoding {
    Undecided, // fewer bytes than a mark needs, so far
    Bytes, // no byte-order mark: the bytes as they are
    Utf8Bom, // EF BB BF, skipped
    Utf16LE, // FF FE
    Utf16BE, // FE FF
};

struct FeedOptions
{
    // Every NUL character becomes a space before matching.
    bool nulAsSpace = false;
    // Watch for the end-of-file mark: the byte 0x1A, or the character U+001A in a UTF-16 file.
    bool watchEofMark = false;
    // How the bytes are read: decided by a mark at their start, or given, for bytes from the
    // middle of a file.
    Encoding encoding = Encoding::Undecided;
};

// Where a character certainly begins in bytes read from the middle of a file: a match found
// from there is one the whole file holds.
std::size_t unitStart(const char *data, std::size_t size);
// Appends ch to out as UTF-8.
void appendUtf8(std::string &out, char32_t ch);

// Reads a file's bytes for a Matcher: detects a byte-order mark at the start and decodes UTF-16
// to UTF-8, applies the NUL rule and watches for the end-of-file mark. Memory stays bounded by
// the largest piece fed.
//
// The mark is never text. A file may only start like a UTF-16 file, so after a UTF-16 mark a
// second matcher reads the bytes as they stand too, and the file matches when either finds the
// keyword. Ask found() here: the given matcher answers for the decoded text alone.
class TextFeed
{
public:
    TextFeed(Matcher &matcher, FeedOptions options = {});

    void feed(const char *data, std::size_t size);
    // The file has ended: decides a pending mark and finishes the matcher.
    void finish();

    bool eofMark() const { return mEofMark; }
    bool found() const;
    Encoding encoding() const { return mEncoding; }

private:
    void decide(bool atEnd);
    void pass(const char *data, std::size_t size);
    void passBytes(const char *data, std::size_t size);
    void feedBytes(Matcher &matcher, const char *data, std::size_t size);
    void passUtf16(const char *data, std::size_t size);
    void put(char32_t ch, bool keepText);

    Matcher &mMatcher;
    std::unique_ptr<Matcher> mRawMatcher; // after a UTF-16 mark: the bytes as they stand
    FeedOptions mOptions;
    Encoding mEncoding = Encoding::Undecided;
    bool mEofMark = false;
    std::string mHead; // bytes held until the mark is decided
    std::string mOut; // scratch for converted text
    int mOddByte = -1; // first byte of a UTF-16 code unit cut by a piece boundary
    char16_t mHighSurrogate = 0;
};

} // namespace textmatch

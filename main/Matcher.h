#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The one letter-case rule of the program, and the reader front end that feeds it a file.
//
// Rule: text and keyword are read as UTF-8. Every valid UTF-8 sequence is one character and is
// compared after Unicode's simple lower-case mapping; every byte that is not part of a valid
// sequence compares only with the same byte. So ASCII letters match in any case in any file,
// "ÉTÉ" finds "été", and "straße" does not find "STRASSE" (the simple mapping keeps lengths).
// An empty keyword is found in any text of at least one byte.
//
// Plain C++ apart from the lower-case table, which comes from Qt Core.
namespace textmatch {

// Streaming search for one keyword. Feed the bytes of a text in pieces of any size, call finish()
// after the last piece, then ask found(). A match across piece boundaries is found. Once found,
// further pieces are ignored. Not thread-safe; one object per text being read.
class Matcher
{
public:
    // keywordUtf8: the keyword as UTF-8 bytes (invalid bytes stand for themselves).
    explicit Matcher(std::string_view keywordUtf8);
    ~Matcher();
    Matcher(Matcher &&) noexcept;
    Matcher &operator=(Matcher &&) noexcept;
    Matcher(const Matcher &) = delete;
    Matcher &operator=(const Matcher &) = delete;

    void feed(const char *data, std::size_t size);
    // The text has ended; a UTF-8 sequence cut by the end is then taken as single bytes.
    void finish();
    // True once the keyword occurs in what was fed. Before finish() a match that ends in an
    // unfinished UTF-8 sequence at the very end is not yet reported.
    bool found() const;
    // Forgets the text fed so far; the keyword stays.
    void reset();

    const std::string &keyword() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The rule done the plain way (decode both, lower-case both, compare at every place): slow,
// for tests and fuzzers.
bool referenceContains(std::string_view text, std::string_view keywordUtf8);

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
};

// Reads a file's bytes for a Matcher: detects a byte-order mark at the start and decodes UTF-16
// to UTF-8, applies the NUL rule and watches for the end-of-file mark. Memory stays bounded by
// the largest piece fed.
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
    void passUtf16(const char *data, std::size_t size);
    void put(char32_t ch);

    Matcher &mMatcher;
    FeedOptions mOptions;
    Encoding mEncoding = Encoding::Undecided;
    bool mEofMark = false;
    std::string mHead; // bytes held until the mark is decided
    std::string mOut; // scratch for converted text
    int mOddByte = -1; // first byte of a UTF-16 code unit cut by a piece boundary
    char16_t mHighSurrogate = 0;
};

// The text a TextFeed hands to its matcher for the whole file at once, with the mark it saw:
// for tests and fuzzers.
std::string referenceDecode(std::string_view fileBytes, FeedOptions options,
                            bool *eofMark = nullptr);

} // namespace textmatch

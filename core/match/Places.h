// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// Where a keyword lies in a text, for showing it: the letter-case rule of Matcher, applied one
// character at a time. Matcher answers far faster whether a text holds the keyword at all; this
// says where, in the stretches that do.
namespace textmatch {

class Pattern;

// A character of a text: a code point, or kByte + b for a byte b outside valid UTF-8.
using TextChar = std::uint32_t;
inline constexpr TextChar kByte = 0x110000;

// Reads the character at p, before end: returns the bytes it takes, or 0 when the bytes up to
// end are the unfinished start of a valid sequence and more may follow (final false).
std::size_t readChar(const char *p, const char *end, bool final, TextChar &c);

// One match: bytes [start, end) of the text, counted from where the text began.
struct Place
{
    std::int64_t start;
    std::int64_t end;
    bool operator==(const Place &) const = default;
};

// The matches of one keyword in a UTF-8 text fed in pieces of any size, left to right, none
// overlapping another. Not thread-safe; one object per text being read.
class KeywordPlaces
{
public:
    // keywordUtf8: the keyword as UTF-8 bytes (invalid bytes stand for themselves). An empty
    // keyword is placed nowhere.
    explicit KeywordPlaces(std::string_view keywordUtf8);
    // The keyword under its options. Matched line by line, the matches of a line are found once
    // its end is fed.
    explicit KeywordPlaces(std::shared_ptr<const Pattern> pattern);
    ~KeywordPlaces();
    KeywordPlaces(const KeywordPlaces &) = delete;
    KeywordPlaces &operator=(const KeywordPlaces &) = delete;

    // The most bytes of text one match can take, when they are not a line's.
    std::size_t longestMatch() const;
    // Whether matches are found by lines; then no match found later starts before
    // pendingFrom().
    bool byLines() const;
    std::int64_t pendingFrom() const;
    // Feeds the next bytes of the text and appends each match that ends in them to found;
    // final: the text ends with them.
    void feed(const char *data, std::size_t size, bool final, std::vector<Place> &found);
    // Forgets what was fed: the next byte fed is byte at of the text, and begins a character.
    void restart(std::int64_t at);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace textmatch

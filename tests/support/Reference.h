// SPDX-License-Identifier: MIT
#pragma once

#include "core/match/TextFeed.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The matching rule done the plain way, to check the matcher against: decode, lower-case both
// sides, compare at every place. Its decoder and lower-casing are written apart from the
// matcher's, so that a fault in those shows as a difference. Slow; for tests and fuzzers.
namespace testsupport {

// One place of a text: a character (its code point), or kRawByte + b for a byte b that is not
// part of a well-formed UTF-8 sequence.
constexpr std::uint32_t kRawByte = 0x200000;

// The places of a text read as UTF-8, in their own case.
std::vector<std::uint32_t> utf8Places(std::string_view text);

void appendUtf8(std::string &out, std::uint32_t cp);

// Whether the keyword (UTF-8) occurs in the text, letter case ignored. An empty keyword occurs
// in any text of at least one byte.
bool referenceContains(std::string_view text, std::string_view keywordUtf8);

// What a TextFeed makes of a whole file. The mark is never text.
struct DecodedFile
{
    // After the mark: a UTF-16 body decoded to UTF-8 (a lone surrogate or a last odd byte is
    // U+FFFD), any other file as its bytes; NULs made spaces when the options say so.
    std::string text;
    // After a UTF-16 mark also the same bytes undecoded, NUL rule applied: a file may only
    // start with what looks like a mark.
    std::optional<std::string> raw;
    // Whether the end-of-file mark was watched for and seen: the byte 0x1A, or the character
    // U+001A in a UTF-16 file.
    bool eofMark = false;

    // Whether the text or the raw bytes hold the keyword.
    bool contains(std::string_view keywordUtf8) const;
};

DecodedFile referenceDecode(std::string_view fileBytes, textmatch::FeedOptions options);

} // namespace testsupport

// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace textmatch {
class Pattern;
}

// The one letter-case rule of the program, as a streaming search.
//
// Rule: text and keyword are read as UTF-8. Every valid UTF-8 sequence is one character and is
// compared after Unicode's simple lower-case mapping; every byte that is not part of a valid
// sequence compares only with the same byte. So ASCII letters match in any case in any file,
// "ÉTÉ" finds "été", and "straße" does not find "STRASSE" (the simple mapping keeps lengths).
// An empty keyword is found in any text of at least one byte.
//
// Plain C++ apart from the lower-case table, which comes from Qt Core. The other rules of a
// keyword's options (Pattern) are found line by line, behind the same interface.
namespace textmatch {

// Streaming search for one keyword. Feed the bytes of a text in pieces of any size, call finish()
// after the last piece, then ask found(). A match across piece boundaries is found. Once found,
// further pieces are ignored. Not thread-safe; one object per text being read.
class Matcher
{
public:
    // keywordUtf8: the keyword as UTF-8 bytes (invalid bytes stand for themselves).
    explicit Matcher(std::string_view keywordUtf8);
    // The keyword under its options.
    explicit Matcher(std::shared_ptr<const Pattern> pattern);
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
    const std::shared_ptr<const Pattern> &pattern() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The scanner's byte searches use AVX2 where the processor has it, else SSE2, with the same
// answers. Tests turn AVX2 off to compare the two; a Matcher keeps what was in force when it was
// made.
void allowAvx2(bool allowed);
// Whether a Matcher made now uses AVX2.
bool usesAvx2();

} // namespace textmatch

// SPDX-License-Identifier: MIT
#pragma once

// How a keyword matches, and which files a search lists. The defaults are the program's first
// rule: letter case ignored, the keyword as text anywhere, the files that hold it.
namespace textmatch {

struct MatchOptions
{
    bool caseSensitive = false; // letters match only in the case typed
    bool wholeWords = false; // the match is neither preceded nor followed by a word character
    bool regex = false; // the keyword is a regular expression, matched within one line
    bool withoutMatch = false; // the search lists the files that do not hold the keyword
    // Compressed files, archives, documents and PDFs are searched in the text they hold.
    bool inside = false;

    bool operator==(const MatchOptions &) const = default;
    // Whether the keyword is found as the first rule finds it (withoutMatch and inside aside:
    // they change which files are listed and what is read, not how the keyword is found).
    bool literal() const { return !caseSensitive && !wholeWords && !regex; }
    bool isDefault() const { return literal() && !withoutMatch && !inside; }
};

// Whether a file whose text was read to its end, and holds the keyword or not, is one of the
// search's results. A file that was not read to its end is never asked about, so it is never a
// result, with or without withoutMatch: a binary file passed over by the ASCII method, a file
// that could not be read, one skipped or declined by the user, one the run stopped in. Nothing
// is known of its text, and a list of files "without the keyword" must not hold one that might
// have it. An empty file lacks every keyword, so withoutMatch lists it.
inline bool isResult(const MatchOptions &options, bool holds)
{
    return holds != options.withoutMatch;
}

} // namespace textmatch

// SPDX-License-Identifier: MIT
#pragma once

#include "core/match/Pattern.h"
#include "core/match/Places.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A regular expression looked for within the lines of a text fed in pieces of any size. Lines
// end at '\n'; a match never takes one. Complete lines are searched where they lie in a piece,
// so only a line cut by a piece's end is copied.
//
// No pattern makes it hang: a search that takes more than a bound of backtracking steps is done
// again for its line by PCRE2's other algorithm, which never backtracks.
namespace textmatch {

class LineSearch
{
public:
    explicit LineSearch(std::shared_ptr<const Pattern> pattern);
    ~LineSearch();
    LineSearch(const LineSearch &) = delete;
    LineSearch &operator=(const LineSearch &) = delete;

    // Feeds the next bytes; final: the text ends with them. Without places, the search stops at
    // the first match (found()); with them, every match of the lines that end in these bytes is
    // appended, left to right, none overlapping another, none empty.
    void feed(const char *data, std::size_t size, bool final, std::vector<Place> *places);
    bool found() const { return mFound; }
    // Forgets what was fed: the next byte fed is byte at of the text, and begins a line.
    void reset(std::int64_t at = 0);
    // The offset of the first byte of the line under way: no match found later starts before it.
    std::int64_t lineStart() const { return mCarryAt; }

private:
    // The text has ended: the line under way is complete.
    void lastLine(std::vector<Place> *places);
    // Searches complete lines: the whole of [data, data + size) is one line, or several parted
    // by '\n'; at is the text offset of data.
    void search(const char *data, std::size_t size, std::int64_t at, bool oneLine,
                std::vector<Place> *places);
    void searchLines(const char *data, std::size_t size, std::size_t from, std::int64_t at,
                     std::vector<Place> *places);

    std::shared_ptr<const Pattern> mPattern;
    struct Engine;
    std::unique_ptr<Engine> mEngine;
    std::string mCarry; // the line cut by the last piece's end
    std::int64_t mCarryAt = 0; // its offset in the text
    bool mFound = false;
};

} // namespace textmatch

// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstdint>

namespace core {

// Where the Binary read's pieces lie. Each piece is size bytes long and begins as many bytes
// before the end of the one before as the keyword has characters, at most half a piece, so that
// a long keyword still moves the read on. A piece is read while it ends before the file does;
// the rest of the file follows the last one.
struct Pieces
{
    std::int64_t size = 8192;

    // Where the piece after the one that ended at position begins.
    std::int64_t startAfter(std::int64_t position, std::int64_t keywordLength) const
    {
        if (position == 0)
            return 0;
        return std::max<std::int64_t>(position - std::min(keywordLength, size / 2), 0);
    }
    // Whether a piece follows position in a file this long; else the rest is read.
    bool follows(std::int64_t position, std::int64_t length) const
    {
        return length >= 0 && position + size < length;
    }
};

} // namespace core

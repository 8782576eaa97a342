// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace readers {

// How far a reader goes into one file. What it holds in memory at once stays below about
//   held + window + depth × 1 MiB + sharedStrings + 3 × xmlToken
// (with the values below, 180 MiB in the worst case, a few MiB for an ordinary file), besides
// what poppler keeps of one PDF page and the dictionary a 7z archive declares, which libarchive
// takes as it stands.
struct Limits
{
    static constexpr std::int64_t kMiB = std::int64_t(1) << 20;

    // Containers within containers, the file itself the first: a member that is an archive or
    // compressed at this depth is not looked inside.
    int depth = 4;
    // Bytes unpacked from one file, at all depths together.
    std::int64_t unpacked = std::int64_t(4) << 30;
    // Bytes unpacked per byte read from the disk, once more than ratioFrom bytes are unpacked.
    // Deflate alone never passes 1032; a bomb of nested archives does at once.
    std::int64_t ratio = 1000;
    std::int64_t ratioFrom = 32 * kMiB;
    // A zip, 7z or PDF inside another container is read into memory whole, since its reader
    // seeks; all such members open at once together.
    std::int64_t held = 32 * kMiB;
    // The dictionaries or windows the decompressors open at once may declare, in all (xz -9
    // takes 64 MiB), as the first header of each stream declares them.
    std::int64_t window = 64 * kMiB;
    // Elements within elements in a document's XML.
    int xmlDepth = 256;
    // One token of a document's XML (a run of text, a tag with its attributes).
    std::int64_t xmlToken = 16 * kMiB;
    // A workbook's table of shared strings.
    std::int64_t sharedStrings = 32 * kMiB;
    // Bytes of a member's path kept and shown.
    int pathBytes = 4096;
};

} // namespace readers

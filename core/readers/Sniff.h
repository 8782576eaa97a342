// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace readers {

// What a file's first bytes say it is.
enum class Kind {
    Plain, // none of the kinds below: read as its bytes
    Compressed, // gzip, bzip2, xz, lzma, zstd or lz4: one stream, perhaps of a tar or cpio
    Zip, // also jar, epub and the office documents
    Tar,
    SevenZip,
    Cpio,
    Pdf,
};

// What sniff() looks at: tar's header is 512 bytes long. Fewer bytes are fine for a short file.
inline constexpr std::size_t kSniffBytes = 512;

// The kind of a file by its first bytes (up to kSniffBytes of them), never by its name.
Kind sniff(std::string_view head);

// The memory a compressed stream's decompressor takes, as its first header declares it (xz's and
// lzma's dictionary, zstd's window); 0 where the format keeps it small or the header says nothing.
std::int64_t declaredWindow(std::string_view head);

} // namespace readers

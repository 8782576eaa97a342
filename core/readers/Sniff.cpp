// SPDX-License-Identifier: MIT
#include "core/readers/Sniff.h"

#include <algorithm>
#include <array>

namespace readers {

namespace {

std::uint8_t byteAt(std::string_view head, std::size_t at)
{
    return static_cast<std::uint8_t>(head[at]);
}

bool startsWith(std::string_view head, std::string_view mark)
{
    return head.substr(0, mark.size()) == mark;
}

bool allOf(std::string_view text, bool (*test)(char))
{
    return std::all_of(text.begin(), text.end(), test);
}

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A tar header: its checksum field (octal, ended by a space or NUL) is the sum of its bytes with
// that field taken as spaces, unsigned or, as some old writers had it, signed.
bool isTarHeader(std::string_view head)
{
    if (head.size() < 512 || head[0] == '\0')
        return false;
    std::int64_t stored = 0;
    std::size_t at = 148;
    while (at < 156 && head[at] == ' ')
        ++at;
    const std::size_t digitsFrom = at;
    while (at < 156 && isOctal(head[at]))
        stored = stored * 8 + (head[at++] - '0');
    if (at == digitsFrom || (at < 156 && head[at] != ' ' && head[at] != '\0'))
        return false;
    std::int64_t sumUnsigned = 0;
    std::int64_t sumSigned = 0;
    for (std::size_t i = 0; i < 512; ++i) {
        const char c = i >= 148 && i < 156 ? ' ' : head[i];
        sumUnsigned += static_cast<unsigned char>(c);
        sumSigned += static_cast<signed char>(c);
    }
    return stored == sumUnsigned || stored == sumSigned;
}

// The old binary cpio header: the magic 070707 as a 16-bit word in either byte order, and a name
// whose size the header gives, ended by its NUL.
bool isBinaryCpio(std::string_view head)
{
    if (head.size() < 26)
        return false;
    const bool little = byteAt(head, 0) == 0xC7 && byteAt(head, 1) == 0x71;
    const bool big = byteAt(head, 0) == 0x71 && byteAt(head, 1) == 0xC7;
    if (!little && !big)
        return false;
    const std::size_t nameSize = little ? byteAt(head, 20) | byteAt(head, 21) << 8
                                        : byteAt(head, 20) << 8 | byteAt(head, 21);
    return nameSize > 0 && 26 + nameSize <= head.size() && head[26 + nameSize - 1] == '\0';
}

bool isLzmaAlone(std::string_view head)
{
    // The properties byte every writer uses (lc 3, lp 0, pb 2), a dictionary of 4 KiB to 1.5
    // GiB, and an unpacked size that is unknown (all ones) or below 256 GiB.
    if (head.size() < 13 || byteAt(head, 0) != 0x5D)
        return false;
    const std::uint32_t dictionary = byteAt(head, 1) | byteAt(head, 2) << 8 | byteAt(head, 3) << 16
        | std::uint32_t(byteAt(head, 4)) << 24;
    if (dictionary < 4096 || dictionary > (3u << 29))
        return false;
    const bool unknown = std::all_of(head.begin() + 5, head.begin() + 13,
                                     [](char c) { return static_cast<std::uint8_t>(c) == 0xFF; });
    return unknown || (byteAt(head, 12) == 0 && byteAt(head, 11) == 0 && byteAt(head, 10) == 0);
}

// xz's variable-length integer at at, moved past; false when cut or too long.
bool readVarint(std::string_view head, std::size_t &at, std::uint64_t &value)
{
    value = 0;
    for (int shift = 0; shift < 63; shift += 7) {
        if (at >= head.size())
            return false;
        const std::uint8_t b = byteAt(head, at++);
        value |= std::uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

// The dictionary of the LZMA2 filter in the first block header of an xz stream.
std::int64_t xzDictionary(std::string_view head)
{
    constexpr std::size_t kBlock = 12;
    if (head.size() <= kBlock + 2 || byteAt(head, kBlock) == 0)
        return 0;
    std::size_t at = kBlock + 1;
    const std::uint8_t flags = byteAt(head, at++);
    std::uint64_t skipped = 0;
    if ((flags & 0x40) && !readVarint(head, at, skipped))
        return 0;
    if ((flags & 0x80) && !readVarint(head, at, skipped))
        return 0;
    const int filters = (flags & 0x03) + 1;
    for (int i = 0; i < filters; ++i) {
        std::uint64_t id = 0;
        std::uint64_t size = 0;
        if (!readVarint(head, at, id) || !readVarint(head, at, size) || at + size > head.size())
            return 0;
        if (id == 0x21 && size == 1) {
            const std::uint8_t bits = byteAt(head, at) & 0x3F;
            if (bits >= 40)
                return std::int64_t(0xFFFFFFFF);
            return std::int64_t(2 | (bits & 1)) << (bits / 2 + 11);
        }
        at += size;
    }
    return 0;
}

std::int64_t zstdWindow(std::string_view head)
{
    if (head.size() < 6)
        return 0;
    const std::uint8_t descriptor = byteAt(head, 4);
    const bool singleSegment = descriptor & 0x20;
    if (!singleSegment) {
        const std::uint8_t window = byteAt(head, 5);
        const std::int64_t base = std::int64_t(1) << (10 + (window >> 3));
        return base + base / 8 * (window & 7);
    }
    // One segment: the window is the content's size, after the dictionary id.
    static constexpr std::array<std::size_t, 4> kIdBytes { 0, 1, 2, 4 };
    static constexpr std::array<std::size_t, 4> kSizeBytes { 1, 2, 4, 8 };
    const std::size_t at = 5 + kIdBytes[descriptor & 3];
    const std::size_t bytes = kSizeBytes[descriptor >> 6];
    if (head.size() < at + bytes)
        return 0;
    std::uint64_t size = 0;
    for (std::size_t i = bytes; i-- > 0;)
        size = size << 8 | byteAt(head, at + i);
    if (bytes == 2)
        size += 256;
    return size > (std::uint64_t(1) << 62) ? std::int64_t(1) << 62 : std::int64_t(size);
}

} // namespace

Kind sniff(std::string_view head)
{
    using namespace std::string_view_literals;
    if (head.size() >= 3 && byteAt(head, 0) == 0x1F && byteAt(head, 1) == 0x8B
        && byteAt(head, 2) == 0x08)
        return Kind::Compressed;
    if (head.size() >= 10 && startsWith(head, "BZh"sv) && head[3] >= '1' && head[3] <= '9'
        && (head.substr(4, 6) == "1AY&SY"sv || head.substr(4, 6) == "\x17rE8P\x90"sv))
        return Kind::Compressed;
    if (startsWith(head,
                   "\xFD"
                   "7zXZ\0"sv)
        || startsWith(head, "\x28\xB5\x2F\xFD"sv) || startsWith(head, "\x04\x22\x4D\x18"sv)
        || startsWith(head, "\x02\x21\x4C\x18"sv) || isLzmaAlone(head))
        return Kind::Compressed;
    if (startsWith(head, "PK\x03\x04"sv))
        return Kind::Zip;
    if (startsWith(head, "7z\xBC\xAF\x27\x1C"sv))
        return Kind::SevenZip;
    if (startsWith(head, "%PDF-"sv))
        return Kind::Pdf;
    if (head.size() >= 76 && startsWith(head, "070707"sv) && allOf(head.substr(6, 70), isOctal))
        return Kind::Cpio;
    if (head.size() >= 110 && (startsWith(head, "070701"sv) || startsWith(head, "070702"sv))
        && allOf(head.substr(6, 104), isHex))
        return Kind::Cpio;
    if (isBinaryCpio(head))
        return Kind::Cpio;
    if (isTarHeader(head))
        return Kind::Tar;
    return Kind::Plain;
}

std::int64_t declaredWindow(std::string_view head)
{
    using namespace std::string_view_literals;
    if (startsWith(head,
                   "\xFD"
                   "7zXZ\0"sv))
        return xzDictionary(head);
    if (startsWith(head, "\x28\xB5\x2F\xFD"sv))
        return zstdWindow(head);
    if (isLzmaAlone(head))
        return byteAt(head, 1) | byteAt(head, 2) << 8 | byteAt(head, 3) << 16
            | std::int64_t(byteAt(head, 4)) << 24;
    return 0;
}

} // namespace readers

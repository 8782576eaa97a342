// SPDX-License-Identifier: MIT
#pragma once

#include "core/readers/Limits.h"
#include "core/readers/Place.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace readers {

// Why part of a file was not searched.
struct Trouble
{
    enum class Kind {
        Encrypted, // a member, or the whole file, needs a password
        Damaged, // the container or a document's XML breaks off or makes no sense
        Unreadable, // the disk failed, or the file shrank, while it was read
        TooLarge, // more than Limits::unpacked bytes unpacked
        Bomb, // more than Limits::ratio times the bytes read from the disk unpacked
        TooDeep, // a container more than Limits::depth containers deep
        TooLargeToHold, // a zip, 7z or PDF inside a container, larger than Limits::held
        Window, // a decompressor that would need more memory than Limits::window
        XmlTooDeep, // XML nested more than Limits::xmlDepth deep, or a token too long
    };
    Kind kind;
    Place place; // where: the member, or none for the file itself
    std::int64_t at = -1; // Damaged: the byte of the file the reader had reached, when known
    int more = 0; // further members with the same trouble
};

// What the user is told of a file's troubles, one line each, in the program's words; path is
// the file's as shown.
QString troubleMessage(const QString &path, const std::vector<Trouble> &troubles,
                       const Limits &limits);

// A size as the messages give it: "4 GiB", "32 MiB", "1000 bytes".
QString shownSize(std::int64_t bytes);

} // namespace readers

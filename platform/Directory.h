// SPDX-License-Identifier: MIT
#pragma once

#include "platform/FileAccess.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>
#include <vector>

namespace host {

// One name in a directory, as the file system's bytes, and what it names.
struct DirectoryEntry
{
    enum class Kind : std::uint8_t {
        File, // a regular file, or a link to one
        Directory,
        LinkToDirectory, // a symbolic link whose target is a directory
        Other, // a FIFO, socket or device
        BrokenLink, // a symbolic link to nothing, or one of a loop of links
    };
    QByteArray name;
    Kind kind;
};

// Every entry of directory but "." and "..", hidden ones included, in no particular order;
// nothing when the directory cannot be read.
std::optional<std::vector<DirectoryEntry>> readDirectory(const QByteArray &directory);

// What path names, by the rule of readDirectory's kinds; nothing when there is nothing there, it
// cannot be looked at, or the path holds a NUL (which the system would take for its end).
std::optional<DirectoryEntry::Kind> kindOfPath(const QByteArray &path);

// Puts entries in the order the browser shows them: by name, letter case ignored, then by the
// names' bytes.
void sortByName(std::vector<DirectoryEntry> &entries);

// The entries of one directory as a walk reads them: every name but "." and ".." in one buffer,
// each with its kind, taken from the listing itself and looked up only where the listing does
// not tell (and for links, whose target decides). One listing serves directory after directory;
// listings on several threads read at once.
class DirectoryListing
{
public:
    using Kind = DirectoryEntry::Kind;

    // Reads directory in place of what was read before; false, and nothing listed, when it
    // cannot be read (or not entered), and then problem() says why.
    bool read(const QByteArray &directory);
    FileProblem problem() const { return mProblem; }
    // Puts the entries in the order sortByName gives.
    void sortByName();

    std::size_t size() const { return mEntries.size(); }
    // Valid until the next read.
    QByteArrayView name(std::size_t index) const
    {
        const Entry &entry = mEntries[index];
        return { mNames.data() + entry.offset, qsizetype(entry.size) };
    }
    Kind kind(std::size_t index) const { return mEntries[index].kind; }

private:
    struct Entry
    {
        std::uint32_t offset;
        std::uint32_t size;
        Kind kind;
        bool ascii; // only ASCII bytes: sorted by its key, without decoding
        std::uint32_t key; // of an ASCII name: where its key starts in mKeys
        std::uint64_t head; // 8 bytes of the key, after what all the keys begin with
    };

    std::vector<Entry> mEntries;
    FileProblem mProblem = FileProblem::None;
    std::vector<char> mNames;
    // For each ASCII name: the name with letter case ignored, a NUL, then the name, so that one
    // comparison of bytes orders two such names as the browser does.
    std::vector<char> mKeys;
};

// Whether the user may list directory and open what is in it.
bool isReadableDirectory(const QByteArray &directory);

// Paths as bytes: an absolute path without "." and ".." parts or doubled separators; the
// directory above path (empty above the root and for a bare name); name inside directory; the last
// part of path (the root is its own last part); the program's current directory, empty when it is
// gone.
QByteArray cleanPath(const QByteArray &path);
QByteArray parentDirectory(const QByteArray &path);
QByteArray childPath(const QByteArray &directory, const QByteArray &name);
QByteArray lastName(const QByteArray &path);
QByteArray currentDirectory();

} // namespace host

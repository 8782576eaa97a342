// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QSet>

#include <cstdint>
#include <memory>
#include <vector>

namespace host {
class FileAccess;
}

namespace codeMain {

// One file of the search list, as the file system's bytes; Path always ends with the separator.
struct FileEntry
{
    QByteArray Path;
    QByteArray Name;
};

// The search list: slots 0 to N, slot 0 an empty placeholder, slot r + 1 shown in row r of the
// list box. Knows its full paths, so that the duplicate check is one lookup.
class FileList
{
public:
    FileList();

    // Back to the placeholder alone.
    void reset();
    // N, the number of listed files.
    int count() const { return int(mSlots.size()) - 1; }
    const FileEntry &operator[](int slot) const { return mSlots[std::size_t(slot)]; }
    QByteArray fullPath(int slot) const;
    // Whether a listed file has this full path, by the file system's rule for names.
    bool contains(const QByteArray &fullPath) const;
    void append(const FileEntry &entry);
    // Removes slot 1 to N; the slots above move down one place.
    void remove(int slot);
    // Changes whenever a slot is removed or the list reset, so that what was made for the slots
    // can tell whether they still hold the same files.
    std::uint64_t generation() const { return mGeneration; }

    // The byte total of the listed files, each measured now; one that cannot be measured
    // counts 0. A long list is shared out among the file accesses given, one thread each.
    std::int64_t totalBytes(host::FileAccess &files) const;
    std::int64_t totalBytes(const std::vector<std::unique_ptr<host::FileAccess>> &files) const;

private:
    std::vector<FileEntry> mSlots;
    QSet<QByteArray> mKeys;
    std::uint64_t mGeneration = 0;
};

} // namespace codeMain

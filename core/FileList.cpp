// SPDX-License-Identifier: MIT
#include "core/FileList.h"

#include "platform/FileAccess.h"
#include "platform/FileNames.h"

#include <algorithm>
#include <thread>

namespace codeMain {

// Keeps the files in slots and, beside them, a set of keys made from their full paths, which
// answers whether a file is listed without going through the slots. Adding and removing must
// change both together. The byte total is measured afresh on each call, by one thread or by
// several that each take a run of slots.
FileList::FileList()
{
    reset();
}

void FileList::reset()
{
    // The placeholder stays at slot 0, so that listed files start at 1 and the count is the size
    // less one.
    mSlots.assign(1, FileEntry());
    mKeys.clear();
    ++mGeneration;
}

QByteArray FileList::fullPath(int slot) const
{
    const FileEntry &entry = mSlots[std::size_t(slot)];
    return entry.Path + entry.Name;
}

bool FileList::contains(const QByteArray &fullPath) const
{
    return mKeys.contains(host::sameFileKey(fullPath));
}

// Does not look for duplicates, so ask contains first: two slots with one key would share a single
// entry in the set, and removing either would make the other unknown. The generation stays, since
// the earlier slots keep their files.
void FileList::append(const FileEntry &entry)
{
    // A name may be a view of the caller's bytes (the walk's): the list keeps its own.
    mSlots.push_back({ entry.Path, QByteArray(entry.Name.constData(), entry.Name.size()) });
    mKeys.insert(host::sameFileKey(entry.Path + entry.Name));
}

void FileList::remove(int slot)
{
    if (slot < 1 || slot > count())
        return;
    // The key is made from the slot's path, so it has to go before the slot does.
    mKeys.remove(host::sameFileKey(fullPath(slot)));
    mSlots.erase(mSlots.begin() + slot);
    ++mGeneration;
}

namespace {

std::int64_t lengthsOf(const FileList &list, host::FileAccess &files, int first, int last)
{
    std::int64_t total = 0;
    for (int slot = first; slot <= last; ++slot) {
        const std::int64_t length = files.length(list.fullPath(slot));
        if (length > 0)
            total += length;
    }
    return total;
}

} // namespace

std::int64_t FileList::totalBytes(host::FileAccess &files) const
{
    return lengthsOf(*this, files, 1, count());
}

// There must be at least one file access, as the first serves a list too short to share.
std::int64_t FileList::totalBytes(const std::vector<std::unique_ptr<host::FileAccess>> &files) const
{
    // Below this a thread costs more than it saves.
    constexpr int kShare = 2048;
    const int shares = std::min(int(files.size()), count() / kShare);
    if (shares <= 1)
        return totalBytes(*files.front());
    // The threads only read the list, and the caller waits for them.
    std::vector<std::int64_t> totals(std::size_t(shares), 0);
    {
        std::vector<std::jthread> threads;
        // Rounded up so that no slot is left over: 5001 files in 2 shares make 2501 each, slots 1
        // to 2501 and 2502 to 5001, the last run cut at the count.
        const int each = (count() + shares - 1) / shares;
        for (int share = 0; share < shares; ++share) {
            const int first = 1 + share * each;
            const int last = std::min(count(), first + each - 1);
            // Each thread writes its own element and uses its own file access, so no lock is
            // needed. The end of the block joins them all before the totals are added.
            threads.emplace_back([&, share, first, last] {
                totals[std::size_t(share)]
                    = lengthsOf(*this, *files[std::size_t(share)], first, last);
            });
        }
    }
    std::int64_t total = 0;
    for (const std::int64_t share : totals)
        total += share;
    return total;
}

} // namespace codeMain

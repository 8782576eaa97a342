#include "FileList.h"

#include "FileAccess.h"
#include "FileNames.h"

namespace codeMain {

FileList::FileList()
{
    reset();
}

void FileList::reset()
{
    mSlots.assign(1, FileEntry());
    mKeys.clear();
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

void FileList::append(const FileEntry &entry)
{
    mSlots.push_back(entry);
    mKeys.insert(host::sameFileKey(entry.Path + entry.Name));
}

void FileList::remove(int slot)
{
    if (slot < 1 || slot > count())
        return;
    mKeys.remove(host::sameFileKey(fullPath(slot)));
    mSlots.erase(mSlots.begin() + slot);
}

std::int64_t FileList::totalBytes(host::FileAccess &files) const
{
    std::int64_t total = 0;
    for (int slot = 1; slot <= count(); ++slot) {
        const std::int64_t length = files.length(fullPath(slot));
        if (length > 0)
            total += length;
    }
    return total;
}

} // namespace codeMain

/*
 * Holds the file list and the program's shared state, with the reading of stored codes and the sum
 * of file sizes. The list keeps its entries in numbered slots beside a set of path keys, so
 * contains() need not walk the slots; append() and remove() must change both together.
 */
#include "codeMain.h"

#include "FileAccess.h"
#include "Text.h"

namespace codeMain {

FileList::FileList()
{
    reset();
}

void FileList::reset()
{
    // Slot 0 is a placeholder, so files are numbered from 1.
    mSlots.assign(1, FileEntry());
    mKeys.clear();
}

bool FileList::contains(const QString &fullPath) const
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
    const FileEntry &entry = mSlots[std::size_t(slot)];
    // The key goes first, because entry refers into mSlots and is no longer valid after the erase.
    mKeys.remove(host::sameFileKey(entry.Path + entry.Name));
    mSlots.erase(mSlots.begin() + slot);
}

void resetState()
{
    gFiles.reset();
    gEditorPath.clear();
    gEditorType = 0;
    gReadMethod = 0;
    gSearching = false;
    gSkip = false;
    gFilesSearched = 0;
    gOfn = host::OpenFileName();
}

std::int16_t codeFromSetting(const QString &text, std::int16_t defaultCode)
{
    bool ok = false;
    // Text that is no decimal number or is out of range, such as "40000", clears ok and so gives
    // the default.
    const short code = text.toShort(&ok, 10);
    // toShort reads only up to a NUL, which would let "1", a NUL and anything else pass.
    return ok && !text.contains(QChar(0)) ? std::int16_t(code) : defaultCode;
}

std::int64_t TotalBytes()
{
    std::int64_t total = 0;
    for (int slot = 1; slot <= gFiles.count(); ++slot) {
        const std::int64_t length = host::fileLength(gFiles[slot].Path + gFiles[slot].Name);
        // Files that cannot be measured give -1 and must not lower the sum.
        if (length > 0)
            total += length;
    }
    return total;
}

} // namespace codeMain

// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

#include <functional>

namespace core {

// Every file below a folder, as the file list would show them folder after folder: a folder's
// own files (everything but folders and links to folders) first, then each subfolder's, the
// subfolders in the browser's order of names, depth first. Links to folders are not followed,
// so a walk always ends; folders that cannot be read are passed over and counted.
class FolderWalk
{
public:
    enum class Go { On, Stop };
    // Given each file: its folder, ending with the separator, and its name, as the file
    // system's bytes.
    using FileFound = std::function<void(const QByteArray &folder, const QByteArray &name)>;
    // Asked now and then: after each folder's files and after every kBatch files of one folder.
    using KeepGoing = std::function<Go()>;

    static constexpr int kBatch = 1024;

    FolderWalk(FileFound found, KeepGoing keepGoing);

    // Walks below folder; Stop when keepGoing said so.
    Go walk(const QByteArray &folder);
    // The folders passed over, in every walk so far.
    int unreadable() const { return mUnreadable; }

private:
    FileFound mFound;
    KeepGoing mKeepGoing;
    int mUnreadable = 0;
};

} // namespace core

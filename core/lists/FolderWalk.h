// SPDX-License-Identifier: MIT
#pragma once

#include "platform/FileAccess.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <map>

// What a walk takes of what it finds. The walk asks for every subfolder before it goes into it
// and for every file before it gives it, always on the thread that walks, folder after folder in
// the walk's order; by default it takes everything.
namespace host {
class DirectoryListing;
}

namespace core {

class WalkFilter
{
public:
    virtual ~WalkFilter() = default;
    // Told each folder the walk has read, before it asks of what the folder holds.
    virtual void entering(const QByteArray &folder, const host::DirectoryListing &listing) const;
    // Whether the walk goes into the subfolder name of folder (which ends with the separator).
    virtual bool takesFolder(const QByteArray &folder, QByteArrayView name) const;
    // Whether the walk gives the file name of folder.
    virtual bool takesFile(const QByteArray &folder, QByteArrayView name) const;
};

// Every file below a folder, as the file list would show them folder after folder: a folder's
// own files (everything but folders and links to folders) first, then each subfolder's, the
// subfolders in the browser's order of names, depth first. Links to folders are not followed,
// so a walk always ends; folders that cannot be read are passed over and counted by why, and so
// are links that lead nowhere (to nothing, or round a loop of links). A folder costs
// its listing; a file costs nothing more, unless the listing does not tell what it is. The next
// folders' listings are read ahead on a few threads of their own; all else happens on the
// thread that walks.
class FolderWalk
{
public:
    // Whether the walk goes on to the next name, or stops.
    enum class Next { On, Stop };
    // Given each file: its folder, ending with the separator, and its name, as the file
    // system's bytes. The name's bytes are the walk's, valid during the call.
    using FileFound = std::function<void(const QByteArray &folder, const QByteArray &name)>;
    // Asked now and then: after each folder's files and after every kBatch files of one folder.
    using KeepGoing = std::function<Next()>;

    static constexpr int kBatch = 1024;

    // The filter, when given, outlives the walk.
    FolderWalk(FileFound found, KeepGoing keepGoing, const WalkFilter *filter = nullptr);

    // Walks below folder; Stop when keepGoing said so.
    Next walk(const QByteArray &folder);
    // The folders passed over, in every walk so far: all of them, and how many for each reason.
    int unreadable() const { return mUnreadable; }
    const std::map<host::FileProblem, int> &unreadableFor() const { return mUnreadableFor; }
    // The links that lead nowhere, passed over in every walk so far.
    int brokenLinks() const { return mBrokenLinks; }

private:
    FileFound mFound;
    KeepGoing mKeepGoing;
    const WalkFilter &mFilter;
    int mUnreadable = 0;
    std::map<host::FileProblem, int> mUnreadableFor;
    int mBrokenLinks = 0;
};

} // namespace core

// SPDX-License-Identifier: MIT
#include "core/FolderWalk.h"

#include "common/codeCommon.h"
#include "platform/Directory.h"

#include <utility>
#include <vector>

namespace core {

namespace {

// Walks a folder tree from a stack of folders still to read, handing each file the filter takes to
// a callback. A folder's files are reported before anything below it, and a subfolder's whole tree
// before the next subfolder. A second callback is asked now and then whether to go on, and its
// stop ends the walk at once.
const WalkFilter kTakeEverything;

} // namespace

bool WalkFilter::takesFolder(const QByteArray &, QByteArrayView) const
{
    return true;
}

bool WalkFilter::takesFile(const QByteArray &, QByteArrayView) const
{
    return true;
}

FolderWalk::FolderWalk(FileFound found, KeepGoing keepGoing, const WalkFilter *filter)
    : mFound(std::move(found))
    , mKeepGoing(std::move(keepGoing))
    , mFilter(filter ? *filter : kTakeEverything)
{ }

FolderWalk::Go FolderWalk::walk(const QByteArray &folder)
{
    using Kind = host::DirectoryEntry::Kind;
    host::DirectoryListing listing;
    // The folders still to read, the next one last: no recursion, however deep the tree.
    std::vector<QByteArray> pending { host::cleanPath(folder) };
    std::vector<std::size_t> subfolders;
    while (!pending.empty()) {
        const QByteArray current = std::move(pending.back());
        pending.pop_back();
        if (!listing.read(current)) {
            // A folder that cannot be read is counted and passed over; the walk goes on with the
            // rest.
            ++mUnreadable;
            continue;
        }
        listing.sortByName();

        const QByteArray prefix = codeCommon::WithSeparator(current);
        subfolders.clear();
        int sinceAsked = 0;
        for (std::size_t i = 0; i < listing.size(); ++i) {
            const Kind kind = listing.kind(i);
            if (kind == Kind::Directory) {
                // Kept as an index into the listing, which holds good only until the next folder
                // is read into it.
                subfolders.push_back(i);
                continue;
            }
            // Links to folders are neither followed nor reported, so a link back to a parent
            // cannot make the walk go round.
            if (kind == Kind::LinkToDirectory || !mFilter.takesFile(prefix, listing.name(i)))
                continue;
            const QByteArrayView name = listing.name(i);
            // The name is a view of the listing's bytes, not a copy; a receiver that keeps it past
            // the call must copy it, as FileList::append does.
            mFound(prefix, QByteArray::fromRawData(name.data(), name.size()));
            if (++sinceAsked == kBatch) {
                sinceAsked = 0;
                if (mKeepGoing() == Go::Stop)
                    return Go::Stop;
            }
        }
        // Pushed in reverse because the last one in is read first: with subfolders a and b, b goes
        // in before a, so a is read next.
        for (auto child = subfolders.rbegin(); child != subfolders.rend(); ++child) {
            const QByteArrayView name = listing.name(*child);
            if (mFilter.takesFolder(prefix, name))
                pending.push_back(prefix + name);
        }
        // Asked after each folder read as well, so that a long run of folders with few files can
        // still be stopped.
        if (mKeepGoing() == Go::Stop)
            return Go::Stop;
    }
    return Go::On;
}

} // namespace core

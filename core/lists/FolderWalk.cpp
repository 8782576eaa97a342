// SPDX-License-Identifier: MIT
#include "core/lists/FolderWalk.h"

#include "common/Threads.h"
#include "common/codeCommon.h"
#include "platform/Directory.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace core {

namespace {

const WalkFilter kTakeEverything;

// One folder of the walk, read by whoever comes first: a reader ahead of the walk, or the walk.
struct Folder
{
    enum State { Waiting, Reading, Read };

    explicit Folder(QByteArray path)
        : path(std::move(path))
    { }

    const QByteArray path;
    // Read and readable are written by the one who claimed the folder, before it is Read.
    std::atomic<State> state = Waiting;
    host::DirectoryListing listing;
    bool readable = false;
    bool asked = false; // whether a reader was asked for it; the walk's alone

    bool claim()
    {
        State waiting = Waiting;
        return state.compare_exchange_strong(waiting, Reading);
    }
    void read()
    {
        readable = listing.read(path);
        if (readable)
            listing.sortByName();
    }
};

// Reads folders that the walk will take soon, on threads of their own, the soonest first: the
// system's work for a folder's listing is most of a walk's, and it can go on for several
// folders at once.
class ReadAhead
{
public:
    explicit ReadAhead(int readers)
    {
        for (int reader = 0; reader < readers; ++reader)
            mReaders.emplace_back([this] { readFolders(); });
    }

    ~ReadAhead()
    {
        {
            common::MutexLock lock(mMutex);
            mStop = true;
        }
        mWork.notifyAll();
        mReaders.clear();
    }

    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    // Folders to read, the soonest first, before any asked for earlier.
    void ask(const std::vector<std::shared_ptr<Folder>> &folders)
    {
        if (folders.empty())
            return;
        {
            common::MutexLock lock(mMutex);
            mQueue.insert(mQueue.begin(), folders.begin(), folders.end());
        }
        mWork.notifyAll();
    }

    // Folder, read: by a reader, or here when none has begun it.
    void take(Folder &folder)
    {
        if (folder.claim()) {
            folder.read();
            return;
        }
        common::MutexLock lock(mMutex);
        while (folder.state != Folder::Read)
            mDone.wait(mMutex);
    }

private:
    void readFolders()
    {
        for (;;) {
            std::shared_ptr<Folder> folder;
            {
                common::MutexLock lock(mMutex);
                while (!mStop && mQueue.empty())
                    mWork.wait(mMutex);
                if (mStop)
                    return;
                folder = std::move(mQueue.front());
                mQueue.pop_front();
            }
            if (!folder->claim())
                continue;
            folder->read();
            common::MutexLock lock(mMutex);
            folder->state = Folder::Read;
            mDone.notifyAll();
        }
    }

    common::Mutex mMutex;
    common::CondVar mWork; // for the readers: a folder to read, room ahead, or the end
    common::CondVar mDone; // for the walk: a folder read
    std::deque<std::shared_ptr<Folder>> mQueue GUARDED_BY(mMutex);
    bool mStop GUARDED_BY(mMutex) = false;
    std::vector<std::jthread> mReaders;
};

// Readers beyond a few only wait on the same directories.
int readers()
{
    return std::clamp(common::allCores() - 1, 1, 4);
}

// The folders read ahead of the walk: the next ones it takes, and no more, so that what is read
// and not yet taken stays small.
constexpr std::ptrdiff_t kAhead = 8;

} // namespace

void WalkFilter::entering(const QByteArray &, const host::DirectoryListing &) const { }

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

FolderWalk::Next FolderWalk::walk(const QByteArray &folder)
{
    using Kind = host::DirectoryEntry::Kind;
    ReadAhead ahead(readers());
    // The folders still to take, the next one last: no recursion, however deep the tree.
    std::vector<std::shared_ptr<Folder>> pending { std::make_shared<Folder>(
        host::cleanPath(folder)) };
    std::vector<std::shared_ptr<Folder>> asking;
    while (!pending.empty()) {
        const std::shared_ptr<Folder> current = std::move(pending.back());
        pending.pop_back();
        ahead.take(*current);
        if (!current->readable) {
            ++mUnreadable;
            ++mUnreadableFor[current->listing.problem()];
            continue;
        }
        const host::DirectoryListing &listing = current->listing;
        const QByteArray prefix = codeCommon::WithSeparator(current->path);
        const std::size_t above = pending.size();
        int sinceAsked = 0;
        mFilter.entering(prefix, listing);
        for (std::size_t i = 0; i < listing.size(); ++i) {
            const Kind kind = listing.kind(i);
            const QByteArrayView name = listing.name(i);
            if (kind == Kind::Directory) {
                if (mFilter.takesFolder(prefix, name))
                    pending.push_back(std::make_shared<Folder>(prefix + name));
                continue;
            }
            if (kind == Kind::BrokenLink) {
                ++mBrokenLinks;
                continue;
            }
            if (kind == Kind::LinkToDirectory || !mFilter.takesFile(prefix, name))
                continue;
            mFound(prefix, QByteArray::fromRawData(name.data(), name.size()));
            if (++sinceAsked == kBatch) {
                sinceAsked = 0;
                if (mKeepGoing() == Next::Stop)
                    return Next::Stop;
            }
        }
        // The subfolders are taken in the browser's order: the first one last on the stack.
        std::reverse(pending.begin() + std::ptrdiff_t(above), pending.end());
        asking.clear();
        for (auto next = pending.rbegin();
             next != pending.rend() && next - pending.rbegin() < kAhead; ++next)
            if (!(*next)->asked) {
                (*next)->asked = true;
                asking.push_back(*next);
            }
        ahead.ask(asking);
        if (mKeepGoing() == Next::Stop)
            return Next::Stop;
    }
    return Next::On;
}

} // namespace core

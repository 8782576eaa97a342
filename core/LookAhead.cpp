// SPDX-License-Identifier: MIT
#include "core/LookAhead.h"

#include <algorithm>
#include <utility>

namespace core {

namespace {

// Read larger than the window's own checks do: fewer calls to the system, and still small
// enough to stay in the processor's cache while the matcher scans them.
PieceSizes workerSizes(PieceSizes sizes)
{
    sizes.text = std::max<std::int64_t>(sizes.text, 256 * 1024);
    sizes.read = std::max<std::int64_t>(sizes.read, 256 * 1024);
    return sizes;
}

// What a worker's check tells goes into its job's story, to be told again at the file's turn.
// The worker asks no one: at an end-of-file mark it reads on by the Binary method only when
// that is the read method, and it never stops a Binary read of its own accord.
class WorkerSink final : public CheckSink
{
public:
    WorkerSink(Job &job, const Keyword &keyword, const std::atomic<bool> &stopped,
               std::uint64_t events)
        : mJob(job)
        , mKeyword(keyword)
        , mStopped(stopped)
        , mEvents(events)
    { }

    Go tell(const Step &step, const QByteArray &) override
    {
        mJob.change([&](Job::State &state) { state.story.add(step); });
        if (step.kind == Step::Kind::AskBinary)
            return mJob.method == ReadMethod::Binary ? Go::On : Go::Skip;
        if (step.kind == Step::Kind::NextPiece && abandoned())
            return Go::Stop;
        return Go::On;
    }
    const Keyword &keyword() const override { return mKeyword; }
    void opened(const std::optional<host::FileIdentity> &identity) override
    {
        mJob.change([&](Job::State &state) {
            state.identityKnown = true;
            state.identity = identity;
            state.events = mEvents;
        });
    }
    bool abandoned() const override
    {
        return mJob.cancelled() || mStopped.load(std::memory_order_relaxed);
    }

private:
    Job &mJob;
    const Keyword &mKeyword;
    const std::atomic<bool> &mStopped;
    const std::uint64_t mEvents;
};

} // namespace

Job::State Job::state()
{
    const common::MutexLock lock(mLock);
    return mState;
}

Job::State Job::waitForChange(std::uint64_t seen, std::chrono::steady_clock::time_point deadline)
{
    const common::MutexLock lock(mLock);
    while (mState.changes == seen && mChanged.waitUntil(mLock, deadline)) { }
    return mState;
}

std::optional<Job::State> Job::settled()
{
    const common::MutexLock lock(mLock);
    if (!mState.done)
        return std::nullopt;
    return std::move(mState);
}

std::optional<host::FileIdentity> Job::identity()
{
    const common::MutexLock lock(mLock);
    return mState.identity;
}

void Job::confirm(std::uint64_t events)
{
    change([&](State &state) { state.events = std::max(state.events, events); });
}

LookAhead::LookAhead(std::vector<std::unique_ptr<host::FileAccess>> files, PieceSizes sizes,
                     Limits limits)
    : mSizes(workerSizes(sizes))
    , mLimits(limits)
{
    {
        const common::MutexLock lock(mLock);
        mAhead.resize(mLimits.files);
    }
    mWorkers.reserve(files.size());
    for (std::unique_ptr<host::FileAccess> &access : files)
        mWorkers.emplace_back(
            [this, access = std::move(access)]() mutable { work(std::move(access)); });
}

LookAhead::~LookAhead()
{
    mStopped = true;
    {
        const common::MutexLock lock(mLock);
        mQuit = true;
    }
    mWork.notifyAll();
    mWorkers.clear(); // joins
}

void LookAhead::start(std::vector<QByteArray> paths, const Keyword &keyword, ReadMethod method)
{
    auto batch = std::make_shared<const Batch>(Batch { std::move(paths), keyword, method });
    std::vector<Ahead> passed(mLimits.files);
    {
        const common::MutexLock lock(mLock);
        for (Ahead &ahead : mAhead)
            if (ahead.job)
                ahead.job->cancel();
        std::swap(passed, mAhead);
        mBatch = std::move(batch);
        ++mBatchSerial;
        mNext = 0;
        mVisited = 0;
        mBytesAhead = 0;
    }
    mWork.notifyAll();
    // The jobs let go are freed here, outside the lock.
}

LookAhead::Ahead *LookAhead::ahead(std::size_t index)
{
    if (index < mVisited || index >= mNext)
        return nullptr;
    return &mAhead[index % mLimits.files];
}

std::shared_ptr<Job> LookAhead::take(std::size_t index,
                                     std::chrono::steady_clock::time_point deadline)
{
    std::vector<std::shared_ptr<Job>> passed; // freed outside the lock
    std::shared_ptr<Job> job;
    bool wake = false;
    {
        const common::MutexLock lock(mLock);
        if (!mBatch || index >= mBatch->paths.size())
            return nullptr;
        // The jobs the run has passed count no more.
        for (; mVisited < index; ++mVisited) {
            if (mVisited >= mNext) {
                mNext = mVisited + 1; // never claimed: no worker checks a file the run is past
                continue;
            }
            Ahead &gone = mAhead[mVisited % mLimits.files];
            mBytesAhead -= gone.bytes;
            passed.push_back(std::move(gone.job));
            gone = {};
        }
        // Workers that wait at the limits are woken once an eighth of the room is free again,
        // not for every file the run takes; at once when the run waits for the file itself.
        const bool room = mNext - mVisited <= mLimits.files - mLimits.files / 8
            && mBytesAhead <= mLimits.bytes - mLimits.bytes / 8;
        wake = (room || mNext <= index) && claimable();
        if (wake)
            mWork.notifyAll();
        while (mNext <= index) {
            mRunWaits = true;
            if (!mClaimed.waitUntil(mLock, deadline))
                break;
        }
        mRunWaits = false;
        if (Ahead *found = ahead(index))
            job = found->job;
    }
    return job;
}

void LookAhead::stop()
{
    mStopped = true;
}

void LookAhead::setEvents(std::uint64_t events)
{
    {
        const common::MutexLock lock(mLock);
        if (events == mEvents)
            return;
        mEvents = events;
    }
    mWork.notifyAll();
}

bool LookAhead::claimable() const
{
    if (!mBatch || mStopped || mNext >= mBatch->paths.size())
        return false;
    // The file the run waits for is always worth checking.
    return mNext <= mVisited || (mNext - mVisited < mLimits.files && mBytesAhead < mLimits.bytes);
}

std::optional<std::size_t> LookAhead::suspect() const
{
    if (mStopped)
        return std::nullopt;
    for (std::size_t index = mVisited + 1; index < mNext; ++index) {
        const Ahead &entry = mAhead[index % mLimits.files];
        if (entry.done && !entry.confirming && entry.seen != mEvents)
            return index;
    }
    return std::nullopt;
}

void LookAhead::work(std::unique_ptr<host::FileAccess> files)
{
    FileCheck check(std::move(files), mSizes);
    std::uint64_t foldersOpenedAfter = 0; // the events before the folders the worker keeps
    for (;;) {
        std::shared_ptr<const Batch> batch;
        std::uint64_t serial = 0;
        std::size_t index = 0;
        std::shared_ptr<Job> job;
        bool confirming = false;
        std::uint64_t events = 0;
        {
            const common::MutexLock lock(mLock);
            for (;;) {
                if (mQuit)
                    return;
                if (claimable()) {
                    index = mNext++;
                    job = std::make_shared<Job>(mBatch->paths[index], mBatch->method);
                    mAhead[index % mLimits.files] = { job };
                    if (mRunWaits && index == mVisited)
                        mClaimed.notifyAll();
                    break;
                }
                if (const std::optional<std::size_t> suspected = suspect()) {
                    index = *suspected;
                    Ahead &entry = mAhead[index % mLimits.files];
                    entry.confirming = true;
                    job = entry.job;
                    confirming = true;
                    break;
                }
                mWork.wait(mLock);
            }
            batch = mBatch;
            serial = mBatchSerial;
            events = mEvents;
        }
        // A folder kept open across the window's events may no longer be the one at its path.
        if (events != foldersOpenedAfter) {
            check.files().forgetFolders();
            foldersOpenedAfter = events;
        }

        if (confirming) {
            // The file as it stands now is the one the worker checked: the run need not look.
            if (check.files().identity(job->path) == job->identity())
                job->confirm(events);
            const common::MutexLock lock(mLock);
            if (Ahead *entry = ahead(index); entry && entry->job == job) {
                entry->confirming = false;
                entry->seen = events;
            }
            continue;
        }

        WorkerSink sink(*job, batch->keyword, mStopped, events);
        // Asked at a mark, the worker's sink answers by the read method it checks by.
        check.searchText(job->path, batch->keyword, ReadMethod::Ask, sink);
        const std::int64_t length = check.lastLength();
        job->change([&](Job::State &state) {
            state.story.finish();
            state.identityKnown = true;
            state.done = true;
            state.abandoned = sink.abandoned();
            state.length = length;
        });
        // Counted against the limit until the run passes it.
        const common::MutexLock lock(mLock);
        if (serial != mBatchSerial)
            continue;
        if (Ahead *entry = ahead(index); entry && entry->job == job) {
            entry->bytes = std::max<std::int64_t>(length, 0);
            entry->done = true;
            entry->seen = events;
            mBytesAhead += entry->bytes;
        }
    }
}

int allCores()
{
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace core

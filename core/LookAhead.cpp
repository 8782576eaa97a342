// SPDX-License-Identifier: MIT
#include "core/LookAhead.h"

#include <QScopeGuard>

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

} // namespace

template<typename Change> void Job::change(Change &&change)
{
    bool waited;
    {
        const std::lock_guard lock(mLock);
        change(mState);
        mChanges = ++mState.changes;
        waited = mWaiting;
    }
    if (waited)
        mChanged.notify_all();
}

Job::State Job::waitForChange(std::uint64_t seen, std::chrono::steady_clock::time_point deadline)
{
    // A worker mostly needs a few microseconds more: looking again for that long costs less
    // than falling asleep and being woken.
    for (int look = 0; look < 4000 && mChanges == seen; ++look)
        std::this_thread::yield();
    std::unique_lock lock(mLock);
    mWaiting = true;
    mChanged.wait_until(lock, deadline, [&] { return mState.changes != seen; });
    mWaiting = false;
    return mState;
}

Job::State Job::state()
{
    const std::lock_guard lock(mLock);
    return mState;
}

std::optional<Job::State> Job::settled()
{
    const std::lock_guard lock(mLock);
    if (!mState.done)
        return std::nullopt;
    return std::move(mState);
}

// What a worker's check reports goes into its job, to be told at the file's turn. The worker
// asks no one: at an end-of-file mark it reads on by the Binary method only when that is the
// read method, and it never stops a Binary read of its own accord.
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

    void problem(const QByteArray &, host::FileProblem problem) override
    {
        add({ Report::Kind::Problem, std::int64_t(problem) });
    }
    void busy(bool busy) override { add({ Report::Kind::Busy, busy ? 1 : 0 }); }
    BinaryAnswer askBinary(const QByteArray &) override
    {
        add({ Report::Kind::EofMark });
        return mJob.method == ReadMethod::Binary ? BinaryAnswer::Binary : BinaryAnswer::SkipIt;
    }
    void binaryStarting() override { add({ Report::Kind::BinaryStarting }); }
    Go nextPiece() override { return abandoned() ? Go::Stop : Go::On; }
    void ShowFileProgress(std::int64_t Position, std::int64_t Length) override
    {
        mJob.change([&](Job::State &state) {
            if (!state.reports.empty()) {
                Report &last = state.reports.back();
                const bool sameRun = last.kind == Report::Kind::Pieces && last.length == Length
                    && (last.count == 1 || Position == last.value + last.count * last.step);
                if (sameRun) {
                    if (last.count == 1)
                        last.step = Position - last.value;
                    ++last.count;
                    return;
                }
            }
            state.reports.push_back({ Report::Kind::Pieces, Position, Length, 0, 1 });
        });
    }
    void restRead() override { add({ Report::Kind::RestRead }); }
    void binaryEnded() override { add({ Report::Kind::BinaryEnded }); }
    // Each piece is followed by a pause; only the others are kept.
    void yield() override
    {
        mJob.change([](Job::State &state) {
            if (state.reports.empty() || state.reports.back().kind != Report::Kind::Pieces)
                state.reports.push_back({ Report::Kind::Yield });
        });
    }
    const Keyword &keyword() const override { return mKeyword; }
    void AddResult(const QByteArray &) override { add({ Report::Kind::Match }); }
    void opened(const std::optional<host::FileIdentity> &identity) override
    {
        mJob.mConfirmed = mEvents;
        mJob.change([&](Job::State &state) {
            state.identityKnown = true;
            state.identity = identity;
        });
    }
    bool abandoned() const override { return mJob.cancelled() || mStopped; }

private:
    void add(const Report &report)
    {
        mJob.change([&](Job::State &state) { state.reports.push_back(report); });
    }

    Job &mJob;
    const Keyword &mKeyword;
    const std::atomic<bool> &mStopped;
    const std::uint64_t mEvents;
};

LookAhead::Batch::Batch(std::vector<QByteArray> paths, Keyword keyword, ReadMethod method)
    : paths(std::move(paths))
    , keyword(std::move(keyword))
    , method(method)
    , jobs(std::make_unique<std::atomic<Job *>[]>(this->paths.size()))
    , owned(std::make_unique<std::shared_ptr<Job>[]>(this->paths.size()))
{ }

void LookAhead::Batch::publish(std::size_t index, std::shared_ptr<Job> job)
{
    Job *const raw = job.get();
    owned[index] = std::move(job);
    jobs[index].store(raw);
}

void LookAhead::Batch::letGo(std::size_t index)
{
    jobs[index].store(nullptr);
    retired.push_back(std::move(owned[index]));
}

void LookAhead::Batch::freeLetGo()
{
    if (!retired.empty() && scanners.load() == 0)
        retired.clear();
}

LookAhead::LookAhead(std::vector<std::unique_ptr<host::FileAccess>> files, PieceSizes sizes,
                     Limits limits)
    : mSizes(workerSizes(sizes))
    , mLimits(limits)
{
    mWorkers.reserve(files.size());
    for (std::unique_ptr<host::FileAccess> &access : files)
        mWorkers.emplace_back(
            [this, access = std::move(access)]() mutable { work(std::move(access)); });
}

LookAhead::~LookAhead()
{
    {
        const std::lock_guard lock(mLock);
        mQuit = true;
        mStopped = true;
    }
    mWork.notify_all();
    mWorkers.clear(); // joins
}

void LookAhead::start(std::vector<QByteArray> paths, const Keyword &keyword, ReadMethod method)
{
    auto batch = std::make_shared<Batch>(std::move(paths), keyword, method);
    std::shared_ptr<Batch> old;
    {
        const std::lock_guard lock(mLock);
        old = std::exchange(mBatch, batch);
        ++mBatchSerial;
    }
    if (old) {
        const std::size_t claimed = std::min(old->next.load(), old->paths.size());
        for (std::size_t index = old->released; index < claimed; ++index)
            if (Job *job = old->job(index))
                job->cancel();
    }
    wake();
}

std::shared_ptr<Job> LookAhead::take(std::size_t index,
                                     std::chrono::steady_clock::time_point deadline)
{
    // The run alone writes the batch: it reads it without the lock.
    const std::shared_ptr<Batch> batch = mBatch;
    if (!batch || index >= batch->paths.size())
        return nullptr;
    // The jobs the run has passed count no more, and the batch lets them go.
    for (; batch->released < index; ++batch->released) {
        if (Job *passed = batch->job(batch->released)) {
            passed->mTaken = true;
            batch->bytesAhead -= passed->mCounted.exchange(0);
            batch->letGo(batch->released);
        }
    }
    batch->freeLetGo();
    batch->visited = index;
    Job *job = batch->job(index);
    if (!job) {
        // Claimed in a moment, as the workers take the files in order.
        if (mWaiting > 0)
            wake();
        std::unique_lock lock(mLock);
        batch->runWaits = true;
        mClaimed.wait_until(lock, deadline, [&] { return (job = batch->job(index)) != nullptr; });
        batch->runWaits = false;
    }
    if (job) {
        job->mTaken = true;
        batch->bytesAhead -= job->mCounted.exchange(0);
    }
    // Workers that wait at the limits are woken once an eighth of the room is free again, not
    // for every file the run takes; at once when the run waits for the file itself.
    const bool room = batch->next - index <= mLimits.files - mLimits.files / 8
        && batch->bytesAhead <= mLimits.bytes - mLimits.bytes / 8;
    if (mWaiting > 0 && claimable(*batch) && (!job || room))
        wake();
    return job ? batch->held(index) : nullptr;
}

void LookAhead::stop()
{
    mStopped = true;
}

void LookAhead::setEvents(std::uint64_t events)
{
    if (events == mEvents)
        return;
    mEvents = events;
    if (mWaiting > 0)
        wake();
}

void LookAhead::confirm(Batch &batch, host::FileAccess &files)
{
    ++batch.scanners;
    const auto leave = qScopeGuard([&] { --batch.scanners; });
    const std::size_t last = std::min(batch.next.load(), batch.paths.size());
    for (std::size_t index = batch.visited + 1; index < last; ++index) {
        const std::uint64_t events = mEvents;
        Job *job = batch.job(index);
        if (!job || job->mConfirmed == events || job->mTaken || job->mConfirming.exchange(true))
            continue;
        std::optional<host::FileIdentity> found;
        bool done = false;
        {
            const std::lock_guard lock(job->mLock);
            done = job->mState.done;
            found = job->mState.identity;
        }
        if (done && files.identity(job->path) == found)
            job->mConfirmed = events;
        job->mConfirming = false;
    }
}

void LookAhead::wake()
{
    // Taken and let go, so that a worker between its last look at the limits and its sleep
    // cannot miss the call.
    {
        const std::lock_guard lock(mLock);
    }
    mWork.notify_all();
}

bool LookAhead::claimable(const Batch &batch) const
{
    const std::size_t next = batch.next;
    if (mStopped || next >= batch.paths.size())
        return false;
    // The file the run waits for is always worth checking.
    const std::size_t visited = batch.visited;
    return next <= visited || (next - visited < mLimits.files && batch.bytesAhead < mLimits.bytes);
}

bool LookAhead::claim(Batch &batch, std::size_t &index) const
{
    std::size_t next = batch.next;
    while (claimable(batch)) {
        if (batch.next.compare_exchange_weak(next, next + 1)) {
            index = next;
            return true;
        }
    }
    return false;
}

void LookAhead::work(std::unique_ptr<host::FileAccess> files)
{
    FileCheck check(std::move(files), mSizes);
    std::shared_ptr<Batch> batch; // the one the worker claims from
    std::uint64_t batchSerial = 0;
    for (;;) {
        if (!batch || batchSerial != mBatchSerial) {
            const std::lock_guard lock(mLock);
            batch = mBatch;
            batchSerial = mBatchSerial;
        }
        std::size_t index = 0;
        if (!batch || !claim(*batch, index)) {
            const std::uint64_t events = mEvents;
            if (batch && !mStopped)
                confirm(*batch, check.files());
            std::unique_lock lock(mLock);
            ++mWaiting;
            mWork.wait(lock, [&] {
                batch = mBatch;
                batchSerial = mBatchSerial;
                return mQuit || (batch && claimable(*batch)) || mEvents != events;
            });
            --mWaiting;
            if (mQuit)
                return;
            continue;
        }
        const auto job = std::make_shared<Job>(batch->paths[index], batch->method);
        batch->publish(index, job);
        if (batch->runWaits) {
            {
                const std::lock_guard lock(mLock);
            }
            mClaimed.notify_all();
        }

        // Taken before the file is opened: events handled while it is open make it suspect.
        WorkerSink sink(*job, batch->keyword, mStopped, mEvents);
        // Asked at a mark, the worker's sink answers by the read method it checks by.
        check.searchText(job->path, sink.keyword(), ReadMethod::Ask, sink);
        const std::int64_t length = check.lastLength();
        job->change([&](Job::State &state) {
            state.identityKnown = true;
            state.done = true;
            state.abandoned = sink.abandoned();
            state.length = length;
        });
        // Counted against the limit until the run takes it; if the run took it meanwhile, the
        // count goes again at once.
        const std::int64_t counted = std::max<std::int64_t>(length, 0);
        batch->bytesAhead += counted;
        job->mCounted = counted;
        if (job->mTaken)
            batch->bytesAhead -= job->mCounted.exchange(0);
    }
}

int allCores()
{
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace core

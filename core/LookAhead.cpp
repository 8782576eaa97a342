#include "LookAhead.h"

#include <algorithm>

namespace core {

namespace {

// Read larger than the window's own checks do: fewer calls to the system, and still small
// enough to stay in the processor's cache while the matcher scans them.
PieceSizes workerSizes(PieceSizes sizes)
{
    sizes.text = std::max<std::int64_t>(sizes.text, 256 * 1024);
    sizes.read = std::max<std::int64_t>(sizes.read, 1024 * 1024);
    return sizes;
}

} // namespace

template<typename Change> void Job::change(Change &&change)
{
    {
        const std::lock_guard lock(mLock);
        change(mState);
        ++mState.changes;
    }
    mChanged.notify_all();
}

Job::State Job::waitForChange(std::uint64_t seen, std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(mLock);
    mChanged.wait_until(lock, deadline, [&] { return mState.changes != seen; });
    return mState;
}

Job::State Job::state()
{
    const std::lock_guard lock(mLock);
    return mState;
}

// What a worker's check reports goes into its job, to be told at the file's turn. The worker
// asks no one: at an end-of-file mark it reads on by the Binary method only when that is the
// read method, and it never stops a Binary read of its own accord.
class WorkerSink final : public CheckSink
{
public:
    WorkerSink(Job &job, const std::string &keyword, const std::atomic<bool> &stopped)
        : mJob(job)
        , mKeyword(QString::fromStdString(keyword))
        , mStopped(stopped)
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
    const Keyword mKeyword;
    const std::atomic<bool> &mStopped;
};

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

void LookAhead::start(std::vector<std::string> paths, const QString &keyword, ReadMethod method)
{
    {
        const std::lock_guard lock(mLock);
        for (const std::shared_ptr<Job> &job : mJobs)
            job->cancel();
        mJobs.clear();
        ++mGeneration;
        mPaths = std::move(paths);
        mKeyword = keyword.toStdString();
        mMethod = method;
        mFirst = 0;
        mNext = 0;
        mBytesAhead = 0;
    }
    mWork.notify_all();
}

std::shared_ptr<Job> LookAhead::take(std::size_t index)
{
    std::shared_ptr<Job> taken;
    {
        const std::lock_guard lock(mLock);
        while (mFirst < index && !mJobs.empty()) {
            mJobs.front()->mTaken = true; // let go: it counts no more
            mBytesAhead -= mJobs.front()->mCounted;
            mJobs.pop_front();
            ++mFirst;
        }
        mFirst = std::max(mFirst, index);
        mNext = std::max(mNext, mFirst);
        if (index < mFirst + mJobs.size()) {
            taken = mJobs[index - mFirst];
            taken->mTaken = true;
            mBytesAhead -= std::exchange(taken->mCounted, 0);
        }
    }
    mWork.notify_all();
    return taken;
}

void LookAhead::stop()
{
    mStopped = true;
}

bool LookAhead::claimable() const
{
    if (mStopped || mNext >= mPaths.size())
        return false;
    // The file the run waits for is always worth checking.
    return mNext == mFirst || (mNext - mFirst < mLimits.files && mBytesAhead < mLimits.bytes);
}

void LookAhead::work(std::unique_ptr<host::FileAccess> files)
{
    FileCheck check(std::move(files), mSizes);
    std::unique_lock lock(mLock);
    for (;;) {
        mWork.wait(lock, [this] { return mQuit || claimable(); });
        if (mQuit)
            return;
        auto job = std::make_shared<Job>(mPaths[mNext++], mMethod);
        job->mGeneration = mGeneration;
        mJobs.push_back(job);
        const std::string keyword = mKeyword;
        lock.unlock();

        WorkerSink sink(*job, keyword, mStopped);
        // Asked at a mark, the worker's sink answers by the read method it checks by.
        check.searchText(QByteArray::fromStdString(job->path), sink.keyword(), ReadMethod::Ask,
                         sink);
        const std::int64_t length = check.lastLength();
        job->change([&](Job::State &state) {
            state.identityKnown = true;
            state.done = true;
            state.abandoned = sink.abandoned();
            state.length = length;
        });

        lock.lock();
        if (job->mGeneration == mGeneration && !job->mTaken) {
            job->mCounted = std::max<std::int64_t>(length, 0);
            mBytesAhead += job->mCounted;
        }
    }
}

int allCores()
{
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace core

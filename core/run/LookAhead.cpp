// SPDX-License-Identifier: MIT
#include "core/run/LookAhead.h"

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

// A Binary read hands on what it has read every so many pieces, so that the run can show them
// as they come without being woken for each.
constexpr int kPiecesHandedOn = 16;
// The run is woken for the file it waits for once the next this many are done too.
constexpr std::size_t kReadyAhead = 32;
// A worker claims up to this many files at once while there is room ahead, and the run takes
// up to this many done ones: the lock is taken once for many small files.
constexpr std::size_t kClaimAtOnce = 16;
constexpr std::size_t kTakeAtOnce = 64;
// A file this long or longer is read in parts of the second size by every worker free.
constexpr std::int64_t kInPartsFrom = std::int64_t(16) << 20;
constexpr std::int64_t kPartSize = std::int64_t(4) << 20;

} // namespace

// What a worker's check tells goes into its job's story, to be told again at the file's turn.
// The worker asks no one: at an end-of-file mark it reads on by the Binary method only when
// that is the read method, and it never stops a Binary read of its own accord. The story is
// handed on when the check is done, and every few pieces of a Binary read.
class LookAhead::Sink final : public CheckSink
{
public:
    Sink(LookAhead &ahead, const Claim &claim, const Keyword &keyword)
        : mAhead(ahead)
        , mClaim(claim)
        , mKeyword(keyword)
    { }

    Go tell(const Step &step, const QByteArray &) override
    {
        mStory.add(step);
        if (step.kind == Step::Kind::AskBinary)
            return mClaim.job->method == ReadMethod::Binary ? Go::On : Go::Skip;
        if (step.kind == Step::Kind::NextPiece && abandoned())
            return Go::Stop;
        if (step.kind == Step::Kind::Pause && ++mPauses % kPiecesHandedOn == 0) {
            handOn(false);
            if (!mShowing)
                mShowing = mAhead.showing(mClaim);
        }
        return Go::On;
    }
    const Keyword &keyword() const override { return mKeyword; }
    void opened(const std::optional<host::FileIdentity> &identity) override
    {
        mIdentity = identity;
    }
    bool abandoned() const override
    {
        return mClaim.job->cancelled() || mAhead.mStopped.load(std::memory_order_relaxed);
    }
    bool inParts(std::int64_t length) override
    {
        // A keyword matched by lines is looked for by one worker: a line may be of any length.
        if (mWhole || length < kInPartsFrom || mKeyword.pattern()->byLines())
            return false;
        mPartsOf = length;
        return true;
    }
    // The length of the file the check left to be read in parts; from now on none is.
    std::optional<std::int64_t> takeParts()
    {
        mWhole = true;
        return std::exchange(mPartsOf, std::nullopt);
    }
    const std::optional<host::FileIdentity> &identity() const { return mIdentity; }

    // The story so far, or all of it once the check is done, measuring length.
    void handOn(bool done, std::int64_t length = -1)
    {
        if (done)
            mStory.finish();
        const bool stopped = done && abandoned();
        mClaim.job->change([&](Job::State &state) {
            mStory.bringUp(state.story);
            state.identityKnown = true;
            state.identity = mIdentity;
            state.events = mClaim.events;
            state.done = done;
            state.abandoned = stopped;
            state.length = length;
        });
    }

private:
    LookAhead &mAhead;
    const Claim &mClaim;
    const Keyword &mKeyword;
    Story mStory;
    std::optional<host::FileIdentity> mIdentity;
    int mPauses = 0;
    bool mShowing = false;
    bool mWhole = false; // read whole by this worker, not in parts
    std::optional<std::int64_t> mPartsOf;
};

Job::State Job::state()
{
    const common::MutexLock lock(mLock);
    return mState;
}

Job::State Job::waitForChange(std::uint64_t seen, std::chrono::steady_clock::time_point deadline)
{
    const common::MutexLock lock(mLock);
    mRunWaits = true;
    while (mState.changes == seen && mChanged.waitUntil(mLock, deadline)) { }
    mRunWaits = false;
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

void Job::beginParts(std::int64_t length, std::int64_t size, const Keyword &keyword,
                     const host::FileIdentity &identity, bool binary)
{
    const common::MutexLock lock(mLock);
    mParts = std::make_unique<Parts>();
    mParts->given = { 0, 0, 0, keyword, identity, binary };
    mParts->size = size;
    mParts->length = length;
    mParts->found.assign(std::size_t((length + size - 1) / size), std::nullopt);
}

std::optional<Job::Part> Job::nextPart()
{
    const common::MutexLock lock(mLock);
    if (!mParts || cancelled() || mParts->enough || mParts->next >= mParts->found.size())
        return std::nullopt;
    Part part = mParts->given;
    part.index = mParts->next++;
    part.from = std::int64_t(part.index) * mParts->size;
    part.to = std::min(part.from + mParts->size, mParts->length);
    return part;
}

void Job::partRead(const Part &part, const FileCheck::Part &found)
{
    {
        const common::MutexLock lock(mLock);
        mParts->found[part.index] = found;
        ++mParts->read;
        // The text check reads no further than an end-of-file mark.
        if (!part.binary && found.eofMark)
            mParts->enough = true;
    }
    mChanged.notifyAll();
}

Job::PartsRead Job::waitForParts(std::size_t seen, bool wait)
{
    const common::MutexLock lock(mLock);
    for (;;) {
        const Parts &parts = *mParts;
        const bool handedOut = cancelled() || parts.enough || parts.next == parts.found.size();
        const bool all = handedOut && parts.read == parts.next;
        if (all || !wait || parts.read > seen)
            return { parts.found, parts.read, all };
        mChanged.wait(mLock);
    }
}

void Job::confirm(std::uint64_t events)
{
    change([&](State &state) { state.events = std::max(state.events, events); });
}

LookAhead::LookAhead(std::vector<std::unique_ptr<host::FileAccess>> files, PieceSizes sizes,
                     Limits limits)
    : mSizes(workerSizes(sizes))
    , mLimits(limits)
    , mWorkerCount(std::max<std::size_t>(files.size(), 1))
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

void LookAhead::start(codeMain::FileList::Snapshot files, int first, int count,
                      const Keyword &keyword, ReadMethod method)
{
    auto batch = std::make_shared<const Batch>(
        Batch { std::move(files), first, std::size_t(std::max(count, 0)), keyword, method });
    mTaken.clear();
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
        mConfirmNext = 0;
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

const LookAhead::Ahead *LookAhead::ahead(std::size_t index) const
{
    if (index < mVisited || index >= mNext)
        return nullptr;
    return &mAhead[index % mLimits.files];
}

bool LookAhead::ready(std::size_t index) const
{
    const Ahead *at = ahead(index);
    if (!at || !(at->done || at->showing))
        return false;
    const std::size_t last = std::min(index + kReadyAhead, mNext);
    for (std::size_t next = index + 1; next < last; ++next)
        if (const Ahead &later = mAhead[next % mLimits.files]; !later.done && !later.showing)
            return false;
    return true;
}

std::shared_ptr<Job> LookAhead::take(std::size_t index, std::chrono::steady_clock::duration wait)
{
    if (index >= mTakenFrom && index - mTakenFrom < mTaken.size())
        return mTaken[index - mTakenFrom];
    mTaken.clear();
    bool wake = false;
    {
        const common::MutexLock lock(mLock);
        if (!mBatch || index >= mBatch->count)
            return nullptr;
        // The jobs the run has passed count no more.
        for (; mVisited < index; ++mVisited) {
            if (mVisited >= mNext) {
                mNext = mVisited + 1; // never claimed: no worker checks a file the run is past
                continue;
            }
            Ahead &gone = mAhead[mVisited % mLimits.files];
            mBytesAhead -= gone.bytes;
            mPassed.push_back(std::move(gone.job));
            gone = {};
        }
        mConfirmNext = std::max(mConfirmNext, mVisited + 1);
        // Workers that wait at the limits are woken once a quarter of the room is free again,
        // to claim many files each, not for every file the run takes; at once when the run
        // waits for the file itself.
        const bool room = mNext - mVisited <= mLimits.files - mLimits.files / 4
            && mBytesAhead <= mLimits.bytes - mLimits.bytes / 4;
        wake = mIdle > 0 && (room || mNext <= index) && claimable();
        std::optional<std::chrono::steady_clock::time_point> deadline;
        while (!ready(index)) {
            if (std::exchange(wake, false))
                mWork.notifyAll();
            if (!deadline)
                deadline = std::chrono::steady_clock::now() + wait;
            mRunWaits = true;
            const bool early = mReady.waitUntil(mLock, *deadline);
            mRunWaits = false;
            if (!early)
                break;
        }
        if (const Ahead *at = ahead(index); at && (at->done || at->showing)) {
            mTakenFrom = index;
            mTaken.push_back(at->job);
            for (std::size_t next = index + 1;
                 next < mNext && mTaken.size() < kTakeAtOnce && mAhead[next % mLimits.files].done;
                 ++next)
                mTaken.push_back(mAhead[next % mLimits.files].job);
        }
    }
    if (wake)
        mWork.notifyAll();
    return mTaken.empty() ? nullptr : mTaken.front();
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
        mConfirmNext = mVisited + 1;
    }
    mWork.notifyAll();
}

bool LookAhead::claimable() const
{
    if (!mBatch || mStopped || mNext >= mBatch->count)
        return false;
    // The file the run waits for is always worth checking.
    return mNext <= mVisited || (mNext - mVisited < mLimits.files && mBytesAhead < mLimits.bytes);
}

std::optional<std::size_t> LookAhead::suspect()
{
    if (mStopped)
        return std::nullopt;
    for (; mConfirmNext < mNext; ++mConfirmNext) {
        const Ahead &entry = mAhead[mConfirmNext % mLimits.files];
        if (entry.done && !entry.confirming && entry.seen != mEvents)
            return mConfirmNext++;
    }
    return std::nullopt;
}

bool LookAhead::settle(const Claim &claim, std::int64_t bytes, bool done)
{
    if (claim.serial != mBatchSerial)
        return false;
    Ahead *entry = ahead(claim.index);
    if (!entry || entry->job != claim.job)
        return false;
    if (done) {
        entry->done = true;
        entry->seen = claim.events;
        // Counted against the limit until the run passes it.
        entry->bytes = std::max<std::int64_t>(bytes, 0);
        mBytesAhead += entry->bytes;
    } else {
        entry->showing = true;
    }
    return mRunWaits && ready(mVisited);
}

bool LookAhead::showing(const Claim &claim)
{
    bool wake;
    {
        const common::MutexLock lock(mLock);
        wake = settle(claim, 0, false);
    }
    if (wake)
        mReady.notifyAll();
    return true;
}

void LookAhead::work(std::unique_ptr<host::FileAccess> files)
{
    // Folders the file access measured the list in are let go in the table they were opened in.
    files->forgetFolders();
    host::ownFileTable();
    FileCheck check(std::move(files), mSizes);
    std::uint64_t foldersOpenedAfter = 0; // the events before the folders the worker keeps
    std::vector<std::shared_ptr<Job>> spares; // made before the lock is taken
    std::vector<Claim> claims; // the files claimed at once, checked in order
    std::vector<std::shared_ptr<Job>> passed; // freed outside the lock
    for (;;) {
        while (spares.size() < kClaimAtOnce)
            spares.push_back(std::make_shared<Job>());
        std::shared_ptr<const Batch> batch;
        std::optional<Claim> confirming;
        std::shared_ptr<Job> helping; // with the parts of a long file
        bool wakeRun = false;
        {
            const common::MutexLock lock(mLock);
            std::swap(passed, mPassed);
            for (const Claim &finished : std::exchange(claims, {}))
                wakeRun = settle(finished, finished.length, true) || wakeRun;
            for (;;) {
                if (mQuit)
                    return;
                // A look at the files made suspect comes first: the run would do it otherwise.
                if (const std::optional<std::size_t> suspected = suspect()) {
                    Ahead &entry = mAhead[*suspected % mLimits.files];
                    entry.confirming = true;
                    confirming = Claim { *suspected, mBatchSerial, entry.job, mEvents };
                    break;
                }
                // Then the parts of a long file, which the run will wait for before the files
                // after it.
                if (!mInParts.empty()) {
                    helping = mInParts.front();
                    break;
                }
                if (claimable()) {
                    // Many at once while there is room, so that workers seldom meet at the lock.
                    const std::size_t room
                        = mLimits.files - std::min(mLimits.files, mNext - mVisited);
                    const std::size_t count
                        = std::clamp<std::size_t>(room / (2 * mWorkerCount), 1, kClaimAtOnce);
                    while (claims.size() < count && claimable()) {
                        Claim claim { mNext++, mBatchSerial, std::move(spares.back()), mEvents };
                        spares.pop_back();
                        claim.job->method = mBatch->method;
                        mAhead[claim.index % mLimits.files] = { claim.job };
                        claims.push_back(std::move(claim));
                    }
                    break;
                }
                if (std::exchange(wakeRun, false))
                    mReady.notifyAll();
                ++mIdle;
                mWork.wait(mLock);
                --mIdle;
            }
            batch = mBatch;
        }
        if (wakeRun)
            mReady.notifyAll();
        passed.clear();
        if (helping) {
            if (const std::optional<Job::Part> part = helping->nextPart()) {
                readPart(*helping, *part, check);
            } else {
                const common::MutexLock lock(mLock);
                std::erase(mInParts, helping);
            }
            continue;
        }
        const std::uint64_t events = confirming ? confirming->events : claims.front().events;
        // A folder kept open across the window's events may no longer be the one at its path.
        if (events != foldersOpenedAfter) {
            check.files().forgetFolders();
            foldersOpenedAfter = events;
        }

        if (confirming) {
            // The file as it stands now is the one the worker checked: the run need not look.
            const Job &job = *confirming->job;
            if (check.files().identity(confirming->job->path) == confirming->job->identity())
                confirming->job->confirm(confirming->events);
            const common::MutexLock lock(mLock);
            if (Ahead *entry = ahead(confirming->index); entry && entry->job.get() == &job) {
                entry->confirming = false;
                entry->seen = confirming->events;
            }
            continue;
        }

        for (Claim &claim : claims) {
            batch->files.fullPathInto(batch->first + int(claim.index), claim.job->path);
            Sink sink(*this, claim, batch->keyword);
            // Asked at a mark, the worker's sink answers by the read method it checks by. A
            // check no longer wanted is not begun.
            if (!sink.abandoned()) {
                check.searchText(claim.job->path, batch->keyword, ReadMethod::Ask, sink);
                claim.length = check.lastLength();
                if (sink.takeParts())
                    checkInParts(claim, sink, check);
            }
            sink.handOn(true, claim.length);
        }
    }
}

void LookAhead::readPart(Job &job, const Job::Part &part, FileCheck &check)
{
    const FileCheck::Part found = check.searchPart(
        job.path, part.identity, part.from, part.to, part.keyword, part.binary,
        [&] { return job.cancelled() || mStopped.load(std::memory_order_relaxed); });
    job.partRead(part, found);
}

Job::PartsRead LookAhead::readParts(const Claim &claim, Sink *pieces, FileCheck &check)
{
    Job &job = *claim.job;
    {
        const common::MutexLock lock(mLock);
        mInParts.push_back(claim.job);
    }
    mWork.notifyAll();

    // The Binary read's pieces, told as far as the parts from the first on are read: piece
    // after piece of its own size, each beginning the keyword's length before the last ended.
    const std::int64_t length = claim.length;
    std::int64_t position = 0;
    const auto tellPieces = [&](std::int64_t readTo) {
        if (!pieces)
            return;
        const std::int64_t k
            = std::min<std::int64_t>(pieces->keyword().text.size(), mSizes.binary / 2);
        while (position + mSizes.binary < length) {
            const std::int64_t end = std::max<std::int64_t>(position - k, 0) + mSizes.binary;
            if (end > readTo || pieces->tell({ Step::Kind::NextPiece }, job.path) != Go::On)
                return;
            position = end;
            pieces->tell({ Step::Kind::Piece, position, length }, job.path);
            pieces->tell({ Step::Kind::Pause }, job.path);
        }
    };

    Job::PartsRead read;
    for (;;) {
        // The worker reads parts while any are left, then waits for the others' to be read.
        const std::optional<Job::Part> part = job.nextPart();
        if (part)
            readPart(job, *part, check);
        read = job.waitForParts(read.read, !part);
        // Only parts read whole, as the file was, count.
        std::size_t first = 0;
        while (first < read.found.size() && read.found[first] && !read.found[first]->changed
               && read.found[first]->problem == host::FileProblem::None)
            ++first;
        tellPieces(std::min(length, std::int64_t(first) * kPartSize));
        if (read.all)
            break;
    }
    {
        const common::MutexLock lock(mLock);
        std::erase(mInParts, claim.job);
    }
    return read;
}

void LookAhead::checkInParts(const Claim &claim, Sink &sink, FileCheck &check)
{
    using Kind = Step::Kind;
    Job &job = *claim.job;
    const QByteArray &path = job.path;
    const Keyword &keyword = sink.keyword();
    // The file's parts were read of one file, the one opened first, as it was then.
    const auto changed = [&](const Job::PartsRead &read) {
        for (const std::optional<FileCheck::Part> &part : read.found)
            if (part && part->changed)
                return true;
        return check.files().identity(path) != sink.identity();
    };
    const auto firstProblem = [](const Job::PartsRead &read) {
        for (const std::optional<FileCheck::Part> &part : read.found)
            if (part && part->problem != host::FileProblem::None)
                return part->problem;
        return host::FileProblem::None;
    };
    const auto found = [](const Job::PartsRead &read) {
        return std::any_of(
            read.found.begin(), read.found.end(),
            [](const std::optional<FileCheck::Part> &part) { return part && part->found; });
    };
    const auto fallBack = [&] { job.change([](Job::State &state) { state.changed = true; }); };

    job.beginParts(claim.length, kPartSize, keyword, *sink.identity(), false);
    const Job::PartsRead text = readParts(claim, nullptr, check);
    if (sink.abandoned())
        return;
    // A UTF-16 file is decoded from its start: one worker reads it whole.
    if (!text.found.empty() && text.found.front() && text.found.front()->utf16) {
        check.searchText(path, keyword, ReadMethod::Ask, sink);
        return;
    }
    if (changed(text))
        return fallBack();
    sink.tell({ Kind::Busy, 1 }, path);
    if (const host::FileProblem problem = firstProblem(text); problem != host::FileProblem::None) {
        sink.tell({ Kind::Busy, 0 }, path);
        sink.tell({ Kind::Problem, std::int64_t(problem) }, path);
        return;
    }
    const bool eofMark = std::any_of(
        text.found.begin(), text.found.end(),
        [](const std::optional<FileCheck::Part> &part) { return part && part->eofMark; });
    if (!eofMark) {
        sink.tell({ Kind::Busy, 0 }, path);
        if (textmatch::isResult(keyword.options, found(text)))
            sink.tell({ Kind::Match }, path);
        return;
    }
    if (sink.tell({ Kind::AskBinary }, path) != Go::On)
        return;

    sink.tell({ Kind::BinaryStarting }, path);
    sink.tell({ Kind::Busy, 1 }, path);
    job.beginParts(claim.length, kPartSize, keyword, *sink.identity(), true);
    const Job::PartsRead binary = readParts(claim, &sink, check);
    if (sink.abandoned())
        return;
    if (changed(binary))
        return fallBack();
    if (const host::FileProblem problem = firstProblem(binary);
        problem != host::FileProblem::None) {
        sink.tell({ Kind::Busy, 0 }, path);
        sink.tell({ Kind::Problem, std::int64_t(problem) }, path);
        sink.tell({ Kind::BinaryEnded }, path);
        return;
    }
    sink.tell({ Kind::RestRead }, path);
    sink.tell({ Kind::Pause }, path);
    sink.tell({ Kind::Busy, 0 }, path);
    if (textmatch::isResult(keyword.options, found(binary)))
        sink.tell({ Kind::Match }, path);
    sink.tell({ Kind::BinaryEnded }, path);
}

} // namespace core

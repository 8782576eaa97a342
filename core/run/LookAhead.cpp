// SPDX-License-Identifier: MIT
#include "core/run/LookAhead.h"

#include "platform/Host.h"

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
// The checks a worker has done of those it claimed together are handed over before it reads a
// file this long, and once this long has passed since it claimed them: the run never waits
// for a check done behind one under way.
constexpr std::int64_t kLongFile = std::int64_t(1) << 20;
constexpr std::chrono::milliseconds kHandOverAfter { host::kFrameMs };

} // namespace

// A long file read in parts by the worker whose job it is and every worker free: each part is
// read as the whole check would read it, and what the parts found counts from the file's
// start on, as far as they are read one after the other.
class LookAhead::Parts final : public PartsReading
{
public:
    Parts(LookAhead &ahead, const std::shared_ptr<Job> &job, FileCheck &check,
          const host::FileIdentity &identity, const Keyword &keyword, bool binary)
        : mAhead(ahead)
        , mJob(job)
        , mCheck(check)
        , mLength(identity.length)
        , mBinary(binary)
    {
        job->beginParts(identity.length, kPartSize, keyword, identity, binary);
        {
            const common::MutexLock lock(mAhead.mLock);
            mAhead.mInParts.push_back(job);
        }
        mAhead.mWork.notifyAll();
    }
    ~Parts() override
    {
        mJob->enoughParts();
        const common::MutexLock lock(mAhead.mLock);
        std::erase(mAhead.mInParts, mJob);
    }

    PartsFound readTo(std::int64_t end) override
    {
        while (mFound.readTo < end && !mEnded) {
            // The worker reads parts while any are left, then waits for the others' to be read.
            const std::optional<PartToRead> part = mJob->nextPart();
            if (part)
                mAhead.readPart(*mJob, *part, mCheck);
            const Job::PartsRead read = mJob->waitForParts(mFirst, mSeen, !part);
            mSeen = read.read;
            take(read.found);
            // Every part that will be read is, and the ones from the start reach no further:
            // the check is no longer wanted.
            if (read.all && mFound.readTo < end && read.found.empty())
                break;
        }
        return mFound;
    }

private:
    // Counts the parts read one after the other from the first not yet counted.
    void take(const std::vector<PartFound> &parts)
    {
        for (const PartFound &part : parts) {
            if (part.changed || part.problem != host::FileProblem::None) {
                mFound.changed = part.changed;
                mFound.problem = part.problem;
                return end();
            }
            mFound.found = mFound.found || part.found;
            mFound.readTo = std::min(mLength, std::int64_t(++mFirst) * kPartSize);
            // A UTF-16 file is decoded from its start; the text is read no further than a mark.
            if (!mBinary && mFirst == 1 && part.utf16) {
                mFound.utf16 = true;
                return end();
            }
            if (!mBinary && part.eofMark) {
                mFound.eofMark = true;
                return end();
            }
        }
    }
    void end()
    {
        mEnded = true;
        mJob->enoughParts();
    }

    LookAhead &mAhead;
    std::shared_ptr<Job> mJob;
    FileCheck &mCheck;
    const std::int64_t mLength;
    const bool mBinary;
    PartsFound mFound;
    std::size_t mFirst = 0; // the parts counted
    std::size_t mSeen = 0; // the parts read when last looked
    bool mEnded = false; // what was found ends the reading
};

// What a worker's check tells goes into its job's story, to be told again at the file's turn.
// The worker asks no one: at an end-of-file mark it reads on by the Binary method only when
// that is the read method, and it never stops a Binary read of its own accord. The story is
// handed on when the check is done, and every few pieces of a Binary read.
class LookAhead::Sink final : public CheckSink, public AheadControl
{
public:
    Sink(LookAhead &ahead, const Claim &claim, const Keyword &keyword, FileCheck &check,
         InHand &hand)
        : mAhead(ahead)
        , mClaim(claim)
        , mKeyword(keyword)
        , mCheck(check)
        , mHand(hand)
    { }

    Go tell(const Step &step, const QByteArray &) override
    {
        mStory.add(step);
        if (step.kind == Step::Kind::AskBinary)
            return mClaim.job->method == ReadMethod::Binary ? Go::On : Go::Skip;
        if (step.kind == Step::Kind::NextPiece && abandoned())
            return Go::Stop;
        if (step.kind == Step::Kind::Pause && ++mPauses % kPiecesHandedOn == 0) {
            handOn(nullptr);
            if (!mShowing)
                mShowing = mAhead.showing(mClaim);
        }
        return Go::On;
    }
    const Keyword &keyword() const override { return mKeyword; }

    void opened(const std::optional<host::FileIdentity> &identity) override
    {
        mIdentity = identity;
        if (identity && identity->length >= kLongFile)
            mAhead.settleNow(mHand);
    }
    bool abandoned() const override
    {
        return mClaim.job->cancelled() || mAhead.mStopped.load(std::memory_order_relaxed);
    }
    std::unique_ptr<PartsReading> inParts(const QByteArray &, const host::FileIdentity &identity,
                                          const Keyword &keyword, bool binary) override
    {
        if (identity.length < kInPartsFrom)
            return nullptr;
        return std::make_unique<Parts>(mAhead, mClaim.job, mCheck, identity, keyword, binary);
    }

    // The story so far, or all of it once the check has ended as end says.
    void handOn(const CheckEnd *end)
    {
        if (end)
            mStory.finish();
        const bool stopped = end && abandoned();
        mClaim.job->change([&](Job::State &state) {
            mStory.bringUp(state.story);
            state.identityKnown = true;
            state.identity = mIdentity;
            state.events = mClaim.events;
            state.done = end != nullptr;
            state.abandoned = stopped;
            if (end) {
                state.again = end->again;
                state.length = end->length;
            }
        });
    }

private:
    LookAhead &mAhead;
    const Claim &mClaim;
    const Keyword &mKeyword;
    FileCheck &mCheck;
    InHand &mHand;
    Story mStory;
    std::optional<host::FileIdentity> mIdentity;
    int mPauses = 0;
    bool mShowing = false;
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
    mParts->given = { 0, 0, 0, ++mReadings, keyword, identity, binary };
    mParts->size = size;
    mParts->length = length;
    mParts->found.assign(std::size_t((length + size - 1) / size), std::nullopt);
}

void Job::enoughParts()
{
    const common::MutexLock lock(mLock);
    if (mParts)
        mParts->enough = true;
}

std::optional<PartToRead> Job::nextPart()
{
    const common::MutexLock lock(mLock);
    if (!mParts || cancelled() || mParts->enough || mParts->next >= mParts->found.size())
        return std::nullopt;
    PartToRead part = mParts->given;
    part.index = mParts->next++;
    part.from = std::int64_t(part.index) * mParts->size;
    part.to = std::min(part.from + mParts->size, mParts->length);
    return part;
}

void Job::partRead(const PartToRead &part, const PartFound &found)
{
    {
        const common::MutexLock lock(mLock);
        // A part of a reading the job has gone past counts no more.
        if (!mParts || mParts->given.reading != part.reading)
            return;
        mParts->found[part.index] = found;
        ++mParts->read;
        // The text check reads no further than an end-of-file mark.
        if (!part.binary && found.eofMark)
            mParts->enough = true;
    }
    mChanged.notifyAll();
}

Job::PartsRead Job::waitForParts(std::size_t first, std::size_t seen, bool wait)
{
    const common::MutexLock lock(mLock);
    for (;;) {
        const Parts &parts = *mParts;
        const bool handedOut = cancelled() || parts.enough || parts.next == parts.found.size();
        const bool all = handedOut && parts.read == parts.next;
        if (all || !wait || parts.read > seen) {
            PartsRead read { {}, parts.read, all };
            for (std::size_t part = first; part < parts.found.size() && parts.found[part]; ++part)
                read.found.push_back(*parts.found[part]);
            return read;
        }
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
        mRechecks.clear();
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

void LookAhead::recheck(std::size_t index, CheckFrom from)
{
    mTaken.clear();
    std::shared_ptr<Job> replaced;
    {
        const common::MutexLock lock(mLock);
        if (!mBatch || index >= mBatch->count || index < mVisited)
            return;
        auto job = std::make_shared<Job>();
        job->from = from;
        job->method = mBatch->method;
        Ahead &entry = mAhead[index % mLimits.files];
        if (index < mNext) {
            replaced = std::move(entry.job);
            if (replaced)
                replaced->cancel();
            mBytesAhead -= entry.bytes;
        } else {
            mNext = index + 1;
        }
        entry = { job };
        mRechecks.push_back({ index, mBatchSerial, std::move(job), mEvents });
    }
    mWork.notifyAll();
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

bool LookAhead::settleChecked(InHand &hand)
{
    bool wake = false;
    for (; hand.settledTo < hand.checked; ++hand.settledTo) {
        const Claim &claim = hand.claims[hand.settledTo];
        wake = settle(claim, claim.length, true) || wake;
    }
    return wake;
}

void LookAhead::settleNow(InHand &hand)
{
    if (hand.settledTo == hand.checked)
        return;
    bool wake;
    {
        const common::MutexLock lock(mLock);
        wake = settleChecked(hand);
    }
    hand.since = std::chrono::steady_clock::now();
    if (wake)
        mReady.notifyAll();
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
    InHand hand; // the files claimed at once, checked in order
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
            wakeRun = settleChecked(hand);
            hand = {};
            for (;;) {
                if (mQuit)
                    return;
                // A check begun again is what the run waits for.
                if (!mRechecks.empty()) {
                    hand.claims.push_back(std::move(mRechecks.front()));
                    mRechecks.erase(mRechecks.begin());
                    break;
                }
                // A look at the files made suspect comes next: the run would do it otherwise.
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
                    // Many at once while there is room, so that workers seldom meet at the lock;
                    // fewer towards the list's end, so that a few long files left, which no part
                    // reading shares out (those looked inside), still go to as many workers.
                    const std::size_t room
                        = std::min(mLimits.files - std::min(mLimits.files, mNext - mVisited),
                                   mBatch->count - mNext);
                    const std::size_t count
                        = std::clamp<std::size_t>(room / (2 * mWorkerCount), 1, kClaimAtOnce);
                    while (hand.claims.size() < count && claimable()) {
                        Claim claim { mNext++, mBatchSerial, std::move(spares.back()), mEvents };
                        spares.pop_back();
                        claim.job->method = mBatch->method;
                        mAhead[claim.index % mLimits.files] = { claim.job };
                        hand.claims.push_back(std::move(claim));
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
            if (const std::optional<PartToRead> part = helping->nextPart()) {
                readPart(*helping, *part, check);
            } else {
                const common::MutexLock lock(mLock);
                std::erase(mInParts, helping);
            }
            continue;
        }
        const std::uint64_t events = confirming ? confirming->events : hand.claims.front().events;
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

        hand.since = std::chrono::steady_clock::now();
        for (Claim &claim : hand.claims) {
            batch->files.fullPathInto(batch->first + int(claim.index), claim.job->path);
            Sink sink(*this, claim, batch->keyword, check, hand);
            // Asked at a mark, the worker's sink answers by the read method it checks by. A
            // check no longer wanted is not begun.
            CheckEnd end;
            if (!sink.abandoned()) {
                end = check.check(claim.job->path, claim.job->from, ReadMethod::Ask, sink, &sink);
                claim.length = end.length;
            }
            sink.handOn(&end);
            ++hand.checked;
            if (claim.length >= kLongFile
                || std::chrono::steady_clock::now() - hand.since >= kHandOverAfter)
                settleNow(hand);
        }
    }
}

void LookAhead::readPart(Job &job, const PartToRead &part, FileCheck &check)
{
    const PartFound found = check.searchPart(
        job.path, part.identity, part.from, part.to, part.keyword, part.binary,
        [&] { return job.cancelled() || mStopped.load(std::memory_order_relaxed); });
    job.partRead(part, found);
}

} // namespace core

// SPDX-License-Identifier: MIT
#pragma once

#include "common/Threads.h"
#include "core/check/FileCheck.h"
#include "core/check/Story.h"
#include "core/lists/FileList.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace core {

// A part of a long file, handed to a worker to read.
struct PartToRead
{
    std::size_t index = 0;
    std::int64_t from = 0, to = 0;
    std::uint64_t reading = 0; // which reading of the file it belongs to
    Keyword keyword;
    host::FileIdentity identity; // of the file the parts are read of
    bool binary = false; // read as the Binary read does, else as the text check
};

// The check of one file by a worker, while it runs and once it is done. The worker writes it
// and hands it on now and then; the run reads what was handed on.
class Job
{
public:
    struct State
    {
        Story story;
        bool identityKnown = false; // the text check has opened the file, or found nothing there
        std::optional<host::FileIdentity> identity; // what it found there
        // How often the window had handled events when the worker opened the file: whatever
        // the user did after that may have changed it.
        std::uint64_t events = 0;
        bool done = false;
        bool abandoned = false; // done, but stopped before its end
        // Done, but what it read no longer holds: the check begins again from here.
        std::optional<CheckFrom> again;
        std::int64_t length = -1; // the file's length as the check last measured it
        std::uint64_t changes = 0; // grows with every change of the above
    };

    // Set by whoever makes the job, before a worker claims it; then left alone.
    CheckFrom from; // where its check begins
    ReadMethod method = ReadMethod::Ascii; // the read method the worker checks by
    // Set by the worker that claims the job before it hands on anything of it (under the
    // look-ahead's lock); then left alone.
    QByteArray path;

    // The worker's side: changes the state and wakes the run if it waits for this job.
    template<typename Change> void change(Change &&change) EXCLUDES(mLock)
    {
        bool waits;
        {
            const common::MutexLock lock(mLock);
            change(mState);
            ++mState.changes;
            waits = mRunWaits;
        }
        if (waits)
            mChanged.notifyAll();
    }

    // The run's side: the state as it is now, or once it differs from what the caller saw last
    // (changes) or deadline has passed, whichever comes first.
    State state() EXCLUDES(mLock);
    State waitForChange(std::uint64_t seen, std::chrono::steady_clock::time_point deadline)
        EXCLUDES(mLock);
    // The state once the worker is done with it for good, handed over whole; none before.
    std::optional<State> settled() EXCLUDES(mLock);
    // What the text check found at the path when it opened it.
    std::optional<host::FileIdentity> identity() EXCLUDES(mLock);
    // The file was looked at again and is as the worker found it, after this many events.
    void confirm(std::uint64_t events) EXCLUDES(mLock);

    // Set by the run, read by the worker between pieces: the check is no longer wanted.
    void cancel() { mCancelled.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return mCancelled.load(std::memory_order_relaxed); }

    // A file too long for one worker is read in parts by several at once: the worker whose
    // job it is shares the reading out, and any worker may read a part.
    // Parts of size bytes from 0 to length; what was handed out before is let go.
    void beginParts(std::int64_t length, std::int64_t size, const Keyword &keyword,
                    const host::FileIdentity &identity, bool binary) EXCLUDES(mLock);
    // No more parts are handed out: the reading has found what it needs.
    void enoughParts() EXCLUDES(mLock);
    // The next part to read, none when none is left or the job is no longer wanted.
    std::optional<PartToRead> nextPart() EXCLUDES(mLock);
    void partRead(const PartToRead &part, const PartFound &found) EXCLUDES(mLock);
    // What the parts from part first on found, as far as they are read one after the other, at
    // once or, waiting, once more of them are read than seen; and whether every part that will
    // be read is.
    struct PartsRead
    {
        std::vector<PartFound> found;
        std::size_t read = 0;
        bool all = false;
    };
    PartsRead waitForParts(std::size_t first, std::size_t seen, bool wait) EXCLUDES(mLock);

private:
    struct Parts
    {
        PartToRead given; // the keyword, the file, the reading
        std::int64_t size = 0; // of a part
        std::int64_t length = 0;
        std::size_t next = 0; // the next part to hand out
        std::size_t read = 0;
        bool enough = false; // no more are handed out
        std::vector<std::optional<PartFound>> found;
    };

    common::Mutex mLock;
    common::CondVar mChanged; // for the run, and for the worker whose parts others read
    State mState GUARDED_BY(mLock);
    std::unique_ptr<Parts> mParts GUARDED_BY(mLock); // only for a file read in parts
    std::uint64_t mReadings GUARDED_BY(mLock) = 0; // one more with every beginParts
    bool mRunWaits GUARDED_BY(mLock) = false;
    std::atomic<bool> mCancelled { false };
};

// Checks the files of a run ahead of it, in list order, on worker threads that touch nothing
// of the window: a text check, and the Binary read too when the read method is Binary. The
// run takes the jobs in order; the look-ahead stays within a number of files and of bytes of
// the file the run is at. The workers are handed what they check: paths, keyword and method.
class LookAhead
{
public:
    struct Limits
    {
        std::size_t files = 4096;
        std::int64_t bytes = std::int64_t(512) << 20;
    };

    // One worker for each file access given.
    LookAhead(std::vector<std::unique_ptr<host::FileAccess>> files, PieceSizes sizes,
              Limits limits);
    ~LookAhead();
    LookAhead(const LookAhead &) = delete;
    LookAhead &operator=(const LookAhead &) = delete;

    // Checks count files of the list from slot first on for keyword, instead of whatever was
    // under way; the run's file index is the slot's place from first.
    void start(codeMain::FileList::Snapshot files, int first, int count, const Keyword &keyword,
               ReadMethod method) EXCLUDES(mLock);
    // The check of file index of the last start once it is done, or has pieces to show; none
    // when it has neither within wait. The run is past the files before it: they are let go.
    // Called by the run alone, for one file after the other.
    std::shared_ptr<Job> take(std::size_t index, std::chrono::steady_clock::duration wait)
        EXCLUDES(mLock);
    // The check of file index, the one the run is at, begins again from where from says, ahead
    // of every other work; take() gives it.
    void recheck(std::size_t index, CheckFrom from) EXCLUDES(mLock);
    // No worker reads on.
    void stop();
    // The window has handled events this many times since the run began.
    void setEvents(std::uint64_t events) EXCLUDES(mLock);

private:
    // What one start gave the workers.
    struct Batch
    {
        codeMain::FileList::Snapshot files;
        int first; // the slot of the run's file 0
        std::size_t count;
        Keyword keyword;
        ReadMethod method;
    };
    // A job of the current batch that the run has not passed yet.
    struct Ahead
    {
        std::shared_ptr<Job> job;
        std::int64_t bytes = 0; // what it counts against the limit, once done
        bool done = false;
        bool showing = false; // a Binary read that has pieces to show before it is done
        std::uint64_t seen = 0; // the events after which its file was last seen as checked
        bool confirming = false; // a worker looks at its file again
    };
    // A worker's job, on its way.
    struct Claim
    {
        std::size_t index = 0;
        std::uint64_t serial = 0; // of the batch
        std::shared_ptr<Job> job;
        std::uint64_t events = 0; // handled when it was claimed
        std::int64_t length = -1; // once checked
    };
    // The claims a worker holds, checked in order; those before settledTo are handed over.
    struct InHand
    {
        std::vector<Claim> claims;
        std::size_t checked = 0;
        std::size_t settledTo = 0;
        std::chrono::steady_clock::time_point since; // when the first not handed over was claimed
    };
    class Sink;
    class Parts;

    void work(std::unique_ptr<host::FileAccess> files) EXCLUDES(mLock);
    void readPart(Job &job, const PartToRead &part, FileCheck &check);
    // Hands over the checks done of those in hand. Whether the run is to be woken.
    bool settleChecked(InHand &hand) REQUIRES(mLock);
    void settleNow(InHand &hand) EXCLUDES(mLock);
    // The next file of the batch for a worker, when the limits let it have one.
    bool claimable() const REQUIRES(mLock);
    // A job ahead that the window's events made suspect, for a worker to look at its file
    // again so that the run need not; none when there is none.
    std::optional<std::size_t> suspect() REQUIRES(mLock);
    Ahead *ahead(std::size_t index) REQUIRES(mLock);
    const Ahead *ahead(std::size_t index) const REQUIRES(mLock);
    // The job's check is done, or has pieces to show. Whether the run is to be woken.
    bool settle(const Claim &claim, std::int64_t bytes, bool done) REQUIRES(mLock);
    bool showing(const Claim &claim) EXCLUDES(mLock);
    // Whether the run, at file index, may go on: its job is done and so are the next few
    // claimed, or it has pieces to show. The run is woken once for many small files, not for
    // each.
    bool ready(std::size_t index) const REQUIRES(mLock);

    const PieceSizes mSizes;
    const Limits mLimits;
    const std::size_t mWorkerCount;
    // The run's own: the jobs it took done after the one it is at, so that it takes the lock
    // once for many small files.
    std::vector<std::shared_ptr<Job>> mTaken;
    std::size_t mTakenFrom = 0; // the index of mTaken's first

    common::Mutex mLock;
    common::CondVar mWork; // the workers wait here for files to claim or to look at again
    common::CondVar mReady; // the run waits here for the file it is at
    std::shared_ptr<const Batch> mBatch GUARDED_BY(mLock);
    std::uint64_t mBatchSerial GUARDED_BY(mLock) = 0; // one more with every start
    std::size_t mNext GUARDED_BY(mLock) = 0; // the next file of the batch to claim
    std::size_t mVisited GUARDED_BY(mLock) = 0; // the file the run is at
    // The jobs from the one the run is at to the last claimed, by index modulo the file limit.
    std::vector<Ahead> mAhead GUARDED_BY(mLock);
    // The checks begun again that no worker has claimed yet; the run waits for them.
    std::vector<Claim> mRechecks GUARDED_BY(mLock);
    // The jobs read in parts that have parts left to hand out, the earliest first.
    std::vector<std::shared_ptr<Job>> mInParts GUARDED_BY(mLock);
    // The jobs the run has passed, freed by a worker: the run's thread is the one that the
    // whole search waits for, and a job is freed fastest where it was made.
    std::vector<std::shared_ptr<Job>> mPassed GUARDED_BY(mLock);
    std::int64_t mBytesAhead GUARDED_BY(mLock) = 0; // of the jobs done and not yet passed
    std::uint64_t mEvents GUARDED_BY(mLock) = 0;
    std::size_t mConfirmNext GUARDED_BY(mLock) = 0; // where the workers look again from
    bool mRunWaits GUARDED_BY(mLock) = false;
    std::size_t mIdle GUARDED_BY(mLock) = 0; // workers waiting for work
    bool mQuit GUARDED_BY(mLock) = false;
    // Set by the run, read by the workers' checks between pieces: stop reading.
    std::atomic<bool> mStopped { false };
    std::vector<std::jthread> mWorkers;
};

} // namespace core

// SPDX-License-Identifier: MIT
#pragma once

#include "core/FileCheck.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace core {

// One thing a check reported, kept to be told again at the file's turn. The pieces of a Binary
// read are kept as runs: positions first, first + step, ... of one length, count of them.
struct Report
{
    enum class Kind {
        Problem, // value: the host::FileProblem
        Busy, // value: 1 busy, 0 no longer
        EofMark, // the text check met an end-of-file mark: the read method decides
        BinaryStarting,
        Pieces, // value: the first position
        RestRead, // value: the bytes read in all
        Yield,
        Match,
        BinaryEnded,
    };
    Kind kind;
    std::int64_t value = 0;
    std::int64_t length = 0;
    std::int64_t step = 0;
    std::int64_t count = 0;
};

// The check of one file by a worker, while it runs and once it is done.
class Job
{
public:
    struct State
    {
        std::vector<Report> reports;
        bool identityKnown = false;
        std::optional<host::FileIdentity> identity;
        bool done = false;
        bool abandoned = false; // done, but stopped before its end
        std::int64_t length = -1; // the file's length as the check last measured it
        std::uint64_t changes = 0; // grows with every change of the above
    };

    Job(QByteArray path, ReadMethod method)
        : path(std::move(path))
        , method(method)
    { }

    const QByteArray path;
    const ReadMethod method; // the read method the worker checks by

    // A copy of the state once it differs from what the caller saw last (changes), or once
    // deadline has passed; the caller waits meanwhile.
    State waitForChange(std::uint64_t seen, std::chrono::steady_clock::time_point deadline);
    State state();
    // The state once the worker is done with it for good, handed over whole; none before.
    std::optional<State> settled();
    void cancel() { mCancelled = true; }
    bool cancelled() const { return mCancelled; }
    // The run's count of the times the window handled events when the file was last seen to be
    // as the worker found it: what the user did after that may have changed it.
    std::uint64_t confirmed() const { return mConfirmed; }

private:
    friend class WorkerSink;
    friend class LookAhead;
    template<typename Change> void change(Change &&change);

    std::mutex mLock;
    std::condition_variable mChanged;
    bool mWaiting = false; // someone sleeps until a change
    std::atomic<std::uint64_t> mChanges { 0 }; // mState.changes, to be looked at without the lock
    State mState;
    std::atomic<bool> mCancelled { false };
    // Whether the run has taken it, and the bytes it counts against the look-ahead's limit.
    std::atomic<bool> mTaken { false };
    std::atomic<std::int64_t> mCounted { 0 };
    std::atomic<std::uint64_t> mConfirmed { 0 };
    std::atomic<bool> mConfirming { false }; // a worker looks at the file again
};

// Checks the files of a run ahead of it, in list order, on worker threads that touch nothing
// of the window: a text check, and the Binary read too when the read method is Binary. The
// run takes the jobs in order; the look-ahead stays within a number of files and of bytes of
// the file the run is at. Everything a worker needs is copied to it.
class LookAhead
{
public:
    struct Limits
    {
        std::size_t files = 1024;
        std::int64_t bytes = std::int64_t(512) << 20;
    };

    // One worker for each file access given.
    LookAhead(std::vector<std::unique_ptr<host::FileAccess>> files, PieceSizes sizes,
              Limits limits);
    ~LookAhead();
    LookAhead(const LookAhead &) = delete;
    LookAhead &operator=(const LookAhead &) = delete;

    // Checks these files for keyword from the first on, instead of whatever was under way.
    void start(std::vector<QByteArray> paths, const Keyword &keyword, ReadMethod method);
    // The check of file index of the last start, waiting for a worker to claim it until
    // deadline (none then). The run is past the files before it: they are let go, and the
    // look-ahead moves on.
    std::shared_ptr<Job> take(std::size_t index, std::chrono::steady_clock::time_point deadline);
    // No worker reads on.
    void stop();
    // The window has handled events this many times since the run began.
    void setEvents(std::uint64_t events);

private:
    // The files of one start and their checks. A worker claims the next file with no lock; a
    // worker still busy with a file of an earlier start finishes it in that start's batch.
    struct Batch
    {
        Batch(std::vector<QByteArray> paths, Keyword keyword, ReadMethod method);

        // The job of file i, published once by the worker that claims it; none once the run
        // has let it go. Raw, for the workers' scans; the scan holds scanners while it looks.
        Job *job(std::size_t index) const { return jobs[index].load(); }
        void publish(std::size_t index, std::shared_ptr<Job> job);
        // The run's share of a published job.
        std::shared_ptr<Job> held(std::size_t index) const { return owned[index]; }
        // The run is past file index: its job is freed as soon as no scan may look at it.
        void letGo(std::size_t index);
        void freeLetGo();

        const std::vector<QByteArray> paths;
        const Keyword keyword;
        const ReadMethod method;
        // The slots are seq_cst, as scanners is: a scan that began before a slot was cleared is
        // seen by the run, which then keeps the job for later.
        std::unique_ptr<std::atomic<Job *>[]> jobs;
        // Written once by the claiming worker before it publishes; then the run's alone.
        std::unique_ptr<std::shared_ptr<Job>[]> owned;
        std::vector<std::shared_ptr<Job>> retired; // the run's: let go, not yet freed
        std::atomic<int> scanners { 0 };
        std::atomic<std::size_t> next { 0 }; // the next file to claim
        std::atomic<std::size_t> visited { 0 }; // the file the run is at
        std::atomic<std::int64_t> bytesAhead { 0 }; // checked, not yet taken
        std::atomic<bool> runWaits { false }; // for the file it is at to be claimed
        std::size_t released = 0; // the run's: the jobs before it are let go
    };

    void work(std::unique_ptr<host::FileAccess> files);
    // Looks again at the files checked ahead whose check the window's events made suspect, so
    // that the run need not; a worker does it while the limits keep it from claiming files.
    void confirm(Batch &batch, host::FileAccess &files);
    bool claimable(const Batch &batch) const;
    // Claims the next file of batch for a worker; false when the limits say wait.
    bool claim(Batch &batch, std::size_t &index) const;
    // Wakes the workers that wait. A worker counts itself waiting before its last look at the
    // limits, and the run moves them before it looks at the count: one sees the other.
    void wake();

    const PieceSizes mSizes;
    const Limits mLimits;

    // Written by the run under the lock; the workers read it under the lock, when the serial
    // tells them that it changed.
    std::shared_ptr<Batch> mBatch;
    std::atomic<std::uint64_t> mBatchSerial { 0 };
    std::atomic<std::uint64_t> mEvents { 0 };
    std::atomic<bool> mStopped { false };
    std::mutex mLock; // for the workers' waits
    std::condition_variable mWork;
    std::condition_variable mClaimed; // for the run
    std::atomic<int> mWaiting { 0 };
    bool mQuit = false;
    std::vector<std::jthread> mWorkers;
};

// The number of workers that use every core of this machine.
int allCores();

} // namespace core

#pragma once

#include "FileCheck.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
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

    Job(std::string path, ReadMethod method)
        : path(std::move(path))
        , method(method)
    { }

    const std::string path;
    const ReadMethod method; // the read method the worker checks by

    // A copy of the state once it differs from what the caller saw last (changes), or once
    // deadline has passed; the caller waits meanwhile.
    State waitForChange(std::uint64_t seen, std::chrono::steady_clock::time_point deadline);
    State state();
    void cancel() { mCancelled = true; }
    bool cancelled() const { return mCancelled; }

private:
    friend class WorkerSink;
    friend class LookAhead;
    template<typename Change> void change(Change &&change);

    std::mutex mLock;
    std::condition_variable mChanged;
    State mState;
    std::atomic<bool> mCancelled { false };
    // Guarded by the look-ahead's lock: the start it belongs to, whether the run has taken it,
    // and the bytes it counts against the look-ahead's limit.
    std::uint64_t mGeneration = 0;
    bool mTaken = false;
    std::int64_t mCounted = 0;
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
    void start(std::vector<std::string> paths, const QString &keyword, ReadMethod method);
    // The check of file index of the last start. The run is past the files before it: they are
    // let go, and the look-ahead moves on.
    std::shared_ptr<Job> take(std::size_t index);
    // No worker reads on.
    void stop();

private:
    void work(std::unique_ptr<host::FileAccess> files);
    bool claimable() const;

    const PieceSizes mSizes;
    const Limits mLimits;

    std::mutex mLock;
    std::condition_variable mWork;
    bool mQuit = false;
    std::atomic<bool> mStopped { false };
    std::uint64_t mGeneration = 0; // of the last start
    std::vector<std::string> mPaths;
    std::string mKeyword; // as UTF-8
    ReadMethod mMethod = ReadMethod::Ascii;
    std::size_t mFirst = 0; // the index of mJobs.front()
    std::size_t mNext = 0; // the next file to claim
    std::deque<std::shared_ptr<Job>> mJobs;
    std::int64_t mBytesAhead = 0; // of the files checked that the run has not taken yet
    std::vector<std::jthread> mWorkers;
};

// The number of workers that use every core of this machine.
int allCores();

} // namespace core

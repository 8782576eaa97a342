// SPDX-License-Identifier: MIT
#pragma once

// What threads share, said in the code: a field marked GUARDED_BY(lock) is only touched with the
// lock held, a function marked REQUIRES(lock) only called with it. Clang checks both at build
// (-Wthread-safety); other compilers take the marks as nothing.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#if defined(__clang__)
#define TRAWLIX_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define TRAWLIX_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) TRAWLIX_THREAD_ATTRIBUTE(capability(x))
#define SCOPED_CAPABILITY TRAWLIX_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) TRAWLIX_THREAD_ATTRIBUTE(guarded_by(x))
#define PT_GUARDED_BY(x) TRAWLIX_THREAD_ATTRIBUTE(pt_guarded_by(x))
#define REQUIRES(...) TRAWLIX_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) TRAWLIX_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) TRAWLIX_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) TRAWLIX_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))

namespace common {

// A mutex the checks know of; the standard library's carries no marks.
class CAPABILITY("mutex") Mutex
{
public:
    void lock() ACQUIRE() { mMutex.lock(); }
    void unlock() RELEASE() { mMutex.unlock(); }

private:
    friend class CondVar;
    std::mutex mMutex;
};

// Holds a mutex for its scope.
class SCOPED_CAPABILITY MutexLock
{
public:
    explicit MutexLock(Mutex &mutex) ACQUIRE(mutex)
        : mMutex(mutex)
    {
        mutex.lock();
    }
    ~MutexLock() RELEASE() { mMutex.unlock(); }
    MutexLock(const MutexLock &) = delete;
    MutexLock &operator=(const MutexLock &) = delete;

private:
    Mutex &mMutex;
};

// Waits with a held mutex, which it lets go while it sleeps and holds again when it wakes. The
// caller looks at what it waits for in a loop around the wait, with the mutex held, where the
// checks see that it is.
class CondVar
{
public:
    void wait(Mutex &mutex) REQUIRES(mutex)
    {
        std::unique_lock lock(mutex.mMutex, std::adopt_lock);
        mCondition.wait(lock);
        lock.release();
    }
    // False once deadline has passed.
    bool waitUntil(Mutex &mutex, std::chrono::steady_clock::time_point deadline) REQUIRES(mutex)
    {
        std::unique_lock lock(mutex.mMutex, std::adopt_lock);
        const bool early = mCondition.wait_until(lock, deadline) == std::cv_status::no_timeout;
        lock.release();
        return early;
    }
    void notifyAll() { mCondition.notify_all(); }
    void notifyOne() { mCondition.notify_one(); }

private:
    std::condition_variable mCondition;
};

// The number of workers that use every core of this machine.
inline int allCores()
{
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace common

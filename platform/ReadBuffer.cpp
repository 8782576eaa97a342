// SPDX-License-Identifier: MIT
#include "common/Threads.h"
#include "platform/FileAccess.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace host {

namespace {

// Enough for a worker on every core and the window's own reads; a buffer larger than the
// largest read of a check is not kept.
constexpr std::size_t kKeptBuffers = 64;
constexpr std::size_t kLargestKept = std::size_t(1) << 20;

struct Kept
{
    char *data;
    std::size_t size;
};

// Shared by every thread that reads; never destroyed, since buffers may go after the program's
// statics have.
struct KeptBuffers
{
    common::Mutex lock;
    std::vector<Kept> buffers GUARDED_BY(lock);
};

KeptBuffers &kept()
{
    static KeptBuffers *const buffers = new KeptBuffers;
    return *buffers;
}

} // namespace

ReadBuffer::~ReadBuffer()
{
    if (!mData || mSize > kLargestKept)
        return;
    KeptBuffers &all = kept();
    const common::MutexLock lock(all.lock);
    if (all.buffers.size() < kKeptBuffers)
        all.buffers.push_back({ mData.release(), mSize });
}

std::span<char> ReadBuffer::atLeast(std::size_t size)
{
    if (mSize < size) {
        std::optional<Kept> found;
        {
            KeptBuffers &all = kept();
            const common::MutexLock lock(all.lock);
            const auto fits
                = std::find_if(all.buffers.begin(), all.buffers.end(),
                               [size](const Kept &buffer) { return buffer.size >= size; });
            if (fits != all.buffers.end()) {
                found = *fits;
                all.buffers.erase(fits);
            }
        }
        if (found) {
            mData.reset(found->data);
            mSize = found->size;
        } else {
            mData.reset(new (kAlignment) char[size]);
            mSize = size;
        }
    }
    return { mData.get(), size };
}

} // namespace host

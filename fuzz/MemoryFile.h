// SPDX-License-Identifier: MIT
#pragma once

#include "platform/FileAccess.h"

#include <algorithm>
#include <cstring>
#include <string_view>

// A fuzzer's input as an open file.
class MemoryFile final : public host::ReadableFile
{
public:
    explicit MemoryFile(std::string_view bytes)
        : mBytes(bytes)
    { }
    std::int64_t lengthAtOpen() const override { return std::int64_t(mBytes.size()); }
    host::FileIdentity identityAtOpen() const override { return { 0, 0, lengthAtOpen(), 0, 0 }; }
    std::int64_t length() const override { return lengthAtOpen(); }
    host::ReadResult readAt(std::int64_t offset, char *buffer, std::int64_t size) override
    {
        // With 10 bytes, offset 8 and size 4 give 2, a short read; offset 12 gives 0, not a
        // negative count. The size must not be negative, or the clamp's bounds cross.
        const std::int64_t n = std::clamp<std::int64_t>(lengthAtOpen() - offset, 0, size);
        if (n > 0)
            std::memcpy(buffer, mBytes.data() + offset, std::size_t(n));
        return { n, host::FileProblem::None };
    }

private:
    // Borrowed, not copied: the input's bytes must outlive this object.
    std::string_view mBytes;
};

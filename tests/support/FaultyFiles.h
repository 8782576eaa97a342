// SPDX-License-Identifier: MIT
#pragma once

#include "platform/FileAccess.h"

#include <algorithm>
#include <memory>

// The machine's files, with the faults of a failing disk put in their way: reads that fail at
// an offset (after giving the bytes before it), a file that ends short of the length the system
// gives, an open that fails.
class FaultyFiles final : public host::FileAccess
{
public:
    struct Faults
    {
        std::int64_t failFrom
            = -1; // a read reaching this offset gives what lies before, then fails
        host::FileProblem failure = host::FileProblem::DeviceError;
        std::int64_t endAt = -1; // reads find nothing from here on, whatever the length says
        int failingOpen = 0; // the open of this number, 1 for the first, fails
        host::FileProblem openFailure = host::FileProblem::AccessError;
    };

    explicit FaultyFiles(Faults faults)
        : mFaults(faults)
    { }

    std::unique_ptr<host::ReadableFile> open(const QByteArray &path,
                                             host::FileProblem &problem) override
    {
        if (++mOpens == mFaults.failingOpen) {
            problem = mFaults.openFailure;
            return nullptr;
        }
        std::unique_ptr<host::ReadableFile> file = mFiles->open(path, problem);
        if (!file)
            return nullptr;
        return std::make_unique<FaultyFile>(std::move(file), mFaults);
    }
    std::int64_t length(const QByteArray &path) override { return mFiles->length(path); }
    std::optional<host::FileIdentity> identity(const QByteArray &path) override
    {
        return mFiles->identity(path);
    }
    void forgetFolders() override { mFiles->forgetFolders(); }

    int opens() const { return mOpens; }

private:
    class FaultyFile final : public host::ReadableFile
    {
    public:
        FaultyFile(std::unique_ptr<host::ReadableFile> file, Faults faults)
            : mFile(std::move(file))
            , mFaults(faults)
        { }
        std::int64_t lengthAtOpen() const override { return mFile->lengthAtOpen(); }
        host::FileIdentity identityAtOpen() const override { return mFile->identityAtOpen(); }
        std::int64_t length() const override { return mFile->length(); }
        host::ReadResult readAt(std::int64_t offset, char *buffer, std::int64_t size) override
        {
            std::int64_t wanted = size;
            if (mFaults.endAt >= 0)
                wanted = std::clamp<std::int64_t>(mFaults.endAt - offset, 0, wanted);
            const bool fails = mFaults.failFrom >= 0 && offset + wanted > mFaults.failFrom;
            if (fails)
                wanted = std::max<std::int64_t>(mFaults.failFrom - offset, 0);
            host::ReadResult result = mFile->readAt(offset, buffer, wanted);
            if (fails)
                result.problem = mFaults.failure;
            return result;
        }

    private:
        std::unique_ptr<host::ReadableFile> mFile;
        Faults mFaults;
    };

    std::unique_ptr<host::FileAccess> mFiles = host::localFiles();
    Faults mFaults;
    int mOpens = 0;
};

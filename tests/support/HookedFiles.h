// SPDX-License-Identifier: MIT
#pragma once

#include "platform/FileAccess.h"

#include <QByteArray>

#include <functional>
#include <memory>

// The machine's files, with a test's hooks called as they are opened and before each read, on
// whichever thread opens or reads them.
class HookedFiles final : public host::FileAccess
{
public:
    // Either hook may be left empty, as both are tested before the call. A hook that keeps state
    // must guard it itself if files are used from several threads.
    struct Hooks
    {
        std::function<void(const QByteArray &path)> opened;
        std::function<void(const QByteArray &path, std::int64_t offset)> reading;
    };

    explicit HookedFiles(Hooks hooks)
        : mHooks(std::move(hooks))
    { }

    std::unique_ptr<host::ReadableFile> open(const QByteArray &path,
                                             host::FileProblem &problem) override
    {
        std::unique_ptr<host::ReadableFile> file = mFiles->open(path, problem);
        // Called once the open has been tried, even when it failed and null is returned, so a test
        // also hears of paths that could not be opened.
        if (mHooks.opened)
            mHooks.opened(path);
        return file ? std::make_unique<HookedFile>(std::move(file), mHooks, path) : nullptr;
    }
    std::int64_t length(const QByteArray &path) override { return mFiles->length(path); }
    std::optional<host::FileIdentity> identity(const QByteArray &path) override
    {
        return mFiles->identity(path);
    }
    void forgetFolders() override { mFiles->forgetFolders(); }

private:
    class HookedFile final : public host::ReadableFile
    {
    public:
        HookedFile(std::unique_ptr<host::ReadableFile> file, const Hooks &hooks,
                   const QByteArray &path)
            : mFile(std::move(file))
            , mHooks(hooks)
            , mPath(path)
        { }
        std::int64_t lengthAtOpen() const override { return mFile->lengthAtOpen(); }
        host::FileIdentity identityAtOpen() const override { return mFile->identityAtOpen(); }
        std::int64_t length() const override { return mFile->length(); }
        host::ReadResult readAt(std::int64_t offset, char *buffer, std::int64_t size) override
        {
            // The hook returns before the read starts, so a test can change the file or hold the
            // reader up at a known offset.
            if (mHooks.reading)
                mHooks.reading(mPath, offset);
            return mFile->readAt(offset, buffer, size);
        }

    private:
        std::unique_ptr<host::ReadableFile> mFile;
        // Refers to the hooks of the HookedFiles that opened this file, not to a copy, so that
        // object must outlive every read made here.
        const Hooks &mHooks;
        const QByteArray mPath;
    };

    const Hooks mHooks;
    std::unique_ptr<host::FileAccess> mFiles = host::localFiles();
};

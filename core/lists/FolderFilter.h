// SPDX-License-Identifier: MIT
#pragma once

#include "common/Threads.h"
#include "core/lists/FolderWalk.h"
#include "platform/Host.h"

#include <QByteArray>
#include <QHash>
#include <QRegularExpression>
#include <QString>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace core {

// A list of name patterns as the user types it: glob patterns (*, ?, [...]) parted by ";", the
// spaces around each one left out. A pattern is matched against a whole name, in the letter case
// rule of the file system.
class NamePatterns
{
public:
    // What is wrong with a list: the first pattern at fault, where it stands in the text, and
    // why, for the user.
    struct Fault
    {
        qsizetype start;
        qsizetype length;
        QString message;
    };
    static std::optional<Fault> fault(const QString &text);
    // The longest pattern taken: no name is longer than 255 bytes, so a longer one is a mistake.
    static constexpr qsizetype kLongest = 1024;

    // A pattern with a fault, from a store edited by hand, matches nothing.
    explicit NamePatterns(const QString &text = QString());

    bool isEmpty() const { return mEmpty; }
    bool matches(QByteArrayView name) const;

private:
    // The patterns of the list, as few expressions as the expression library takes.
    std::vector<QRegularExpression> mAny;
    bool mEmpty = true;
};

// What a folder brings to the search list. The defaults bring every file below it.
struct FilterRules
{
    QString include; // patterns of the files to add; empty: every file
    QString exclude; // patterns of the files never added
    QString neverEnter; // patterns of the folders never entered
    bool skipHidden = false; // names starting with a dot, files and folders
    bool skipBinary = false; // files with a NUL in their first kSniffBytes
    bool ignoreFiles = false; // the ignore rules of a Git work tree, and its .ignore files

    bool operator==(const FilterRules &) const = default;
    bool bringsEverything() const { return *this == FilterRules(); }

    // As the settings store keeps them; the defaults where it holds nothing.
    static FilterRules stored();
    // Writes every rule to the settings store.
    void store() const;
};

// How much of a file tells whether it looks binary.
inline constexpr int kSniffBytes = 8192;

// Whether a file looks binary: a NUL in its first kSniffBytes, as grep -I decides. A file that
// starts with a UTF-16 mark holds NULs and is still text to the search, and a file that cannot be
// read is left to the search, which tells what is wrong with it: neither looks binary.
bool looksBinary(host::FileAccess &files, const QByteArray &path);

// The rules of one adding. The walk asks takesFolder and takesFile, by names and the ignore rules,
// for every folder and file below the folders it was given, which are walked whatever the rules
// say of them; the ignore rules are placed as the walk enters each folder. The look of a file's
// content is asked of keepsFile, where the files can be read: FileLook does that on threads of
// its own. Safe to ask from several threads at once, which look at files side by side.
class FolderFilter : public WalkFilter
{
public:
    explicit FolderFilter(const FilterRules &rules);
    ~FolderFilter() override;
    FolderFilter(const FolderFilter &) = delete;
    FolderFilter &operator=(const FolderFilter &) = delete;

    const FilterRules &rules() const { return mRules; }

    // Places the folder in the ignore rules by what its listing holds.
    void entering(const QByteArray &folder, const host::DirectoryListing &listing) const override;
    // By its name and the ignore rules.
    bool takesFolder(const QByteArray &folder, QByteArrayView name) const override;
    // By its name and the ignore rules.
    bool takesFile(const QByteArray &folder, QByteArrayView name) const override;
    // Whether keepsFile has anything to ask of the file system.
    bool looksAtFiles() const { return mRules.skipBinary; }
    // By the look of its content, for a file that takesFile took.
    bool keepsFile(host::FileAccess &files, const QByteArray &folder, QByteArrayView name) const;

    int filesPassedOver() const { return mFilesPassedOver; }
    int foldersPassedOver() const { return mFoldersPassedOver; }

private:
    struct WorkTree;
    struct Level;

    bool ignored(const QByteArray &folder, QByteArrayView name, bool isFolder) const;
    // The place of folder (ending with the separator) in the ignore rules, made once a folder
    // from the nearest one above known, so that a tree costs its folders, however deep.
    // Which of the files that tell a folder's rules it holds, when its listing says.
    struct Holds
    {
        bool gitDir = true;
        bool gitignore = true;
        bool dotIgnore = true;
    };
    std::shared_ptr<const Level> levelOf(const QByteArray &folder,
                                         const Holds *holds = nullptr) const;
    std::shared_ptr<const Level> levelBelow(const std::shared_ptr<const Level> &above,
                                            const QByteArray &folder, const Holds &holds) const;
    std::shared_ptr<const WorkTree> workTreeAt(const QByteArray &top) const;

    const FilterRules mRules;
    const NamePatterns mInclude;
    const NamePatterns mExclude;
    const NamePatterns mNeverEnter;
    // Asked from the walk and from the threads that look at files: made by whoever asks first.
    mutable common::Mutex mLevelsLock;
    mutable QHash<QByteArray, std::shared_ptr<const Level>> mLevels GUARDED_BY(mLevelsLock);
    mutable std::atomic<int> mFilesPassedOver = 0;
    mutable std::atomic<int> mFoldersPassedOver = 0;
};

// Asks keepsFile of the files of an adding on a few threads of its own, so that the thread that
// adds never reads a file and the files are looked at side by side: files go in in the walk's
// order and come out in that order, those the filter does not keep left out.
class FileLook
{
public:
    using Take = std::function<void(const QByteArray &folder, const QByteArray &name)>;
    // How long take waits at most, so that its caller can handle events in between: a frame.
    static constexpr std::chrono::milliseconds kLongestWait { host::kFrameMs };

    // The filter outlives the look.
    FileLook(const FolderFilter &filter, int workers);
    ~FileLook();
    FileLook(const FileLook &) = delete;
    FileLook &operator=(const FileLook &) = delete;

    void add(const QByteArray &folder, const QByteArray &name);
    // Gives take the files looked at, from the first one added on and in that order, that the
    // filter keeps; then waits, up to kLongestWait, while more than keepAtMost files have not
    // been given or left out. True when no more than keepAtMost remain.
    bool take(const Take &take, std::size_t keepAtMost);

private:
    // A worker claims a few files at a time, so that the lock is seldom taken.
    static constexpr std::size_t kClaim = 16;
    enum class State { Queued, Looking, Kept, Left };
    struct Item
    {
        QByteArray folder;
        QByteArray name;
        State state = State::Queued;
    };

    void work(std::unique_ptr<host::FileAccess> files);

    const FolderFilter &mFilter;
    common::Mutex mLock;
    common::CondVar mQueued; // files were added, or the look ends
    common::CondVar mLooked; // the first file was looked at
    std::deque<Item> mItems GUARDED_BY(mLock); // not yet given, in the order added
    std::size_t mNext GUARDED_BY(mLock) = 0; // the first item no worker has claimed
    int mIdle GUARDED_BY(mLock) = 0; // workers waiting for files
    bool mTaking GUARDED_BY(mLock) = false; // the adding thread waits for files looked at
    bool mEnding GUARDED_BY(mLock) = false;
    std::vector<std::jthread> mWorkers;
};

// What the end of an adding tells of what the filter passed over, or nothing when it passed over
// nothing: "1,234 files passed over by the folder filter."
QString passedOverMessage(int files, int folders);

} // namespace core

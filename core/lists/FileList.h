// SPDX-License-Identifier: MIT
#pragma once

#include "common/Threads.h"

#include <QByteArray>
#include <QByteArrayView>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace host {
class FileAccess;
}

namespace codeMain {

// One file of the search list, as the file system's bytes; Path always ends with the separator.
struct FileEntry
{
    QByteArray Path;
    QByteArray Name;
};

// Places in a storage (refs, never 0) filed by a 32-bit hash of what they hold: open addressing,
// a power of two long, at most three quarters full.
class RefIndex
{
public:
    using Ref = std::uint32_t;

    // The ref filed under hash for which same(ref) holds; 0 when there is none.
    template<typename Same> Ref find(std::uint32_t hash, Same &&same) const
    {
        if (mSlots.empty())
            return 0;
        const std::size_t mask = mSlots.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const auto [filed, ref] = mSlots[at];
            if (ref == 0)
                return 0;
            if (filed == hash && same(ref))
                return ref;
        }
    }
    void insert(std::uint32_t hash, Ref ref);
    // Takes out ref, filed under hash.
    void erase(std::uint32_t hash, Ref ref);
    void clear();

private:
    std::vector<std::pair<std::uint32_t, Ref>> mSlots; // (hash, ref); ref 0: free
    std::size_t mSize = 0;
};

// Paths kept packed: each folder's bytes once, the names after one another in large blocks, and
// the slots 1 to count in their order at four bytes each. A path is made when it is asked for.
//
// Threads: the storage belongs to the thread that edits it. Other threads read a Snapshot, which
// shares the blocks and the pieces of the order instead of copying them: the blocks are only
// ever appended to, past what any snapshot reads, and a piece of the order that a snapshot may
// hold is copied before it is changed. So a snapshot needs no lock, and taking one copies no
// file's bytes.
class PackedPaths
{
    using Ref = RefIndex::Ref; // an entry's place in the blocks

    struct Piece
    {
        std::vector<Ref> refs;
        std::uint64_t epoch; // the snapshots taken before it was made may share it
    };

    // What a snapshot shares with the storage.
    struct Layout
    {
        std::vector<std::shared_ptr<const std::uint32_t[]>> blocks;
        std::vector<std::shared_ptr<Piece>> pieces;
        std::vector<int> starts; // the index of each piece's first slot, counted from 0
        int count = 0;

        Ref ref(int slot) const;
        // The slot holding ref: the refs grow with the slots.
        int slotOf(Ref ref) const;
        QByteArrayView folderAt(Ref ref) const;
        QByteArrayView nameAt(Ref ref) const;
        void fullPathInto(Ref ref, QByteArray &path) const;
        // Calls visit(ref) for slots first to last, in order.
        template<typename Visit> void forEach(int first, int last, Visit &&visit) const;
    };

public:
    // What the storage held when it was taken, for any thread to read while the storage changes.
    class Snapshot
    {
    public:
        Snapshot() = default;
        // Slots 1 to count.
        int count() const { return mLayout.count; }
        // The full path of slot into path, whose room is used again.
        void fullPathInto(int slot, QByteArray &path) const;
        QByteArray fullPath(int slot) const;

    private:
        friend class PackedPaths;
        Layout mLayout;
    };

    PackedPaths();

    // Nothing stored; the snapshots taken keep what they hold.
    void reset();
    int count() const { return mLayout.count; }
    // Appends folder (ending with the separator) and name as slot count + 1; false, and nothing
    // stored, when the storage can take no more.
    bool append(QByteArrayView folder, QByteArrayView name)
    {
        return append(folder, name, nullptr);
    }
    // Removes slot 1 to count; the slots above move down one place.
    void remove(int slot);
    // Changes whenever a slot is removed or the storage reset.
    std::uint64_t generation() const { return mGeneration; }

    // Valid until the next change.
    QByteArrayView folder(int slot) const { return mLayout.folderAt(mLayout.ref(slot)); }
    QByteArrayView name(int slot) const { return mLayout.nameAt(mLayout.ref(slot)); }
    void fullPathInto(int slot, QByteArray &path) const;
    QByteArray fullPath(int slot) const;

    Snapshot snapshot() const;

private:
    friend class FileList;

    bool append(QByteArrayView folder, QByteArrayView name, Ref *ref);
    // The words for an entry of size words, at the end of the blocks; ref tells where. None
    // when the blocks can be counted no further.
    std::uint32_t *room(std::size_t size, Ref &ref);
    Ref internFolder(QByteArrayView folder);
    // A piece of the order, as one that no snapshot shares.
    Piece &ownPiece(std::size_t index);
    // Packs the listed entries again when removed ones take more room than they do; the refs
    // change then. Whether it did.
    bool compactIfWasteful();

    Layout mLayout;
    std::vector<std::uint32_t *> mWritable; // the blocks, as this storage fills them
    std::size_t mFill = 0; // the words used of the last block
    std::size_t mCapacity = 0; // its words
    std::uint64_t mGeneration = 0;
    mutable std::uint64_t mEpoch = 1; // grows with every snapshot
    std::size_t mLiveWords = 0; // of the entries listed
    std::size_t mDeadWords = 0; // of the entries removed
    // The folders stored, by a hash of their bytes, and the one used last.
    RefIndex mFolders;
    Ref mLastFolder = 0;
};

// The search list: slots 0 to N, slot 0 an empty placeholder, slot r + 1 shown in row r of the
// list box. Packed (see PackedPaths). The duplicate check is one lookup: the files of each
// folder are filed by a hash of their names, as the file system compares them, so that adding
// a folder's files looks in one small table after another.
class FileList
{
public:
    using Snapshot = PackedPaths::Snapshot;

    FileList();

    // Back to the placeholder alone.
    void reset();
    // N, the number of listed files.
    int count() const { return mPaths.count(); }
    // The placeholder for slot 0.
    FileEntry operator[](int slot) const;
    QByteArray fullPath(int slot) const { return mPaths.fullPath(slot); }
    // Slot 1 to N's name, valid until the list changes.
    QByteArrayView name(int slot) const { return mPaths.name(slot); }
    void fullPathInto(int slot, QByteArray &path) const { mPaths.fullPathInto(slot, path); }
    // Whether a listed file has this full path, by the file system's rule for names.
    bool contains(const QByteArray &fullPath) const;
    // The slot of the listed file with this full path, 0 for none.
    int slotOf(const QByteArray &fullPath) const;
    bool contains(QByteArrayView folder, QByteArrayView name) const;
    // Appends the file, listed or not.
    void append(const FileEntry &entry);
    // Appends the file unless it is listed; whether it did.
    bool add(QByteArrayView folder, QByteArrayView name);
    // Removes slot 1 to N; the slots above move down one place.
    void remove(int slot);
    // Changes whenever a slot is removed or the list reset, so that what was made for the slots
    // can tell whether they still hold the same files.
    std::uint64_t generation() const { return mPaths.generation(); }
    // The list as it is now, for other threads to read; taken on the list's own thread, it
    // costs no copy per file.
    Snapshot snapshot() const { return mPaths.snapshot(); }
    const PackedPaths &paths() const { return mPaths; }

    // The byte total of the listed files, each measured now; one that cannot be measured
    // counts 0. A long list is shared out among the file accesses given, one thread each.
    std::int64_t totalBytes(host::FileAccess &files) const;
    std::int64_t totalBytes(const std::vector<std::unique_ptr<host::FileAccess>> &files) const;

private:
    struct Key
    {
        QByteArrayView folder; // up to the last separator of the full path
        QByteArrayView name;
        QByteArray joined; // holds them when the name given held a separator
    };
    // The listed files of one folder, by a hash of their names.
    struct FolderFiles
    {
        RefIndex names;
        std::size_t count = 0;
    };
    struct KeyHash
    {
        std::size_t operator()(const QByteArray &key) const;
    };

    static Key keyOf(QByteArrayView folder, QByteArrayView name);
    static std::uint32_t nameHash(const Key &key);
    // The files listed in key's folder; none when there are none and make is false.
    FolderFiles *filesOf(const Key &key, bool make);
    const FolderFiles *filesOf(const Key &key) const;
    bool sameName(const Key &key, RefIndex::Ref ref) const;
    void index(const Key &key, RefIndex::Ref ref);
    void indexAll();

    PackedPaths mPaths;
    std::unordered_map<QByteArray, FolderFiles, KeyHash> mFolders; // by the folder's key
    // The folder looked up last, as given, and its files.
    mutable QByteArray mLastFolder;
    mutable FolderFiles *mLastFiles = nullptr;
};

// The byte total of a snapshot, measured on threads of its own while the caller goes on.
class ByteTotal
{
public:
    ByteTotal() = default;
    ~ByteTotal() { stop(); }
    ByteTotal(const ByteTotal &) = delete;
    ByteTotal &operator=(const ByteTotal &) = delete;

    // Measures the files of snapshot, shared out among the file accesses given, one thread each;
    // a measuring still under way is stopped first.
    void start(FileList::Snapshot snapshot, std::vector<std::unique_ptr<host::FileAccess>> files);
    // Stops a measuring under way; what it found is not kept.
    void stop();
    // The total once every thread is done; none before, and none once it was taken.
    std::optional<std::int64_t> take();
    bool measuring() const { return !mThreads.empty(); }

private:
    // Shared with the threads.
    struct Work
    {
        FileList::Snapshot snapshot;
        std::vector<std::unique_ptr<host::FileAccess>> files;
        std::atomic<bool> stop = false;
        common::Mutex mutex;
        std::int64_t total GUARDED_BY(mutex) = 0;
        int running GUARDED_BY(mutex) = 0;
    };

    std::shared_ptr<Work> mWork;
    std::vector<std::jthread> mThreads;
};

} // namespace codeMain

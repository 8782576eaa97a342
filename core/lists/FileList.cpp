// SPDX-License-Identifier: MIT
#include "core/lists/FileList.h"

#include "platform/FileAccess.h"
#include "platform/FileNames.h"

#include <QDir>
#include <QHashFunctions>

#include <algorithm>
#include <cstring>

namespace codeMain {

namespace {

using Ref = RefIndex::Ref;

// A block holds 2^16 words, so that a ref is the block's number and the word's.
constexpr std::size_t kBlockWords = std::size_t(1) << 16;
// The block's number has to fit above the 16 bits that a ref keeps for the word, so numbers run
// from 0 to 65535.
constexpr std::size_t kMaxBlocks = std::size_t(1) << 16;
// Slots of one piece of the order, at most: a removal moves no more than these.
constexpr std::size_t kPieceSlots = 4096;
// Removed entries are packed away once they take this much and more than the listed ones.
constexpr std::size_t kCompactWords = std::size_t(1) << 20;

// Rounds up to whole words: 0 bytes take 0 words, 4 take 1 and 5 take 2. The length word is not
// counted.
std::size_t wordsFor(qsizetype bytes)
{
    return (std::size_t(bytes) + 3) / 4;
}

// The bytes after a length word, padded to whole words.
void store(std::uint32_t *words, QByteArrayView bytes)
{
    words[0] = std::uint32_t(bytes.size());
    // An empty view may hold a null pointer, which memcpy must not be given even for 0 bytes.
    if (bytes.isEmpty())
        return;
    // New blocks come uninitialised, so the last word is cleared before the copy. Of 5 bytes, the
    // last lands in word 2 and the three after it stay 0.
    words[wordsFor(bytes.size())] = 0;
    std::memcpy(words + 1, bytes.data(), std::size_t(bytes.size()));
}

// The view points into the block and copies nothing, so it lasts only as long as the block does.
QByteArrayView stored(const std::uint32_t *words)
{
    return { reinterpret_cast<const char *>(words + 1), qsizetype(words[0]) };
}

std::uint32_t hashBytes(QByteArrayView bytes, std::size_t seed = 0)
{
    const std::size_t hash = qHashBits(bytes.data(), std::size_t(bytes.size()), seed);
    // Folds the upper half into the lower so that both count. Widening first keeps the shift by 32
    // defined where size_t has only 32 bits.
    return std::uint32_t(hash ^ (std::uint64_t(hash) >> 32));
}

// What the file system compares of a name; the same bytes where it compares them exactly.
QByteArray keyOfBytes(QByteArrayView bytes)
{
    // fromRawData copies nothing, so the key may still point at the caller's bytes; whoever keeps
    // it longer has to make a deep copy.
    return host::sameFileKey(QByteArray::fromRawData(bytes.data(), bytes.size()));
}

const char kSeparator = QDir::separator().toLatin1();

} // namespace

// --- RefIndex ---------------------------------------------------------------------------------

void RefIndex::insert(std::uint32_t hash, Ref ref)
{
    // Grows before more than three quarters would be in use: 64 slots take 48 entries, and the
    // 49th doubles them to 128. Sizes stay powers of two, which the masks rely on, and the empty
    // slots left over are what ends a probe.
    if ((mSize + 1) * 4 > mSlots.size() * 3) {
        std::vector<std::pair<std::uint32_t, Ref>> old(
            std::max<std::size_t>(mSlots.size() * 2, 64));
        old.swap(mSlots);
        mSize = 0;
        // Filing again uses the stored hashes, so no name is read. The doubled table has room for
        // all of them, so these calls do not grow it again.
        for (const auto &[filed, filedRef] : old)
            if (filedRef != 0)
                insert(filed, filedRef);
    }
    const std::size_t mask = mSlots.size() - 1;
    std::size_t at = hash & mask;
    // Takes the first empty slot from the hash's own place on, wrapping at the end. Nothing here
    // looks for an equal entry; a caller that wants none twice checks first.
    while (mSlots[at].second != 0)
        at = (at + 1) & mask;
    mSlots[at] = { hash, ref };
    ++mSize;
}

// Finds the entry by its ref, so hash must be the one it was inserted with. A ref met nowhere
// before an empty slot is not there, and nothing changes.
void RefIndex::erase(std::uint32_t hash, Ref ref)
{
    if (mSlots.empty())
        return;
    const std::size_t mask = mSlots.size() - 1;
    std::size_t at = hash & mask;
    while (mSlots[at].second != ref) {
        if (mSlots[at].second == 0)
            return;
        at = (at + 1) & mask;
    }
    // Moves back whatever follows that would no longer be found past the gap.
    for (std::size_t next = (at + 1) & mask; mSlots[next].second != 0; next = (next + 1) & mask) {
        const std::size_t home = mSlots[next].first & mask;
        // An entry stays if its home lies after the gap and no later than its own slot, counted
        // around the end. With 8 slots, a gap at 6 and an entry at 1: home 7 stays, home 6 moves
        // into the gap.
        const bool between = at <= next ? (at < home && home <= next) : (at < home || home <= next);
        if (!between) {
            mSlots[at] = mSlots[next];
            at = next;
        }
    }
    // Only the last gap is emptied. Since the run was closed up, no marker for removed entries is
    // needed.
    mSlots[at] = { 0, 0 };
    --mSize;
}

void RefIndex::clear()
{
    mSlots = {};
    mSize = 0;
}

// --- PackedPaths ------------------------------------------------------------------------------

template<typename Visit> void PackedPaths::Layout::forEach(int first, int last, Visit &&visit) const
{
    // An empty list has no piece to look up, and asks for slots 1 to 0.
    if (first > last)
        return;
    const int from = first - 1;
    std::size_t piece
        = std::size_t(std::upper_bound(starts.begin(), starts.end(), from) - starts.begin() - 1);
    std::size_t at = std::size_t(from - starts[piece]);
    for (int slot = first; slot <= last; ++slot) {
        // Pieces differ in length after removals, so the step goes by the piece's own size. It is
        // taken just before a ref is needed, so nothing past the last piece is touched; no piece
        // is empty, so one step is enough.
        if (at == pieces[piece]->refs.size()) {
            ++piece;
            at = 0;
        }
        visit(pieces[piece]->refs[at++]);
    }
}

// The slot must lie in 1 to count. starts holds the index, from 0, of each piece's first ref: with
// starts 0 and 4096, slot 4097 is index 4096, the first ref of the second piece.
Ref PackedPaths::Layout::ref(int slot) const
{
    const int index = slot - 1;
    const auto piece = std::upper_bound(starts.begin(), starts.end(), index) - 1;
    return pieces[std::size_t(piece - starts.begin())]->refs[std::size_t(index - *piece)];
}

// Works by two binary searches, which need the refs to rise through the whole order. They do,
// because room hands out rising refs, append adds at the end and remove keeps the order. Gives 0
// for a ref that is not listed.
int PackedPaths::Layout::slotOf(Ref ref) const
{
    const auto piece = std::upper_bound(pieces.begin(), pieces.end(), ref,
                                        [](Ref wanted, const std::shared_ptr<Piece> &piece) {
                                            return wanted < piece->refs.front();
                                        });
    if (piece == pieces.begin())
        return 0;
    const std::vector<Ref> &refs = (*(piece - 1))->refs;
    const auto at = std::lower_bound(refs.begin(), refs.end(), ref);
    if (at == refs.end() || *at != ref)
        return 0;
    // The search ended one piece past the right one. Place 2 in a piece that starts at 4096 is
    // slot 4099.
    return starts[std::size_t(piece - 1 - pieces.begin())] + int(at - refs.begin()) + 1;
}

QByteArrayView PackedPaths::Layout::nameAt(Ref ref) const
{
    // An entry is a word with its folder's ref, then the name's length and bytes; the 1 skips the
    // folder's word.
    return stored(blocks[ref >> 16].get() + (ref & 0xFFFF) + 1);
}

QByteArrayView PackedPaths::Layout::folderAt(Ref ref) const
{
    // A folder's text is stored once and shared by its entries. It has no folder word in front, so
    // its length is the first word.
    const Ref folder = blocks[ref >> 16][ref & 0xFFFF];
    return stored(blocks[folder >> 16].get() + (folder & 0xFFFF));
}

// Puts no separator between the two, so the folder must end with its own. Callers pass the same
// path again in a loop to reuse its memory.
void PackedPaths::Layout::fullPathInto(Ref ref, QByteArray &path) const
{
    const QByteArrayView folder = folderAt(ref);
    const QByteArrayView name = nameAt(ref);
    path.resize(folder.size() + name.size());
    std::memcpy(path.data(), folder.data(), std::size_t(folder.size()));
    std::memcpy(path.data() + folder.size(), name.data(), std::size_t(name.size()));
}

void PackedPaths::Snapshot::fullPathInto(int slot, QByteArray &path) const
{
    mLayout.fullPathInto(mLayout.ref(slot), path);
}

QByteArray PackedPaths::Snapshot::fullPath(int slot) const
{
    QByteArray path;
    fullPathInto(slot, path);
    return path;
}

PackedPaths::PackedPaths() = default;

// Blocks and pieces that a snapshot still holds live on through its shared pointers. The
// generation goes up here and in remove, where a slot may come to mean another file; append leaves
// earlier slots as they were.
void PackedPaths::reset()
{
    mLayout = Layout();
    mWritable.clear();
    mFill = 0;
    mCapacity = 0;
    mLiveWords = 0;
    mDeadWords = 0;
    mFolders.clear();
    mLastFolder = 0;
    ++mGeneration;
}

// Hands out size words in a row, never split between two blocks; what is left of the old block
// stays unused. Gives null, with ref untouched, when a new block is needed and no number is left.
// The words are uninitialised, and the caller fills them.
std::uint32_t *PackedPaths::room(std::size_t size, Ref &ref)
{
    if (mWritable.empty() || mFill + size > mCapacity) {
        if (mLayout.blocks.size() == kMaxBlocks)
            return nullptr;
        // Ref 0 is none: the first block leaves its first word unused.
        mFill = mLayout.blocks.empty() ? 1 : 0;
        // A name too long for a block has one of its own.
        mCapacity = std::max(kBlockWords, mFill + size);
        std::shared_ptr<std::uint32_t[]> block(new std::uint32_t[mCapacity]);
        mWritable.push_back(block.get());
        mLayout.blocks.push_back(std::move(block));
    }
    // The word's number fits in 16 bits even in an oversized block: its one entry starts at word 0
    // or 1 and fills it, so the next request opens a new block.
    ref = Ref(((mLayout.blocks.size() - 1) << 16) | mFill);
    std::uint32_t *words = mWritable.back() + mFill;
    mFill += size;
    return words;
}

Ref PackedPaths::internFolder(QByteArrayView folder)
{
    // The files of one folder come one after another.
    if (mLastFolder != 0
        && stored(mLayout.blocks[mLastFolder >> 16].get() + (mLastFolder & 0xFFFF)) == folder)
        return mLastFolder;
    // Folders are compared byte for byte here, while FileList files them by what the file system
    // compares. Two spellings of one folder are therefore stored apart, and each path is given
    // back as it was added.
    const std::uint32_t hash = hashBytes(folder);
    Ref found = mFolders.find(hash, [&](Ref ref) {
        return stored(mLayout.blocks[ref >> 16].get() + (ref & 0xFFFF)) == folder;
    });
    if (found == 0) {
        std::uint32_t *words = room(1 + wordsFor(folder.size()), found);
        if (!words)
            return 0;
        store(words, folder);
        mFolders.insert(hash, found);
    }
    mLastFolder = found;
    return found;
}

bool PackedPaths::append(QByteArrayView folder, QByteArrayView name, Ref *appended)
{
    const Ref folderRef = internFolder(folder);
    Ref ref = 0;
    // One word for the folder's ref, one for the length, then the name: "a.txt" takes 2 + 2 = 4
    // words.
    const std::size_t size = 2 + wordsFor(name.size());
    // The folder comes first because the entry stores its ref. If either finds no room, the order
    // and the counts are still as they were.
    std::uint32_t *words = folderRef != 0 ? room(size, ref) : nullptr;
    if (!words)
        return false;
    words[0] = folderRef;
    store(words + 1, name);

    if (mLayout.pieces.empty() || mLayout.pieces.back()->refs.size() == kPieceSlots) {
        auto piece = std::make_shared<Piece>(Piece { {}, mEpoch });
        piece->refs.reserve(kPieceSlots);
        mLayout.pieces.push_back(std::move(piece));
        mLayout.starts.push_back(mLayout.count);
    }
    // The last piece may be shared with a snapshot, which must not see the new ref.
    ownPiece(mLayout.pieces.size() - 1).refs.push_back(ref);
    ++mLayout.count;
    mLiveWords += size;
    if (appended)
        *appended = ref;
    return true;
}

// Copies a piece before its first change after a snapshot. If a snapshot raises the epoch from 3
// to 4, a piece of epoch 3 is copied once and marked 4; later changes go straight into the copy
// until the next snapshot.
PackedPaths::Piece &PackedPaths::ownPiece(std::size_t index)
{
    std::shared_ptr<Piece> &piece = mLayout.pieces[index];
    if (piece->epoch != mEpoch) {
        auto copy = std::make_shared<Piece>(Piece { {}, mEpoch });
        // Reserved before the assignment, which keeps the larger capacity, so later additions up
        // to kPieceSlots do not move the refs.
        copy->refs.reserve(kPieceSlots);
        copy->refs = piece->refs;
        piece = std::move(copy);
    }
    return *piece;
}

void PackedPaths::remove(int slot)
{
    if (slot < 1 || slot > count())
        return;
    const int index = slot - 1;
    const std::size_t at
        = std::size_t(std::upper_bound(mLayout.starts.begin(), mLayout.starts.end(), index)
                      - mLayout.starts.begin() - 1);
    // Must come before the iterator below, which has to point into the piece that will be changed,
    // not into a shared one.
    Piece &piece = ownPiece(at);
    const auto place = piece.refs.begin() + (index - mLayout.starts[at]);
    const std::size_t size = 2 + wordsFor(mLayout.nameAt(*place).size());
    // Only the ref goes. The entry's words stay in their block, where a snapshot may still read
    // them, and are counted as dead until the list is packed.
    piece.refs.erase(place);
    for (std::size_t later = at + 1; later < mLayout.starts.size(); ++later)
        --mLayout.starts[later];

    // No empty piece may stay: slotOf reads the first ref of the pieces it searches, and forEach
    // steps over one boundary at a time.
    if (piece.refs.empty()) {
        mLayout.pieces.erase(mLayout.pieces.begin() + std::ptrdiff_t(at));
        mLayout.starts.erase(mLayout.starts.begin() + std::ptrdiff_t(at));
    } else if (piece.refs.size() < kPieceSlots / 4 && at + 1 < mLayout.pieces.size()
               && piece.refs.size() + mLayout.pieces[at + 1]->refs.size() <= kPieceSlots) {
        // Small pieces join their neighbour, so that the pieces stay few.
        const std::vector<Ref> &next = mLayout.pieces[at + 1]->refs;
        // Joins only below 1024 refs and if both fit: 1023 and 3073 make 4096 and are joined, 1023
        // and 3074 are not. The neighbour may be shared, but it is only read and then dropped from
        // this layout.
        piece.refs.insert(piece.refs.end(), next.begin(), next.end());
        mLayout.pieces.erase(mLayout.pieces.begin() + std::ptrdiff_t(at + 1));
        mLayout.starts.erase(mLayout.starts.begin() + std::ptrdiff_t(at + 1));
    }
    --mLayout.count;
    mLiveWords -= size;
    mDeadWords += size;
    ++mGeneration;
}

// Returns true when it has packed, and then the old refs are void and whatever holds them must be
// built anew. With 2^20 dead words it packs if 1,000,000 are live, but not if 2,000,000 are.
bool PackedPaths::compactIfWasteful()
{
    if (mDeadWords < kCompactWords || mDeadWords < mLiveWords)
        return false;
    PackedPaths packed;
    packed.mEpoch = mEpoch;
    // Folders are interned again from the listed entries alone, so those without files are left
    // behind here; remove does not drop them.
    mLayout.forEach(1, count(), [&](Ref ref) {
        packed.append(mLayout.folderAt(ref), mLayout.nameAt(ref), nullptr);
    });
    // Slots still mean the same files after packing, so the generation is carried over unchanged.
    packed.mGeneration = mGeneration;
    *this = std::move(packed);
    return true;
}

void PackedPaths::fullPathInto(int slot, QByteArray &path) const
{
    mLayout.fullPathInto(mLayout.ref(slot), path);
}

QByteArray PackedPaths::fullPath(int slot) const
{
    QByteArray path;
    fullPathInto(slot, path);
    return path;
}

// Copies the pointers to blocks and pieces, not the paths: a million files in full pieces are 245
// pieces. Later appends write only to words that the snapshot's refs do not reach.
PackedPaths::Snapshot PackedPaths::snapshot() const
{
    Snapshot taken;
    taken.mLayout = mLayout;
    // What it shares is copied before it is changed.
    ++mEpoch;
    return taken;
}

// --- FileList ---------------------------------------------------------------------------------

FileList::FileList()
{
    reset();
}

void FileList::reset()
{
    mPaths.reset();
    mFolders.clear();
    mLastFiles = nullptr;
}

FileEntry FileList::operator[](int slot) const
{
    if (slot < 1 || slot > count())
        return FileEntry();
    return { mPaths.folder(slot).toByteArray(), mPaths.name(slot).toByteArray() };
}

std::size_t FileList::KeyHash::operator()(const QByteArray &key) const
{
    return qHash(key);
}

FileList::Key FileList::keyOf(QByteArrayView folder, QByteArrayView name)
{
    // A name holding a separator names a file of another folder than the one given.
    if (!name.contains(kSeparator))
        return { folder, name, QByteArray() };
    // With "/" as separator, folder "/a/" and name "b/c.txt" join to "/a/b/c.txt"; the cut at 5
    // gives "/a/b/" and "c.txt". A full path given as the name with no folder is split the same
    // way.
    Key key;
    key.joined = folder.toByteArray() + name;
    const qsizetype cut = key.joined.lastIndexOf(kSeparator) + 1;
    key.folder = QByteArrayView(key.joined).first(cut);
    key.name = QByteArrayView(key.joined).sliced(cut);
    // The views point into joined's own buffer, which stays in place when the key is moved, so
    // they remain valid in the caller's key.
    return key;
}

std::uint32_t FileList::nameHash(const Key &key)
{
    // Hashes what the file system compares, so that two spellings of one name meet in the same
    // place and sameName can match them.
    return hashBytes(keyOfBytes(key.name));
}

// With make false, an unknown folder gives null and is not remembered. The pointer kept in
// mLastFiles leads into mFolders, so code that erases from the map must clear it too.
FileList::FolderFiles *FileList::filesOf(const Key &key, bool make)
{
    // The files of one folder come one after another.
    if (mLastFiles && key.folder == mLastFolder)
        return mLastFiles;
    const QByteArray folderKey = keyOfBytes(key.folder);
    auto files = mFolders.find(folderKey);
    if (files == mFolders.end()) {
        if (!make)
            return nullptr;
        // The key may be a view of the caller's bytes: the map keeps its own.
        files = mFolders.emplace(QByteArray(folderKey.constData(), folderKey.size()), FolderFiles())
                    .first;
    }
    mLastFolder = key.folder.toByteArray();
    mLastFiles = &files->second;
    return mLastFiles;
}

// Uses the remembered folder but does not change it, so a lookup on a const list writes nothing.
const FileList::FolderFiles *FileList::filesOf(const Key &key) const
{
    if (mLastFiles && key.folder == mLastFolder)
        return mLastFiles;
    const auto files = mFolders.find(keyOfBytes(key.folder));
    return files == mFolders.end() ? nullptr : &files->second;
}

bool FileList::sameName(const Key &key, Ref ref) const
{
    // Filed under the same folder: the names decide.
    const Key listed = keyOf(mPaths.mLayout.folderAt(ref), mPaths.mLayout.nameAt(ref));
    // The listed entry went through keyOf as well, since it is stored as it was given and its name
    // may hold a separator.
    return keyOfBytes(listed.name) == keyOfBytes(key.name);
}

bool FileList::contains(const QByteArray &fullPath) const
{
    return contains(QByteArrayView(), fullPath);
}

bool FileList::contains(QByteArrayView folder, QByteArrayView name) const
{
    const Key key = keyOf(folder, name);
    const FolderFiles *files = filesOf(key);
    return files
        && files->names.find(nameHash(key), [&](Ref ref) { return sameName(key, ref); }) != 0;
}

// Goes from name to ref by the hash, then from ref to slot by binary search. No slot is stored in
// the index, so a removal need not renumber it.
int FileList::slotOf(const QByteArray &fullPath) const
{
    const Key key = keyOf(QByteArrayView(), fullPath);
    const FolderFiles *files = filesOf(key);
    const Ref ref = files
        ? files->names.find(nameHash(key), [&](Ref listed) { return sameName(key, listed); })
        : 0;
    return ref != 0 ? mPaths.mLayout.slotOf(ref) : 0;
}

void FileList::index(const Key &key, Ref ref)
{
    FolderFiles *files = filesOf(key, true);
    files->names.insert(nameHash(key), ref);
    ++files->count;
}

// Lists the file even if it is there already, unlike add. Without room for it, nothing is indexed.
void FileList::append(const FileEntry &entry)
{
    Ref ref = 0;
    if (mPaths.append(entry.Path, entry.Name, &ref))
        index(keyOf(entry.Path, entry.Name), ref);
}

bool FileList::add(QByteArrayView folder, QByteArrayView name)
{
    const Key key = keyOf(folder, name);
    FolderFiles *files = filesOf(key, true);
    const std::uint32_t hash = nameHash(key);
    Ref ref = 0;
    // The path is stored only if the search found nothing. False means either that the file is
    // listed already or that there was no room.
    if (files->names.find(hash, [&](Ref listed) { return sameName(key, listed); }) != 0
        || !mPaths.append(folder, name, &ref))
        return false;
    files->names.insert(hash, ref);
    ++files->count;
    return true;
}

void FileList::remove(int slot)
{
    if (slot < 1 || slot > count())
        return;
    // The ref and the key are taken while the slot still means this file; the key may be a view of
    // the list's own words, so the index is dealt with before mPaths changes.
    const Ref ref = mPaths.mLayout.ref(slot);
    const Key key = keyOf(mPaths.mLayout.folderAt(ref), mPaths.mLayout.nameAt(ref));
    FolderFiles *files = filesOf(key, true);
    files->names.erase(nameHash(key), ref);
    if (--files->count == 0) {
        mFolders.erase(keyOfBytes(key.folder));
        mLastFiles = nullptr;
    }
    mPaths.remove(slot);
    // Packing gives every entry a new ref, and the index holds refs, so it is filed anew.
    if (mPaths.compactIfWasteful())
        indexAll();
}

void FileList::indexAll()
{
    mFolders.clear();
    mLastFiles = nullptr;
    const PackedPaths::Layout &layout = mPaths.mLayout;
    layout.forEach(1, count(),
                   [&](Ref ref) { index(keyOf(layout.folderAt(ref), layout.nameAt(ref)), ref); });
}

std::int64_t FileList::totalBytes(host::FileAccess &files) const
{
    std::int64_t total = 0;
    QByteArray path;
    const PackedPaths::Layout &layout = mPaths.mLayout;
    layout.forEach(1, count(), [&](Ref ref) {
        layout.fullPathInto(ref, path);
        // A negative length adds nothing instead of lowering the sum.
        total += std::max<std::int64_t>(0, files.length(path));
    });
    return total;
}

namespace {

// Below this a thread costs more than it saves.
constexpr int kShare = 2048;

// The slots of each share: share i of shares, of count slots.
std::pair<int, int> shareOf(int share, int shares, int count)
{
    // Rounded up so that no slot is left over: 10,001 slots in 4 shares are 2501 each, and the
    // last runs from 7504 to 10,001.
    const int each = (count + shares - 1) / shares;
    const int first = 1 + share * each;
    return { first, std::min(count, first + each - 1) };
}

} // namespace

// Takes one FileAccess for each thread it may use, and at least one. 10,000 files make at most 4
// shares; below 4096 the calling thread does it alone.
std::int64_t FileList::totalBytes(const std::vector<std::unique_ptr<host::FileAccess>> &files) const
{
    const int shares = std::min(int(files.size()), count() / kShare);
    if (shares <= 1)
        return totalBytes(*files.front());
    // The threads only read the list, and the caller waits for them.
    std::vector<std::int64_t> totals(std::size_t(shares), 0);
    {
        // The end of this block joins the threads, so the totals are complete before they are
        // added up.
        std::vector<std::jthread> threads;
        const PackedPaths::Layout &layout = mPaths.mLayout;
        for (int share = 0; share < shares; ++share) {
            const std::pair<int, int> range = shareOf(share, shares, count());
            // The share and its range are copied because they change with the loop while the
            // thread runs; the rest outlives the threads.
            threads.emplace_back([&, share, first = range.first, last = range.second] {
                QByteArray path;
                std::int64_t total = 0;
                layout.forEach(first, last, [&](Ref ref) {
                    layout.fullPathInto(ref, path);
                    total += std::max<std::int64_t>(0, files[std::size_t(share)]->length(path));
                });
                // Each thread writes only its own element of a vector that no longer grows, so no
                // lock is needed.
                totals[std::size_t(share)] = total;
            });
        }
    }
    std::int64_t total = 0;
    for (const std::int64_t share : totals)
        total += share;
    return total;
}

// --- ByteTotal --------------------------------------------------------------------------------

void ByteTotal::start(FileList::Snapshot snapshot,
                      std::vector<std::unique_ptr<host::FileAccess>> files)
{
    // An earlier count is ended and waited for first, so its threads and result do not mix with
    // the new one.
    stop();
    mWork = std::make_shared<Work>();
    mWork->snapshot = std::move(snapshot);
    mWork->files = std::move(files);
    const int count = mWork->snapshot.count();
    const int shares = std::max(1, std::min(int(mWork->files.size()), count / kShare));
    if (count == 0)
        return;
    {
        common::MutexLock lock(mWork->mutex);
        // Set before the first thread starts, so that take cannot see 0 while shares are still to
        // come.
        mWork->running = shares;
    }
    for (int share = 0; share < shares; ++share) {
        const std::pair<int, int> range = shareOf(share, shares, count);
        // Each thread holds the work by a shared pointer of its own, and reads the snapshot, so
        // the list may change meanwhile.
        mThreads.emplace_back([work = mWork, share, first = range.first, last = range.second] {
            host::FileAccess &files = *work->files[std::size_t(share)];
            QByteArray path;
            std::int64_t total = 0;
            // The flag is looked at between files, so a length call under way is finished first.
            // Relaxed order is enough, as no other data depends on it.
            for (int slot = first; slot <= last && !work->stop.load(std::memory_order_relaxed);
                 ++slot) {
                work->snapshot.fullPathInto(slot, path);
                total += std::max<std::int64_t>(0, files.length(path));
            }
            common::MutexLock lock(work->mutex);
            work->total += total;
            --work->running;
        });
    }
}

// The flag goes first, so that clearing the threads, which joins them, waits for no more than the
// file each is at.
void ByteTotal::stop()
{
    if (mWork)
        mWork->stop = true;
    mThreads.clear();
    mWork.reset();
}

// Gives nothing both before a start and while shares are running, then the total once; after that
// there is no work until the next start.
std::optional<std::int64_t> ByteTotal::take()
{
    if (!mWork)
        return std::nullopt;
    std::int64_t total = 0;
    {
        common::MutexLock lock(mWork->mutex);
        if (mWork->running > 0)
            return std::nullopt;
        total = mWork->total;
    }
    // Done outside the lock: the threads are joined before the work goes, as the last one may
    // still be letting go of the mutex that lies in it.
    mThreads.clear();
    mWork.reset();
    return total;
}

} // namespace codeMain

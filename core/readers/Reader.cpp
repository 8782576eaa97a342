// SPDX-License-Identifier: MIT
#include "core/readers/Reader.h"

#include "core/readers/DocumentXml.h"
#include "core/readers/Pdf.h"

#include <QHash>
#include <QStringList>
#include <QXmlStreamReader>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

using namespace Qt::StringLiterals;

namespace readers {

namespace {

// Gives the text within an archive, compressed stream, office document or PDF piece by piece, with
// its place. Reader::open tells the kind from the first bytes and puts a level on State's stack;
// Reader::next advances the topmost level until a piece comes. A level that meets a container in a
// member puts another level on top, which draws its bytes from the one below through a Source, so
// inner levels must be destroyed before outer ones. The levels share State: byte counts, limits,
// the current place and the troubles. A piece points into buffers that the next step may reuse.
constexpr std::int64_t kReadSize = 256 * 1024; // what one read of the file asks for
constexpr std::size_t kDocumentPiece = 64 * 1024; // a document's text, given at a time
constexpr int kClassifyMembers = 64; // where every writer puts a document's telltale members
constexpr std::int64_t kSmallPart = 4 * Limits::kMiB; // a document's list of sheets or slides

} // namespace

class Level;

// What the open levels share. It outlives them, so they keep references to it and to its limits.
struct Reader::State
{
    explicit State(Limits l)
        : limits(l)
    { }

    Limits limits;
    host::ReadableFile *file = nullptr;
    QByteArray path;
    std::int64_t length = 0;
    // Serves both as the progress shown and as the divisor in the ratio check. A PDF opened by its
    // path is read by poppler itself, so PdfLevel sets this from the share of pages done.
    std::int64_t diskRead = 0; // bytes read from the file
    // Kept when the source is rewound, unlike diskRead; it tells roughly where in the file a
    // damage was met.
    std::int64_t reached = 0; // where the furthest read of the file ended
    bool diskFailed = false;
    host::ReadBuffer buffer; // the file's reads
    std::vector<std::unique_ptr<Level>> stack; // the containers open, the file's own first
    std::int64_t doneUnpacked = 0; // by the containers that have ended
    std::vector<Trouble> troubles;
    Place place; // of the text being given
    bool begun = false; // a piece of that text has been given
    std::string text; // document text being given

    // Records a trouble; at is an offset in the file, or -1 where none makes sense.
    void trouble(Trouble::Kind kind, const Place &where, std::int64_t at = -1);
    // Must come before the first give of a new text: it sets the place that its pieces point to
    // and makes the next one carry begins.
    void startText(Place where)
    {
        place = std::move(where);
        begun = false;
    }
    void give(Piece &piece, std::string_view bytes)
    {
        // The piece borrows both the place and the bytes: the place changes with the next
        // startText, and the bytes belong to whichever level or buffer gave them.
        piece.place = &place;
        piece.text = bytes;
        piece.begins = !begun;
        begun = true;
    }
    std::int64_t unpacked() const;
    std::int64_t held() const;
    std::int64_t windows() const;
    bool withinLimits();
    void closeAll();
};

void Reader::State::trouble(Trouble::Kind kind, const Place &where, std::int64_t at)
{
    // One entry for a kind, so the list stays short however many members fail. The first place is
    // kept and others are counted: encrypted members a, b and c give an entry for a with more at
    // 2. A repeat at the first place is not counted.
    for (Trouble &t : troubles) {
        if (t.kind == kind) {
            if (!(t.place == where))
                ++t.more;
            return;
        }
    }
    troubles.push_back({ kind, where, at, 0 });
}

// One container open: the file itself, or a member being looked inside.
class Level
{
public:
    // Gave: the piece is filled. Again: no piece yet, ask whichever level is now on top. End:
    // nothing more comes from this level, and Reader::next removes it.
    enum class Step { Gave, Again, End };
    virtual ~Level() = default;
    // May push a new level onto the stack, so the caller has to look up the top again before the
    // next step.
    virtual Step advance(Reader::State &s, Piece &piece) = 0;
    // Bytes unpacked so far.
    virtual std::int64_t unpacked() const = 0;
    // Bytes held in memory whole.
    virtual std::int64_t held() const { return 0; }
    // The memory its decompressor declared it would take.
    virtual std::int64_t window() const { return 0; }
};

std::int64_t Reader::State::unpacked() const
{
    // Bytes count once at each depth that unpacks them: a gzip inside a zip adds both what the zip
    // unpacked and what the gzip did. That is what shows up nested bombs.
    std::int64_t total = doneUnpacked;
    for (const auto &level : stack)
        total += level->unpacked();
    return total;
}

std::int64_t Reader::State::held() const
{
    std::int64_t total = 0;
    for (const auto &level : stack)
        total += level->held();
    return total;
}

std::int64_t Reader::State::windows() const
{
    std::int64_t total = 0;
    for (const auto &level : stack)
        total += level->window();
    return total;
}

bool Reader::State::withinLimits()
{
    const std::int64_t total = unpacked();
    // Checked between steps, so the total can pass the limit by what one step unpacks.
    if (total > limits.unpacked) {
        trouble(Trouble::Kind::TooLarge, {});
        return false;
    }
    // With the default limits, 40,000,000 bytes unpacked are past the 32 MiB where the check
    // starts, and 40,000,000 / 1000 = 40,000: fewer than 40,000 bytes read from the disk make it a
    // bomb. Nothing read yet counts as one byte.
    if (total > limits.ratioFrom && total / limits.ratio > std::max<std::int64_t>(diskRead, 1)) {
        trouble(Trouble::Kind::Bomb, {});
        return false;
    }
    return true;
}

void Reader::State::closeAll()
{
    // Inner containers read from outer ones: they go first.
    while (!stack.empty())
        stack.pop_back();
}

namespace {

// Where a libarchive reader takes its bytes.
class Source
{
public:
    virtual ~Source() = default;
    // The next bytes, valid until the next call; empty at the end or on a failure.
    virtual std::string_view read() = 0;
    // The defaults here describe a source that can be read forward and no other way. newArchive
    // asks seekable before it hands seek and skip to libarchive.
    virtual bool failed() const { return false; }
    virtual bool seekable() const { return false; }
    virtual std::int64_t seek(std::int64_t, int) { return -1; }
    virtual std::int64_t skip(std::int64_t) { return 0; }
    virtual void rewind() { }
};

// The file on disk, in large reads into the reader's page-aligned buffer.
class FileSource final : public Source
{
public:
    explicit FileSource(Reader::State &s)
        : mS(s)
    { }

    std::string_view read() override
    {
        // The ordinary end: empty without a failure, which readCallback passes on as the end of
        // the data.
        if (mOffset >= mS.length)
            return {};
        const std::span<char> buffer = mS.buffer.atLeast(std::size_t(kReadSize));
        const host::ReadResult r = mS.file->readAt(mOffset, buffer.data(), kReadSize);
        // No bytes before the length seen at opening count as a failure too. Bytes that came along
        // with a problem are still handed on below; readCallback reports the failure once a read
        // is empty.
        if (r.problem != host::FileProblem::None || r.bytes == 0)
            mS.diskFailed = true; // a failing disk, or a file cut short since it was opened
        mOffset += r.bytes;
        mS.diskRead += r.bytes;
        mS.reached = std::max(mS.reached, mOffset);
        return { buffer.data(), std::size_t(r.bytes) };
    }
    bool failed() const override { return mS.diskFailed; }
    bool seekable() const override { return true; }
    std::int64_t seek(std::int64_t offset, int whence) override
    {
        const std::int64_t base = whence == SEEK_CUR ? mOffset : whence == SEEK_END ? mS.length : 0;
        // A position before the start is refused; one past the end is allowed and makes the next
        // read empty.
        if (base + offset < 0)
            return -1;
        mOffset = base + offset;
        return mOffset;
    }
    std::int64_t skip(std::int64_t request) override
    {
        // Past the end the difference is negative and the clamp gives 0. Skipped bytes are not
        // added to diskRead, so the ratio is measured against what was really read.
        const std::int64_t n = std::clamp<std::int64_t>(mS.length - mOffset, 0, request);
        mOffset += n;
        return n;
    }
    void rewind() override
    {
        mOffset = 0;
        // The pass that classify makes would otherwise be counted in addition to the real one, in
        // the progress as in the ratio.
        mS.diskRead = 0;
    }

private:
    Reader::State &mS;
    std::int64_t mOffset = 0;
};

// A member held in memory whole.
class MemorySource final : public Source
{
public:
    // Keeps a reference: the string must outlive the source and stay unchanged while it is read.
    explicit MemorySource(const std::string &data)
        : mData(data)
    { }

    std::string_view read() override
    {
        // Hands out the whole rest in one block without copying it. substr throws for a start
        // beyond the size, so seek and skip both keep mOffset within it.
        const std::string_view rest = std::string_view(mData).substr(std::size_t(mOffset));
        mOffset = std::int64_t(mData.size());
        return rest;
    }
    bool seekable() const override { return true; }
    std::int64_t seek(std::int64_t offset, int whence) override
    {
        const std::int64_t size = std::int64_t(mData.size());
        const std::int64_t base = whence == SEEK_CUR ? mOffset : whence == SEEK_END ? size : 0;
        if (base + offset < 0)
            return -1;
        mOffset = std::min(base + offset, size);
        return mOffset;
    }
    std::int64_t skip(std::int64_t request) override
    {
        const std::int64_t n
            = std::clamp<std::int64_t>(std::int64_t(mData.size()) - mOffset, 0, request);
        mOffset += n;
        return n;
    }
    void rewind() override { mOffset = 0; }

private:
    const std::string &mData;
    std::int64_t mOffset = 0;
};

la_ssize_t readCallback(struct archive *a, void *data, const void **buffer)
{
    auto *source = static_cast<Source *>(data);
    const std::string_view bytes = source->read();
    // Both an end and a failure arrive as an empty view; failed tells them apart. For libarchive 0
    // bytes mean the end and -1 an error.
    if (bytes.empty() && source->failed()) {
        archive_set_error(a, EIO, "read failed");
        return -1;
    }
    *buffer = bytes.data();
    return la_ssize_t(bytes.size());
}

la_int64_t seekCallback(struct archive *, void *data, la_int64_t offset, int whence)
{
    return static_cast<Source *>(data)->seek(offset, whence);
}

la_int64_t skipCallback(struct archive *, void *data, la_int64_t request)
{
    return static_cast<Source *>(data)->skip(request);
}

// A member's path as kept: at most pathBytes of it, cut between characters, with "…".
QByteArray keptPath(const char *path, int pathBytes)
{
    QByteArray kept(path ? path : "");
    if (kept.size() <= pathBytes)
        return kept;
    // kept[cut] is the first byte to be dropped. While it is a continuation byte (10xxxxxx), the
    // cut would split a character. With pathBytes at 4, "abcé" is 61 62 63 C3 A9: the cut moves
    // from A9 back to C3, which leaves "abc…". The mark itself comes on top of the limit.
    qsizetype cut = pathBytes;
    while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xC0) == 0x80)
        --cut;
    kept.truncate(cut);
    return kept + "\xE2\x80\xA6";
}

// A part's path from a relationship's target, relative to the folder of the part that names it.
QByteArray partPath(const QString &folder, const QString &target)
{
    QStringList parts;
    // A target with a leading slash counts from the package's root, others from folder: "xl/" with
    // "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml". The result has to equal the
    // member's name in the zip, as startPart looks it up by that.
    const QString joined = target.startsWith(u'/') ? target.mid(1) : folder + target;
    for (const QString &part : joined.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"..") {
            // More ".." than there are folders stop at the root.
            if (!parts.isEmpty())
                parts.removeLast();
        } else if (part != u".") {
            parts.append(part);
        }
    }
    return parts.join(u'/').toUtf8();
}

// The parts a workbook lists as its sheets, or a presentation as its slides, in order: their
// names (a sheet's) and relationship ids.
std::vector<std::pair<QString, QString>> listedParts(const std::string &xml, QStringView element)
{
    std::vector<std::pair<QString, QString>> parts;
    // The reader works on the string's own bytes, uncopied. On broken XML atEnd turns true, so the
    // parts listed up to there are still returned.
    QXmlStreamReader reader(QByteArray::fromRawData(xml.data(), qsizetype(xml.size())));
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != element)
            continue;
        QString name;
        QString id;
        // A slide's entry has two attributes with the local name "id": a plain number and, in the
        // relationships namespace, the one that leads to its part. The test for a namespace picks
        // the second.
        for (const QXmlStreamAttribute &a : reader.attributes()) {
            if (a.name() == u"name")
                name = a.value().toString();
            else if (a.name() == u"id" && !a.namespaceUri().isEmpty())
                id = a.value().toString();
        }
        parts.emplace_back(name, id);
    }
    return parts;
}

// Maps a relationship's Id to its Target as written; partPath resolves that afterwards. If an Id
// comes twice, the later one stays.
QHash<QString, QString> relationships(const std::string &xml)
{
    QHash<QString, QString> targets;
    QXmlStreamReader reader(QByteArray::fromRawData(xml.data(), qsizetype(xml.size())));
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement
            && reader.name() == u"Relationship") {
            const QXmlStreamAttributes a = reader.attributes();
            targets.insert(a.value(u"Id"_s).toString(), a.value(u"Target"_s).toString());
        }
    }
    return targets;
}

// The number in a part's name ("slide12.xml" gives 12), 0 for none.
int numberIn(const QByteArray &name)
{
    // Takes the digits directly before the last dot: in "slide12.xml" end is 7 and from goes back
    // to 5. Without a dot both are -1, which gives 0.
    qsizetype end = name.lastIndexOf('.');
    qsizetype from = end;
    while (from > 0 && name[from - 1] >= '0' && name[from - 1] <= '9')
        --from;
    return end > from ? name.mid(from, end - from).toInt() : 0;
}

class PdfLevel final : public Level
{
public:
    // From the file's path, or from a member held whole.
    PdfLevel(std::vector<QByteArray> prefix, std::string held, bool fromFile)
        : mPrefix(std::move(prefix))
        , mHeld(std::move(held))
        , mFromFile(fromFile)
    { }

    // Must succeed before advance is called. On failure the trouble is already recorded, and the
    // caller just drops the level.
    bool open(Reader::State &s)
    {
        // poppler reads a held member out of mHeld itself, so that string must not change or move
        // while the document is open.
        const PdfDocument::Opened opened
            = mFromFile ? mDoc.openFile(s.path) : mDoc.openData(mHeld.data(), mHeld.size());
        Place place;
        place.members = mPrefix;
        if (opened == PdfDocument::Opened::Encrypted)
            s.trouble(Trouble::Kind::Encrypted, place);
        else if (opened == PdfDocument::Opened::Damaged)
            s.trouble(Trouble::Kind::Damaged, place);
        return opened == PdfDocument::Opened::Ok;
    }

    Step advance(Reader::State &s, Piece &piece) override
    {
        while (mPage < mDoc.pages()) {
            // After the increment mPage is both the index of the next page and the number, from 1,
            // of the one just read: index 0 is shown as page 1.
            const std::string_view text = mDoc.pageText(mPage++);
            // An estimate by pages: after page 3 of 10, a file of 1000 bytes counts as 300 read.
            if (mFromFile)
                s.diskRead = s.length * mPage / mDoc.pages();
            mText += std::int64_t(text.size());
            if (text.empty())
                continue;
            Place place;
            place.members = mPrefix;
            place.page = mPage;
            s.startText(std::move(place));
            s.give(piece, text);
            return Step::Gave;
        }
        // Brings the progress to its end even for a document without pages, where the loop does
        // not run.
        if (mFromFile)
            s.diskRead = s.length;
        return Step::End;
    }

    // What counts as unpacked for a PDF is the text it yielded, pages already passed included.
    std::int64_t unpacked() const override { return mText; }
    std::int64_t held() const override { return std::int64_t(mHeld.size()); }

private:
    std::vector<QByteArray> mPrefix;
    std::string mHeld; // before the document, which reads it
    bool mFromFile;
    PdfDocument mDoc;
    int mPage = 0;
    std::int64_t mText = 0;
};

// A container libarchive reads: a compressed stream, a tar, cpio, 7z or zip archive, or a zip
// that is an office document.
class ArchiveLevel final : public Level
{
public:
    // What the members mean. Archive gives the members themselves, looking inside containers; in
    // the other modes startPart picks the XML parts that hold text and the rest is passed over.
    enum class Mode { Archive, Word, Slides, Sheet, OpenDocument };

    // From source, or, when it is null, from held, a member held whole.
    ArchiveLevel(Kind kind, std::unique_ptr<Source> source, std::string held,
                 std::vector<QByteArray> prefix, int depth, std::int64_t window = 0)
        : mKind(kind)
        , mHeld(std::move(held))
        , mSource(source ? std::move(source) : std::make_unique<MemorySource>(mHeld))
        , mPrefix(std::move(prefix))
        , mDepth(depth)
        , mWindow(window)
    { }

    ~ArchiveLevel() override
    {
        // Done in the body, before the fields are destroyed: the archive still holds a pointer to
        // mSource.
        if (mArchive)
            archive_read_free(mArchive);
    }

    bool open(Reader::State &s)
    {
        // classify runs through the zip with an archive object of its own, so the source has to go
        // back to its start before the real pass. A source that cannot seek allows no second pass
        // and stays in Archive mode.
        if (mKind == Kind::Zip && mSource->seekable()) {
            classify(s);
            mSource->rewind();
        }
        mArchive = newArchive();
        if (archive_read_open1(mArchive) == ARCHIVE_OK)
            return true;
        // A zip without its central directory, cut short say, is read from its start.
        if (mKind == Kind::Zip && !mStreamed && mSource->seekable() && !s.diskFailed) {
            archive_read_free(mArchive);
            // newArchive chooses its zip reader by mStreamed, so the flag is set before the call.
            // Whatever classify found is dropped: the members are given as those of a plain
            // archive.
            mSource->rewind();
            mStreamed = true;
            mMode = Mode::Archive;
            mArchive = newArchive();
            if (archive_read_open1(mArchive) == ARCHIVE_OK)
                return true;
        }
        containerFailed(s, false);
        return false;
    }

    Step advance(Reader::State &s, Piece &piece) override
    {
        // One step of the member under way, or the search for the next one. Plain and Xml go on
        // over many calls until their member ends and mDoing returns to Nothing.
        switch (mDoing) {
        case Doing::Plain:
            return givePlain(s, piece);
        case Doing::Xml:
            return giveXml(s, piece);
        // Reached again once the inner level is gone from the stack, or when it could not be
        // opened. Either way this container moves on to its next member.
        case Doing::Inside:
            mDoing = Doing::Nothing;
            return nextMember(s);
        case Doing::Nothing:
            return nextMember(s);
        }
        return Step::End;
    }

    std::int64_t unpacked() const override
    {
        // Zip and 7z decompress within the format reader, so the bytes handed out are counted.
        std::int64_t n = mCountsDelivered ? mDelivered : 0;
        // For a compressed stream the bytes leaving the last filter are counted. libarchive's own
        // pass-through filter makes the count at least 1, so more than 1 means real decompression;
        // a bare tar unpacks nothing and adds 0.
        if (mArchive && archive_filter_count(mArchive) > 1)
            n += archive_filter_bytes(mArchive, 0);
        return n;
    }
    std::int64_t held() const override { return std::int64_t(mHeld.size() + mPrefixBytes); }
    std::int64_t window() const override { return mWindow; }

    // The member's next bytes, for a container inside it; false on a failure.
    bool takeBlock(std::string_view &block);
    bool dataFailed() const { return mDataFailed; }

private:
    // What the current member is being read as, kept between calls of advance.
    enum class Doing { Nothing, Plain, Xml, Inside };

    struct archive *newArchive();
    void classify(Reader::State &s);
    bool readWhole(std::string &into, std::int64_t limit);
    Step nextMember(Reader::State &s);
    Step givePlain(Reader::State &s, Piece &piece);
    Step giveXml(Reader::State &s, Piece &piece);
    bool startPart(Reader::State &s, const QByteArray &name);
    Step lookInside(Reader::State &s, Kind kind, const Place &place, std::int64_t window);
    bool dataBlock(std::string_view &block);
    bool readHead();
    void memberFailed(Reader::State &s, const Place &place);
    // The container cannot be read on; opened: its format was made out, so that the library
    // can be asked of its entries.
    void containerFailed(Reader::State &s, bool opened);
    Place memberPlace(const QByteArray &name) const
    {
        Place place;
        place.members = mPrefix;
        place.members.push_back(name);
        return place;
    }

    Kind mKind;
    std::string mHeld; // before the source, which may read it
    std::unique_ptr<Source> mSource;
    std::vector<QByteArray> mPrefix; // the path to this container
    int mDepth;
    std::int64_t mWindow;
    struct archive *mArchive = nullptr;
    Mode mMode = Mode::Archive;
    DocumentXml::Items mItems = DocumentXml::Items::None;
    bool mStreamed = false; // a zip read from its start, not by its central directory
    bool mCountsDelivered = false; // zip and 7z unpack their members themselves
    std::int64_t mDelivered = 0;
    // Size of the part of a too large zip that its MemberSource holds; counted in held, since it
    // stays in memory as long as the level.
    std::int64_t mPrefixBytes = 0;
    Doing mDoing = Doing::Nothing;
    Place mMember; // the member being read
    bool mDataFailed = false;
    // The library can read no further in this archive: nextMember then ends the level without
    // asking for another header.
    bool mFatal = false;
    // The member's first bytes, read to tell its kind: a copy of a first block too short for
    // that, then the rest of the block that made up the difference.
    std::string mHead;
    // Bytes already taken from the library but not yet handed on: mPending first, then
    // mPendingRest. They may point into the library's block, so both must be used up before
    // dataBlock is called again.
    std::string_view mPending;
    std::string_view mPendingRest;
    bool mMemberEnded = false;
    // Documents: their sheets and slides by part, and the workbook's strings.
    QHash<QByteArray, QString> mSheetOf;
    QHash<QByteArray, int> mSlideOf;
    std::vector<std::string> mShared;
    std::unique_ptr<DocumentXml> mXml;
    // A sheet or slide has begun, but its place is not set yet: giveXml does that at its next
    // call, after the text before it has been given.
    bool mNewItem = false;
};

// A member of an outer container, read as it is unpacked; for a zip too large to hold, the part
// that was held comes first.
class MemberSource final : public Source
{
public:
    // Borrows the outer level, which sits below on the stack and must not move to another member
    // while this source is in use.
    MemberSource(ArchiveLevel &outer, std::string first)
        : mOuter(outer)
        , mFirst(std::move(first))
    { }

    std::string_view read() override
    {
        if (!mFirstGiven) {
            // mFirst is kept after it is given, because the view returned points into it.
            mFirstGiven = true;
            if (!mFirst.empty())
                return mFirst;
        }
        std::string_view block;
        // The result is not needed here: a failure leaves block empty, and failed then tells it
        // from the member's end.
        mOuter.takeBlock(block);
        return block;
    }
    bool failed() const override { return mOuter.dataFailed(); }

private:
    ArchiveLevel &mOuter;
    std::string mFirst;
    bool mFirstGiven = false;
};

// Makes an archive object for mKind that reads from mSource. The formats offered are those of the
// kind already told from the first bytes, so nothing else is tried. The caller opens it and must
// free it.
struct archive *ArchiveLevel::newArchive()
{
    struct archive *a = archive_read_new();
    switch (mKind) {
    case Kind::Compressed:
        // The filters built into the library, never one that runs a program. A stream that is no
        // tar or cpio is one raw member.
        archive_read_support_filter_gzip(a);
        archive_read_support_filter_bzip2(a);
        archive_read_support_filter_xz(a);
        archive_read_support_filter_lzma(a);
        archive_read_support_filter_zstd(a);
        archive_read_support_filter_lz4(a);
        archive_read_support_format_tar(a);
        archive_read_support_format_cpio(a);
        // The raw reader does not take a stream of no bytes; with this one, a compressed file of
        // nothing is an archive without members instead of an error.
        archive_read_support_format_empty(a);
        archive_read_support_format_raw(a);
        break;
    case Kind::Zip:
        // The seekable reader starts from the central directory at the zip's end, the streamable
        // one takes the members as they come.
        if (mSource->seekable() && !mStreamed)
            archive_read_support_format_zip_seekable(a);
        else
            archive_read_support_format_zip_streamable(a);
        mCountsDelivered = true;
        break;
    case Kind::SevenZip:
        archive_read_support_format_7zip(a);
        mCountsDelivered = true;
        break;
    case Kind::Tar:
        archive_read_support_format_tar(a);
        break;
    case Kind::Cpio:
        archive_read_support_format_cpio(a);
        break;
    case Kind::Plain:
    case Kind::Pdf:
        break;
    }
    archive_read_set_read_callback(a, readCallback);
    // Without these callbacks libarchive can do nothing but read forward, which is what a zip read
    // from its start needs.
    if (mSource->seekable() && !mStreamed) {
        archive_read_set_seek_callback(a, seekCallback);
        archive_read_set_skip_callback(a, skipCallback);
    }
    archive_read_set_callback_data(a, mSource.get());
    return a;
}

// Reads the current member up to limit bytes. False means it was larger or failed; into then holds
// the leading blocks, which listedParts and relationships can still read as far as they go.
bool ArchiveLevel::readWhole(std::string &into, std::int64_t limit)
{
    into.clear();
    std::string_view block;
    while (dataBlock(block) && !block.empty()) {
        if (std::int64_t(into.size() + block.size()) > limit)
            return false;
        into.append(block);
    }
    return !mDataFailed;
}

// Tells a document from an archive by its members: an OpenDocument file says what it is in
// its first member, "mimetype"; an OOXML package holds "[Content_Types].xml" and its main part.
// A workbook's sheet names and strings, and the order of a presentation's slides, are read here.
void ArchiveLevel::classify(Reader::State &s)
{
    // Uses the field rather than a local, because dataBlock reads from mArchive. It is freed at
    // the end, and open makes a new one.
    mArchive = newArchive();
    if (archive_read_open1(mArchive) == ARCHIVE_OK) {
        bool package = false;
        bool word = false;
        bool workbook = false;
        bool presentation = false;
        std::string mimetype;
        std::string workbookXml, workbookRels, presentationXml, presentationRels;
        struct archive_entry *entry = nullptr;
        // An ordinary zip is given up after 64 members. Once "[Content_Types].xml" was seen, the
        // search goes on to the end, since a package's main part and strings may stand anywhere in
        // it.
        for (int seen = 0; package || seen < kClassifyMembers; ++seen) {
            if (archive_read_next_header(mArchive, &entry) < ARCHIVE_WARN)
                break;
            if (archive_entry_is_data_encrypted(entry))
                continue;
            const std::string_view name(
                archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "");
            mMemberEnded = false;
            // The name counts in first place alone; a file called "mimetype" further on in an
            // archive says nothing.
            if (name == "mimetype" && seen == 0) {
                readWhole(mimetype, 256);
            } else if (name == "[Content_Types].xml") {
                package = true;
            } else if (name == "word/document.xml") {
                word = true;
            } else if (name == "xl/workbook.xml") {
                workbook = true;
                readWhole(workbookXml, kSmallPart);
            } else if (name == "xl/_rels/workbook.xml.rels") {
                readWhole(workbookRels, kSmallPart);
            } else if (name == "ppt/presentation.xml") {
                presentation = true;
                readWhole(presentationXml, kSmallPart);
            } else if (name == "ppt/_rels/presentation.xml.rels") {
                readWhole(presentationRels, kSmallPart);
            } else if (name == "xl/sharedStrings.xml") {
                DocumentXml strings(XmlFlavour::SharedStrings, s.limits);
                // Stays empty, as this flavour gathers its text in strings. run therefore does not
                // answer Full, and the loop ends at the end of the part, an error or failing data.
                std::string none;
                std::string_view block;
                for (;;) {
                    const DocumentXml::Result r = strings.run(none, kDocumentPiece);
                    if (r != DocumentXml::Result::NeedData)
                        break;
                    if (!dataBlock(block))
                        break;
                    // An empty block is the member's end. After endOfData the next run answers
                    // Done or Damaged, which ends the loop.
                    if (block.empty())
                        strings.endOfData();
                    else
                        strings.addData(block);
                }
                // The strings read before the cut stay in use; cells that point beyond them come
                // out empty.
                if (strings.stringsCut) {
                    Place place;
                    place.members = mPrefix;
                    s.trouble(Trouble::Kind::XmlTooDeep, place);
                }
                mShared = std::move(strings.strings);
            }
            if (mDataFailed)
                break;
        }
        const std::string_view odf = "application/vnd.oasis.opendocument.";
        if (mimetype.starts_with(odf)) {
            mMode = Mode::OpenDocument;
            // The rest of the type decides what an item is: "spreadsheet" gives sheets,
            // "presentation" slides, and "text" neither. Comparing the start lets
            // "spreadsheet-template" count as a spreadsheet too.
            const std::string_view kind = std::string_view(mimetype).substr(odf.size());
            mItems = kind.starts_with("spreadsheet") ? DocumentXml::Items::Sheets
                : kind.starts_with("presentation")   ? DocumentXml::Items::Slides
                                                     : DocumentXml::Items::None;
        } else if (package && word) {
            mMode = Mode::Word;
        } else if (package && workbook) {
            mMode = Mode::Sheet;
            // Two steps lead to a sheet's name: the workbook gives "Budget" with an id such as
            // rId1, and the relationships give that id's target "worksheets/sheet1.xml". The map
            // then holds "xl/worksheets/sheet1.xml" with "Budget".
            const QHash<QString, QString> rels = relationships(workbookRels);
            for (const auto &[name, id] : listedParts(workbookXml, u"sheet"))
                mSheetOf.insert(partPath(u"xl/"_s, rels.value(id)), name);
        } else if (package && presentation) {
            mMode = Mode::Slides;
            const QHash<QString, QString> rels = relationships(presentationRels);
            // A slide's number is its position in the presentation's list, not the one in its file
            // name: if slide7.xml is listed first, it is slide 1.
            int number = 0;
            for (const auto &part : listedParts(presentationXml, u"sldId"))
                mSlideOf.insert(partPath(u"ppt/"_s, rels.value(part.second)), ++number);
        }
    }
    // Strings are of use to worksheets alone; for anything else their memory is given back.
    if (mMode != Mode::Sheet)
        mShared.clear();
    archive_read_free(mArchive);
    mArchive = nullptr;
    // Wipes the traces of this pass: the real one starts without its failures, and the bytes it
    // unpacked are not counted twice.
    mDataFailed = mFatal = false;
    mDelivered = 0;
}

// Three outcomes: true with bytes; true with an empty block and mMemberEnded set, at the end;
// false on a failure. The bytes are the library's and last until it is asked again. offset is not
// used, so a sparse file's holes are not filled with zeros.
bool ArchiveLevel::dataBlock(std::string_view &block)
{
    const void *buffer = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int r = ARCHIVE_OK;
    // A block may be empty (a hole of a sparse file): ask again, a bounded number of times.
    for (int tries = 0; tries < 1024; ++tries) {
        r = archive_read_data_block(mArchive, &buffer, &size, &offset);
        if (r != ARCHIVE_OK || size > 0)
            break;
    }
    // A member that still gives nothing after 1024 tries is taken as ended.
    if (r == ARCHIVE_EOF || (r >= ARCHIVE_WARN && size == 0)) {
        mMemberEnded = true;
        block = {};
        return true;
    }
    // libarchive's codes fall with severity: a warning is -20, a failure -25, a fatal error -30.
    // Bytes that come with a mere warning are used.
    if (r < ARCHIVE_WARN) {
        mDataFailed = true;
        mFatal = r == ARCHIVE_FATAL;
        block = {};
        return false;
    }
    mDelivered += std::int64_t(size);
    block = { static_cast<const char *>(buffer), size };
    return true;
}

// Leaves at least kSniffBytes at the start of mPending, or the whole member if it is shorter, so
// that its kind can be told. Nothing is lost: takeBlock hands the same bytes out again.
bool ArchiveLevel::readHead()
{
    mHead.clear();
    mPending = mPendingRest = {};
    mMemberEnded = false;
    std::string_view block;
    if (!dataBlock(block))
        return false;
    // The usual case: the first block is long enough, or the member is empty, and nothing is
    // copied.
    if (block.size() >= kSniffBytes || mMemberEnded) {
        mPending = block;
        return true;
    }
    // Copied, because the next dataBlock makes the library's block invalid.
    mHead.assign(block);
    while (mHead.size() < kSniffBytes) {
        if (!dataBlock(block))
            return false;
        if (mMemberEnded)
            break;
        // Were kSniffBytes 512, blocks of 100 and 1000 bytes would put 100 + 412 in mHead and
        // leave 588 in mPendingRest. A rest remains just when mHead is full, which ends the loop
        // before another block could replace it.
        const std::size_t wanted = std::min(block.size(), kSniffBytes - mHead.size());
        mHead.append(block.substr(0, wanted));
        mPendingRest = block.substr(wanted);
    }
    mPending = mHead;
    return true;
}

bool ArchiveLevel::takeBlock(std::string_view &block)
{
    // The bytes readHead took come first and in their old order; after that the library is asked.
    if (!mPending.empty()) {
        block = mPending;
        mPending = {};
        return true;
    }
    if (!mPendingRest.empty()) {
        block = mPendingRest;
        mPendingRest = {};
        return true;
    }
    if (mMemberEnded || mDataFailed) {
        block = {};
        return !mDataFailed;
    }
    return dataBlock(block);
}

void ArchiveLevel::memberFailed(Reader::State &s, const Place &place)
{
    // Names the cause furthest out: a failing disk or a broken outer container makes what lies
    // inside look damaged as well. The offset is given at depth 1 alone, where the archive is the
    // file itself; further in, a position on disk would say little.
    if (s.diskFailed)
        s.trouble(Trouble::Kind::Unreadable, {});
    else if (mSource->failed())
        return; // the outer container's trouble, told there
    else
        s.trouble(Trouble::Kind::Damaged, place, mDepth == 1 ? s.reached : -1);
}

void ArchiveLevel::containerFailed(Reader::State &s, bool opened)
{
    Place place;
    place.members = mPrefix;
    // May be null. Searching for "ncrypt" finds both "Encrypted" and "encryption" in the library's
    // messages.
    const char *error = archive_error_string(mArchive);
    if (s.diskFailed)
        s.trouble(Trouble::Kind::Unreadable, {});
    else if (mSource->failed())
        return;
    // Asked before a format is made out, some of the library's versions read one they have not
    // chosen.
    else if ((opened && archive_read_has_encrypted_entries(mArchive) > 0)
             || (error && std::string_view(error).find("ncrypt") != std::string_view::npos))
        s.trouble(Trouble::Kind::Encrypted, place);
    else
        s.trouble(Trouble::Kind::Damaged, place, mDepth == 1 ? s.reached : -1);
}

Level::Step ArchiveLevel::nextMember(Reader::State &s)
{
    if (mFatal)
        return Step::End;
    struct archive_entry *entry = nullptr;
    const int r = archive_read_next_header(mArchive, &entry);
    if (r == ARCHIVE_EOF)
        return Step::End;
    if (r < ARCHIVE_WARN) {
        containerFailed(s, true);
        return Step::End;
    }
    // Folders, links and devices have no text of their own.
    if (archive_entry_filetype(entry) != AE_IFREG)
        return Step::Again;
    // A compressed file's one member is the file's own text.
    const QByteArray name = archive_format(mArchive) == ARCHIVE_FORMAT_RAW
        ? QByteArray()
        : keptPath(archive_entry_pathname(entry) ? archive_entry_pathname(entry)
                                                 : archive_entry_pathname_utf8(entry),
                   s.limits.pathBytes);
    mMember = memberPlace(name);
    // Without this, a member under a password would be taken for a damaged one.
    if (archive_entry_is_data_encrypted(entry)) {
        s.trouble(Trouble::Kind::Encrypted, mMember);
        return Step::Again;
    }
    // In a document the part's name decides, not its content. The text itself comes with the next
    // step, through giveXml.
    if (mMode != Mode::Archive) {
        if (startPart(s, name))
            mDoing = Doing::Xml;
        return Step::Again;
    }
    if (!readHead()) {
        memberFailed(s, mMember);
        return mFatal ? Step::End : Step::Again;
    }
    // A view into the pending bytes: it must not be used once takeBlock has handed them on and
    // more were read.
    const std::string_view head = std::string_view(mPending).substr(0, kSniffBytes);
    const Kind kind = sniff(head);
    if (kind == Kind::Plain) {
        s.startText(mMember);
        mDoing = Doing::Plain;
        return Step::Again;
    }
    // The file itself has depth 1. With a limit of 4, a container found in one at depth 4 is
    // reported and left closed.
    if (mDepth >= s.limits.depth) {
        s.trouble(Trouble::Kind::TooDeep, mMember);
        return Step::Again;
    }
    // Checked before the member is opened, against what the open levels declared together: with 40
    // MiB open, one that declares 30 is passed over under a limit of 64.
    const std::int64_t window = declaredWindow(head);
    if (window + s.windows() > s.limits.window) {
        s.trouble(Trouble::Kind::Window, mMember);
        return Step::Again;
    }
    return lookInside(s, kind, mMember, window);
}

// Opens a container found in the current member and puts it on the stack. Streams are read as they
// unpack, while kinds that need seeking are first copied into memory. The bytes readHead took are
// still pending, so the inner container gets its start as well.
Level::Step ArchiveLevel::lookInside(Reader::State &s, Kind kind, const Place &place,
                                     std::int64_t window)
{
    if (kind == Kind::Compressed || kind == Kind::Tar || kind == Kind::Cpio) {
        auto inner = std::make_unique<ArchiveLevel>(
            kind, std::make_unique<MemberSource>(*this, std::string()), std::string(),
            place.members, mDepth + 1, window);
        // On failure open has recorded the trouble itself; Inside then just makes the next step go
        // on to the next member.
        if (inner->open(s))
            s.stack.push_back(std::move(inner));
        mDoing = Doing::Inside;
        return Step::Again;
    }
    // A zip, 7z or PDF is read by seeking, so it is held whole, within the bound for all held.
    const std::int64_t room = std::max<std::int64_t>(s.limits.held - s.held(), 0);
    std::string held;
    std::string_view block;
    bool fits = true;
    while (takeBlock(block) && !block.empty()) {
        if (std::int64_t(held.size() + block.size()) > room) {
            // Appended although it passes the bound: the block is already taken from the archive,
            // and a zip read on as a stream must have it. held may thus exceed room by one block.
            held.append(block);
            fits = false;
            break;
        }
        held.append(block);
    }
    if (mDataFailed) {
        memberFailed(s, place);
        return mFatal ? Step::End : Step::Again;
    }
    // A zip can also be read from its start without seeking; a 7z or PDF cannot, so it is given
    // up.
    if (!fits && kind != Kind::Zip) {
        s.trouble(Trouble::Kind::TooLargeToHold, place);
        return Step::Again;
    }
    std::unique_ptr<Level> inner;
    bool opened = false;
    if (kind == Kind::Pdf) {
        auto pdf = std::make_unique<PdfLevel>(place.members, std::move(held), false);
        opened = pdf->open(s);
        inner = std::move(pdf);
    } else if (fits) {
        // The null source makes the level read from its own held string, which can seek, so an
        // office document in an archive is recognised too.
        auto archive = std::make_unique<ArchiveLevel>(kind, nullptr, std::move(held), place.members,
                                                      mDepth + 1);
        opened = archive->open(s);
        inner = std::move(archive);
    } else {
        // A zip too large to hold is read as it comes, as an archive: what was held first.
        const std::int64_t first = std::int64_t(held.size());
        // This source cannot seek, so open skips classify and newArchive takes the streamable zip
        // reader.
        auto archive = std::make_unique<ArchiveLevel>(
            kind, std::make_unique<MemberSource>(*this, std::move(held)), std::string(),
            place.members, mDepth + 1);
        archive->mPrefixBytes = first;
        opened = archive->open(s);
        inner = std::move(archive);
    }
    // A level that did not open is dropped on return; what it unpacked in trying still counts
    // towards the limits.
    if (opened)
        s.stack.push_back(std::move(inner));
    else
        s.doneUnpacked += inner->unpacked();
    mDoing = Doing::Inside;
    return Step::Again;
}

Level::Step ArchiveLevel::givePlain(Reader::State &s, Piece &piece)
{
    std::string_view block;
    if (!takeBlock(block)) {
        memberFailed(s, mMember);
        mDoing = Doing::Nothing;
        return mFatal ? Step::End : Step::Again;
    }
    // The member's end. A member without bytes thus gives no piece at all.
    if (block.empty()) {
        mDoing = Doing::Nothing;
        return Step::Again;
    }
    // Given without a copy: the bytes are the library's or mHead's and last until the next step.
    s.give(piece, block);
    return Step::Gave;
}

// Which part of a document a member is, and where its text lies; false for a part without text
// of its own (styles, settings, pictures).
bool ArchiveLevel::startPart(Reader::State &s, const QByteArray &name)
{
    Place place;
    place.members = mPrefix;
    XmlFlavour flavour = XmlFlavour::Paragraphs;
    // Two slashes mean the part lies directly in its folder: "xl/worksheets/sheet1.xml" has two, a
    // part in a folder below it three.
    const bool topFolder = name.count('/') == 2;
    switch (mMode) {
    case Mode::Archive:
        return false;
    case Mode::Word: {
        static const QHash<QByteArray, QString> kParts {
            { "word/document.xml", QString() },
            { "word/footnotes.xml", u"footnotes"_s },
            { "word/endnotes.xml", u"endnotes"_s },
            { "word/comments.xml", u"comments"_s },
        };
        if (kParts.contains(name))
            place.part = kParts.value(name);
        else if (name.startsWith("word/header") && name.endsWith(".xml") && !name.contains("/_"))
            place.part = u"header"_s;
        else if (name.startsWith("word/footer") && name.endsWith(".xml") && !name.contains("/_"))
            place.part = u"footer"_s;
        else
            return false;
        break;
    }
    case Mode::Slides:
        if (!name.startsWith("ppt/slides/slide") || !name.endsWith(".xml") || !topFolder)
            return false;
        // A slide missing from the presentation's list takes the number in its file name.
        place.slide = mSlideOf.value(name, numberIn(name));
        break;
    case Mode::Sheet:
        if (!name.startsWith("xl/worksheets/") || !name.endsWith(".xml") || !topFolder)
            return false;
        place.sheet = mSheetOf.value(name);
        // Without a name from the workbook, the file's own serves: 14 is the length of
        // "xl/worksheets/" and 18 adds that of ".xml", so "xl/worksheets/sheet3.xml" gives
        // "sheet3".
        if (place.sheet.isEmpty())
            place.sheet = QString::fromUtf8(name.mid(14, name.size() - 18));
        flavour = XmlFlavour::Sheet;
        break;
    case Mode::OpenDocument:
        if (name != "content.xml")
            return false;
        flavour = XmlFlavour::OpenDocument;
        break;
    }
    // The parser keeps a reference to the limits and a pointer to mShared; both outlive it, and
    // mShared no longer changes after classify.
    mXml = std::make_unique<DocumentXml>(flavour, s.limits, mItems, &mShared);
    mNewItem = false;
    // Parts come here without readHead, which does this for other members. A flag left over from
    // the member before would make takeBlock report the end at once.
    mMemberEnded = false;
    mPending = mPendingRest = {};
    s.startText(std::move(place));
    return true;
}

Level::Step ArchiveLevel::giveXml(Reader::State &s, Piece &piece)
{
    // The last piece pointed into this string, so it is emptied now and not when that piece was
    // given.
    s.text.clear();
    if (mNewItem) {
        mNewItem = false;
        Place place;
        place.members = mPrefix;
        // Whichever of the two is not in use is empty or 0, and Place::shown leaves it out.
        place.sheet = mXml->newSheet;
        place.slide = mXml->newSlide;
        s.startText(std::move(place));
    }
    for (;;) {
        const DocumentXml::Result r = mXml->run(s.text, kDocumentPiece);
        switch (r) {
        case DocumentXml::Result::NeedData: {
            std::string_view block;
            if (!takeBlock(block)) {
                memberFailed(s, mMember);
                mDoing = Doing::Nothing;
                if (mFatal)
                    return Step::End;
                if (s.text.empty())
                    return Step::Again;
                s.give(piece, s.text);
                return Step::Gave;
            }
            // The empty block is the member's end, and the parser has to be told: without it run
            // would ask for data for ever.
            if (block.empty())
                mXml->endOfData();
            else
                mXml->addData(block);
            continue;
        }
        case DocumentXml::Result::Full:
            s.give(piece, s.text);
            return Step::Gave;
        case DocumentXml::Result::NewItem:
            // The text gathered so far still belongs to the place before, so it is given under
            // that one, and the new place is set at the next call. With nothing gathered there is
            // no piece to give, and the next step begins the new item.
            mNewItem = true;
            if (!s.text.empty()) {
                s.give(piece, s.text);
                return Step::Gave;
            }
            return Step::Again;
        case DocumentXml::Result::Done:
        case DocumentXml::Result::Damaged:
        case DocumentXml::Result::TooDeep:
            // The trouble is recorded at the sheet or slide reached. What was read before the
            // error is still given below.
            if (r == DocumentXml::Result::Damaged)
                s.trouble(Trouble::Kind::Damaged, s.place);
            else if (r == DocumentXml::Result::TooDeep)
                s.trouble(Trouble::Kind::XmlTooDeep, s.place);
            mDoing = Doing::Nothing;
            // The piece is not affected: its text lies in State, not in the parser.
            mXml.reset();
            if (s.text.empty())
                return Step::Again;
            s.give(piece, s.text);
            return Step::Gave;
        }
    }
}

} // namespace

Reader::Reader(Limits limits)
    : d(std::make_unique<State>(limits))
{ }

Reader::~Reader()
{
    // Takes the levels down from the innermost, an order that the vector's own destruction would
    // not promise.
    close();
}

// False means plain content, which this reader leaves to the caller. True does not promise text:
// if the container could not be opened, next gives nothing and troubles says why. The file must
// stay open until close or the next open.
bool Reader::open(host::ReadableFile &file, const QByteArray &path)
{
    close();
    State &s = *d;
    // Cleared here and not in close, so the troubles can still be read after closing.
    s.troubles.clear();
    s.file = &file;
    s.path = path;
    s.length = file.lengthAtOpen();
    char head[kSniffBytes];
    const host::ReadResult r = file.readAt(0, head, std::int64_t(sizeof head));
    const std::string_view first(head, std::size_t(std::max<std::int64_t>(r.bytes, 0)));
    const Kind kind = sniff(first);
    if (kind == Kind::Plain) {
        s.file = nullptr;
        return false;
    }
    const std::int64_t window = declaredWindow(first);
    if (window > s.limits.window) {
        s.trouble(Trouble::Kind::Window, {});
        return true;
    }
    if (kind == Kind::Pdf) {
        // poppler opens the path itself; the file handed in served just to tell the kind.
        auto pdf = std::make_unique<PdfLevel>(std::vector<QByteArray>(), std::string(), true);
        if (pdf->open(s))
            s.stack.push_back(std::move(pdf));
        return true;
    }
    // Depth 1 marks the file itself as the first container.
    auto archive = std::make_unique<ArchiveLevel>(
        kind, std::make_unique<FileSource>(s), std::string(), std::vector<QByteArray>(), 1, window);
    if (archive->open(s))
        s.stack.push_back(std::move(archive));
    return true;
}

bool Reader::next(Piece &piece)
{
    State &s = *d;
    while (!s.stack.empty()) {
        // Checked before each step. Past a limit the whole stack goes, and later calls return
        // false at once.
        if (!s.withinLimits()) {
            s.closeAll();
            return false;
        }
        // Looked up anew each time round, since the step before may have put a level on the stack
        // or taken one off.
        Level &top = *s.stack.back();
        switch (top.advance(s, piece)) {
        case Level::Step::Gave:
            return true;
        case Level::Step::Again:
            break;
        case Level::Step::End:
            // Added before the level goes, as its count goes with it; otherwise many small
            // containers one after another would not add up.
            s.doneUnpacked += top.unpacked();
            s.stack.pop_back();
            break;
        }
    }
    return false;
}

std::int64_t Reader::progress() const
{
    // Parts read again after a seek count twice, so the sum can exceed the file's length.
    return std::clamp<std::int64_t>(d->diskRead, 0, d->length);
}

const std::vector<Trouble> &Reader::troubles() const
{
    return d->troubles;
}

void Reader::close()
{
    State &s = *d;
    // The levels go first, as they read through the file and State's buffers.
    s.closeAll();
    s.file = nullptr;
    s.diskRead = s.reached = s.doneUnpacked = 0;
    s.diskFailed = false;
    s.text.clear();
    // Gives the memory back too, so that an idle reader does not hold on to a large document's
    // text.
    s.text.shrink_to_fit();
    s.place = {};
    s.begun = false;
}

const Limits &Reader::limits() const
{
    return d->limits;
}

} // namespace readers

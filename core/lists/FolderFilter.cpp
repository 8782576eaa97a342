// SPDX-License-Identifier: MIT
#include "core/lists/FolderFilter.h"

#include "common/Settings.h"
#include "common/codeCommon.h"
#include "platform/Directory.h"
#include "platform/FileAccess.h"
#include "platform/FileNames.h"
#include "platform/Host.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QStringList>

#include <git2.h>

#include <algorithm>
#include <string_view>
#include <vector>

using namespace Qt::StringLiterals;

namespace core {

namespace {

// Where the file system ignores letter case, so do the patterns.
bool caselessNames()
{
    static const bool caseless = host::sameFileKey("A") == host::sameFileKey("a");
    return caseless;
}

struct Entry
{
    qsizetype start;
    qsizetype length;
};

// The patterns of a list, each without the spaces around it; none for a list of spaces.
std::vector<Entry> entriesOf(const QString &text)
{
    std::vector<Entry> entries;
    if (text.trimmed().isEmpty())
        return entries;
    for (qsizetype from = 0;;) {
        qsizetype end = text.indexOf(u';', from);
        if (end < 0)
            end = text.size();
        qsizetype first = from;
        qsizetype last = end;
        while (first < last && text[first].isSpace())
            ++first;
        while (last > first && text[last - 1].isSpace())
            --last;
        entries.push_back({ first, last - first });
        if (end == text.size())
            return entries;
        from = end + 1;
    }
}

// One pattern as a regular expression of the whole name; invalid when the pattern is broken.
QRegularExpression expressionOf(QStringView pattern)
{
    QRegularExpression::PatternOptions options = QRegularExpression::DontCaptureOption;
    if (caselessNames())
        options |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern), options);
}

} // namespace

std::optional<NamePatterns::Fault> NamePatterns::fault(const QString &text)
{
    for (const Entry &entry : entriesOf(text)) {
        const QStringView pattern = QStringView(text).mid(entry.start, entry.length);
        if (pattern.isEmpty())
            return Fault { entry.start, 0,
                           u"A pattern is missing: a \";\" has nothing before or after it."_s };
        // A long pattern is shown by its ends.
        const QString quoted = u'"'
            % (pattern.size() > 40 ? pattern.left(20) % u'\u2026' % pattern.right(20)
                                   : pattern.toString())
            % u'"';
        if (pattern.contains(u'/'))
            return Fault { entry.start, entry.length,
                           quoted
                               % u" holds a \"/\": a pattern is matched against names, "
                                 "not paths."_s };
        if (pattern.size() > kLongest)
            return Fault { entry.start, entry.length,
                           quoted % u" is longer than "_s % QString::number(kLongest)
                               % u" characters, the most a pattern may have: no name is longer "
                                 "than 255 bytes."_s };
        if (!expressionOf(pattern).isValid())
            return Fault { entry.start, entry.length,
                           quoted
                               % u" is not a pattern: every \"[\" needs a \"]\" to close it, and "
                                 "a range such as [a-z] runs from the lower to the higher."_s };
    }
    return std::nullopt;
}

namespace {

// How long the text of one expression of several patterns grows: the expression library takes
// about this much at once (thousands of patterns joined in one were refused).
constexpr qsizetype kJoinedText = 16 * 1024;

// The expressions of these patterns, each of as many of them as its text allows; one the
// library refuses is parted in two, down to single patterns, which are valid.
void compile(const QStringList &patterns, std::vector<QRegularExpression> &into)
{
    QRegularExpression::PatternOptions options = QRegularExpression::DontCaptureOption;
    if (caselessNames())
        options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression joined(patterns.join(u'|'), options);
    if (!joined.isValid() && patterns.size() > 1) {
        compile(patterns.first(patterns.size() / 2), into);
        compile(patterns.sliced(patterns.size() / 2), into);
        return;
    }
    // Compiled now: matching then only reads it, from any thread.
    joined.optimize();
    into.push_back(std::move(joined));
}

} // namespace

NamePatterns::NamePatterns(const QString &text)
{
    QStringList valid;
    qsizetype size = 0;
    for (const Entry &entry : entriesOf(text)) {
        const QStringView pattern = QStringView(text).mid(entry.start, entry.length);
        mEmpty = false;
        if (pattern.isEmpty() || pattern.contains(u'/') || pattern.size() > kLongest
            || !expressionOf(pattern).isValid())
            continue;
        QString expression = QRegularExpression::wildcardToRegularExpression(pattern);
        if (!valid.isEmpty() && size + expression.size() > kJoinedText) {
            compile(valid, mAny);
            valid.clear();
            size = 0;
        }
        size += expression.size() + 1;
        valid.append(std::move(expression));
    }
    if (!valid.isEmpty())
        compile(valid, mAny);
}

bool NamePatterns::matches(QByteArrayView name) const
{
    if (mAny.empty())
        return false;
    // A name as it is shown: as UTF-8, odd bytes as U+FFFD.
    const QString shown = QString::fromUtf8(name);
    return std::any_of(mAny.begin(), mAny.end(), [&](const QRegularExpression &expression) {
        return expression.match(shown).hasMatch();
    });
}

namespace {

// What a folder brings to the search list, in a section of its own: three lists of patterns as
// typed, and three switches, "1" on and "0" off.
const QString kFilterSection = u"Folder Filter"_s;
const QString kFilterIncludeKey = u"Include"_s;
const QString kFilterExcludeKey = u"Exclude"_s;
const QString kFilterNeverEnterKey = u"Never Enter"_s;
const QString kFilterSkipHiddenKey = u"Skip Hidden"_s;
const QString kFilterSkipBinaryKey = u"Skip Binary"_s;
const QString kFilterIgnoreFilesKey = u"Ignore Files"_s;

} // namespace

FilterRules FilterRules::stored()
{
    using common::codeFromSetting;
    using common::kSettingsApp;
    const auto text
        = [](const QString &key) { return GetSetting(kSettingsApp, kFilterSection, key); };
    const auto flag = [&](const QString &key) { return codeFromSetting(text(key), 0) != 0; };
    FilterRules rules;
    rules.include = text(kFilterIncludeKey);
    rules.exclude = text(kFilterExcludeKey);
    rules.neverEnter = text(kFilterNeverEnterKey);
    rules.skipHidden = flag(kFilterSkipHiddenKey);
    rules.skipBinary = flag(kFilterSkipBinaryKey);
    rules.ignoreFiles = flag(kFilterIgnoreFilesKey);
    return rules;
}

void FilterRules::store() const
{
    using common::kSettingsApp;
    const auto save = [](const QString &key, const QString &value) {
        SaveSetting(kSettingsApp, kFilterSection, key, value);
    };
    const auto flag = [](bool on) { return on ? u"1"_s : u"0"_s; };
    save(kFilterIncludeKey, include);
    save(kFilterExcludeKey, exclude);
    save(kFilterNeverEnterKey, neverEnter);
    save(kFilterSkipHiddenKey, flag(skipHidden));
    save(kFilterSkipBinaryKey, flag(skipBinary));
    save(kFilterIgnoreFilesKey, flag(ignoreFiles));
}

bool looksBinary(host::FileAccess &files, const QByteArray &path)
{
    host::FileProblem problem = host::FileProblem::None;
    const std::unique_ptr<host::ReadableFile> file = files.open(path, problem);
    if (!file)
        return false;
    char head[kSniffBytes];
    const host::ReadResult read = file->readAt(0, head, kSniffBytes);
    const std::string_view bytes(head, std::size_t(read.bytes));
    // The marks the search decodes UTF-16 by.
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        return false;
    return bytes.find('\0') != std::string_view::npos;
}

// The ignore rules of the Git work trees the walk passes through, as libgit2 reads them: the
// .gitignore files, the repository's info/exclude and the user's excludes file. A .ignore file
// is read too and given to libgit2 as rules of its folder, ahead of every .gitignore. A work tree
// is known by a .git in its top folder: each folder asked of is placed in the work tree of the
// nearest folder at or above it that holds one, so a walk started inside a work tree has its
// rules, and a repository inside another has its own.
class FolderFilter::IgnoreRules
{
public:
    IgnoreRules() { git_libgit2_init(); }
    ~IgnoreRules()
    {
        mRepositories.clear();
        git_libgit2_shutdown();
    }
    IgnoreRules(const IgnoreRules &) = delete;
    IgnoreRules &operator=(const IgnoreRules &) = delete;

    bool ignored(const QByteArray &folder, QByteArrayView name, bool isFolder);

private:
    struct FreeRepository
    {
        void operator()(git_repository *repository) const { git_repository_free(repository); }
    };
    // A folder's place: its work tree, none outside any, and its path in it, empty at the top
    // or ending with "/".
    struct Place
    {
        git_repository *repository = nullptr;
        QByteArray relative;
    };

    Place placeOf(const QByteArray &folder);
    Place placeBelow(const Place &above, const QByteArray &folder);
    git_repository *openAt(const QByteArray &top);
    void readDotIgnore(const Place &place, const QByteArray &folder);

    // As libgit2 reads the .gitignore files: from the machine's own file system.
    std::unique_ptr<host::FileAccess> mFiles = host::localFiles();
    std::vector<std::unique_ptr<git_repository, FreeRepository>> mRepositories;
    QHash<QByteArray, git_repository *> mByTop; // the top folder of each work tree opened
    QHash<QByteArray, Place> mPlaces; // by folder, ending with the separator
};

namespace {

bool holdsGitDir(const QByteArray &folder)
{
    return host::kindOfPath(host::childPath(folder, ".git")).has_value();
}

// Rules of a .ignore file as rules of the work tree's top: each pattern is put below the file's
// folder, as the file has them. A pattern without a slash but at its end matches at any depth
// below the folder; "**/" says so and keeps a negation of such a name, which libgit2 would drop
// when it has no wildcard.
QByteArray rulesBelow(const QByteArray &rules, const QByteArray &relative)
{
    QByteArray folder;
    for (const char c : relative) {
        if (c == '*' || c == '?' || c == '[' || c == '\\')
            folder += '\\';
        folder += c;
    }
    if (folder.startsWith('#') || folder.startsWith('!'))
        folder.prepend('\\');
    QByteArray scoped;
    for (QByteArray line : rules.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        const bool negative = line.startsWith('!');
        QByteArray pattern = negative ? line.mid(1) : line;
        QByteArray body = pattern;
        while (body.endsWith(' '))
            body.chop(1);
        if (body.endsWith('/'))
            body.chop(1);
        const bool anchored = body.contains('/');
        if (pattern.startsWith('/'))
            pattern.remove(0, 1);
        scoped += (negative ? "!" : "") + folder + (anchored ? "" : "**/") + pattern + '\n';
    }
    return scoped;
}

} // namespace

git_repository *FolderFilter::IgnoreRules::openAt(const QByteArray &top)
{
    if (git_repository *known = mByTop.value(top))
        return known;
    git_repository *repository = nullptr;
    if (git_repository_open_ext(&repository, top.constData(), GIT_REPOSITORY_OPEN_NO_SEARCH,
                                nullptr)
        != 0) {
        // Not a repository after all, or one libgit2 will not open: no rules of its own.
        git_error_clear();
        return nullptr;
    }
    mRepositories.emplace_back(repository);
    if (git_repository_is_bare(repository))
        return nullptr;
    mByTop.insert(top, repository);
    return repository;
}

void FolderFilter::IgnoreRules::readDotIgnore(const Place &place, const QByteArray &folder)
{
    host::FileProblem problem = host::FileProblem::None;
    const std::unique_ptr<host::ReadableFile> file
        = mFiles->open(host::childPath(folder, ".ignore"), problem);
    if (!file)
        return;
    // Ignore files are short; a longer one is a mistake, read as far as this.
    constexpr std::int64_t kLongest = 1 << 20;
    QByteArray rules(int(std::min(file->lengthAtOpen(), kLongest)), '\0');
    rules.truncate(int(file->readAt(0, rules.data(), rules.size()).bytes));
    const QByteArray scoped = rulesBelow(rules, place.relative);
    if (!scoped.isEmpty() && git_ignore_add_rule(place.repository, scoped.constData()) != 0)
        git_error_clear();
}

FolderFilter::IgnoreRules::Place FolderFilter::IgnoreRules::placeBelow(const Place &above,
                                                                       const QByteArray &folder)
{
    if (holdsGitDir(folder)) {
        if (git_repository *repository = openAt(folder)) {
            const Place top { repository, QByteArray() };
            readDotIgnore(top, folder);
            return top;
        }
    }
    if (!above.repository)
        return Place();
    const Place place { above.repository, above.relative + host::lastName(folder) + '/' };
    readDotIgnore(place, folder);
    return place;
}

FolderFilter::IgnoreRules::Place FolderFilter::IgnoreRules::placeOf(const QByteArray &folder)
{
    if (const auto known = mPlaces.constFind(folder); known != mPlaces.constEnd())
        return *known;
    // Placed from the one above, which the walk has asked of before, or is placed now up to the
    // root; above the root is no work tree.
    const QByteArray path = host::cleanPath(folder);
    const QByteArray parent = host::parentDirectory(path);
    const Place place
        = parent.isEmpty() ? Place() : placeBelow(placeOf(codeCommon::WithSeparator(parent)), path);
    mPlaces.insert(folder, place);
    return place;
}

bool FolderFilter::IgnoreRules::ignored(const QByteArray &folder, QByteArrayView name,
                                        bool isFolder)
{
    const Place place = placeOf(folder);
    if (!place.repository)
        return false;
    QByteArray path = place.relative;
    path += name;
    if (isFolder)
        path += '/';
    int ignored = 0;
    if (git_ignore_path_is_ignored(&ignored, place.repository, path.constData()) != 0) {
        git_error_clear();
        return false;
    }
    return ignored != 0;
}

FolderFilter::FolderFilter(const FilterRules &rules)
    : mRules(rules)
    , mInclude(rules.include)
    , mExclude(rules.exclude)
    , mNeverEnter(rules.neverEnter)
{ }

FolderFilter::~FolderFilter() = default;

bool FolderFilter::ignored(const QByteArray &folder, QByteArrayView name, bool isFolder) const
{
    if (!mRules.ignoreFiles)
        return false;
    std::unique_ptr<IgnoreRules> rules;
    {
        common::MutexLock lock(mIgnoreLock);
        if (!mIdleIgnore.empty()) {
            rules = std::move(mIdleIgnore.back());
            mIdleIgnore.pop_back();
        }
    }
    if (!rules)
        rules = std::make_unique<IgnoreRules>();
    const bool answer = rules->ignored(folder, name, isFolder);
    common::MutexLock lock(mIgnoreLock);
    mIdleIgnore.push_back(std::move(rules));
    return answer;
}

bool FolderFilter::takesFolder(const QByteArray &folder, QByteArrayView name) const
{
    // A name starting with a dot is hidden here.
    const bool passed = (mRules.skipHidden && name.startsWith('.')) || mNeverEnter.matches(name)
        || ignored(folder, name, true);
    if (passed)
        ++mFoldersPassedOver;
    return !passed;
}

bool FolderFilter::takesFile(const QByteArray &, QByteArrayView name) const
{
    const bool passed = (mRules.skipHidden && name.startsWith('.'))
        || (!mInclude.isEmpty() && !mInclude.matches(name)) || mExclude.matches(name);
    if (passed)
        ++mFilesPassedOver;
    return !passed;
}

bool FolderFilter::keepsFile(host::FileAccess &files, const QByteArray &folder,
                             QByteArrayView name) const
{
    const bool passed = ignored(folder, name, false)
        || (mRules.skipBinary && looksBinary(files, folder + name.toByteArray()));
    if (passed)
        ++mFilesPassedOver;
    return !passed;
}

FileLook::FileLook(const FolderFilter &filter, int workers)
    : mFilter(filter)
{
    // Each worker's file access is made here: the host is the adding thread's.
    for (int i = 0; i < std::max(1, workers); ++i)
        mWorkers.emplace_back(
            [this](std::unique_ptr<host::FileAccess> files) { work(std::move(files)); },
            host::current().files());
}

FileLook::~FileLook()
{
    {
        common::MutexLock lock(mLock);
        mEnding = true;
    }
    mQueued.notifyAll();
    mWorkers.clear();
}

void FileLook::add(const QByteArray &folder, const QByteArray &name)
{
    bool idle = false;
    {
        common::MutexLock lock(mLock);
        // A walk's names are its own bytes, valid only during the call.
        mItems.push_back({ folder, QByteArray(name.constData(), name.size()) });
        // Woken for a claim's worth: waking them for every file would cost more than looking.
        idle = mIdle > 0 && mItems.size() - mNext >= kClaim;
    }
    if (idle)
        mQueued.notifyOne();
}

void FileLook::work(std::unique_ptr<host::FileAccess> files)
{
    // Items stay where they are until given, and the adding thread gives only those looked at:
    // the claimed ones are this worker's alone until it marks them.
    std::vector<Item *> claimed;
    std::vector<bool> kept;
    common::MutexLock lock(mLock);
    for (;;) {
        ++mIdle;
        while (!mEnding && mNext == mItems.size())
            mQueued.wait(mLock);
        --mIdle;
        if (mEnding)
            return;
        claimed.clear();
        while (claimed.size() < kClaim && mNext < mItems.size()) {
            Item &item = mItems[mNext++];
            item.state = State::Looking;
            claimed.push_back(&item);
        }
        mLock.unlock();
        kept.clear();
        for (const Item *item : claimed)
            kept.push_back(mFilter.keepsFile(*files, item->folder, item->name));
        mLock.lock();
        for (std::size_t i = 0; i < claimed.size(); ++i)
            claimed[i]->state = kept[i] ? State::Kept : State::Left;
        // The adding thread gives files from the first on: only a look at that one lets it go on.
        if (mTaking && (mItems.front().state == State::Kept || mItems.front().state == State::Left))
            mLooked.notifyOne();
    }
}

bool FileLook::take(const Take &take, std::size_t keepAtMost)
{
    const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
    for (;;) {
        std::vector<Item> looked;
        bool done = false;
        {
            common::MutexLock lock(mLock);
            while (
                !mItems.empty()
                && (mItems.front().state == State::Kept || mItems.front().state == State::Left)) {
                looked.push_back(std::move(mItems.front()));
                mItems.pop_front();
                --mNext;
            }
            done = mItems.size() <= keepAtMost;
            if (looked.empty() && !done) {
                // The last files may be fewer than a claim: the workers are woken for them here.
                if (mIdle > 0 && mNext < mItems.size())
                    mQueued.notifyAll();
                mTaking = true;
                const bool woken = mLooked.waitUntil(mLock, deadline);
                mTaking = false;
                if (!woken)
                    return mItems.size() <= keepAtMost;
            }
        }
        for (const Item &item : looked)
            if (item.state == State::Kept)
                take(item.folder, item.name);
        if (done)
            return true;
    }
}

QString passedOverMessage(int files, int folders)
{
    const QLocale english(QLocale::English);
    QStringList counted;
    if (files > 0)
        counted.append(english.toString(files) % (files == 1 ? u" file"_s : u" files"_s));
    if (folders > 0)
        counted.append(english.toString(folders) % (folders == 1 ? u" folder"_s : u" folders"_s));
    if (counted.isEmpty())
        return QString();
    return counted.join(u" and "_s) % u" passed over by the folder filter."_s;
}

} // namespace core

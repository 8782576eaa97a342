// SPDX-License-Identifier: MIT
#include "core/lists/FolderFilter.h"

#include "core/lists/IgnoreRules.h"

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

// One pattern as the text of a regular expression of the whole name. A run of stars says no more
// than one, and would cost the expression library a search of every way to share the name out.
QString expressionText(QStringView pattern)
{
    QString single;
    single.reserve(pattern.size());
    for (const QChar c : pattern)
        if (c != u'*' || !single.endsWith(u'*'))
            single += c;
    return QRegularExpression::wildcardToRegularExpression(single);
}

// One pattern as a regular expression of the whole name; invalid when the pattern is broken.
QRegularExpression expressionOf(QStringView pattern)
{
    QRegularExpression::PatternOptions options = QRegularExpression::DontCaptureOption;
    if (caselessNames())
        options |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(expressionText(pattern), options);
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
        QString expression = expressionText(pattern);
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

// The ignore rules of the Git work trees the walk passes through, matched as Git matches them:
// the .gitignore files of the folders, the repository's info/exclude and the user's excludes
// file, and before them the .ignore files, read as .gitignore files of their folders. A work
// tree is known by a .git in its top folder, opened by libgit2, which also reads its
// configuration: each folder asked of is placed in the work tree of the nearest folder at or
// above it that holds one, so a walk started inside a work tree has its rules, and a
// repository inside another has its own.

// What a work tree has besides its folders' files.
struct FolderFilter::WorkTree
{
    IgnoreList exclude; // info/exclude
    IgnoreList excludesFile; // core.excludesFile
    bool foldCase = false; // core.ignoreCase
};

// A folder's place in the rules: its work tree, its path below the top ("" at the top, else
// ending with "/"), its own ignore files, and the nearest folders at or above it with rules.
struct FolderFilter::Level
{
    std::shared_ptr<const WorkTree> tree; // none outside any work tree
    std::shared_ptr<const Level> above; // in the same work tree
    QByteArray relative;
    IgnoreList gitignore;
    IgnoreList dotIgnore;
    const Level *gitRules = nullptr;
    const Level *dotRules = nullptr;
};

namespace {

// A folder as the walk gives it, clean and ending with the separator, without that separator.
QByteArray withoutSeparator(const QByteArray &folder)
{
    return folder.size() > 1 && folder.endsWith('/') ? folder.chopped(1) : folder;
}

bool holdsGitDir(const QByteArray &folder)
{
    return host::kindOfPath(host::childPath(folder, ".git")).has_value();
}

// Ignore files are short; a longer one is a mistake, read as far as this.
QByteArray readIgnoreFile(const QByteArray &path)
{
    constexpr std::int64_t kLongest = 1 << 20;
    host::FileProblem problem = host::FileProblem::None;
    const std::unique_ptr<host::ReadableFile> file = host::localFiles()->open(path, problem);
    if (!file)
        return QByteArray();
    QByteArray rules(qsizetype(std::min(file->lengthAtOpen(), kLongest)), '\0');
    rules.truncate(qsizetype(file->readAt(0, rules.data(), rules.size()).bytes));
    return rules;
}

// The user's excludes file when the configuration names none, as Git finds it.
QByteArray defaultExcludesFile()
{
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    if (!config.isEmpty())
        return config + "/git/ignore";
    const QByteArray home = qgetenv("HOME");
    return home.isEmpty() ? QByteArray() : home + "/.config/git/ignore";
}

} // namespace

std::shared_ptr<const FolderFilter::WorkTree> FolderFilter::workTreeAt(const QByteArray &top) const
{
    git_repository *repository = nullptr;
    if (git_repository_open_ext(&repository, top.constData(), GIT_REPOSITORY_OPEN_NO_SEARCH,
                                nullptr)
        != 0) {
        // Not a repository after all, or one libgit2 will not open: no rules of its own.
        git_error_clear();
        return nullptr;
    }
    const std::unique_ptr<git_repository, void (*)(git_repository *)> owned(repository,
                                                                            git_repository_free);
    if (git_repository_is_bare(repository))
        return nullptr;
    auto tree = std::make_shared<WorkTree>();
    tree->exclude
        = IgnoreList(readIgnoreFile(QByteArray(git_repository_path(repository)) + "info/exclude"));
    QByteArray excludesFile = defaultExcludesFile();
    git_config *config = nullptr;
    if (git_repository_config_snapshot(&config, repository) == 0) {
        git_buf path = GIT_BUF_INIT;
        if (git_config_get_path(&path, config, "core.excludesFile") == 0)
            excludesFile = QByteArray(path.ptr, qsizetype(path.size));
        git_buf_dispose(&path);
        int fold = 0;
        if (git_config_get_bool(&fold, config, "core.ignoreCase") == 0)
            tree->foldCase = fold != 0;
        git_config_free(config);
    }
    git_error_clear();
    if (!excludesFile.isEmpty())
        tree->excludesFile = IgnoreList(readIgnoreFile(excludesFile));
    return tree;
}

std::shared_ptr<const FolderFilter::Level>
FolderFilter::levelBelow(const std::shared_ptr<const Level> &above, const QByteArray &folder,
                         const Holds &holds) const
{
    auto level = std::make_shared<Level>();
    const QByteArray path = withoutSeparator(folder);
    if (holds.gitDir && holdsGitDir(path))
        level->tree = workTreeAt(path);
    if (!level->tree && above && above->tree) {
        level->tree = above->tree;
        level->above = above;
        level->relative = above->relative + host::lastName(path) + '/';
    }
    if (!level->tree)
        return level;
    if (holds.gitignore)
        level->gitignore = IgnoreList(readIgnoreFile(host::childPath(path, ".gitignore")));
    if (holds.dotIgnore)
        level->dotIgnore = IgnoreList(readIgnoreFile(host::childPath(path, ".ignore")));
    const Level *up = level->above.get();
    level->gitRules = !level->gitignore.isEmpty() ? level.get() : (up ? up->gitRules : nullptr);
    level->dotRules = !level->dotIgnore.isEmpty() ? level.get() : (up ? up->dotRules : nullptr);
    return level;
}

std::shared_ptr<const FolderFilter::Level> FolderFilter::levelOf(const QByteArray &folder,
                                                                 const Holds *holds) const
{
    // The folders from this one up to the nearest one known, or to the root.
    std::vector<QByteArray> unknown;
    std::shared_ptr<const Level> known;
    {
        common::MutexLock lock(mLevelsLock);
        for (QByteArray at = folder;;) {
            if (const auto found = mLevels.constFind(at); found != mLevels.constEnd()) {
                known = *found;
                break;
            }
            unknown.push_back(at);
            const QByteArray parent = host::parentDirectory(withoutSeparator(at));
            if (parent.isEmpty())
                break;
            at = codeCommon::WithSeparator(parent);
        }
    }
    // Made outside the lock, top first: another thread may make the same, and the first kept
    // stands.
    for (auto at = unknown.rbegin(); at != unknown.rend(); ++at) {
        // Only the folder asked of may have been listed; those above it are looked at.
        const Holds whatever;
        std::shared_ptr<const Level> made
            = levelBelow(known, *at, holds && at == unknown.rend() - 1 ? *holds : whatever);
        common::MutexLock lock(mLevelsLock);
        known = *mLevels.insert(*at, mLevels.value(*at, made));
    }
    return known;
}

FolderFilter::FolderFilter(const FilterRules &rules)
    : mRules(rules)
    , mInclude(rules.include)
    , mExclude(rules.exclude)
    , mNeverEnter(rules.neverEnter)
{
    if (mRules.ignoreFiles)
        git_libgit2_init();
}

FolderFilter::~FolderFilter()
{
    if (mRules.ignoreFiles)
        git_libgit2_shutdown();
}

void FolderFilter::entering(const QByteArray &folder, const host::DirectoryListing &listing) const
{
    if (!mRules.ignoreFiles)
        return;
    Holds holds { false, false, false };
    for (std::size_t i = 0; i < listing.size(); ++i) {
        const QByteArrayView name = listing.name(i);
        holds.gitDir = holds.gitDir || name == ".git";
        holds.gitignore = holds.gitignore || name == ".gitignore";
        holds.dotIgnore = holds.dotIgnore || name == ".ignore";
    }
    levelOf(folder, &holds);
}

bool FolderFilter::ignored(const QByteArray &folder, QByteArrayView name, bool isFolder) const
{
    if (!mRules.ignoreFiles)
        return false;
    const std::shared_ptr<const Level> level = levelOf(folder);
    if (!level->tree)
        return false;
    // Git never looks into the repository itself.
    if (isFolder && name == ".git")
        return true;
    const QByteArray path = level->relative + name;
    const bool fold = level->tree->foldCase;
    // The nearest folder's file first; of one file, the last rule that matches.
    for (const Level *at = level->dotRules; at; at = at->above ? at->above->dotRules : nullptr)
        if (const std::optional<bool> said = at->dotIgnore.decide(
                QByteArrayView(path).sliced(at->relative.size()), isFolder, fold))
            return *said;
    for (const Level *at = level->gitRules; at; at = at->above ? at->above->gitRules : nullptr)
        if (const std::optional<bool> said = at->gitignore.decide(
                QByteArrayView(path).sliced(at->relative.size()), isFolder, fold))
            return *said;
    if (const std::optional<bool> said = level->tree->exclude.decide(path, isFolder, fold))
        return *said;
    return level->tree->excludesFile.decide(path, isFolder, fold).value_or(false);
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

bool FolderFilter::takesFile(const QByteArray &folder, QByteArrayView name) const
{
    const bool passed = (mRules.skipHidden && name.startsWith('.'))
        || (!mInclude.isEmpty() && !mInclude.matches(name)) || mExclude.matches(name)
        || ignored(folder, name, false);
    if (passed)
        ++mFilesPassedOver;
    return !passed;
}

bool FolderFilter::keepsFile(host::FileAccess &files, const QByteArray &folder,
                             QByteArrayView name) const
{
    const bool passed = mRules.skipBinary && looksBinary(files, folder + name.toByteArray());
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

// SPDX-License-Identifier: MIT
// The run over the list with its workers: whatever the number of workers, the run tells the
// same story as checking every file on the spot, one after the other, would.
#include "common/Threads.h"
#include "common/codeCommon.h"
#include "core/codeMain.h"
#include "core/run/SearchRun.h"
#include "platform/FileAccess.h"
#include "platform/testing/ScriptedHost.h"
#include "tests/support/FaultyFiles.h"
#include "tests/support/HookedFiles.h"
#include "tests/support/InsideFixtures.h"
#include "tests/support/MatchFlags.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using codeMain::gFiles;
using core::Go;

namespace {

// The files the checks open, told to whoever waits for one, and the reads made after a moment
// the test marks.
class Watch
{
public:
    void opened(const QByteArray &path)
    {
        {
            const std::lock_guard lock(mLock);
            mOpened.insert(path.toStdString());
        }
        if (marked)
            ++opensAfterMark;
        mChanged.notify_all();
    }
    int opens(const QString &path)
    {
        const std::lock_guard lock(mLock);
        return int(mOpened.count(QFile::encodeName(path).toStdString()));
    }
    // Another program cuts the file at path to keep bytes once a read reaches from.
    void cutWhenRead(const QString &path, qint64 from, qint64 keep)
    {
        mCutPath = QFile::encodeName(path);
        mCutFrom = from;
        mCutKeep = keep;
    }
    // Called on the workers' threads: what went wrong is kept for the test to look at.
    void reading(const QByteArray &path, qint64 offset)
    {
        if (marked)
            ++readsAfterMark;
        if (mCutFrom >= 0 && offset >= mCutFrom && path == mCutPath && !mCut.exchange(true))
            mCutFailed = ::truncate(mCutPath.constData(), off_t(mCutKeep)) != 0;
        if (mReachPath == path && offset >= mReachFrom)
            reached = true;
    }
    bool cut() const { return mCut && !mCutFailed; }
    // Sets reached once a read of the file at path reaches from.
    void markWhenRead(const QString &path, qint64 from)
    {
        mReachPath = QFile::encodeName(path);
        mReachFrom = from;
    }
    std::atomic<bool> reached { false };
    bool waitUntilOpened(const QString &path)
    {
        std::unique_lock lock(mLock);
        return mChanged.wait_for(lock, std::chrono::seconds(20), [&] {
            return mOpened.count(QFile::encodeName(path).toStdString()) > 0;
        });
    }
    std::atomic<bool> marked { false };
    std::atomic<int> readsAfterMark { 0 };
    std::atomic<int> opensAfterMark { 0 };

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    std::multiset<std::string> mOpened;
    QByteArray mCutPath;
    qint64 mCutFrom = -1;
    qint64 mCutKeep = 0;
    std::atomic<bool> mCut { false };
    std::atomic<bool> mCutFailed { false };
    QByteArray mReachPath;
    qint64 mReachFrom = 0;
};

// What a run tells, one line each. It answers as a user would: the run goes on until stopped,
// the Binary read is skipped when asked, the Ask method's question answered from a queue.
class StorySink final : public core::RunSink
{
public:
    QStringList story;
    QList<Go> answers; // to the Ask method's questions, first to last; then Skip
    std::function<void(int yield)> atYield;
    core::ReadMethod method = core::ReadMethod::Binary;
    bool searching = true;
    bool skip = false; // the file being read in pieces is to be skipped
    QList<QByteArray> skipped; // the files whose Binary read was skipped
    // What the user did, when the pauses do not count as such.
    int userEvents = 0;

    void setKeyword(const QString &text, textmatch::MatchOptions options = {})
    {
        mKeyword = core::Keyword(text, options);
    }

    Go tell(const core::Step &step, const QByteArray &path) override
    {
        using Kind = core::Step::Kind;
        switch (step.kind) {
        case Kind::Problem:
            story.append(
                host::problemMessage(QFile::decodeName(path), host::FileProblem(step.value)));
            break;
        case Kind::Busy:
            story.append(step.value ? u"busy"_s : u"not busy"_s);
            break;
        case Kind::AskBinary: {
            story.append(u"asked for "_s % codeCommon::GetFileName(QFile::decodeName(path)));
            const Go answer = answers.isEmpty() ? Go::Skip : answers.takeFirst();
            if (answer == Go::Stop)
                searching = false;
            return answer;
        }
        case Kind::BinaryStarting:
            story.append(u"binary read"_s);
            break;
        case Kind::NextPiece:
            if (searching && skip)
                skipped.append(path);
            return !searching ? Go::Stop : skip ? Go::Skip : Go::On;
        case Kind::Piece:
            story.append(u"piece %1 of %2"_s.arg(step.value).arg(step.length));
            break;
        case Kind::RestRead:
            story.append(u"rest read"_s);
            break;
        case Kind::Pause:
            story.append(u"pause"_s);
            ++mYields;
            if (atYield)
                atYield(mYields);
            return goOn();
        case Kind::Match:
            story.append(u"found "_s % QFile::decodeName(path));
            break;
        case Kind::BinaryEnded:
            skip = false;
            story.append(u"binary read ended"_s);
            break;
        case Kind::Trouble:
            story.append(u"trouble: "_s % *step.text);
            break;
        }
        return Go::On;
    }
    const core::Keyword &keyword() const override { return mKeyword; }
    core::ReadMethod readMethod() const override { return method; }
    Go goOn() const override { return searching ? Go::On : Go::Stop; }
    void runStarting() override { story.append(u"run starts"_s); }
    void ShowSearchStatus(int Index) override
    {
        story.append(u"searching "_s % QFile::decodeName(gFiles[Index].Name));
    }
    void showTotal(std::int64_t done, std::int64_t whole) override
    {
        story.append(u"total "_s % codeCommon::Percentage(done, whole));
    }
    void ShowSearchDone(int Count) override
    {
        story.append(u"done: %1 of %2"_s.arg(Count).arg(gFiles.count()));
    }
    // A run waits a frame for its workers before it calls this: a loop that turns without
    // waiting calls it without end, and is stopped here to be told.
    void idle() override
    {
        if (++idles == kManyIdles)
            searching = false;
        if (atIdle)
            atIdle();
    }
    std::function<void()> atIdle;
    static constexpr int kManyIdles = 200;
    int idles = 0;
    // Each pause handles events, as the scripted host's do; or none does.
    std::uint64_t eventsHandled() const override
    {
        return eventsAtPauses ? std::uint64_t(mYields) : std::uint64_t(userEvents);
    }
    bool eventsAtPauses = true;

private:
    core::Keyword mKeyword;
    int mYields = 0;
};

// A file the text check refuses: an end-of-file mark first, then filler, then the tail.
QByteArray binary(qint64 size, const QByteArray &tail = QByteArray())
{
    QByteArray bytes(size - tail.size(), 'x');
    bytes[0] = '\x1A';
    return bytes + tail;
}

// One run over fixture files in a directory of its own, told as a story.
class Scenario
{
public:
    explicit Scenario(int workers)
        : mWorkers(workers)
    {
        codeMain::resetState();
        sink.setKeyword(u"needle"_s);
        host.fileAccess = [this] {
            return std::make_unique<HookedFiles>(HookedFiles::Hooks {
                [this](const QByteArray &path) { watch.opened(path); },
                [this](const QByteArray &path, qint64 offset) { watch.reading(path, offset); } });
        };
    }
    ~Scenario() { codeMain::resetState(); }

    QString path(const QString &name) const { return mDir.path() + u'/' + name; }
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the fixture");
    }
    // A long file of NULs, but for the bytes given at their places; sparse on the disk.
    void writeLong(const QString &name, qint64 size,
                   const QList<std::pair<qint64, QByteArray>> &placed) const
    {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
            qFatal("cannot write the fixture");
        for (const auto &[at, bytes] : placed)
            if (!file.seek(at) || file.write(bytes) != bytes.size())
                qFatal("cannot write the fixture");
    }
    void add(const QString &name) const
    {
        gFiles.append({ QFile::encodeName(mDir.path() + u'/'), QFile::encodeName(name) });
    }
    void add(const QString &name, const QByteArray &bytes) const
    {
        write(name, bytes);
        add(name);
    }
    // A file's check by a worker is done before the test goes on; with no workers, there is
    // nothing to wait for.
    void waitForWorkers(const QString &name)
    {
        if (mWorkers > 0)
            QVERIFY(watch.waitUntilOpened(path(name)));
    }

    QStringList run()
    {
        core::SearchRun(gFiles, sink, mWorkers).run();
        QStringList story = sink.story;
        // The temporary directory differs from run to run; the story does not.
        story.replaceInStrings(mDir.path(), u"<dir>"_s);
        return story;
    }

    host::ScriptedHost host;
    host::InstallGuard guard { &host };
    Watch watch;
    StorySink sink;

private:
    int mWorkers;
    QTemporaryDir mDir;
};

using Setup = std::function<void(Scenario &)>;

QStringList storyOf(int workers, const Setup &setup)
{
    Scenario scenario(workers);
    setup(scenario);
    const QStringList story = scenario.run();
    if (scenario.sink.idles >= StorySink::kManyIdles)
        qWarning("with %d workers the run waited without end", workers);
    return story;
}

} // namespace

Q_DECLARE_METATYPE(Setup)

class tst_searchrun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameStoryWithAnyWorkers_data();
    void sameStoryWithAnyWorkers();
    void stopLeavesNoWorkerReading();
    void longFileReadInParts();
    void theLastFilesAreCheckedAtOnce();
    void longFileCutShortWhileRead_data();
    void longFileCutShortWhileRead();
    void finishedFileLeftWhileALongOneIsRead();
    void fileChangedDuringAReadInPartsIsReadAgainInParts();
    void randomEditsDuringARun_data();
    void randomEditsDuringARun();
};

void tst_searchrun::sameStoryWithAnyWorkers_data()
{
    QTest::addColumn<Setup>("setup");
    // Lines the story holds, so it shows what it says; one that begins with "never: " must not be
    // in it.
    QTest::addColumn<QStringList>("mustTell");

    const QByteArray big = binary(40000, "NEEDLE");
    QTest::newRow("files of every kind")
        << Setup([big](Scenario &s) {
               s.add(u"match.txt"_s, "a needle here\n");
               s.add(u"miss.txt"_s, "nothing here\n");
               s.add(u"empty.txt"_s, QByteArray());
               s.add(u"big.bin"_s, big);
               s.add(u"gone.txt"_s);
               QVERIFY(QDir().mkdir(s.path(u"folder"_s)));
               s.add(u"folder"_s);
               s.add(u"last.txt"_s, "NEEDLE");
           })
        << QStringList { u"found <dir>/match.txt"_s,
                         u"found <dir>/big.bin"_s,
                         u"piece 8192 of 40000"_s,
                         u"<dir>/gone.txt\n\n53:\nFile not found."_s,
                         u"<dir>/folder\n\n75:\nPath/File access error."_s,
                         u"done: 7 of 7"_s };
    QTest::newRow("Ask over several binary files, in list order")
        << Setup([](Scenario &s) {
               s.sink.method = core::ReadMethod::Ask;
               s.sink.answers = { Go::On, Go::Skip, Go::On };
               s.add(u"one.bin"_s, binary(20000, "needle"));
               s.add(u"text.txt"_s, "needle");
               s.add(u"two.bin"_s, binary(30000, "needle"));
               s.add(u"three.bin"_s, binary(100, "needle"));
           })
        << QStringList { u"asked for one.bin"_s, u"asked for two.bin"_s, u"asked for three.bin"_s,
                         u"found <dir>/three.bin"_s, u"done: 3 of 4"_s };
    QTest::newRow("Ask answered with Cancel") << Setup([](Scenario &s) {
        s.sink.method = core::ReadMethod::Ask;
        s.sink.answers = { Go::Stop };
        s.add(u"a.txt"_s, "needle");
        s.add(u"one.bin"_s, binary(20000, "needle"));
        s.add(u"b.txt"_s, "needle");
    }) << QStringList { u"asked for one.bin"_s, u"done: 1 of 3"_s };
    QTest::newRow("ASCII passes binary files over") << Setup([](Scenario &s) {
        s.sink.method = core::ReadMethod::Ascii;
        s.add(u"one.bin"_s, binary(20000, "needle"));
        s.add(u"a.txt"_s, "needle");
    }) << QStringList { u"found <dir>/a.txt"_s, u"done: 2 of 2"_s };
    QTest::newRow("keyword changed mid-run") << Setup([](Scenario &s) {
        for (const char *name : { "a.txt", "b.txt", "c.txt", "d.txt" })
            s.add(QString::fromLatin1(name), "needle and thread\n");
        s.add(u"e.bin"_s, binary(50000, "thread"));
        s.sink.atYield = [&s](int yield) {
            if (yield == 2)
                s.sink.setKeyword(u"thread"_s);
        };
    }) << QStringList { u"found <dir>/a.txt"_s, u"found <dir>/d.txt"_s, u"found <dir>/e.bin"_s };
    QTest::newRow("keyword changed during a Binary read") << Setup([](Scenario &s) {
        s.add(u"a.bin"_s, binary(100000, "thread"));
        s.sink.atYield = [&s](int yield) {
            if (yield == 3)
                s.sink.setKeyword(u"thread"_s);
        };
    }) << QStringList { u"found <dir>/a.bin"_s };
    QTest::newRow("list cleared mid-run") << Setup([](Scenario &s) {
        for (const char *name : { "a.txt", "b.txt", "c.txt" })
            s.add(QString::fromLatin1(name), "needle");
        s.sink.atYield = [](int yield) {
            if (yield == 2)
                gFiles.reset();
        };
    }) << QStringList { u"found <dir>/a.txt"_s, u"done: 1 of 0"_s };
    QTest::newRow("a file removed from the list mid-run") << Setup([](Scenario &s) {
        s.add(u"a.txt"_s, "needle");
        s.add(u"b.txt"_s, "nothing");
        s.add(u"c.txt"_s, "needle");
        s.add(u"d.txt"_s, "needle");
        s.sink.atYield = [](int yield) {
            if (yield == 2)
                gFiles.remove(2);
        };
    }) << QStringList { u"found <dir>/a.txt"_s, u"found <dir>/d.txt"_s };
    // The workers have opened the file when it changes, after the run's first file; the run
    // has not reached it yet.
    QTest::newRow("a file deleted between look-ahead and visit") << Setup([](Scenario &s) {
        s.add(u"a.txt"_s, "needle");
        s.add(u"b.txt"_s, "needle");
        s.sink.atYield = [&s](int yield) {
            if (yield != 2)
                return;
            s.waitForWorkers(u"b.txt"_s);
            QVERIFY(QFile::remove(s.path(u"b.txt"_s)));
        };
    }) << QStringList { u"<dir>/b.txt\n\n53:\nFile not found."_s };
    QTest::newRow("a file grown between look-ahead and visit") << Setup([](Scenario &s) {
        s.add(u"a.txt"_s, "needle");
        s.add(u"b.txt"_s, "nothing yet ");
        s.sink.atYield = [&s](int yield) {
            if (yield != 2)
                return;
            s.waitForWorkers(u"b.txt"_s);
            QFile file(s.path(u"b.txt"_s));
            QVERIFY(file.open(QIODevice::Append));
            file.write("but a needle now");
        };
    }) << QStringList { u"found <dir>/b.txt"_s };
    QTest::newRow("a file replaced between look-ahead and visit") << Setup([](Scenario &s) {
        s.add(u"a.txt"_s, "needle");
        s.add(u"b.txt"_s, "needle");
        s.write(u"other"_s, "haystack only");
        s.sink.atYield = [&s](int yield) {
            if (yield != 2)
                return;
            s.waitForWorkers(u"b.txt"_s);
            QCOMPARE(::rename(QFile::encodeName(s.path(u"other"_s)).constData(),
                              QFile::encodeName(s.path(u"b.txt"_s)).constData()),
                     0);
        };
    }) << QStringList { u"found <dir>/a.txt"_s, u"done: 2 of 2"_s };
    QTest::newRow("Stop during a Binary read") << Setup([](Scenario &s) {
        s.add(u"a.txt"_s, "needle");
        s.add(u"b.bin"_s, binary(100000, "needle"));
        s.add(u"c.txt"_s, "needle");
        s.sink.atYield = [&s](int yield) {
            if (yield == 4)
                s.sink.searching = false;
        };
    }) << QStringList { u"found <dir>/a.txt"_s, u"done: 1 of 3"_s };
    QTest::newRow("Skip during a Binary read") << Setup([](Scenario &s) {
        s.add(u"a.bin"_s, binary(100000, "needle"));
        s.add(u"b.txt"_s, "needle");
        s.sink.atYield = [&s](int yield) {
            if (yield == 3)
                s.sink.skip = true;
        };
    }) << QStringList { u"found <dir>/b.txt"_s, u"done: 1 of 2"_s };
    // Edits of the list while the run pauses: every slot the run reaches is checked, whatever
    // was done to the list before.
    QTest::newRow("remove, then add") << Setup([](Scenario &s) {
        for (const char *name : { "a.txt", "b.txt", "c.txt", "d.txt", "e.txt" })
            s.add(QString::fromLatin1(name), "needle");
        s.write(u"f.txt"_s, "needle");
        s.sink.atYield = [&s](int yield) {
            if (yield == 2)
                gFiles.remove(5);
            if (yield == 3)
                s.add(u"f.txt"_s);
        };
    }) << QStringList { u"found <dir>/d.txt"_s, u"never: found <dir>/f.txt"_s, u"done: 4 of 5"_s };
    QTest::newRow("remove, change the keyword, then add") << Setup([](Scenario &s) {
        for (const char *name : { "a.txt", "b.txt", "c.txt", "d.txt", "e.txt" })
            s.add(QString::fromLatin1(name), "needle and thread");
        s.write(u"f.txt"_s, "thread");
        s.sink.atYield = [&s](int yield) {
            if (yield == 2)
                gFiles.remove(5);
            if (yield == 3)
                s.sink.setKeyword(u"thread"_s);
            if (yield == 4)
                s.add(u"f.txt"_s);
        };
    }) << QStringList { u"found <dir>/c.txt"_s, u"never: found <dir>/f.txt"_s, u"done: 4 of 5"_s };
    QTest::newRow("clear, then add")
        << Setup([](Scenario &s) {
               for (const char *name : { "a.txt", "b.txt", "c.txt" })
                   s.add(QString::fromLatin1(name), "needle");
               s.write(u"x.txt"_s, "needle");
               s.write(u"y.txt"_s, "needle");
               s.sink.atYield = [&s](int yield) {
                   if (yield != 2)
                       return;
                   gFiles.reset();
                   s.add(u"x.txt"_s);
                   s.add(u"y.txt"_s);
               };
           })
        << QStringList { u"never: found <dir>/x.txt"_s, u"never: found <dir>/y.txt"_s,
                         u"done: 1 of 2"_s };
    QTest::newRow("the file being read removed")
        << Setup([](Scenario &s) {
               s.add(u"a.txt"_s, "needle");
               s.add(u"b.bin"_s, binary(100000, "needle"));
               s.add(u"c.txt"_s, "needle");
               s.add(u"d.txt"_s, "needle");
               s.sink.atYield = [](int yield) {
                   if (yield == 4) // after the second piece of b.bin
                       gFiles.remove(2);
               };
           })
        << QStringList { u"found <dir>/b.bin"_s, u"found <dir>/c.txt"_s, u"found <dir>/d.txt"_s,
                         u"done: 4 of 3"_s };
    // A row the run has passed, removed: the files after it are still checked, each once.
    QTest::newRow("a row removed behind the run") << Setup([](Scenario &s) {
        for (const char *name : { "a.txt", "b.txt", "c.txt", "d.txt", "e.txt" })
            s.add(QString::fromLatin1(name), "needle");
        s.sink.atYield = [](int yield) {
            if (yield == 3) // after b.txt
                gFiles.remove(1);
        };
    }) << QStringList { u"found <dir>/c.txt"_s, u"found <dir>/e.txt"_s, u"done: 5 of 4"_s };
    QTest::newRow("the list cleared and filled again")
        << Setup([](Scenario &s) {
               for (const char *name : { "a.txt", "b.txt", "c.txt", "d.txt" })
                   s.add(QString::fromLatin1(name), "needle");
               s.sink.atYield = [&s](int yield) {
                   if (yield != 3)
                       return;
                   gFiles.reset();
                   for (const char *name : { "c.txt", "d.txt", "a.txt", "b.txt" })
                       s.add(QString::fromLatin1(name));
               };
           })
        << QStringList { u"found <dir>/a.txt"_s, u"found <dir>/b.txt"_s, u"found <dir>/c.txt"_s,
                         u"found <dir>/d.txt"_s, u"done: 4 of 4"_s };
    // While the keyword box is empty, nothing matches; the run goes on.
    QTest::newRow("the keyword emptied mid-run")
        << Setup([](Scenario &s) {
               for (const char *name : { "a.txt", "b.txt", "c.txt" })
                   s.add(QString::fromLatin1(name), "needle");
               s.add(u"d.bin"_s, binary(30000, "needle"));
               s.sink.atYield = [&s](int yield) {
                   if (yield == 2)
                       s.sink.setKeyword(QString());
               };
           })
        << QStringList { u"found <dir>/a.txt"_s, u"never: found <dir>/b.txt"_s,
                         u"never: found <dir>/d.bin"_s, u"done: 4 of 4"_s };
    // Emptied once its bytes are all read, the match is the empty keyword's. (While pieces are
    // read, a keyword of another length moves them differently on the spot than a worker's
    // read, made earlier, did.)
    QTest::newRow("the keyword emptied at the end of a Binary read") << Setup([](Scenario &s) {
        s.add(u"a.bin"_s, binary(100000, "needle"));
        s.sink.atYield = [&s](int) {
            if (s.sink.story.size() >= 2 && s.sink.story[s.sink.story.size() - 2] == u"rest read"_s)
                s.sink.setKeyword(QString());
        };
    }) << QStringList { u"never: found <dir>/a.bin"_s, u"done: 1 of 1"_s };
    // A Stop in the pause after the rest of a Binary read is read: the read ends with its match,
    // the file is not counted, and the next is not named.
    QTest::newRow("Stop in the pause after the rest is read") << Setup([](Scenario &s) {
        s.add(u"a.bin"_s, binary(20000, "needle"));
        s.add(u"b.txt"_s, "needle");
        s.sink.atYield = [&s](int) {
            if (s.sink.story.size() >= 2 && s.sink.story[s.sink.story.size() - 2] == u"rest read"_s)
                s.sink.searching = false;
        };
    }) << QStringList { u"found <dir>/a.bin"_s, u"never: searching b.txt"_s, u"done: 0 of 2"_s };

    // A folder renamed or replaced by another program while the window handled events: its
    // files are found by their paths as they stand now.
    const auto folderOf20 = [](Scenario &s) {
        QVERIFY(QDir().mkdir(s.path(u"D"_s)));
        for (int i = 1; i <= 20; ++i)
            s.add(u"D/f%1"_s.arg(i, 2, 10, QChar(u'0')), "needle");
    };
    QTest::newRow("a folder renamed away")
        << Setup([folderOf20](Scenario &s) {
               folderOf20(s);
               s.sink.atYield = [&s](int yield) {
                   if (yield == 11) // after the tenth file
                       QVERIFY(QDir().rename(s.path(u"D"_s), s.path(u"D.old"_s)));
               };
           })
        << QStringList { u"found <dir>/D/f10"_s, u"<dir>/D/f11\n\n53:\nFile not found."_s,
                         u"never: found <dir>/D/f11"_s };
    QTest::newRow("a folder replaced")
        << Setup([folderOf20](Scenario &s) {
               folderOf20(s);
               s.sink.atYield = [&s](int yield) {
                   if (yield != 11)
                       return;
                   QVERIFY(QDir().rename(s.path(u"D"_s), s.path(u"D.old"_s)));
                   QVERIFY(QDir().mkdir(s.path(u"D"_s)));
                   for (int i = 1; i <= 20; ++i)
                       s.write(u"D/f%1"_s.arg(i, 2, 10, QChar(u'0')), "haystack");
               };
           })
        << QStringList { u"found <dir>/D/f10"_s, u"never: found <dir>/D/f11"_s,
                         u"never: found <dir>/D/f20"_s, u"done: 20 of 20"_s };

    // Another program replaces folder D while a long file is read ahead of it and the user
    // acts only later, on the long file: D's files are those of the new folder.
    QTest::newRow("a folder replaced during a long read, then Skip")
        << Setup([](Scenario &s) {
               s.writeLong(u"long.bin"_s, 40 << 20, { { 0, "\x1A" } });
               s.add(u"long.bin"_s);
               QVERIFY(QDir().mkdir(s.path(u"D"_s)));
               for (int i = 1; i <= 50; ++i)
                   s.add(u"D/f%1"_s.arg(i, 2, 10, QChar(u'0')), "needle");
               s.sink.eventsAtPauses = false;
               s.sink.atYield = [&s](int yield) {
                   if (yield == 100) {
                       s.waitForWorkers(u"D/f50"_s);
                       QVERIFY(QDir().rename(s.path(u"D"_s), s.path(u"D.old"_s)));
                       QVERIFY(QDir().mkdir(s.path(u"D"_s)));
                       for (int i = 1; i <= 50; ++i)
                           s.write(u"D/f%1"_s.arg(i, 2, 10, QChar(u'0')), "haystack");
                   }
                   if (yield == 110) {
                       ++s.sink.userEvents;
                       s.sink.skip = true;
                   }
               };
           })
        << QStringList { u"never: found <dir>/long.bin"_s, u"never: found <dir>/D/f01"_s,
                         u"never: found <dir>/D/f50"_s, u"done: 50 of 51"_s };
    // Documents and archives read by their readers, whatever the read method, as a Binary read
    // is: found with the option to look inside, not found without it; what could not be read
    // is told once.
    // Made once: an archive's bytes may differ from one making to the next (an encrypted
    // member's are random), and every run of a row must see the same files.
    const QList<std::pair<QString, QByteArray>> documentFiles = [] {
        using namespace insidefixtures;
        return QList<std::pair<QString, QByteArray>> {
            { u"report.docx"_s, docx() },
            { u"book.xlsx"_s, xlsx() },
            { u"notes.odt"_s, odt() },
            { u"book.epub"_s, epub() },
            { u"report.pdf"_s, pdf() },
            { u"logs.zip"_s, zipOf({ { "logs/2026-12.txt", prose(50000) + "Quarterly\n" } }) },
            { u"src.tar.xz"_s,
              tarOf({ { "a.txt", prose(1000) + "quarterly" } }, { ARCHIVE_FILTER_XZ }) },
            { u"log.gz"_s, compressed(ARCHIVE_FILTER_GZIP, prose(300000) + "QUARTERLY") },
            { u"notes.7z"_s,
              written(ARCHIVE_FORMAT_7ZIP, {}, { { "plan.txt", "quarterly plan" } }) },
            { u"plain.txt"_s, "the quarterly figures\n" },
            { u"sealed.zip"_s,
              written(ARCHIVE_FORMAT_ZIP, {}, { { "secret.txt", "quarterly" } },
                      "zip:encryption=zipcrypt", "password") },
        };
    }();
    const auto documents = [documentFiles](Scenario &s, bool inside) {
        textmatch::MatchOptions options;
        options.inside = inside;
        s.sink.setKeyword(u"quarterly"_s, options);
        s.sink.method = core::ReadMethod::Ascii;
        for (const auto &[name, bytes] : documentFiles)
            s.add(name, bytes);
    };
    QTest::newRow("inside documents and archives")
        << Setup([documents](Scenario &s) { documents(s, true); })
        << QStringList {
               u"found <dir>/report.docx"_s,
               u"found <dir>/book.xlsx"_s,
               u"found <dir>/notes.odt"_s,
               u"found <dir>/book.epub"_s,
               u"found <dir>/report.pdf"_s,
               u"found <dir>/logs.zip"_s,
               u"found <dir>/src.tar.xz"_s,
               u"found <dir>/log.gz"_s,
               u"found <dir>/notes.7z"_s,
               u"found <dir>/plain.txt"_s,
               u"never: found <dir>/sealed.zip"_s,
               u"trouble: <dir>/sealed.zip: secret.txt is encrypted; it was not searched."_s,
               u"done: 11 of 11"_s
           };
    QTest::newRow("documents and archives as bytes")
        << Setup([documents](Scenario &s) { documents(s, false); })
        << QStringList { u"never: found <dir>/report.docx"_s, u"never: found <dir>/book.xlsx"_s,
                         u"never: found <dir>/report.pdf"_s,  u"never: found <dir>/log.gz"_s,
                         u"found <dir>/plain.txt"_s,          u"done: 11 of 11"_s };
    QTest::newRow("Skip inside a compressed file")
        << Setup([](Scenario &s) {
               using namespace insidefixtures;
               textmatch::MatchOptions options;
               options.inside = true;
               s.sink.setKeyword(u"needle"_s, options);
               s.add(u"big.gz"_s, compressed(ARCHIVE_FILTER_GZIP, noise(400000) + "needle"));
               s.add(u"after.txt"_s, "needle");
               s.sink.atYield = [&s](int yield) {
                   if (yield == 2) // after its first piece
                       s.sink.skip = true;
               };
           })
        << QStringList { u"never: found <dir>/big.gz"_s, u"found <dir>/after.txt"_s,
                         u"done: 1 of 2"_s };
    // Another program adds the keyword to a binary file while its pieces are shown, with the
    // window's events in between.
    QTest::newRow("a binary file grown while it is shown") << Setup([](Scenario &s) {
        s.add(u"grow.bin"_s, binary(2000000));
        s.sink.atYield = [&s](int yield) {
            if (yield != 6) // after its fifth piece
                return;
            s.waitForWorkers(u"grow.bin"_s);
            QFile file(s.path(u"grow.bin"_s));
            QVERIFY(file.open(QIODevice::Append));
            file.write("needle");
        };
    }) << QStringList { u"found <dir>/grow.bin"_s, u"done: 1 of 1"_s };
    // Files long enough to be read in parts by several workers at once: a match across the
    // seam of two parts, the Binary read's pieces, Skip and Stop inside such a file.
    constexpr qint64 kLong = 20 << 20;
    constexpr qint64 kSeam = 4 << 20;
    QTest::newRow("a long text file, the keyword across a seam")
        << Setup([](Scenario &s) {
               s.writeLong(u"across.txt"_s, kLong, { { kSeam - 3, "needle" } });
               s.writeLong(u"halves.txt"_s, kLong, { { kSeam - 5, "needl" }, { kLong - 1, "e" } });
               s.writeLong(u"end.txt"_s, kLong, { { kLong - 6, "NEEDLE" } });
               s.add(u"across.txt"_s);
               s.add(u"halves.txt"_s);
               s.add(u"end.txt"_s);
           })
        << QStringList { u"found <dir>/across.txt"_s, u"never: found <dir>/halves.txt"_s,
                         u"found <dir>/end.txt"_s };
    QTest::newRow("a long binary file read in parts")
        << Setup([](Scenario &s) {
               s.writeLong(u"long.bin"_s, kLong, { { 0, "\x1A" }, { 2 * kSeam - 2, "needle" } });
               s.writeLong(u"miss.bin"_s, kLong + 5, { { 0, "\x1A" } });
               s.add(u"long.bin"_s);
               s.add(u"miss.bin"_s);
           })
        << QStringList { u"found <dir>/long.bin"_s, u"never: found <dir>/miss.bin"_s,
                         u"piece 8192 of 20971520"_s, u"piece 20964352 of 20971525"_s,
                         u"rest read"_s };
    QTest::newRow("Skip inside a long binary file")
        << Setup([](Scenario &s) {
               s.writeLong(u"long.bin"_s, kLong, { { 0, "\x1A" }, { kLong - 6, "needle" } });
               s.add(u"long.bin"_s);
               s.add(u"after.txt"_s, "needle");
               s.sink.atYield = [&s](int yield) {
                   if (yield == 700)
                       s.sink.skip = true;
               };
           })
        << QStringList { u"never: found <dir>/long.bin"_s, u"found <dir>/after.txt"_s,
                         u"done: 1 of 2"_s };
    QTest::newRow("a small file before a long one")
        << Setup([](Scenario &s) {
               s.add(u"small.txt"_s, "a needle\n");
               s.writeLong(u"long.bin"_s, kLong, { { 0, "\x1A" }, { kLong - 6, "needle" } });
               s.add(u"long.bin"_s);
               s.add(u"after.txt"_s, "needle");
           })
        << QStringList { u"found <dir>/small.txt"_s, u"found <dir>/long.bin"_s,
                         u"found <dir>/after.txt"_s, u"done: 3 of 3"_s };
    // A part count rounded down would leave the tail past the last whole part unread.
    QTest::newRow("a long file not a whole number of parts") << Setup([](Scenario &s) {
        s.writeLong(u"tail.txt"_s, 18 << 20, { { 17 << 20, "needle" } });
        s.add(u"tail.txt"_s);
    }) << QStringList { u"found <dir>/tail.txt"_s };
    QTest::newRow("a file replaced during a read in parts") << Setup([](Scenario &s) {
        s.writeLong(u"long.bin"_s, kLong, { { 0, "\x1A" }, { kLong - 6, "needle" } });
        s.writeLong(u"other"_s, kLong, { { 0, "\x1A" } });
        s.add(u"long.bin"_s);
        s.sink.atYield = [&s](int yield) {
            if (yield == 300)
                QCOMPARE(::rename(QFile::encodeName(s.path(u"other"_s)).constData(),
                                  QFile::encodeName(s.path(u"long.bin"_s)).constData()),
                         0);
        };
    }) << QStringList { u"never: found <dir>/long.bin"_s, u"done: 1 of 1"_s };
    QTest::newRow("Stop inside a long text file")
        << Setup([](Scenario &s) {
               s.add(u"first.txt"_s, "needle");
               s.writeLong(u"long.txt"_s, kLong, { { kLong - 6, "needle" } });
               s.add(u"long.txt"_s);
               s.sink.atYield = [&s](int yield) {
                   if (yield == 2)
                       s.sink.searching = false;
               };
           })
        << QStringList { u"found <dir>/first.txt"_s, u"never: found <dir>/long.txt"_s,
                         u"done: 1 of 2"_s };
    // The other match options across the seams of parts and pieces, and which files the
    // search lists without the keyword.
    QTest::newRow("whole words across the seam of two parts") << Setup([](Scenario &s) {
        s.sink.setKeyword(u"needle"_s, testsupport::matchFlags(u"w"_s));
        s.writeLong(u"word.txt"_s, kLong, { { kSeam - 3, "needle" } });
        s.writeLong(u"longer.txt"_s, kLong, { { kSeam - 3, "needles" } });
        s.add(u"word.txt"_s);
        s.add(u"longer.txt"_s);
    }) << QStringList { u"found <dir>/word.txt"_s, u"never: found <dir>/longer.txt"_s };
    QTest::newRow("a regular expression across the seams of parts and pieces")
        << Setup([](Scenario &s) {
               s.sink.setKeyword(u"ne+dle"_s, testsupport::matchFlags(u"E"_s));
               s.writeLong(u"text.txt"_s, kLong, { { kSeam - 3, "neeedle" } });
               s.writeLong(u"long.bin"_s, kLong, { { 0, "\x1A" }, { 2 * kSeam - 2, "needle" } });
               s.writeLong(u"halves.txt"_s, kLong, { { kSeam - 5, "need\nle" } });
               s.add(u"text.txt"_s);
               s.add(u"long.bin"_s);
               s.add(u"halves.txt"_s);
           })
        << QStringList { u"found <dir>/text.txt"_s, u"found <dir>/long.bin"_s,
                         u"never: found <dir>/halves.txt"_s, u"piece 8192 of 20971520"_s };
    QTest::newRow("files without the keyword") << Setup([](Scenario &s) {
        s.sink.setKeyword(u"needle"_s, testsupport::matchFlags(u"L"_s));
        s.sink.method = core::ReadMethod::Ascii;
        s.add(u"has.txt"_s, "a needle");
        s.add(u"lacks.txt"_s, "nothing");
        s.add(u"empty.txt"_s, QByteArray());
        s.add(u"binary.bin"_s, "\x1Anothing");
        s.writeLong(u"long.txt"_s, kLong, { { kSeam - 3, "needle" } });
        s.writeLong(u"longer.txt"_s, kLong, {});
        s.add(u"long.txt"_s);
        s.add(u"longer.txt"_s);
    })
                                               << QStringList { u"never: found <dir>/has.txt"_s,
                                                                u"found <dir>/lacks.txt"_s,
                                                                u"found <dir>/empty.txt"_s,
                                                                u"never: found <dir>/binary.bin"_s,
                                                                u"never: found <dir>/long.txt"_s,
                                                                u"found <dir>/longer.txt"_s,
                                                                u"done: 6 of 6"_s };
}

void tst_searchrun::sameStoryWithAnyWorkers()
{
    QFETCH(Setup, setup);
    QFETCH(QStringList, mustTell);

    const QStringList onTheSpot = storyOf(0, setup);
    if (qEnvironmentVariableIsSet("TRAWLIX_SHOW_STORY"))
        qWarning("%s", qPrintable(onTheSpot.join(u'\n')));
    // Each file is a result once.
    const QStringList found = onTheSpot.filter(QRegularExpression(u"^found "_s));
    QCOMPARE(QSet<QString>(found.begin(), found.end()).size(), found.size());
    for (const QString &line : std::as_const(mustTell)) {
        const bool never = line.startsWith(u"never: "_s);
        QVERIFY2(onTheSpot.contains(never ? line.mid(7) : line) != never, qPrintable(line));
    }
    for (const int workers : { 1, 2, std::max(4, common::allCores()) }) {
        const QStringList story = storyOf(workers, setup);
        if (story != onTheSpot) {
            qsizetype at = 0;
            while (at < story.size() && at < onTheSpot.size() && story[at] == onTheSpot[at])
                ++at;
            qWarning("with %d workers, from line %d:\n%s\non the spot:\n%s", workers, int(at),
                     qPrintable(story.mid(std::max<qsizetype>(at - 3, 0), 8).join(u'\n')),
                     qPrintable(onTheSpot.mid(std::max<qsizetype>(at - 3, 0), 8).join(u'\n')));
            QCOMPARE(story, onTheSpot);
        }
    }
}

// Stopped while workers are inside large files, the workers read no further than the piece
// each was reading.
void tst_searchrun::stopLeavesNoWorkerReading()
{
    const int workers = 4;
    Scenario s(workers);
    // Sparse files a gigabyte long, read by the Binary method: minutes of reading.
    for (int i = 0; i < workers + 2; ++i) {
        const QString name = u"huge%1.bin"_s.arg(i);
        QFile file(s.path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\x1A");
        QVERIFY(file.resize(qint64(1) << 30));
        s.add(name);
    }
    s.sink.atYield = [&s](int yield) {
        if (yield != 20)
            return;
        s.watch.marked = true;
        s.sink.searching = false;
    };
    const QStringList story = s.run();
    QVERIFY(story.contains(u"done: 0 of 6"_s));
    QVERIFY2(s.watch.readsAfterMark <= workers,
             qPrintable(u"%1 reads after the Stop"_s.arg(s.watch.readsAfterMark.load())));
}

// A long file is read by every worker at once, each a part.
void tst_searchrun::longFileReadInParts()
{
    Scenario s(4);
    s.writeLong(u"long.txt"_s, 20 << 20, { { (20 << 20) - 6, "needle" } });
    s.add(u"long.txt"_s);
    QVERIFY(s.run().contains(u"found <dir>/long.txt"_s));
    QVERIFY2(s.watch.opens(s.path(u"long.txt"_s)) >= 5,
             qPrintable(u"opened %1 times"_s.arg(s.watch.opens(s.path(u"long.txt"_s)))));
}

// However few files are left, each goes to a worker of its own: two archives, which no part
// reading shares out, are read at once, not one after the other by one worker.
void tst_searchrun::theLastFilesAreCheckedAtOnce()
{
    Scenario s(4);
    s.add(u"a.txt"_s, "a needle\n");
    s.add(u"b.txt"_s, "b needle\n");
    std::atomic<bool> together { false };
    s.host.fileAccess = [&s, &together] {
        return std::make_unique<HookedFiles>(
            HookedFiles::Hooks { [&s, &together](const QByteArray &path) {
                                    s.watch.opened(path);
                                    // The first file is held open until the second is opened beside
                                    // it.
                                    if (path.endsWith("/a.txt") && !together)
                                        together = s.watch.waitUntilOpened(s.path(u"b.txt"_s));
                                },
                                 {} });
    };
    const QStringList story = s.run();
    QVERIFY2(together, "the second file waited for the worker of the first");
    QVERIFY(story.contains(u"found <dir>/a.txt"_s));
    QVERIFY(story.contains(u"found <dir>/b.txt"_s));
}

void tst_searchrun::longFileCutShortWhileRead_data()
{
    QTest::addColumn<qint64>("needleAt");
    QTest::addColumn<bool>("found");
    QTest::newRow("the keyword before the cut") << qint64(2 << 20) << true;
    QTest::newRow("the keyword after it") << qint64(18 << 20) << false;
}

// Another program cuts a long binary file while its Binary read is under way (once a read
// reaches 16 MiB, to 6 MiB): with workers or without, the run ends with the same answer, and
// tells no piece of what could not be read. Two workers read the file's parts: the text check
// stops at the mark at the start, and only the Binary read comes to the cut.
void tst_searchrun::longFileCutShortWhileRead()
{
    QFETCH(qint64, needleAt);
    QFETCH(bool, found);
    for (const int workers : { 0, 2 }) {
        Scenario s(workers);
        s.writeLong(u"cut.bin"_s, 20 << 20, { { 0, "\x1A" }, { needleAt, "needle" } });
        s.add(u"cut.bin"_s);
        s.watch.cutWhenRead(s.path(u"cut.bin"_s), 16 << 20, 6 << 20);
        // No event of the window's between: only the read itself can see the change.
        s.sink.eventsAtPauses = false;
        const QStringList story = s.run();
        QVERIFY(s.watch.cut());
        QCOMPARE(story.contains(u"found <dir>/cut.bin"_s), found);
        QVERIFY(story.contains(u"done: 1 of 1"_s));
        for (const QString &line : story)
            if (line.startsWith(u"piece "_s))
                QVERIFY2(line.section(u' ', 1, 1).toLongLong() <= (16 << 20) + 8192,
                         qPrintable(line));
    }
}

// A small file checked, then a long one read in parts: the run tells the small file's answer
// and shows the long one's pieces while the workers read it, not once they are done.
void tst_searchrun::finishedFileLeftWhileALongOneIsRead()
{
    Scenario s(2);
    constexpr qint64 kLength = qint64(1) << 30;
    s.add(u"small.txt"_s, "a needle\n");
    s.writeLong(u"long.bin"_s, kLength, { { 0, "\x1A" } });
    s.add(u"long.bin"_s);
    s.add(u"after.txt"_s, "needle");
    s.watch.markWhenRead(s.path(u"long.bin"_s), kLength / 4 * 3);
    std::optional<QStringList> whenMostlyRead;
    const auto look = [&] {
        if (whenMostlyRead || !s.watch.reached)
            return;
        whenMostlyRead = s.sink.story;
        s.sink.searching = false;
    };
    s.sink.atYield = [&](int) { look(); };
    s.sink.atIdle = look;
    s.run();
    QVERIFY(whenMostlyRead);
    QVERIFY(whenMostlyRead->contains(u"found "_s % s.path(u"small.txt"_s)));
    QVERIFY(!whenMostlyRead->filter(u"piece "_s).isEmpty());
}

// A long file replaced while its pieces are shown is read again from there, in parts by every
// worker, not by the run's thread alone.
void tst_searchrun::fileChangedDuringAReadInPartsIsReadAgainInParts()
{
    Scenario s(4);
    constexpr qint64 kLength = qint64(64) << 20;
    s.writeLong(u"long.bin"_s, kLength, { { 0, "\x1A" } });
    s.writeLong(u"other"_s, kLength, { { 0, "\x1A" }, { kLength - 6, "needle" } });
    s.add(u"long.bin"_s);
    s.sink.atYield = [&s](int yield) {
        if (yield == 100)
            QCOMPARE(::rename(QFile::encodeName(s.path(u"other"_s)).constData(),
                              QFile::encodeName(s.path(u"long.bin"_s)).constData()),
                     0);
        // The reading of the file as it was is let go by then.
        if (yield == 101)
            s.watch.marked = true;
    };
    const QStringList story = s.run();
    QVERIFY(story.contains(u"found <dir>/long.bin"_s));
    QVERIFY2(s.watch.opensAfterMark >= 4,
             qPrintable(u"opened %1 times"_s.arg(s.watch.opensAfterMark.load())));
}

void tst_searchrun::randomEditsDuringARun_data()
{
    QTest::addColumn<unsigned>("seed");
    for (unsigned seed = 1; seed <= 8; ++seed)
        QTest::newRow(qPrintable(u"seed %1"_s.arg(seed))) << seed;
}

// The user skips, removes, clears and adds during a run, at random: each file is a result
// once, and every file listed all along is found, as a run on the final list finds it, unless
// the user skipped it.
void tst_searchrun::randomEditsDuringARun()
{
    QFETCH(unsigned, seed);
    for (const int workers : { 0, 3 }) {
        Scenario s(workers);
        QStringList names;
        for (int i = 0; i < 120; ++i) {
            names.append(u"f%1"_s.arg(i, 3, 10, QChar(u'0')));
            s.add(names.last(), i % 10 == 0 ? binary(30000, "needle") : QByteArray("needle"));
        }
        QSet<QString> leftAtSomeTime;
        std::mt19937 random(seed);
        s.sink.atYield = [&](int) {
            const int count = gFiles.count();
            switch (random() % 16) {
            case 0:
                s.sink.skip = true;
                break;
            case 1:
            case 2:
                if (count > 0) {
                    const int slot = 1 + int(random() % unsigned(count));
                    leftAtSomeTime.insert(QFile::decodeName(gFiles[slot].Name));
                    gFiles.remove(slot);
                }
                break;
            case 3:
                for (int slot = 1; slot <= count; ++slot)
                    leftAtSomeTime.insert(QFile::decodeName(gFiles[slot].Name));
                gFiles.reset();
                for (const QString &name : std::as_const(names))
                    if (random() % 2)
                        s.add(name);
                break;
            default:
                break;
            }
        };
        const QStringList story = s.run();
        QStringList found = story.filter(QRegularExpression(u"^found "_s));
        QCOMPARE(QSet<QString>(found.begin(), found.end()).size(), found.size());
        QSet<QString> skipped;
        for (const QByteArray &path : std::as_const(s.sink.skipped))
            skipped.insert(QFile::decodeName(path).section(u'/', -1));

        // The final list, searched by a run of its own.
        s.sink.story.clear();
        s.sink.atYield = nullptr;
        const QStringList again = s.run();
        for (const QString &name : std::as_const(names)) {
            if (leftAtSomeTime.contains(name) || skipped.contains(name))
                continue;
            const QString line = u"found <dir>/"_s + name;
            QVERIFY2(again.contains(line), qPrintable(name));
            QVERIFY2(story.contains(line),
                     qPrintable(u"%1 never found with %2 workers"_s.arg(name).arg(workers)));
        }
    }
}

QTEST_APPLESS_MAIN(tst_searchrun)
#include "tst_searchrun.moc"

// SPDX-License-Identifier: MIT
#include "core/lists/FileList.h"
#include "platform/FileAccess.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <random>
#include <thread>

using namespace Qt::StringLiterals;
using codeMain::ByteTotal;
using codeMain::FileList;

namespace {

// Compares FileList with plain Qt lists that hold what it should contain, through adds, removes,
// resets, snapshots and byte totals. Slots count from 1 while the expected lists count from 0,
// hence the shifts by one throughout. The two pathsOf overloads turn a list or a snapshot into
// paths for comparison. A snapshot must go on giving what it held when taken, whatever is done to
// the list later, and the tests with threads and ByteTotal rest on that.
QList<QByteArray> pathsOf(const FileList &list)
{
    QList<QByteArray> paths;
    for (int slot = 1; slot <= list.count(); ++slot)
        paths.append(list.fullPath(slot));
    return paths;
}

// One buffer serves all slots, so a path left over from the slot before must be replaced in full.
QList<QByteArray> pathsOf(const FileList::Snapshot &snapshot)
{
    QList<QByteArray> paths;
    QByteArray path;
    for (int slot = 1; slot <= snapshot.count(); ++slot) {
        snapshot.fullPathInto(slot, path);
        paths.append(path);
    }
    return paths;
}

// Each entry is an access of its own, so that threads need not share one.
std::vector<std::unique_ptr<host::FileAccess>> accesses(int count)
{
    std::vector<std::unique_ptr<host::FileAccess>> files;
    for (int i = 0; i < count; ++i)
        files.push_back(host::localFiles());
    return files;
}

// Files of the sizes given in dir, named f0, f1, ...
QList<QByteArray> makeFiles(const QTemporaryDir &dir, const QList<int> &sizes)
{
    QList<QByteArray> names;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const QByteArray name = QByteArray("f") + QByteArray::number(i);
        QFile file(dir.filePath(QString::fromLatin1(name)));
        // resize gives the file its length without writing content, which is enough for a byte
        // total. A failure returns an empty list, so callers compare the number of names before
        // they go on.
        if (!file.open(QIODevice::WriteOnly) || !file.resize(sizes[i]))
            return {};
        names.append(name);
    }
    return names;
}

} // namespace

// The search list's storage: what goes in comes out, in order, through removes, snapshots and
// the byte total.
class tst_filelist : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so the shared list starts
    // empty every time.
    void init() { mList.reset(); }

    void bytesRoundTrip_data();
    void bytesRoundTrip();
    void orderAfterRemoves_data();
    void orderAfterRemoves();
    void duplicatesByFullPath();
    void snapshotKeepsWhatItSaw();
    void snapshotReadWhileListChanges();
    void totalOfManyFilesOnThreads();
    void totalMeasuredAside();

private:
    FileList mList;
};

void tst_filelist::bytesRoundTrip_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("name");

    QTest::newRow("plain") << QByteArray("/home/u/") << QByteArray("a.txt");
    QTest::newRow("not UTF-8") << QByteArray("/d\xff\xfe/") << QByteArray("caf\xe9\x80.txt");
    QTest::newRow("a name of one byte") << QByteArray("/") << QByteArray("x");
    QTest::newRow("names of every length of a word")
        << QByteArray("/w/") << QByteArray("abcdefg"); // 7 bytes: not a whole number of words
    // 307200 bytes in a single name.
    QTest::newRow("a name longer than a block")
        << QByteArray("/long/") << QByteArray(300 * 1024, 'n');
    QTest::newRow("an empty name") << QByteArray("/e/") << QByteArray();
}

void tst_filelist::bytesRoundTrip()
{
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, name);
    // Among others, before and after, so that neighbours cannot lend it their bytes.
    mList.append({ "/before/", "b" });
    mList.append({ folder, name });
    mList.append({ "/after/", "c" });

    QCOMPARE(mList.count(), 3);
    QCOMPARE(mList[2].Path, folder);
    QCOMPARE(mList[2].Name, name);
    QCOMPARE(mList.fullPath(2), folder + name);
    // The buffer starts with text longer than a path such as /home/u/a.txt, so any leftover tail
    // would show in the comparison.
    QByteArray into("something longer than some paths, used again");
    mList.fullPathInto(2, into);
    QCOMPARE(into, folder + name);
    QCOMPARE(mList.snapshot().fullPath(2), folder + name);
    QVERIFY(mList.contains(folder + name));
    QCOMPARE(mList.fullPath(1), QByteArray("/before/b"));
    QCOMPARE(mList.fullPath(3), QByteArray("/after/c"));
    // Slot 0 is the placeholder.
    QVERIFY(mList[0].Path.isEmpty() && mList[0].Name.isEmpty());
}

void tst_filelist::orderAfterRemoves_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("removes");
    QTest::addColumn<int>("nameLength");
    QTest::addColumn<int>("folders");

    QTest::newRow("a few") << 5 << 3 << 4 << 7;
    QTest::newRow("across many pieces of the order") << 20000 << 6000 << 8 << 7;
    // Removed entries then take more room than the listed ones: the storage is packed again.
    QTest::newRow("packed again on the way") << 3000 << 2500 << 4000 << 7;
    // The index of one folder's names loses none as half of them go.
    QTest::newRow("half of one folder") << 3000 << 1500 << 6 << 1;
}

void tst_filelist::orderAfterRemoves()
{
    QFETCH(int, files);
    QFETCH(int, removes);
    QFETCH(int, nameLength);
    QFETCH(int, folders);

    QList<QByteArray> expected;
    for (int i = 0; i < files; ++i) {
        // With 7 folders, file 9 goes to /d2/. Names are padded numbers, so no two full paths are
        // the same.
        const QByteArray folder = QByteArray("/d") + QByteArray::number(i % folders) + '/';
        const QByteArray name = QByteArray::number(i).rightJustified(nameLength, '0');
        QVERIFY(mList.add(folder, name));
        expected.append(folder + name);
    }
    // Seeded with the row's file count, so a failing row removes the same slots when it is run
    // again.
    std::mt19937 random(files);
    const std::uint64_t generation = mList.generation();
    QList<QByteArray> removed;
    for (int i = 0; i < removes; ++i) {
        // The remainder is 0 to size - 1, so the slot is 1 to size. The same entry leaves the
        // expected list at slot - 1, which keeps the two in step.
        const int slot = 1 + int(random() % std::uint32_t(expected.size()));
        mList.remove(slot);
        removed.append(expected.takeAt(slot - 1));
    }
    QVERIFY(mList.generation() != generation);
    QCOMPARE(pathsOf(mList), expected);
    // What is left is found as listed, in its slot, and what went is not.
    for (qsizetype at = 0; at < expected.size(); ++at) {
        QVERIFY2(mList.contains(expected[at]), expected[at].constData());
        QCOMPARE(mList.slotOf(expected[at]), int(at + 1));
    }
    for (const QByteArray &gone : std::as_const(removed)) {
        QVERIFY2(!mList.contains(gone), gone.constData());
        // Slot 0 is the answer for a path that is not listed.
        QCOMPARE(mList.slotOf(gone), 0);
    }
    // Splits after the last slash: /d3/0010 becomes /d3/ and 0010. Adding a listed path again must
    // be refused and leave the count alone.
    const qsizetype cut = expected.front().lastIndexOf('/') + 1;
    QVERIFY(!mList.add(expected.front().left(cut), expected.front().mid(cut)));
    QCOMPARE(mList.count(), int(expected.size()));
    // Out of range removes nothing.
    mList.remove(0);
    mList.remove(mList.count() + 1);
    QCOMPARE(pathsOf(mList), expected);
}

void tst_filelist::duplicatesByFullPath()
{
    QVERIFY(mList.add("/a/", "README"));
    QVERIFY(!mList.add("/a/", "README"));
    // Names are compared as this file system compares them: exactly.
    QVERIFY(mList.add("/a/", "readme"));
    QVERIFY(mList.add("/A/", "README"));
    // The same full path split otherwise is the same file.
    QVERIFY(!mList.add("/", "a/README"));
    QVERIFY(mList.contains(QByteArray("/a/README")));
    // The beginning of a listed path is not a match.
    QVERIFY(!mList.contains(QByteArray("/a/READ")));
    QCOMPARE(mList.count(), 3);

    mList.remove(1);
    QVERIFY(!mList.contains(QByteArray("/a/README")));
    // Once removed, a path may be added again, and it goes to the end instead of its old place.
    QVERIFY(mList.add("/a/", "README"));
    QCOMPARE(pathsOf(mList), (QList<QByteArray> { "/a/readme", "/A/README", "/a/README" }));
    mList.reset();
    QCOMPARE(mList.count(), 0);
    QVERIFY(!mList.contains(QByteArray("/a/readme")));
}

void tst_filelist::snapshotKeepsWhatItSaw()
{
    for (int i = 0; i < 10000; ++i)
        mList.append({ "/s/", QByteArray::number(i) });
    const FileList::Snapshot before = mList.snapshot();
    const QList<QByteArray> seen = pathsOf(mList);

    mList.remove(1);
    // The first remove moved everything up by one, so slot 5000 now holds the name 5000, and the
    // entries 0 and 5000 are gone.
    mList.remove(5000);
    mList.append({ "/t/", "new" });
    const FileList::Snapshot between = mList.snapshot();
    const QList<QByteArray> seenBetween = pathsOf(mList);
    mList.remove(mList.count());
    // With the list emptied and filled anew, the snapshots alone keep the old entries readable.
    mList.reset();
    mList.append({ "/u/", "other" });

    QCOMPARE(pathsOf(before), seen);
    QCOMPARE(pathsOf(between), seenBetween);
    QCOMPARE(pathsOf(mList), QList<QByteArray> { "/u/other" });
    QCOMPARE(FileList::Snapshot().count(), 0);
}

// Readers on threads of their own while the list is edited: what each read must stay what its
// snapshot held. Under ThreadSanitizer this also shows that nothing they read is written.
void tst_filelist::snapshotReadWhileListChanges()
{
    for (int i = 0; i < 20000; ++i)
        mList.append(
            { QByteArray("/r") + QByteArray::number(i % 13) + '/', QByteArray::number(i) });
    const FileList::Snapshot snapshot = mList.snapshot();
    const QList<QByteArray> expected = pathsOf(mList);

    // Readers only count mismatches; the comparison is made once, on the test's own thread.
    std::atomic<int> wrong = 0;
    {
        // The threads join when this vector is destroyed at the end of the block, so wrong is read
        // after the last of them has finished, and snapshot and expected outlive them.
        std::vector<std::jthread> readers;
        for (int reader = 0; reader < 4; ++reader) {
            readers.emplace_back([&] {
                // Each reader needs a buffer of its own, as fullPathInto writes to it.
                QByteArray path;
                for (int round = 0; round < 3; ++round)
                    for (int slot = 1; slot <= snapshot.count(); ++slot) {
                        snapshot.fullPathInto(slot, path);
                        if (path != expected[slot - 1])
                            ++wrong;
                    }
            });
        }
        for (int i = 0; i < 3000; ++i) {
            mList.append({ "/w/", QByteArray::number(i) });
            // An entry was just appended, so the count is never 0 here. The factor spreads the
            // removes over the list, and 2999 * 7919 still fits an int.
            mList.remove(1 + (i * 7919) % mList.count());
            // Further snapshots in between make later edits meet storage that is shared once more.
            if (i % 500 == 0)
                (void)mList.snapshot();
        }
        // Done while readers may still be running, so their snapshot must hold its data without
        // the list.
        mList.reset();
    }
    QCOMPARE(wrong.load(), 0);
}

void tst_filelist::totalOfManyFilesOnThreads()
{
    QTemporaryDir dir;
    QList<int> sizes;
    std::int64_t expected = 0;
    for (int i = 0; i < 5000; ++i) {
        // Sizes run from 0 to 9, so ten files make 45 bytes and all 5000 make 22500.
        sizes.append(i % 10);
        expected += i % 10;
    }
    const QList<QByteArray> names = makeFiles(dir, sizes);
    QCOMPARE(names.size(), sizes.size());
    // The slash belongs to the folder, since a full path is folder and name simply joined.
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    for (const QByteArray &name : names)
        mList.append({ folder, name });
    mList.append({ folder, "missing" }); // counts nothing

    QCOMPARE(mList.totalBytes(*host::localFiles()), expected);
    // Four accesses must give the same sum as one, so no file is counted twice or left out.
    QCOMPARE(mList.totalBytes(accesses(4)), expected);
}

void tst_filelist::totalMeasuredAside()
{
    QTemporaryDir dir;
    const QList<QByteArray> names = makeFiles(dir, { 3, 5, 0, 1000 });
    QCOMPARE(names.size(), 4);
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    for (const QByteArray &name : names)
        mList.append({ folder, name });

    ByteTotal total;
    // Before any start there is nothing to take.
    QVERIFY(!total.take());
    total.start(mList.snapshot(), accesses(2));
    // The list may change meanwhile: the total is that of the snapshot.
    mList.reset();
    std::optional<std::int64_t> measured;
    // The wait is bounded at 1000 tries with a pause of at least a millisecond each, so a
    // measuring that never finishes fails the test instead of hanging it.
    for (int tries = 0; tries < 1000 && !measured; ++tries) {
        measured = total.take();
        if (!measured)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // 3 + 5 + 0 + 1000; an empty result after the last try fails here as well.
    QCOMPARE(measured, std::optional<std::int64_t>(1008));
    QVERIFY(!total.take()); // taken once

    // A measuring stopped gives nothing; an empty list gives 0 at once.
    total.start(FileList().snapshot(), accesses(1));
    QCOMPARE(total.take(), std::optional<std::int64_t>(0));
    // The list was reset above, so it needs an entry for the stopped measuring to have something
    // to measure.
    mList.append({ folder, names[0] });
    total.start(mList.snapshot(), accesses(1));
    total.stop();
    // Holds whether or not the one file was already measured when stop came.
    QVERIFY(!total.take());
}

QTEST_APPLESS_MAIN(tst_filelist)
#include "tst_filelist.moc"

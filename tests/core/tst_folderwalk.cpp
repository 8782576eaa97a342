// SPDX-License-Identifier: MIT
#include "core/lists/FolderWalk.h"
#include "tests/support/FileTree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <vector>

using namespace Qt::StringLiterals;
using core::FolderWalk;

namespace {

// The files of a walk below root, relative to it.
struct Walked
{
    // Paths as raw bytes, in the order the walk reported them. Tests compare the whole list, so a
    // changed order fails just as a lost file does.
    QList<QByteArray> files;
    // How often the walk asked whether to go on. It is the value held against stopAt, so it has to
    // start at 0.
    int asked = 0;
};

// Runs one whole walk and gathers its answers. The count rises before it is compared, so stopAt 1
// stops at the first question, while the default 0 equals no count and lets the walk run to its
// end. The filter is passed on as a bare pointer and must outlive the call.
Walked walkBelow(const QByteArray &root, int stopAt = 0, const core::WalkFilter *filter = nullptr)
{
    Walked walked;
    FolderWalk walk(
        [&](const QByteArray &folder, const QByteArray &name) {
            // The folder arrives with its closing slash, so folder + name is the full path.
            // Cutting root.size() + 1 bytes drops the root and that slash: with root "/tmp/t",
            // "/tmp/t/a/z" loses 7 bytes and becomes "a/z".
            walked.files.append(QByteArray(folder + name).mid(root.size() + 1));
        },
        [&] { return ++walked.asked == stopAt ? FolderWalk::Next::Stop : FolderWalk::Next::On; },
        filter);
    walk.walk(root);
    return walked;
}

} // namespace

// The walk below a folder: which files, in which order, and where it ends.
class tst_folderwalk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void order_data();
    void order();
    void stopKeepsWhatWasFound();
    void askedBetweenBatches();
    void unreadableFoldersCounted();
    void linksThatLeadNowherePassedOver_data();
    void linksThatLeadNowherePassedOver();
    void pathsTooLongCountedWithTheirReason();
    void filterDecidesFoldersAndFiles();
    void manyFoldersInOrderAndStoppable();
};

void tst_folderwalk::order_data()
{
    // In a tree a closing slash marks a folder and " -> " a link to the target after it; the other
    // entries are files.
    QTest::addColumn<QList<QByteArray>>("tree");
    QTest::addColumn<QList<QByteArray>>("expected");

    // The tree is listed out of order on purpose, so the expected order cannot come from the order
    // of creation. The files of a folder come before anything below it: a/z precedes a/deep/y,
    // though "deep" sorts before "z".
    QTest::newRow("own files first, then subfolders depth first, by name")
        << QList<QByteArray> { "b/", "b/x", "a/", "a/deep/", "a/deep/y", "a/z", "B.txt", "a.txt" }
        << QList<QByteArray> { "a.txt", "B.txt", "a/z", "a/deep/y", "b/x" };
    QTest::newRow("hidden files and folders") << QList<QByteArray> { ".h/", ".h/in", ".f", "g" }
                                              << QList<QByteArray> { ".f", "g", ".h/in" };
    // "sub/up" leads back to the root and "self" to its own folder; following either would go
    // round without end. "to-f" is given under its own name, so one file can appear under two
    // paths.
    QTest::newRow("a link loop is not followed, a link to a file is a file")
        << QList<QByteArray> { "sub/", "sub/up -> ..", "sub/f", "to-f -> sub/f", "self -> ." }
        << QList<QByteArray> { "to-f", "sub/f" };
    // "A" and "a" tie once case is ignored, and their bytes 0x41 and 0x61 then decide. "z" comes
    // before "Z_" because it is the shorter of two names that begin alike.
    QTest::newRow("letter case ignored, then the bytes; letters beyond ASCII by their text")
        << QList<QByteArray> { "b", "A", "a", "\xc3\x89", "e", "Z_", "z", "\xc3\xa9" }
        << QList<QByteArray> { "A", "a", "b", "e", "z", "Z_", "\xc3\x89", "\xc3\xa9" };
    // The order fits comparing lower case: '_' (0x5F) sorts before 'a' (0x61), so "file_" precedes
    // "fileA". Compared in upper case, 'A' (0x41) would put "fileA" first.
    QTest::newRow("names that begin alike")
        << QList<QByteArray> { "fileB", "filea", "fileA", "file", "file_", "file.txt", "FILE" }
        << QList<QByteArray> { "FILE", "file", "file.txt", "file_", "fileA", "filea", "fileB" };
    // Decoding such a name to text and encoding it again would alter its bytes, and the path would
    // no longer name the file.
    QTest::newRow("names that are not UTF-8 keep their bytes")
        << QList<QByteArray> { "\xff\xfe/", "\xff\xfe/\xe9t\xe9" }
        << QList<QByteArray> { "\xff\xfe/\xe9t\xe9" };
    QTest::newRow("an empty folder") << QList<QByteArray> {} << QList<QByteArray> {};
}

void tst_folderwalk::order()
{
    QFETCH(QList<QByteArray>, tree);
    QFETCH(QList<QByteArray>, expected);
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    const Tree made(root, tree);
    QVERIFY(made.ok());
    QCOMPARE(walkBelow(root).files, expected);
}

void tst_folderwalk::stopKeepsWhatWasFound()
{
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    const Tree made(root, { "a", "sub/", "sub/b", "sub/more/", "sub/more/c" });
    QVERIFY(made.ok());
    // Asked first after the top folder's files, then after sub's.
    const Walked walked = walkBelow(root, 2);
    // "sub/more/c" is absent because the stop fell before that folder's turn; the files given up
    // to then stay.
    QCOMPARE(walked.files, (QList<QByteArray> { "a", "sub/b" }));
    QCOMPARE(walked.asked, 2);
}

void tst_folderwalk::askedBetweenBatches()
{
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    QList<QByteArray> many;
    // Five files more than one batch, so the folder takes a full batch and a short one.
    for (int i = 0; i < FolderWalk::kBatch + 5; ++i)
        many.append("f" + QByteArray::number(i));
    const Tree made(root, many);
    QVERIFY(made.ok());
    // A large folder is no long silence: asked after the first batch, and the stop holds there.
    const Walked walked = walkBelow(root, 1);
    QCOMPARE(walked.files.size(), FolderWalk::kBatch);
    // Without a stop there are two questions: one after the first kBatch files, one after the
    // remaining 5.
    QCOMPARE(walkBelow(root).asked, 2);
}

void tst_folderwalk::unreadableFoldersCounted()
{
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    const Tree made(root, { "open/", "open/a", "shut/", "shut/b", "shut2/", "z" });
    QVERIFY(made.ok());
    // The root itself has to stay open to other users, or the walk could fail there and not at the
    // folders under test.
    QCOMPARE(::chmod(root.constData(), 0755), 0);
    QCOMPARE(::chmod(QByteArray(root + "/shut").constData(), 0), 0);
    QCOMPARE(::chmod(QByteArray(root + "/shut2").constData(), 0300), 0); // enterable, not listable

    QList<QByteArray> files;
    int unreadable = -1;
    std::map<host::FileProblem, int> reasons;
    {
        // Mode bits do not hold back the superuser, so the walk runs within this guard's scope.
        // The walk ends with the scope too, which is why its counts are copied out before the
        // checks.
        AsNobody nobody;
        QVERIFY(nobody.ok());
        FolderWalk walk(
            [&](const QByteArray &folder, const QByteArray &name) { files.append(folder + name); },
            [] { return FolderWalk::Next::On; });
        walk.walk(root);
        // A second walk with the same object adds to its counts: "shut" and "shut2" from the first
        // and "missing" from this one make 3.
        walk.walk(root + "/missing");
        unreadable = walk.unreadable();
        reasons = walk.unreadableFor();
    }
    QCOMPARE(files, (QList<QByteArray> { root + "/z", root + "/open/a" }));
    QCOMPARE(unreadable, 3);
    const std::map<host::FileProblem, int> expected { { host::FileProblem::NotFound, 1 },
                                                      { host::FileProblem::PermissionDenied, 2 } };
    QCOMPARE(reasons, expected);
}

void tst_folderwalk::linksThatLeadNowherePassedOver_data()
{
    QTest::addColumn<QList<QByteArray>>("tree");
    QTest::addColumn<QList<QByteArray>>("expected");
    QTest::addColumn<int>("broken");

    QTest::newRow("a link to nothing")
        << QList<QByteArray> { "gone -> nowhere", "f" } << QList<QByteArray> { "f" } << 1;
    QTest::newRow("a link to itself")
        << QList<QByteArray> { "self -> self" } << QList<QByteArray> {} << 1;
    // Each of the three links is counted, including "sub/c", which is no part of the loop but ends
    // in it.
    QTest::newRow("two links round a loop, and one into it")
        << QList<QByteArray> { "a -> b", "b -> a", "sub/", "sub/c -> ../a" } << QList<QByteArray> {}
        << 3;
    // The target's path goes on below "f", which is a file, so it cannot be resolved although "f"
    // exists.
    QTest::newRow("a link through a file")
        << QList<QByteArray> { "f", "in -> f/x" } << QList<QByteArray> { "f" } << 1;
    // "up" leads to a folder, so it is neither given as a file nor counted as broken.
    QTest::newRow("links that lead somewhere are not counted")
        << QList<QByteArray> { "f", "to-f -> f", "up -> ." } << QList<QByteArray> { "f", "to-f" }
        << 0;
}

void tst_folderwalk::linksThatLeadNowherePassedOver()
{
    QFETCH(QList<QByteArray>, tree);
    QFETCH(QList<QByteArray>, expected);
    QFETCH(int, broken);
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    const Tree made(root, tree);
    QVERIFY(made.ok());
    QList<QByteArray> files;
    FolderWalk walk(
        [&](const QByteArray &folder, const QByteArray &name) {
            files.append(QByteArray(folder + name).mid(root.size() + 1));
        },
        [] { return FolderWalk::Next::On; });
    walk.walk(root);
    QCOMPARE(files, expected);
    QCOMPARE(walk.brokenLinks(), broken);
    // Broken links have a count of their own and must not show up among the unreadable folders.
    QCOMPARE(walk.unreadable(), 0);
}

// A tree deeper than a path can name: made and removed folder by folder through handles.
void tst_folderwalk::pathsTooLongCountedWithTheirReason()
{
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    // With its slash each level adds 201 bytes to the path: 20 levels take 4020 bytes, 21 take
    // 4221.
    const QByteArray name(200, 'd');
    // folders[0] is the root and folders[d] the handle of the folder at depth d. Working relative
    // to a handle keeps each call's path short, however deep the tree grows.
    std::vector<int> folders { ::open(root.constData(), O_RDONLY | O_DIRECTORY) };
    // Below the 20th folder the path passes the longest the system takes.
    constexpr int kDepth = 22;
    for (int depth = 0; depth < kDepth; ++depth) {
        QCOMPARE(::mkdirat(folders.back(), name.constData(), 0755), 0);
        folders.push_back(::openat(folders.back(), name.constData(), O_RDONLY | O_DIRECTORY));
        QVERIFY(folders.back() >= 0);
        const int file = ::openat(folders.back(), "f", O_WRONLY | O_CREAT, 0644);
        QVERIFY(file >= 0);
        ::close(file);
    }
    QList<QByteArray> files;
    FolderWalk walk(
        [&](const QByteArray &folder, const QByteArray &name) { files.append(folder + name); },
        [] { return FolderWalk::Next::On; });
    walk.walk(root);
    // From the deepest folder up, as a folder must be empty to be removed, and each goes through
    // its parent's handle. This comes before the checks below because a failing check returns from
    // the function at once.
    for (int depth = kDepth; depth > 0; --depth) {
        ::unlinkat(folders[std::size_t(depth)], "f", 0);
        ::close(folders[std::size_t(depth)]);
        ::unlinkat(folders[std::size_t(depth) - 1], name.constData(), AT_REMOVEDIR);
    }
    ::close(folders.front());

    for (const QByteArray &file : std::as_const(files))
        QVERIFY(file.size() <= host::kLongestPath);
    // One file for each level whose path still fits, the division dropping the part level. Were
    // the limit 4095 and the root 26 bytes long, 4069 / 201 would give 20.
    QCOMPARE(files.size(), (host::kLongestPath - root.size()) / (name.size() + 1));
    // Only the first folder past the limit is counted: the walk cannot enter it, so it does not
    // meet those below.
    QCOMPARE(walk.unreadable(), 1);
    const std::map<host::FileProblem, int> expected { { host::FileProblem::NameTooLong, 1 } };
    QCOMPARE(walk.unreadableFor(), expected);
}

void tst_folderwalk::filterDecidesFoldersAndFiles()
{
    // Leaves out folders named "skip" and files whose names end in ".o", wherever they are.
    class NoObjects : public core::WalkFilter
    {
    public:
        bool takesFolder(const QByteArray &, QByteArrayView name) const override
        {
            return name != "skip";
        }
        bool takesFile(const QByteArray &, QByteArrayView name) const override
        {
            return !name.endsWith(".o");
        }
    };
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    const Tree made(root,
                    { "a.c", "a.o", "skip/", "skip/b.c", "sub/", "sub/c.o", "sub/c.c", "sub/skip/",
                      "sub/skip/d.c" });
    QVERIFY(made.ok());
    const NoObjects filter;
    // "skip/b.c" has a name the filter takes, yet is missing because its folder is not entered.
    // The copies under "sub" show that the filter is asked at each depth.
    QCOMPARE(walkBelow(root, 0, &filter).files, (QList<QByteArray> { "a.c", "sub/c.c" }));
}

// Folders are read ahead of the walk, several at once: the order stays the walk's, and a stop
// ends it with the readers still busy.
void tst_folderwalk::manyFoldersInOrderAndStoppable()
{
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    QList<QByteArray> tree;
    QList<QByteArray> expected;
    // Three levels of eight folders, each with its own two files; names sort as their bytes.
    const std::function<void(const QByteArray &, int)> make = [&](const QByteArray &at, int depth) {
        // A folder's files are appended before its subfolders are made, so "expected" grows in the
        // walk's own order. In all there are 1 + 8 + 64 + 512 = 585 folders and 1170 files.
        for (const char *file : { "f1", "f2" }) {
            tree.append(at + file);
            expected.append(at + file);
        }
        if (depth == 3)
            return;
        for (int sub = 0; sub < 8; ++sub) {
            const QByteArray folder = at + 's' + QByteArray::number(sub) + '/';
            tree.append(folder);
            make(folder, depth + 1);
        }
    };
    make(QByteArray(), 0);
    const Tree made(root, tree);
    QVERIFY(made.ok());

    QCOMPARE(walkBelow(root).files, expected);
    // Asked after each folder: stopped at the 100th, it has given the files of 100 folders.
    const Walked stopped = walkBelow(root, 100);
    // An exact beginning of the full list: files that were read ahead of the stop must not be
    // given.
    QCOMPARE(stopped.files, expected.first(200));
}

// Runs the tests without an application object, so nothing here may rely on an event loop.
QTEST_APPLESS_MAIN(tst_folderwalk)
#include "tst_folderwalk.moc"

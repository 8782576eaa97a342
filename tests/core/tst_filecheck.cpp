// SPDX-License-Identifier: MIT
// The file checks against files the system makes hard to read, with no window: what they
// report goes to a recording sink.
#include "common/codeCommon.h"
#include "core/check/FileCheck.h"
#include "platform/FileAccess.h"
#include "tests/support/FaultyFiles.h"
#include "tests/support/RecordingSink.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using core::ReadMethod;

namespace {

// Runs core::FileCheck over real files in a temporary directory, and over files with injected
// faults, and compares what reaches a RecordingSink: matches, messages, progress and yields. A
// text read comes first, and content that starts with an end-of-file mark makes it give way to the
// binary read, which goes in pieces of 8192 bytes. Fixtures are sized around that number, so a
// change of piece size means new offsets. Some tests use the sink's hooks to change the file
// between pieces or to stop a reading that would not end.
QString errorText(const QString &path, const char *code, const char *what)
{
    return path % u"\n\n"_s % QLatin1String(code) % u":\n"_s % QLatin1String(what);
}

// A file the text read refuses: an end-of-file mark at its start, then filler.
QByteArray binary(qint64 size)
{
    // The size must be at least 1, since the mark overwrites the first byte.
    QByteArray bytes(size, 'x');
    bytes[0] = '\x1A';
    return bytes;
}

// Overwrites in place, so the size stays the same as long as offset plus the length of what fits
// inside bytes; the tests count on that for their piece arithmetic.
QByteArray placed(QByteArray bytes, qsizetype offset, const QByteArray &what)
{
    bytes.replace(offset, what.size(), what);
    return bytes;
}

// Owns a temporary directory that is deleted with the object, so it must outlive the reads and
// anything that restores permissions inside it.
class Files
{
public:
    QString path(const QString &name) const { return mDir.path() + u'/' + name; }
    QString write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the fixture");
        return path(name);
    }

private:
    QTemporaryDir mDir;
};

void searchText(const QString &path, ReadMethod method, RecordingSink &sink)
{
    core::FileCheck(host::localFiles()).searchText(QFile::encodeName(path), method, sink);
}

} // namespace

class tst_filecheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answers_data();
    void answers();
    void missingFile_data();
    void missingFile();
    void unreadable_data();
    void unreadable();
    void binaryReadOfAFifoReturns();
    void permissionRefused_data();
    void permissionRefused();
    void fileShrinksDuringRead();
    void fileGrowsDuringRead();
    void beyondTwoGiB_data();
    void beyondTwoGiB();
    void largeReadsKeepThePieces_data();
    void largeReadsKeepThePieces();
    void readFaults_data();
    void readFaults();
};

void tst_filecheck::answers_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("method");
    QTest::addColumn<bool>("found");

    const int ascii = int(ReadMethod::Ascii), binaryMethod = int(ReadMethod::Binary);
    QTest::newRow("a file of one byte, the keyword") << QByteArray("x") << u"x"_s << ascii << true;
    // The length is passed because the literal holds a NUL, at which the one-argument constructor
    // would stop.
    QTest::newRow("text keeps its NULs") << QByteArray("xa\0bx", 5) << u"a b"_s << ascii << false;
    QTest::newRow("the Binary read takes NULs as spaces") << QByteArray("\x1A"
                                                                        "xa\0bx",
                                                                        6)
                                                          << u"a b"_s << binaryMethod << true;
    // The bytes a piece reads again before itself are not matched twice: "ABC" then "ABC" again
    // would hold "CAB".
    QTest::newRow("no match made of the bytes read twice")
        << placed(binary(20000), 8189, "ABC") << u"cab"_s << binaryMethod << false;
    // The mark falls on bytes 8189 to 8191, the last three of the first piece, which the second
    // piece reads again. One match is expected, not two, and the lower-case keyword finds
    // upper-case text.
    QTest::newRow("the bytes read twice still match once")
        << placed(binary(20000), 8189, "ABC") << u"abc"_s << binaryMethod << true;
}

// What a check answers for a few small files.
void tst_filecheck::answers()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, keyword);
    QFETCH(int, method);
    QFETCH(bool, found);

    Files files;
    const QString path = files.write(u"file"_s, content);
    RecordingSink sink(keyword);
    searchText(path, ReadMethod(method), sink);
    QCOMPARE(sink.matches.size(), found ? 1 : 0);
    QVERIFY(sink.messages.isEmpty());
}

void tst_filecheck::missingFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("gone") << u"gone"_s;
    QTest::newRow("under a name that is a file") << u"under a file"_s;
    QTest::newRow("a link to nothing") << u"dangling"_s;
}

void tst_filecheck::missingFile()
{
    QFETCH(QString, kind);

    Files files;
    QString path = files.path(u"gone.txt"_s);
    if (kind == u"under a file"_s) {
        // A path that goes on below a plain file fails with another system error than a missing
        // name does, yet must be reported with the same code 53.
        path = files.write(u"plain"_s, "x") + u"/inside"_s;
    } else if (kind == u"dangling"_s) {
        path = files.path(u"dangling"_s);
        // The link itself exists and only its target does not, so a check that looked at the link
        // alone would take the file for present.
        QVERIFY(QFile::link(files.path(u"nowhere"_s), path));
    }
    RecordingSink sink(u"x"_s);
    searchText(path, ReadMethod::Binary, sink);
    QCOMPARE(sink.messages, QStringList { errorText(path, "53", "File not found.") });
    QVERIFY(sink.matches.isEmpty());
    // The sink must not be left busy when the check ends early.
    QVERIFY(!sink.isBusy);
}

void tst_filecheck::unreadable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("directory") << u"directory"_s;
    QTest::newRow("FIFO") << u"fifo"_s;
    QTest::newRow("device") << u"device"_s;
    QTest::newRow("socket") << u"socket"_s;
}

// Named but not files: each is refused at once, without waiting for a writer or a device.
void tst_filecheck::unreadable()
{
    QFETCH(QString, kind);

    Files files;
    QString path = files.path(kind);
    int socketFd = -1;
    if (kind == u"directory"_s) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == u"fifo"_s) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == u"device"_s) {
        path = u"/dev/null"_s;
    } else {
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // Strictly less leaves room for the closing NUL, which the zeroed address supplies as
        // memcpy copies only the name.
        QVERIFY(size_t(name.size()) < sizeof(address.sun_path));
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        // Binding is what creates the socket's entry in the directory; the socket call alone
        // leaves nothing at the path.
        QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    }
    RecordingSink sink; // an empty keyword matches anything that could be read
    searchText(path, ReadMethod::Binary, sink);
    // Closed before the comparisons, because a failing QCOMPARE returns from the function at once
    // and would leak the descriptor. The entry in the directory stays until the directory goes.
    if (socketFd >= 0)
        ::close(socketFd);

    QCOMPARE(sink.messages, QStringList { errorText(path, "75", "Path/File access error.") });
    QVERIFY(sink.matches.isEmpty());
    // No yield means that no reading in pieces was begun.
    QCOMPARE(sink.yields, 0);
}

// A FIFO put where a file was, between the text read and the binary one: the open must not wait
// for a writer, and the check says why it ends.
void tst_filecheck::binaryReadOfAFifoReturns()
{
    Files files;
    const QString path = files.path(u"fifo"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    RecordingSink sink;
    // searchBinary is called directly, since searchText would already have refused the FIFO in its
    // own first step.
    core::FileCheck(host::localFiles()).searchBinary(QFile::encodeName(path), sink);
    QCOMPARE(sink.yields, 0);
    QCOMPARE(sink.messages, QStringList { errorText(path, "75", "Path/File access error.") });
    QVERIFY(sink.matches.isEmpty());
    // The start of the binary read is recorded even though its open then fails.
    QCOMPARE(sink.binaryStarts, 1);

    host::FileProblem problem = host::FileProblem::None;
    // The same refusal one layer down: the open gives no file and sets the problem, again without
    // waiting for a writer.
    QVERIFY(!host::localFiles()->open(QFile::encodeName(path), problem));
    QCOMPARE(problem, host::FileProblem::AccessError);
}

void tst_filecheck::permissionRefused_data()
{
    QTest::addColumn<bool>("closedDirectory");
    QTest::newRow("file closed to the user") << false;
    QTest::newRow("file in a directory the user may not enter") << true;
}

// Root reads everything, so the check runs in a child process that has given up root.
void tst_filecheck::permissionRefused()
{
    QFETCH(bool, closedDirectory);

    Files files;
    const QString dir = files.path(u"locked"_s);
    QVERIFY(QDir().mkdir(dir));
    const QString path = files.write(u"locked/secret.txt"_s, "secret");
    // The temporary directory is created for its owner alone, so it is opened to others below.
    // Otherwise the child would be refused there, and the mode of the target would not be tested.
    const QByteArray target = QFile::encodeName(closedDirectory ? dir : path);
    ::chmod(QFile::encodeName(files.path(QString())).constData(), 0755);
    QCOMPARE(::chmod(target.constData(), 0), 0);
    // Without the owner's rights back, the locked directory could not be emptied. The guard is
    // declared after files, so it runs before the temporary directory is removed.
    const auto restore = qScopeGuard([&] { ::chmod(target.constData(), 0700); });

    const bool root = ::geteuid() == 0;
    // A user other than root needs no second process: 0 sends this same process into the child's
    // branch.
    const pid_t child = root ? ::fork() : 0;
    QVERIFY(child >= 0);
    if (child == 0) {
        // The group goes first, because once the user is no longer root the group can no longer be
        // changed. Exit code 3 tells this failure apart from a wrong result, which exits with 1.
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        RecordingSink sink;
        searchText(path, ReadMethod::Binary, sink);
        const bool ok = sink.messages == QStringList { errorText(path, "70", "Permission denied.") }
            && sink.matches.isEmpty();
        // In a forked child a QVERIFY would return into the test runner and run the remaining
        // tests twice. So only the unforked case uses it, and the child answers by exit code.
        // _exit also skips destructors, which leaves the fixture for the parent to remove.
        if (!root) {
            QVERIFY(ok);
            return;
        }
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // A child that was killed by a signal has no meaningful exit code, so a normal exit is checked
    // before the code is read.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

void tst_filecheck::fileShrinksDuringRead()
{
    Files files;
    const QString path = files.write(u"file.bin"_s, placed(binary(40000), 39000, "needle"));
    RecordingSink sink(u"needle"_s);
    // The cut comes at the first yield, when reading has begun. A QVERIFY that fails in the lambda
    // leaves only the lambda, but the failure is still recorded.
    sink.atYield = [&](int yield) {
        if (yield == 1)
            QVERIFY(QFile::resize(path, 9000));
    };
    searchText(path, ReadMethod::Binary, sink);
    QVERIFY(sink.matches.isEmpty()); // the needle went with the cut
    // After the cut only 9000 - 8192 = 808 bytes lie past the first piece, less than a piece. So
    // one progress entry is expected, still with the old length, and then one read of the rest.
    QCOMPARE(sink.progress, (QList<RecordingSink::Progress> { { 8192, 40000 } }));
    QCOMPARE(sink.restReads, 1);
    QCOMPARE(sink.binaryEnds, 1);
}

void tst_filecheck::fileGrowsDuringRead()
{
    Files files;
    const QString path = files.write(u"file.bin"_s, binary(20000));
    RecordingSink sink(u"needle"_s);
    sink.atYield = [&](int yield) {
        if (yield == 1) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            // The file is closed when it goes out of scope at the end of this block, which flushes
            // the bytes before the reading goes on.
            file.write(QByteArray(20000, 'y') + "needle");
        }
    };
    searchText(path, ReadMethod::Binary, sink);
    QCOMPARE(sink.matches, QList<QByteArray> { QFile::encodeName(path) });
    QCOMPARE(sink.restReads, 1);
    // 20000 bytes at first, 20000 added and 6 for the keyword: the length must be measured again
    // during the read, or this would still say 20000.
    QCOMPARE(sink.progress.last().length, 40006);
}

void tst_filecheck::beyondTwoGiB_data()
{
    QTest::addColumn<int>("method");
    QTest::newRow("text read") << int(ReadMethod::Ascii);
    QTest::newRow("binary read") << int(ReadMethod::Binary);
}

// A sparse file a little over 2 GiB with the keyword past the 2 GiB mark.
void tst_filecheck::beyondTwoGiB()
{
    QFETCH(int, method);

    Files files;
    const QString path = files.path(u"huge.bin"_s);
    // 2147483648 + 4096 = 2147487744 bytes. The keyword goes 100 bytes before the end, at
    // 2147487644, an offset that does not fit a signed 32-bit number.
    const qint64 size = (qint64(1) << 31) + 4096;
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The mark makes the text read give way to the binary one; without it the text read
        // searches the file itself.
        if (ReadMethod(method) == ReadMethod::Binary)
            file.write("\x1A");
        // Growing the file by resize writes no data, so on a file system with sparse files it
        // takes hardly any disk space, and the gap reads as zeros.
        QVERIFY(file.resize(size));
        QVERIFY(file.seek(size - 100));
        file.write("NEEDLE");
    }
    const auto remove = qScopeGuard([&] { QFile::remove(path); });
    RecordingSink sink(u"needle"_s);
    searchText(path, ReadMethod(method), sink);
    QCOMPARE(sink.matches, QList<QByteArray> { QFile::encodeName(path) });
    if (ReadMethod(method) == ReadMethod::Binary) {
        // Piece after piece, the half-way mark among them, then the rest after the last one.
        QVERIFY(std::any_of(sink.progress.cbegin(), sink.progress.cend(), [](const auto &p) {
            return codeCommon::Percentage(p.position, p.length) == u"50"_s;
        }));
        // The last reported position is at most one piece away from the end, so no stretch of the
        // file was passed over.
        QCOMPARE(sink.progress.last().position + 8192 >= size, true);
        QCOMPARE(sink.restReads, 1);
        QCOMPARE(sink.binaryEnds, 1);
    } else {
        // The text read never yields, even for a file of this size.
        QCOMPARE(sink.yields, 0);
    }
}

void tst_filecheck::largeReadsKeepThePieces_data()
{
    QTest::addColumn<qsizetype>("offset");
    // Bytes 8189 to 8194: three letters of the keyword lie in the first piece and three in the
    // second.
    QTest::newRow("across a piece boundary") << qsizetype(8192 - 3);
    // Two letters end the first megabyte and four begin the next, so a large read has to carry the
    // overlap too.
    QTest::newRow("across a read boundary") << qsizetype(1024 * 1024 - 2);
    // Four letters lie before the page boundary at 1052672 and two after it, in the second
    // megabyte.
    QTest::newRow("across a page past a read boundary") << qsizetype(1024 * 1024 + 4096 - 4);
    // The file is 123 bytes longer than 3 MiB, so bytes 100 to 105 past that mark lie in the short
    // piece at the end.
    QTest::newRow("in the last piece") << qsizetype(3 * 1024 * 1024 + 100);
    QTest::newRow("absent") << qsizetype(-1);
}

// Reads of a megabyte, from page boundaries, give the user the same pieces and the same answer
// as reads of one piece each.
void tst_filecheck::largeReadsKeepThePieces()
{
    QFETCH(qsizetype, offset);

    Files files;
    QByteArray bytes = binary(3 * 1024 * 1024 + 123);
    if (offset >= 0)
        bytes = placed(bytes, offset, "needle");
    const QByteArray path = QFile::encodeName(files.write(u"big.bin"_s, bytes));

    const auto read = [&](std::int64_t readSize) {
        RecordingSink sink(u"needle"_s);
        // Only the size of the reads from disk differs between the two runs; file, keyword and
        // method are the same.
        core::FileCheck(host::localFiles(), { .read = readSize })
            .searchText(path, ReadMethod::Binary, sink);
        return sink;
    };
    const RecordingSink pieces = read(8192);
    const RecordingSink blocks = read(1024 * 1024);
    // The run with small reads is checked against the known answer first, as two runs that are
    // wrong alike would otherwise agree.
    QCOMPARE(pieces.matches.size(), offset >= 0 ? 1 : 0);
    QCOMPARE(blocks.matches, pieces.matches);
    // The sizes must match before the loop, which indexes both lists by the length of one.
    QCOMPARE(blocks.progress.size(), pieces.progress.size());
    for (qsizetype i = 0; i < pieces.progress.size(); ++i)
        QCOMPARE(blocks.progress[i].position, pieces.progress[i].position);
}

void tst_filecheck::readFaults_data()
{
    QTest::addColumn<QByteArray>("content");
    // In the rows, -1 in failFrom or endAt means no such fault and 0 in failingOpen means that no
    // open fails; failure then has no effect.
    QTest::addColumn<int>("failFrom");
    QTest::addColumn<int>("failure");
    QTest::addColumn<int>("endAt");
    QTest::addColumn<int>("failingOpen");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<bool>("match");

    // The keyword near the start: a read that fails later has seen it.
    const QByteArray text = placed(QByteArray(100000, 't'), 50, "needle");
    const QByteArray bin = placed(binary(40000), 50, "needle");
    const int io = int(host::FileProblem::DeviceError);
    const int denied = int(host::FileProblem::PermissionDenied);
    const QString ioError = u"57:\nDevice I/O error."_s;
    QTest::newRow("text read fails at the first byte")
        << text << 0 << io << -1 << 0 << ioError << false;
    // The keyword at byte 50 has been read by then, but a file that could not be read to its end
    // gives the error and no match.
    QTest::newRow("text read fails after the keyword")
        << text << 70000 << io << -1 << 0 << ioError << false;
    QTest::newRow("text read: permission withdrawn")
        << text << 0 << denied << -1 << 0 << u"70:\nPermission denied."_s << false;
    // A piece gets a few bytes, then the disk fails at the next one.
    QTest::newRow("binary read: a short read, then a failure")
        << bin << 20000 << io << -1 << 0 << ioError << false;
    // 8186 is 8192 less the six letters of the keyword: the second piece starts there to read the
    // overlap again, so its read gets nothing at all.
    QTest::newRow("binary read fails at a piece's first byte")
        << bin << 8186 << io << -1 << 0 << ioError << false;
    // Two whole pieces of a 20000-byte file end at 16384, so byte 19000 falls in the rest after
    // them.
    QTest::newRow("binary read fails in the rest")
        << placed(binary(20000), 50, "needle") << 19000 << io << -1 << 0 << ioError << false;
    // Half of the 40000 bytes are missing, but an early end is no error: no message, and the
    // keyword at byte 50 still counts.
    QTest::newRow("a file that ends short of its length")
        << bin << -1 << io << 20000 << 0 << QString() << true;
    // The first open belongs to the text read, so failing the second one hits the binary read
    // alone.
    QTest::newRow("the binary read's own open fails")
        << bin << -1 << io << -1 << 2 << u"75:\nPath/File access error."_s << false;
    QTest::newRow("the binary read's own open is refused")
        << bin << -1 << io << -1 << 2 << u"70:\nPermission denied."_s << false;
}

// Whatever the disk does, the check ends, and a file it could not read is reported rather than
// taken for a match or a miss.
void tst_filecheck::readFaults()
{
    QFETCH(QByteArray, content);
    QFETCH(int, failFrom);
    QFETCH(int, failure);
    QFETCH(int, endAt);
    QFETCH(int, failingOpen);
    QFETCH(QString, message);
    QFETCH(bool, match);

    Files files;
    const QString path = files.write(u"file"_s, content);
    FaultyFiles::Faults faults;
    faults.failFrom = failFrom;
    faults.failure = host::FileProblem(failure);
    faults.endAt = endAt;
    faults.failingOpen = failingOpen;
    // There is no column for the kind of open failure; it follows from the code that starts the
    // expected message, and matters only in rows where an open fails.
    faults.openFailure = message.startsWith(u"70"_s) ? host::FileProblem::PermissionDenied
                                                     : host::FileProblem::AccessError;
    RecordingSink sink(u"needle"_s);
    // A reading that does not end is stopped, so that the test can say so.
    sink.beforePiece = [&](int pass) { return pass < 100 ? core::Go::On : core::Go::Stop; };
    core::FileCheck(std::make_unique<FaultyFiles>(faults))
        .searchText(QFile::encodeName(path), ReadMethod::Binary, sink);

    // Checked first, so that an endless reading is named as such. Even 100000 bytes make only
    // about 13 pieces, far from the limit of 100.
    QVERIFY2(sink.progress.size() < 99, "the reading did not end");
    QCOMPARE(sink.messages,
             message.isEmpty() ? QStringList() : QStringList { path % u"\n\n"_s % message });
    QCOMPARE(sink.matches,
             match ? QList<QByteArray> { QFile::encodeName(path) } : QList<QByteArray>());
}

QTEST_APPLESS_MAIN(tst_filecheck)
#include "tst_filecheck.moc"

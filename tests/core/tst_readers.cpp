// SPDX-License-Identifier: MIT
// The readers of what is inside files: each kind made here (archives with libarchive's writer,
// documents as zips of XML written by hand, a PDF by hand), read through a file on disk.

#include "core/readers/Reader.h"
#include "core/readers/Sniff.h"
#include "tests/support/FaultyFiles.h"
#include "tests/support/InsideFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace Qt::StringLiterals;
using readers::Kind;
using readers::Limits;
using readers::Trouble;
using namespace insidefixtures;

// Needed for QTest columns and QFETCH to carry these types. The macro has to stand at global
// scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(readers::Kind)
Q_DECLARE_METATYPE(readers::Limits)

namespace {

// The whole text of one place, its pieces joined. An empty place is the file's own text, such as
// the body of a document or what a plain .gz holds.
struct Text
{
    QString place;
    QByteArray text;
};

// All that one run of a reader showed, kept after the reader, the file and its folder are gone, so
// that a test can check the text, the troubles and the progress together.
struct Outcome
{
    // What Reader::open answered: false for a plain file, which then gives no pieces and no
    // troubles.
    bool inside = false;
    QList<Text> texts;
    std::vector<Trouble> troubles;
    QString message;
    // Counted in bytes of the file on disk and not of the unpacked text, so a file read to its end
    // gives its own size.
    std::int64_t progress = 0;
    // Set once progress is lower after a piece than after the piece before it, and never cleared.
    bool progressFell = false;
    bool emptyPiece = false;
};

// Reads the bytes as a file through a reader, every piece.
Outcome readBytes(const QByteArray &bytes, const Limits &limits = {},
                  FaultyFiles::Faults faults = {})
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(u"file"_s));
    QFile out(QFile::decodeName(path));
    // qFatal and not QVERIFY: the QTest macros leave with a plain return, which does not fit a
    // function that returns an Outcome.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        qFatal("cannot write the fixture");
    // Writes out what QFile still buffers, so that the file has its full length before it is
    // opened again below.
    out.close();
    FaultyFiles files(faults);
    host::FileProblem problem = host::FileProblem::None;
    const std::unique_ptr<host::ReadableFile> file = files.open(path, problem);
    if (!file)
        qFatal("cannot open the fixture");
    // Declared after the file that it reads from, so it is destroyed before that file is.
    readers::Reader reader(limits);
    Outcome o;
    o.inside = reader.open(*file, path);
    readers::Piece piece;
    std::int64_t last = 0;
    while (reader.next(piece)) {
        // A piece marked begins opens a new place; the others go on with the last one. The test
        // for an empty list keeps last() below valid even if the first piece came without the
        // mark.
        if (piece.begins || o.texts.isEmpty())
            o.texts.append({ piece.place->shown(), {} });
        // Copies the bytes out, since the same Piece is filled again by the next call.
        o.texts.last().text += QByteArray(piece.text.data(), qsizetype(piece.text.size()));
        o.emptyPiece = o.emptyPiece || piece.text.empty();
        // Compared before last is updated, so each piece is measured against the one just before
        // it.
        o.progressFell = o.progressFell || reader.progress() < last;
        last = reader.progress();
    }
    o.progress = reader.progress();
    o.troubles = reader.troubles();
    o.message = readers::troubleMessage(u"F"_s, o.troubles, limits);
    return o;
}

// The text read at place, or a null array for none.
QByteArray textAt(const Outcome &o, const QString &place)
{
    // The first text with that place wins. Callers tell a missing place by isNull(), so the array
    // returned for none has to stay null.
    for (const Text &t : o.texts) {
        if (t.place == place)
            return t.text;
    }
    return {};
}

// Looks at joined texts, so a keyword split between two pieces is found, but one split between two
// places is not.
bool foundAnywhere(const Outcome &o, const QByteArray &keyword)
{
    return std::any_of(o.texts.begin(), o.texts.end(),
                       [&](const Text &t) { return t.text.contains(keyword); });
}

// The brackets let an empty place show up in a failure message, as [].
QString placesOf(const Outcome &o)
{
    QStringList places;
    for (const Text &t : o.texts)
        places.append(u"[%1]"_s.arg(t.place));
    return places.join(u' ');
}

} // namespace

class tst_readers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findsTheTextInside_data();
    void findsTheTextInside();
    void tellsKindsByTheirBytes_data();
    void tellsKindsByTheirBytes();
    void readsByContentNotName_data();
    void readsByContentNotName();
    void hostileFilesEndWithATrouble_data();
    void hostileFilesEndWithATrouble();
    void severalMembersWithOneTroubleAreToldOnce();
    void aLongMemberPathIsKeptCut();
    void aMillionTinyElementsAreRead();
    void stopsBetweenPiecesAndReadsTheNextFile();
    void messagesGiveTheLimitsInForce();
    void readersOnThreadsAgree();
};

void tst_readers::findsTheTextInside_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("place");
    // A whole line of the expected text, not a part of it: the test splits at LF and wants an
    // equal entry, so tabs and spaces at the end count too.
    QTest::addColumn<QByteArray>("line");

    // The keyword's halves stand earlier in other words, so that even a compressor that keeps
    // its literals as they are (lz4) gives the keyword as two references back.
    const QByteArray text
        = "Quarrel butterly\nthe Quarterly figures\nlast line of a few more words\n";
    // The text is in the second member, so the reader has to go on past the first one and give
    // each its own place.
    QTest::newRow("zip") << zipOf(
        { { "readme.txt", "nothing here" }, { "logs/2026-12.txt", text } })
                         << u"logs/2026-12.txt"_s << QByteArray("the Quarterly figures");
    QTest::newRow("tar.xz") << tarOf({ { "src/a.c", text } }, { ARCHIVE_FILTER_XZ }) << u"src/a.c"_s
                            << QByteArray("the Quarterly figures");
    // Names of nested members are joined with a slash, the packed member's own name included.
    QTest::newRow("tar.gz in a zip")
        << zipOf({ { "inner.tar.gz", tarOf({ { "logs/a.txt", text } }, { ARCHIVE_FILTER_GZIP }) } })
        << u"inner.tar.gz/logs/a.txt"_s << QByteArray("the Quarterly figures");
    QTest::newRow("gz") << compressed(ARCHIVE_FILTER_GZIP, text) << QString()
                        << QByteArray("the Quarterly figures");
    QTest::newRow("bz2") << compressed(ARCHIVE_FILTER_BZIP2, text) << QString()
                         << QByteArray("the Quarterly figures");
    QTest::newRow("xz") << compressed(ARCHIVE_FILTER_XZ, text) << QString()
                        << QByteArray("the Quarterly figures");
    QTest::newRow("lzma") << compressed(ARCHIVE_FILTER_LZMA, text) << QString()
                          << QByteArray("the Quarterly figures");
    QTest::newRow("zstd") << compressed(ARCHIVE_FILTER_ZSTD, text) << QString()
                          << QByteArray("the Quarterly figures");
    QTest::newRow("lz4") << compressed(ARCHIVE_FILTER_LZ4, text) << QString()
                         << QByteArray("the Quarterly figures");
    // The gzip layer has no member name to add, so the place is the zip's member alone.
    QTest::newRow("gz of a zip") << compressed(ARCHIVE_FILTER_GZIP, zipOf({ { "a.txt", text } }))
                                 << u"a.txt"_s << QByteArray("the Quarterly figures");
    QTest::newRow("7z") << written(ARCHIVE_FORMAT_7ZIP, {}, { { "notes/plan.txt", text } })
                        << u"notes/plan.txt"_s << QByteArray("the Quarterly figures");
    QTest::newRow("cpio.gz") << written(ARCHIVE_FORMAT_CPIO_SVR4_NOCRC, { ARCHIVE_FILTER_GZIP },
                                        { { "etc/motd", text } })
                             << u"etc/motd"_s << QByteArray("the Quarterly figures");
    QTest::newRow("docx") << docx() << QString() << QByteArray("the Quarterly\tfigures");
    QTest::newRow("docx footnotes") << docx() << u"footnotes"_s << QByteArray("see Appendix Nine");
    // The cells of a row come as one line with a tab between them, which lets a search match
    // across cells.
    QTest::newRow("xlsx") << xlsx() << u"sheet Budget"_s
                          << QByteArray("2024\tQuarterly total\tinline");
    QTest::newRow("pptx") << pptx() << u"slide 2"_s << QByteArray("the Quarterly outlook");
    QTest::newRow("odt") << odt() << QString() << QByteArray("the Quarterly  figures\tend");
    QTest::newRow("ods") << ods() << u"sheet Costs"_s << QByteArray("Quarterly \t12 \t");
    QTest::newRow("odp") << odp() << u"slide 2"_s << QByteArray("the Quarterly outlook");
    // A book's chapter is given as it stands, markup included. This is why the check for "<" in
    // the test leaves out places with "xhtml" in them.
    QTest::newRow("epub") << epub() << u"OEBPS/chapter1.xhtml"_s
                          << QByteArray("<p>the Quarterly figures</p>");
    QTest::newRow("pdf") << pdf() << u"page 2"_s << QByteArray("the Quarterly figures");
    // A comma parts the path of the document from the place inside it, whereas a slash parts the
    // members on the way there.
    QTest::newRow("pdf in a zip") << zipOf({ { "docs/report.pdf", pdf() } })
                                  << u"docs/report.pdf, page 2"_s
                                  << QByteArray("the Quarterly figures");
    QTest::newRow("docx in a tar.gz")
        << tarOf({ { "docs/report.docx", docx() } }, { ARCHIVE_FILTER_GZIP })
        << u"docs/report.docx"_s << QByteArray("the Quarterly\tfigures");
    QTest::newRow("xlsx in a 7z") << written(ARCHIVE_FORMAT_7ZIP, {}, { { "book.xlsx", xlsx() } })
                                  << u"book.xlsx, sheet Budget"_s
                                  << QByteArray("2024\tQuarterly total\tinline");
}

void tst_readers::findsTheTextInside()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, place);
    QFETCH(QByteArray, line);

    // The raw bytes do not show it: only a reader does.
    QVERIFY(!file.toLower().contains("quarterly"));
    const Outcome o = readBytes(file);
    QVERIFY(o.inside);
    const QByteArray text = textAt(o, place);
    QVERIFY2(!text.isNull(), qPrintable(u"no text at [%1]; read: %2"_s.arg(place, placesOf(o))));
    QVERIFY2(text.split('\n').contains(line), text.constData());
    QCOMPARE(o.message, QString());
    // A document's text is its words, never its markup.
    if (!place.contains(u"xhtml"_s))
        QVERIFY2(!text.contains('<') && !text.contains("w:t"), text.constData());
    QVERIFY(!o.emptyPiece);
    QVERIFY(!o.progressFell);
    // Even with archives inside archives the count ends exactly at the size of the outer file.
    QCOMPARE(o.progress, std::int64_t(file.size()));
}

void tst_readers::tellsKindsByTheirBytes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Kind>("kind");

    const QList<Member> one { { "a.txt", "some text\n" } };
    QTest::newRow("zip") << zipOf(one) << Kind::Zip;
    QTest::newRow("pax tar") << tarOf(one) << Kind::Tar;
    QTest::newRow("gnu tar") << written(ARCHIVE_FORMAT_TAR_GNUTAR, {}, one) << Kind::Tar;
    QTest::newRow("v7 tar") << written(ARCHIVE_FORMAT_TAR, {}, one) << Kind::Tar;
    QTest::newRow("7z") << written(ARCHIVE_FORMAT_7ZIP, {}, one) << Kind::SevenZip;
    QTest::newRow("cpio odc") << written(ARCHIVE_FORMAT_CPIO_POSIX, {}, one) << Kind::Cpio;
    QTest::newRow("cpio newc") << written(ARCHIVE_FORMAT_CPIO_SVR4_NOCRC, {}, one) << Kind::Cpio;
    QTest::newRow("cpio binary") << written(ARCHIVE_FORMAT_CPIO_BIN_LE, {}, one) << Kind::Cpio;
    for (const auto &[name, filter] : { std::pair { "gzip", ARCHIVE_FILTER_GZIP },
                                        { "bzip2", ARCHIVE_FILTER_BZIP2 },
                                        { "xz", ARCHIVE_FILTER_XZ },
                                        { "lzma", ARCHIVE_FILTER_LZMA },
                                        { "zstd", ARCHIVE_FILTER_ZSTD },
                                        { "lz4", ARCHIVE_FILTER_LZ4 } })
        QTest::newRow(name) << compressed(filter, "some text\n") << Kind::Compressed;
    QTest::newRow("pdf") << pdf() << Kind::Pdf;
    QTest::newRow("text") << QByteArray("hello, world\n") << Kind::Plain;
    QTest::newRow("empty") << QByteArray() << Kind::Plain;
    QTest::newRow("PDF mark past the start") << QByteArray("see %PDF-1.4\n") << Kind::Plain;
    // The mark of a zip member has four bytes, "PK", 3 and 4; three of them are not enough.
    QTest::newRow("zip mark cut short") << QByteArray("PK\x03") << Kind::Plain;
    // The third byte of a gzip header names the method, where deflate is 8. Here it is 1, so the
    // first two bytes alone must not decide.
    QTest::newRow("gzip mark without deflate") << QByteArray("\x1F\x8B\x01rest", 7) << Kind::Plain;
    // "070707" opens a cpio odc header, whose fields are octal digits. With 70 nines the length is
    // the right 76 bytes, but 9 is no octal digit.
    QTest::newRow("digits like cpio")
        << QByteArray("070707").append(QByteArray(70, '9')) << Kind::Plain;
    QByteArray tarLike = tarOf(one);
    // Flipping the lowest bit changes the header's byte sum by one, while the name and the
    // format's mark stay as they were.
    tarLike[100] = char(tarLike[100] ^ 1); // the checksum no longer adds up
    QTest::newRow("tar with a wrong checksum") << tarLike << Kind::Plain;
}

void tst_readers::tellsKindsByTheirBytes()
{
    QFETCH(QByteArray, file);
    QFETCH(Kind, kind);
    // sniff() gets just the first kSniffBytes, so a kind has to be clear from them. A shorter file
    // is passed whole, since substr stops at the end.
    QCOMPARE(readers::sniff(std::string_view(file.constData(), std::size_t(file.size()))
                                .substr(0, readers::kSniffBytes)),
             kind);
}

void tst_readers::readsByContentNotName_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("inside");
    QTest::addColumn<QByteArray>("found");

    // The names are those a user might give them; the reader never sees them.
    QTest::newRow("a text file called .zip")
        << QByteArray("PKZIP notes\nQuarterly\n") << false << QByteArray();
    // The tab in the expected text comes from the document's own tab, so finding it shows that the
    // XML was read and not merely unzipped.
    QTest::newRow("a docx called .bin") << docx() << true << QByteArray("the Quarterly\tfigures");
    QTest::newRow("a gzip called .txt")
        << compressed(ARCHIVE_FILTER_GZIP, "Quarterly\n") << true << QByteArray("Quarterly");
}

void tst_readers::readsByContentNotName()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, inside);
    QFETCH(QByteArray, found);
    const Outcome o = readBytes(file);
    QCOMPARE(o.inside, inside);
    if (inside)
        QVERIFY(foundAnywhere(o, found));
    else
        QVERIFY(o.texts.isEmpty() && o.troubles.empty());
}

void tst_readers::hostileFilesEndWithATrouble_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Limits>("limits");
    // The byte from which reading the file fails, or -1 for a disk that works.
    QTest::addColumn<qint64>("failFrom");
    QTest::addColumn<QString>("message");
    // Text that must come through in spite of the trouble, from before it or from a member beside
    // it. Empty where nothing is asked for.
    QTest::addColumn<QByteArray>("stillFound");

    const Limits defaults;
    const QByteArray zeros(16 << 20, '\0');

    Limits smallUnpacked;
    // 1 MiB against a little over 3 MiB of text. The keyword stands at the very front, so it is
    // given before the cap is reached.
    smallUnpacked.unpacked = 1 << 20;
    QTest::newRow("more unpacked than the cap")
        << compressed(ARCHIVE_FILTER_GZIP, "Quarterly\n" + QByteArray(3 << 20, 'a'))
        << smallUnpacked << qint64(-1)
        << u"F holds more than 1 MiB when unpacked; the rest was not searched."_s
        << QByteArray("Quarterly");

    Limits lowRatio;
    // The member unpacks to 8 MiB, so the ratio of 100 is passed if the zip is smaller than about
    // 84 KB.
    lowRatio.ratio = 100;
    lowRatio.ratioFrom = 1 << 20;
    QTest::newRow("a zip that inflates a hundredfold")
        << zipOf({ { "zeros", QByteArray(8 << 20, '\0') } }) << lowRatio << qint64(-1)
        << u"F unpacks to more than 100 times its size; the rest was not searched."_s
        << QByteArray();

    // Zips of zips, each member many MiB of zeros: a few hundred KiB that unpack to 256 MiB.
    QList<Member> bottom;
    for (int i = 0; i < 4; ++i)
        bottom.append({ "zeros" + QByteArray::number(i), zeros });
    const QByteArray inner = zipOf(bottom);
    QList<Member> middle;
    for (int i = 0; i < 4; ++i)
        middle.append({ "part" + QByteArray::number(i) + ".zip", inner });
    // The 256 MiB in all stay well under the default cap of 4 GiB, so it is the ratio, taken over
    // the nested levels, that has to end this one.
    QTest::newRow("nested bomb")
        << zipOf(middle) << defaults << qint64(-1)
        << u"F unpacks to more than 1000 times its size; the rest was not searched."_s
        << QByteArray();

    // Each zip holds the next, deeper than the readers go, as a zip that holds itself would.
    QByteArray nest = zipOf({ { "deepest.txt", "Quarterly\n" } });
    // Counts down because the nest is built from the inside out: l5.zip is wrapped first and the
    // finished file holds l1.zip.
    for (int level = 5; level >= 1; --level)
        nest = zipOf({ { "l" + QByteArray::number(level) + ".zip", nest },
                       { "near" + QByteArray::number(level) + ".txt", "Nearby words\n" } });
    // The outer file counts as the first level, so l3.zip is the fourth and l4.zip the first one
    // too deep. The near texts in the levels above it are still read.
    QTest::newRow("nested past the depth")
        << nest << defaults << qint64(-1)
        << u"F: l1.zip/l2.zip/l3.zip/l4.zip is packed more than 4 levels deep; it was not searched."_s
        << QByteArray("Nearby words");

    // The locked zip comes first in the tar, so finding the words of open.txt shows that the
    // reader passes over it and goes on.
    QTest::newRow("an encrypted member")
        << tarOf({ { "secret.zip",
                     written(ARCHIVE_FORMAT_ZIP, {}, { { "secret.txt", "Quarterly\n" } },
                             "zip:encryption=zipcrypt", "password") },
                   { "open.txt", "Nearby words\n" } })
        << defaults << qint64(-1)
        << u"F: secret.zip/secret.txt is encrypted; it was not searched."_s
        << QByteArray("Nearby words");

    const QByteArray twoMembers = zipOf({ { "a.txt", "Nearby words\n" + noise(100000) },
                                          { "b.txt", noise(100000) + "Quarterly\n" } });
    // Noise hardly packs, so a.txt fills a little over the first 100000 bytes and the cut falls in
    // the middle of b.txt.
    const qsizetype zipCut = 150000;
    QTest::newRow("a zip cut short")
        << twoMembers.left(zipCut) << defaults << qint64(-1)
        << u"F: b.txt is damaged at byte %1; the rest was not searched."_s.arg(zipCut)
        << QByteArray("Nearby words");

    const QByteArray tarGz = tarOf({ { "a.txt", "Nearby words\n" }, { "b.bin", noise(300000) } },
                                   { ARCHIVE_FILTER_GZIP });
    // The end of the packed stream is nearly all noise from b.bin, so taking 1000 bytes off breaks
    // that member and leaves a.txt whole.
    const qsizetype tarCut = tarGz.size() - 1000;
    QTest::newRow("a tar.gz cut short")
        << tarGz.left(tarCut) << defaults << qint64(-1)
        << u"F: b.bin is damaged at byte %1; the rest was not searched."_s.arg(tarCut)
        << QByteArray("Nearby words");

    // The first block of the deflate stream, after gzip's ten bytes of header, made one of the
    // kind no writer uses: libarchive checks no gzip checksum, but zlib refuses that.
    QByteArray garbled = compressed(ARCHIVE_FILTER_GZIP, prose(600000));
    // Bits 1 and 2 of a deflate stream's first byte give the type of its first block. Setting both
    // makes type 3, which the format reserves.
    garbled[10] = char(garbled[10] | 0x06);
    // The byte in the message is how far the file had been read, here to its end, and not the byte
    // that was changed.
    QTest::newRow("a damaged gzip")
        << garbled << defaults << qint64(-1)
        << u"F is damaged at byte %1; the rest was not searched."_s.arg(garbled.size())
        << QByteArray();

    // Found by the fuzzer: a tar.gz whose member begins as an archive would and does not open;
    // asked then whether its entries were encrypted, the library read a format it had not
    // chosen.
    QTest::newRow("a member that begins as an archive and does not open")
        << QByteArray::fromHex(
               "1f8b0800aa90396b0003cbc94f2fd64fd42ba92861a0193030303033315100d140804e03818982b9"
               "0102281818028131838201ed9c8400a5c525894540a7506a0ebae78608082c4d2c2a4acdffffff01"
               "51482a2d29492dcaa9e42ac94855000982790a6999e9a545a9c55c03edcc51300a46c12818055406"
               "00031c4e5600080000")
        << defaults << qint64(-1) << u"F is damaged; the rest was not searched."_s << QByteArray();
    // Found by the fuzzer: a cpio header whose name is said to be 4 GiB long, in a file of 160
    // bytes.
    QTest::newRow("a cpio name said to be 4 GiB long")
        << QByteArray::fromBase64("MDcwNzAxMDAwMDAwMDAwMDAxNjJhNDAwMDAwMDAwMDAwMDAwMDAwMGZmZmZmZmZm"
                                  "ZmZmZmZmZmZmZmZmZmYw"
                                  "MDAwMDAwMDAwMDAwMDAwMDAwMDAwMDBmZmZmZmZmZmZmZmZmZmZmZmZmZmZmMDAw"
                                  "MDAwMDAwMDAwMDAwETAw"
                                  "MDI3MDAwMDAwMDAwMDAwMDAwMDAwMDAwMNDTMDBMRVIhISEAAAAA")
        << defaults << qint64(-1) << u"F is damaged at byte 165; the rest was not searched."_s
        << QByteArray();
    // The mark at the start is right, so the file counts as a PDF and is opened as one; the
    // trouble comes from what follows.
    QTest::newRow("a damaged PDF")
        << QByteArray("%PDF-1.4\nnothing of a PDF here\n") << defaults << qint64(-1)
        << u"F is damaged; the rest was not searched."_s << QByteArray();

    // The tar is not compressed, so byte 300000 lies inside a.txt: its first line has been given
    // by then, and b.txt is not reached.
    QTest::newRow("a disk that fails")
        << tarOf({ { "a.txt", "Nearby words\n" + noise(400000) }, { "b.txt", "Quarterly\n" } })
        << defaults << qint64(300000)
        << u"F could not be read to its end; the rest was not searched."_s
        << QByteArray("Nearby words");

    QTest::newRow("XML nested without end")
        << zipOf({ { "[Content_Types].xml", kContentTypes },
                   { "word/document.xml",
                     wordXml("<w:p><w:r><w:t>Nearby words</w:t></w:r></w:p>"
                             + QByteArray("<w:x>").repeated(100000)) } })
        << defaults << qint64(-1)
        << u"F is built too deep or too long to be read; the rest was not searched."_s
        << QByteArray("Nearby words");

    Limits shortTokens;
    // 64 KiB against a single run of 1 MiB of text between two tags, so size and not depth is what
    // is refused here.
    shortTokens.xmlToken = 64 << 10;
    QTest::newRow("an endless run of text")
        << zipOf(
               { { "[Content_Types].xml", kContentTypes },
                 { "word/document.xml",
                   wordXml("<w:p><w:r><w:t>" + QByteArray(1 << 20, 'a') + "</w:t></w:r></w:p>") } })
        << shortTokens << qint64(-1)
        << u"F is built too deep or too long to be read; the rest was not searched."_s
        << QByteArray();

    QTest::newRow("XML that breaks off")
        << zipOf({ { "[Content_Types].xml", kContentTypes },
                   { "word/document.xml",
                     wordXml("<w:p><w:r><w:t>Nearby words</w:t></w:r></w:p>").chopped(12) } })
        << defaults << qint64(-1) << u"F is damaged; the rest was not searched."_s
        << QByteArray("Nearby words");

    // An xz stream states in its header how large a dictionary it wants, so ten bytes of text can
    // ask for far more than 1 MiB. The file is refused before any of it is unpacked.
    Limits smallWindow;
    smallWindow.window = 1 << 20;
    QTest::newRow("an xz that wants a large dictionary")
        << compressed(ARCHIVE_FILTER_XZ, "Quarterly\n") << smallWindow << qint64(-1)
        << u"F would need more than 1 MiB of memory to unpack; it was not searched."_s
        << QByteArray();
    // As a member, the same stream costs just itself: the message names it and b.txt is still
    // read.
    QTest::newRow("an xz member that wants a large dictionary")
        << tarOf({ { "a.txt.xz", compressed(ARCHIVE_FILTER_XZ, "Quarterly\n") },
                   { "b.txt", "Nearby words\n" } })
        << smallWindow << qint64(-1)
        << u"F: a.txt.xz would need more than 1 MiB of memory to unpack; it was not searched."_s
        << QByteArray("Nearby words");

    // A 7z keeps its directory at the end, so one inside a tar has to be held whole before it can
    // be read. The 200000 bytes of noise do not fit in 64 KiB.
    Limits smallHeld;
    smallHeld.held = 64 << 10;
    QTest::newRow("a 7z too large to hold")
        << tarOf({ { "big.7z", written(ARCHIVE_FORMAT_7ZIP, {}, { { "n", noise(200000) } }) },
                   { "b.txt", "Nearby words\n" } })
        << smallHeld << qint64(-1)
        << u"F: big.7z is larger than 65536 bytes inside another archive; it was not searched."_s
        << QByteArray("Nearby words");
    // The same limit does not stop a zip, whose members each carry a header of their own and can
    // be read in order. No trouble is told at all.
    QTest::newRow("a zip too large to hold is read as it comes")
        << tarOf({ { "big.zip",
                     zipOf({ { "n", noise(200000) }, { "notes.txt", "Nearby words\n" } }) } })
        << smallHeld << qint64(-1) << QString() << QByteArray("Nearby words");
}

void tst_readers::hostileFilesEndWithATrouble()
{
    QFETCH(QByteArray, file);
    QFETCH(Limits, limits);
    QFETCH(qint64, failFrom);
    QFETCH(QString, message);
    QFETCH(QByteArray, stillFound);

    FaultyFiles::Faults faults;
    faults.failFrom = failFrom;
    const Outcome o = readBytes(file, limits, faults);
    // Holds for every row: a damaged or refused file still counts as one with something inside, so
    // that its trouble is told and it is not taken for plain text.
    QVERIFY(o.inside);
    QCOMPARE(o.message, message);
    if (!stillFound.isEmpty())
        QVERIFY2(foundAnywhere(o, stillFound), qPrintable(placesOf(o)));
    // What was past the trouble is not made up.
    if (!message.isEmpty())
        QVERIFY(!foundAnywhere(o, "Quarterly") || stillFound == "Quarterly");
}

void tst_readers::severalMembersWithOneTroubleAreToldOnce()
{
    const QByteArray locked
        = written(ARCHIVE_FORMAT_ZIP, {},
                  { { "a.txt", "secret\n" }, { "b.txt", "secret\n" }, { "c.txt", "secret\n" } },
                  "zip:encryption=zipcrypt", "password");
    // Troubles of one kind in one archive become one sentence, with the first member named and the
    // others counted: 3 locked members give "and 2 more".
    const Outcome o = readBytes(tarOf({ { "s.zip", locked }, { "open.txt", "Nearby words\n" } }));
    QCOMPARE(o.message, u"F: s.zip/a.txt and 2 more are encrypted; they were not searched."_s);
    QVERIFY(foundAnywhere(o, "Nearby words"));
}

void tst_readers::aLongMemberPathIsKeptCut()
{
    // A cut at the limit would fall inside a character.
    const QByteArray folder = "dirs/" + QByteArray("\xC3\xA9").repeated(50000) + "/";
    const Outcome o
        = readBytes(tarOf({ { folder + "a.txt", "Quarterly\n" } }, { ARCHIVE_FILTER_GZIP }));
    QCOMPARE(o.texts.size(), 1);
    const QString place = o.texts.first().place;
    QVERIFY(place.startsWith(u"dirs/é"_s));
    QVERIFY(place.endsWith(u"é…"_s)); // cut between two characters, never inside one
    // "dirs/" takes 5 bytes and each é 2, so an even limit falls inside an é. The cut goes back
    // one byte, and the ellipsis adds 3: a limit of 10 would keep 9 bytes and give 12.
    QCOMPARE(place.toUtf8().size(), Limits().pathBytes - 1 + 3);
    QCOMPARE(o.texts.first().text, QByteArray("Quarterly\n"));
    // A cut path is no trouble: the member's text is read whole and nothing is told.
    QCOMPARE(o.message, QString());
}

void tst_readers::aMillionTinyElementsAreRead()
{
    // Each run is 23 bytes and two elements, so this is 23 MB of XML that is long but never deep.
    // It must not set off the limits on depth and token length.
    const QByteArray runs = QByteArray("<w:r><w:t>a</w:t></w:r>").repeated(1000000);
    const Outcome o = readBytes(zipOf(
        { { "[Content_Types].xml", kContentTypes },
          { "word/document.xml",
            wordXml("<w:p>" + runs + "</w:p><w:p><w:r><w:t>Quarterly</w:t></w:r></w:p>") } }));
    QCOMPARE(o.message, QString());
    const QByteArray text = textAt(o, QString());
    // Runs within a paragraph join with nothing between them, and each paragraph ends in one LF.
    QCOMPARE(text, QByteArray(1000000, 'a') + "\nQuarterly\n");
}

void tst_readers::stopsBetweenPiecesAndReadsTheNextFile()
{
    QList<Member> many;
    // A seed for each member keeps the noise of one from being packed as a copy of another, so the
    // archive stays large enough to be left half read.
    for (int i = 0; i < 50; ++i)
        many.append({ "m" + QByteArray::number(i) + ".txt", noise(100000, quint32(i)) });
    QTemporaryDir dir;
    const QByteArray first = QFile::encodeName(dir.filePath(u"first"_s));
    const QByteArray second = QFile::encodeName(dir.filePath(u"second"_s));
    for (const auto &[path, bytes] :
         { std::pair { first, tarOf(many, { ARCHIVE_FILTER_XZ }) }, { second, docx() } }) {
        QFile f(QFile::decodeName(path));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const auto files = host::localFiles();
    host::FileProblem problem = host::FileProblem::None;
    // One reader serves both files, since the test is about what a stopped read might leave behind
    // in it.
    readers::Reader reader;
    readers::Piece piece;
    {
        const auto file = files->open(first, problem);
        QVERIFY(reader.open(*file, first));
        for (int i = 0; i < 3; ++i)
            QVERIFY(reader.next(piece));
        // Strictly between the two ends: something has been read, but three pieces must not have
        // taken the whole file.
        QVERIFY(reader.progress() > 0 && reader.progress() < file->lengthAtOpen());
        // Called while the file still exists, as it goes away at the end of this block.
        reader.close();
        QVERIFY(!reader.next(piece));
    }
    const auto file = files->open(second, problem);
    QVERIFY(reader.open(*file, second));
    QVERIFY(reader.next(piece));
    QCOMPARE(piece.place->shown(), QString());
    // The first piece of the second file must open a new place, not go on with the member at which
    // the first file was left.
    QVERIFY(piece.begins);
    QVERIFY(QByteArray(piece.text.data(), qsizetype(piece.text.size())).contains("Quarterly"));
    // Stopped in the middle again, this time by the reader's end.
}

void tst_readers::messagesGiveTheLimitsInForce()
{
    const Limits limits;
    readers::Place zipPlace;
    zipPlace.members = { "a.zip" };
    // The first trouble has an empty place and so concerns the file itself; the second names the
    // member a.zip.
    const std::vector<Trouble> troubles { { Trouble::Kind::TooLarge, {}, -1, 0 },
                                          { Trouble::Kind::TooLargeToHold, zipPlace, -1, 0 } };
    // The file's name holds "%1" on purpose: it has to come out unchanged, not be filled in as a
    // placeholder of the message. Each trouble gets a line of its own, without an LF after the
    // last.
    QCOMPARE(readers::troubleMessage(u"/home/u/%1.tar"_s, troubles, limits),
             u"/home/u/%1.tar holds more than 4 GiB when unpacked; the rest was not searched.\n"
             "/home/u/%1.tar: a.zip is larger than 32 MiB inside another archive; it was not "
             "searched."_s);
}

void tst_readers::readersOnThreadsAgree()
{
    const QList<QByteArray> files { docx(),
                                    xlsx(),
                                    odt(),
                                    pdf(),
                                    zipOf({ { "docs/report.pdf", pdf() } }),
                                    tarOf({ { "a.txt", "Quarterly\n" } }, { ARCHIVE_FILTER_XZ }),
                                    written(ARCHIVE_FORMAT_7ZIP, {},
                                            { { "b.txt", "Quarterly\n" } }) };
    // The answers of a single thread, taken before any other starts, against which the threads are
    // measured.
    QList<QList<QByteArray>> alone;
    for (const QByteArray &f : files) {
        QList<QByteArray> texts;
        for (const Text &t : readBytes(f).texts)
            texts.append(t.place.toUtf8() + ':' + t.text);
        alone.append(texts);
    }
    std::vector<std::thread> threads;
    // One counter for each thread, so that they write to separate elements and need no lock.
    std::vector<int> agreed(4, 0);
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the thread runs. The rest is
        // shared by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                for (qsizetype i = 0; i < files.size(); ++i) {
                    QList<QByteArray> texts;
                    // Thread t starts t files further on, so different kinds are read at the same
                    // time: when i is 0, thread 0 reads the docx and thread 3 the PDF.
                    for (const Text &text : readBytes(files[(i + t) % files.size()]).texts)
                        texts.append(text.place.toUtf8() + ':' + text.text);
                    agreed[std::size_t(t)] += texts == alone[(i + t) % files.size()] ? 1 : 0;
                }
            }
        });
    }
    // Must come before the counters are read, and before the vector of threads is destroyed, which
    // would end the program if one were still joinable.
    for (std::thread &thread : threads)
        thread.join();
    // Each thread should agree 35 times, 5 rounds of 7 files. The check stands here because a
    // QCOMPARE that fails inside a thread would return from its lambda alone.
    for (const int n : agreed)
        QCOMPARE(n, 5 * int(files.size()));
}

QTEST_APPLESS_MAIN(tst_readers)
#include "tst_readers.moc"

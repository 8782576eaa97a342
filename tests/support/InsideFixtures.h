// SPDX-License-Identifier: MIT
#pragma once

// Files of the kinds the readers look inside, made in memory: archives and compressed streams
// with libarchive's writer (link PkgConfig::LIBARCHIVE), office documents as zips of XML written
// here, a PDF written byte by byte. Kept apart from the tests, whose moc would stumble on the
// raw strings.

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>

namespace insidefixtures {

// Builds archives, compressed streams, office documents and a PDF as byte arrays. Members go
// through written, which drives libarchive's writer into a QByteArray; zipOf and tarOf choose the
// format, and the office and EPUB builders wrap their XML as members and end in zipOf. Members are
// stored in the order of the list, which some of the documents depend on. pdfOf instead lays out
// its objects by hand and notes their offsets as it goes, while prose and noise give repeatable
// filler from seeded generators.
struct Member
{
    QByteArray name;
    QByteArray data;
};

// The write callback: out is the QByteArray handed to archive_write_open2. Returning the full size
// tells libarchive that the whole block was taken.
inline la_ssize_t appendTo(struct archive *, void *out, const void *data, size_t size)
{
    static_cast<QByteArray *>(out)->append(static_cast<const char *>(data), qsizetype(size));
    return la_ssize_t(size);
}

// An archive as libarchive writes it: format, filters in order, members, the format's options
// ("zip:encryption=zipcrypt") and a passphrase.
inline QByteArray written(int format, const QList<int> &filters, const QList<Member> &members,
                          const char *options = nullptr, const char *passphrase = nullptr)
{
    QByteArray out;
    struct archive *a = archive_write_new();
    archive_write_set_format(a, format);
    for (const int filter : filters)
        archive_write_add_filter(a, filter);
    // Options come after the format and filters, because one such as "zip:encryption=zipcrypt" is
    // addressed to a module that must already be set. All of these settings have to be made before
    // the archive is opened.
    if (options)
        archive_write_set_options(a, options);
    if (passphrase)
        archive_write_set_passphrase(a, passphrase);
    // A last block size of 1 means no padding, so the output stops where the archive's own data
    // ends.
    archive_write_set_bytes_in_last_block(a, 1);
    archive_write_open2(a, &out, nullptr, appendTo, nullptr, nullptr);
    for (const Member &m : members) {
        struct archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, m.name.constData());
        // The size must be known before the header is written, as tar stores it ahead of the data.
        archive_entry_set_size(entry, m.data.size());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_write_header(a, entry);
        archive_write_data(a, m.data.constData(), size_t(m.data.size()));
        archive_entry_free(entry);
    }
    // Closing writes what is still held back, such as a zip's central directory, through appendTo,
    // so out is complete only after this.
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

inline QByteArray zipOf(const QList<Member> &members)
{
    return written(ARCHIVE_FORMAT_ZIP, {}, members);
}

// The filters work on the whole tar stream, not on single members: one gzip filter gives a
// .tar.gz, and the empty default a plain tar.
inline QByteArray tarOf(const QList<Member> &members, const QList<int> &filters = {})
{
    return written(ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, filters, members);
}

// One compressed stream of data.
inline QByteArray compressed(int filter, const QByteArray &data)
{
    // The raw format takes a single regular file and writes its bytes without headers, so the
    // result is the filter's stream alone.
    return written(ARCHIVE_FORMAT_RAW, { filter }, { { "data", data } });
}

inline const QByteArray kContentTypes = R"(<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="xml" ContentType="application/xml"/></Types>)";

inline QByteArray wordXml(const QByteArray &body)
{
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
        + body + "</w:body></w:document>";
}

// A Word document: the keyword cut across two runs, a tab stop that is no text, a footnote.
inline QByteArray docx()
{
    // The second paragraph reads "the Quarterly", a tab, "figures": the w:tab inside a run is a
    // character, the one under w:pPr only sets a position.
    const QByteArray body
        = R"(<w:p><w:pPr><w:tabs><w:tab w:val="left" w:pos="720"/></w:tabs></w:pPr>
<w:r><w:t>Summary</w:t></w:r></w:p>
<w:p><w:r><w:t xml:space="preserve">the Quar</w:t></w:r><w:r><w:t>terly</w:t></w:r><w:r><w:tab/><w:t>figures</w:t></w:r></w:p>)";
    const QByteArray notes = R"(<?xml version="1.0"?>
<w:footnotes xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">
<w:footnote w:id="1"><w:p><w:r><w:t>see Appendix Nine</w:t></w:r></w:p></w:footnote></w:footnotes>)";
    return zipOf({ { "[Content_Types].xml", kContentTypes },
                   { "word/document.xml", wordXml(body) },
                   { "word/styles.xml", "<w:styles/>" },
                   { "word/footnotes.xml", notes } });
}

// A workbook of two sheets, its strings in the shared table, the second sheet first in the zip.
inline QByteArray xlsx()
{
    const QByteArray workbook = R"(<?xml version="1.0"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
 xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>
<sheet name="Summary" sheetId="1" r:id="rId1"/><sheet name="Budget" sheetId="2" r:id="rId2"/>
</sheets></workbook>)";
    // One target is relative to the xl folder and the other starts at the package root, so a
    // reader has to resolve both forms to reach the two sheets.
    const QByteArray rels = R"(<?xml version="1.0"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="worksheet" Target="/xl/worksheets/sheet2.xml"/></Relationships>)";
    // Entry 0 is "Item" and entry 1 joins its two runs to "Quarterly total". The rPh element is a
    // phonetic guide and no part of the cell's text.
    const QByteArray strings = R"(<?xml version="1.0"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" uniqueCount="2">
<si><t>Item</t></si><si><r><t>Quarterly </t></r><r><t>total</t></r><rPh><t>kana</t></rPh></si></sst>)";
    const auto sheet = [](const QByteArray &rows) -> QByteArray {
        return R"(<?xml version="1.0"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
            + rows + "</sheetData></worksheet>";
    };
    // The shared strings come last, so a reader going straight through meets B2's index 1 before
    // it can know that this stands for "Quarterly total".
    return zipOf(
        { { "[Content_Types].xml", kContentTypes },
          { "xl/workbook.xml", workbook },
          { "xl/_rels/workbook.xml.rels", rels },
          { "xl/worksheets/sheet2.xml", sheet(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>
<row r="2"><c r="A2"><v>2024</v></c><c r="B2" t="s"><v>1</v></c><c r="C2" t="inlineStr"><is><t>inline</t></is></c></row>)") },
          { "xl/worksheets/sheet1.xml",
            sheet(R"(<row r="1"><c r="A1"><f>1+1</f><v>2</v></c></row>)") },
          { "xl/sharedStrings.xml", strings } });
}

// A presentation whose slides stand in the other order in its list than by their names.
inline QByteArray pptx()
{
    // The list names rId3 and then rId2, which the relationships map to slide2.xml and slide1.xml,
    // so "Welcome" is shown first and "the Quarterly outlook" second.
    const QByteArray presentation = R"(<?xml version="1.0"?>
<p:presentation xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"
 xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<p:sldIdLst><p:sldId id="256" r:id="rId3"/><p:sldId id="257" r:id="rId2"/></p:sldIdLst></p:presentation>)";
    const QByteArray rels = R"(<?xml version="1.0"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId2" Target="slides/slide1.xml"/><Relationship Id="rId3" Target="slides/slide2.xml"/>
</Relationships>)";
    const auto slide = [](const QByteArray &text) -> QByteArray {
        return R"(<?xml version="1.0"?>
<p:sld xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"
 xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><p:cSld><p:spTree><p:sp><p:txBody>
<a:p><a:r><a:t>)"
            + text + "</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>";
    };
    return zipOf({ { "[Content_Types].xml", kContentTypes },
                   { "ppt/presentation.xml", presentation },
                   { "ppt/_rels/presentation.xml.rels", rels },
                   { "ppt/slides/slide1.xml", slide("the Quarterly outlook") },
                   { "ppt/slides/slide2.xml", slide("Welcome") } });
}

// An OpenDocument file: its mimetype first, then content.xml.
inline QByteArray openDocument(const QByteArray &mimetype, const QByteArray &body)
{
    const QByteArray content = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"><office:body>)"
        + body + "</office:body></office:document-content>";
    return zipOf({ { "mimetype", mimetype },
                   { "content.xml", content },
                   { "styles.xml", "<office:document-styles/>" } });
}

inline QByteArray odt()
{
    // The text reads "the Quarterly", two spaces from text:s, "figures", a tab, "end". "gone
    // words" sits in a tracked deletion, so it is no longer part of the document's text.
    return openDocument("application/vnd.oasis.opendocument.text",
                        R"(<office:text><text:h>Report</text:h>
<text:p>the <text:span>Quar</text:span>terly<text:s text:c="2"/>figures<text:tab/>end</text:p>
<text:tracked-changes><text:changed-region><text:deletion><text:p>gone words</text:p></text:deletion></text:changed-region></text:tracked-changes>
</office:text>)");
}

inline QByteArray ods()
{
    // The repeat count of 3 makes one cell element stand for three neighbouring cells that each
    // hold 12.
    return openDocument("application/vnd.oasis.opendocument.spreadsheet",
                        R"(<office:spreadsheet><table:table table:name="Summary"><table:table-row>
<table:table-cell><text:p>Total</text:p></table:table-cell></table:table-row></table:table>
<table:table table:name="Costs"><table:table-row><table:table-cell><text:p>Quarterly</text:p></table:table-cell>
<table:table-cell table:number-columns-repeated="3"><text:p>12</text:p></table:table-cell></table:table-row>
</table:table></office:spreadsheet>)");
}

inline QByteArray odp()
{
    return openDocument(
        "application/vnd.oasis.opendocument.presentation",
        R"(<office:presentation><draw:page draw:name="one"><draw:frame><draw:text-box>
<text:p>Welcome</text:p></draw:text-box></draw:frame></draw:page>
<draw:page draw:name="two"><draw:frame><draw:text-box><text:p>the Quarterly outlook</text:p>
</draw:text-box></draw:frame></draw:page></office:presentation>)");
}

inline QByteArray epub()
{
    return zipOf({ { "mimetype", "application/epub+zip" },
                   { "OEBPS/chapter1.xhtml",
                     "<html><body>\n<p>the Quarterly figures</p>\n</body></html>\n" } });
}

// A PDF of one line of text a page, its page contents compressed, its cross-reference table
// counted as it is written.
inline QByteArray pdfOf(const QStringList &pages)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    const auto object = [&](const QByteArray &body) {
        // The offset is noted before the object is written, so offsets.size() is already its
        // number, counted from 1. The references below are fixed numbers and depend on the order
        // of calls: catalog 1, page tree 2, font 3.
        offsets.append(pdf.size());
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    const int n = int(pages.size());
    object("<< /Type /Catalog /Pages 2 0 R >>");
    QByteArray kids;
    // Page i is object 4 + 2i and its contents 5 + 2i: two pages are objects 4 and 6, with
    // contents in 5 and 7.
    for (int i = 0; i < n; ++i)
        kids += QByteArray::number(4 + 2 * i) + " 0 R ";
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(n) + " >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < n; ++i) {
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 "
               "3 0 R >> >> /Contents "
               + QByteArray::number(5 + 2 * i) + " 0 R >>");
        // qCompress puts four bytes of length before the zlib data, and FlateDecode expects the
        // zlib data alone, hence mid(4). The page's text goes between parentheses unescaped, so it
        // must hold no backslash or unpaired parenthesis, and only Latin-1 characters.
        const QByteArray stream
            = qCompress("BT /F1 12 Tf 72 720 Td (" + pages[i].toLatin1() + ") Tj ET").mid(4);
        object("<< /Length " + QByteArray::number(stream.size())
               + " /Filter /FlateDecode >>\nstream\n" + stream + "\nendstream");
    }
    // Taken before the table is added, as startxref has to give the offset of the word xref
    // itself.
    const qsizetype xref = pdf.size();
    // Entry 0 heads the list of free objects, so the count is one more than the objects written:
    // two pages make 7 objects and "0 8".
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    // Readers find an entry by its index, so each must be exactly 20 bytes: ten digits, a space,
    // five digits, a space, n, a space and the line end.
    for (const qsizetype at : offsets)
        pdf += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1)
        + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

inline QByteArray pdf()
{
    return pdfOf({ QStringLiteral("Introduction"), QStringLiteral("the Quarterly figures") });
}

// Text of words from a small stock, which compresses as prose does.
inline QByteArray prose(qsizetype size)
{
    // The table's 16 words match bounded(16) below, so the two must change together. Only "stand"
    // ends a line.
    static const char *const kWords[]
        = { "the ",   "a ",     "report ", "of ",    "figures ", "and ",  "sales ", "in ",
            "March ", "April ", "north ",  "south ", "to ",      "from ", "which ", "stand\n" };
    QByteArray text;
    QRandomGenerator generator(11);
    // Words are added whole, so the text can run up to 7 bytes past size, the longest word having
    // 8. With the seed fixed, a shorter text is the beginning of a longer one.
    while (text.size() < size)
        text += kWords[generator.bounded(16)];
    return text;
}

// The same size and seed give the same bytes on each run, so blocks of one size that should differ
// need different seeds. The values cover 0 to 255, zero bytes included.
inline QByteArray noise(qsizetype size, quint32 seed = 7)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

} // namespace insidefixtures

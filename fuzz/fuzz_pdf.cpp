// SPDX-License-Identifier: MIT
// The text of a PDF's pages through poppler, from bytes held in memory as a PDF inside an
// archive is: it opens, or says it is damaged or encrypted, and each page gives UTF-8. (A page
// of a damaged file read twice may differ: poppler mends the file's table as it reads it, and
// some of its versions do so on the first read of a page.)

#include "core/readers/Pdf.h"
#include "fuzz/Check.h"

#include <QString>
#include <QUtf8StringView>

#include <algorithm>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    readers::PdfDocument pdf;
    if (pdf.openData(reinterpret_cast<const char *>(data), size)
        != readers::PdfDocument::Opened::Ok)
        return 0;
    FUZZ_CHECK(pdf.pages() >= 0, QStringLiteral("%1 pages").arg(pdf.pages()));
    // A page tree may claim many pages; the first few show what a reader does with each.
    for (int page = 0; page < std::min(pdf.pages(), 8); ++page) {
        const std::string_view text = pdf.pageText(page);
        FUZZ_CHECK(QUtf8StringView(text.data(), qsizetype(text.size())).isValidUtf8(),
                   QStringLiteral("page %1 is not UTF-8").arg(page + 1));
    }
    return 0;
}

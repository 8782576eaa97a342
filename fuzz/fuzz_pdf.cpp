// SPDX-License-Identifier: MIT
// The text of a PDF's pages through poppler, from bytes held in memory as a PDF inside an
// archive is: it opens, or says it is damaged or encrypted, and a page read twice gives the
// same text.

#include "core/readers/Pdf.h"
#include "fuzz/Check.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    readers::PdfDocument pdf;
    if (pdf.openData(reinterpret_cast<const char *>(data), size)
        != readers::PdfDocument::Opened::Ok)
        return 0;
    FUZZ_CHECK(pdf.pages() >= 0, QStringLiteral("%1 pages").arg(pdf.pages()));
    // A page tree may claim many pages; the first few show what a reader does with each.
    for (int page = 0; page < std::min(pdf.pages(), 8); ++page) {
        const std::string text(pdf.pageText(page));
        FUZZ_CHECK(pdf.pageText(page) == text,
                   QStringLiteral("page %1 read again differs").arg(page + 1));
    }
    return 0;
}

// SPDX-License-Identifier: MIT
#include "core/readers/Pdf.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <climits>
#include <mutex>

namespace readers {

namespace {

void ignoreComplaint(const std::string &, void *) { }

// poppler keeps the function in a plain global that every document's errors read: it is set
// once, and std::call_once makes the setting seen by every thread that opens a document after.
void preparePoppler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        poppler::set_debug_error_function(ignoreComplaint, nullptr);
        // poppler makes its global parameters with the first document and drops them with the
        // last: a document of one empty page kept for the program's life spares making them for
        // each PDF. Its page is read once here, alone, because the first page poppler reads
        // also makes the colour profiles that all pages share, and it makes them unlocked.
        static const char kEmpty[]
            = "%PDF-1.0\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
              "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
              "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>endobj\n"
              "trailer<</Root 1 0 R>>\n%%EOF\n";
        static const poppler::document *const keeper
            = poppler::document::load_from_raw_data(kEmpty, int(sizeof kEmpty - 1));
        if (keeper) {
            const std::unique_ptr<poppler::page> page(keeper->create_page(0));
            if (page)
                (void)page->text(poppler::rectf(), poppler::page::raw_order_layout);
        }
    });
}

} // namespace

PdfDocument::PdfDocument()
{
    preparePoppler();
}

PdfDocument::~PdfDocument() = default;

PdfDocument::Opened PdfDocument::openFile(const QByteArray &path)
{
    mDoc.reset(poppler::document::load_from_file(path.toStdString()));
    return opened();
}

PdfDocument::Opened PdfDocument::openData(const char *data, std::size_t size)
{
    if (size > std::size_t(INT_MAX))
        return Opened::Damaged;
    mDoc.reset(poppler::document::load_from_raw_data(data, int(size)));
    return opened();
}

PdfDocument::Opened PdfDocument::opened()
{
    mPages = 0;
    if (!mDoc)
        return Opened::Damaged;
    if (mDoc->is_locked()) {
        mDoc.reset();
        return Opened::Encrypted;
    }
    mPages = std::max(mDoc->pages(), 0);
    return Opened::Ok;
}

std::string_view PdfDocument::pageText(int index)
{
    mText.clear();
    if (!mDoc || index < 0 || index >= mPages)
        return {};
    const std::unique_ptr<poppler::page> page(mDoc->create_page(index));
    if (!page)
        return {};
    // In the order the page draws its text: the order of reading in all but pages laid out in
    // columns, and a third faster to take than poppler's own reading order.
    mText = page->text(poppler::rectf(), poppler::page::raw_order_layout).to_utf8();
    return { mText.data(), mText.size() };
}

} // namespace readers

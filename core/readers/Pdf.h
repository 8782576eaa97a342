// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace poppler {
class document;
}

namespace readers {

// The text of a PDF's pages, through poppler. poppler's state shared by all its documents (its
// global parameters) is made and locked by poppler itself; the one setting of ours, that its
// complaints about broken files go nowhere, is made once before the first document, so a reader
// on each thread may hold a document of its own.
class PdfDocument
{
public:
    enum class Opened { Ok, Damaged, Encrypted };

    PdfDocument();
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    // poppler reads the file at path as it needs it, never whole.
    Opened openFile(const QByteArray &path);
    // The bytes stay the caller's and must outlive the document.
    Opened openData(const char *data, std::size_t size);

    int pages() const { return mPages; }
    // The text of the page at index (from 0), UTF-8, its lines apart by line feeds; valid until
    // the next call.
    std::string_view pageText(int index);

private:
    Opened opened();

    std::unique_ptr<poppler::document> mDoc;
    int mPages = 0;
    std::vector<char> mText;
};

} // namespace readers

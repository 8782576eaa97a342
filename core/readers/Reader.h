// SPDX-License-Identifier: MIT
#pragma once

#include "core/readers/Limits.h"
#include "core/readers/Place.h"
#include "core/readers/Sniff.h"
#include "core/readers/Trouble.h"
#include "platform/FileAccess.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace readers {

// A piece of the text a user reads in a file. A plain member's text is its bytes, to be decoded
// as a file's are (UTF-8, or UTF-16 after a byte-order mark); a document's or a PDF's is UTF-8.
struct Piece
{
    const Place *place = nullptr; // where it lies; valid until the next call of next()
    std::string_view text; // never empty; valid until the next call of next()
    // The first piece of a text: what follows is a text of its own, as another file would be.
    bool begins = false;
};

// Reads what is inside compressed files, archives, office documents and PDFs, a piece at a time,
// in bounded memory (see Limits). One reader serves one thread, a file at a time; readers on
// other threads share nothing with it.
class Reader
{
public:
    explicit Reader(Limits limits = {});
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // Starts on an open file, at path. False when its first bytes show none of the kinds looked
    // inside: the file is then read as it stands, and the reader holds nothing. The file must
    // stay open until close(), the next open() or the reader's end; a PDF is read by poppler
    // from the path.
    bool open(host::ReadableFile &file, const QByteArray &path);
    // The next piece of text; false once the file is read, or stopped by a trouble.
    bool next(Piece &piece);
    // Bytes of the file on disk read so far, from 0 to the file's length.
    std::int64_t progress() const;
    // What kept part of the file from being searched, a kind at a time, in the order they came.
    const std::vector<Trouble> &troubles() const;
    // Lets go of the file and all that was unpacked; the caller may stop at any piece.
    void close();

    const Limits &limits() const;

    struct State;

private:
    std::unique_ptr<State> d;
};

} // namespace readers

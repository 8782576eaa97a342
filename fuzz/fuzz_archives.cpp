// SPDX-License-Identifier: MIT
// The readers of compressed files and archives (and the zips that are documents) on any bytes:
// they end, within their limits, and what they give holds together: pieces that are never
// empty, a first piece that begins a text, progress that never falls or passes the file's end,
// and a file is looked inside exactly when its first bytes say so.

#include "core/readers/Reader.h"
#include "core/readers/Sniff.h"
#include "fuzz/Check.h"
#include "fuzz/MemoryFile.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    // PDFs have a target of their own; poppler would read them from a path.
    if (readers::sniff(bytes.substr(0, readers::kSniffBytes)) == readers::Kind::Pdf)
        return 0;
    // Small limits, so that a bomb ends soon and memory stays low under the sanitizers.
    readers::Limits limits;
    limits.unpacked = 64 * readers::Limits::kMiB;
    limits.ratioFrom = 4 * readers::Limits::kMiB;
    limits.held = 4 * readers::Limits::kMiB;
    limits.window = 16 * readers::Limits::kMiB;
    limits.sharedStrings = readers::Limits::kMiB;
    limits.xmlToken = readers::Limits::kMiB;

    MemoryFile file(bytes);
    readers::Reader reader(limits);
    const bool inside = reader.open(file, QByteArray());
    FUZZ_CHECK(
        inside == (readers::sniff(bytes.substr(0, readers::kSniffBytes)) != readers::Kind::Plain),
        QStringLiteral("looked inside: %1").arg(inside));
    readers::Piece piece;
    std::int64_t last = 0;
    bool first = true;
    while (reader.next(piece)) {
        FUZZ_CHECK(!piece.text.empty() && piece.place, QStringLiteral("an empty piece"));
        FUZZ_CHECK(!first || piece.begins, QStringLiteral("the first piece begins no text"));
        first = false;
        FUZZ_CHECK(reader.progress() >= last && reader.progress() <= std::int64_t(size),
                   QStringLiteral("progress %1 after %2 of %3")
                       .arg(reader.progress())
                       .arg(last)
                       .arg(size));
        last = reader.progress();
        (void)piece.place->shown();
    }
    FUZZ_CHECK(!inside || reader.progress() <= std::int64_t(size), QStringLiteral("progress"));
    (void)readers::troubleMessage(QStringLiteral("F"), reader.troubles(), limits);
    return 0;
}

// SPDX-License-Identifier: MIT
// A search list read from any bytes, in pieces of any sizes: the lines given, or the refusal,
// are those of a plain reading of the whole input by the same rules, and no line held is longer
// than the longest path (so the memory a list takes stays bounded).

#include "core/lists/ListFile.h"
#include "fuzz/Check.h"

#include <QList>

#include <algorithm>
#include <cstdint>

using namespace Qt::StringLiterals;
using core::ListReader;

namespace {

struct Given
{
    QByteArray line;
    ListReader::Line kind;
    std::int64_t number;
    bool operator==(const Given &) const = default;
};

struct Outcome
{
    QList<Given> lines;
    bool refused = false;
    QString why;
};

QString described(const Outcome &outcome)
{
    QString text = outcome.refused ? u"refused: "_s % outcome.why : u"taken:"_s;
    for (const Given &given : outcome.lines)
        text += u" ["_s % QString::number(given.number) % u':' % QString::number(int(given.kind))
            % u':' % QString::number(given.line.size()) % u']';
    return text;
}

// The rules, read off the whole input at once.
Outcome plainReading(const QByteArray &input)
{
    Outcome outcome;
    QList<QByteArray> lines = input.split('\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    qsizetype start = 0;
    int nulLines = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const bool head = start < ListReader::kHead;
        start += line.size() + 1;
        const qsizetype size = line.endsWith('\r') ? line.size() - 1 : line.size();
        const bool tooLong = size > ListReader::kLongestLine;
        const bool nul = line.contains('\0');
        if (head && (tooLong || (nul && ++nulLines > ListReader::kMostNulLines))) {
            outcome.refused = true;
            outcome.why = tooLong ? u"line"_s : u"binary"_s;
            outcome.lines.clear();
            return outcome;
        }
        const bool blank = std::all_of(line.begin(), line.end(),
                                       [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
        if (tooLong)
            outcome.lines.append(
                { line.first(ListReader::kLongestLine), ListReader::Line::TooLong, i + 1 });
        else if (nul)
            outcome.lines.append({ line, ListReader::Line::HoldsNul, i + 1 });
        else if (!blank)
            outcome.lines.append({ line, ListReader::Line::Path, i + 1 });
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte sets the size of the pieces the rest comes in, as a pipe would give them.
    const qsizetype piece = 1 + data[0] * 37;
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    Outcome read;
    ListReader reader([&](QByteArrayView line, ListReader::Line kind, std::int64_t number) {
        FUZZ_CHECK(line.size() <= ListReader::kLongestLine + 1,
                   u"a line of "_s % QString::number(line.size()) % u" bytes given"_s);
        read.lines.append({ line.toByteArray(), kind, number });
    });
    bool taken = true;
    for (qsizetype at = 0; taken && at < input.size(); at += piece)
        taken = reader.feed(QByteArrayView(input).sliced(at, std::min(piece, input.size() - at)));
    taken = taken && reader.finish();
    read.refused = !taken;
    if (read.refused) {
        FUZZ_CHECK(reader.refusal().startsWith(u"It is not a search list: "_s), reader.refusal());
        FUZZ_CHECK(read.lines.isEmpty(), u"lines given before a refusal: "_s % described(read));
        read.why = reader.refusal().contains(u"binary"_s) ? u"binary"_s : u"line"_s;
    }
    // Nothing more is taken once refused.
    FUZZ_CHECK(taken || !reader.feed("x\n"), u"taken after its refusal"_s);

    const Outcome expected = plainReading(input);
    FUZZ_CHECK(read.refused == expected.refused && read.why == expected.why
                   && read.lines == expected.lines,
               u"read "_s % described(read) % u"\n  expected "_s % described(expected));
    return 0;
}

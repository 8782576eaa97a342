// SPDX-License-Identifier: MIT
// The number patterns and the path helpers against the properties of their rules, for any
// pattern text, any value and any path.

#include "common/codeCommon.h"
#include "fuzz/Check.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

using namespace Qt::StringLiterals;
using namespace codeCommon;

namespace {

// Bytes as a text: either UTF-8 (invalid sequences become U+FFFD) or raw UTF-16 code units, so
// that lone surrogates and NULs reach the helpers too.
QString textFrom(const std::string &bytes, bool asUtf16)
{
    if (!asUtf16)
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    QString text(qsizetype(bytes.size() / 2), Qt::Uninitialized);
    std::memcpy(text.data(), bytes.data(), std::size_t(text.size()) * 2);
    return text;
}

// Bytes as a text made mostly of the characters a rule looks at.
QString textOf(const std::string &bytes, const QString &alphabet)
{
    QString text;
    for (const unsigned char b : bytes)
        text += alphabet[b % alphabet.size()];
    return text;
}

bool isPosition(QChar c)
{
    return c == u'0' || c == u'#';
}

// The rendering worked out the other way round: from the rightmost position leftwards, each takes
// the lowest digit not yet placed, the leftmost takes all that are left; then the spaces that
// stand left of everything shown are dropped.
QString expectedRendering(std::int64_t value, const QString &pattern)
{
    const QString sign = value < 0 ? u"-"_s : QString();
    QString digits = QString::number(value);
    if (value < 0)
        digits.remove(0, 1);

    qsizetype positionsLeft = std::count_if(pattern.begin(), pattern.end(), isPosition);
    if (positionsLeft == 0)
        return sign + digits + pattern;

    QString out;
    for (qsizetype i = pattern.size() - 1; i >= 0; --i) {
        const QChar c = pattern[i];
        if (!isPosition(c)) {
            out.prepend(c);
            continue;
        }
        --positionsLeft;
        QString here;
        if (positionsLeft == 0) {
            here = digits;
            digits.clear();
        } else if (!digits.isEmpty()) {
            here = digits.right(1);
            digits.chop(1);
        }
        if (here.isEmpty() && c == u'0')
            here = u"0"_s;
        out.prepend(here);
    }
    qsizetype firstShown = 0;
    while (firstShown < out.size() && !out[firstShown].isDigit())
        ++firstShown;
    return sign + out.mid(firstShown);
}

void checkFormat(std::int64_t value, double real, const QString &pattern, bool patternIsRule)
{
    const QString text = Format(value, pattern);
    const QString detail = u"value "_s + QString::number(value) + u" pattern "_s + shown(pattern)
        + u" gave "_s + shown(text);
    if (patternIsRule) {
        FUZZ_CHECK(text == expectedRendering(value, pattern),
                   detail + u" expected "_s + shown(expectedRendering(value, pattern)));
        // Every digit of the value shows, in order, after the optional sign.
        QString onlyDigits = text;
        onlyDigits.remove(u' ');
        const QString magnitude = QString::number(value).remove(u'-');
        FUZZ_CHECK(onlyDigits.endsWith(magnitude), detail);
    }
    // Nothing is invented: at most the sign, the surplus digits and the pattern's own characters.
    FUZZ_CHECK(text.size() <= 1 + 20 + pattern.size(), detail);

    const QString realText = Format(real, pattern);
    const double rounded = std::round(real);
    if (std::isfinite(rounded) && std::fabs(rounded) < 9.2e18) {
        FUZZ_CHECK(realText == Format(std::int64_t(rounded), pattern),
                   u"real "_s + QString::number(real, 'g', 17) + u" pattern "_s + shown(pattern)
                       + u" gave "_s + shown(realText));
    }
}

void checkFindLast(const QString &text, const QString &ch)
{
    const int p = FindLast(text, ch);
    const QString detail = shown(text) + u" find "_s + shown(ch) + u" gave "_s + QString::number(p);
    FUZZ_CHECK(p >= 0 && p <= text.size(), detail);
    if (ch.size() != 1) {
        FUZZ_CHECK(p == 0, detail);
        return;
    }
    if (p > 0)
        FUZZ_CHECK(text[p - 1] == ch[0], detail);
    FUZZ_CHECK(!text.mid(p).contains(ch[0]), detail);
}

void checkPath(const QString &path, QChar separator)
{
    const QString detail = shown(path) + u" separator "_s + shown(QString(separator));
    const QString name = GetFileName(path, separator);
    const QString directory = GetDirectory(path, separator);
    const QString base = GetBaseName(path, separator);

    FUZZ_CHECK(!name.contains(separator), detail + u" name "_s + shown(name));
    FUZZ_CHECK(path.endsWith(name), detail + u" name "_s + shown(name));
    const int p = FindLast(path, QString(separator));
    if (p == 0) {
        FUZZ_CHECK(name == path, detail);
        FUZZ_CHECK(directory.isEmpty(), detail + u" directory "_s + shown(directory));
    } else {
        // directory, separator, name give the path back; a bare drive already holds its backslash.
        const bool driveRoot = separator == u'\\' && directory.size() >= 2
            && directory.endsWith(u":\\"_s) && directory.size() == p;
        const QString joined
            = driveRoot ? QString(directory + name) : QString(directory + separator + name);
        FUZZ_CHECK(joined == path, detail + u" directory "_s + shown(directory));
        FUZZ_CHECK(driveRoot || !directory.endsWith(u':') || separator != u'\\', detail);
    }

    // The base name is the name up to its last dot, or the whole name without a dot.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) {
        FUZZ_CHECK(base == name, detail + u" base "_s + shown(base));
    } else {
        FUZZ_CHECK(name.startsWith(base + u'.'), detail + u" base "_s + shown(base));
        FUZZ_CHECK(!name.mid(base.size() + 1).contains(u'.'), detail + u" base "_s + shown(base));
    }
}

void checkTrimAtNull(const QString &text)
{
    const QString trimmed = TrimAtNull(text);
    const QString detail = shown(text) + u" gave "_s + shown(trimmed);
    FUZZ_CHECK(!trimmed.contains(QChar(0)), detail);
    FUZZ_CHECK(text.startsWith(trimmed), detail);
    if (text.contains(QChar(0)))
        FUZZ_CHECK(text[trimmed.size()] == QChar(0), detail);
    else
        FUZZ_CHECK(trimmed == text, detail);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const auto flags = in.ConsumeIntegral<std::uint8_t>();
    std::int64_t value = in.ConsumeIntegral<std::int64_t>();
    if (flags & 0x01) // most uses are small counts and percentages
        value %= 100000;
    double real = 0;
    const std::string realBytes = in.ConsumeBytesAsString(sizeof real);
    std::memcpy(&real, realBytes.data(), realBytes.size());
    const std::string patternBytes = in.ConsumeRandomLengthString(40);
    const std::string pathBytes = in.ConsumeRemainingBytesAsString();

    // A pattern of positions and spaces has an exact rendering; any other text must not crash.
    const bool patternIsRule = flags & 0x02;
    const QString pattern
        = patternIsRule ? textOf(patternBytes, u"0# "_s) : textFrom(patternBytes, flags & 0x04);
    checkFormat(value, real, pattern, patternIsRule);

    const QString path
        = (flags & 0x08) ? textOf(pathBytes, u"\\/.:aB\0"_s) : textFrom(pathBytes, flags & 0x10);
    const QChar separators[] = { u'\\', u'/', QChar(0), path.isEmpty() ? u'x' : path.front() };
    const QChar separator = separators[(flags >> 5) & 3];
    checkPath(path, separator);
    checkFindLast(path, QString(separator));
    checkFindLast(path, patternBytes.size() % 3 == 0 ? QString() : pattern.left(2));
    checkTrimAtNull(path);
    return 0;
}

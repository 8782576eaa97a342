// SPDX-License-Identifier: MIT
#include "common/codeCommon.h"

#include "common/version.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace codeCommon {

// Cuts paths and names apart and renders numbers as text. The path routines rest on a 1-based
// search for the last occurrence, where 0 means none, so its result serves directly as the start
// of what follows the match. The version and percentage texts both go through the integer
// rendering, which lays a number's digits into a pattern. Nothing here keeps state between calls.
int FindLast(const QString &text, const QString &ch)
{
    if (ch.size() != 1)
        return 0;
    return int(text.lastIndexOf(ch.front())) + 1;
}

// Without a separator the search gives 0 and the whole path comes back; a path that ends with one
// gives the empty text.
QString GetFileName(const QString &path, QChar separator)
{
    return path.mid(FindLast(path, separator));
}

QString GetDirectory(const QString &path, QChar separator)
{
    const int p = FindLast(path, separator);
    if (p == 0)
        return QString();
    QString d = path.left(p - 1);
    // With "C:\a.txt" the cut leaves "C:", which on Windows means the drive's current folder and
    // not its root, so the backslash goes back on.
    if (separator == u'\\' && d.endsWith(u':'))
        d += separator;
    return d;
}

QString GetBaseName(const QString &path, QChar separator)
{
    // The folders go first, so that a dot in a folder's name is not taken for the start of an
    // extension: "a.b/c" gives "c", and "x.tar.gz" gives "x.tar".
    const QString name = GetFileName(path, separator);
    const int q = FindLast(name, u"."_s);
    return q == 0 ? name : name.left(q - 1);
}

namespace {

template<typename Path, typename Separator> Path withSeparator(Path path, Separator separator)
{
    if (!path.endsWith(separator))
        path += separator;
    return path;
}

} // namespace

QString WithSeparator(const QString &path, QChar separator)
{
    return withSeparator(path, separator);
}

QByteArray WithSeparator(const QByteArray &path, QChar separator)
{
    return withSeparator(path, char(separator.toLatin1()));
}

QString TrimAtNull(const QString &text)
{
    const qsizetype q = text.indexOf(QChar(0));
    return q < 0 ? text : text.left(q);
}

QString GetVersion()
{
    return GetVersion(TRAWLIX_VERSION_MAJOR, TRAWLIX_VERSION_MINOR, TRAWLIX_VERSION_REVISION);
}

QString GetVersion(int major, int minor, int revision)
{
    // The pattern "0#" pads on the left, so 1, 2 and 10 give "1.02.10".
    return QString::number(major) % u'.' % Format(std::int64_t(minor), u"0#"_s) % u'.'
        % Format(std::int64_t(revision), u"0#"_s);
}

QString Format(std::int64_t value, const QString &pattern)
{
    // Taken as unsigned so that the lowest value has a magnitude too.
    const std::uint64_t magnitude = value < 0 ? 0 - std::uint64_t(value) : std::uint64_t(value);
    const QString digits = QString::number(magnitude);
    const auto isPosition = [](QChar c) { return c == u'0' || c == u'#'; };
    const qsizetype positions = std::count_if(pattern.begin(), pattern.end(), isPosition);

    QString shown;
    shown.reserve(digits.size() + pattern.size() + 1);
    if (value < 0)
        shown += u'-';
    if (positions == 0)
        shown += digits;
    // Digits go in from the right: position i (counted from the left) receives the digits from
    // index first(i) on, the leftmost one also every surplus digit in front of its own.
    qsizetype position = 0;
    // Negative when the pattern has more positions than the number has digits. 1234567 in "# ##0"
    // has a surplus of 3: the first position takes "1234", the others 5, 6 and 7, giving "1234
    // 567". 5 in "0#" has -1: the "0" pads, the "#" takes the 5, giving "05".
    const qsizetype surplus = digits.size() - positions;
    for (const QChar c : pattern) {
        if (!isPosition(c)) {
            // A minus sign alone does not count as something shown, so no space can come between
            // it and the first digit.
            if (shown.size() > (value < 0 ? 1 : 0))
                shown += c;
            continue;
        }
        const qsizetype first = position + surplus; // index in digits of this position's digit
        if (first >= 0 && position == 0)
            shown += QStringView(digits).left(first + 1);
        else if (first >= 0)
            shown += digits[first];
        else if (c == u'0')
            shown += u'0';
        ++position;
    }
    return shown;
}

QString Format(double value, const QString &pattern)
{
    const double rounded = std::round(value);
    // Written as a negated range test so that NaN, which fails every comparison, also ends up as
    // 0. The upper limit becomes 2^63 as a double, one more than the integer type holds, hence the
    // strict comparison before the cast.
    if (!(rounded > double(std::numeric_limits<std::int64_t>::min())
          && rounded < double(std::numeric_limits<std::int64_t>::max())))
        return Format(std::int64_t(0), pattern);
    return Format(std::int64_t(rounded), pattern);
}

QString Percentage(std::int64_t part, std::int64_t whole)
{
    const float share = float(double(part) / double(whole));
    return Format(double(share * 100.0f), u"##0"_s);
}

} // namespace codeCommon

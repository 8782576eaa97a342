// SPDX-License-Identifier: MIT
#include "core/readers/Trouble.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace readers {

QString shownSize(std::int64_t bytes)
{
    if (bytes >= (std::int64_t(1) << 30) && bytes % (std::int64_t(1) << 30) == 0)
        return u"%1 GiB"_s.arg(bytes >> 30);
    if (bytes >= Limits::kMiB && bytes % Limits::kMiB == 0)
        return u"%1 MiB"_s.arg(bytes >> 20);
    return u"%1 bytes"_s.arg(bytes);
}

namespace {

// Path and place are joined with QString's multi-argument arg(), so that a "%1" in a name stays
// as it is.
QString line(const QString &path, const Trouble &t, const Limits &limits)
{
    const QString where = t.place.shown();
    const QString subject = where.isEmpty() ? path : u"%1: %2"_s.arg(path, where);
    const bool several = t.more > 0;
    const QString those
        = several ? u"%1 and %2 more"_s.arg(subject, QString::number(t.more)) : subject;
    const QString is = several ? u"are"_s : u"is"_s;
    const QString itWas = several ? u"they were"_s : u"it was"_s;
    switch (t.kind) {
    case Trouble::Kind::Encrypted:
        return u"%1 %2 encrypted; %3 not searched."_s.arg(those, is, itWas);
    case Trouble::Kind::Damaged:
        if (t.at >= 0)
            return u"%1 is damaged at byte %2; the rest was not searched."_s.arg(
                subject, QString::number(t.at));
        return u"%1 is damaged; the rest was not searched."_s.arg(subject);
    case Trouble::Kind::Unreadable:
        return u"%1 could not be read to its end; the rest was not searched."_s.arg(subject);
    case Trouble::Kind::TooLarge:
        return u"%1 holds more than %2 when unpacked; the rest was not searched."_s.arg(
            path, shownSize(limits.unpacked));
    case Trouble::Kind::Bomb:
        return u"%1 unpacks to more than %2 times its size; the rest was not searched."_s.arg(
            path, QString::number(limits.ratio));
    case Trouble::Kind::TooDeep:
        return u"%1 %2 packed more than %3 levels deep; %4 not searched."_s.arg(
            those, is, QString::number(limits.depth), itWas);
    case Trouble::Kind::TooLargeToHold:
        return u"%1 %2 larger than %3 inside another archive; %4 not searched."_s.arg(
            those, is, shownSize(limits.held), itWas);
    case Trouble::Kind::Window:
        return u"%1 would need more than %2 of memory to unpack; %3 not searched."_s.arg(
            those, shownSize(limits.window), itWas);
    case Trouble::Kind::XmlTooDeep:
        return u"%1 is built too deep or too long to be read; the rest was not searched."_s.arg(
            subject);
    }
    return subject;
}

} // namespace

QString troubleMessage(const QString &path, const std::vector<Trouble> &troubles,
                       const Limits &limits)
{
    QStringList lines;
    for (const Trouble &t : troubles)
        lines.append(line(path, t, limits));
    return lines.join(u'\n');
}

} // namespace readers

// SPDX-License-Identifier: MIT
#include "core/readers/Place.h"

using namespace Qt::StringLiterals;

namespace readers {

// Turns a Place into the line a user reads: the members' paths joined, then page, sheet, slide and
// part where set.
QString shownPath(const QByteArray &path)
{
    return QString::fromUtf8(path);
}

QString Place::shown() const
{
    QString text;
    for (const QByteArray &member : members) {
        // A compressed stream's one member has an empty name: "" and "a.txt" show as "a.txt".
        if (member.isEmpty())
            continue;
        if (!text.isEmpty())
            text += u'/';
        text += shownPath(member);
    }
    const auto add = [&](const QString &what) { text += text.isEmpty() ? what : u", "_s + what; };
    if (page > 0)
        add(u"page %1"_s.arg(page));
    if (!sheet.isEmpty())
        add(u"sheet "_s + sheet);
    if (slide > 0)
        add(u"slide %1"_s.arg(slide));
    if (!part.isEmpty())
        add(part);
    return text;
}

} // namespace readers

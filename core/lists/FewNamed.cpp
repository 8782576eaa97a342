// SPDX-License-Identifier: MIT
#include "core/lists/FewNamed.h"

#include <QFile>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace core {

namespace {

// Longer paths are cut in the middle: a box as wide as a path of 4,095 bytes would not fit a
// screen.
constexpr qsizetype kLongestShown = 200;

} // namespace

QString shownPath(const QByteArray &path)
{
    QString shown = QFile::decodeName(path).replace(QChar(0), u'\u2400').replace(u'\n', u'\u2424');
    if (shown.size() > kLongestShown)
        shown = shown.left(kLongestShown / 2) % u'\u2026' % shown.right(kLongestShown / 2);
    return shown;
}

void FewNamed::add(const QString &shown)
{
    if (mNamed.size() < kNamed)
        mNamed.append(shown);
    ++mCount;
}

QString FewNamed::lines() const
{
    QString text = mNamed.join(u'\n');
    if (mCount > mNamed.size())
        text += u"\nand "_s % QLocale(QLocale::English).toString(mCount - mNamed.size())
            % u" more."_s;
    return text;
}

} // namespace core

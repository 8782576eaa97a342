// SPDX-License-Identifier: MIT
#include "ui/controls/Twips.h"

#include <QAbstractButton>
#include <QHash>
#include <QLabel>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {

// A caption as a screen reader reads it: without its access-key mark.
QString spoken(QString caption)
{
    return caption.remove(u'&');
}

// Where a label moved aside stood in its layout.
constexpr char kLaidOutX[] = "laidOutX";

// The labels beside an auto-size label on its right, in the same row, stand at their laid-out
// place or a space clear of it, whichever is further right: in a face wider than the laid-out
// one the two texts would run into each other.
void keepClear(const QLabel *label)
{
    const int clear = label->geometry().right() + 1 + label->fontMetrics().horizontalAdvance(u' ');
    for (QLabel *next : label->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        const QVariant laidOut = next->property(kLaidOutX);
        const int home = laidOut.isValid() ? laidOut.toInt() : next->x();
        const bool sameRow
            = next->y() < label->geometry().bottom() && label->y() < next->geometry().bottom();
        if (next == label || home <= label->x() || !sameRow)
            continue;
        const int x = std::max(home, clear);
        if (x == next->x())
            continue;
        next->setProperty(kLaidOutX, home);
        next->move(x, next->y());
    }
}

} // namespace

void placeControl(QWidget *control, const char *name, QRect geometry, const QString &caption,
                  const QString &toolTip)
{
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(geometry);
    if (!toolTip.isEmpty())
        control->setToolTip(toolTip);
    control->setAccessibleName(caption.isEmpty() ? toolTip : spoken(caption));
}

void setCaption(QAbstractButton *button, const QString &caption)
{
    button->setText(caption);
    button->setAccessibleName(spoken(caption));
}

void setAutoSizeCaption(QLabel *label, const QString &caption)
{
    if (label->text() == caption)
        return;
    label->setText(caption);
    label->setAccessibleName(caption);
    // Laying out a caption's text costs more than the checks of a small file, and the progress
    // labels show the same few captions over and over.
    static QHash<QString, QSize> sizes;
    const QString key = label->font().key() % u'\n' % caption;
    if (const auto known = sizes.constFind(key); known != sizes.cend()) {
        label->resize(*known);
    } else {
        label->adjustSize();
        sizes.insert(key, label->size());
    }
    keepClear(label);
}

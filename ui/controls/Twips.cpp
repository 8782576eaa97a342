// SPDX-License-Identifier: MIT
#include "ui/controls/Twips.h"

#include <QAbstractButton>
#include <QHash>
#include <QLabel>
#include <QWidget>

namespace {

// A caption as a screen reader reads it: without its access-key mark.
QString spoken(QString caption)
{
    return caption.remove(u'&');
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
        return;
    }
    label->adjustSize();
    sizes.insert(key, label->size());
}

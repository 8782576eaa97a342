/*
 * Gives widgets their names, places and texts, keeping the accessible name in step with the
 * caption.
 */
#include "Twips.h"

#include <QLabel>
#include <QWidget>

void placeControl(QWidget *control, const char *name, QRect geometry, const QString &caption,
                  const QString &toolTip)
{
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(geometry);
    if (!toolTip.isEmpty())
        control->setToolTip(toolTip);
    QString accessible = caption;
    // The ampersand only marks the shortcut letter: "&Open" is announced as "Open".
    accessible.remove(u'&');
    control->setAccessibleName(accessible.isEmpty() ? toolTip : accessible);
}

void setAutoSizeCaption(QLabel *label, const QString &caption)
{
    // An unchanged caption costs no new layout.
    if (label->text() == caption)
        return;
    label->setText(caption);
    label->setAccessibleName(caption);
    label->adjustSize();
}

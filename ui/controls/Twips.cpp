#include "Twips.h"

#include <QHash>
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
    accessible.remove(u'&');
    control->setAccessibleName(accessible.isEmpty() ? toolTip : accessible);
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

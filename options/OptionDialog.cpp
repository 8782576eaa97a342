/*
 * Builds the fixed window, buttons and focus chain that the option dialogs are assembled from.
 * Each button is created as a child of its container, which owns it, and then placed and named by
 * placeControl.
 */
#include "OptionDialog.h"

#include "Twips.h"

#include <QButtonGroup>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>

namespace options {

void setUpWindow(QDialog *dialog, const char *name, const QString &caption, int clientWidth,
                 int clientHeight)
{
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setWindowTitle(caption);
    // CustomizeWindowHint switches off the default title bar hints, so just the ones listed here
    // appear.
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                           | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint);
    dialog->setModal(true);
    dialog->setFixedSize(twips(clientWidth), twips(clientHeight));
    dialog->setSizeGripEnabled(false);
}

QRadioButton *optionButton(QWidget *container, QButtonGroup *group, const char *name, int index,
                           QRect geometry, const QString &caption, const QString &toolTip)
{
    auto *button = new QRadioButton(caption, container);
    // Kept in a local so that the bytes outlive the raw pointer passed to placeControl; "oEdit"
    // with index 1 gives "oEdit(1)".
    const QByteArray indexed = QByteArray(name) + '(' + QByteArray::number(index) + ')';
    placeControl(button, indexed.constData(), geometry, caption, toolTip);
    group->addButton(button, index);
    return button;
}

QPushButton *commandButton(QWidget *container, const char *name, QRect geometry,
                           const QString &caption, const QString &toolTip)
{
    auto *button = new QPushButton(caption, container);
    placeControl(button, name, geometry, caption, toolTip);
    return button;
}

// Checking a button emits the group's toggle signals, so connected handlers run as well. Clearing
// emits them with checked false.
void selectOption(QButtonGroup *group, int code)
{
    if (QAbstractButton *button = group->button(code)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group cannot be emptied; for a moment it is not exclusive.
    group->setExclusive(false);
    for (QAbstractButton *other : group->buttons())
        other->setChecked(false);
    group->setExclusive(true);
}

// Links neighbours pairwise: three controls A, B, C give the calls (A, B) and (B, C). A single
// control links nothing.
void setFocusOrder(std::initializer_list<QWidget *> controls)
{
    QWidget *previous = nullptr;
    for (QWidget *control : controls) {
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

} // namespace options

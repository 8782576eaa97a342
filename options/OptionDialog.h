#pragma once

#include <QRect>
#include <QString>

#include <initializer_list>

class QAbstractButton;
class QButtonGroup;
class QDialog;
class QPushButton;
class QRadioButton;
class QWidget;

// What the two option dialogs share: their window, their buttons and their option groups.
namespace options {

// A fixed dialog without minimise and maximise buttons, with a client area in twips.
void setUpWindow(QDialog *dialog, const char *name, const QString &caption, int clientWidth,
                 int clientHeight);

// Option button index of group, named "<name>(<index>)"; the group's id is the index.
QRadioButton *optionButton(QWidget *container, QButtonGroup *group, const char *name, int index,
                           QRect geometry, const QString &caption, const QString &toolTip);

QPushButton *commandButton(QWidget *container, const char *name, QRect geometry,
                           const QString &caption, const QString &toolTip);

// Selects the option button of code as a click would; a code without a button leaves none
// selected.
void selectOption(QButtonGroup *group, int code);

// Links the controls into the keyboard focus order, first to last.
void setFocusOrder(std::initializer_list<QWidget *> controls);

} // namespace options

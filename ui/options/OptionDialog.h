// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QRect>
#include <QString>

#include <initializer_list>

class QAbstractButton;
class QButtonGroup;
class QGroupBox;
class QPushButton;
class QRadioButton;

// What the two option dialogs share: a fixed modal window over the main window, a frame with
// one group of option buttons whose ids are the codes they stand for, and OK and Cancel. A
// click on an option, by the user or by the program, changes the code at once; OK keeps it,
// Cancel, Escape and the close box put back the code in force at load.
class OptionDialog : public QDialog
{
    Q_OBJECT

public:
    QGroupBox *Frame1 = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    virtual void btnOk_Click() = 0;
    virtual void btnCancel_Click() = 0;
    void reject() override;

protected:
    // The window, with its client area in twips.
    OptionDialog(QWidget *owner, const char *name, const QString &caption, int clientWidth,
                 int clientHeight);

    // The frame that holds the options.
    void addFrame(const QString &caption, QRect geometry);
    // Option button index of the group, named "<name>(<index>)".
    QRadioButton *addOption(QWidget *container, const char *name, int index, QRect geometry,
                            const QString &caption, const QString &toolTip);
    void addButtons(QRect okGeometry, QRect cancelGeometry);
    // Calls optionClicked for every option that becomes selected.
    void connectHandlers();
    // Selects the option button of code as a click would; a code without a button leaves none
    // selected.
    void selectOption(int code);
    // The option selected, or null.
    QAbstractButton *selectedOption() const;
    // Links the controls into the keyboard focus order, first to last.
    static void setFocusOrder(std::initializer_list<QWidget *> controls);

    virtual void optionClicked(int index) = 0;

private:
    QButtonGroup *mGroup = nullptr;
};

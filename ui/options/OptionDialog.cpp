// SPDX-License-Identifier: MIT
#include "ui/options/OptionDialog.h"

#include "ui/controls/Fonts.h"
#include "ui/controls/Twips.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;

// Holds the common skeleton of the option dialogs, which a derived constructor fills in a set
// order. The controls come first, through addFrame, addOption and addButtons; then
// connectHandlers, which needs both buttons to exist; then the load, which may call selectOption.
// An option's index is its id in mGroup, and that id travels from addOption through the group's
// signal to optionClicked. Closing by Escape or the close box is led into btnCancel_Click, so a
// derived class undoes its changes in one place.
OptionDialog::OptionDialog(QWidget *owner, const char *name, const QString &caption,
                           int clientWidth, int clientHeight)
    : QDialog(owner)
    , mGroup(new QButtonGroup(this))
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                   | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(twips(clientWidth), twips(clientHeight));
    setSizeGripEnabled(false);
}

void OptionDialog::addFrame(const QString &caption, QRect geometry)
{
    Frame1 = new QGroupBox(caption, this);
    placeControl(Frame1, "Frame1", geometry, caption);
}

QRadioButton *OptionDialog::addOption(QWidget *container, const char *name, int index,
                                      QRect geometry, const QString &caption,
                                      const QString &toolTip)
{
    auto *button = new QRadioButton(caption, container);
    // Name "oEdit" with index 1 gives "oEdit(1)". The array is a local of its own so that the
    // pointer from constData() stays valid during the call.
    const QByteArray indexed = QByteArray(name) + '(' + QByteArray::number(index) + ')';
    placeControl(button, indexed.constData(), geometry, caption, toolTip);
    // The explicit id is what selectOption looks up and what optionClicked receives.
    mGroup->addButton(button, index);
    return button;
}

void OptionDialog::addButtons(QRect okGeometry, QRect cancelGeometry)
{
    btnOk = new QPushButton(u"&Ok"_s, this);
    placeControl(btnOk, "btnOk", okGeometry, btnOk->text(), u"Save changes"_s);
    btnCancel = new QPushButton(u"&Cancel"_s, this);
    placeControl(btnCancel, "btnCancel", cancelGeometry, btnCancel->text(), u"Discard changes"_s);
    btnOk->setFont(boldFont());
    btnCancel->setFont(boldFont());
    btnOk->setDefault(true);
}

void OptionDialog::connectHandlers()
{
    // A change of selection toggles two buttons, the one left and the one entered; only the second
    // is passed on. Toggling, unlike clicking, is also signalled for setChecked, so selectOption
    // reaches optionClicked too.
    connect(mGroup, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
        if (checked)
            optionClicked(index);
    });
    connect(btnOk, &QPushButton::clicked, this, &OptionDialog::btnOk_Click);
    connect(btnCancel, &QPushButton::clicked, this, &OptionDialog::btnCancel_Click);
}

void OptionDialog::selectOption(int code)
{
    QAbstractButton *selected = mGroup->button(code);
    if (selected) {
        // A button that is already checked signals nothing, so optionClicked does not run then.
        // The state set up before the load must therefore already suit the option checked there.
        selected->setChecked(true);
    } else {
        // An exclusive group cannot be emptied; for a moment it is not exclusive.
        mGroup->setExclusive(false);
        // These toggles report false, which connectHandlers drops, so the code in force stays as
        // it was.
        for (QAbstractButton *other : mGroup->buttons())
            other->setChecked(false);
        mGroup->setExclusive(true);
    }
    // The group is one Tab stop, at its selected option. The toolkit moves the stop only when an
    // option takes the focus, so until then Tab would stop at the first option of the group.
    for (QAbstractButton *option : mGroup->buttons()) {
        // With nothing selected every option is a Tab stop; otherwise the group could not be
        // reached by Tab.
        const bool stop = option == selected || !selected;
        option->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

QAbstractButton *OptionDialog::selectedOption() const
{
    return mGroup->checkedButton();
}

void OptionDialog::setFocusOrder(std::initializer_list<QWidget *> controls)
{
    QWidget *previous = nullptr;
    for (QWidget *control : controls) {
        // Tab order is set in pairs: A, B, C gives A to B, then B to C.
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

void OptionDialog::reject()
{
    // An override of btnCancel_Click must close with QDialog::reject(); a plain reject() would
    // come back here without end.
    btnCancel_Click();
}

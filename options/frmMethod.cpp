/*
 * Lets the user choose how binary files are read and saves the choice. Each selection goes
 * straight into the shared gReadMethod, so the new value is in force while the dialog is still
 * open. OK writes it to the settings, and Cancel returns to the value remembered at load.
 */
#include "frmMethod.h"

#include "Fonts.h"
#include "Host.h"
#include "OptionDialog.h"
#include "Twips.h"
#include "codeMain.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;
using namespace codeMain;

// Signals are connected after createControls has checked the first button; connected earlier, that
// check would overwrite gReadMethod with 0 before Form_Load could read it.
frmMethod::frmMethod(QWidget *owner)
    : QDialog(owner)
{
    createControls();
    connectHandlers();
    Form_Load();
}

void frmMethod::createControls()
{
    // The toolkit's default face: a window does not take its owner's font.
    options::setUpWindow(this, "frmMethod", u"Read Method"_s, 2700, 1905);

    Frame1 = new QGroupBox(u"Select Method"_s, this);
    placeControl(Frame1, "Frame1", twipsRect(60, 30, 2565, 1275), u"Select Method"_s);
    mMethodGroup = new QButtonGroup(this);
    oMethod[0]
        = options::optionButton(Frame1, mMethodGroup, "oMethod", 0, twipsRect(90, 270, 975, 255),
                                u"ASCII"_s, u"Read the file in ASCII. Binary files are skipped"_s);
    oMethod[1] = options::optionButton(Frame1, mMethodGroup, "oMethod", 1,
                                       twipsRect(90, 615, 975, 225), u"Binary"_s,
                                       u"Read binary files in Binary. Other files are in ASCII"_s);
    oMethod[2] = options::optionButton(
        Frame1, mMethodGroup, "oMethod", 2, twipsRect(90, 930, 975, 225), u"Ask"_s,
        u"Read files in ASCII. Ask user if a binary file is found"_s);

    btnOk = options::commandButton(this, "btnOk", twipsRect(330, 1410, 1095, 405), u"&Ok"_s,
                                   u"Save changes"_s);
    btnCancel = options::commandButton(this, "btnCancel", twipsRect(1530, 1410, 1095, 405),
                                       u"&Cancel"_s, u"Discard changes"_s);
    btnOk->setFont(boldFont());
    btnCancel->setFont(boldFont());
    btnOk->setDefault(true);

    // The state at design: "ASCII" selected.
    oMethod[0]->setChecked(true);

    options::setFocusOrder({ Frame1, oMethod[2], oMethod[1], oMethod[0], btnOk, btnCancel });
}

void frmMethod::connectHandlers()
{
    // The button losing the selection also emits, with checked false; it is ignored so that its
    // index is not stored.
    connect(mMethodGroup, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
        if (checked)
            oMethod_Click(index);
    });
    connect(btnOk, &QPushButton::clicked, this, &frmMethod::btnOk_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmMethod::btnCancel_Click);
}

// The old method is saved before the selection can change it. A stored 1 checks and focuses
// oMethod[1]; a stored 5 has no button, so nothing is checked, gReadMethod stays 5 and the focus
// goes to oMethod[2].
void frmMethod::Form_Load()
{
    mOldMethod = gReadMethod;
    options::selectOption(mMethodGroup, gReadMethod);
    // The option group is the first stop of the focus order; it is entered at its selection.
    QAbstractButton *selected = mMethodGroup->checkedButton();
    (selected ? selected : oMethod[2])->setFocus();
}

void frmMethod::oMethod_Click(int index)
{
    gReadMethod = std::int16_t(index);
}

// gReadMethod already holds the choice, so just the setting is written, as decimal text: method 2
// becomes "2".
void frmMethod::btnOk_Click()
{
    SaveSetting(kSettingsApp, kSettingsSection, kReadMethodKey, QString::number(gReadMethod));
    accept();
}

void frmMethod::btnCancel_Click()
{
    gReadMethod = mOldMethod;
    // Named with its class on purpose: a plain reject() would call the override below, which calls
    // this method again without end.
    QDialog::reject();
}

void frmMethod::reject()
{
    btnCancel_Click();
}

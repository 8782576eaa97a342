// SPDX-License-Identifier: MIT
#include "ui/options/frmMethod.h"

#include "core/codeMain.h"
#include "platform/Host.h"
#include "ui/controls/Fonts.h"
#include "ui/controls/Twips.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;
using namespace codeMain;

// Lets the user pick how files are read, with gReadMethod changed at each new selection rather
// than at OK. OK only saves the value already in force; Cancel puts back the one Form_Load kept in
// mOldMethod. Connecting the handlers after createControls keeps the preset option from writing 0
// over the stored method before it is loaded.
frmMethod::frmMethod(QWidget *owner)
    : OptionDialog(owner, "frmMethod", u"Read Method"_s, 2700, 1905)
{
    createControls();
    connectHandlers();
    Form_Load();
    fitCaptions(this);
}

void frmMethod::createControls()
{
    // The toolkit's default face: a window does not take its owner's font.
    addFrame(u"Select Method"_s, twipsRect(60, 30, 2565, 1275));
    oMethod[0] = addOption(Frame1, "oMethod", 0, twipsRect(90, 270, 975, 255), u"ASCII"_s,
                           u"Read the file in ASCII. Binary files are skipped"_s);
    oMethod[1] = addOption(Frame1, "oMethod", 1, twipsRect(90, 615, 975, 225), u"Binary"_s,
                           u"Read binary files in Binary. Other files are in ASCII"_s);
    oMethod[2] = addOption(Frame1, "oMethod", 2, twipsRect(90, 930, 975, 225), u"Ask"_s,
                           u"Read files in ASCII. Ask user if a binary file is found"_s);
    addButtons(twipsRect(330, 1410, 1095, 405), twipsRect(1530, 1410, 1095, 405));

    // Until the load: "ASCII" selected.
    oMethod[0]->setChecked(true);

    // Once an option is selected, selectOption leaves it as the group's single Tab stop. The order
    // among the three matters when none is selected; oMethod[2] then comes first, and Form_Load
    // gives it the focus.
    setFocusOrder({ Frame1, oMethod[2], oMethod[1], oMethod[0], btnOk, btnCancel });
}

void frmMethod::Form_Load()
{
    // Kept before selectOption, which can lead to a write through oMethod_Click.
    mOldMethod = gReadMethod;
    selectOption(gReadMethod);
    // The option group is the first stop of the focus order; it is entered at its selection.
    QAbstractButton *selected = selectedOption();
    (selected ? selected : oMethod[2])->setFocus();
}

void frmMethod::oMethod_Click(int index)
{
    gReadMethod = std::int16_t(index);
}

void frmMethod::btnOk_Click()
{
    // Saved as decimal text, so method 2 is written as "2".
    SaveSetting(kSettingsApp, kSettingsSection, kReadMethodKey, QString::number(gReadMethod));
    accept();
}

void frmMethod::btnCancel_Click()
{
    gReadMethod = mOldMethod;
    QDialog::reject();
}

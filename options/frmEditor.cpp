/*
 * Lets the user choose how results are opened and writes that choice to the settings. The radio
 * buttons change the shared gEditorType at once, while the path stays in the text box until OK. OK
 * stores both; Cancel puts back the type remembered at load. Construction therefore has a fixed
 * order: controls, then signals, then the stored values.
 */
#include "frmEditor.h"

#include "BrowseForEditor.h"
#include "Fonts.h"
#include "Host.h"
#include "OptionDialog.h"
#include "Twips.h"
#include "codeCommon.h"
#include "codeMain.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;
using namespace codeMain;

frmEditor::frmEditor(QWidget *owner)
    : QDialog(owner)
{
    createControls();
    connectHandlers();
    Form_Load();
}

void frmEditor::createControls()
{
    options::setUpWindow(this, "frmEditor", u"File Editor"_s, 4680, 2235);
    setFont(windowFont());

    Frame1 = new QGroupBox(u"Select Editor"_s, this);
    placeControl(Frame1, "Frame1", twipsRect(60, 30, 4575, 1605), u"Select Editor"_s);
    mEditGroup = new QButtonGroup(this);
    oEdit[0]
        = options::optionButton(Frame1, mEditGroup, "oEdit", 0, twipsRect(90, 270, 2325, 255),
                                u"Default"_s, u"Use the associated program for this filetype"_s);
    oEdit[1] = options::optionButton(Frame1, mEditGroup, "oEdit", 1, twipsRect(90, 570, 2235, 225),
                                     u"User Defiend"_s, u"Use the specified editor"_s);
    txtEdit = new QLineEdit(Frame1);
    placeControl(txtEdit, "txtEdit", twipsRect(360, 840, 3645, 330), QString(),
                 u"Specified editor"_s);
    // Drawn as an ellipsis; the classic caption got it from a symbol face.
    btnBrowse = options::commandButton(Frame1, "btnBrowse", twipsRect(4110, 840, 345, 315),
                                       u"\u2026"_s, u"Browse for an editor"_s);
    QFont browseFont = boldFont();
    browseFont.setPointSizeF(8.25);
    btnBrowse->setFont(browseFont);
    btnBrowse->setAccessibleName(u"Browse for an editor"_s);
    oEdit[2] = options::optionButton(Frame1, mEditGroup, "oEdit", 2, twipsRect(90, 1260, 2235, 225),
                                     u"Ask"_s, u"Ask user what to do"_s);

    btnOk = options::commandButton(this, "btnOk", twipsRect(2310, 1740, 1095, 405), u"&Ok"_s,
                                   u"Save changes"_s);
    btnCancel = options::commandButton(this, "btnCancel", twipsRect(3510, 1740, 1095, 405),
                                       u"&Cancel"_s, u"Discard changes"_s);
    btnOk->setFont(boldFont());
    btnCancel->setFont(boldFont());
    btnOk->setDefault(true);

    // The state at design: "Default" selected, the editor box and its button disabled.
    oEdit[0]->setChecked(true);
    // Set by hand because no handler is connected yet. With a stored type of 0, Form_Load selects
    // a button that is already checked, so no toggle follows to set these states.
    txtEdit->setEnabled(false);
    btnBrowse->setEnabled(false);

    options::setFocusOrder(
        { btnCancel, btnOk, Frame1, oEdit[0], oEdit[1], txtEdit, btnBrowse, oEdit[2] });
    btnCancel->setFocus();
}

void frmEditor::connectHandlers()
{
    // idToggled also fires when code checks a button, so Form_Load reaches oEdit_Click too. A
    // change of selection emits twice, once for the button switched off; the test lets just the
    // newly checked one through.
    connect(mEditGroup, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
        if (checked)
            oEdit_Click(index);
    });
    connect(btnBrowse, &QPushButton::clicked, this, &frmEditor::btnBrowse_Click);
    connect(btnOk, &QPushButton::clicked, this, &frmEditor::btnOk_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmEditor::btnCancel_Click);
}

void frmEditor::Form_Load()
{
    // Must come before selectOption, whose toggle can write gEditorType. A stored type without a
    // button, such as 7, clears the selection and leaves gEditorType at 7.
    mOldType = gEditorType;
    options::selectOption(mEditGroup, gEditorType);
    txtEdit->setText(gEditorPath);
}

// Keeps the path controls in step with the choice: index 1 enables them, 0 and 2 disable them. The
// path text itself is kept.
void frmEditor::oEdit_Click(int index)
{
    const bool userDefined = index == EditorUserDefined;
    txtEdit->setEnabled(userDefined);
    btnBrowse->setEnabled(userDefined);
    gEditorType = std::int16_t(index);
}

// When the browse call returns false the text box keeps its content. A chosen path reaches
// gEditorPath on OK.
void frmEditor::btnBrowse_Click()
{
    // The open-file dialog belongs to the main window, not to this one.
    QWidget *mainWindow = parentWidget() ? parentWidget()->window() : nullptr;
    if (codeCommon::BrowseForEditor(gOfn, mainWindow))
        txtEdit->setText(codeCommon::TrimAtNull(gOfn.lpstrFile));
}

// The path is stored whatever type is selected, so it is still there when the user returns to the
// specified editor.
void frmEditor::btnOk_Click()
{
    gEditorPath = txtEdit->text();
    SaveSetting(kSettingsApp, kSettingsSection, kFileEditorKey, gEditorPath);
    SaveSetting(kSettingsApp, kSettingsSection, kEditorTypeKey, QString::number(gEditorType));
    accept();
}

// Restoring the type is enough, since gEditorPath has not been touched before OK.
void frmEditor::btnCancel_Click()
{
    gEditorType = mOldType;
    QDialog::reject();
}

void frmEditor::reject()
{
    btnCancel_Click();
}

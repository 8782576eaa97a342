// SPDX-License-Identifier: MIT
#include "ui/options/frmEditor.h"

#include "common/codeCommon.h"
#include "core/BrowseForEditor.h"
#include "core/codeMain.h"
#include "platform/Host.h"
#include "ui/controls/Fonts.h"
#include "ui/controls/Twips.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;
using namespace codeMain;

// Edits the editor choice in two ways: the type goes into gEditorType as soon as an option is
// selected, while the path stays in the text box until OK copies it to gEditorPath. Cancel
// therefore has only the type to put back. Controls are built before the handlers are connected,
// so the preset option does not overwrite gEditorType, and the load comes after, so that selecting
// the stored type also sets the state of the path box.
frmEditor::frmEditor(QWidget *owner)
    : OptionDialog(owner, "frmEditor", u"File Editor"_s, 4680, 2235)
{
    createControls();
    connectHandlers();
    connect(btnBrowse, &QPushButton::clicked, this, &frmEditor::btnBrowse_Click);
    Form_Load();
    fitCaptions(this);
}

void frmEditor::createControls()
{
    setFont(windowFont());

    addFrame(u"Select Editor"_s, twipsRect(60, 30, 4575, 1605));
    oEdit[0] = addOption(Frame1, "oEdit", 0, twipsRect(90, 270, 2325, 255), u"Default"_s,
                         u"Use the associated program for this filetype"_s);
    oEdit[1] = addOption(Frame1, "oEdit", 1, twipsRect(90, 570, 2235, 225), u"User Defiend"_s,
                         u"Use the specified editor"_s);
    txtEdit = new QLineEdit(Frame1);
    placeControl(txtEdit, "txtEdit", twipsRect(360, 840, 3645, 330), QString(),
                 u"Specified editor"_s);
    // Text beyond this length is cut, whether typed or set by Form_Load, so OK never stores a
    // longer path.
    txtEdit->setMaxLength(kLongestText);
    // An ellipsis, as the caption is drawn in a symbol face elsewhere.
    btnBrowse = new QPushButton(u"\u2026"_s, Frame1);
    placeControl(btnBrowse, "btnBrowse", twipsRect(4110, 840, 345, 315), QString(),
                 u"Browse for an editor"_s);
    QFont browseFont = boldFont();
    browseFont.setPointSizeF(8.25);
    btnBrowse->setFont(browseFont);
    oEdit[2] = addOption(Frame1, "oEdit", 2, twipsRect(90, 1260, 2235, 225), u"Ask"_s,
                         u"Ask user what to do"_s);
    addButtons(twipsRect(2310, 1740, 1095, 405), twipsRect(3510, 1740, 1095, 405));

    // Until the load: "Default" selected, the editor box and its button disabled.
    oEdit[0]->setChecked(true);
    // These two lines count when the stored type is 0: selectOption then finds oEdit[0] already
    // checked, and oEdit_Click does not run to disable them.
    txtEdit->setEnabled(false);
    btnBrowse->setEnabled(false);

    setFocusOrder({ btnCancel, btnOk, Frame1, oEdit[0], oEdit[1], txtEdit, btnBrowse, oEdit[2] });
    btnCancel->setFocus();
}

void frmEditor::Form_Load()
{
    // Taken before any option can write to gEditorType; btnCancel_Click relies on it.
    mOldType = gEditorType;
    selectOption(gEditorType);
    txtEdit->setText(gEditorPath);
}

void frmEditor::oEdit_Click(int index)
{
    // Other types disable the box but keep its text, so the path returns when the user comes back
    // to this option.
    const bool userDefined = index == EditorUserDefined;
    txtEdit->setEnabled(userDefined);
    btnBrowse->setEnabled(userDefined);
    gEditorType = std::int16_t(index);
}

void frmEditor::btnBrowse_Click()
{
    // The open-file dialog belongs to the main window, not to this one.
    QWidget *mainWindow = parentWidget() ? parentWidget()->window() : nullptr;
    // The chosen file only fills the box; a false result leaves the text alone. The buffer is cut
    // at its first NUL.
    if (codeCommon::BrowseForEditor(gOfn, mainWindow))
        txtEdit->setText(codeCommon::TrimAtNull(gOfn.lpstrFile));
}

void frmEditor::btnOk_Click()
{
    // The path is stored under every type, not just the user defined one. The type is already in
    // force and only needs saving.
    gEditorPath = txtEdit->text();
    SaveSetting(kSettingsApp, kSettingsSection, kFileEditorKey, gEditorPath);
    SaveSetting(kSettingsApp, kSettingsSection, kEditorTypeKey, QString::number(gEditorType));
    accept();
}

void frmEditor::btnCancel_Click()
{
    gEditorType = mOldType;
    // Qualified, because the inherited reject() calls this method.
    QDialog::reject();
}

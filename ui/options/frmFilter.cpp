// SPDX-License-Identifier: MIT
#include "ui/options/frmFilter.h"

#include "platform/Host.h"
#include "ui/controls/Fonts.h"
#include "ui/controls/Twips.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

// The dialog keeps a reference to rules, not a copy, so the rules must outlive it. The controls
// have to exist before they are connected and filled.
frmFilter::frmFilter(QWidget *owner, core::FilterRules &rules)
    : OptionDialog(owner, "frmFilter", u"Folder Filter"_s, 5400, 3450)
    , mRules(rules)
{
    createControls();
    connectHandlers();
    Form_Load();
    fitCaptions(this);
}

// Adds one row to the frame, a label and its box. The label is handed back through the reference,
// the box as the result; both belong to Frame1, which must have been added before.
QLineEdit *frmFilter::addPatternBox(QLabel *&label, const char *labelName, const QString &caption,
                                    const char *name, int top, const QString &toolTip)
{
    label = new QLabel(caption, Frame1);
    // The label sits 45 twips below the top of its box, so that it stands level with the text in
    // it: for top 270 it starts at 315.
    placeControl(label, labelName, twipsRect(120, top + 45, 1335, 255), caption);
    auto *box = new QLineEdit(Frame1);
    QString spoken = caption;
    // The spoken name is the caption without its mnemonic mark and its colon: "E&xclude:" becomes
    // "Exclude". chop takes off the last character whatever it is, so a caption passed here must
    // end in a colon.
    spoken.remove(u'&').chop(1);
    placeControl(box, name, twipsRect(1500, top, 3645, 330), spoken, toolTip);
    box->setMaxLength(kLongestText);
    label->setBuddy(box);
    return box;
}

QCheckBox *frmFilter::addCheck(const char *name, int top, const QString &caption,
                               const QString &toolTip)
{
    auto *check = new QCheckBox(caption, Frame1);
    placeControl(check, name, twipsRect(120, top, 5025, 255), caption, toolTip);
    return check;
}

// Pattern rows stand 420 twips apart (270, 690, 1110) and check boxes 360 (1590, 1950, 2310). A
// new row means moving those below it and enlarging the frame, the buttons and the window height
// given in the constructor.
void frmFilter::createControls()
{
    setFont(windowFont());

    // The frame comes first, since the rows take it as their parent.
    addFrame(u"Select Files"_s, twipsRect(60, 30, 5280, 2835));
    txtInclude = addPatternBox(
        lInclude, "lInclude", u"&Include:"_s, "txtInclude", 270,
        u"Patterns of the file names to add, parted by \";\"; empty adds every file"_s);
    // Each empty box says what it does when left empty; an example is marked as one, so that no
    // grey text can be taken for rules in force.
    txtInclude->setPlaceholderText(u"every file, or e.g. *.c;*.h"_s);
    txtExclude = addPatternBox(lExclude, "lExclude", u"E&xclude:"_s, "txtExclude", 690,
                               u"Patterns of the file names never added, parted by \";\""_s);
    txtExclude->setPlaceholderText(u"none, or e.g. *.o;*.tmp"_s);
    txtFolders
        = addPatternBox(lFolders, "lFolders", u"&Never enter:"_s, "txtFolders", 1110,
                        u"Names or patterns of the folders never entered, parted by \";\""_s);
    txtFolders->setPlaceholderText(u"none, or e.g. .git;node_modules"_s);
    chkHidden = addCheck("chkHidden", 1590, u"Skip &hidden files and folders"_s,
                         u"Pass over the files and folders whose names start with a dot"_s);
    chkBinary = addCheck("chkBinary", 1950, u"Skip files that look &binary"_s,
                         u"Pass over the files with a NUL byte in their first 8 KiB"_s);
    chkIgnore = addCheck("chkIgnore", 2310, u"Honour .&gitignore and .ignore files"_s,
                         u"In a Git work tree, pass over what its ignore rules and its .ignore "
                         "files pass over"_s);
    // The frame ends at 30 + 2835 = 2865 twips, which leaves 90 above the buttons.
    addButtons(twipsRect(3030, 2955, 1095, 405), twipsRect(4245, 2955, 1095, 405));

    // A control added to the dialog needs a place in this list too, or Tab will not reach it in
    // the order seen.
    setFocusOrder({ Frame1, txtInclude, txtExclude, txtFolders, chkHidden, chkBinary, chkIgnore,
                    btnOk, btnCancel });
    txtInclude->setFocus();
}

// Copies the rules into the controls. The way back is in btnOk_Click alone, so each field needs a
// line in both.
void frmFilter::Form_Load()
{
    txtInclude->setText(mRules.include);
    txtExclude->setText(mRules.exclude);
    txtFolders->setText(mRules.neverEnter);
    chkHidden->setChecked(mRules.skipHidden);
    chkBinary->setChecked(mRules.skipBinary);
    chkIgnore->setChecked(mRules.ignoreFiles);
}

// Checks the boxes from top to bottom and stops at the first fault, so the user gets one message
// at a time.
bool frmFilter::patternsHold()
{
    const std::pair<QLineEdit *, QString> boxes[] = {
        { txtInclude, u"Include"_s },
        { txtExclude, u"Exclude"_s },
        { txtFolders, u"Never enter"_s },
    };
    for (const auto &[box, name] : boxes) {
        const std::optional<core::NamePatterns::Fault> fault
            = core::NamePatterns::fault(box->text());
        if (!fault)
            continue;
        MessageBox(u"The patterns of \""_s % name % u"\" cannot be used.\n\n"_s % fault->message,
                   host::MB_ICONWARNING | host::MB_OK, u"Folder Filter"_s);
        box->setFocus();
        // Selects just the faulty part of the text, so that typing replaces it. This comes after
        // the box has the focus, as taking the focus can change the selection.
        box->setSelection(int(fault->start), int(fault->length));
        return false;
    }
    return true;
}

void frmFilter::btnOk_Click()
{
    // All three boxes are checked before the first rule is written, so a fault in the last cannot
    // leave the rules half changed; the dialog stays open.
    if (!patternsHold())
        return;
    mRules.include = txtInclude->text();
    mRules.exclude = txtExclude->text();
    mRules.neverEnter = txtFolders->text();
    mRules.skipHidden = chkHidden->isChecked();
    mRules.skipBinary = chkBinary->isChecked();
    mRules.ignoreFiles = chkIgnore->isChecked();
    // Stored only once every field is set, so that what is kept matches what is in force.
    mRules.store();
    accept();
}

void frmFilter::btnCancel_Click()
{
    // There is nothing to put back, as mRules is not written before OK. The call names QDialog to
    // go past OptionDialog's own reject.
    QDialog::reject();
}

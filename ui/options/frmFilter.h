// SPDX-License-Identifier: MIT
#pragma once

#include "core/lists/FolderFilter.h"
#include "ui/options/OptionDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;

// The Folder Filter options: what a folder brings to the search list when it is dropped, added
// from the directory list's menu or given on the command line. Nothing changes before OK, which
// checks the patterns, puts the rules in force and stores them.
class frmFilter : public OptionDialog
{
    Q_OBJECT

public:
    // Loads the dialog over owner, the main window, showing rules; exec() shows it.
    frmFilter(QWidget *owner, core::FilterRules &rules);

    QLabel *lInclude = nullptr;
    QLineEdit *txtInclude = nullptr;
    QLabel *lExclude = nullptr;
    QLineEdit *txtExclude = nullptr;
    QLabel *lFolders = nullptr;
    QLineEdit *txtFolders = nullptr;
    QCheckBox *chkHidden = nullptr;
    QCheckBox *chkBinary = nullptr;
    QCheckBox *chkIgnore = nullptr;

    void Form_Load();
    void btnOk_Click() override;
    void btnCancel_Click() override;

private:
    void createControls();
    QLineEdit *addPatternBox(QLabel *&label, const char *labelName, const QString &caption,
                             const char *name, int top, const QString &toolTip);
    QCheckBox *addCheck(const char *name, int top, const QString &caption, const QString &toolTip);
    // The first pattern box whose patterns have a fault is told, and keeps the focus.
    bool patternsHold();
    // The dialog has no group of options.
    void optionClicked(int) override { }

    core::FilterRules &mRules; // the rules in force
};

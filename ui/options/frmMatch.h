// SPDX-License-Identifier: MIT
#pragma once

#include "core/match/MatchOptions.h"
#include "ui/options/OptionDialog.h"

class QButtonGroup;
class QCheckBox;

// The Match options: how the keyword matches (letter case, whole words, text or a regular
// expression), whether documents and archives are searched in the text they hold, and which
// files the search lists. As in the other option dialogs, a click changes
// the option at once, OK stores them and Cancel puts back those in force at load.
class frmMatch : public OptionDialog
{
    Q_OBJECT

public:
    // Loads the dialog over owner, the main window; exec() shows it.
    explicit frmMatch(QWidget *owner);

    QGroupBox *fCase = nullptr;
    QRadioButton *oCase[2] = {}; // index 1: letter case matched exactly
    QCheckBox *chkWords = nullptr;
    QCheckBox *chkInside = nullptr;
    QGroupBox *fKind = nullptr;
    QRadioButton *oKind[2] = {}; // index 1: the keyword is a regular expression
    QGroupBox *fList = nullptr;
    QRadioButton *oList[2] = {}; // index 1: the files without the keyword

    void Form_Load();
    void oCase_Click(int index);
    void chkWords_Click();
    void chkInside_Click();
    void oKind_Click(int index);
    void oList_Click(int index);
    void btnOk_Click() override;
    void btnCancel_Click() override;

private:
    void createControls();
    void connectHandlers();
    // Two option buttons in a frame of their own, a group of their own.
    QButtonGroup *addPair(QGroupBox *&frame, const char *frameName, const QString &caption, int top,
                          QRadioButton *(&options)[2], const char *name,
                          const QString (&captions)[2], const QString (&toolTips)[2]);
    // The options are in groups of their own.
    void optionClicked(int) override { }

    QButtonGroup *mCase = nullptr;
    QButtonGroup *mKind = nullptr;
    QButtonGroup *mList = nullptr;
    textmatch::MatchOptions mOldMatch; // the options in force at load
};

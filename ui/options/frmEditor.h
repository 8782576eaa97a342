// SPDX-License-Identifier: MIT
#pragma once

#include "ui/options/OptionDialog.h"

#include <cstdint>

class QLineEdit;

// The File Editor options: how a result is opened, and with which editor program.
class frmEditor : public OptionDialog
{
    Q_OBJECT

public:
    // Loads the dialog over owner, the main window; exec() shows it.
    explicit frmEditor(QWidget *owner);

    QRadioButton *oEdit[3] = {}; // index = editor type
    QLineEdit *txtEdit = nullptr;
    QPushButton *btnBrowse = nullptr;

    void Form_Load();
    void oEdit_Click(int index);
    void btnBrowse_Click();
    void btnOk_Click() override;
    void btnCancel_Click() override;

private:
    void createControls();
    void optionClicked(int index) override { oEdit_Click(index); }

    std::int16_t mOldType = 0; // the editor type in force at load
};

// SPDX-License-Identifier: MIT
#pragma once

#include "ui/options/OptionDialog.h"

#include <cstdint>

// The Read Method options: what the text check does with a file that turns out to be binary.
class frmMethod : public OptionDialog
{
    Q_OBJECT

public:
    // Loads the dialog over owner, the main window; exec() shows it.
    explicit frmMethod(QWidget *owner);

    QRadioButton *oMethod[3] = {}; // index = read method

    void Form_Load();
    void oMethod_Click(int index);
    void btnOk_Click() override;
    void btnCancel_Click() override;

private:
    void createControls();
    void optionClicked(int index) override { oMethod_Click(index); }

    std::int16_t mOldMethod = 0; // the read method in force at load
};

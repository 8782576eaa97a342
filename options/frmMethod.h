#pragma once

#include <QDialog>

#include <cstdint>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QRadioButton;

// The Read Method options: what the text check does with a file that turns out to be binary.
class frmMethod : public QDialog
{
    Q_OBJECT

public:
    // Loads the dialog over owner, the main window; exec() shows it.
    explicit frmMethod(QWidget *owner);

    QGroupBox *Frame1 = nullptr;
    QRadioButton *oMethod[3] = {}; // index = read method
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    void Form_Load();
    void oMethod_Click(int index);
    void btnOk_Click();
    void btnCancel_Click();

    // Escape and the title bar's close box cancel.
    void reject() override;

private:
    void createControls();
    void connectHandlers();

    QButtonGroup *mMethodGroup = nullptr;
    std::int16_t mOldMethod = 0; // the read method in force at load
};

#pragma once

#include <QDialog>

#include <cstdint>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The File Editor options: how a result is opened, and with which editor program.
class frmEditor : public QDialog
{
    Q_OBJECT

public:
    // Loads the dialog over owner, the main window; exec() shows it.
    explicit frmEditor(QWidget *owner);

    QGroupBox *Frame1 = nullptr;
    QRadioButton *oEdit[3] = {}; // index = editor type
    QLineEdit *txtEdit = nullptr;
    QPushButton *btnBrowse = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    void Form_Load();
    void oEdit_Click(int index);
    void btnBrowse_Click();
    void btnOk_Click();
    void btnCancel_Click();

    // Escape and the title bar's close box cancel.
    void reject() override;

private:
    void createControls();
    void connectHandlers();

    QButtonGroup *mEditGroup = nullptr;
    std::int16_t mOldType = 0; // the editor type in force at load
};

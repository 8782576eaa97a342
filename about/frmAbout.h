/*
 * Declares a dialog that is built with an owner widget.
 */
#pragma once

#include <QDialog>

class frmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit frmAbout(QWidget *owner);
};

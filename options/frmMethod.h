#pragma once

#include <QDialog>

class frmMethod : public QDialog
{
    Q_OBJECT

public:
    explicit frmMethod(QWidget *owner);
};

#pragma once

#include <QDialog>

class frmEditor : public QDialog
{
    Q_OBJECT

public:
    explicit frmEditor(QWidget *owner);
};

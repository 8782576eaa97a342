#include "frmMethod.h"

frmMethod::frmMethod(QWidget *owner)
    : QDialog(owner)
{ }

#include "frmEditor.h"

frmEditor::frmEditor(QWidget *owner)
    : QDialog(owner)
{ }

/*
 * Passes the owner to QDialog as parent, so a non-null owner deletes the dialog.
 */
#include "frmAbout.h"

frmAbout::frmAbout(QWidget *owner)
    : QDialog(owner)
{ }

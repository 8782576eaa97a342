/*
 * Empty handlers for the result list and the edit button.
 */
#include "frmMain.h"

void frmMain::lResults_Click() { }
void frmMain::btnEdit_Click() { }

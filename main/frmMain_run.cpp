#include "frmMain.h"

void frmMain::btnSearch_Click() { }
void frmMain::RunSearch() { }
void frmMain::ShowSearchStatus(int) { }
void frmMain::ShowSearchDone(int) { }

/*
 * Gives the main window's list, keyword and button handlers empty bodies, so calling them changes
 * no state. IsListed ignores both arguments and answers false, so a caller sees every path as not
 * listed.
 */
#include "frmMain.h"

void frmMain::AddFile(QString, const QString &) { }
void frmMain::AddDirectory(QString) { }
bool frmMain::IsListed(const QString &, const QString &) const
{
    return false;
}
void frmMain::RemoveEntry(int) { }
void frmMain::UpdateSearchButton() { }
void frmMain::ShowListStatus() { }
void frmMain::txtKeyword_Change() { }
void frmMain::dList_Change() { }
void frmMain::pList_Change() { }
void frmMain::fList_Click() { }
void frmMain::fList_DblClick() { }
void frmMain::btnAdd1_Click() { }
void frmMain::btnAddA_Click() { }
void frmMain::lFiles_Click() { }
void frmMain::lFiles_DblClick() { }
void frmMain::btnRem1_Click() { }
void frmMain::btnRemA_Click() { }

#include "frmMain.h"

void frmMain::SearchAscii(const QString &) { }
void frmMain::SearchBinary(const QString &) { }
void frmMain::AddResult(const QString &) { }
void frmMain::ShowFileProgress(std::int64_t, std::int64_t) { }
void frmMain::btnSkip_Click() { }

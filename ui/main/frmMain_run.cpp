// The window's side of a search run: the Search button, and the displays the run asks for.
#include "frmMain.h"

#include "StatusPanel.h"
#include "Twips.h"
#include "codeCommon.h"
#include "codeMain.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace codeMain;

void frmMain::btnSearch_Click()
{
    if (gSearching) {
        // Stop: the run, waiting in a yield, sees the flag at its next look.
        gSearching = false;
        setCaption(btnSearch, u"&Search"_s);
        return;
    }
    gSearching = true;
    setCaption(btnSearch, u"&Stop"_s);
    RunSearch();
    gSearching = false;
    setCaption(btnSearch, u"&Search"_s);
}

void frmMain::RunSearch()
{
    core::SearchRun(gFiles, *this).run();
}

void frmMain::runStarting()
{
    setAutoSizeCaption(lTotal, u"Total: 0%"_s);
    setAutoSizeCaption(lCur, u"(0%)"_s);
    lResults->clear();
    btnEdit->setEnabled(false);
}

void frmMain::showTotal(const QString &percentage)
{
    setAutoSizeCaption(lTotal, u"Total: "_s % percentage % u'%');
}

void frmMain::ShowSearchStatus(int Index)
{
    if (Index < 1 || Index > gFiles.count())
        return;
    pStatus->Cls();
    pStatus->Print(u"Currently searching:"_s);
    pStatus->Print(QFile::decodeName(gFiles[Index].Name));
    pStatus->Print();
    pStatus->Print(u"Matches found:"_s);
    pStatus->Print(codeCommon::Format(std::int64_t(lResults->count()), u"# ##0"_s));
}

void frmMain::ShowSearchDone(int Count)
{
    pStatus->Cls();
    pStatus->Print(u"Search completed!!"_s);
    pStatus->Print();
    pStatus->Print(u"Files searched:"_s);
    pStatus->Print(QString::number(Count) % u" of "_s % QString::number(gFiles.count()));
    pStatus->Print(u"Matches found:"_s);
    pStatus->Print(std::int64_t(lResults->count()));
    setAutoSizeCaption(lTotal, u"Total: 100%"_s);
}

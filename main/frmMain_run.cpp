#include "frmMain.h"

#include "FileAccess.h"
#include "Host.h"
#include "Pointer.h"
#include "StatusPanel.h"
#include "Twips.h"
#include "codeCommon.h"
#include "codeMain.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace codeMain;

namespace {

QString fullPathOf(int slot)
{
    return gFiles[slot].Path + gFiles[slot].Name;
}

} // namespace

void frmMain::btnSearch_Click()
{
    if (gSearching) {
        // Stop: the run, waiting in a yield, sees the flag at its next look.
        gSearching = false;
        btnSearch->setText(u"&Search"_s);
        return;
    }
    gSearching = true;
    btnSearch->setText(u"&Stop"_s);
    RunSearch();
    gSearching = false;
    btnSearch->setText(u"&Search"_s);
}

void frmMain::RunSearch()
{
    const std::int64_t totalBytes = TotalBytes();
    setAutoSizeCaption(lTotal, u"Total: 0%"_s);
    setAutoSizeCaption(lCur, u"(0%)"_s);
    gFilesSearched = 0;
    lResults->clear();
    btnEdit->setEnabled(false);
    if (gFiles.count() >= 1)
        ShowSearchStatus(1);
    PumpEvents();

    // Files added from here on are not visited; the list may also shrink under the run, so every
    // slot is looked up only while it exists.
    const int fileCount = gFiles.count();
    std::int64_t bytesDone = 0;
    for (int index = 1; index <= fileCount; ++index) {
        if (index > gFiles.count())
            break;
        SearchAscii(fullPathOf(index));
        SetMousePointer(this, host::kPointerDefault);

        // A file gone since its check (or a slot gone with it) adds nothing.
        if (index <= gFiles.count()) {
            const QString path = fullPathOf(index);
            const std::int64_t length
                = path == mMeasured.path ? mMeasured.length : host::fileLength(path);
            if (length > 0)
                bytesDone += length;
        }
        mMeasured = Measured();
        // With nothing but empty files there are no bytes to share out; the files done stand in.
        const QString done = totalBytes > 0 ? codeCommon::Percentage(bytesDone, totalBytes)
                                            : codeCommon::Percentage(index, fileCount);
        setAutoSizeCaption(lTotal, u"Total: "_s % done % u'%');

        if (!gSearching) {
            ShowSearchDone(gFilesSearched);
            PumpEvents();
            return;
        }
        // Only a file that this run will check next is named.
        if (index < fileCount && index < gFiles.count())
            ShowSearchStatus(index + 1);
        ++gFilesSearched;
        PumpEvents();
    }
    ShowSearchDone(gFilesSearched);
    PumpEvents();
}

void frmMain::ShowSearchStatus(int Index)
{
    if (Index < 1 || Index > gFiles.count())
        return;
    pStatus->Cls();
    pStatus->Print(u"Currently searching:"_s);
    pStatus->Print(gFiles[Index].Name);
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

// SPDX-License-Identifier: MIT
// The window's side of a search run: the Search button, and the displays the run asks for.
#include "ui/main/frmMain.h"

#include "common/codeCommon.h"
#include "core/codeMain.h"
#include "platform/Host.h"
#include "ui/controls/Twips.h"
#include "ui/main/RunDisplay.h"
#include "ui/main/StatusPanel.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace codeMain;

// One button starts and stops, and gSearching tells which. The starting click stays inside
// RunSearch until the run is over, so the click that stops arrives nested within it, while the run
// yields.
void frmMain::btnSearch_Click()
{
    if (gSearching) {
        // Stop: the run, waiting in a yield, sees the flag at its next look; its workers stop
        // at once.
        gSearching = false;
        // The caption goes back at once, although the click that started the run has not returned
        // yet.
        setCaption(btnSearch, u"&Search"_s);
        UpdateSearchButton();
        if (mRun)
            mRun->stop();
        return;
    }
    // Checked before gSearching is set, so a refused keyword leaves the flag and the caption as
    // they were.
    if (!keywordUsable())
        return;
    gSearching = true;
    setCaption(btnSearch, u"&Stop"_s);
    RunSearch();
    gSearching = false;
    setCaption(btnSearch, u"&Search"_s);
    UpdateSearchButton();
}

// Returns true when the keyword has no fault. Otherwise it tells the reason and the place, and
// puts the cursor there for the user to mend it.
bool frmMain::keywordUsable()
{
    const std::optional<textmatch::PatternFault> fault = mKeyword.fault();
    if (!fault)
        return true;
    const qsizetype at = qsizetype(fault->offset);
    QString reason = QString::fromStdString(fault->reason);
    // An empty reason has no first character to raise.
    if (!reason.isEmpty())
        reason[0] = reason[0].toUpper();
    // The offset counts from 0 and the message from 1: offset 2 in "a)(b" is told as character 3,
    // "(". An offset equal to the length has no character to quote, so it gets the other sentence.
    const QString where = at >= mKeyword.text.size()
        ? u"It lies at the end of the keyword."_s
        : u"It lies at character %1 of the keyword, \"%2\"."_s.arg(at + 1).arg(
            mKeyword.text.mid(at, 1));
    MessageBox(u"The keyword is not a regular expression that can be searched for:\n\n"_s % reason
                   % u".\n\n"_s % where,
               host::MB_ICONWARNING | host::MB_OK, u"Search"_s);
    txtKeyword->setFocus();
    txtKeyword->setCursorPosition(int(at));
    return false;
}

// Runs can nest, as a new one may be started in the pauses of another. Each call therefore sets
// aside the outer run's state and puts it back when its own run has ended.
void frmMain::RunSearch()
{
    mDisplay->runBegins();
    core::SearchRun run(gFiles, *this, mWorkers);
    // run lives on this call's stack, so mRun must stop pointing at it before the method returns.
    core::SearchRun *outer = std::exchange(mRun, &run);
    // The first run gets number 1. If a second starts within it, mRunNow is 2 and then goes back
    // to 1, while mRunsStarted stays 2; ShowSearchDone tells by that difference that the first was
    // overtaken.
    const int outerNumber = std::exchange(mRunNow, ++mRunsStarted);
    ProblemsUntold outerUntold = std::exchange(mProblemsUntold, {});
    run.run();
    mRun = outer;
    mRunNow = outerNumber;
    mProblemsUntold = std::move(outerUntold);
    mDisplay->runEnds();
}

void frmMain::setWorkers(int workers)
{
    // At least one worker, whatever is asked for: 0 and negative numbers become 1. A run is given
    // the number when RunSearch makes it.
    mWorkers = std::max(1, workers);
}

void frmMain::runStarting()
{
    gFilesSearched = 0;
    mDisplay->setTotal(u"Total: 0%"_s);
    mDisplay->setCurrent(u"(0%)"_s);
    mDisplay->clearResults();
    // The results are gone and the selection with them, so there is nothing to edit until a result
    // is clicked.
    btnEdit->setEnabled(false);
}

void frmMain::showTotal(std::int64_t done, std::int64_t whole)
{
    mDisplay->setTotalShare(done, whole);
}

void frmMain::ShowSearchStatus(int Index)
{
    // Indexes run from 1 to count(); one outside that range leaves the display as it is.
    if (Index < 1 || Index > gFiles.count())
        return;
    mDisplay->setSearching(gFiles.name(Index), ++mFileNamed);
}

void frmMain::ShowSearchDone(int Count)
{
    // The runs share the window's count: a run started in this one's pauses has counted since,
    // and its figures stand.
    if (mRunNow == mRunsStarted)
        gFilesSearched = Count;
    mDisplay->setPanel(
        { u"Search completed!!"_s, QString(), u"Files searched:"_s,
          QString::number(gFilesSearched) % u" of "_s % QString::number(gFiles.count()),
          u"Matches found:"_s, StatusPanel::numberItem(std::int64_t(mDisplay->resultCount())) });
    mDisplay->setTotal(u"Total: 100%"_s);
    // The files passed over without their boxes, in one.
    const core::FewNamed untold = std::exchange(mProblemsUntold.files, {});
    // Both tallies are emptied as they are taken, so no file is told twice.
    const core::FewNamed partly = std::exchange(mProblemsUntold.partly, {});
    if (untold.isEmpty() && partly.isEmpty())
        return;
    // Gives the heading and names for one kind of trouble, such as "1 file" or "1,234 files"
    // followed by what; without names it gives an empty string.
    const auto files = [](const core::FewNamed &named, const QString &what) -> QString {
        if (named.isEmpty())
            return QString();
        return (named.count() == 1
                    ? u"1 file"_s
                    : QLocale(QLocale::English).toString(qlonglong(named.count())) % u" files"_s)
            % what % named.lines();
    };
    QStringList told { files(untold, u" could not be searched:\n\n"_s),
                       files(partly, u" could not be searched in full:\n\n"_s) };
    // Dropping the empty part keeps join from leaving blank lines before or after the only text.
    told.removeAll(QString());
    // The display is flushed first, because the box holds this method until it is answered.
    mDisplay->flush();
    MessageBox(told.join(u"\n\n"_s), host::MB_ICONERROR | host::MB_OK, u"Error"_s);
}

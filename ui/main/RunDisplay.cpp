// SPDX-License-Identifier: MIT
#include "ui/main/RunDisplay.h"

#include "common/codeCommon.h"
#include "platform/desktop/Pointer.h"
#include "ui/controls/Twips.h"
#include "ui/main/PathList.h"
#include "ui/main/StatusPanel.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

using namespace Qt::StringLiterals;

// Gathers what a run has to show as waiting values and puts them on the controls in flush(). A new
// caption, pointer or panel text replaces the one still waiting, so only the latest is drawn,
// while results add up. Setters flush at once unless kept() holds them back, and runEnds() shows
// whatever waits, so each runBegins() needs its runEnds().
RunDisplay::RunDisplay(Controls controls)
    : mControls(controls)
{ }

void RunDisplay::runBegins()
{
    ++mRuns;
}

void RunDisplay::runEnds()
{
    --mRuns;
    flush();
}

void RunDisplay::setTotal(const QString &caption)
{
    mTotal = caption;
    // The caption and the share are for the same label; whichever is set later drops the other, or
    // flush() would write the share over a newer caption.
    mTotalShare.reset();
    if (!kept())
        flush();
}

void RunDisplay::setTotalShare(std::int64_t done, std::int64_t whole)
{
    mTotalShare = { done, whole };
    mTotal.reset();
    if (!kept())
        flush();
}

void RunDisplay::setCurrent(const QString &caption)
{
    mCurrent = caption;
    if (!kept())
        flush();
}

// A waiting caption counts before the label's text, so callers get back what they last set.
QString RunDisplay::current() const
{
    return mCurrent ? *mCurrent : mControls.current->text();
}

void RunDisplay::setSkip(bool enabled)
{
    mSkip = enabled;
    if (!kept())
        flush();
}

void RunDisplay::setPointer(int pointer)
{
    mPointer = pointer;
    if (!kept())
        flush();
}

void RunDisplay::setPanel(const QStringList &lines)
{
    mPanel = lines;
    mSearching.reset();
    if (!kept())
        flush();
}

void RunDisplay::setSearching(QByteArrayView name, std::uint64_t file)
{
    // Copies the bytes, as the view may not outlive the call, and leaves decoding to flush(), so
    // names never shown cost no decoding.
    mSearchingName.resize(name.size());
    std::copy(name.begin(), name.end(), mSearchingName.begin());
    // The matches are counted now, so the panel gives their number as of this call even if shown
    // later.
    mSearching = Searching { file, resultCount() };
    mPanel.reset();
    if (!kept())
        flush();
}

void RunDisplay::addResult(const QByteArray &fullPath)
{
    mResults.append(fullPath);
    if (!kept())
        flush();
}

void RunDisplay::clearResults()
{
    // Waiting results go as well, or the next flush() would bring them back into the emptied list.
    mResults.clear();
    mControls.results->rows()->clear();
}

int RunDisplay::resultCount() const
{
    // With 40 rows listed and 3 results waiting, this is 43.
    return mControls.results->count() + int(mResults.size());
}

void RunDisplay::flush()
{
    // Each value is taken out before its control is called, so a flush() with nothing new set
    // leaves the controls alone.
    if (mTotal)
        setAutoSizeCaption(mControls.total, *std::exchange(mTotal, std::nullopt));
    if (mTotalShare) {
        const auto [done, whole] = *std::exchange(mTotalShare, std::nullopt);
        setAutoSizeCaption(mControls.total,
                           u"Total: "_s % codeCommon::Percentage(done, whole) % u'%');
    }
    if (mCurrent)
        setAutoSizeCaption(mControls.current, *std::exchange(mCurrent, std::nullopt));
    if (mSkip)
        mControls.skip->setEnabled(*std::exchange(mSkip, std::nullopt));
    if (mPointer)
        SetMousePointer(mControls.window, *std::exchange(mPointer, std::nullopt));
    if (mPanel)
        mControls.panel->setLines(*std::exchange(mPanel, std::nullopt));
    if (mSearching) {
        const Searching searching = *std::exchange(mSearching, std::nullopt);
        mControls.panel->setLines(
            { u"Currently searching:"_s, QFile::decodeName(mSearchingName), QString(),
              u"Matches found:"_s,
              codeCommon::Format(std::int64_t(searching.matches), u"# ##0"_s) });
        mFileShown = searching.file;
    }
    if (!mResults.isEmpty())
        mControls.results->rows()->add(std::exchange(mResults, {}));
}

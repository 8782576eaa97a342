#include "RunDisplay.h"

#include "Browser.h"
#include "Pointer.h"
#include "StatusPanel.h"
#include "Twips.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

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
    if (!kept())
        flush();
}

void RunDisplay::setCurrent(const QString &caption)
{
    mCurrent = caption;
    if (!kept())
        flush();
}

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
    mResults.clear();
    mControls.results->clear();
}

int RunDisplay::resultCount() const
{
    return mControls.results->count() + int(mResults.size());
}

void RunDisplay::flush()
{
    if (mTotal)
        setAutoSizeCaption(mControls.total, *std::exchange(mTotal, std::nullopt));
    if (mCurrent)
        setAutoSizeCaption(mControls.current, *std::exchange(mCurrent, std::nullopt));
    if (mSkip)
        mControls.skip->setEnabled(*std::exchange(mSkip, std::nullopt));
    if (mPointer)
        SetMousePointer(mControls.window, *std::exchange(mPointer, std::nullopt));
    if (mPanel)
        mControls.panel->setLines(*std::exchange(mPanel, std::nullopt));
    for (const QByteArray &path : std::exchange(mResults, {})) {
        auto *row = new QListWidgetItem(QFile::decodeName(path), mControls.results);
        row->setData(kNativePathRole, path);
    }
}

// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>

class QLabel;
class QPushButton;
class QWidget;
class PathListBox;
class StatusPanel;

// What a search run shows: the progress labels, the Skip button, the status panel, the results
// and the pointer. Outside a run each change is put on the window at once. While a run goes,
// changes are kept and put on the window at the run's pauses that handle events, and at its
// end: a run pauses after every file, far more often than a screen shows a frame, and the
// window then costs far less than the files.
class RunDisplay
{
public:
    struct Controls
    {
        QWidget *window;
        QLabel *total;
        QLabel *current;
        QPushButton *skip;
        StatusPanel *panel;
        PathListBox *results;
    };

    explicit RunDisplay(Controls controls);

    // A run begins or ends; runs may nest.
    void runBegins();
    void runEnds();

    void setTotal(const QString &caption);
    // The total label as the share done of whole, formatted when it is shown.
    void setTotalShare(std::int64_t done, std::int64_t whole);
    void setCurrent(const QString &caption);
    // The caption of the per-file label, as it will be shown.
    QString current() const;
    void setSkip(bool enabled);
    void setPointer(int pointer);
    void setPanel(const QStringList &lines);
    // The panel's running display naming the file under way, the run's file-th, written when it
    // is shown; the matches it counts are those found by then.
    void setSearching(QByteArrayView name, std::uint64_t file);
    // Which file the window shows as under way, 0 before any.
    std::uint64_t fileShown() const { return mFileShown; }
    void addResult(const QByteArray &fullPath);
    void clearResults();
    // The results, with those yet to be shown.
    int resultCount() const;

    // Puts what was kept on the window.
    void flush();

private:
    bool kept() const { return mRuns > 0; }

    Controls mControls;
    int mRuns = 0;
    std::optional<QString> mTotal;
    std::optional<std::pair<std::int64_t, std::int64_t>> mTotalShare;
    std::optional<QString> mCurrent;
    std::optional<bool> mSkip;
    std::optional<int> mPointer;
    std::optional<QStringList> mPanel;
    struct Searching
    {
        std::uint64_t file;
        int matches; // found by then
    };
    std::optional<Searching> mSearching;
    // Its file's name; the room is used again, as a name is given for every file of a run.
    QByteArray mSearchingName;
    std::uint64_t mFileShown = 0;
    QList<QByteArray> mResults;
};

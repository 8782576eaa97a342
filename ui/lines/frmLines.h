// SPDX-License-Identifier: MIT
#pragma once

#include "core/check/FileCheck.h"
#include "core/lines/MatchingLines.h"

#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstdint>
#include <memory>

class QLabel;
class QPushButton;

// The lines of a window of matching lines: one a row, "number: text", the keyword marked as
// bold, underlined text (what a screen reader reports of it), not by its colour alone. A
// double click or Enter chooses the row; copying takes whole rows.
class LinesView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit LinesView(QWidget *parent = nullptr);

    // Shows these rows; for a binary file the numbers are byte offsets, for a file read inside
    // each row says where it lies and its line there.
    void setRows(const core::MatchingLines &found);
    // The rows that the selection touches, or the row of the cursor: each as "number: text".
    QString rowsText() const;

Q_SIGNALS:
    void RowChosen(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;

private:
    QStringList mCopied; // each row as it is copied
};

// Where a result holds the keyword: its matching lines, read again on a thread of its own, with
// their count at the top. A line chosen is opened at its number by the main window.
class frmLines : public QMainWindow
{
    Q_OBJECT

public:
    // Titled with the file's name; reads the file at once.
    frmLines(const QByteArray &path, const core::Keyword &keyword, QWidget *owner = nullptr);
    ~frmLines() override;

    QLabel *lCount;
    QLabel *lTroubles; // what of a file read inside could not be read, when anything
    QLabel *lPath;
    LinesView *txtLines;
    QPushButton *btnOpen;
    QPushButton *btnClose;

    // Reads the file again, as it is now.
    void Reload(const core::Keyword &keyword);
    const QByteArray &path() const { return mPath; }
    const core::Keyword &keyword() const { return mKeyword; }
    // Whether the file is still being read.
    bool reading() const { return mJob != nullptr; }
    // What the last reading found.
    const core::MatchingLines &found() const { return mFound; }

    void txtLines_RowChosen(int row);
    void btnOpen_Click();
    void btnClose_Click();

Q_SIGNALS:
    // Open the file at this line; 0 when the row has none (a match of a binary file, a line inside
    // a document or archive).
    void OpenLine(std::int64_t line);

private:
    void createControls();
    void connectHandlers();
    void checkReading();

    QByteArray mPath;
    core::Keyword mKeyword;
    core::MatchingLines mFound;
    std::unique_ptr<core::MatchingLinesJob> mJob;
    QTimer mPoll; // looks for the reading's end
};

// What a window of matching lines says above them: how many there are, or why there are none;
// listed: and whether they are all listed.
QString linesCountText(const core::MatchingLines &found, const QString &keyword, bool listed);
// The tooltip of a result: its first matching line and the count, as rich text; name: the
// file's, for its troubles.
QString linesToolTip(const core::MatchingLines &found, const QString &keyword, const QString &name);
// What of a file read inside could not be read, one line for each trouble, the file named as
// name; empty when there was none.
QString linesTroubles(const core::MatchingLines &found, const QString &name);

// SPDX-License-Identifier: MIT
// Where a result holds the keyword: its matching lines in a window of their own, opened from the
// result's menu or with F3, and the first of them in the result's tooltip.
#include "ui/main/frmMain.h"

#include "core/codeMain.h"
#include "ui/lines/LineTips.h"
#include "ui/lines/frmLines.h"
#include "ui/main/Browser.h"
#include "ui/main/PathList.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPushButton>

using namespace Qt::StringLiterals;

void frmMain::createMatchingLines()
{
    mnuShowLines = new QAction(u"Show Matching &Lines"_s, mnuResults);
    mnuShowLines->setObjectName(u"mnuShowLines"_s);
    mnuShowLines->setShortcut(QKeySequence(Qt::Key_F3));
    mnuShowLines->setShortcutContext(Qt::WidgetShortcut);
    mnuResults->insertAction(mnuResult[1], mnuShowLines);
    lResults->addAction(mnuShowLines);
    new LineTips(
        lResults, [this](const QModelIndex &row) { return resultAt(row); },
        [this] { return resultsKeyword(); });

    // Before the click's own handler, which runs the search.
    connect(btnSearch, &QPushButton::clicked, this, &frmMain::btnSearch_KeepKeyword);
    connect(mnuShowLines, &QAction::triggered, this, &frmMain::mnuShowLines_Click);
}

void frmMain::btnSearch_KeepKeyword()
{
    if (!codeMain::gSearching)
        mResultsKeyword = mKeyword;
}

core::Keyword frmMain::resultsKeyword() const
{
    // Rows put there without a run were found for the keyword in the box.
    return mResultsKeyword.text.isEmpty() ? mKeyword : mResultsKeyword;
}

QByteArray frmMain::resultAt(const QModelIndex &Row) const
{
    const QVariant native = Row.data(kNativePathRole);
    return native.isValid() ? native.toByteArray() : QFile::encodeName(Row.data().toString());
}

void frmMain::mnuShowLines_Click()
{
    const QModelIndexList selected = lResults->selectionModel()->selectedIndexes();
    if (!selected.isEmpty())
        ShowMatchingLines(resultAt(selected.front()));
}

void frmMain::ShowMatchingLines(const QByteArray &Path)
{
    mLinesShown.removeIf([](const auto &window) { return window.value().isNull(); });
    QPointer<frmLines> &shown = mLinesShown[Path];
    // A window closed is on its way out, even before it is gone.
    if (shown && shown->isVisible()) {
        // Read again: the file may have changed since the window was opened.
        shown->Reload(resultsKeyword());
    } else {
        shown = new frmLines(Path, resultsKeyword(), this);
        connect(shown, &frmLines::OpenLine, this,
                [this, Path](std::int64_t line) { OpenResult(Path, line); });
    }
    shown->show();
    shown->raise();
    shown->activateWindow();
}

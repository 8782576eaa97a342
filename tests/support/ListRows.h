// SPDX-License-Identifier: MIT
#pragma once

#include "ui/main/PathList.h"
#include "ui/main/frmMain.h"

#include <QFile>
#include <QRect>
#include <QStringList>

#include <algorithm>

// How a test reaches the rows of the window's lists of paths.

// The rows' texts, first to last.
inline QStringList rowTexts(const PathListBox *list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts.append(list->rowText(row));
    return texts;
}

// The rows' full paths, as the file system's bytes.
inline QList<QByteArray> rowPaths(const PathListBox *list)
{
    QList<QByteArray> paths;
    for (int row = 0; row < list->count(); ++row)
        paths.append(list->rowPath(row));
    return paths;
}

// The first row showing text, -1 when none does.
inline int rowOfText(const PathListBox *list, const QString &text)
{
    for (int row = 0; row < list->count(); ++row)
        if (list->rowText(row) == text)
            return row;
    return -1;
}

// Where row is drawn, in the viewport.
inline QRect rowRect(const PathListBox *list, int row)
{
    return list->visualRect(list->model()->index(row, 0));
}

// Results as a search adds them, shown at once outside a run.
inline void addResults(frmMain &window, const QStringList &paths)
{
    for (const QString &path : paths)
        window.AddResult(QFile::encodeName(path));
}

inline QString rowToolTip(const PathListBox *list, int row)
{
    return list->model()->index(row, 0).data(Qt::ToolTipRole).toString();
}

// The selected rows, first to last.
inline QList<int> selectedRows(const PathListBox *list)
{
    QList<int> rows;
    for (const QModelIndex &index : list->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractListModel>
#include <QListView>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace codeMain {
class PackedPaths;
}

// The rows of a list box of paths, read from packed storage when they are shown: a row costs
// the storage's bytes and nothing else. Row r is the storage's slot r + 1. A row's text is its
// file's name, with the full path as its tooltip, or its full path; either is shown with a
// replacement character for bytes that are not UTF-8, and kNativePathRole gives the full path as
// the file system's bytes.
//
// Appends to the storage are shown by sync(), at once or, while the rows are deferred, in a few
// large steps; every other change goes through removeRow() or reset().
class PathRows : public QAbstractListModel
{
    Q_OBJECT

public:
    enum class Shown { Name, FullPath };

    // Rows over storage kept elsewhere, which outlives them.
    PathRows(const codeMain::PackedPaths &paths, Shown shown, QObject *parent);
    // Rows over storage of their own, filled by add().
    PathRows(Shown shown, QObject *parent);
    ~PathRows() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Shows the slots appended since; a storage changed otherwise behind the rows' back is
    // shown anew.
    void sync();
    // Storage appended to: shown at once, or in large steps while deferred.
    void appended();
    // While deferred, appends are shown at the pauses in steps of at least as many rows as are
    // shown already; the rest when the deferring ends.
    void setDeferred(bool deferred);
    // Runs change, which removes row r from the storage.
    void removeRow(int row, const std::function<void()> &change);
    // Runs change, after which the rows are shown anew.
    void reset(const std::function<void()> &change);

    // The rows' own storage: full paths appended, or nothing.
    void add(const QList<QByteArray> &fullPaths);
    void clear();

private:
    void queueSync();

    std::unique_ptr<codeMain::PackedPaths> mOwn;
    const codeMain::PackedPaths &mPaths;
    Shown mShown;
    int mRows = 0; // the rows the views know of
    std::uint64_t mGeneration = 0; // the storage's, when they learnt them
    bool mDeferred = false;
    bool mSyncQueued = false;
};

// A list box of paths: a list view of PathRows, with the calls of a list box that the program
// makes. Its rows are one below the other, all as tall and as wide as the last one asks (at
// least as wide as the list box), scrolled a row at a time, as a list view of uniform rows lays
// them out; here their places are reckoned from their numbers, so that a million rows cost no
// more to lay out, scroll, paint or change than ten.
class PathListBox : public QListView
{
    Q_OBJECT

public:
    // Shows rows; owned by the list box's parent, as the list box is.
    PathListBox(PathRows *rows, QWidget *parent);

    QRect visualRect(const QModelIndex &index) const override;
    QModelIndex indexAt(const QPoint &point) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    void doItemsLayout() override;

    PathRows *rows() const { return mRows; }
    int count() const;
    // -1 when there is none.
    int currentRow() const;
    // Makes row the current and, the list selecting one row, the selected row.
    void setCurrentRow(int row);
    // The selected row, -1 when none is.
    int selectedRow() const;
    // The row at point of the viewport, -1 when none is there.
    int rowAt(const QPoint &point) const;
    QString rowText(int row) const;
    QByteArray rowPath(int row) const;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void paintEvent(QPaintEvent *event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;

private:
    // The size of every row: the last one's; empty without rows.
    QSize rowSize() const;
    // The rows a page holds, at least one.
    int rowsPerPage() const;
    // The rows that rect of the viewport touches, first and last; first > last when none.
    std::pair<int, int> rowsIn(const QRect &rect) const;

    PathRows *mRows;
    mutable QSize mRowSize;
};

// SPDX-License-Identifier: MIT
#include "ui/main/PathList.h"

#include "core/FileList.h"
#include "ui/main/Browser.h"

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>

namespace {

// The first step of a deferred filling: enough rows to fill the list box several times over.
constexpr int kFirstStep = 1024;

} // namespace

PathRows::PathRows(const codeMain::PackedPaths &paths, Shown shown, QObject *parent)
    : QAbstractListModel(parent)
    , mPaths(paths)
    , mShown(shown)
    , mRows(paths.count())
    , mGeneration(paths.generation())
{ }

PathRows::PathRows(Shown shown, QObject *parent)
    : QAbstractListModel(parent)
    , mOwn(std::make_unique<codeMain::PackedPaths>())
    , mPaths(*mOwn)
    , mShown(shown)
    , mGeneration(mOwn->generation())
{ }

PathRows::~PathRows() = default;

int PathRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : mRows;
}

QVariant PathRows::data(const QModelIndex &index, int role) const
{
    // A storage changed behind the rows' back shows nothing until the rows follow.
    const int slot = index.row() + 1;
    if (!index.isValid() || slot > mPaths.count() || mPaths.generation() != mGeneration)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return QFile::decodeName(mShown == Shown::Name ? mPaths.name(slot).toByteArray()
                                                       : mPaths.fullPath(slot));
    case Qt::ToolTipRole:
        if (mShown == Shown::Name)
            return QFile::decodeName(mPaths.fullPath(slot));
        return QVariant();
    case kNativePathRole:
        return mPaths.fullPath(slot);
    default:
        return QVariant();
    }
}

Qt::ItemFlags PathRows::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // As the list boxes' rows always had them.
    return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled
        | Qt::ItemIsDragEnabled;
}

void PathRows::sync()
{
    if (mPaths.generation() != mGeneration) {
        reset([] {});
        return;
    }
    const int count = mPaths.count();
    if (count <= mRows)
        return;
    beginInsertRows(QModelIndex(), mRows, count - 1);
    mRows = count;
    endInsertRows();
}

void PathRows::appended()
{
    if (!mDeferred) {
        sync();
        return;
    }
    // Each step lays out every row shown, so steps grow with the rows shown.
    if (mPaths.count() - mRows >= std::max(mRows, kFirstStep))
        queueSync();
}

void PathRows::queueSync()
{
    if (mSyncQueued)
        return;
    mSyncQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            mSyncQueued = false;
            sync();
        },
        Qt::QueuedConnection);
}

void PathRows::setDeferred(bool deferred)
{
    mDeferred = deferred;
    if (!deferred)
        sync();
}

void PathRows::removeRow(int row, const std::function<void()> &change)
{
    sync();
    if (row < 0 || row >= mRows) {
        change();
        sync();
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    change();
    mRows = mPaths.count();
    mGeneration = mPaths.generation();
    endRemoveRows();
}

void PathRows::reset(const std::function<void()> &change)
{
    beginResetModel();
    change();
    mRows = mPaths.count();
    mGeneration = mPaths.generation();
    endResetModel();
}

void PathRows::add(const QList<QByteArray> &fullPaths)
{
    if (!mOwn)
        return;
    for (const QByteArray &path : fullPaths) {
        const qsizetype cut = path.lastIndexOf(QDir::separator().toLatin1()) + 1;
        mOwn->append(QByteArrayView(path).first(cut), QByteArrayView(path).sliced(cut));
    }
    appended();
}

void PathRows::clear()
{
    if (mOwn)
        reset([this] { mOwn->reset(); });
}

PathListBox::PathListBox(PathRows *rows, QWidget *parent)
    : QListView(parent)
    , mRows(rows)
{
    setModel(rows);
}

int PathListBox::count() const
{
    return mRows->rowCount();
}

int PathListBox::currentRow() const
{
    return currentIndex().row();
}

void PathListBox::setCurrentRow(int row)
{
    selectionModel()->setCurrentIndex(mRows->index(row), QItemSelectionModel::ClearAndSelect);
}

int PathListBox::selectedRow() const
{
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.front().row();
}

int PathListBox::rowAt(const QPoint &point) const
{
    return indexAt(point).row();
}

QString PathListBox::rowText(int row) const
{
    return mRows->index(row).data().toString();
}

QByteArray PathListBox::rowPath(int row) const
{
    return mRows->index(row).data(kNativePathRole).toByteArray();
}

// SPDX-License-Identifier: MIT
#include "ui/main/PathList.h"

#include "core/lists/FileList.h"
#include "ui/main/Browser.h"

#include <QAccessible>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

namespace {

// The first step of a deferred filling: enough rows to fill the list box several times over.
constexpr int kFirstStep = 1024;

} // namespace

// Takes the storage's present count as rows already known, so whatever the storage holds is there
// from the start without an insert. From here on mRows and mGeneration record what the views were
// told, and they change only between a begin and an end call of the model. Storage passed in here
// leaves mOwn null, which is how add() and clear() know to keep their hands off it.
PathRows::PathRows(const codeMain::PackedPaths &paths, Shown shown, QObject *parent)
    : QAbstractListModel(parent)
    , mPaths(paths)
    , mShown(shown)
    , mRows(paths.count())
    , mGeneration(paths.generation())
{ }

// mOwn is declared before mPaths, so the storage exists when the reference is bound to it;
// swapping the two members would bind it through a null pointer.
PathRows::PathRows(Shown shown, QObject *parent)
    : QAbstractListModel(parent)
    , mOwn(std::make_unique<codeMain::PackedPaths>())
    , mPaths(*mOwn)
    , mShown(shown)
    , mGeneration(mOwn->generation())
{ }

// Defined here because the header only declares PackedPaths, and deleting mOwn needs the whole
// type.
PathRows::~PathRows() = default;

// Gives the rows the views were told of, not the storage's count, which may be ahead while appends
// are deferred. A valid parent has no children, as the list is flat.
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
        if (mShown == Shown::Name) {
            // The array only wraps the storage's bytes without copying them, which is enough as
            // decodeName() is done with them before the storage can change.
            const QByteArrayView name = mPaths.name(slot);
            return QFile::decodeName(QByteArray::fromRawData(name.data(), name.size()));
        }
        return QFile::decodeName(mPaths.fullPath(slot));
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

// Tells the views of the difference between mRows and the storage's count. With 1000 rows known
// and 1500 slots stored, rows 1000 to 1499 are inserted. Calling it with nothing new does nothing.
void PathRows::sync()
{
    if (mPaths.generation() != mGeneration) {
        // The storage has changed already, so there is nothing to run; the reset only takes over
        // its count and generation.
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

// While deferred, a step waits until as many slots are new as there are rows shown, and at least
// kFirstStep. From an empty list the steps come at 1024, 2048 and 4096 slots or a little later, so
// the number of layouts grows far more slowly than the number of rows. A smaller rest stays unseen
// until something calls sync().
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

// Any number of calls before the event loop gets its turn lead to one sync(), which then takes in
// everything appended by that time.
void PathRows::queueSync()
{
    if (mSyncQueued)
        return;
    mSyncQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before sync(), so that appends made from then on can queue the next step.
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

// The change must take out exactly the slot of this row, since the views are told of one row less.
void PathRows::removeRow(int row, const std::function<void()> &change)
{
    // Appends still held back are shown first; otherwise the count taken after the change would
    // differ from the views' by more than the one row removed.
    sync();
    if (row < 0 || row >= mRows) {
        // No such row to announce: the change is run all the same, and sync() shows what came of
        // it.
        change();
        sync();
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    change();
    mRows = mPaths.count();
    // Taken over here, as the views already know of this change; a stale value would make the next
    // sync() reset the whole list.
    mGeneration = mPaths.generation();
    endRemoveRows();
}

// The change runs between the two model calls, so no view reads rows in the middle of it. A reset
// costs the views their selection and current row, which is why appends and single removals go
// other ways.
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
        // Cuts behind the last separator, which stays with the folder: "/home/a/x.txt" has it at
        // 7, so cut is 8 and the parts are "/home/a/" and "x.txt". Without a separator, -1 + 1
        // gives 0: an empty folder and the whole path as name.
        const qsizetype cut = path.lastIndexOf(QDir::separator().toLatin1()) + 1;
        mOwn->append(QByteArrayView(path).first(cut), QByteArrayView(path).sliced(cut));
    }
    // Once for the whole batch, so that the views get one insert and not one for each path.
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
    setUniformItemSizes(true);
}

// Asks the delegate once and keeps the answer until doItemsLayout() drops it. Without rows the
// result is QSize(), whose height is -1, so callers check the height before they divide by it.
QSize PathListBox::rowSize() const
{
    const int rows = count();
    if (!mRowSize.isValid() && rows > 0) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QModelIndex last = mRows->index(rows - 1);
        mRowSize = itemDelegateForIndex(last)->sizeHint(option, last);
    }
    return rows > 0 ? mRowSize : QSize();
}

// Counts whole rows only: a viewport 100 high with rows of 18 holds 5, the sixth being cut off.
int PathListBox::rowsPerPage() const
{
    const int height = rowSize().height();
    return height > 0 ? std::max(1, viewport()->height() / height) : 1;
}

void PathListBox::doItemsLayout()
{
    // Nothing to lay out but the size of a row, which may have changed with the rows.
    mRowSize = QSize();
    // Goes past QListView, whose layout would work through all the rows. The size is dropped
    // before this call because it updates the scroll bars, which are reckoned from the row size.
    QAbstractItemView::doItemsLayout();
}

// Turns viewport pixels into rows by way of the scroll bar, whose value is the top row. With top
// row 10 and rows 20 high, a rect from y 5 to 44 covers 205 to 244 of the whole list, so rows 10
// to 12. The products are 64-bit, as a long list is taller than an int can say.
std::pair<int, int> PathListBox::rowsIn(const QRect &rect) const
{
    const QSize size = rowSize();
    const int left = -horizontalOffset();
    const int right = left + std::max(size.width(), viewport()->width());
    // A row reaches across the whole viewport even where its text is shorter, so only places
    // beyond that band miss it. The pair 0 and -1 makes a loop from first to last run not at all.
    if (size.height() <= 0 || rect.isEmpty() || rect.right() < left || rect.left() >= right)
        return { 0, -1 };
    const qint64 top = qint64(verticalScrollBar()->value()) * size.height();
    const qint64 first = std::max<qint64>(0, (top + rect.top()) / size.height());
    const qint64 last = std::min<qint64>(count() - 1, (top + rect.bottom()) / size.height());
    return { int(first), int(last) };
}

QRect PathListBox::visualRect(const QModelIndex &index) const
{
    const QSize size = rowSize();
    if (!index.isValid() || index.model() != mRows || index.row() >= count() || size.isEmpty())
        return QRect();
    // Reckoned from the top row shown, so that rows far away stay within reach of a QRect.
    constexpr qint64 kFar = qint64(1) << 28;
    // Row 12 under top row 10, with rows 20 high, lies at 40; rows above the top row get a
    // negative place.
    const qint64 y = qint64(index.row() - verticalScrollBar()->value()) * size.height();
    return QRect(-horizontalOffset(), int(std::clamp(y, -kFar, kFar)),
                 std::max(size.width(), viewport()->width()), size.height());
}

// A rect of one pixel touches one row at most, so first is the row if there is any.
QModelIndex PathListBox::indexAt(const QPoint &point) const
{
    const auto [first, last] = rowsIn(QRect(point, QSize(1, 1)));
    return first <= last ? mRows->index(first) : QModelIndex();
}

void PathListBox::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const QRect rect = visualRect(index);
    if (!rect.isValid())
        return;
    const QRect area = viewport()->rect();
    // A row wholly in sight is only painted again; one cut off at an edge counts as out of sight
    // and is scrolled to that edge.
    if (hint == EnsureVisible && rect.top() >= area.top() && rect.bottom() <= area.bottom()) {
        viewport()->update(rect);
        return;
    }
    if (hint == EnsureVisible)
        hint = rect.top() < area.top() ? PositionAtTop : PositionAtBottom;
    const int row = index.row();
    const int page = rowsPerPage();
    // The bar takes the row to put on top. For row 20 and a page of 5 that is 20 for the top, 16
    // for the bottom and 18 for the centre; setValue() keeps results outside the bar's range
    // within it.
    const int top = hint == PositionAtTop ? row
        : hint == PositionAtBottom        ? row - page + 1
                                          : row - page / 2;
    verticalScrollBar()->setValue(top);
}

// Only names the row to go to, stopping at the first and last. Moves to the left and right leave
// the current row as it is.
QModelIndex PathListBox::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int rows = count();
    if (rows == 0)
        return QModelIndex();
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return mRows->index(0);
    const int row = current.row();
    // A page moves by the rows it shows but one, keeping one of them in sight.
    const int page = std::max(1, rowsPerPage() - 1);
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        return mRows->index(std::max(0, row - 1));
    case MoveDown:
    case MoveNext:
        return mRows->index(std::min(rows - 1, row + 1));
    case MovePageUp:
        return mRows->index(std::max(0, row - page));
    case MovePageDown:
        return mRows->index(std::min(rows - 1, row + page));
    case MoveHome:
        return mRows->index(0);
    case MoveEnd:
        return mRows->index(rows - 1);
    default:
        return current;
    }
}

// From right to left the bar runs the other way, so its maximum stands for no offset.
int PathListBox::horizontalOffset() const
{
    const QScrollBar *bar = horizontalScrollBar();
    return isRightToLeft() ? bar->maximum() - bar->value() : bar->value();
}

// In pixels, though the bar counts rows, and capped to fit an int. Rows are placed by visualRect()
// and rowsIn(), which don't use this value, so the cap doesn't shift them.
int PathListBox::verticalOffset() const
{
    constexpr qint64 kFar = qint64(1) << 30;
    return int(std::min(kFar, qint64(verticalScrollBar()->value()) * rowSize().height()));
}

void PathListBox::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    // A rect drawn upwards or to the left has negative sizes, which rowsIn() would take for empty.
    const auto [first, last] = rowsIn(rect.normalized());
    QItemSelection selection;
    if (first <= last)
        selection.select(mRows->index(first), mRows->index(last));
    // Called with an empty selection too, so that a clearing command still clears when no row is
    // touched.
    selectionModel()->select(selection, command);
}

QRegion PathListBox::visualRegionForSelection(const QItemSelection &selection) const
{
    // Only what is in sight can be drawn.
    const int top = verticalScrollBar()->value();
    // One row more than a page for the row cut off at the lower edge, and one to spare.
    const int bottom = top + rowsPerPage() + 1;
    QRegion region;
    for (const QItemSelectionRange &range : selection) {
        const int first = std::max(range.top(), top);
        const int last = std::min(range.bottom(), bottom);
        // The rows of a range adjoin, so the first and last one's rects united cover those
        // between.
        if (first <= last)
            region += visualRect(mRows->index(first)).united(visualRect(mRows->index(last)));
    }
    return region;
}

void PathListBox::paintEvent(QPaintEvent *event)
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State state = option.state;
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    // Looked up at each painting from where the pointer is now, as the row under it changes when
    // the list scrolls.
    const QModelIndex hover = viewport()->underMouse()
        ? indexAt(viewport()->mapFromGlobal(QCursor::pos()))
        : QModelIndex();
    QPainter painter(viewport());
    const auto [first, last] = rowsIn(event->rect());
    // Only the rows that the area to paint touches; without rows last is -1 and nothing is drawn.
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = mRows->index(row);
        option.rect = visualRect(index);
        option.state = state;
        option.state.setFlag(QStyle::State_Selected, selectionModel()->isSelected(index));
        option.state.setFlag(QStyle::State_HasFocus, focus && index == current);
        option.state.setFlag(QStyle::State_MouseOver, index == hover);
        option.palette.setCurrentColorGroup((state & QStyle::State_Enabled) ? QPalette::Normal
                                                                            : QPalette::Disabled);
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

void PathListBox::updateGeometries()
{
    const QSize size = rowSize();
    const QSize shown = viewport()->size();
    QScrollBar *vertical = verticalScrollBar();
    QScrollBar *horizontal = horizontalScrollBar();
    if (size.isEmpty()) {
        vertical->setRange(0, 0);
        horizontal->setRange(0, 0);
    } else {
        // Scrolled a row at a time; a page is as many rows as the box holds.
        const int page = rowsPerPage();
        vertical->setSingleStep(1);
        vertical->setPageStep(page);
        // The maximum is the top row that brings the last row fully into sight: 100 rows of 20 in
        // a box 210 high make a page of 10 and a maximum of 90. When all rows fit, the list does
        // not scroll.
        vertical->setRange(0,
                           qint64(count()) * size.height() > shown.height() ? count() - page : 0);
        horizontal->setSingleStep(size.width());
        horizontal->setPageStep(shown.width());
        horizontal->setRange(0, std::max(0, size.width() - shown.width()));
    }
    QAbstractItemView::updateGeometries();
}

void PathListBox::scrollContentsBy(int dx, int dy)
{
    // dy counts rows; a jump beyond the box paints it anew.
    if (std::abs(dy) > rowsPerPage()) {
        QAbstractItemView::scrollContentsBy(dx, 0);
        viewport()->update();
        return;
    }
    // The base class moves pixels: going from top row 10 to 12 gives a dy of -2, with rows 20 high
    // a shift of -40.
    QAbstractItemView::scrollContentsBy(dx, dy * rowSize().height());
}

void PathListBox::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Screen readers follow the current row.
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
    QAbstractItemView::currentChanged(current, previous);
}

void PathListBox::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    if (QAccessible::isActive()) {
        const auto tell = [this](const QItemSelection &rows, QAccessible::Event change) {
            if (rows.isEmpty())
                return;
            QAccessibleEvent event(this, change);
            // Names just the top row of the first range, which is enough for a list that selects
            // one row: going from row 3 to 7 tells of 7 added, then 3 removed.
            event.setChild(rows.front().top());
            QAccessible::updateAccessibility(&event);
        };
        tell(selected, QAccessible::SelectionAdd);
        tell(deselected, QAccessible::SelectionRemove);
    }
    QAbstractItemView::selectionChanged(selected, deselected);
}

int PathListBox::count() const
{
    return mRows->rowCount();
}

// An invalid index has row -1, which gives the answer for no current row; rowAt() relies on the
// same.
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

// Empty for a row that does not exist, and also when data() finds the storage changed and not yet
// synced.
QString PathListBox::rowText(int row) const
{
    return mRows->index(row).data().toString();
}

// For opening the file, as rowText() may have lost bytes that are not UTF-8.
QByteArray PathListBox::rowPath(int row) const
{
    return mRows->index(row).data(kNativePathRole).toByteArray();
}

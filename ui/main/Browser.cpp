// SPDX-License-Identifier: MIT
#include "ui/main/Browser.h"

#include "common/codeCommon.h"
#include "platform/Directory.h"
#include "platform/Volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Gives a file browser its three lists: drives, a directory with its ancestors and subdirectories,
// and the files of one directory. Rows carry the file system's bytes under a data role and show
// only decoded text, so paths go back to the host functions unchanged. DirListBox::fill does all
// the rebuilding of the directory list, and setPath adds the Change signal on success. The lists
// don't call one another to stay in step: their owner does that through Change, setPath and
// noteDirectory. DirListBox::startPath gives all three the same starting point.
constexpr int kPathRole = kNativePathRole;
// Depth of a row, 0 for the topmost ancestor. IndentDelegate multiplies it by kIndent, so a row at
// level 3 starts 24 pixels to the right.
constexpr int kLevelRole = Qt::UserRole + 1;

// Indents the rows of the directory list by their depth.
class IndentDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kIndent = 8;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem shifted = option;
        // Only the left edge moves; the right edge stays, so the row gets narrower instead of
        // sliding out of the view.
        shifted.rect.adjust(index.data(kLevelRole).toInt() * kIndent, 0, 0, 0);
        QStyledItemDelegate::paint(painter, shifted, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The width grows by the same shift as in paint, otherwise the view would reckon deep rows
        // too narrow and cut their text short.
        return { size.width() + index.data(kLevelRole).toInt() * kIndent, size.height() };
    }
};

} // namespace

DblClickWatcher::DblClickWatcher(QAbstractItemView *view, Keys keys)
    : QObject(view)
    , mView(view)
    , mKeys(keys)
{
    // Key presses arrive at the view itself but mouse events at its viewport, so both are watched.
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    // The view reports the double click after it has finished with the press, so the handler
    // may change the rows freely.
    connect(view, &QAbstractItemView::doubleClicked, this, [this] {
        // The signal doesn't say which button was used. eventFilter sees the event before the view
        // does and leaves the answer in this flag, which is cleared after each use.
        if (mLeftDoubleClick)
            Q_EMIT DblClick();
        mLeftDoubleClick = false;
    });
}

bool DblClickWatcher::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the viewport's last events arrive while the view is half destroyed.
    if (event->type() == QEvent::MouseButtonDblClick && watched == mView->viewport()) {
        mLeftDoubleClick = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    } else if (watched == mView && event->type() == QEvent::KeyPress && mKeys == Keys::Enter) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the number pad carries KeypadModifier, so that one is masked out. With Shift,
        // Ctrl or Alt held, the key goes on to the view as usual.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
            && mView->currentIndex().isValid()) {
            Q_EMIT DblClick();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

DriveListBox::DriveListBox(QWidget *parent)
    : QComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, [this] { Q_EMIT Change(); });
    setVolumes(host::mountedVolumes());
    noteDirectory(DirListBox::startPath());
}

void DriveListBox::setVolumes(const QList<host::Volume> &volumes)
{
    // Read before clear(), which drops the row data it comes from.
    const QString chosen = Drive();
    // Clearing, adding the first row and choosing a row would each change the current index and so
    // raise Change.
    const QSignalBlocker quiet(this);
    clear();
    const QIcon icon(u":/trawlix/icons/drive.png"_s);
    for (const host::Volume &volume : volumes) {
        const QString text = volume.name.isEmpty() || volume.name == volume.root
            ? volume.root
            : volume.root % u"  ["_s % volume.name % u']';
        addItem(icon, text, volume.root);
    }
    // Looked up by mount point, as the index may have moved. A drive that is gone gives -1, and
    // the first row is chosen instead.
    const int again = findData(chosen);
    setCurrentIndex(again >= 0 ? again : 0);
}

QString DriveListBox::Drive() const
{
    return currentData().toString();
}

int DriveListBox::indexOfVolume(const QString &path) const
{
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < count(); ++i) {
        const QString root = itemData(i).toString();
        // Mount points nest, so the longest match wins: /home/docs lies under both / and /home,
        // and /home is taken. The separator keeps /home2 from matching /home.
        if ((path == root || path.startsWith(codeCommon::WithSeparator(root)))
            && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    return best;
}

void DriveListBox::setDrive(const QString &path)
{
    const int index = indexOfVolume(path);
    if (index >= 0)
        setCurrentIndex(index);
}

QByteArray DriveListBox::directoryOf(const QString &drive) const
{
    return mLastDirectory.value(drive, QFile::encodeName(drive));
}

void DriveListBox::noteDirectory(const QByteArray &path)
{
    const int index = indexOfVolume(QFile::decodeName(path));
    if (index < 0)
        return;
    // Keyed by mount point, not by row, so the memory survives a rebuild by setVolumes.
    mLastDirectory.insert(itemData(index).toString(), path);
    const QSignalBlocker quiet(this);
    setCurrentIndex(index);
}

void DriveListBox::showPopup()
{
    // Volumes come and go while the program runs; the chosen one stays listed.
    QList<host::Volume> volumes = host::mountedVolumes();
    const QString chosen = Drive();
    // Without this, setVolumes would silently fall back to the first row, and the box would name a
    // drive that nobody chose.
    if (!chosen.isEmpty()
        && std::none_of(volumes.cbegin(), volumes.cend(),
                        [&chosen](const host::Volume &v) { return v.root == chosen; }))
        volumes.append({ chosen, QString() });
    setVolumes(volumes);
    QComboBox::showPopup();
}

DirListBox::DirListBox(QWidget *parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new IndentDelegate(this));
    connect(new DblClickWatcher(this), &DblClickWatcher::DblClick, this, &DirListBox::openRow);
    // Uses fill, not setPath, so construction raises no Change.
    fill(startPath());
}

QString DirListBox::Path() const
{
    return QFile::decodeName(mPath);
}

QString DirListBox::rowPath(const QListWidgetItem *item)
{
    return QFile::decodeName(rowNativePath(item));
}

QByteArray DirListBox::rowNativePath(const QListWidgetItem *item)
{
    return item ? item->data(kPathRole).toByteArray() : QByteArray();
}

QByteArray DirListBox::startPath()
{
    for (const QByteArray &candidate :
         { host::currentDirectory(), QFile::encodeName(QDir::homePath()) })
        if (host::isReadableDirectory(candidate))
            return host::cleanPath(candidate);
    return QByteArrayLiteral("/");
}

bool DirListBox::setPath(const QString &path)
{
    return setPath(QFile::encodeName(path));
}

bool DirListBox::setPath(const QByteArray &path)
{
    if (!fill(path))
        return false;
    Q_EMIT Change();
    return true;
}

// Everything that can fail comes before clear(), so on false the old rows and mPath are still
// intact.
bool DirListBox::fill(const QByteArray &path)
{
    if (path.isEmpty())
        return false;
    const QByteArray clean = host::cleanPath(path);
    std::optional<std::vector<host::DirectoryEntry>> entries;
    if (host::isReadableDirectory(clean))
        entries = host::readDirectory(clean);
    // Covers both a directory that isn't readable and one whose reading failed after that check.
    if (!entries)
        return false;

    // Built upwards by prepending until there is no parent: /usr/share gives /, /usr, /usr/share,
    // at levels 0, 1 and 2.
    QList<QByteArray> chain { clean };
    for (QByteArray up = host::parentDirectory(clean); !up.isEmpty();
         up = host::parentDirectory(up))
        chain.prepend(up);
    // Links to directories stay, so they can be entered like real ones.
    std::erase_if(*entries, [](const host::DirectoryEntry &entry) {
        return entry.kind != host::DirectoryEntry::Kind::Directory
            && entry.kind != host::DirectoryEntry::Kind::LinkToDirectory;
    });
    host::sortByName(*entries);

    const QIcon open(u":/trawlix/icons/folder-open.png"_s);
    const QIcon closed(u":/trawlix/icons/folder.png"_s);
    clear();
    int level = 0;
    for (const QByteArray &directory : std::as_const(chain)) {
        auto *row = new QListWidgetItem(open, QFile::decodeName(host::lastName(directory)), this);
        row->setData(kPathRole, directory);
        row->setData(kLevelRole, level++);
    }
    // Taken before the children are added, while the last row is still the directory itself.
    const int current = count() - 1;
    for (const host::DirectoryEntry &child : std::as_const(*entries)) {
        auto *row = new QListWidgetItem(closed, QFile::decodeName(child.name), this);
        row->setData(kPathRole, host::childPath(clean, child.name));
        // After the loop above, level equals the length of the chain, so children sit one step
        // deeper than the current directory.
        row->setData(kLevelRole, level);
    }
    mPath = clean;
    setCurrentRow(current);
    showCurrent();
    return true;
}

void DirListBox::showCurrent()
{
    // The ancestors stay in sight as long as the current directory fits below them.
    scrollToTop();
    // Scrolls only as far as needed, so the view stays at the top if the row is already visible
    // there.
    if (QListWidgetItem *current = currentItem())
        scrollToItem(current);
}

void DirListBox::resizeEvent(QResizeEvent *event)
{
    QListWidget::resizeEvent(event);
    showCurrent();
}

void DirListBox::mousePressEvent(QMouseEvent *event)
{
    // The selected row is the current directory: a right click for the menu leaves it so.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

void DirListBox::openRow()
{
    // A copy of the bytes, needed because setPath deletes the row they came from.
    const QByteArray target = rowNativePath(currentItem());
    if (!target.isEmpty())
        setPath(target);
}

FileListBox::FileListBox(QWidget *parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setPath(DirListBox::startPath());
}

QString FileListBox::Path() const
{
    return QFile::decodeName(mPath);
}

void FileListBox::setPath(const QString &path)
{
    setPath(QFile::encodeName(path));
}

void FileListBox::setPath(const QByteArray &path)
{
    // Kept as given, without cleanPath, and even when the directory turns out to be unreadable.
    mPath = path;
    clear();
    // Read completely here: whoever sets the path reads the rows right after.
    std::vector<host::DirectoryEntry> entries
        = host::readDirectory(path).value_or(std::vector<host::DirectoryEntry>());
    // The reverse of the filter in DirListBox::fill: an entry shows up in one list or the other,
    // never in both.
    std::erase_if(entries, [](const host::DirectoryEntry &entry) {
        return entry.kind == host::DirectoryEntry::Kind::Directory
            || entry.kind == host::DirectoryEntry::Kind::LinkToDirectory;
    });
    host::sortByName(entries);
    // Each row is filled before it joins the list, where setting its data would look it up
    // among all rows.
    for (const host::DirectoryEntry &entry : entries) {
        auto *row = new QListWidgetItem(QFile::decodeName(entry.name));
        // Just the name, unlike the full path in a directory row; a caller has to join it to
        // NativePath().
        row->setData(kPathRole, entry.name);
        addItem(row);
    }
}

QByteArray FileListBox::rowName(const QListWidgetItem *item)
{
    return item ? item->data(kPathRole).toByteArray() : QByteArray();
}

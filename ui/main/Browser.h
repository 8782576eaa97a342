// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Volumes.h"

#include <QComboBox>
#include <QHash>
#include <QList>
#include <QListWidget>

class QAbstractItemView;

// The drive, directory and file lists of the search list's browser.

// Where a row of a list of files keeps its path or name as the file system's bytes; its text is
// what is shown, with a replacement character for bytes that are not UTF-8.
inline constexpr int kNativePathRole = Qt::UserRole;

// Raises DblClick for a list: a double click on a row, and unless told otherwise Enter or Return
// while it has a current row. The toolkit's activated signal is not used because some styles
// raise it on a single click.
class DblClickWatcher : public QObject
{
    Q_OBJECT

public:
    enum class Keys { Enter, None };

    // Watches view; owned by it.
    explicit DblClickWatcher(QAbstractItemView *view, Keys keys = Keys::Enter);

Q_SIGNALS:
    void DblClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractItemView *mView;
    Keys mKeys;
    bool mLeftDoubleClick = false;
};

// The mounted volumes a user calls drives, the root file system first; pseudo and
// system-internal file systems are left out. Remembers the last directory visited on each.
class DriveListBox : public QComboBox
{
    Q_OBJECT

public:
    explicit DriveListBox(QWidget *parent = nullptr);

    // Shows these volumes instead (tests; the list re-reads the host's when it opens). The
    // chosen drive is kept when it is among them; no Change is raised.
    void setVolumes(const QList<host::Volume> &volumes);

    // The mount point of the chosen drive.
    QString Drive() const;
    // Chooses the drive that holds path; raises Change when the chosen drive changes.
    void setDrive(const QString &path);
    // The directory to show when drive is chosen: the last one visited there, else its root.
    QByteArray directoryOf(const QString &drive) const;
    // Remembers path as the last directory visited on its drive and shows that drive as chosen,
    // without raising Change.
    void noteDirectory(const QByteArray &path);

    void showPopup() override;

Q_SIGNALS:
    void Change();

private:
    int indexOfVolume(const QString &path) const;

    QHash<QString, QByteArray> mLastDirectory;
};

// The current directory with its ancestors above it and its subdirectories below it. A double
// click or Enter on a row makes that directory the current one. Paths are the file system's
// bytes; they are shown with a replacement character for bytes that are not UTF-8.
class DirListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit DirListBox(QWidget *parent = nullptr);

    // The current directory, without a trailing separator except for a root: as shown, and as
    // the file system names it.
    QString Path() const;
    QByteArray NativePath() const { return mPath; }
    // Moves to path and raises Change; false, and nothing changed, when it cannot be read.
    bool setPath(const QString &path);
    bool setPath(const QByteArray &path);

    // The directory a row stands for, as shown and as named.
    static QString rowPath(const QListWidgetItem *item);
    static QByteArray rowNativePath(const QListWidgetItem *item);
    // Where the browser opens: the program's current directory, else the home directory, else
    // the root, whichever can be read first.
    static QByteArray startPath();

Q_SIGNALS:
    void Change();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool fill(const QByteArray &path);
    void showCurrent();
    void openRow();

    QByteArray mPath;
};

// Every file of one directory, hidden and system files included, read completely when the path
// is set; several rows can be selected. Each row keeps its file's name as the file system's
// bytes.
class FileListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit FileListBox(QWidget *parent = nullptr);

    // The directory shown, as it was set: as shown, and as the file system names it.
    QString Path() const;
    QByteArray NativePath() const { return mPath; }
    // Shows the files of path; an unreadable directory shows none.
    void setPath(const QString &path);
    void setPath(const QByteArray &path);

    // The name of the file a row stands for.
    static QByteArray rowName(const QListWidgetItem *item);

private:
    QByteArray mPath;
};

/*
 * Fills the browser's lists from QDir. The drive list holds the root path, the directory list
 * reports the process's current directory, and the file list is read anew each time its path is
 * set.
 */
#include "Browser.h"

#include <QDir>

DriveListBox::DriveListBox(QWidget *parent)
    : QComboBox(parent)
{
    addItem(QDir::rootPath());
}

QString DriveListBox::Drive() const
{
    return currentText();
}

void DriveListBox::setDrive(const QString &) { }

DirListBox::DirListBox(QWidget *parent)
    : QListWidget(parent)
{ }

QString DirListBox::Path() const
{
    return QDir::currentPath();
}

bool DirListBox::setPath(const QString &)
{
    return false;
}

FileListBox::FileListBox(QWidget *parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void FileListBox::setPath(const QString &path)
{
    mPath = path;
    // addItems() appends, so the previous directory's names must go first.
    clear();
    addItems(QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System,
                                  QDir::Name | QDir::IgnoreCase));
}

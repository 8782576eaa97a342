#pragma once

#include <QComboBox>
#include <QListWidget>

// The drive, directory and file lists of the search list's browser.

// The mounted volumes a user calls drives, the root file system first.
class DriveListBox : public QComboBox
{
    Q_OBJECT

public:
    explicit DriveListBox(QWidget *parent = nullptr);

    // The mount point of the chosen drive.
    QString Drive() const;
    // Chooses the drive that holds path; raises Change when the drive changes.
    void setDrive(const QString &path);

Q_SIGNALS:
    void Change();
};

// The current directory with its ancestors above it and its subdirectories below it.
class DirListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit DirListBox(QWidget *parent = nullptr);

    // The current directory, without a trailing separator except for a root.
    QString Path() const;
    // Moves to path and raises Change; false, and nothing changed, when it cannot be read.
    bool setPath(const QString &path);

Q_SIGNALS:
    void Change();
};

// Every file of one directory, hidden ones included, read completely when the path is set.
class FileListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit FileListBox(QWidget *parent = nullptr);

    QString Path() const { return mPath; }
    void setPath(const QString &path);

private:
    QString mPath;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

class QAbstractItemView;
class QMimeData;

// The local files and folders of a drop (text/uri-list), as the file system's bytes: addresses
// of other hosts and other schemes are left out.
QList<QByteArray> localPaths(const QMimeData &data);

// Takes drops of local files and folders on a list, and raises Dropped with their paths.
class DropWatcher : public QObject
{
    Q_OBJECT

public:
    // Watches view; owned by it.
    explicit DropWatcher(QAbstractItemView *view);

Q_SIGNALS:
    void Dropped(const QList<QByteArray> &paths);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

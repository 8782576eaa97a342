// SPDX-License-Identifier: MIT
#include "ui/main/Drops.h"

#include <QAbstractItemView>
#include <QDropEvent>
#include <QMimeData>
#include <QSysInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

bool isLocal(const QUrl &url)
{
    if (!url.isLocalFile())
        return false;
    const QString host = url.host();
    return host.isEmpty() || host == u"localhost"_s
        || host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

} // namespace

QList<QByteArray> localPaths(const QMimeData &data)
{
    QList<QByteArray> paths;
    // Read as sent, not through QMimeData::urls(): a name that is not UTF-8 keeps its bytes in
    // the address's percent escapes.
    const QList<QByteArray> lines = data.data(u"text/uri-list"_s).split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (!url.isValid() || !isLocal(url))
            continue;
        const QByteArray path
            = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

DropWatcher::DropWatcher(QAbstractItemView *view)
    : QObject(view)
{
    view->viewport()->setAcceptDrops(true);
    view->viewport()->installEventFilter(this);
}

bool DropWatcher::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        if (localPaths(*drag->mimeData()).isEmpty()) {
            drag->ignore();
        } else {
            // Copied into the list, whatever the source offers; the files stay where they are.
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        }
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QList<QByteArray> paths = localPaths(*drop->mimeData());
        if (paths.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // After the drop has ended: the source waits for its answer, and adding a tree takes a
        // while.
        QMetaObject::invokeMethod(
            this, [this, paths] { Q_EMIT Dropped(paths); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

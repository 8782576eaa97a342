// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QStorageInfo>
#include <QString>

namespace host {

// A mounted volume that a user would call a drive.
struct Volume
{
    QString root; // the mount point, as a directory path
    QString name; // the volume label, may be empty
};

// The volumes of this host now that a user calls drives, the root file system first, then the
// others by their mount points; pseudo and system-internal file systems are left out.
QList<Volume> mountedVolumes();
// The drives among these mounted volumes: the root first, whether listed or not.
QList<Volume> volumesOf(const QList<QStorageInfo> &mounted);

} // namespace host

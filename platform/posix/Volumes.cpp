// SPDX-License-Identifier: MIT
#include "platform/Volumes.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace host {

namespace {

// File systems that hold no user files, or only the system's own.
bool isPseudoFileSystem(const QByteArray &type)
{
    static const QList<QByteArray> types = {
        "autofs",      "binfmt_misc",
        "bpf",         "cgroup",
        "cgroup2",     "configfs",
        "debugfs",     "devpts",
        "devtmpfs",    "efivarfs",
        "fusectl",     "hugetlbfs",
        "mqueue",      "nsfs",
        "overlay",     "proc",
        "pstore",      "ramfs",
        "rpc_pipefs",  "securityfs",
        "selinuxfs",   "squashfs",
        "sysfs",       "tmpfs",
        "tracefs",     "fuse.gvfsd-fuse",
        "fuse.portal", "fuse.lxcfs",
    };
    return types.contains(type);
}

// Mount points below the system's own directories; removable media under /run/media stay.
bool isSystemMountPoint(const QString &root)
{
    static const QStringList places = {
        u"/bin"_s,   u"/boot"_s,  u"/dev"_s,  u"/efi"_s, u"/etc"_s,  u"/lib"_s,
        u"/lib32"_s, u"/lib64"_s, u"/proc"_s, u"/run"_s, u"/sbin"_s, u"/snap"_s,
        u"/sys"_s,   u"/tmp"_s,   u"/usr"_s,  u"/var"_s,
    };
    if (root.startsWith(u"/run/media/"_s))
        return false;
    return std::any_of(places.cbegin(), places.cend(), [&root](const QString &place) {
        return root == place || root.startsWith(place + u'/');
    });
}

} // namespace

QList<Volume> mountedVolumes()
{
    return volumesOf(QStorageInfo::mountedVolumes());
}

QList<Volume> volumesOf(const QList<QStorageInfo> &mounted)
{
    // The root is always the first drive, also where it is no mount point of its own (a chroot,
    // some containers).
    Volume system { QDir::toNativeSeparators(QDir::rootPath()), QString() };
    QList<Volume> others;
    for (const QStorageInfo &volume : mounted) {
        const QString root = volume.rootPath();
        if (!volume.isValid())
            continue;
        const QString nativeRoot = QDir::toNativeSeparators(root);
        if (nativeRoot == system.root) {
            system.name = volume.name();
            continue;
        }
        if (isPseudoFileSystem(volume.fileSystemType()) || isSystemMountPoint(root)
            || !QFileInfo(root).isDir())
            continue;
        if (std::none_of(others.cbegin(), others.cend(),
                         [&nativeRoot](const Volume &v) { return v.root == nativeRoot; }))
            others.append({ nativeRoot, volume.name() });
    }
    std::sort(others.begin(), others.end(),
              [](const Volume &a, const Volume &b) { return a.root < b.root; });
    others.prepend(system);
    return others;
}

} // namespace host

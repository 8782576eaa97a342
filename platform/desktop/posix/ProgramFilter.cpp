// SPDX-License-Identifier: MIT
#include "platform/desktop/ProgramFilter.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>

namespace host {

namespace {

// Programs here carry no extension: a filter meant for programs also shows every file the user
// may execute. The file model is told to grey out what its patterns miss instead of dropping
// it, so that this proxy sees those files and can let the executable ones through.
class ProgramProxy final : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setShowExecutables(bool show)
    {
        if (show == mShowExecutables)
            return;
        mShowExecutables = show;
        invalidateFilter();
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags result = QSortFilterProxyModel::flags(index);
        if (!result.testFlag(Qt::ItemIsEnabled) && isExecutable(mapToSource(index)))
            result |= Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        return result;
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const QModelIndex index = sourceModel()->index(row, 0, parent);
        if (sourceModel()->flags(index).testFlag(Qt::ItemIsEnabled))
            return true;
        return isExecutable(index);
    }

private:
    bool isExecutable(const QModelIndex &sourceIndex) const
    {
        if (!mShowExecutables)
            return false;
        const auto *files = static_cast<const QFileSystemModel *>(sourceModel());
        const QFileInfo info = files->fileInfo(sourceIndex);
        return info.isFile() && info.isExecutable();
    }

    bool mShowExecutables = false;
};

} // namespace

void offerPrograms(QFileDialog &dialog, const std::function<bool(const QString &)> &listsPrograms)
{
    // The proxy needs the toolkit's own dialog; the system's would not show it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto *proxy = new ProgramProxy(&dialog);
    dialog.setProxyModel(proxy);
    if (auto *files = qobject_cast<QFileSystemModel *>(proxy->sourceModel()))
        files->setNameFilterDisables(true);
    const auto follow = [proxy, listsPrograms](const QString &chosen) {
        proxy->setShowExecutables(listsPrograms(chosen));
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, proxy, follow);
    follow(dialog.selectedNameFilter());
}

} // namespace host

#include "DesktopHost.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>

using namespace Qt::StringLiterals;

namespace host {

namespace {

struct NameFilter
{
    QString description;
    QStringList patterns;
};

QString beforeNul(const QString &text)
{
    const qsizetype end = text.indexOf(QChar(0));
    return end < 0 ? text : text.left(end);
}

// "description", NUL, "patterns", NUL, ..., NUL: the pairs up to the first empty description.
// Patterns are separated by ";"; "*.*" means every file, also one without a dot.
QList<NameFilter> parseFilter(const QString &filter)
{
    QList<NameFilter> filters;
    const QStringList parts = filter.split(QChar(0));
    for (qsizetype i = 0; i + 1 < parts.size() && !parts[i].isEmpty(); i += 2) {
        NameFilter entry { parts[i], {} };
        for (const QString &pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            entry.patterns.append(trimmed == u"*.*" ? u"*"_s : trimmed);
        }
        if (entry.patterns.isEmpty())
            entry.patterns.append(u"*"_s);
        filters.append(entry);
    }
    return filters;
}

QString dialogFilter(const NameFilter &filter)
{
    return filter.description % u" ("_s % filter.patterns.join(u' ') % u')';
}

bool listsPrograms(const NameFilter &filter)
{
    return filter.patterns.contains(u"*.exe"_s, Qt::CaseInsensitive);
}

#ifndef Q_OS_WIN
// Programs here carry no extension: a filter meant for programs also shows every file the
// user may execute. The file model is told to grey out what its patterns miss instead of
// dropping it, so that this proxy sees those files and can let the executable ones through.
class ProgramFilter final : public QSortFilterProxyModel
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
#endif

} // namespace

int DesktopHost::getOpenFileName(OpenFileName &record)
{
    const QList<NameFilter> filters = parseFilter(record.lpstrFilter);
    QStringList names;
    for (const NameFilter &filter : filters)
        names.append(dialogFilter(filter));

    QFileDialog dialog(record.hwndOwner, beforeNul(record.lpstrTitle));
    dialog.setObjectName(u"openFileDialog"_s);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((record.Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                          : QFileDialog::AnyFile);
    // OFN_HIDEREADONLY asks for no "open as read-only" box; this dialog never has one.

#ifndef Q_OS_WIN
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto *proxy = new ProgramFilter(&dialog);
    dialog.setProxyModel(proxy);
    if (auto *files = qobject_cast<QFileSystemModel *>(proxy->sourceModel()))
        files->setNameFilterDisables(true);
    const auto showPrograms = [&filters, &names, proxy](const QString &chosen) {
        const qsizetype at = names.indexOf(chosen);
        proxy->setShowExecutables(at >= 0 && listsPrograms(filters[at]));
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, proxy, showPrograms);
#endif

    if (!names.isEmpty()) {
        dialog.setNameFilters(names);
        const qsizetype first = record.nFilterIndex >= 1 && record.nFilterIndex <= names.size()
            ? record.nFilterIndex - 1
            : 0;
        dialog.selectNameFilter(names[first]);
#ifndef Q_OS_WIN
        showPrograms(names[first]);
#endif
    }

    const QString initialDir = beforeNul(record.lpstrInitialDir);
    if (!initialDir.isEmpty())
        dialog.setDirectory(initialDir);
    const QString proposed = beforeNul(record.lpstrFile).trimmed();
    if (!proposed.isEmpty())
        dialog.selectFile(proposed);

    if (dialog.exec() != QDialog::Accepted)
        return 0;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return 0;
    const QString path = QDir::toNativeSeparators(chosen.first());
    // Like the classic call: a path that does not fit the caller's buffer is a failure.
    if (record.nMaxFile > 0 && path.size() + 1 > record.nMaxFile)
        return 0;

    const QChar nul(0);
    record.lpstrFile = path % nul % record.lpstrFile.mid(path.size() + 1);
    QString title = QFileInfo(path).fileName();
    if (record.nMaxFileTitle > 0)
        title.truncate(record.nMaxFileTitle - 1);
    record.lpstrFileTitle = title % nul % record.lpstrFileTitle.mid(title.size() + 1);
    return 1;
}

} // namespace host

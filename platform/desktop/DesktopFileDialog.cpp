// SPDX-License-Identifier: MIT
#include "platform/desktop/DesktopHost.h"

#include "common/codeCommon.h"
#include "platform/desktop/ProgramFilter.h"

#include <QDir>
#include <QFileDialog>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace host {

namespace {

struct NameFilter
{
    QString description;
    QStringList patterns;
};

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

// The open-file dialog, or with save the save-file dialog, as the record describes it.
int runFileDialog(OpenFileName &record, bool save)
{
    const QList<NameFilter> filters = parseFilter(record.lpstrFilter);
    QStringList names;
    for (const NameFilter &filter : filters)
        names.append(dialogFilter(filter));

    QFileDialog dialog(qobject_cast<QWidget *>(record.hwndOwner),
                       codeCommon::TrimAtNull(record.lpstrTitle));
    dialog.setObjectName(save ? u"saveFileDialog"_s : u"openFileDialog"_s);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode((record.Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                          : QFileDialog::AnyFile);
    if (save && !(record.Flags & OFN_OVERWRITEPROMPT))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // OFN_HIDEREADONLY asks for no "open as read-only" box; this dialog never has one.
    dialog.setOption(QFileDialog::HideNameFilterDetails);

    if (!names.isEmpty()) {
        dialog.setNameFilters(names);
        const qsizetype first = record.nFilterIndex >= 1 && record.nFilterIndex <= names.size()
            ? record.nFilterIndex - 1
            : 0;
        dialog.selectNameFilter(names[first]);
    }
    // The dialog names a filter by its description alone, since its patterns are not shown.
    offerPrograms(dialog, [filters](const QString &chosen) {
        return std::any_of(filters.cbegin(), filters.cend(), [&chosen](const NameFilter &filter) {
            return filter.description == chosen && listsPrograms(filter);
        });
    });

    const QString initialDir = codeCommon::TrimAtNull(record.lpstrInitialDir);
    if (!initialDir.isEmpty())
        dialog.setDirectory(initialDir);
    const QString proposed = codeCommon::TrimAtNull(record.lpstrFile).trimmed();
    if (!proposed.isEmpty())
        dialog.selectFile(proposed);

    if (dialog.exec() != QDialog::Accepted)
        return 0;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return 0;
    const QString path = QDir::toNativeSeparators(chosen.first());
    // The caller's buffer bounds the path: one that does not fit is a failure.
    if (record.nMaxFile > 0 && path.size() + 1 > record.nMaxFile)
        return 0;

    record.lpstrFile = path % QChar(0) % record.lpstrFile.mid(path.size() + 1);
    return 1;
}

} // namespace

int DesktopHost::getOpenFileName(OpenFileName &record)
{
    return runFileDialog(record, false);
}

int DesktopHost::getSaveFileName(OpenFileName &record)
{
    return runFileDialog(record, true);
}

} // namespace host

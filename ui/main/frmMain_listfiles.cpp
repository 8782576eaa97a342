// SPDX-License-Identifier: MIT
// A search list kept in a file, one path a line: saved and opened from the search list's menu,
// or opened from the command line. The program keeps no list between starts of its own.
#include "ui/main/frmMain.h"

#include "common/codeCommon.h"
#include "core/codeMain.h"
#include "core/lists/FewNamed.h"
#include "core/lists/FolderWalk.h"
#include "core/lists/ListFile.h"
#include "platform/Directory.h"
#include "platform/Host.h"
#include "ui/main/Adding.h"
#include "ui/main/Browser.h"
#include "ui/main/PathList.h"

#include <QFile>
#include <QMenu>

#include <vector>

using namespace Qt::StringLiterals;
using namespace codeMain;

namespace {

// Fills record for choosing a list file in the dialogs, starting in folder.
host::OpenFileName listFileRecord(QWidget *owner, const QString &title, const QString &folder,
                                  const QString &proposed)
{
    const QString nul(QChar(0));
    host::OpenFileName record;
    record.hwndOwner = owner;
    // The filter is a run of label and pattern pairs, each text ended by a NUL, and one more NUL
    // closes the list. Without that last one a reader of the record could not tell where the pairs
    // end.
    record.lpstrFilter
        = u"Text Files"_s % nul % u"*.txt"_s % nul % u"All Files"_s % nul % u"*.*"_s % nul % nul;
    // Filters are counted from 1, so this picks the "Text Files" pair.
    record.nFilterIndex = 1;
    // One buffer carries the proposed name in and the chosen name out: the name, a NUL, then 4096
    // spaces as room for a longer answer. "Search List.txt" gives 15 + 1 + 4096 = 4112 characters;
    // with no proposal the buffer starts with the NUL and has 4097. Callers must cut the answer at
    // its NUL.
    record.lpstrFile = proposed % nul % QString(4096, u' ');
    record.nMaxFile = std::int32_t(record.lpstrFile.size());
    record.lpstrInitialDir = folder % nul;
    record.lpstrTitle = title;
    return record;
}

} // namespace

// Builds the menu once; lFiles must exist already, as it becomes the menu's parent and so its
// owner. The index of each item is what mnuListItem_Click goes by, so the two must be changed
// together.
void frmMain::createListMenu()
{
    mnuList = new QMenu(lFiles);
    mnuList->setObjectName(u"mnuList"_s);
    mnuListItem[0] = mnuList->addAction(u"&Save Search List..."_s);
    mnuListItem[0]->setObjectName(u"mnuListItem(0)"_s);
    mnuListItem[1] = mnuList->addAction(u"&Open Search List..."_s);
    mnuListItem[1]->setObjectName(u"mnuListItem(1)"_s);
    // Under this policy Qt emits customContextMenuRequested; under the default one the connection
    // below would never be called.
    lFiles->setContextMenuPolicy(Qt::CustomContextMenu);

    connect(lFiles, &QWidget::customContextMenuRequested, this, &frmMain::lFiles_ContextMenu);
    connect(mnuListItem[0], &QAction::triggered, this, [this] { mnuListItem_Click(0); });
    connect(mnuListItem[1], &QAction::triggered, this, [this] { mnuListItem_Click(1); });
}

void frmMain::lFiles_ContextMenu(const QPoint &Position)
{
    // Set anew at each opening, since the list may have filled or emptied since the last one.
    // Opening a list makes sense with an empty search list too, so item 1 is left alone.
    mnuListItem[0]->setEnabled(gFiles.count() > 0);
    // Position is relative to the viewport, not to the whole list widget, so it is mapped from
    // there.
    mnuList->popup(lFiles->viewport()->mapToGlobal(Position));
}

void frmMain::mnuListItem_Click(int index)
{
    if (index == 0)
        SaveSearchList();
    else if (index == 1)
        OpenSearchList();
}

// Gathers the paths, refuses those the format cannot hold, asks for a file, and only then writes.
// Every early return leaves the disk untouched.
void frmMain::SaveSearchList()
{
    QList<QByteArray> paths;
    // Slots of gFiles count from 1, so the last one is count() itself.
    for (int slot = 1; slot <= gFiles.count(); ++slot)
        paths.append(gFiles.fullPath(slot));
    if (paths.isEmpty())
        return;
    // Refused before the dialog: no file chosen is then left half written.
    if (const QList<QByteArray> unfit = core::pathsWithLineBreaks(paths); !unfit.isEmpty()) {
        core::FewNamed shown;
        for (const QByteArray &path : unfit)
            shown.addPath(path);
        // The wording follows the number of unfit paths, not the number of names that are shown.
        MessageBox((unfit.size() == 1
                        ? u"A search list is kept one path a line, so it cannot hold this path, "
                          u"which has a line break in its name:\n\n"_s
                        : u"A search list is kept one path a line, so it cannot hold these "
                          u"paths, which have line breaks in their names:\n\n"_s)
                       % shown.lines() % u"\n\nThe search list was not saved."_s,
                   host::MB_ICONWARNING | host::MB_OK, u"Trawlix"_s);
        // One unfit path stops the whole save; the others are not written without it.
        return;
    }
    host::OpenFileName record = listFileRecord(
        this, u"Save Search List"_s, QFile::decodeName(pList->NativePath()), u"Search List.txt"_s);
    record.Flags = host::OFN_OVERWRITEPROMPT | host::OFN_HIDEREADONLY | host::OFN_EXPLORER
        | host::OFN_LONGNAMES;
    // Zero means that no file was chosen, so there is nothing to write and nothing to tell.
    if (GetSaveFileNameA(record) == 0)
        return;
    const QString file = codeCommon::TrimAtNull(record.lpstrFile);
    // The result is empty on success and otherwise holds the reason, which goes into the message.
    if (const std::optional<QString> failed = core::writeListFile(file, paths))
        MessageBox(u"The search list could not be saved in\n\n"_s % file % u"\n\n"_s % *failed,
                   host::MB_ICONERROR | host::MB_OK, u"Trawlix"_s);
}

void frmMain::OpenSearchList()
{
    host::OpenFileName record = listFileRecord(this, u"Open Search List"_s,
                                               QFile::decodeName(pList->NativePath()), QString());
    record.Flags = host::OFN_FILEMUSTEXIST | host::OFN_HIDEREADONLY | host::OFN_EXPLORER
        | host::OFN_LONGNAMES;
    // The dialog answers in text while AddListFile takes a file name in bytes, so the name is
    // encoded again after the padding is cut off.
    if (GetOpenFileNameA(record) != 0)
        AddListFile(QFile::encodeName(codeCommon::TrimAtNull(record.lpstrFile)));
}

// Opens the file, then feeds it in pieces to a ListReader, whose callback hands each line to
// adding. Failures are told in a box: one for a file that cannot be opened or read through,
// another for one that names no path.
void frmMain::AddListFile(const QByteArray &File)
{
    // "-" is the program's standard input.
    const QString shown = File == "-" ? u"standard input"_s : QFile::decodeName(File);
    const auto cannotRead = [&](const QString &reason) {
        MessageBox(u"The search list could not be read from\n\n"_s % shown % u"\n\n"_s % reason,
                   host::MB_ICONERROR | host::MB_OK, u"Trawlix"_s);
    };
    host::FileProblem problem = host::FileProblem::None;
    const std::unique_ptr<host::StreamedFile> in = host::openStreamed(File, problem);
    // A null stream is the sign of failure here; problem then says why.
    if (!in) {
        cannotRead(host::problemMessage(QString(), problem).simplified());
        return;
    }
    // What a pipe names without a root is taken where the program started, as the command
    // that writes it was.
    const QByteArray folder = in->isPipe() || File == "-"
        ? host::currentDirectory()
        : host::parentDirectory(host::cleanPath(File));
    // Both live outside the function given to addWith, because they are looked at after it has
    // returned.
    QString refused;
    bool named = false;
    addWith([&](Adding &adding) {
        bool goOn = true;
        core::ListReader reader(
            [&](QByteArrayView line, core::ListReader::Line kind, std::int64_t number) {
                // Set before goOn is looked at and for lines of every kind, so a list with nothing
                // but overlong lines does not count as one without paths.
                named = true;
                // A single piece can hold many lines. If add returns false at the third, the
                // reader still calls for the rest of that piece, and they are dropped here until
                // the loop below sees goOn.
                if (!goOn)
                    return;
                switch (kind) {
                case core::ListReader::Line::Path:
                case core::ListReader::Line::HoldsNul: // named where it would be
                    goOn = adding.add(core::listedPath(folder, line));
                    break;
                case core::ListReader::Line::TooLong:
                    // An overlong line is reported by its number and passed over; goOn stays as it
                    // was, so the lines after it are still added.
                    adding.tooLong(number, line);
                    break;
                }
            });
        // Read a piece at a time, waiting a frame at most for a slow writer, so that the
        // window paints and takes Esc in between.
        std::vector<char> buffer(64 * 1024);
        for (;;) {
            const host::StreamedFile::Read got
                = in->read(buffer.data(), std::int64_t(buffer.size()), int(host::kFrameMs));
            // The problem is looked at before the end and before the bytes, so a failed read is
            // never fed to the reader.
            if (got.problem != host::FileProblem::None) {
                refused = host::problemMessage(QString(), got.problem).simplified();
                return;
            }
            if (got.ended) {
                // The end of the input can itself bring a refusal, so the result of finish counts
                // as much as that of feed.
                if (!reader.finish())
                    refused = reader.refusal();
                return;
            }
            if (!reader.feed(QByteArrayView(buffer.data(), qsizetype(got.bytes)))) {
                refused = reader.refusal();
                return;
            }
            // Looked at after each piece, also when the read brought no bytes, so a silent pipe
            // can still be stopped. A stop is no failure: refused stays empty.
            if (!goOn || adding.keepGoing() == core::FolderWalk::Next::Stop)
                return;
        }
    });
    if (!refused.isEmpty())
        cannotRead(refused);
    else if (!named)
        MessageBox(u"There are no paths in\n\n"_s % shown, host::MB_ICONWARNING | host::MB_OK,
                   u"Trawlix"_s);
}

// SPDX-License-Identifier: MIT
// The window's side of the file checks: entry points into the engine, and what it reports.
#include "common/codeCommon.h"
#include "core/codeMain.h"
#include "platform/Host.h"
#include "platform/desktop/Pointer.h"
#include "ui/controls/Twips.h"
#include "ui/main/RunDisplay.h"
#include "ui/main/frmMain.h"

#include <QFile>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace codeMain;

// Starts the engine's check of one file and turns each step it reports into something the window
// shows or asks. SearchAscii and SearchBinary hand the window itself to the check, whose steps
// arrive in tell; tell passes them to the small handlers below, and their On, Skip or Stop goes
// back as the answer. The handlers share gSearching, which ends the run once false, and gSkip with
// mSkipFor, which pass over one file. Clicks reach these flags while handleEvents pumps, so the
// flags are read after a pump.
void frmMain::SearchAscii(const QString &FullPath)
{
    SearchAscii(QFile::encodeName(FullPath));
}

void frmMain::SearchAscii(const QByteArray &FullPath)
{
    if (!gSearching)
        return;
    // A file passed over at the user's word is not searched after all.
    if (core::FileCheck(host::current().files()).searchText(FullPath, readMethod(), *this)
        == core::Go::Skip)
        --gFilesSearched;
}

void frmMain::SearchBinary(const QString &FullPath)
{
    SearchBinary(QFile::encodeName(FullPath));
}

void frmMain::SearchBinary(const QByteArray &FullPath)
{
    if (!gSearching)
        return;
    if (core::FileCheck(host::current().files()).searchBinary(FullPath, *this) == core::Go::Skip)
        --gFilesSearched;
}

// Only AskBinary, NextPiece and Pause carry an answer back. Every other kind ends in On, even when
// gSearching is already false, so a stop takes hold at the next of those three. The meaning of
// step.value depends on the kind, and Trouble must come with a text, as it is dereferenced.
core::Go frmMain::tell(const core::Step &step, const QByteArray &path)
{
    using Kind = core::Step::Kind;
    switch (step.kind) {
    case Kind::Problem:
        problem(path, host::FileProblem(step.value));
        break;
    case Kind::Busy:
        busy(step.value != 0);
        break;
    case Kind::AskBinary:
        return askBinary(path);
    case Kind::BinaryStarting:
        binaryStarting();
        break;
    case Kind::NextPiece:
        return nextPiece();
    case Kind::Piece:
        ShowFileProgress(step.value, step.length);
        break;
    case Kind::RestRead:
        restRead();
        break;
    case Kind::Pause:
        return pause();
    case Kind::Match:
        AddResult(path);
        break;
    case Kind::BinaryEnded:
        binaryEnded();
        break;
    case Kind::Trouble:
        troubles(path, *step.text);
        break;
    }
    return core::Go::On;
}

void frmMain::AddResult(const QByteArray &FullPath)
{
    mDisplay->addResult(FullPath);
}

void frmMain::ShowFileProgress(std::int64_t Position, std::int64_t Length)
{
    if (Length <= 0)
        return;
    const QString p = codeCommon::Percentage(Position, Length);
    const QString caption = mDisplay->current();
    // Reads the number back out of the caption: "(42%)" has 5 characters, so 2 are taken from
    // index 1, giving 42. A new 43 is then shown, while 42 or 41 changes nothing, so the figure
    // never runs backwards within a file. binaryStarting and binaryEnded set it back to 0.
    const int shown = QStringView(caption).mid(1, caption.size() - 3).toInt();
    if (p.toInt() > shown)
        mDisplay->setCurrent(u'(' % p % u"%)"_s);
}

void frmMain::btnSkip_Click()
{
    gSkip = true;
    // For the file the user saw while deciding, not one the run has come to since.
    mSkipFor = mFileOnScreen;
}

void frmMain::problem(const QByteArray &path, host::FileProblem problem)
{
    // The one quiet flag serves troubles too: ticking the check in either box silences both, and
    // later files are gathered in separate lists instead.
    if (mProblemsUntold.quiet) {
        mProblemsUntold.files.add(core::shownPath(path) % u"  ("_s % host::problemReason(problem)
                                  % u')');
        return;
    }
    mDisplay->flush();
    // A folder of vanished files would give a box for each: the user may stop them.
    host::BoxCheck quiet { u"Do not show these again during this search"_s };
    MessageBox(host::problemMessage(QFile::decodeName(path), problem),
               host::MB_ICONERROR | host::MB_OK, u"Error"_s, quiet);
    mProblemsUntold.quiet = quiet.checked;
    ++mEventsHandled;
}

void frmMain::troubles(const QByteArray &path, const QString &message)
{
    if (mProblemsUntold.quiet) {
        mProblemsUntold.partly.add(core::shownPath(path));
        return;
    }
    mDisplay->flush();
    host::BoxCheck quiet { u"Do not show these again during this search"_s };
    MessageBox(message, host::MB_ICONWARNING | host::MB_OK, QString(), quiet);
    mProblemsUntold.quiet = quiet.checked;
    ++mEventsHandled;
}

void frmMain::busy(bool busy)
{
    mDisplay->setPointer(busy ? host::kPointerBusy : host::kPointerDefault);
}

core::Go frmMain::askBinary(const QByteArray &path)
{
    mDisplay->flush();
    const int answer = MessageBox(u"This file can only be searched with the binary method:\n\n"_s
                                      % codeCommon::GetFileName(QFile::decodeName(path))
                                      % u"\n\nDo you want to a binary search?"_s,
                                  host::MB_ICONWARNING | host::MB_YESNOCANCEL);
    ++mEventsHandled;
    if (answer == host::IDYES)
        return core::Go::On;
    if (answer == host::IDNO)
        return core::Go::Skip;
    // Cancel, or any answer but Yes and No, ends the whole run: later calls of SearchAscii and
    // SearchBinary return at once, and goOn answers Stop.
    gSearching = false;
    setCaption(btnSearch, u"&Search"_s);
    return core::Go::Stop;
}

void frmMain::binaryStarting()
{
    mDisplay->setCurrent(u"(0%)"_s);
}

core::Go frmMain::nextPiece()
{
    mDisplay->setSkip(true);
    if (!gSearching)
        return core::Go::Stop;
    // A skip counts only for the file it was meant for. If A was on screen at the click and the
    // run has reached B, mSkipFor is A and B is read on.
    if (gSkip && mSkipFor == mFileNamed)
        return core::Go::Skip;
    return core::Go::On;
}

void frmMain::restRead()
{
    mDisplay->setCurrent(u"(100%)"_s);
}

void frmMain::binaryEnded()
{
    // Cleared here so that a skip, used or not, does not outlast this binary search.
    gSkip = false;
    mDisplay->setSkip(false);
    mDisplay->setCurrent(u"(0%)"_s);
}

core::Go frmMain::pause()
{
    if (host::current().yieldDue())
        handleEvents();
    // Asked after the events, since a click handled in them may have ended the run.
    return goOn();
}

core::Go frmMain::goOn() const
{
    return gSearching ? core::Go::On : core::Go::Stop;
}

void frmMain::idle()
{
    if (host::current().waitYieldDue())
        handleEvents();
}

void frmMain::handleEvents()
{
    // What the user acts on in these events is what the screen has shown since the last ones.
    mFileOnScreen = mDisplay->fileShown();
    // Must follow the line above: flushing first could put a newer file on screen, and a click
    // already waiting would then skip that one.
    mDisplay->flush();
    PumpEvents();
    if (host::current().pumpedInput())
        ++mEventsHandled;
}

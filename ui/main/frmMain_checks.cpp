// SPDX-License-Identifier: MIT
// The window's side of the file checks: entry points into the engine, and what it reports.
#include "ui/main/frmMain.h"

#include "common/codeCommon.h"
#include "core/codeMain.h"
#include "platform/Host.h"
#include "platform/desktop/Pointer.h"
#include "ui/controls/Twips.h"
#include "ui/main/RunDisplay.h"

#include <QFile>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace codeMain;

void frmMain::SearchAscii(const QString &FullPath)
{
    SearchAscii(QFile::encodeName(FullPath));
}

void frmMain::SearchAscii(const QByteArray &FullPath)
{
    if (!gSearching)
        return;
    core::FileCheck(host::current().files())
        .searchText(FullPath, mKeyword, core::ReadMethod(gReadMethod), *this);
}

void frmMain::SearchBinary(const QString &FullPath)
{
    SearchBinary(QFile::encodeName(FullPath));
}

void frmMain::SearchBinary(const QByteArray &FullPath)
{
    if (!gSearching)
        return;
    core::FileCheck(host::current().files()).searchBinary(FullPath, *this);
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
    const int shown = caption.mid(1, caption.size() - 3).toInt();
    if (p.toInt() > shown)
        mDisplay->setCurrent(u'(' % p % u"%)"_s);
}

void frmMain::btnSkip_Click()
{
    gSkip = true;
}

void frmMain::problem(const QByteArray &path, host::FileProblem problem)
{
    mDisplay->flush();
    MessageBox(core::problemMessage(QFile::decodeName(path), problem),
               host::MB_ICONERROR | host::MB_OK, u"Error"_s);
    ++mEventsHandled;
}

void frmMain::busy(bool busy)
{
    mDisplay->setPointer(busy ? host::kPointerBusy : host::kPointerDefault);
}

core::CheckSink::BinaryAnswer frmMain::askBinary(const QByteArray &path)
{
    mDisplay->flush();
    const int answer = MessageBox(u"This file can only be searched with the binary method:\n\n"_s
                                      % codeCommon::GetFileName(QFile::decodeName(path))
                                      % u"\n\nDo you want to a binary search?"_s,
                                  host::MB_ICONWARNING | host::MB_YESNOCANCEL);
    ++mEventsHandled;
    if (answer == host::IDYES)
        return BinaryAnswer::Binary;
    if (answer == host::IDNO) {
        --gFilesSearched;
        return BinaryAnswer::SkipIt;
    }
    gSearching = false;
    setCaption(btnSearch, u"&Search"_s);
    return BinaryAnswer::Stop;
}

void frmMain::binaryStarting()
{
    mDisplay->setCurrent(u"(0%)"_s);
}

core::CheckSink::Go frmMain::nextPiece()
{
    mDisplay->setSkip(true);
    if (!gSearching)
        return Go::Stop;
    if (gSkip) {
        --gFilesSearched;
        return Go::Skip;
    }
    return Go::On;
}

void frmMain::restRead()
{
    mDisplay->setCurrent(u"(100%)"_s);
}

void frmMain::binaryEnded()
{
    gSkip = false;
    mDisplay->setSkip(false);
    mDisplay->setCurrent(u"(0%)"_s);
}

void frmMain::yield()
{
    if (host::current().yieldDue())
        handleEvents();
}

void frmMain::idle()
{
    if (host::current().waitYieldDue())
        handleEvents();
}

void frmMain::handleEvents()
{
    mDisplay->flush();
    PumpEvents();
    ++mEventsHandled;
}

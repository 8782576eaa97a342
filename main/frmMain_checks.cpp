#include "frmMain.h"

#include "FileAccess.h"
#include "Host.h"
#include "Matcher.h"
#include "Pointer.h"
#include "TextFeed.h"
#include "Twips.h"
#include "codeCommon.h"
#include "codeMain.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;
using namespace codeMain;

namespace {

// A text file is read in pieces this large, in one pass and without yields; small enough that a
// piece is still in the processor's cache when the matcher scans it.
constexpr std::int64_t kTextPiece = 64 * 1024;
// The binary read: its piece size, and the cap on the bytes read again before each piece, so
// that a long keyword still moves the position on by at least half a piece.
constexpr std::int64_t kBinaryPiece = 8192;
constexpr std::int64_t kMaxOverlap = kBinaryPiece / 2;

QString problemMessage(const QString &fullPath, host::FileProblem problem)
{
    switch (problem) {
    case host::FileProblem::NotFound:
        return fullPath % u"\n\n53:\nFile not found."_s;
    case host::FileProblem::PermissionDenied:
        return fullPath % u"\n\n70:\nPermission denied."_s;
    default:
        return fullPath % u"\n\n75:\nPath/File access error."_s;
    }
}

void reportProblem(const QString &fullPath, host::FileProblem problem)
{
    MessageBox(problemMessage(fullPath, problem), host::MB_ICONERROR | host::MB_OK, u"Error"_s);
}

std::string utf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// Reads bytes [from, to) of an open file into feed; false when a read fails.
bool feedRange(const host::ReadOnlyFile &file, std::int64_t from, std::int64_t to,
               textmatch::TextFeed &feed, std::vector<char> &buffer)
{
    for (std::int64_t at = from; at < to;) {
        const std::int64_t got = file.readAt(
            at, buffer.data(), std::min<std::int64_t>(std::int64_t(buffer.size()), to - at));
        if (got < 0)
            return false;
        if (got == 0)
            break; // the file has shrunk
        feed.feed(buffer.data(), std::size_t(got));
        at += got;
        if (feed.eofMark())
            break;
    }
    return true;
}

} // namespace

void frmMain::SearchAscii(const QString &FullPath)
{
    if (!gSearching)
        return;
    const host::FileProbe probe = host::probeFile(FullPath);
    mMeasured = { FullPath, probe.problem == host::FileProblem::None ? probe.length : -1 };
    if (probe.problem != host::FileProblem::None) {
        reportProblem(FullPath, probe.problem);
        return;
    }
    if (probe.length == 0)
        return;
    SetMousePointer(this, host::kPointerBusy);
    host::ReadOnlyFile file;
    if (const host::FileProblem problem = file.open(FullPath); problem != host::FileProblem::None) {
        reportProblem(FullPath, problem);
        return;
    }

    // One pass: the matcher and the watch for the end-of-file mark see each byte once. The text
    // is as long as the file was when it was opened; bytes added later are not read.
    // This check never yields, so nothing else can use the kept matcher while it runs.
    const std::string keyword = utf8(txtKeyword->text());
    if (!mTextMatcher || mTextMatcher->keyword() != keyword)
        mTextMatcher = std::make_unique<textmatch::Matcher>(keyword);
    else
        mTextMatcher->reset();
    textmatch::TextFeed feed(*mTextMatcher, { false, true });
    const std::int64_t length = file.lengthAtOpen();
    mMeasured.length = length;
    // Sized to the file, so that small files do not pay for clearing a whole piece.
    std::vector<char> buffer(std::size_t(std::clamp<std::int64_t>(length, 1, kTextPiece)));
    const bool read = feedRange(file, 0, std::max<std::int64_t>(length, 0), feed, buffer);
    feed.finish();

    if (feed.eofMark()) {
        file.close();
        switch (gReadMethod) {
        case ReadBinary:
            SearchBinary(FullPath);
            break;
        case ReadAsk: {
            const int answer = MessageBox(
                u"This file can only be searched with the binary method:\n\n"_s
                    % codeCommon::GetFileName(FullPath) % u"\n\nDo you want to a binary search?"_s,
                host::MB_ICONWARNING | host::MB_YESNOCANCEL);
            if (answer == host::IDYES) {
                SearchBinary(FullPath);
            } else if (answer == host::IDNO) {
                --gFilesSearched;
            } else {
                gSearching = false;
                btnSearch->setText(u"&Search"_s);
            }
            break;
        }
        default:
            break;
        }
        return;
    }

    SetMousePointer(this, host::kPointerDefault);
    if (read && feed.found())
        AddResult(FullPath);
    file.close();
}

void frmMain::SearchBinary(const QString &FullPath)
{
    if (!gSearching)
        return;
    setAutoSizeCaption(lCur, u"(0%)"_s);
    SetMousePointer(this, host::kPointerBusy);
    host::ReadOnlyFile file;
    if (file.open(FullPath) != host::FileProblem::None)
        return;

    auto exitSteps = [&] {
        mMeasured = { FullPath, file.length() };
        file.close();
        gSkip = false;
        btnSkip->setEnabled(false);
        setAutoSizeCaption(lCur, u"(0%)"_s);
    };

    // The matcher sees every byte once: the bytes that a piece reads again are not fed twice.
    const QString keyword = txtKeyword->text();
    textmatch::Matcher matcher(utf8(keyword));
    const textmatch::FeedOptions options { true, false };
    textmatch::TextFeed feed(matcher, options);
    std::vector<char> buffer(static_cast<std::size_t>(kTextPiece));
    std::int64_t position = 0; // the number of the last byte read
    bool readFailed = false;

    for (;;) {
        const std::int64_t length = file.length();
        if (length < 0 || position + kBinaryPiece >= length)
            break;
        btnSkip->setEnabled(true);
        if (!gSearching) {
            exitSteps();
            return;
        }
        if (gSkip) {
            --gFilesSearched;
            exitSteps();
            return;
        }
        std::int64_t start = position;
        if (position != 0) {
            const std::int64_t k = std::min<std::int64_t>(txtKeyword->text().size(), kMaxOverlap);
            start = std::max<std::int64_t>(position - k, 0);
        }
        const std::int64_t got = file.readAt(start, buffer.data(), kBinaryPiece);
        if (got < 0) {
            readFailed = true; // a gap would join bytes that do not stand together
            break;
        }
        const std::int64_t end = start + got;
        if (end > position) {
            feed.feed(buffer.data() + (position - start), std::size_t(end - position));
            position = end;
        }
        ShowFileProgress(position, length);
        PumpEvents();
    }

    if (!readFailed) {
        const std::int64_t length = file.length();
        std::int64_t at = position;
        while (at < length) {
            const std::int64_t got
                = file.readAt(at, buffer.data(),
                              std::min<std::int64_t>(std::int64_t(buffer.size()), length - at));
            if (got <= 0)
                break;
            feed.feed(buffer.data(), std::size_t(got));
            at += got;
        }
        position = at;
    }
    setAutoSizeCaption(lCur, u"(100%)"_s);
    PumpEvents();
    SetMousePointer(this, host::kPointerDefault);

    // The keyword of the match is the one in the box now; if it changed while the file was read,
    // the bytes read are searched again for it, without yields.
    feed.finish();
    bool found = feed.found();
    const QString current = txtKeyword->text();
    if (current != keyword) {
        textmatch::Matcher again(utf8(current));
        textmatch::TextFeed refeed(again, options);
        const bool ok = feedRange(file, 0, position, refeed, buffer);
        refeed.finish();
        found = ok && refeed.found();
    }
    if (found)
        AddResult(FullPath);
    exitSteps();
}

void frmMain::AddResult(const QString &FullPath)
{
    lResults->addItem(FullPath);
}

void frmMain::ShowFileProgress(std::int64_t Position, std::int64_t Length)
{
    if (Length <= 0)
        return;
    const QString p = codeCommon::Percentage(Position, Length);
    const QString caption = lCur->text();
    const int shown = caption.mid(1, caption.size() - 3).toInt();
    if (p.toInt() > shown)
        setAutoSizeCaption(lCur, u'(' % p % u"%)"_s);
}

void frmMain::btnSkip_Click()
{
    gSkip = true;
}

// SPDX-License-Identifier: MIT
#include "ui/lines/LineTips.h"

#include "core/lines/MatchingLines.h"
#include "platform/Directory.h"
#include "platform/Host.h"
#include "ui/lines/frmLines.h"

#include <QAbstractItemView>
#include <QFile>
#include <QHelpEvent>
#include <QToolTip>

namespace {

// What a tooltip may cost: it is read on the window's thread, while the pointer rests.
constexpr auto kTipTime = std::chrono::milliseconds(40);
// 1 << 20 is 1,048,576 bytes, the second bound on one tooltip beside the time above.
constexpr std::int64_t kTipBytes = 1 << 20;
constexpr int kTipShown = 120;

} // namespace

// The filter sits on the viewport, not on the view itself, because an item view's help events
// arrive there and their positions are then in the coordinates that indexAt takes. Being a child
// of the view, the object goes when the view does.
LineTips::LineTips(QAbstractItemView *view, std::function<QByteArray(const QModelIndex &)> pathOf,
                   std::function<core::Keyword()> keyword)
    : QObject(view)
    , mView(view)
    , mPathOf(std::move(pathOf))
    , mKeyword(std::move(keyword))
{
    view->viewport()->installEventFilter(this);
}

// Answers a tooltip request by reading the file there and then, on the thread that delivers the
// event. Other events, and rows without a path, go on to the base class.
bool LineTips::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = mView->indexAt(help->pos());
    const QByteArray path = index.isValid() ? mPathOf(index) : QByteArray();
    if (path.isEmpty())
        return QObject::eventFilter(watched, event);
    core::LinesLimits limits;
    // One row is enough, as linesToolTip shows the front row and takes the rest of its text from
    // the counts.
    limits.rows = 1;
    limits.bytes = kTipBytes;
    // The deadline is a point in time on the steady clock, so it is worked out afresh for each
    // tooltip, and a change of the system's clock does not move it.
    limits.deadline = std::chrono::steady_clock::now() + kTipTime;
    limits.shown = kTipShown;
    const core::Keyword keyword = mKeyword();
    const core::MatchingLines found
        = core::findMatchingLines(*host::current().files(), path, keyword, limits);
    const QString name = QFile::decodeName(host::lastName(path));
    QToolTip::showText(help->globalPos(), linesToolTip(found, keyword.text, name),
                       mView->viewport(), mView->visualRect(index));
    // True ends the event here, so that the view does not go on to show a tooltip of its own.
    return true;
}

/*
 * Shows lines of text that are kept in mLines and painted from the top down. Cls() and Print()
 * alter the lines and then go through changed(), which keeps the accessible name in step and asks
 * for a repaint.
 */
#include "StatusPanel.h"

#include <QAccessible>
#include <QPainter>

using namespace Qt::StringLiterals;

StatusPanel::StatusPanel(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void StatusPanel::Cls()
{
    mLines.clear();
    changed();
}

void StatusPanel::Print(const QString &text)
{
    mLines.append(text);
    changed();
}

void StatusPanel::Print(std::int64_t number)
{
    const QString digits = QString::number(number < 0 ? -number : number);
    // The sign place is always filled and a space follows: 42 gives " 42 " and -7 gives "-7 ".
    Print((number < 0 ? u"-"_s : u" "_s) % digits % u' ');
}

void StatusPanel::changed()
{
    setAccessibleName(mLines.join(u'\n'));
    // Repaints are coalesced by the toolkit, so a run of displays costs one paint.
    update();
}

void StatusPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFontMetrics metrics(font());
    int y = 0;
    for (const QString &line : std::as_const(mLines)) {
        // drawText() takes the baseline, not the top of the line, hence the added ascent.
        painter.drawText(0, y + metrics.ascent(), line);
        y += metrics.height();
    }
}

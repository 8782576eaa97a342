// SPDX-License-Identifier: MIT
#include "ui/main/StatusPanel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGroupBox>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Screen readers skip a plain widget; the panel reads as static text whose lines are its text.
class StatusPanelAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    // Paints a list of text lines from the top down and offers the same lines to screen readers as
    // static text. Cls(), Print() and setLines() edit the lines and end in changed(), which
    // publishes the joined text as the accessible name, sends a text update and asks for a
    // repaint. The accessible object keeps no copy but joins the panel's current lines at each
    // query, and a factory installed by the first panel creates it.
    explicit StatusPanelAccessible(StatusPanel *panel)
        : QAccessibleWidget(panel, QAccessible::StaticText)
    { }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast comes before the conversion to void*, because the text interface is a second
        // base and its address differs from that of this object.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return shown();
        return QAccessibleWidget::text(t);
    }

    // A negative or too large end means the end of the text, and the start is held between 0 and
    // that end. For "ab\ncd", 3 and -1 give "cd"; a start past the end gives an empty string.
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = shown();
        if (endOffset < 0 || endOffset > all.size())
            endOffset = all.size();
        startOffset = qBound(0, startOffset, endOffset);
        return all.mid(startOffset, endOffset - startOffset);
    }
    // Line breaks count as one character each, in step with the offsets of text().
    int characterCount() const override { return int(shown().size()); }

    // Read-only text: no caret, no selection, no geometry per character.
    void selection(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return QString();
    }

private:
    QString shown() const
    {
        // The cast holds because accessibleFor() makes this object for a StatusPanel alone.
        return static_cast<const StatusPanel *>(widget())->lines().join(u'\n');
    }
};

// Qt asks with class names, so the panel is recognised by its own; nullptr leaves other objects to
// the other factories.
QAccessibleInterface *accessibleFor(const QString &className, QObject *object)
{
    if (className == QLatin1StringView(StatusPanel::staticMetaObject.className())
        && object->isWidgetType())
        return new StatusPanelAccessible(static_cast<StatusPanel *>(object));
    return nullptr;
}

} // namespace

StatusPanel::StatusPanel(QWidget *parent)
    : QWidget(parent)
{
    // A static local runs its initialiser once, so further panels do not install the factory
    // again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleFor);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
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
    Print(numberItem(number));
}

// The sign takes the first place and a space ends the item: 42 becomes " 42 " and -7 becomes "-7
// ".
QString StatusPanel::numberItem(std::int64_t number)
{
    const QString digits = QString::number(number < 0 ? -number : number);
    return (number < 0 ? u"-"_s : u" "_s) % digits % u' ';
}

// Replaces everything with a single changed(); Cls() and five Print() calls would send six
// updates.
void StatusPanel::setLines(const QStringList &lines)
{
    mLines = lines;
    changed();
}

void StatusPanel::changed()
{
    // The accessible name doubles as the record of the previous text, so it is read before being
    // overwritten, and nothing else should set it.
    const QString before = accessibleName();
    const QString after = mLines.join(u'\n');
    // Also raises the name change that screen readers announce.
    setAccessibleName(after);
    if (QAccessible::isActive()) {
        // Reported as a replacement of the whole text from offset 0, without working out which
        // lines differ.
        QAccessibleTextUpdateEvent event(this, 0, before, after);
        QAccessible::updateAccessibility(&event);
    }
    // Repaints are coalesced by the toolkit, so a run of displays costs one paint.
    update();
}

int StatusPanel::firstLineTop() const
{
    // In a frame whose style puts the caption above its line, as most do, the panel's top lies
    // above the line: the lines start where the frame's inside does.
    const auto *frame = qobject_cast<const QGroupBox *>(parentWidget());
    return frame ? std::max(0, frame->contentsRect().top() - y()) : 0;
}

void StatusPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFontMetrics metrics(font());
    int y = firstLineTop();
    for (const QString &line : std::as_const(mLines)) {
        painter.drawText(0, y + metrics.ascent(), line);
        y += metrics.height();
    }
}

// SPDX-License-Identifier: MIT
#include "ui/controls/Frames.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace {

// At a fractional scale, draws the frame of a view as bands of whole logical pixels, each in the
// colour the style gives that ring of the frame at scale 1. A band of one logical pixel always
// holds a device pixel of its own, and the view's area, which starts where the frame ends, never
// paints over it.
class FrameStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        if (element != CE_ShapedFrame || !frame
            || !qobject_cast<const QAbstractScrollArea *>(widget) || ratio == std::floor(ratio)
            || frame->rect.isEmpty()) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        const QRect whole = frame->rect;
        QImage atOne(whole.size(), QImage::Format_ARGB32_Premultiplied);
        atOne.fill(Qt::transparent);
        {
            QStyleOptionFrame moved = *frame;
            moved.rect = QRect(QPoint(0, 0), whole.size());
            QPainter onImage(&atOne);
            QProxyStyle::drawControl(element, &moved, &onImage, widget);
        }
        const int rings = std::min(
            { frame->lineWidth + frame->midLineWidth, whole.width() / 2, whole.height() / 2 });
        const int width = whole.width();
        const int height = whole.height();
        for (int ring = 0; ring < std::max(rings, 1); ++ring) {
            const auto band = [&](QRect rect, QPoint sample) {
                painter->fillRect(rect.translated(whole.topLeft()), atOne.pixelColor(sample));
            };
            const int inner = width - 2 * ring;
            const int tall = height - 2 * ring;
            band(QRect(ring, ring, inner, 1), QPoint(width / 2, ring));
            band(QRect(ring, height - 1 - ring, inner, 1), QPoint(width / 2, height - 1 - ring));
            band(QRect(ring, ring + 1, 1, tall - 2), QPoint(ring, height / 2));
            band(QRect(width - 1 - ring, ring + 1, 1, tall - 2),
                 QPoint(width - 1 - ring, height / 2));
        }
    }
};

} // namespace

void installFrameStyle()
{
    QApplication::setStyle(new FrameStyle(QStyleFactory::create(QApplication::style()->name())));
}

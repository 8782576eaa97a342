// SPDX-License-Identifier: MIT
#include "ui/controls/Fonts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

QFont windowFont()
{
    QFont font(u"Times New Roman"_s);
    font.setPointSizeF(9.75);
    return font;
}

QFont boldFont()
{
    QFont font = windowFont();
    font.setBold(true);
    return font;
}

QFont listFont()
{
    QFont font(u"MS Sans Serif"_s);
    font.setPointSizeF(8.25);
    return font;
}

void registerFontSubstitutes()
{
    // The faces with the advance widths of the laid-out ones, as fontconfig's metric aliases
    // group them, the one the layouts were measured in first. The toolkit takes the first one
    // installed; left to itself it would take fontconfig's first choice for "Times New Roman",
    // which may be another twin, and for "MS Sans Serif" a wider face.
    const QStringList serif
        = { u"Liberation Serif"_s, u"Tinos"_s, u"Thorndale AMT"_s, u"Thorndale"_s };
    const QStringList sans
        = { u"Liberation Sans"_s, u"Arimo"_s, u"Arial"_s, u"Albany AMT"_s, u"Albany"_s };
    QFont::insertSubstitutions(u"Times New Roman"_s, serif);
    QFont::insertSubstitutions(u"MS Sans Serif"_s, sans);
}

namespace {

constexpr qreal kPointStep = 0.25;

// The room a control gives its caption, and the caption; an empty caption for other controls.
std::pair<QSize, QString> captionRoom(const QWidget *control)
{
    if (const auto *label = qobject_cast<const QLabel *>(control)) {
        if (label->text().isEmpty() || label->wordWrap())
            return {};
        return { label->contentsRect().size(), label->text() };
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(control)) {
        if (button->text().isEmpty())
            return {};
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        QStyle::SubElement element = QStyle::SE_PushButtonContents;
        if (qobject_cast<const QRadioButton *>(button))
            element = QStyle::SE_RadioButtonContents;
        else if (qobject_cast<const QCheckBox *>(button))
            element = QStyle::SE_CheckBoxContents;
        return { button->style()->subElementRect(element, &option, button).size(),
                 QString(button->text()).remove(u'&') };
    }
    if (const auto *frame = qobject_cast<const QGroupBox *>(control))
        return { QSize(frame->width(), QWIDGETSIZE_MAX), frame->title() };
    return {};
}

bool fits(const QWidget *control, const QFont &font)
{
    const auto [room, caption] = captionRoom(control);
    if (caption.isEmpty())
        return true;
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(caption) <= room.width() && metrics.height() <= room.height();
}

} // namespace

void fitCaptions(QWidget *window)
{
    QHash<QString, QList<QWidget *>> byFace;
    for (QWidget *control : window->findChildren<QWidget *>())
        byFace[control->font().key()].append(control);
    for (const QList<QWidget *> &controls : std::as_const(byFace)) {
        QFont font = controls.first()->font();
        const auto allFit = [&] {
            return std::all_of(controls.begin(), controls.end(),
                               [&](const QWidget *control) { return fits(control, font); });
        };
        if (allFit())
            continue;
        while (font.pointSizeF() > kPointStep && !allFit())
            font.setPointSizeF(font.pointSizeF() - kPointStep);
        for (QWidget *control : controls)
            control->setFont(font);
    }
}

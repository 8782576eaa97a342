// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>
#include <QString>

class QAbstractButton;
class QLabel;
class QWidget;

// Window layouts are given in twips, 15 to a pixel at the usual density; the toolkit scales
// pixels for dense screens itself.
inline constexpr int kTwipsPerPixel = 15;

// Twips to the nearest pixel.
inline constexpr int twips(int value)
{
    constexpr int half = kTwipsPerPixel / 2;
    return value >= 0 ? (value + half) / kTwipsPerPixel : -((-value + half) / kTwipsPerPixel);
}

// Pixels to twips.
inline constexpr int pixelsInTwips(int pixels)
{
    return pixels * kTwipsPerPixel;
}

inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

// Places a control in its container, names it for tests and accessibility tools, and gives it
// its tooltip. The accessible name is the caption without its access-key mark, else the tooltip.
void placeControl(QWidget *control, const char *name, QRect geometry,
                  const QString &caption = QString(), const QString &toolTip = QString());

// A new caption for a button; its accessible name follows.
void setCaption(QAbstractButton *button, const QString &caption);

// The longest text a text box takes: whatever it is given, in practice.
inline constexpr int kLongestText = 0x7FFFFFFF;

// A label that sizes itself to its text; a label beside it on its right moves on if the text
// would run into it, and back to its place when there is room again.
void setAutoSizeCaption(QLabel *label, const QString &caption);

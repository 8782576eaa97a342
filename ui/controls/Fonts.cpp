// SPDX-License-Identifier: MIT
#include "ui/controls/Fonts.h"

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
    // Left alone, fontconfig falls back to a wider face than the layouts were measured in.
    QFont::insertSubstitution(u"MS Sans Serif"_s, u"Liberation Sans"_s);
}

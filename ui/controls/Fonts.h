// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>

// The faces the windows are laid out in.
QFont windowFont(); // Times New Roman 9.75 pt
QFont boldFont(); // the same, bold
QFont listFont(); // MS Sans Serif 8.25 pt
// Maps the faces this host lacks to metric-compatible ones; once, before any window is made.
void registerFontSubstitutes();

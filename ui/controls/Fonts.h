// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>

class QWidget;

// The faces the windows are laid out in.
QFont windowFont(); // Times New Roman 9.75 pt
QFont boldFont(); // the same, bold
QFont listFont(); // MS Sans Serif 8.25 pt
// Maps the faces this host lacks to ones with the same metrics where it has them; once, before
// any window is made.
void registerFontSubstitutes();
// Keeps every caption of a window whole in a face wider than the one it was laid out in: the
// controls that share a face whose caption does not fit get that face smaller, all alike, until
// each fits. In the laid-out faces, or ones with their metrics, nothing changes. Once the window
// holds its captions.
void fitCaptions(QWidget *window);

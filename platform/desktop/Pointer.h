// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

// The mouse pointer of a window: 0 default, 11 busy.
namespace host {
inline constexpr int kPointerDefault = 0;
inline constexpr int kPointerBusy = 11;
} // namespace host

void SetMousePointer(QWidget *window, int pointer);
int MousePointer(const QWidget *window);

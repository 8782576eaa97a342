// SPDX-License-Identifier: MIT
#include "platform/desktop/Pointer.h"

#include <QWidget>

// The pointer is kept as the window's own cursor, so that setting it again costs nothing: the
// checks set it twice for every file.
void SetMousePointer(QWidget *window, int pointer)
{
    if (MousePointer(window) == pointer)
        return;
    if (pointer == host::kPointerBusy)
        window->setCursor(Qt::WaitCursor);
    else
        window->unsetCursor();
}

int MousePointer(const QWidget *window)
{
    return window->testAttribute(Qt::WA_SetCursor) && window->cursor().shape() == Qt::WaitCursor
        ? host::kPointerBusy
        : host::kPointerDefault;
}

/*
 * Keeps the pointer code as a dynamic property of the window, which reads back as 0 until set, and
 * shows the wait cursor only for the busy code.
 */
#include "Pointer.h"

#include <QVariant>
#include <QWidget>

namespace {
constexpr char kProperty[] = "MousePointer";
}

void SetMousePointer(QWidget *window, int pointer)
{
    window->setProperty(kProperty, pointer);
    if (pointer == host::kPointerBusy)
        window->setCursor(Qt::WaitCursor);
    else
        window->unsetCursor();
}

int MousePointer(const QWidget *window)
{
    return window->property(kProperty).toInt();
}

// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs act on the next modal window once its exec() loop is running; act must close it, or the
// test hangs in that loop.
inline void whenModal(std::function<void(QWidget *)> act, int triesLeft = 300)
{
    QTimer::singleShot(10, [act, triesLeft] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            act(modal);
            return;
        }
        if (triesLeft > 0)
            whenModal(act, triesLeft - 1);
    });
}

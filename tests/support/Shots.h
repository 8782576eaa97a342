// SPDX-License-Identifier: MIT
#pragma once

#include "ui/main/StatusPanel.h"
#include "ui/main/frmMain.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>

// A shown window as the user sees it: on a display, what the screen shows; elsewhere the window
// drawn as it would be.
inline QPixmap shotOf(QWidget *window)
{
    if (QGuiApplication::platformName() == u"xcb") {
        window->repaint();
        QCoreApplication::processEvents();
        return window->screen()->grabWindow(window->winId());
    }
    return window->grab();
}

// The main window shown with one file listed that holds "keyword", made in dir, and searched for
// it when search is true.
inline void showOneFileListed(frmMain *w, const QTemporaryDir &dir, bool search)
{
    using namespace Qt::StringLiterals;
    QVERIFY(dir.isValid());
    QFile text(dir.filePath(u"text"_s));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("the keyword");
    text.close();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->AddFile(dir.path(), u"text"_s);
    if (search) {
        w->txtKeyword->setText(u"keyword"_s);
        w->btnSearch->click();
        QCOMPARE(w->pStatus->lines().value(0), u"Search completed!!"_s);
    }
}

// Every line of a status panel stands inside the frame it is in, below the frame's top line and
// above its bottom one, as the shot of its window shows them: the rows of text pixels (darker
// than the frame's line) right of the frame's caption, against the rows of the frame's lines
// found at a column that no line of the panel reaches.
inline void checkPanelInsideItsFrame(QWidget *window, const StatusPanel *panel)
{
    using namespace Qt::StringLiterals;
    const auto *frame = qobject_cast<const QGroupBox *>(panel->parentWidget());
    QVERIFY(frame);
    // A screen smaller than the window at a large scale shows no panel to look at.
    const QRect onScreen(frame->mapToGlobal(QPoint(0, 0)), frame->size());
    if (QGuiApplication::platformName() == u"xcb"
        && !window->screen()->geometry().contains(onScreen))
        QSKIP("the status frame lies off the screen at this scale");
    const QPixmap pixmap = shotOf(window);
    const QImage shot = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = pixmap.devicePixelRatio();
    const auto device = [ratio](int logical) { return int(std::lround(logical * ratio)); };
    const QRect box(frame->mapTo(window, QPoint(0, 0)), frame->size());
    const QRgb ground = frame->palette().color(QPalette::Window).rgb();
    const auto failed = [&](const QString &what) -> QString {
        const QString file = QDir::temp().filePath(
            u"status-panel-%1-%2.png"_s.arg(QFontInfo(panel->font()).family()).arg(ratio));
        shot.save(file);
        return what % u" (at scale "_s % QString::number(ratio) % u", shot in "_s % file % u')';
    };

    // The frame's lines, top and bottom, at nine tenths of its width: what differs from the
    // ground around the frame and from its inside.
    const int column = device(box.x() + box.width() * 9 / 10);
    const QRgb inside = shot.pixel(column, device(box.center().y()));
    int top = device(box.top());
    while (top < device(box.bottom()) && shot.pixel(column, top) == ground)
        ++top;
    int topEnd = top;
    while (topEnd < device(box.bottom()) && shot.pixel(column, topEnd) != inside)
        ++topEnd;
    int bottom = device(box.y() + box.height()) - 1;
    while (bottom > topEnd && shot.pixel(column, bottom) == ground)
        --bottom;
    int bottomEnd = bottom;
    while (bottomEnd > topEnd && shot.pixel(column, bottomEnd) != inside)
        --bottomEnd;
    QVERIFY2(top < topEnd && topEnd < bottomEnd && bottomEnd < bottom,
             qPrintable(failed(u"the frame's lines are not found"_s)));
    const int lineGray
        = std::min(qGray(shot.pixel(column, top)), qGray(shot.pixel(column, bottom)));

    // The panel's text, right of the caption, anywhere from the frame's top down.
    const int captionEnd = device(box.x() + frame->fontMetrics().horizontalAdvance(frame->title())
                                  + frame->fontMetrics().averageCharWidth() * 2);
    const QRect text(panel->mapTo(window, QPoint(0, 0)), panel->size());
    const int left = std::max(captionEnd, device(text.left()));
    const int right = std::min(column, device(text.x() + text.width())) - 1;
    int first = -1;
    int last = -1;
    for (int y = device(box.top()); y < device(box.y() + box.height()); ++y) {
        for (int x = left; x <= right; ++x) {
            if (qGray(shot.pixel(x, y)) < std::min(lineGray, 128) - 32) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    QVERIFY2(first >= 0, qPrintable(failed(u"the panel shows no text"_s)));
    QVERIFY2(
        first >= topEnd,
        qPrintable(failed(
            u"the first line's top (row %1) is not below the frame's top line (rows %2 to %3)"_s
                .arg(first)
                .arg(top)
                .arg(topEnd - 1))));
    QVERIFY2(last <= bottomEnd,
             qPrintable(failed(u"the last line's bottom (row %1) is not above the frame's bottom "
                               u"line (rows %2 to %3)"_s.arg(last)
                                   .arg(bottomEnd + 1)
                                   .arg(bottom))));
}

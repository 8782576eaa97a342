// SPDX-License-Identifier: MIT
// Lines and frames at the scale factor in force (QT_SCALE_FACTOR; CTest runs this once for each
// scale from 1 to 3 in quarters, offscreen and on a display of its own). Each window is taken
// whole, as the screen shows it, and each framed control must show its frame on all four sides.
#include "tests/support/Shots.h"
#include "tests/support/WindowFixture.h"
#include "ui/about/frmAbout.h"
#include "ui/controls/Fonts.h"
#include "ui/controls/Frames.h"
#include "ui/main/Browser.h"
#include "ui/main/PathList.h"
#include "ui/main/frmMain.h"

#include <QDir>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Left and Right edges are scanned as pixel columns, Top and Bottom as pixel rows.
enum class Side { Left, Top, Right, Bottom };

QString sideName(Side side)
{
    switch (side) {
    case Side::Left:
        return u"left"_s;
    case Side::Top:
        return u"top"_s;
    case Side::Right:
        return u"right"_s;
    case Side::Bottom:
        return u"bottom"_s;
    }
    // Reached only by a value that is none of the enumerators; it gives an empty name.
    return {};
}

// Whether one line of pixels along the side, within the control's frame or at most one device
// pixel inside it, differs from both colours around it over the middle half of the side.
bool frameShows(const QImage &shot, qreal ratio, QRect control, int frameWidth, Side side,
                QRgb inside, QRgb outside)
{
    // The control's rectangle in device pixels stays fractional, and each side rounds it for
    // itself below. At scale 1.25 a control at x 10 and 101 wide runs from 12.5 to 138.75.
    const QRectF device(control.x() * ratio, control.y() * ratio, control.width() * ratio,
                        control.height() * ratio);
    // How many lines to try from the edge inward: a frame 1 wide at scale 1.25 gives 2 + 1 = 3.
    const int band = int(std::ceil(frameWidth * ratio)) + 1;
    const bool vertical = side == Side::Left || side == Side::Right;
    // Leaving out a quarter at each end keeps the corners, where the adjoining sides' frames run,
    // from counting for this side. A side from 20 to 120 is read from 45 to 95.
    const int from
        = int(vertical ? device.top() + device.height() / 4 : device.left() + device.width() / 4);
    const int to = int(vertical ? device.bottom() - device.height() / 4
                                : device.right() - device.width() / 4);
    // One unbroken line is enough, so neighbouring lines in the band may show either colour.
    for (int k = 0; k < band; ++k) {
        int line = 0;
        switch (side) {
        case Side::Left:
            // Floor here and ceil less 1 on the far sides pick the outermost pixel the control
            // touches even in part: 12.5 gives column 12, and 138.75 gives column 138.
            line = int(std::floor(device.left())) + k;
            break;
        case Side::Top:
            line = int(std::floor(device.top())) + k;
            break;
        case Side::Right:
            line = int(std::ceil(device.right())) - 1 - k;
            break;
        case Side::Bottom:
            line = int(std::ceil(device.bottom())) - 1 - k;
            break;
        }
        bool whole = true;
        for (int along = from; along <= to && whole; ++along) {
            const QRgb pixel = vertical ? shot.pixel(line, along) : shot.pixel(along, line);
            whole = pixel != inside && pixel != outside;
        }
        if (whole)
            return true;
    }
    return false;
}

// Checks every side of each control against the window's shot.
void checkFrames(QWidget *window, const QList<QFrame *> &controls)
{
    window->show();
    // A failed check returns from this helper alone, not from the test that called it.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QPixmap pixmap = shotOf(window);
    // RGB32 pixels read back as opaque, as do the palette colours from rgb(), so the two can be
    // compared as plain numbers.
    const QImage shot = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = pixmap.devicePixelRatio();
    // Every position below is multiplied by this ratio, so a shot taken at a scale other than the
    // requested one must fail here first.
    QCOMPARE(ratio,
             qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qgetenv("QT_SCALE_FACTOR").toDouble()
                                                          : 1.0);
    for (QFrame *control : controls) {
        // Mapped to the window because the shot starts at the window's corner, while a nested
        // control's own position is relative to its parent.
        const QRect where(control->mapTo(window, QPoint(0, 0)), control->size());
        const QRgb inside = control->palette().color(QPalette::Base).rgb();
        const QRgb outside = control->parentWidget()->palette().color(QPalette::Window).rgb();
        for (Side side : { Side::Left, Side::Top, Side::Right, Side::Bottom }) {
            if (!frameShows(shot, ratio, where, control->frameWidth(), side, inside, outside)) {
                // The scale in the name keeps runs at different scales from overwriting each
                // other's picture. It is saved before QFAIL, which returns at the first side
                // without a frame.
                const QString file = QDir::temp().filePath(
                    u"tst_scales-%1-%2.png"_s.arg(window->objectName()).arg(ratio));
                shot.save(file);
                QFAIL(qPrintable(u"%1 has no %2 frame at scale %3 (shot in %4)"_s
                                     .arg(control->objectName(), sideName(side))
                                     .arg(ratio)
                                     .arg(file)));
            }
        }
    }
}

} // namespace

class tst_scales : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void mainWindowListsHaveTheirFrames();
    void aboutPictureFillsItsBorder();
    void statusLinesInsideTheirFrame_data();
    void statusLinesInsideTheirFrame();
};

// Qt Test runs this once before the other slots, so the fonts and the frame style are in force
// before a window is built.
void tst_scales::initTestCase()
{
    registerFontSubstitutes();
    installFrameStyle();
}

void tst_scales::mainWindowListsHaveTheirFrames()
{
    WindowFixture fixture;
    frmMain *w = fixture.win.get();
    checkFrames(w, { w->lFiles, w->fList, w->pList, w->lResults });
}

void tst_scales::aboutPictureFillsItsBorder()
{
    WindowFixture fixture;
    // Declared after the fixture, so it is destroyed before the main window passed to it.
    frmAbout about(fixture.win.get());
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    const QPixmap pixmap = shotOf(&about);
    const QImage shot = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = pixmap.devicePixelRatio();
    const auto save = [&] {
        const QString file = QDir::temp().filePath(u"tst_scales-about-%1.png"_s.arg(ratio));
        shot.save(file);
        return file;
    };

    // The margins around the picture box, in device pixels, through the middle of each side:
    // the same on the right and at the bottom as on the left and at the top.
    const QRgb ground = about.palette().color(QPalette::Window).rgb();
    const int middleRow = int(about.pIcon->geometry().center().y() * ratio);
    const int middleColumn = int(about.pIcon->geometry().center().x() * ratio);
    // Counts ground-coloured pixels from an edge of the shot inward, stopping at the first other
    // colour or at the end of the shot.
    const auto margin = [&](QPoint from, QPoint step) {
        int count = 0;
        for (QPoint at = from; shot.rect().contains(at) && shot.pixel(at) == ground; at += step)
            ++count;
        return count;
    };
    const int left = margin(QPoint(0, middleRow), QPoint(1, 0));
    const int right = margin(QPoint(shot.width() - 1, middleRow), QPoint(-1, 0));
    const int top = margin(QPoint(middleColumn, 0), QPoint(0, 1));
    const int bottom = margin(QPoint(middleColumn, shot.height() - 1), QPoint(0, -1));
    // One pixel of difference is allowed because a fractional scale cannot always split evenly:
    // 101 units at 1.25 are 126.25 device pixels.
    QVERIFY2(std::abs(left - right) <= 1 && std::abs(top - bottom) <= 1,
             qPrintable(u"margins left %1, right %2, top %3, bottom %4 at scale %5 (shot in %6)"_s
                            .arg(left)
                            .arg(right)
                            .arg(top)
                            .arg(bottom)
                            .arg(ratio)
                            .arg(save())));

    // Inside the border, every device pixel shows the tiled icon: the icon's pixel at that place,
    // or one a sampling step away, or the background where the icon is transparent.
    const QImage icon = QImage(u":/trawlix/icon.xpm"_s).convertToFormat(QImage::Format_ARGB32);
    const QRgb background = about.pIcon->palette().color(QPalette::Button).rgb() | 0xff000000u;
    // The contents rectangle leaves out the border; adding the box's position puts it in the same
    // coordinates as the sample points below.
    const QRect inside = about.pIcon->contentsRect().translated(about.pIcon->pos());
    // Tiles repeat from the top left of the contents: with an icon 32 wide, column 40 would show
    // icon column 8. Outside the contents it returns 0, which can't equal a shown pixel because
    // those are made opaque.
    const auto tile = [&](qreal x, qreal y) {
        const int column = int(std::floor(x)) - inside.x();
        const int row = int(std::floor(y)) - inside.y();
        if (column < 0 || row < 0 || column >= inside.width() || row >= inside.height())
            return QRgb(0);
        const QRgb pixel = icon.pixel(column % icon.width(), row % icon.height());
        return qAlpha(pixel) == 0 ? background : pixel | 0xff000000u;
    };
    // Half a unit is trimmed from each side, so pixels whose centres lie close to the border are
    // not judged.
    const QRectF covered = QRectF(inside).adjusted(0.5, 0.5, -0.5, -0.5);
    // These controls cover part of the picture; one unit more around each leaves out their edges
    // too.
    const QList<QRectF> inFront = { QRectF(about.fB->geometry()).adjusted(-1, -1, 1, 1),
                                    QRectF(about.btnOk->geometry()).adjusted(-1, -1, 1, 1) };
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            // The centre of the device pixel in the window's units: at scale 1.25, pixel 12 is at
            // 12.5 / 1.25 = 10.
            const QPointF at((x + 0.5) / ratio, (y + 0.5) / ratio);
            if (!covered.contains(at)
                || std::any_of(inFront.cbegin(), inFront.cend(),
                               [&](const QRectF &front) { return front.contains(at); }))
                continue;
            const QRgb shown = shot.pixel(x, y) | 0xff000000u;
            bool found = false;
            // Nine samples, up to half a device pixel away each way. At scale 1.25, pixel 12 tries
            // 9.6, 10 and 10.4, so icon column 9 or 10 is accepted; pixel 10 tries 8, 8.4 and 8.8,
            // all in column 8.
            for (const qreal dx : { -0.5, 0.0, 0.5 }) {
                for (const qreal dy : { -0.5, 0.0, 0.5 })
                    found = found || tile(at.x() + dx / ratio, at.y() + dy / ratio) == shown;
            }
            if (!found)
                QFAIL(qPrintable(u"device pixel %1,%2 is not the tiled icon at scale %3 (shot in "
                                 u"%4)"_s.arg(x)
                                     .arg(y)
                                     .arg(ratio)
                                     .arg(save())));
        }
    }
}

void tst_scales::statusLinesInsideTheirFrame_data()
{
    QTest::addColumn<bool>("searched");
    QTest::newRow("the list's status") << false;
    QTest::newRow("a search's end") << true;
}

void tst_scales::statusLinesInsideTheirFrame()
{
    // The name and type must match the column declared in the _data slot, and the test runs once
    // for each of its rows.
    QFETCH(bool, searched);
    // Declared before the fixture, so the directory is removed only after the window is gone.
    QTemporaryDir dir;
    WindowFixture fixture;
    showOneFileListed(fixture.win.get(), dir, searched);
    checkPanelInsideItsFrame(fixture.win.get(), fixture.win->pStatus);
}

QTEST_MAIN(tst_scales)
#include "tst_scales.moc"

// SPDX-License-Identifier: MIT
#include "core/codeMain.h"
#include "tests/support/ModalWindow.h"
#include "tests/support/WindowFixture.h"
#include "ui/about/frmAbout.h"
#include "ui/controls/Fonts.h"
#include "ui/controls/Twips.h"
#include "ui/main/frmMain.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The owner window on a scripted host, and an About box over it.
struct Session : WindowFixture
{
    // Other names for the fixture's members. The base class is built first, so win is already made
    // when about takes it as parent.
    host::ScriptedHost &scripted = host;
    std::unique_ptr<frmMain> &owner = win;
    std::unique_ptr<frmAbout> about = std::make_unique<frmAbout>(win.get());

    // The box must go before the owner window. As the owner's child it would otherwise be deleted
    // with the owner, and then a second time through about.
    ~Session() { about.reset(); }

    // Shown and active, as the menu shows it.
    bool show()
    {
        owner->show();
        about->show();
        about->activateWindow();
        // False when the box does not become active in time. Tests that ask for
        // QApplication::focusWidget() need this to hold, since the application has a focus widget
        // only in its active window.
        return QTest::qWaitForWindowActive(about.get());
    }
};

QImage programIcon()
{
    // Brought to one pixel format, as are the images it is compared with, so that equal pixels
    // compare as equal.
    return QImage(u":/trawlix/icon.xpm"_s).convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class tst_about : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void window();
    void layout_data();
    void layout();
    void titleSizedAboutItsCentre();
    void frontToBack();
    void texts();
    void iconIsTheProgramIcon();
    void tilesCoverThePicture();
    void border_data();
    void border();
    void borderIsDrawn();
    void crossHairOverTheLinks();
    void focusOrder();
    void keysClose_data();
    void keysClose();
    void links_data();
    void links();
    void failedLinkLeavesTheBoxUsable();
    void menuShowsTheSameBoxEachTime();
};

void tst_about::initTestCase()
{
    // Done before the first window is made, because the tests check font families and measure
    // whether texts fit their labels.
    registerFontSubstitutes();
}

void tst_about::window()
{
    Session s;
    frmAbout &about = *s.about;
    QCOMPARE(about.objectName(), u"frmAbout"_s);
    QCOMPARE(about.windowTitle(), u"About"_s);
    QCOMPARE(about.parentWidget(), s.owner.get()); // owned: kept out of the task bar
    QCOMPARE(about.windowType(), Qt::Dialog);
    const Qt::WindowFlags flags = about.windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    // Smallest, largest and present size are the same, so the box cannot be resized. At 15 twips
    // to the pixel it is 312 by 202 pixels.
    QCOMPARE(about.minimumSize(), QSize(twips(4680), twips(3030)));
    QCOMPARE(about.maximumSize(), QSize(twips(4680), twips(3030)));
    QCOMPARE(about.size(), QSize(twips(4680), twips(3030)));
    QCOMPARE(about.font().family(), u"Times New Roman"_s);
    QCOMPARE(about.font().pointSizeF(), 9.75);
    QVERIFY(!about.font().bold());
}

void tst_about::layout_data()
{
    // Each row names a control, its direct parent and its place within that parent. The labels are
    // therefore measured from the corner of fB, not from the corner of the box.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("geometry");

    QTest::newRow("btnOk") << u"btnOk"_s << u"frmAbout"_s << twipsRect(3240, 2550, 1365, 405);
    QTest::newRow("fB") << u"fB"_s << u"frmAbout"_s << twipsRect(480, 240, 3735, 2115);
    QTest::newRow("lVer") << u"lVer"_s << u"fB"_s << twipsRect(60, 420, 3645, 255);
    QTest::newRow("Label3") << u"Label3"_s << u"fB"_s << twipsRect(60, 720, 3645, 255);
    QTest::newRow("Label4") << u"Label4"_s << u"fB"_s << twipsRect(60, 945, 3645, 255);
    QTest::newRow("Label5") << u"Label5"_s << u"fB"_s << twipsRect(60, 1170, 3645, 255);
    QTest::newRow("lMail") << u"lMail"_s << u"fB"_s << twipsRect(60, 1500, 3645, 255);
    QTest::newRow("lSite") << u"lSite"_s << u"fB"_s << twipsRect(60, 1740, 3645, 255);
    QTest::newRow("pIcon") << u"pIcon"_s << u"frmAbout"_s << twipsRect(60, 60, 4560, 2910);
    QTest::newRow("iIcon") << u"iIcon"_s << u"frmAbout"_s << twipsRect(870, 2400, 480, 480);
}

void tst_about::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QRect, geometry);

    Session s;
    // findChild looks at all depths, so the parent is checked separately: a control put straight
    // on the box instead of into fB would still be found here.
    const auto *control = s.about->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), container);
    QCOMPARE(control->geometry(), geometry);
    // iIcon is a label too, but it holds a picture, so the checks on text are not for it.
    if (const auto *label = qobject_cast<const QLabel *>(control); label && name != u"iIcon"_s) {
        QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(label->accessibleName(), label->text());
        // The text fits: nothing of the notice is cut off.
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                 qPrintable(label->text()));
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    }
}

void tst_about::titleSizedAboutItsCentre()
{
    Session s;
    QLabel *title = s.about->lTitle;
    QCOMPARE(title->parentWidget(), s.about->fB);
    QCOMPARE(title->text(), u"Trawlix"_s);
    QCOMPARE(title->font().family(), u"Times New Roman"_s);
    QCOMPARE(title->font().pointSizeF(), 14.25);
    // The label is just as large as its text, unlike the other labels with their fixed width. It
    // therefore has its own test and no row in layout_data.
    QCOMPARE(title->size(), title->sizeHint());
    QCOMPARE(title->y(), twips(120));
    const QRect laidOut = twipsRect(45, 120, 3660, 315);
    // The laid-out rectangle is 3 pixels in and 244 wide, so its centre is at x = 124. Halving an
    // odd width rounds, hence the one pixel of leeway.
    QVERIFY(qAbs(title->geometry().center().x() - laidOut.center().x()) <= 1);
}

void tst_about::frontToBack()
{
    Session s;
    QList<QWidget *> backToFront;
    // Qt keeps sibling widgets in children() in their stacking order, the rearmost first, so the
    // order of this list is the order of painting. Children that are not widgets are passed over.
    for (QObject *child : s.about->children()) {
        if (auto *widget = qobject_cast<QWidget *>(child))
            backToFront.append(widget);
    }
    const QList<QWidget *> expected
        = { s.about->iIcon, s.about->pIcon, s.about->fB, s.about->btnOk };
    QCOMPARE(backToFront, expected);
    QVERIFY(s.about->iIcon->isHidden());
    // The frame takes its width from every side of the picture, which the sizes in
    // tilesCoverThePicture count on.
    QVERIFY(s.about->pIcon->frameWidth() > 0);
}

void tst_about::texts()
{
    Session s;
    QCOMPARE(s.about->lVer->text(), u"Version 1.01.04"_s);
    QCOMPARE(s.about->lVer->accessibleName(), u"Version 1.01.04"_s);
    QCOMPARE(s.about->Label3->text(), u"Copyright (C) 2026 The Trawlix authors"_s);
    QCOMPARE(s.about->Label4->text(), u"Trawlix Software Works"_s);
    QCOMPARE(s.about->Label5->text(), u"All rights reserved."_s);
    // The mail link puts "MailTo:" in front of its caption, so it must be a bare address.
    QVERIFY(QRegularExpression(u"^[a-z0-9.]+@example\\.org$"_s)
                .match(s.about->lMail->text())
                .hasMatch());
    // Only the beginning is checked here; links() compares the whole address with what is handed
    // to the host.
    QVERIFY(s.about->lSite->text().startsWith(u"https://www.example.org/"_s));
    // The ampersand marks the O as the shortcut key. The accessible name below must come without
    // it, as it is there to be read out.
    QCOMPARE(s.about->btnOk->text(), u"&Ok"_s);
    QCOMPARE(s.about->btnOk->accessibleName(), u"Ok"_s);
    QCOMPARE(s.about->btnOk->toolTip(), u"Close the About box"_s);
    QVERIFY(s.about->btnOk->font().bold());
    QCOMPARE(s.about->btnOk->font().pointSizeF(), 9.75);
}

void tst_about::iconIsTheProgramIcon()
{
    Session s;
    const QImage icon = programIcon();
    QCOMPARE(icon.size(), QSize(32, 32));
    QCOMPARE(s.about->iIcon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32), icon);
    QCOMPARE(s.owner->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
             icon);
}

void tst_about::tilesCoverThePicture()
{
    Session s;
    // Rows outer, columns inner, every 480 twips up to the bounds 2909 and 4559.
    QList<QPoint> expected;
    for (int y = 0; y <= 2880; y += 480) {
        for (int x = 0; x <= 4320; x += 480)
            expected.append(QPoint(x, y));
    }
    // Seven rows, 0 to 2880, of ten columns, 0 to 4320. The next steps, 3360 and 4800, would lie
    // outside the bounds.
    QCOMPARE(expected.size(), 70);
    // In twips, and compared in order as well: a painter going column by column would fail
    // although the picture came out the same.
    QCOMPARE(s.about->pIcon->paintedAt(), expected);

    // Every pixel inside the border shows the icon repeated from the top left corner, the
    // background where the icon is transparent; the last column and row are cut off.
    const QImage icon = programIcon();
    // The icon must have both kinds of pixel, or the comparison below would try only one of its
    // two cases.
    bool transparent = false;
    bool opaque = false;
    for (int y = 0; y < icon.height(); ++y) {
        // The conditional picks which of the two flags is set; it yields the variable itself, not
        // its value.
        for (int x = 0; x < icon.width(); ++x)
            (qAlpha(icon.pixel(x, y)) == 0 ? transparent : opaque) = true;
    }
    QVERIFY(transparent && opaque);
    const QImage picture = s.about->pIcon->image().toImage();
    QCOMPARE(picture.size(), s.about->pIcon->contentsRect().size());
    // 4560 by 2910 twips are 304 by 194 pixels, less a border of two pixels on each side.
    QCOMPARE(picture.size(), QSize(304 - 4, 194 - 4));
    const QRgb background = s.about->pIcon->palette().color(QPalette::Button).rgb();
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // A step of 480 twips is 32 pixels, the size of the icon, so the remainder finds the
            // pixel within a tile. Of the tenth column, starting at 288, only 12 pixels show. The
            // seventh row would start at 192, below the last line of the picture.
            const QRgb tile = icon.pixel(x % 32, y % 32);
            const QRgb want = qAlpha(tile) == 0 ? background : tile;
            // qRgb gives full alpha, so the alpha of the painted pixel is set to full as well and
            // only the colours count.
            if (qRgb(qRed(want), qGreen(want), qBlue(want)) != (picture.pixel(x, y) | 0xff000000u))
                QFAIL(qPrintable(u"pixel %1,%2"_s.arg(x).arg(y)));
        }
    }

    // Shown, the box shows what it painted.
    QVERIFY(s.show());
    // grab() takes in the border as well, so only the part inside it is compared with the picture.
    const QImage shown = s.about->pIcon->grab().toImage();
    const QRect inside = s.about->pIcon->contentsRect();
    QCOMPARE(shown.copy(inside).convertToFormat(QImage::Format_RGB32),
             picture.convertToFormat(QImage::Format_RGB32));
}

void tst_about::border_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QLine>("ends");

    // In twips from the corner of fB, which is 3735 by 2115. The top and left lines lie 15 twips
    // in; the right and bottom ones lie 15 short of the far edge, at 3720 and 2100.
    QTest::newRow("lT top") << u"lT"_s << QLine(15, 15, 3735, 15);
    QTest::newRow("lR right") << u"lR"_s << QLine(3720, 15, 3720, 2115);
    QTest::newRow("lB bottom") << u"lB"_s << QLine(15, 2100, 3735, 2100);
    QTest::newRow("lL left") << u"lL"_s << QLine(15, 15, 15, 2115);
}

void tst_about::border()
{
    QFETCH(QString, line);
    QFETCH(QLine, ends);

    Session s;
    const auto *control = s.about->fB->findChild<LineControl *>(line);
    QVERIFY(control);
    QCOMPARE(control->parentWidget(), s.about->fB);
    QCOMPARE(QLine(control->X1, control->Y1, control->X2, control->Y2), ends);
    // Drawn again, in the same places.
    s.about->DrawBorder();
    QCOMPARE(QLine(control->X1, control->Y1, control->X2, control->Y2), ends);
}

void tst_about::borderIsDrawn()
{
    Session s;
    QVERIFY(s.show());
    const QImage frame = s.about->fB->grab().toImage();
    // 3735 by 2115 twips at 15 to the pixel.
    QCOMPARE(frame.size(), QSize(249, 141));
    const QRgb line = s.about->fB->palette().color(QPalette::WindowText).rgb();
    const QRgb ground = s.about->fB->palette().color(QPalette::Window).rgb();
    // Alpha is set to full so that the values compare with those of QColor::rgb(), which are
    // opaque.
    const auto at = [&](int x, int y) { return frame.pixel(x, y) | 0xff000000u; };
    // Two pixels wide, starting one pixel in, cut by the frame's right and bottom edges.
    for (int y : { 0, 1 }) {
        // The top line lies at 15 twips, which is pixel 1, and being two pixels wide it covers 0
        // and 1. In the same way the right line at pixel 248 covers 247 and 248, and the bottom
        // one at 140 covers 139 and 140.
        QCOMPARE(at(5, y), line);
        QCOMPARE(at(248, y), line);
    }
    for (int x : { 0, 1, 247, 248 })
        QCOMPARE(at(x, 70), line);
    for (int y : { 139, 140 })
        QCOMPARE(at(120, y), line);
    // Two points just inside opposite corners: the lines must be no thicker than that and the
    // ground must show through.
    QCOMPARE(at(4, 4), ground);
    QCOMPARE(at(244, 136), ground);
}

void tst_about::crossHairOverTheLinks()
{
    Session s;
    QCOMPARE(s.about->lMail->cursor().shape(), Qt::CrossCursor);
    QCOMPARE(s.about->lSite->cursor().shape(), Qt::CrossCursor);
    // A plain label beside the links keeps the arrow, so the cross belongs to the links and not to
    // the whole frame.
    QCOMPARE(s.about->lVer->cursor().shape(), Qt::ArrowCursor);
}

void tst_about::focusOrder()
{
    Session s;
    QVERIFY(s.show());
    // The picture has the focus at first. Tab and Shift+Tab then go round between it and the
    // button alone, for the labels take no focus.
    QCOMPARE(QApplication::focusWidget(), s.about->pIcon);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), s.about->btnOk);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), s.about->pIcon);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), s.about->btnOk);
}

void tst_about::keysClose_data()
{
    QTest::addColumn<bool>("onButton");
    QTest::addColumn<int>("key");

    // Return and the keypad's Enter are different keys to Qt, so each has a row of its own.
    QTest::newRow("Enter on the picture") << false << int(Qt::Key_Return);
    QTest::newRow("keypad Enter on the picture") << false << int(Qt::Key_Enter);
    QTest::newRow("Esc on the picture") << false << int(Qt::Key_Escape);
    QTest::newRow("Enter on the button") << true << int(Qt::Key_Return);
    QTest::newRow("Esc on the button") << true << int(Qt::Key_Escape);
}

void tst_about::keysClose()
{
    QFETCH(bool, onButton);
    QFETCH(int, key);

    Session s;
    QVERIFY(s.show());
    // The two controls differ in type, and the conditional needs one common pointer type.
    QWidget *target = onButton ? static_cast<QWidget *>(s.about->btnOk) : s.about->pIcon;
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);
    QSignalSpy clicked(s.about->btnOk, &QPushButton::clicked);
    QTest::keyClick(target, Qt::Key(key));
    // Every one of these keys must close the box by way of the button, and click it just once,
    // wherever the focus is.
    QCOMPARE(clicked.size(), 1);
    QVERIFY(!s.about->isVisible());
}

void tst_about::links_data()
{
    QTest::addColumn<bool>("mail");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("report");

    // A null report means that no message box is expected. The results follow the ShellExecute
    // convention, where up to 32 is an error and anything higher a success, so 33 is the lowest
    // that succeeds.
    QTest::newRow("mail opens") << true << 42 << QString();
    QTest::newRow("site opens") << false << 33 << QString();
    QTest::newRow("no mail program")
        << true << 31 << u"Error 31:\n\nNo application found for this file..."_s;
    QTest::newRow("no browser") << false << 31
                                << u"Error 31:\n\nNo application found for this file..."_s;
    QTest::newRow("out of memory")
        << false << 8 << u"Error 8:\n\nInsufficient memory to run the program..."_s;
}

void tst_about::links()
{
    QFETCH(bool, mail);
    QFETCH(int, code);
    QFETCH(QString, report);

    Session s;
    QVERIFY(s.show());
    // Set before the click, because the link calls the host while the click is being handled.
    s.scripted.shellResults = { code };
    QLabel *link = mail ? static_cast<QLabel *>(s.about->lMail) : s.about->lSite;
    QTest::mouseClick(link, Qt::LeftButton);

    QCOMPARE(s.scripted.shellCalls.size(), 1);
    const host::ScriptedHost::ShellCall &call = s.scripted.shellCalls[0];
    // The call names the About box and not the main window behind it.
    QCOMPARE(call.window, s.about.get());
    QCOMPARE(call.operation, u"Open"_s);
    // For mail the caption of the label follows "MailTo:"; for the site the address is passed as
    // it stands.
    QCOMPARE(call.file, mail ? "MailTo:trawlix@example.org" : "https://www.example.org/trawlix");
    QCOMPARE(call.parameters, QByteArray());
    QCOMPARE(call.directory, QByteArray());
    QCOMPARE(call.showCmd, 1);
    if (report.isNull()) {
        QCOMPARE(s.scripted.boxes.size(), 0);
    } else {
        QCOMPARE(s.scripted.boxes.size(), 1);
        QCOMPARE(s.scripted.boxes[0].text, report);
        QCOMPARE(s.scripted.boxes[0].flags, 16);
    }
    // The box stays open whether the link worked or not.
    QVERIFY(s.about->isVisible());
}

void tst_about::failedLinkLeavesTheBoxUsable()
{
    Session s;
    QVERIFY(s.show());
    // One result for each of the three full clicks: the first and last fail and give a message
    // each, the middle one succeeds and gives none.
    s.scripted.shellResults = { 31, 42, 2 };
    QTest::mouseClick(s.about->lSite, Qt::LeftButton);
    QTest::mouseClick(s.about->lSite, Qt::LeftButton);
    QTest::mouseClick(s.about->lMail, Qt::LeftButton);
    // A press that leaves the label is no click.
    QTest::mousePress(s.about->lMail, Qt::LeftButton);
    // Released outside the label, so the count of calls below stays at three.
    QTest::mouseRelease(s.about->lMail, Qt::LeftButton, {}, QPoint(-5, -5));
    QCOMPARE(s.scripted.shellCalls.size(), 3);
    QCOMPARE(s.scripted.boxes.size(), 2);
    QVERIFY(s.scripted.boxes[0].text.startsWith(u"Error 31:"_s));
    QVERIFY(s.scripted.boxes[1].text.startsWith(u"Error 2:"_s));
    QVERIFY(s.about->isVisible());
    // After two failures the box must still take keys and close.
    QTest::keyClick(s.about->btnOk, Qt::Key_Escape);
    QVERIFY(!s.about->isVisible());
}

void tst_about::menuShowsTheSameBoxEachTime()
{
    // No Session here, since the menu makes its own box. The host and its guard are declared
    // before the owner, so they outlive the window that uses them.
    host::ScriptedHost scripted;
    host::InstallGuard guard(&scripted);
    codeMain::resetState();
    frmMain owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    QList<QImage> pictures;
    for (int opening = 0; opening < 3; ++opening) {
        // Looked at while the box is up, checked once it has closed.
        frmAbout *about = nullptr;
        bool modal = false;
        QPoint offCentre;
        QString version;
        // Must be set up before the menu is called, because mnuHelp_Click returns only when the
        // box has closed. The locals captured by reference are still alive then, as the loop body
        // waits for it.
        whenModal([&](QWidget *shown) {
            about = qobject_cast<frmAbout *>(shown);
            if (about) {
                modal = about->isModal();
                offCentre = about->geometry().center() - owner.geometry().center();
                version = about->lVer->text();
                pictures.append(about->grab().toImage());
            }
            // Outside the test for about, so that a modal window of another kind is closed too and
            // the test fails instead of hanging.
            QTest::keyClick(shown, Qt::Key_Escape);
        });
        owner.mnuHelp_Click(0);
        // The box may be gone by now, so the pointer is only tested and never followed.
        QVERIFY(about);
        QVERIFY(modal);
        // Sideways and upright distance together may be two pixels, since centring halves sizes
        // and rounds.
        QVERIFY2(offCentre.manhattanLength() <= 2,
                 qPrintable(u"%1,%2"_s.arg(offCentre.x()).arg(offCentre.y())));
        QCOMPARE(version, u"Version 1.01.04"_s);
    }
    QCOMPARE(pictures.size(), 3);
    QCOMPARE(pictures[0].size(), QSize(twips(4680), twips(3030)));
    // The second and third opening must look exactly like the first, so nothing may carry over
    // from one to the next.
    QCOMPARE(pictures[1], pictures[0]);
    QCOMPARE(pictures[2], pictures[0]);
    // Each box is deleted once closed; otherwise they would pile up as children of the owner.
    QVERIFY(owner.findChildren<frmAbout *>().isEmpty());
}

// Supplies main() with a QApplication and runs the test slots. The .moc file is included because
// the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(tst_about)
#include "tst_about.moc"

// SPDX-License-Identifier: MIT
#include "ui/about/frmAbout.h"

#include "common/codeCommon.h"
#include "core/ShellError.h"
#include "platform/Host.h"
#include "ui/controls/Fonts.h"
#include "ui/controls/Twips.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// placeControl uses the caption only for the accessible name, so the visible text is set here as
// well.
QLabel *noticeLine(QLabel *control, const char *name, QRect geometry, const QString &caption)
{
    control->setText(caption);
    placeControl(control, name, geometry, caption);
    control->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return control;
}

} // namespace

PictureBox::PictureBox(QWidget *parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    // A plain frame takes no focus; without this the setFocus and setTabOrder calls in frmAbout
    // would not reach the box.
    setFocusPolicy(Qt::StrongFocus);
}

void PictureBox::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    fitImage();
}

// Makes a new pixmap the size of the inside of the border, in the button colour, and copies the
// old one to its top left corner. What a smaller box cuts off is lost, and does not come back when
// the box grows again.
void PictureBox::fitImage()
{
    if (mImage.size() == contentsRect().size())
        return;
    QPixmap kept(contentsRect().size());
    kept.fill(palette().color(QPalette::Button));
    if (!mImage.isNull()) {
        QPainter painter(&kept);
        painter.drawPixmap(0, 0, mImage);
    }
    mImage = kept;
}

void PictureBox::PaintPicture(const QPixmap &picture, int x, int y)
{
    mPaintedAt.append(QPoint(x, y));
    // A widget not yet shown may not have had its resize event, and then mImage is still null and
    // cannot be painted on. Form_Load paints from the constructor, so this call matters there.
    fitImage();
    QPainter painter(&mImage);
    painter.drawPixmap(twips(x), twips(y), picture);
    painter.end();
    update();
}

void PictureBox::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawPixmap(contentsRect().topLeft(), mImage);
}

LineControl::LineControl(QWidget *container)
    : QWidget(container)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The size is taken once and a later resize of the container is not followed, so the container
    // must have its geometry before its lines are made.
    setGeometry(container->rect());
}

void LineControl::setEnds(int x1, int y1, int x2, int y2)
{
    X1 = x1;
    Y1 = y1;
    X2 = x2;
    Y2 = y2;
    update();
}

void LineControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The square cap carries each end on by half the pen's width, which closes the corners where
    // two lines meet.
    painter.setPen(QPen(palette().color(QPalette::WindowText), 2, Qt::SolidLine, Qt::SquareCap));
    painter.drawLine(twips(X1), twips(Y1), twips(X2), twips(Y2));
}

// Accepting the left press makes this label the one that gets the release, wherever the pointer is
// by then.
void ClickLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QLabel::mousePressEvent(event);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // A button let go outside the label is no click, so the user can still back out after
    // pressing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    else
        QLabel::mouseReleaseEvent(event);
}

frmAbout::frmAbout(QWidget *owner)
    : QDialog(owner)
{
    // The order matters: the handlers need the controls, Form_Load reads their sizes and sets the
    // version text, and fitCaptions must come last to measure the captions as they will be shown.
    createControls();
    connectHandlers();
    Form_Load();
    fitCaptions(this);
}

void frmAbout::createControls()
{
    setObjectName(u"frmAbout"_s);
    setWindowTitle(u"About"_s);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(windowFont());
    setFixedSize(twips(4680), twips(3030));

    // Made back to front, so that each stands in front of the ones before it.
    iIcon = new QLabel(this);
    placeControl(iIcon, "iIcon", twipsRect(870, 2400, 480, 480));
    iIcon->setPixmap(QPixmap(u":/trawlix/icon.xpm"_s));
    // Never shown itself: Form_Load takes the tile's picture and the tiling step from it.
    iIcon->setVisible(false);

    pIcon = new PictureBox(this);
    placeControl(pIcon, "pIcon", twipsRect(60, 60, 4560, 2910), QString(), QString());
    pIcon->setAccessibleName(u"Trawlix"_s);

    fB = new QFrame(this);
    placeControl(fB, "fB", twipsRect(480, 240, 3735, 2115));
    fB->setFrameShape(QFrame::NoFrame);
    // Without a background of its own the panel would let the tiled icons show through behind the
    // text.
    fB->setAutoFillBackground(true);

    lT = new LineControl(fB);
    lR = new LineControl(fB);
    lB = new LineControl(fB);
    lL = new LineControl(fB);
    lT->setObjectName(u"lT"_s);
    lR->setObjectName(u"lR"_s);
    lB->setObjectName(u"lB"_s);
    lL->setObjectName(u"lL"_s);

    lTitle = noticeLine(new QLabel(fB), "lTitle", twipsRect(45, 120, 3660, 315), u"Trawlix"_s);
    QFont titleFont(u"Times New Roman"_s);
    titleFont.setPointSizeF(14.25);
    lTitle->setFont(titleFont);
    // Sized to its text about the centre it was laid out on, so that it stays centred.
    const int titleCentre = lTitle->x() + lTitle->width() / 2;
    lTitle->adjustSize();
    // The label was laid out at x = 3 and 244 wide, so its centre is 125; a title 60 wide then
    // moves to 95. The font has to be set before adjustSize, or the width would be that of another
    // face.
    lTitle->move(titleCentre - lTitle->width() / 2, lTitle->y());

    lVer = noticeLine(new QLabel(fB), "lVer", twipsRect(60, 420, 3645, 255), u"Version"_s);
    Label3 = noticeLine(new QLabel(fB), "Label3", twipsRect(60, 720, 3645, 255),
                        u"Copyright (C) 2026 The Trawlix authors"_s);
    Label4 = noticeLine(new QLabel(fB), "Label4", twipsRect(60, 945, 3645, 255),
                        u"Trawlix Software Works"_s);
    Label5 = noticeLine(new QLabel(fB), "Label5", twipsRect(60, 1170, 3645, 255),
                        u"All rights reserved."_s);
    // The captions of these two labels are also what their click handlers open, so a change of the
    // text changes the target.
    lMail = new ClickLabel(fB);
    noticeLine(lMail, "lMail", twipsRect(60, 1500, 3645, 255), u"trawlix@example.org"_s);
    lSite = new ClickLabel(fB);
    noticeLine(lSite, "lSite", twipsRect(60, 1740, 3645, 255),
               u"https://www.example.org/trawlix"_s);
    // The casts give the list one element type, which the loop needs to deduce it.
    for (QLabel *link : { static_cast<QLabel *>(lMail), static_cast<QLabel *>(lSite) })
        link->setCursor(Qt::CrossCursor);
    lMail->setAccessibleDescription(u"Write a mail to the authors"_s);
    lSite->setAccessibleDescription(u"Open the authors' web page"_s);

    btnOk = new QPushButton(u"&Ok"_s, this);
    placeControl(btnOk, "btnOk", twipsRect(3240, 2550, 1365, 405), u"&Ok"_s,
                 u"Close the About box"_s);
    btnOk->setFont(boldFont());
    // Enter clicks this button even while the picture box has the focus.
    btnOk->setDefault(true);

    setTabOrder(pIcon, btnOk);
    pIcon->setFocus();
}

void frmAbout::connectHandlers()
{
    connect(btnOk, &QPushButton::clicked, this, &frmAbout::btnOk_Click);
    connect(lMail, &ClickLabel::clicked, this, &frmAbout::lMail_Click);
    connect(lSite, &ClickLabel::clicked, this, &frmAbout::lSite_Click);
}

void frmAbout::Form_Load()
{
    lVer->setText(u"Version "_s % codeCommon::GetVersion());
    // placeControl named the label after its first caption, so the name has to follow the full
    // text.
    lVer->setAccessibleName(lVer->text());

    // The steps come from the label's size, 32 pixels or 480 twips each way, and must be above 0
    // or the loops would not end.
    const std::int16_t h = std::int16_t(pixelsInTwips(iIcon->height()));
    const std::int16_t w = std::int16_t(pixelsInTwips(iIcon->width()));
    // The bounds are the last twip of the box, border included: 2909 down and 4559 across. Tiles
    // therefore start at 0 to 2880 and at 0 to 4320, 7 rows of 10, and PaintPicture cuts off what
    // runs over the edge.
    const int heightBound = pixelsInTwips(pIcon->height()) - 1;
    const int widthBound = pixelsInTwips(pIcon->width()) - 1;
    const QPixmap picture = iIcon->pixmap();
    for (std::int16_t y = 0; y <= heightBound; y = std::int16_t(y + h)) {
        for (std::int16_t x = 0; x <= widthBound; x = std::int16_t(x + w))
            pIcon->PaintPicture(picture, x, y);
    }

    DrawBorder();
}

void frmAbout::DrawBorder()
{
    // Worked back from the panel's whole pixels: 249 by 141 gives W = 3735 and H = 2115. The right
    // line then stands at 3720 and the bottom one at 2100, one pixel inside the edge like the
    // other two.
    const int W = pixelsInTwips(fB->width());
    const int H = pixelsInTwips(fB->height());
    lT->setEnds(15, 15, W, 15);
    lR->setEnds(W - 15, 15, W - 15, H);
    lB->setEnds(15, H - 15, W, H - 15);
    lL->setEnds(15, 15, 15, H);
}

void frmAbout::btnOk_Click()
{
    accept();
}

void frmAbout::lMail_Click()
{
    const int result = ShellExecuteA(this, u"Open"_s, u"MailTo:"_s % lMail->text(), QString(),
                                     QString(), host::SW_SHOWNORMAL);
    codeCommon::ShowShellError(result);
}

void frmAbout::lSite_Click()
{
    const int result
        = ShellExecuteA(this, u"Open"_s, lSite->text(), QString(), QString(), host::SW_SHOWNORMAL);
    codeCommon::ShowShellError(result);
}

void frmAbout::keyPressEvent(QKeyEvent *event)
{
    // Esc clicks the button, as Enter does, wherever the focus is.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // QDialog would answer Esc with reject(); going through the button makes the box end with
        // accept() either way.
        btnOk->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

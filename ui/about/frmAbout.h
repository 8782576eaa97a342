// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QPoint>

#include <cstdint>

class QPushButton;

// A picture box: a bordered surface that keeps what is painted on it.
class PictureBox : public QFrame
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent);

    // Paints picture at its own size with its top left corner at (x, y), in twips inside the
    // border; whatever falls outside is cut off.
    void PaintPicture(const QPixmap &picture, int x, int y);
    // What has been painted so far, and where, in twips, in the order painted.
    const QPixmap &image() const { return mImage; }
    const QList<QPoint> &paintedAt() const { return mPaintedAt; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The kept image covers the inside of the border; what it holds stays where it was.
    void fitImage();

    QPixmap mImage;
    QList<QPoint> mPaintedAt;
};

// A line with settable end points, in twips inside its container, drawn 2 pixels wide in the
// window text colour. It covers its whole container and lets the mouse through.
class LineControl : public QWidget
{
    Q_OBJECT

public:
    explicit LineControl(QWidget *container);

    void setEnds(int x1, int y1, int x2, int y2);
    int X1 = 0;
    int Y1 = 0;
    int X2 = 0;
    int Y2 = 0;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A label that reports a click of the left mouse button on it.
class ClickLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// The About box: name, version and notice on a framed panel over the tiled program icon, with
// links to the maker's mail address and web page.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit frmAbout(QWidget *owner);

    // The controls, front to back.
    QPushButton *btnOk;
    QFrame *fB;
    LineControl *lT;
    LineControl *lR;
    LineControl *lB;
    LineControl *lL;
    QLabel *lTitle;
    QLabel *lVer;
    QLabel *Label3;
    QLabel *Label4;
    QLabel *Label5;
    ClickLabel *lMail;
    ClickLabel *lSite;
    PictureBox *pIcon;
    QLabel *iIcon;

    void Form_Load();
    void DrawBorder();
    void btnOk_Click();
    void lMail_Click();
    void lSite_Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createControls();
    void connectHandlers();
};

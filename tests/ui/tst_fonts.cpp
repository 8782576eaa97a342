// SPDX-License-Identifier: MIT
// Every caption whole in the faces the host has. CTest runs this with the system's fonts, with a
// font configuration that sees only DejaVu, and with one that sees only faces with the metrics of
// the laid-out ones (Croscore's Tinos and Arimo); TRAWLIX_FACES names the faces the run must draw
// in, and TRAWLIX_LAID_OUT=1 says that they have the laid-out metrics, so that nothing is fitted.
#include "tests/support/Shots.h"
#include "tests/support/WindowFixture.h"
#include "ui/about/frmAbout.h"
#include "ui/controls/Fonts.h"
#include "ui/controls/Twips.h"
#include "ui/main/PathList.h"
#include "ui/main/StatusPanel.h"
#include "ui/main/frmMain.h"
#include "ui/options/frmEditor.h"
#include "ui/options/frmFilter.h"
#include "ui/options/frmMethod.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString shown(QString caption)
{
    return caption.remove(u'&');
}

QString rectText(QRect rect)
{
    return u"%1,%2 %3x%4"_s.arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// The ink of a label's text, in its parent's coordinates.
QRect inkRect(const QLabel *label)
{
    const QFontMetrics metrics(label->font());
    const QSize size(metrics.horizontalAdvance(label->text()), metrics.height());
    const QRect line = QStyle::alignedRect(label->layoutDirection(), label->alignment(), size,
                                           label->contentsRect());
    return metrics.tightBoundingRect(label->text())
        .translated(line.x(), line.y() + metrics.ascent())
        .translated(label->pos());
}

// The columns and rows where two pictures of one size differ.
QRect differing(const QImage &one, const QImage &other)
{
    QRect found;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x)
            if (one.pixel(x, y) != other.pixel(x, y))
                found |= QRect(x, y, 1, 1);
    return found;
}

// The ink of a button's caption as the button draws it, found as what changes when the caption
// goes, against the ink of the caption drawn alone in the button's font: equal when the whole
// caption is shown. Measured from the pixels, not from the room the program reckons.
std::pair<QSize, QSize> captionInk(QAbstractButton *button)
{
    const QString caption = button->text();
    const QImage with = button->grab().toImage();
    button->setText(QString());
    const QImage without = button->grab().toImage();
    button->setText(caption);
    const QRect drawn = differing(with, without);

    const QFontMetrics metrics(button->font());
    const QString text = shown(caption);
    QImage blank(metrics.horizontalAdvance(text) + 8, metrics.height() + 8, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QImage alone = blank;
    {
        QPainter painter(&alone);
        painter.setFont(button->font());
        painter.setPen(Qt::black);
        painter.drawText(4, 4 + metrics.ascent(), text);
    }
    return { drawn.size(), differing(alone, blank).size() };
}

// Every caption of the window against its control, and the labels' texts against each other and
// the buttons beside them.
void checkCaptions(QWidget *window)
{
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (label->text().isEmpty() || label->isHidden())
            continue;
        const QFontMetrics metrics(label->font());
        QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->contentsRect().width(),
                 qPrintable(label->objectName() + u" cuts \""_s + label->text() + u'"'));
        QVERIFY2(metrics.height() <= label->contentsRect().height(),
                 qPrintable(label->objectName() + u" cuts the height of " + label->text()));
        for (const QWidget *other :
             label->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (other == label || other->isHidden())
                continue;
            QRect theirs;
            if (const auto *sibling = qobject_cast<const QLabel *>(other);
                sibling && !sibling->text().isEmpty())
                theirs = inkRect(sibling);
            else if (qobject_cast<const QAbstractButton *>(other))
                theirs = other->geometry();
            QVERIFY2(!inkRect(label).intersects(theirs),
                     qPrintable(label->objectName() + u" runs into "_s + other->objectName()
                                + u": "_s + rectText(inkRect(label)) + u" and "_s
                                + rectText(theirs)));
        }
    }
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (button->text().isEmpty() || button->isHidden())
            continue;
        // A pixel either way for the text's smoothing; a caption cut loses a letter's width.
        const auto [drawn, whole] = captionInk(button);
        const QString caption = shown(button->text());
        QVERIFY2(drawn.width() >= whole.width() - 1,
                 qPrintable(button->objectName() + u" cuts \""_s + caption + u'"'));
        QVERIFY2(drawn.height() >= whole.height() - 1,
                 qPrintable(button->objectName() + u" cuts the height of " + caption));
    }
    for (const QGroupBox *frame : window->findChildren<QGroupBox *>()) {
        const QFontMetrics metrics(frame->font());
        QVERIFY2(metrics.horizontalAdvance(frame->title()) <= frame->width(),
                 qPrintable(frame->objectName() + u" cuts its title"));
    }
}

// The panel's lines that are the program's own, against the panel's width; a file name may be
// longer than any panel.
void checkPanel(const StatusPanel *panel, const QStringList &names)
{
    const QFontMetrics metrics(panel->font());
    for (const QString &line : panel->lines()) {
        if (!names.contains(line))
            QVERIFY2(metrics.horizontalAdvance(line) <= panel->width(), qPrintable(line));
    }
}

} // namespace

class tst_fonts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void facesAreTheOnesOfThisRun();
    void mainWindowAtRest();
    void mainWindowAfterARun();
    void aboutBox();
    void optionDialogs();
};

void tst_fonts::initTestCase()
{
    registerFontSubstitutes();
}

void tst_fonts::facesAreTheOnesOfThisRun()
{
    const QStringList faces = qEnvironmentVariable("TRAWLIX_FACES").split(u',');
    QCOMPARE(faces.size(), 2);
    WindowFixture fixture;
    QCOMPARE(QFontInfo(fixture.win->font()).family(), faces[0]);
    QCOMPARE(QFontInfo(fixture.win->lFiles->font()).family(), faces[1]);
    // Faces with the laid-out metrics are used as laid out; others are fitted to the captions.
    const bool laidOut = qEnvironmentVariableIntValue("TRAWLIX_LAID_OUT") == 1;
    if (laidOut) {
        QCOMPARE(fixture.win->font().pointSizeF(), windowFont().pointSizeF());
        QCOMPARE(fixture.win->lFiles->font().pointSizeF(), listFont().pointSizeF());
        QCOMPARE(fixture.win->lCur->pos(), QPoint(twips(1140), twips(4500)));
    }
}

void tst_fonts::mainWindowAtRest()
{
    WindowFixture fixture;
    fixture.win->show();
    QVERIFY(QTest::qWaitForWindowExposed(fixture.win.get()));
    checkCaptions(fixture.win.get());
    checkPanel(fixture.win->pStatus, {});
    checkPanelInsideItsFrame(fixture.win.get(), fixture.win->pStatus);
}

void tst_fonts::mainWindowAfterARun()
{
    QTemporaryDir dir;
    WindowFixture fixture;
    frmMain *w = fixture.win.get();
    showOneFileListed(w, dir, true);
    QCOMPARE(w->lTotal->text(), u"Total: 100%"_s);
    QCOMPARE(w->lResults->count(), 1);
    checkCaptions(w);
    checkPanel(w->pStatus, {});
    checkPanelInsideItsFrame(w, w->pStatus);
    // The file progress at its widest beside the total at its widest, as a Binary read ends.
    setAutoSizeCaption(w->lCur, u"(100%)"_s);
    checkCaptions(w);
    const QPoint laidOut(twips(1140), twips(4500));
    if (qEnvironmentVariableIntValue("TRAWLIX_LAID_OUT") == 1)
        QCOMPARE(w->lCur->pos(), laidOut);
    // The next run starts from nothing: the file progress is back where it was laid out.
    setAutoSizeCaption(w->lTotal, u"Total: 0%"_s);
    QCOMPARE(w->lCur->pos(), laidOut);
    checkCaptions(w);
}

void tst_fonts::aboutBox()
{
    WindowFixture fixture;
    frmAbout about(fixture.win.get());
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    checkCaptions(&about);
}

void tst_fonts::optionDialogs()
{
    WindowFixture fixture;
    frmEditor editor(fixture.win.get());
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    checkCaptions(&editor);
    frmMethod method(fixture.win.get());
    method.show();
    QVERIFY(QTest::qWaitForWindowExposed(&method));
    checkCaptions(&method);
    core::FilterRules rules;
    frmFilter filter(fixture.win.get(), rules);
    filter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&filter));
    checkCaptions(&filter);
    // The grey text of an empty box is read whole.
    for (const QLineEdit *box : filter.findChildren<QLineEdit *>()) {
        QStyleOptionFrame option;
        option.initFrom(box);
        const QRect text = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
        QVERIFY2(box->fontMetrics().horizontalAdvance(box->placeholderText()) <= text.width() - 4,
                 qPrintable(box->objectName() + u" cuts \""_s + box->placeholderText() + u'"'));
    }
}

QTEST_MAIN(tst_fonts)
#include "tst_fonts.moc"

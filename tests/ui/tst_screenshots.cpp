// SPDX-License-Identifier: MIT
// The README's pictures of the windows, made by the windows themselves: each window is drawn as
// the program shows it, in the laid-out faces (and DejaVu as the toolkit's default), and compared
// with its picture in docs/. With TRAWLIX_WRITE_SCREENSHOTS set to a folder, the pictures are
// written there instead (scripts/screenshots writes them into docs/).
#include "core/codeMain.h"
#include "tests/support/WindowFixture.h"
#include "ui/about/frmAbout.h"
#include "ui/controls/Fonts.h"
#include "ui/controls/Frames.h"
#include "ui/main/Browser.h"
#include "ui/main/PathList.h"
#include "ui/main/StatusPanel.h"
#include "ui/main/frmMain.h"
#include "ui/options/frmEditor.h"
#include "ui/options/frmFilter.h"
#include "ui/options/frmMatch.h"
#include "ui/options/frmMethod.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QLockFile>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The folder the main window's picture shows: its path is in the picture, so it is always the
// same one, and runs of this test beside each other take turns with it.
const QString kDemo = u"/tmp/trawlix-demo/Documents"_s;

struct DemoFile
{
    const char *name;
    const char *text;
};
constexpr DemoFile kDemoFiles[] = {
    { "budget-2026.txt", "rent\nfood\n" },
    { "chapter1.md", "The main road ran north.\n" },
    { "chapter2.md", "Back on the Main street.\n" },
    { "ideas.txt", "a garden\n" },
    { "meeting-notes.txt", "The main point: ship it.\n" },
    { "readme.txt", "Start here.\n" },
    { "todo.txt", "buy milk\n" },
};

bool makeDemo()
{
    QDir(kDemo).removeRecursively();
    if (!QDir().mkpath(kDemo + u"/letters"_s) || !QDir().mkpath(kDemo + u"/notes"_s))
        return false;
    for (const DemoFile &file : kDemoFiles) {
        QFile written(kDemo + u'/' + QString::fromLatin1(file.name));
        if (!written.open(QIODevice::WriteOnly) || written.write(file.text) < 0)
            return false;
    }
    return true;
}

// Shown, active, and drawn as the screen would show it.
QImage shown(QWidget *window)
{
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return QImage();
    QCoreApplication::processEvents();
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The pixels of two pictures of one size that differ clearly, as a glance would see it.
int clearlyDifferent(const QImage &a, const QImage &b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 48 || std::abs(qGreen(p) - qGreen(q)) > 48
                || std::abs(qBlue(p) - qBlue(q)) > 48)
                ++count;
        }
    }
    return count;
}

// Glyphs may come out a shade apart between builds of the font tools; a changed window changes
// far more than this many pixels.
constexpr int kTolerated = 24;

} // namespace

class tst_screenshots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pictureIsTheWindow_data();
    void pictureIsTheWindow();
    void cleanupTestCase();

private:
    std::unique_ptr<QLockFile> mDemoLock;
};

void tst_screenshots::initTestCase()
{
    registerFontSubstitutes();
    installFrameStyle();
    // The text cursor shows steadily instead of blinking.
    QApplication::setCursorFlashTime(0);
    mDemoLock = std::make_unique<QLockFile>(u"/tmp/trawlix-demo.lock"_s);
    QVERIFY2(mDemoLock->tryLock(120000), "the demo folder stayed in use");
    QVERIFY(makeDemo());
}

void tst_screenshots::cleanupTestCase()
{
    QDir(QFileInfo(kDemo).path()).removeRecursively();
}

void tst_screenshots::pictureIsTheWindow_data()
{
    QTest::addColumn<QString>("window");
    for (const char *name : { "main", "about", "editor", "match", "method", "filter" })
        QTest::newRow(name) << QString::fromLatin1(name);
}

void tst_screenshots::pictureIsTheWindow()
{
    QFETCH(QString, window);

    WindowFixture fixture;
    frmMain *w = fixture.win.get();
    codeMain::gEditorPath = u"/usr/bin/gedit"_s;
    w->dList->setVolumes({ { u"/"_s, QString() } });
    QImage shot;
    if (window == u"main") {
        // A search for "main" through the demo folder, done; the window is up first, so that
        // its status panel shows the search's end.
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QVERIFY(w->pList->setPath(kDemo));
        QTRY_COMPARE(w->fList->count(), int(std::size(kDemoFiles)));
        w->fList->setCurrentRow(0);
        w->btnAddA_Click();
        w->txtKeyword->setText(u"main"_s);
        w->btnSearch->click();
        QCOMPARE(w->lResults->count(), 3);
        w->txtKeyword->setFocus();
        QCOMPARE(w->pStatus->lines().value(0), u"Search completed!!"_s);
        shot = shown(w);
    } else {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        core::FilterRules rules;
        std::unique_ptr<QWidget> dialog;
        if (window == u"about")
            dialog = std::make_unique<frmAbout>(w);
        else if (window == u"editor")
            dialog = std::make_unique<frmEditor>(w);
        else if (window == u"match")
            dialog = std::make_unique<frmMatch>(w);
        else if (window == u"method")
            dialog = std::make_unique<frmMethod>(w);
        else
            dialog = std::make_unique<frmFilter>(w, rules);
        shot = shown(dialog.get());
    }
    QVERIFY(!shot.isNull());

    const QString name = u"screenshot-"_s % window % u".png"_s;
    if (const QString folder = qEnvironmentVariable("TRAWLIX_WRITE_SCREENSHOTS");
        !folder.isEmpty()) {
        QVERIFY(shot.save(QDir(folder).filePath(name)));
        return;
    }
    const QImage picture = QImage(QStringLiteral(TRAWLIX_SOURCE_DIR "/docs/") % name)
                               .convertToFormat(QImage::Format_RGB32);
    QVERIFY2(!picture.isNull(), qPrintable(u"no docs/"_s % name));
    const QString saved = QDir::temp().filePath(u"tst_screenshots-"_s % name);
    const QString writeAnew
        = u": if the window is meant to look so, scripts/screenshots writes the "
          u"pictures anew (this one is in "_s
        % saved % u')';
    if (picture.size() != shot.size()) {
        shot.save(saved);
        QFAIL(qPrintable(u"docs/"_s % name % u" is "_s % QString::number(picture.width()) % u'x'
                         % QString::number(picture.height()) % u", the window "_s
                         % QString::number(shot.width()) % u'x' % QString::number(shot.height())
                         % writeAnew));
    }
    const int different = clearlyDifferent(picture, shot);
    if (different > kTolerated) {
        shot.save(saved);
        QFAIL(qPrintable(u"docs/"_s % name % u" differs from the window in "_s
                         % QString::number(different) % u" pixels"_s % writeAnew));
    }
}

QTEST_MAIN(tst_screenshots)
#include "tst_screenshots.moc"

// SPDX-License-Identifier: MIT
// The boxes of files a search cannot check: one a file, as the user knows them, until the user
// asks for no more during that search; then one box at its end names what was passed over.
#include "core/codeMain.h"
#include "tests/support/InsideFixtures.h"
#include "tests/support/WindowFixture.h"
#include "ui/main/PathList.h"
#include "ui/main/StatusPanel.h"
#include "ui/main/frmMain.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kCheck = u"Do not show these again during this search"_s;

// A listed folder whose files are removed before the search, with one file that stays last.
class Session : public WindowFixture
{
    QTemporaryDir mDir;

public:
    explicit Session(int gone)
    {
        win->txtKeyword->setText(u"needle"_s);
        for (int i = 0; i < gone; ++i)
            add(u"gone%1.txt"_s.arg(i, 2, 10, QChar(u'0')));
        add(u"stays.txt"_s);
        for (int i = 0; i < gone; ++i)
            QFile::remove(mDir.filePath(u"gone%1.txt"_s.arg(i, 2, 10, QChar(u'0'))));
    }
    QString path(const QString &name) const { return mDir.filePath(name); }
    void add(const QString &name, const QByteArray &bytes = "a needle\n")
    {
        QFile file(mDir.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        win->AddFile(mDir.path() + u'/', name);
    }
};

} // namespace

class tst_problemboxes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aBoxEachUntilTheUserStopsThem_data();
    void aBoxEachUntilTheUserStopsThem();
    void theNextSearchShowsThemAgain();
    void documentsSearchedInPartAreToldAlike();
};

void tst_problemboxes::aBoxEachUntilTheUserStopsThem_data()
{
    QTest::addColumn<int>("gone");
    QTest::addColumn<int>("tickedAt"); // the box whose check box is ticked, from 1; 0: none
    QTest::addColumn<int>("boxes"); // those of the files, before the summary
    QTest::addColumn<QString>("summary"); // its first line; empty: none
    QTest::addColumn<int>("named"); // the files the summary names
    QTest::addColumn<QString>("last"); // its last line

    QTest::newRow("left alone: a box a file") << 5 << 0 << 5 << QString() << 0 << QString();
    QTest::newRow("ticked at the first: the rest in one box")
        << 5 << 1 << 1 << u"4 files could not be searched:"_s << 4 << u"gone04.txt  (Not found)"_s;
    QTest::newRow("ticked at the third")
        << 5 << 3 << 3 << u"2 files could not be searched:"_s << 2 << u"gone04.txt  (Not found)"_s;
    QTest::newRow("ticked at the last: nothing left to tell")
        << 5 << 5 << 5 << QString() << 0 << QString();
    QTest::newRow("one passed over")
        << 2 << 1 << 1 << u"1 file could not be searched:"_s << 1 << u"gone01.txt  (Not found)"_s;
    QTest::newRow("many: ten named, the rest counted")
        << 40 << 1 << 1 << u"39 files could not be searched:"_s << 10 << u"and 29 more."_s;
}

void tst_problemboxes::aBoxEachUntilTheUserStopsThem()
{
    QFETCH(int, gone);
    QFETCH(int, tickedAt);
    QFETCH(int, boxes);
    QFETCH(QString, summary);
    QFETCH(int, named);
    QFETCH(QString, last);

    Session s(gone);
    for (int box = 1; box <= gone; ++box)
        s.host.ticks.append(box == tickedAt);
    s.win->btnSearch->click();

    QCOMPARE(s.host.boxes.size(), boxes + (summary.isEmpty() ? 0 : 1));
    for (int box = 0; box < boxes; ++box) {
        // Each as the user knows it, with the way out under its text.
        const host::ScriptedHost::Box &shown = s.host.boxes[box];
        QCOMPARE(shown.text,
                 s.path(u"gone%1.txt"_s.arg(box, 2, 10, QChar(u'0')))
                     % u"\n\n53:\nFile not found."_s);
        QCOMPARE(shown.flags, host::MB_ICONERROR | host::MB_OK);
        QCOMPARE(shown.title, u"Error"_s);
        QCOMPARE(shown.check, kCheck);
    }
    // The search went on to its end, and found the file that stays.
    QCOMPARE(s.win->pStatus->lines().value(0), u"Search completed!!"_s);
    QCOMPARE(s.win->lResults->count(), 1);
    if (summary.isEmpty())
        return;
    const host::ScriptedHost::Box &told = s.host.boxes.last();
    const QStringList lines = told.text.split(u'\n');
    QCOMPARE(lines.first(), summary);
    QCOMPARE(lines.size(), 2 + named + (last.startsWith(u"and"_s) ? 1 : 0));
    QCOMPARE(lines[2],
             s.path(u"gone%1.txt"_s.arg(tickedAt, 2, 10, QChar(u'0'))) % u"  (Not found)"_s);
    QVERIFY2(lines.last().endsWith(last), qPrintable(lines.last()));
    QCOMPARE(told.flags, host::MB_ICONERROR | host::MB_OK);
    QVERIFY(told.check.isEmpty());
}

void tst_problemboxes::theNextSearchShowsThemAgain()
{
    Session s(3);
    s.host.ticks = { true };
    s.win->btnSearch->click();
    QCOMPARE(s.host.boxes.size(), 2);
    s.host.boxes.clear();
    s.win->btnSearch->click();
    QCOMPARE(s.host.boxes.size(), 3);
}

// Looking inside documents and archives, what the readers could not read is told as the files
// that could not be searched are: a box each, with the same way out, the rest in the summary.
void tst_problemboxes::documentsSearchedInPartAreToldAlike()
{
    Session s(0);
    codeMain::gMatch.inside = true;
    s.win->txtKeyword->clear(); // the keyword is taken anew with the options
    s.win->txtKeyword->setText(u"needle"_s);
    for (const QString &name : { u"sealed1.zip"_s, u"sealed2.zip"_s, u"sealed3.zip"_s })
        s.add(name,
              insidefixtures::written(ARCHIVE_FORMAT_ZIP, {}, { { "secret.txt", "a needle" } },
                                      "zip:encryption=zipcrypt", "password"));
    s.host.ticks = { false, true };
    s.win->btnSearch->click();

    QCOMPARE(s.host.boxes.size(), 3);
    for (int box = 0; box < 2; ++box) {
        const host::ScriptedHost::Box &shown = s.host.boxes[box];
        QCOMPARE(shown.text,
                 s.path(u"sealed%1.zip"_s.arg(box + 1))
                     % u": secret.txt is encrypted; it was not searched."_s);
        QCOMPARE(shown.flags, host::MB_ICONWARNING | host::MB_OK);
        QCOMPARE(shown.check, kCheck);
    }
    const QStringList told = s.host.boxes.last().text.split(u'\n');
    QCOMPARE(told.value(0), u"1 file could not be searched in full:"_s);
    QCOMPARE(told.value(2), s.path(u"sealed3.zip"_s));
    QCOMPARE(s.win->lResults->count(), 1); // the text file; the archives were not searched
}

QTEST_MAIN(tst_problemboxes)
#include "tst_problemboxes.moc"

// SPDX-License-Identifier: MIT
#include "ui/main/StatusPanel.h"

#include <QAccessible>
#include <QTest>

using namespace Qt::StringLiterals;

// What the status panel offers a screen reader: its lines, as the text of a static text.
class tst_StatusPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the lines to print, the numbers to print after them, and the text a screen
    // reader should then get.
    void readsAsStaticTextWithItsLines_data();
    void readsAsStaticTextWithItsLines();
    void followsEveryDisplay();
    void linesCanBeReadOneByOne();
};

void tst_StatusPanel::readsAsStaticTextWithItsLines_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<qint64>>("numbers");
    QTest::addColumn<QString>("read");

    // A cleared panel still has a text to offer, the empty one.
    QTest::newRow("nothing written") << QStringList() << QList<qint64>() << QString();
    // A number keeps a place for its sign in front and a space behind, so 0 reads as " 0 " and -12
    // as "-12 ".
    QTest::newRow("list status") << QStringList { u"Number of files:"_s } << QList<qint64> { 0 }
                                 << u"Number of files:\n 0 "_s;
    // The line break before the empty second line must stay, though nothing follows it.
    QTest::newRow("empty line kept") << QStringList { u"Search completed!!"_s, QString() }
                                     << QList<qint64>() << u"Search completed!!\n"_s;
    QTest::newRow("negative number") << QStringList() << QList<qint64> { -12 } << u"-12 "_s;
}

void tst_StatusPanel::readsAsStaticTextWithItsLines()
{
    QFETCH(QStringList, texts);
    QFETCH(QList<qint64>, numbers);
    QFETCH(QString, read);

    StatusPanel panel;
    panel.Cls();
    for (const QString &text : std::as_const(texts))
        panel.Print(text);
    // qint64 and std::int64_t can be different types of the same width, so the cast names the
    // overload meant.
    for (qint64 number : std::as_const(numbers))
        panel.Print(std::int64_t(number));

    // Qt keeps and owns the interface, so the test does not delete it.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&panel);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::StaticText);
    QCOMPARE(accessible->text(QAccessible::Name), read);
    QAccessibleTextInterface *text = accessible->textInterface();
    QVERIFY(text);
    // A line break counts as one character, as it does in the QString.
    QCOMPARE(text->characterCount(), read.size());
    QCOMPARE(text->text(0, text->characterCount()), read);
}

void tst_StatusPanel::followsEveryDisplay()
{
    StatusPanel panel;
    panel.Print(u"Currently searching:"_s);
    panel.Print(u"a.txt"_s);
    panel.Cls();
    panel.Print(u"Search completed!!"_s);

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&panel);
    QCOMPARE(accessible->text(QAccessible::Name), u"Search completed!!"_s);
    // An end of -1 is expected to give the text through to its last character.
    QCOMPARE(accessible->textInterface()->text(0, -1), u"Search completed!!"_s);
    QCOMPARE(panel.accessibleName(), u"Search completed!!"_s);
}

void tst_StatusPanel::linesCanBeReadOneByOne()
{
    StatusPanel panel;
    panel.Print(u"Files searched:"_s);
    panel.Print(u"2 of 3"_s);
    panel.Print(u"Matches found:"_s);

    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(&panel)->textInterface();
    int start = -1;
    int end = -1;
    // "Files searched:" takes offsets 0 to 14 and its line break 15, so the second line starts at
    // 16 and offset 17 lies inside it. The text is trimmed because it may come with its line
    // break.
    const QString second = text->textAtOffset(17, QAccessible::LineBoundary, &start, &end);
    QCOMPARE(second.trimmed(), u"2 of 3"_s);
    QCOMPARE(start, 16);
}

QTEST_MAIN(tst_StatusPanel)
#include "tst_statuspanel.moc"

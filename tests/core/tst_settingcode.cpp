// SPDX-License-Identifier: MIT
#include "core/codeMain.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The reading of a stored code ("Read Method", "Editor Type"): a decimal whole number in the
// 16-bit signed range is taken, any other text gives the default. The fuzz target fuzz_setting
// checks the same rule on any text; the cases it found stand here as rows.
class tst_settingcode : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void codeFromSetting_data();
    void codeFromSetting();
};

void tst_settingcode::codeFromSetting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");

    // The default in every row is 7, so that a row giving 0 is told apart from the default.
    QTest::newRow("stored code") << u"2"_s << 2;
    QTest::newRow("zero") << u"0"_s << 0;
    QTest::newRow("plus sign") << u"+1"_s << 1;
    QTest::newRow("negative") << u"-3"_s << -3;
    QTest::newRow("leading zeros") << u"0001"_s << 1;
    QTest::newRow("blanks around, as a hand-edited file has") << u" 1\t\n"_s << 1;
    QTest::newRow("highest") << u"32767"_s << 32767;
    QTest::newRow("lowest") << u"-32768"_s << -32768;
    QTest::newRow("above the range") << u"32768"_s << 7;
    QTest::newRow("below the range") << u"-32769"_s << 7;
    QTest::newRow("far above the range, no wrap") << u"65537"_s << 7;
    QTest::newRow("empty") << QString() << 7;
    QTest::newRow("blank") << u"  "_s << 7;
    QTest::newRow("sign alone") << u"-"_s << 7;
    QTest::newRow("word") << u"Binary"_s << 7;
    QTest::newRow("number then word") << u"1x"_s << 7;
    QTest::newRow("blank inside") << u"1 2"_s << 7;
    QTest::newRow("fraction") << u"1.0"_s << 7;
    QTest::newRow("hexadecimal") << u"0x1"_s << 7;
    QTest::newRow("non-ASCII digit") << u"\uff11"_s << 7;
    QTest::newRow("no-break space in front") << u"\u00a01"_s << 7;
    // Found by fuzz_setting: the text was read only up to its first NUL.
    QTest::newRow("NUL after the number") << (u" 2"_s + QChar(0) + u"\n"_s) << 7;
    QTest::newRow("NUL then anything") << (u"1"_s + QChar(0) + u"xyz"_s) << 7;
}

void tst_settingcode::codeFromSetting()
{
    QFETCH(QString, text);
    QFETCH(int, code);

    QCOMPARE(int(codeMain::codeFromSetting(text, 7)), code);
}

QTEST_APPLESS_MAIN(tst_settingcode)
#include "tst_settingcode.moc"

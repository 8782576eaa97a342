// SPDX-License-Identifier: MIT
#include "common/codeCommon.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace codeCommon;

// The path rows are written with a backslash and also checked in their slash form.
static QString withSeparator(QString path, QChar separator)
{
    // The path comes in by value, so the replacement changes this copy and leaves the row's own
    // text alone: C:\TEXT\A.TXT becomes C:/TEXT/A.TXT.
    return separator == u'\\' ? path : path.replace(u'\\', separator);
}

// Qt Test pairs each slot with the one of the same name ending in _data: that one fills a table,
// and the test then runs once per row with the row's values fetched by column name. A fetched name
// and type must therefore match its addColumn call.
class tst_common : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findLast_data();
    void findLast();
    void pathHelpers_data();
    void pathHelpers();
    void driveRootKeepsBackslash();
    void trimAtNull_data();
    void trimAtNull();
    void version();
    void format_data();
    void format();
};

// Positions count from 1, and 0 means not found. In C:\TEXT\A.TXT the backslashes stand at 3 and
// 8, so the last one gives 8.
void tst_common::findLast_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("ch");
    QTest::addColumn<int>("position");

    QTest::newRow("last backslash") << u"C:\\TEXT\\A.TXT"_s << u"\\"_s << 8;
    QTest::newRow("no backslash") << u"README"_s << u"\\"_s << 0;
    QTest::newRow("empty text") << QString() << u"\\"_s << 0;
    QTest::newRow("last of several dots") << u"A.B.C"_s << u"."_s << 4;
    QTest::newRow("empty character is never found") << u"ABC"_s << QString() << 0;
    // AB does occur in AAB, yet the answer is 0: the search is for a single character, and text of
    // another length matches nothing.
    QTest::newRow("two characters are never found") << u"AAB"_s << u"AB"_s << 0;
    QTest::newRow("letter case counts") << u"abc"_s << u"B"_s << 0;
    QTest::newRow("slash") << u"/text/a.txt"_s << u"/"_s << 6;
}

void tst_common::findLast()
{
    QFETCH(QString, text);
    QFETCH(QString, ch);
    QFETCH(int, position);
    QCOMPARE(FindLast(text, ch), position);
}

void tst_common::pathHelpers_data()
{
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("result");

    struct Row
    {
        const char *routine;
        QString path;
        QString result;
    };
    // A file name is what follows the last separator, a directory what precedes it, without the
    // separator itself. A base name is cut at the last dot of the file name alone, so the dot in
    // the folder A.B does not count, MY.EDIT.EXE keeps its first dot, and .PROFILE, whose only dot
    // comes first, leaves nothing.
    const Row rows[] = {
        { "GetFileName", u"C:\\TEXT\\A.TXT"_s, u"A.TXT"_s },
        { "GetFileName", u"A.TXT"_s, u"A.TXT"_s },
        { "GetFileName", u"C:\\TEXT\\"_s, QString() },
        { "GetDirectory", u"C:\\TEXT\\A.TXT"_s, u"C:\\TEXT"_s },
        { "GetDirectory", u"\\\\SERVER\\SHARE\\A.TXT"_s, u"\\\\SERVER\\SHARE"_s },
        { "GetDirectory", u"\\A.TXT"_s, QString() },
        { "GetDirectory", u"C:\\TEXT\\"_s, u"C:\\TEXT"_s },
        { "GetDirectory", u"README"_s, QString() },
        { "GetBaseName", u"C:\\Windows\\Notepad.exe"_s, u"Notepad"_s },
        { "GetBaseName", u"C:\\TOOLS\\MY.EDIT.EXE"_s, u"MY.EDIT"_s },
        { "GetBaseName", u"C:\\A.B\\EDIT.EXE"_s, u"EDIT"_s },
        { "GetBaseName", u"C:\\.PROFILE"_s, QString() },
        { "GetBaseName", u"EDIT."_s, u"EDIT"_s },
        { "GetBaseName", u"C:\\TOOLS\\gedit"_s, u"gedit"_s },
    };
    // The 14 rows run once per separator, 28 in all. The result is converted along with the path,
    // because a directory such as C:\TEXT contains separators too. The separator's name in the
    // row's tag tells the two runs apart.
    for (const QChar separator : { QChar(u'\\'), QChar(u'/') })
        for (const Row &row : rows)
            QTest::addRow("%s %s %s", separator == u'\\' ? "backslash" : "slash", row.routine,
                          qPrintable(withSeparator(row.path, separator)))
                << separator << QString::fromLatin1(row.routine)
                << withSeparator(row.path, separator) << withSeparator(row.result, separator);
}

void tst_common::pathHelpers()
{
    QFETCH(QChar, separator);
    QFETCH(QString, routine);
    QFETCH(QString, path);
    QFETCH(QString, result);

    // The table names its routine as text, and whatever is neither of the first two goes to
    // GetBaseName, so a row for another helper needs a branch of its own here.
    if (routine == u"GetFileName")
        QCOMPARE(GetFileName(path, separator), result);
    else if (routine == u"GetDirectory")
        QCOMPARE(GetDirectory(path, separator), result);
    else
        QCOMPARE(GetBaseName(path, separator), result);
}

void tst_common::driveRootKeepsBackslash()
{
    // The general rule would drop the separator and give C:, which on Windows means the current
    // directory of that drive and not its root, so the backslash stays.
    QCOMPARE(GetDirectory(u"C:\\A.TXT"_s, u'\\'), u"C:\\"_s);
    // A colon means nothing special in a slash path.
    QCOMPARE(GetDirectory(u"/mnt/c:/a.txt"_s, u'/'), u"/mnt/c:"_s);
    // The root of a slash path gets no such exception: it comes back empty, as \A.TXT does in the
    // table.
    QCOMPARE(GetDirectory(u"/a.txt"_s, u'/'), QString());
}

void tst_common::trimAtNull_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");

    // A QString carries its length, so a NUL inside it does not end it; the cut has to be made
    // explicitly, at the first NUL, and drops the padding behind it.
    QTest::newRow("name, NUL, spaces")
        << (u"NOTEPAD.EXE"_s + QChar(0) + u"    "_s) << u"NOTEPAD.EXE"_s;
    QTest::newRow("NUL, spaces") << (QChar(0) + u"   "_s) << QString();
    QTest::newRow("first of two NULs") << (u"A"_s + QChar(0) + u"B"_s + QChar(0)) << u"A"_s;
    QTest::newRow("no NUL") << u"/usr/bin/gedit"_s << u"/usr/bin/gedit"_s;
}

void tst_common::trimAtNull()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    QCOMPARE(TrimAtNull(text), result);
}

void tst_common::version()
{
    QCOMPARE(GetVersion(), u"1.01.04"_s);
    // The second and third parts are padded to two digits but not cut to them: 1 shows as 01,
    // while 123 stays whole. The first part is not padded.
    QCOMPARE(GetVersion(2, 10, 123), u"2.10.123"_s);
}

// In a pattern, 0 forces a digit and # shows one only if the number has it. Spaces keep their
// place counted from the right.
void tst_common::format_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");

    QTest::newRow("0") << 0.0 << u"##0"_s << u"0"_s;
    QTest::newRow("7.4") << 7.4 << u"##0"_s << u"7"_s;
    QTest::newRow("33.333") << 33.333 << u"##0"_s << u"33"_s;
    QTest::newRow("99.7 rounds up") << 99.7 << u"##0"_s << u"100"_s;
    QTest::newRow("100") << 100.0 << u"##0"_s << u"100"_s;
    QTest::newRow("250") << 250.0 << u"##0"_s << u"250"_s;
    // Rounding to the even neighbour, as some number formatting does, would give 2 here.
    QTest::newRow("half rounds away from zero") << 2.5 << u"##0"_s << u"3"_s;
    QTest::newRow("negative half") << -2.5 << u"##0"_s << u"-3"_s;
    QTest::newRow("1234567") << 1234567.0 << u"# ### ##0"_s << u"1 234 567"_s;
    // The number has ten digits and the pattern seven places. The digits left over run on in front
    // of the first place without further grouping, hence 2147 and not 2 147.
    QTest::newRow("2147483647") << 2147483647.0 << u"# ### ##0"_s << u"2147 483 647"_s;
    // The value is three times 2^31, so a conversion through a 32-bit integer would spoil it.
    QTest::newRow("beyond 32 bits") << 6442450944.0 << u"# ### ##0"_s << u"6442 450 944"_s;
    QTest::newRow("no space left of the digits") << 1234.0 << u"# ### ##0"_s << u"1 234"_s;
    QTest::newRow("empty list total") << 0.0 << u"# ### ##0"_s << u"0"_s;
    QTest::newRow("1234") << 1234.0 << u"# ##0"_s << u"1 234"_s;
    QTest::newRow("32767") << 32767.0 << u"# ##0"_s << u"32 767"_s;
    // Once a 0 has been met, the places to its right are filled as well, so 0 gives 00 and 1 gives
    // 01.
    QTest::newRow("0# 1") << 1.0 << u"0#"_s << u"01"_s;
    QTest::newRow("0# 4") << 4.0 << u"0#"_s << u"04"_s;
    QTest::newRow("0# 10") << 10.0 << u"0#"_s << u"10"_s;
    QTest::newRow("0# 123") << 123.0 << u"0#"_s << u"123"_s;
    QTest::newRow("0# 0") << 0.0 << u"0#"_s << u"00"_s;
    // The minus sign goes in front of the finished digits and takes none of the pattern's places.
    QTest::newRow("negative") << -1234.0 << u"# ##0"_s << u"-1 234"_s;
}

void tst_common::format()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QCOMPARE(Format(value, pattern), text);
}

QTEST_APPLESS_MAIN(tst_common)
#include "tst_common.moc"

// SPDX-License-Identifier: MIT
#include "core/codeMain.h"
#include "tests/support/FileTree.h"
#include "tests/support/ListRows.h"
#include "tests/support/WindowFixture.h"
#include "ui/controls/Fonts.h"
#include "ui/main/PathList.h"
#include "ui/main/StatusPanel.h"
#include "ui/main/frmMain.h"

#include <QAccessible>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using codeMain::gFiles;

namespace {

QStringList listedNames()
{
    QStringList names;
    for (int slot = 1; slot <= gFiles.count(); ++slot)
        names.append(QFile::decodeName(gFiles[slot].Name));
    return names;
}

// What a screen reader is told of a list's rows.
QStringList accessibleRows(QWidget *list)
{
    QStringList rows;
    QAccessibleInterface *shown = QAccessible::queryAccessibleInterface(list);
    for (int child = 0; shown && child < shown->childCount(); ++child) {
        const QAccessibleInterface *row = shown->child(child);
        if (row && row->role() == QAccessible::ListItem)
            rows.append(row->text(QAccessible::Name) + u'|' + row->text(QAccessible::Description));
    }
    return rows;
}

} // namespace

// The search list and the results as rows of packed storage: what the rows show of their bytes,
// their order through removes, the selection through changes of the rows, and what screen
// readers are told.
class tst_pathlist : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { registerFontSubstitutes(); }
    void init();
    void cleanup() { mWindow.reset(); }

    void rowBytesRoundTrip_data();
    void rowBytesRoundTrip();
    void orderAfterRemoves();
    void selectionKeptWhileAFolderIsAdded();
    void selectionAcrossAReset();
    void rowsToldToScreenReaders();
    void longListTotalShownWhenMeasured();

private:
    std::unique_ptr<WindowFixture> mWindow;
    frmMain *w = nullptr;
};

void tst_pathlist::init()
{
    mWindow = std::make_unique<WindowFixture>();
    w = mWindow->win.get();
}

void tst_pathlist::rowBytesRoundTrip_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");

    QTest::newRow("UTF-8") << QByteArray("/d/\xc3\xa9t\xc3\xa9/") << QByteArray("\xc3\xa9.txt")
                           << u"\u00e9.txt"_s;
    QTest::newRow("a name that is not UTF-8")
        << QByteArray("/d/") << QByteArray("caf\xe9.txt") << u"caf\uFFFD.txt"_s;
    QTest::newRow("a folder that is not UTF-8")
        << QByteArray("/\xff\xfe/") << QByteArray("plain") << u"plain"_s;
}

void tst_pathlist::rowBytesRoundTrip()
{
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    const QByteArray full = folder + name;

    w->AddFile(QByteArray("/before/"), QByteArray("x"));
    w->AddFile(folder, name);
    QCOMPARE(w->lFiles->count(), 2);
    QCOMPARE(w->lFiles->rowText(1), shown);
    QCOMPARE(w->lFiles->rowPath(1), full);
    QCOMPARE(rowToolTip(w->lFiles, 1), QFile::decodeName(full));
    QCOMPARE(gFiles.fullPath(2), full);

    w->AddResult(full);
    QCOMPARE(w->lResults->count(), 1);
    QCOMPARE(w->lResults->rowText(0), QFile::decodeName(full));
    QCOMPARE(w->lResults->rowPath(0), full);
    // Results have no tooltip of their own.
    QCOMPARE(rowToolTip(w->lResults, 0), QString());
}

void tst_pathlist::orderAfterRemoves()
{
    QStringList expected;
    for (int i = 0; i < 12; ++i) {
        const QString name = u"f"_s + QString::number(i);
        w->AddFile(u"/d"_s, name);
        expected.append(name);
    }
    // First, last, middle, by the button, the double click's routine and the Delete key.
    for (const int row : { 0, 10, 4, 4, 7 }) {
        w->lFiles->setCurrentRow(row);
        if (row == 10)
            w->lFiles_DblClick();
        else if (row == 7)
            w->lFiles_KeyDelete();
        else
            w->btnRem1_Click();
        expected.removeAt(row);
        QCOMPARE(rowTexts(w->lFiles), expected);
        QCOMPARE(listedNames(), expected);
        QCOMPARE(w->lFiles->selectedRow(), std::min(row, int(expected.size()) - 1));
    }
    // Added after removes, at the end.
    w->AddFile(u"/d"_s, u"new"_s);
    expected.append(u"new"_s);
    QCOMPARE(rowTexts(w->lFiles), expected);
    QCOMPARE(listedNames(), expected);
    w->btnRemA_Click();
    QCOMPARE(w->lFiles->count(), 0);
    QCOMPARE(w->lFiles->selectedRow(), -1);
}

// A folder added to a list with a selected row: the rows come in a few large steps, and the
// row selected stays selected.
void tst_pathlist::selectionKeptWhileAFolderIsAdded()
{
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    QList<QByteArray> tree;
    for (int i = 0; i < 5000; ++i)
        tree.append("n" + QByteArray::number(i).rightJustified(4, '0'));
    const Tree made(root, tree);
    QVERIFY(made.ok());
    w->AddFile(u"/d"_s, u"one"_s);
    w->AddFile(u"/d"_s, u"two"_s);
    w->lFiles->setCurrentRow(1);
    w->btnRem1->setEnabled(false); // shows whether the selection changes

    QSignalSpy inserts(w->lFiles->model(), &QAbstractItemModel::rowsInserted);
    w->AddPaths({ root });
    QCOMPARE(w->lFiles->count(), 5002);
    QCOMPARE(w->lFiles->rowText(5001), u"n4999"_s);
    QVERIFY2(inserts.size() <= 3, qPrintable(QString::number(inserts.size())));
    QCOMPARE(w->lFiles->selectedRow(), 1);
    QCOMPARE(w->lFiles->currentRow(), 1);
    QVERIFY(!w->btnRem1->isEnabled());
    w->btnRem1_Click();
    QCOMPARE(w->lFiles->rowText(1), u"n0000"_s);
    QCOMPARE(gFiles.count(), 5001);
}

// The storage changed behind the rows' back (as a run's test may do): the rows are shown anew,
// with nothing selected, and nothing is read of slots that are gone.
void tst_pathlist::selectionAcrossAReset()
{
    for (const QString &name : { u"a"_s, u"b"_s, u"c"_s })
        w->AddFile(u"/d"_s, name);
    w->lFiles->setCurrentRow(2);
    QCOMPARE(w->lFiles->selectedRow(), 2);

    gFiles.reset();
    gFiles.append({ "/e/", "only" });
    // Until the rows follow, the rows that are gone show nothing.
    QCOMPARE(w->lFiles->rowText(2), QString());
    w->lFiles->rows()->sync();
    QCOMPARE(rowTexts(w->lFiles), QStringList { u"only"_s });
    QCOMPARE(w->lFiles->selectedRow(), -1);
    QCOMPARE(w->lFiles->currentRow(), -1);
    // A selection made then holds.
    w->lFiles->setCurrentRow(0);
    QCOMPARE(w->lFiles->selectedRow(), 0);
    QVERIFY(w->btnRem1->isEnabled());
}

void tst_pathlist::rowsToldToScreenReaders()
{
    w->AddFile(QByteArray("/d/"), QByteArray("one"));
    w->AddFile(QByteArray("/d/"), QByteArray("t\xe9o"));
    w->AddResult("/r/found");
    QCOMPARE(accessibleRows(w->lFiles), (QStringList { u"one|"_s, u"t\uFFFDo|"_s }));
    QCOMPARE(accessibleRows(w->lResults), QStringList { u"/r/found|"_s });
    w->btnRemA_Click();
    QCOMPARE(accessibleRows(w->lFiles), QStringList());
}

// A long list's byte total is measured aside: the panel shows the list's status once it is
// known, unless something else was shown there meanwhile.
void tst_pathlist::longListTotalShownWhenMeasured()
{
    QTemporaryDir dir;
    QFile sized(dir.filePath(u"sized"_s));
    QVERIFY(sized.open(QIODevice::WriteOnly) && sized.resize(1234567));
    sized.close();
    w->AddFile(dir.path(), u"sized"_s);
    for (int i = 0; i < 20000; ++i) // not there: each counts 0
        w->AddFile(dir.path(), u"gone"_s + QString::number(i));
    const QStringList status { u"Number of files:"_s, u" 20001 "_s, QString(),
                               u"Amount of bytes:"_s, u"1 234 567"_s };

    w->pStatus->setLines({ u"before"_s });
    w->ShowListStatus();
    QCOMPARE(w->pStatus->lines(), QStringList { u"before"_s });
    QTRY_COMPARE(w->pStatus->lines(), status);

    // Something shown after the request stays; the next request shows the list again.
    w->ShowListStatus();
    w->pStatus->setLines({ u"shown meanwhile"_s });
    QTest::qWait(300);
    QCOMPARE(w->pStatus->lines(), QStringList { u"shown meanwhile"_s });
    w->btnRemA_Click();
    QCOMPARE(w->pStatus->lines(),
             (QStringList { u"Number of files:"_s, u" 0 "_s, QString(), u"Amount of bytes:"_s,
                            u"0"_s }));
}

QTEST_MAIN(tst_pathlist)
#include "tst_pathlist.moc"

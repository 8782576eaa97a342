// SPDX-License-Identifier: MIT
#include "common/codeCommon.h"
#include "core/codeMain.h"
#include "platform/DefaultEditor.h"
#include "tests/support/ListRows.h"
#include "tests/support/WindowFixture.h"
#include "ui/controls/Fonts.h"
#include "ui/main/frmMain.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace codeMain;

namespace {

using Call = host::ScriptedHost::ShellCall;

// The main window on a scripted host, with results listed as a search leaves them.
struct Session : WindowFixture
{
    // Inside this struct the plain name host is the member inherited from WindowFixture, while
    // host:: before ScriptedHost still finds the namespace. The reference gives the tests a name
    // that does not clash.
    host::ScriptedHost &scripted = host;

    // The base fixture is built first, so win exists when the rows are added. Tests set
    // gEditorType and gEditorPath after this constructor, because the window reads its stored
    // options at load and could replace earlier values.
    explicit Session(const QStringList &results = {}) { addResults(*win, results); }

    // Selects a row, counted from 0, and calls the handler directly, so the window need not be
    // shown. openingChangesNothing goes through the real button instead.
    void openRow(int row)
    {
        win->lResults->setCurrentRow(row);
        win->btnEdit_Click();
    }
};

// Builds the full expected text of the question, compared letter for letter. The path appears as
// stored, but the 'No' line takes only the base name: /opt/My Editor/edit.bin gives "Press 'No' to
// open with edit."
QString question(const QString &editorPath)
{
    return QStringList { u"You can open this file with the default editor for this filetype,"_s,
                         u"or with the editor you have choosen:"_s,
                         QString(),
                         editorPath,
                         QString(),
                         u"Press 'Yes' to open with the default editor."_s,
                         u"Press 'No' to open with "_s % codeCommon::GetBaseName(editorPath) % u'.',
                         QString(),
                         u"What will it be?"_s }
        .join(u'\n');
}

// Checks one recorded shell call field by field. A failed QCOMPARE returns from this helper only:
// the test is marked as failed, but the caller runs on.
void compareCall(const Call &call, QWidget *window, const QString &file, const QString &parameters,
                 const QString &directory)
{
    QCOMPARE(call.window, window);
    QCOMPARE(call.operation, u"Open"_s);
    // The call carries file names as bytes in the local file name encoding, so the expected
    // strings are encoded the same way before they are compared.
    QCOMPARE(call.file, QFile::encodeName(file));
    QCOMPARE(call.parameters, QFile::encodeName(parameters));
    QCOMPARE(call.directory, QFile::encodeName(directory));
    QCOMPARE(call.showCmd, 1);
}

} // namespace

// Each test builds its own Session and so starts with a new window and scripted host. A slot
// ending in _data supplies the rows for the slot of the same name without that ending.
class tst_open : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void selectingEnablesEdit();
    void opens_data();
    void opens();
    void askWithTheDefaultEditor();
    void askAnsweredOtherwiseOpensNothing_data();
    void askAnsweredOtherwiseOpensNothing();
    void failureIsReported_data();
    void failureIsReported();
    void unknownTypeDoesNothing_data();
    void unknownTypeDoesNothing();
    void noSelectionOpensNothing();
    void openingChangesNothing();
};

void tst_open::initTestCase()
{
    registerFontSubstitutes();
}

void tst_open::selectingEnablesEdit()
{
    Session s({ u"/work/a.txt"_s, u"/work/b.txt"_s });
    // Filling the list selects no row, so the button has to stay disabled until a row becomes
    // current.
    QVERIFY(!s.win->btnEdit->isEnabled());
    s.win->lResults->setCurrentRow(1);
    QVERIFY(s.win->btnEdit->isEnabled());
    // Any row will do, also by the keyboard.
    s.win->lResults->setFocus();
    QTest::keyClick(s.win->lResults, Qt::Key_Up);
    QCOMPARE(s.win->lResults->currentRow(), 0);
    QVERIFY(s.win->btnEdit->isEnabled());
}

// Type 0 passes the result itself as the file, with no parameters. Type 1 passes the editor as the
// file and the result as the parameters. Type 2 ends in one of these two forms, depending on the
// answer. In each case the directory is the folder of the result, not that of the editor.
void tst_open::opens_data()
{
    QTest::addColumn<int>("editorType");
    QTest::addColumn<int>("answer"); // for the question of type 2
    QTest::addColumn<QString>("editorPath");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QString>("directory");

    const QString editor = u"/usr/local/bin/edit.sh"_s;
    // Cutting "/readme.txt" before its last separator would leave an empty directory, so a file in
    // the root has to keep "/".
    QTest::newRow("by type, a root result keeps its separator")
        << 0 << 0 << editor << u"/readme.txt"_s << u"/readme.txt"_s << QString() << u"/"_s;
    QTest::newRow("by type") << 0 << 0 << editor << u"/work/main.c"_s << u"/work/main.c"_s
                             << QString() << u"/work"_s;
    QTest::newRow("by type, a path with spaces")
        << 0 << 0 << editor << u"/home/u/My Files/a b.txt"_s << u"/home/u/My Files/a b.txt"_s
        << QString() << u"/home/u/My Files"_s;
    QTest::newRow("editor by its full path")
        << 1 << 0 << editor << u"/work/main.c"_s << editor << u"/work/main.c"_s << u"/work"_s;
    QTest::newRow("editor, a path with spaces unchanged")
        << 1 << 0 << editor << u"/home/u/My Files/a b.txt"_s << editor
        << u"/home/u/My Files/a b.txt"_s << u"/home/u/My Files"_s;
    // The result is handed over as one plain string. Adding quotes or escapes around it would
    // change the name, and this row would fail.
    QTest::newRow("editor, quotes and a leading dash unchanged")
        << 1 << 0 << u"/opt/My Editor/ed"_s << u"/w/-x \"q\".txt"_s << u"/opt/My Editor/ed"_s
        << u"/w/-x \"q\".txt"_s << u"/w"_s;
    QTest::newRow("editor, a root result")
        << 1 << 0 << editor << u"/readme.txt"_s << editor << u"/readme.txt"_s << u"/"_s;
    // A bare name is passed on without being resolved to a path, and the directory still comes
    // from the result.
    QTest::newRow("editor by a bare name") << 1 << 0 << u"gedit"_s << u"/work/main.c"_s
                                           << u"gedit"_s << u"/work/main.c"_s << u"/work"_s;
    // The cast makes the cell an int, since QTest requires the streamed type to match the type of
    // the column.
    QTest::newRow("ask, Yes opens by type") << 2 << int(host::IDYES) << editor << u"/readme.txt"_s
                                            << u"/readme.txt"_s << QString() << u"/"_s;
    QTest::newRow("ask, No opens with the editor")
        << 2 << int(host::IDNO) << editor << u"/work/main.c"_s << editor << u"/work/main.c"_s
        << u"/work"_s;
}

void tst_open::opens()
{
    QFETCH(int, editorType);
    QFETCH(int, answer);
    QFETCH(QString, editorPath);
    QFETCH(QString, result);
    QFETCH(QString, file);
    QFETCH(QString, parameters);
    QFETCH(QString, directory);

    // The result under test sits in row 1, so code that opened the first row regardless would pass
    // /other/first.txt and fail.
    Session s({ u"/other/first.txt"_s, result });
    gEditorType = std::int16_t(editorType);
    gEditorPath = editorPath;
    if (editorType == EditorAsk)
        s.scripted.answers = { answer };
    s.openRow(1);

    QCOMPARE(s.scripted.shellCalls.size(), 1);
    compareCall(s.scripted.shellCalls[0], s.win.get(), file, parameters, directory);
    // Only the question, if any: success reports nothing.
    QCOMPARE(s.scripted.boxes.size(), editorType == EditorAsk ? 1 : 0);
}

void tst_open::askWithTheDefaultEditor()
{
    Session s({ u"/work/main.c"_s });
    // Nothing stored: the window read the default editor at its load.
    QCOMPARE(gEditorPath, host::defaultEditor());
    gEditorType = EditorAsk;
    s.scripted.answers = { host::IDYES };
    s.openRow(0);

    QCOMPARE(s.scripted.boxes.size(), 1);
    QCOMPARE(s.scripted.boxes[0].text, question(host::defaultEditor()));
    // Eight line breaks make nine lines, the same count the split below gives.
    QCOMPARE(s.scripted.boxes[0].text.count(u'\n'), 8);
    QCOMPARE(s.scripted.boxes[0].flags, 35);
    QCOMPARE(s.scripted.boxes[0].title, u"Trawlix"_s);

    // The question names the editor as stored, and its name without directory and extension.
    Session t({ u"/work/main.c"_s });
    gEditorType = EditorAsk;
    gEditorPath = u"/opt/My Editor/edit.bin"_s;
    // No answer is scripted for this session, as the checks below look only at the text of the
    // question.
    t.openRow(0);
    QCOMPARE(t.scripted.boxes.size(), 1);
    const QStringList lines = t.scripted.boxes[0].text.split(u'\n');
    QCOMPARE(lines.size(), 9);
    QCOMPARE(lines[3], u"/opt/My Editor/edit.bin"_s);
    QCOMPARE(lines[6], u"Press 'No' to open with edit."_s);
}

void tst_open::askAnsweredOtherwiseOpensNothing_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Cancel") << int(host::IDCANCEL);
    // Only an explicit No may start the chosen editor. Code that treated everything except Yes as
    // No would make a shell call here.
    QTest::newRow("an answer the box does not give") << int(host::IDOK);
}

void tst_open::askAnsweredOtherwiseOpensNothing()
{
    QFETCH(int, answer);
    Session s({ u"/work/main.c"_s });
    gEditorType = EditorAsk;
    gEditorPath = u"/usr/bin/gedit"_s;
    s.scripted.answers = { answer };
    s.scripted.shellResults = { 2 }; // a call would report a failure
    s.openRow(0);

    QCOMPARE(s.scripted.shellCalls.size(), 0);
    QCOMPARE(s.scripted.boxes.size(), 1); // the question alone, no error box
    QCOMPARE(s.scripted.boxes[0].flags, 35);
}

void tst_open::failureIsReported_data()
{
    QTest::addColumn<int>("editorType");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("report");

    QTest::newRow("by type, no application")
        << 0 << 0 << 31 << u"Error 31:\n\nNo application found for this file..."_s;
    QTest::newRow("editor missing") << 1 << 0 << 2 << u"Error 2:\n\nFile Not Found..."_s;
    QTest::newRow("ask, Yes, no application")
        << 2 << int(host::IDYES) << 31 << u"Error 31:\n\nNo application found for this file..."_s;
    QTest::newRow("ask, No, may not be run")
        << 2 << int(host::IDNO) << 5 << u"Error 5:\n\nSharing or protection error..."_s;
    // This is the boundary: 31 is still reported as an error, while 32 is not. The null report
    // means that no error box is expected.
    QTest::newRow("32 is a success") << 1 << 0 << 32 << QString();
}

void tst_open::failureIsReported()
{
    QFETCH(int, editorType);
    QFETCH(int, answer);
    QFETCH(int, code);
    QFETCH(QString, report);

    Session s({ u"/work/main.c"_s });
    gEditorType = std::int16_t(editorType);
    gEditorPath = u"/usr/bin/gedit"_s;
    // An answer of 0 marks the rows that ask no question, so nothing is scripted for them.
    if (answer)
        s.scripted.answers = { answer };
    s.scripted.shellResults = { code };
    s.openRow(0);

    QCOMPARE(s.scripted.shellCalls.size(), 1);
    // Keeps only the boxes with flags 16, the error reports. The question of type 2 has flags 35
    // and would otherwise end up in the list.
    QStringList shown;
    for (const auto &box : std::as_const(s.scripted.boxes)) {
        if (box.flags == 16)
            shown.append(box.text);
    }
    QCOMPARE(shown, report.isNull() ? QStringList() : QStringList { report });
}

// Takes the neighbours of the valid range 0 to 2 and both ends of std::int16_t, so the cast in the
// test changes none of the values.
void tst_open::unknownTypeDoesNothing_data()
{
    QTest::addColumn<int>("editorType");
    QTest::newRow("3") << 3;
    QTest::newRow("-1") << -1;
    QTest::newRow("largest") << 32767;
    QTest::newRow("lowest") << -32768;
}

void tst_open::unknownTypeDoesNothing()
{
    QFETCH(int, editorType);
    Session s({ u"/work/main.c"_s });
    gEditorType = std::int16_t(editorType);
    s.openRow(0);
    QCOMPARE(s.scripted.shellCalls.size(), 0);
    QCOMPARE(s.scripted.boxes.size(), 0);
}

void tst_open::noSelectionOpensNothing()
{
    Session s({ u"/work/main.c"_s });
    // With no current row the handler has to stop before it looks at the type, or type 2 would
    // still show its question.
    for (int type : { 0, 1, 2 }) {
        gEditorType = std::int16_t(type);
        s.win->btnEdit_Click();
    }
    QCOMPARE(s.scripted.shellCalls.size(), 0);
    QCOMPARE(s.scripted.boxes.size(), 0);
}

void tst_open::openingChangesNothing()
{
    Session s({ u"/work/a.txt"_s, u"/work/b.txt"_s });
    gEditorType = EditorUserDefined;
    gEditorPath = u"/usr/bin/gedit"_s;
    s.win->show();
    s.win->lResults->setCurrentRow(1);
    QTest::mouseClick(s.win->btnEdit, Qt::LeftButton);
    // The second click must repeat the first call exactly, which shows that opening leaves the
    // selection, the button and the editor settings as they were.
    QTest::mouseClick(s.win->btnEdit, Qt::LeftButton);

    QCOMPARE(s.scripted.shellCalls.size(), 2);
    compareCall(s.scripted.shellCalls[0], s.win.get(), u"/usr/bin/gedit"_s, u"/work/b.txt"_s,
                u"/work"_s);
    compareCall(s.scripted.shellCalls[1], s.win.get(), u"/usr/bin/gedit"_s, u"/work/b.txt"_s,
                u"/work"_s);
    QCOMPARE(s.win->lResults->count(), 2);
    QCOMPARE(s.win->lResults->currentRow(), 1);
    QVERIFY(s.win->btnEdit->isEnabled());
    QCOMPARE(gEditorType, EditorUserDefined);
    QCOMPARE(gEditorPath, u"/usr/bin/gedit"_s);
    // Opening a file must not store any option.
    QVERIFY(s.scripted.writes.isEmpty());
}

QTEST_MAIN(tst_open)
#include "tst_open.moc"

// SPDX-License-Identifier: MIT
#include "common/codeCommon.h"
#include "core/BrowseForEditor.h"
#include "core/codeMain.h"
#include "platform/desktop/DesktopHost.h"
#include "platform/testing/ScriptedHost.h"
#include "tests/support/ModalWindow.h"
#include "ui/controls/Fonts.h"
#include "ui/controls/Twips.h"
#include "ui/main/frmMain.h"
#include "ui/options/frmEditor.h"
#include "ui/options/frmMethod.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace codeMain;

namespace {

// Gives a setting the form in which the scripted host logs a write: "Editor Type" with "2" becomes
// "Trawlix/Options/Editor Type=2".
QString written(const QString &key, const QString &value)
{
    return u"Trawlix/Options/"_s % key % u'=' % value;
}

// The id of the selected option button, -1 when none is selected.
int selectedOption(QRadioButton *const (&buttons)[3])
{
    // Goes through all three buttons instead of stopping at the first checked one, so that a
    // broken exclusive group shows up as -2 and not as a valid id.
    int selected = -1;
    for (int i = 0; i < 3; ++i) {
        if (buttons[i]->isChecked()) {
            if (selected != -1)
                return -2; // two at once: never right
            selected = i;
        }
    }
    return selected;
}

// A click on the option's indicator; Qt takes clicks on the indicator and caption only.
void clickOption(QRadioButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// The ways to leave a dialog without saving. The cancel tests use them as a data column, since
// each has to restore the same state.
enum class Close { Button, Escape, CloseBox };

void closeWith(QDialog &dialog, QPushButton *cancel, Close how)
{
    switch (how) {
    case Close::Button:
        QTest::mouseClick(cancel, Qt::LeftButton);
        break;
    case Close::Escape:
        // The key goes to the focused control, as it would for a user, and reaches the dialog only
        // if that control lets it through. Without a focused control it is sent to the dialog
        // directly.
        QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Escape);
        break;
    case Close::CloseBox:
        // close() delivers a close event, just as the close box in the title bar does.
        dialog.close();
        break;
    }
}

} // namespace

// Lets Close be stored in a QVariant, which QTest::addColumn and QFETCH rely on. It has to stand
// at global scope and before the first use as a column type.
Q_DECLARE_METATYPE(Close)

class tst_options : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void windows_data();
    void windows();
    void controls_data();
    void controls();
    void focusOrder_data();
    void focusOrder();
    void tabReachesTheSelectedOption_data();
    void tabReachesTheSelectedOption();
    void centredOnOwner();

    void editorAfterLoad_data();
    void editorAfterLoad();
    void methodAfterLoad_data();
    void methodAfterLoad();
    void optionClickChangesCodeAtOnce();

    void typedPathSavedFromDisabledBox();
    void editorCancelRestores_data();
    void editorCancelRestores();
    void methodCancelRestores_data();
    void methodCancelRestores();
    void okWithoutChangeWritesKeys_data();
    void okWithoutChangeWritesKeys();
    void outOfRangeCodeUntilPicked();
    void enterPressesOk();
    void binaryThenOk();

    void browseCancelledKeepsText();
    void browseChosenPutsPath();
    void browseFillsRecordEveryCall();

    void desktopOpenFileDialog();
    void desktopOpenFileDialogCancelled();

    void menuShowsFreshDialogsOverMainWindow();

private:
    // The guard is given a raw pointer to the host, so the host is created before the guard and
    // freed after it.
    std::unique_ptr<host::ScriptedHost> mHost;
    std::unique_ptr<host::InstallGuard> mGuard;
    // Plays the part of the main window: the tests pass it to the dialogs as their parent.
    std::unique_ptr<QWidget> mOwner;
};

void tst_options::initTestCase()
{
    registerFontSubstitutes();
}

// Runs before every data row, not just once per test, so an option or a logged write from one row
// cannot leak into the next.
void tst_options::init()
{
    resetState();
    mHost = std::make_unique<host::ScriptedHost>();
    mGuard = std::make_unique<host::InstallGuard>(mHost.get());
    mOwner = std::make_unique<QWidget>();
    mOwner->setObjectName(u"owner"_s);
    mOwner->resize(640, 480);
}

void tst_options::cleanup()
{
    // Takes things down in the reverse order of init(). The dialogs are locals of the test
    // functions and are already gone at this point.
    mOwner.reset();
    mGuard.reset();
    mHost.reset();
    // Resets the globals once more, so that values set by the last test do not outlive its host.
    resetState();
}

// The client sizes are in twips and are converted to pixels in the test.
void tst_options::windows_data()
{
    QTest::addColumn<bool>("editor");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("client");

    QTest::newRow("File Editor") << true << u"File Editor"_s << QSize(4680, 2235);
    QTest::newRow("Read Method") << false << u"Read Method"_s << QSize(2700, 1905);
}

void tst_options::windows()
{
    QFETCH(bool, editor);
    QFETCH(QString, caption);
    QFETCH(QSize, client);

    // The buttons are members of the concrete classes, so they are picked up before the dialog is
    // kept as a plain QDialog. The dialog is also a child of mOwner, but it is deleted first and
    // then leaves the list of children, so it is not deleted twice.
    std::unique_ptr<QDialog> dialog;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    if (editor) {
        auto *d = new frmEditor(mOwner.get());
        ok = d->btnOk;
        cancel = d->btnCancel;
        dialog.reset(d);
    } else {
        auto *d = new frmMethod(mOwner.get());
        ok = d->btnOk;
        cancel = d->btnCancel;
        dialog.reset(d);
    }

    QCOMPARE(dialog->windowTitle(), caption);
    QCOMPARE(dialog->parentWidget(), mOwner.get());
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->windowType(), Qt::Dialog);
    const Qt::WindowFlags flags = dialog->windowFlags();
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    const QSize pixels(twips(client.width()), twips(client.height()));
    // Equal minimum and maximum sizes are what keep the user from resizing the dialog.
    QCOMPARE(dialog->minimumSize(), pixels);
    QCOMPARE(dialog->maximumSize(), pixels);

    if (editor) {
        QCOMPARE(dialog->font().family(), u"Times New Roman"_s);
        QCOMPARE(dialog->font().pointSizeF(), 9.75);
        QVERIFY(!dialog->font().bold());
    } else {
        // Not the main window's face: the toolkit's default.
        mOwner->setFont(windowFont());
        // Built only after the owner has been given the main window's font, so a dialog that took
        // over its parent's font would be caught here.
        frmMethod again(mOwner.get());
        QCOMPARE(again.font().family(), QApplication::font().family());
        QCOMPARE(again.font().pointSizeF(), QApplication::font().pointSizeF());
    }
    for (QPushButton *button : { ok, cancel }) {
        QCOMPARE(button->font().family(), u"Times New Roman"_s);
        QCOMPARE(button->font().pointSizeF(), 9.75);
        QVERIFY(button->font().bold());
    }
    // The default button is the one Enter presses, which enterPressesOk relies on.
    QVERIFY(ok->isDefault());
    QVERIFY(!cancel->isDefault());
}

// The container "window" stands for the dialog itself, any other value is the object name of the
// group box. Positions are relative to that container.
void tst_options::controls_data()
{
    QTest::addColumn<bool>("editor");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("place"); // twips
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<bool>("enabled");

    const QString window = u"window"_s;
    QTest::newRow("frmEditor Frame1") << true << u"Frame1"_s << window << u"Select Editor"_s
                                      << QRect(60, 30, 4575, 1605) << QString() << true;
    QTest::newRow("frmEditor oEdit(0)")
        << true << u"oEdit(0)"_s << u"Frame1"_s << u"Default"_s << QRect(90, 270, 2325, 255)
        << u"Use the associated program for this filetype"_s << true;
    QTest::newRow("frmEditor oEdit(1)")
        << true << u"oEdit(1)"_s << u"Frame1"_s << u"User Defiend"_s << QRect(90, 570, 2235, 225)
        << u"Use the specified editor"_s << true;
    // The path box and btnBrowse are expected to be disabled here because the dialog is loaded
    // from the reset state. In editorAfterLoad they are enabled for code 1 only.
    QTest::newRow("frmEditor txtEdit")
        << true << u"txtEdit"_s << u"Frame1"_s << QString() << QRect(360, 840, 3645, 330)
        << u"Specified editor"_s << false;
    QTest::newRow("frmEditor btnBrowse")
        << true << u"btnBrowse"_s << u"Frame1"_s << u"\u2026"_s << QRect(4110, 840, 345, 315)
        << u"Browse for an editor"_s << false;
    QTest::newRow("frmEditor oEdit(2)")
        << true << u"oEdit(2)"_s << u"Frame1"_s << u"Ask"_s << QRect(90, 1260, 2235, 225)
        << u"Ask user what to do"_s << true;
    QTest::newRow("frmEditor btnOk") << true << u"btnOk"_s << window << u"&Ok"_s
                                     << QRect(2310, 1740, 1095, 405) << u"Save changes"_s << true;
    QTest::newRow("frmEditor btnCancel")
        << true << u"btnCancel"_s << window << u"&Cancel"_s << QRect(3510, 1740, 1095, 405)
        << u"Discard changes"_s << true;

    QTest::newRow("frmMethod Frame1") << false << u"Frame1"_s << window << u"Select Method"_s
                                      << QRect(60, 30, 2565, 1275) << QString() << true;
    QTest::newRow("frmMethod oMethod(0)")
        << false << u"oMethod(0)"_s << u"Frame1"_s << u"ASCII"_s << QRect(90, 270, 975, 255)
        << u"Read the file in ASCII. Binary files are skipped"_s << true;
    QTest::newRow("frmMethod oMethod(1)")
        << false << u"oMethod(1)"_s << u"Frame1"_s << u"Binary"_s << QRect(90, 615, 975, 225)
        << u"Read binary files in Binary. Other files are in ASCII"_s << true;
    QTest::newRow("frmMethod oMethod(2)")
        << false << u"oMethod(2)"_s << u"Frame1"_s << u"Ask"_s << QRect(90, 930, 975, 225)
        << u"Read files in ASCII. Ask user if a binary file is found"_s << true;
    QTest::newRow("frmMethod btnOk") << false << u"btnOk"_s << window << u"&Ok"_s
                                     << QRect(330, 1410, 1095, 405) << u"Save changes"_s << true;
    QTest::newRow("frmMethod btnCancel")
        << false << u"btnCancel"_s << window << u"&Cancel"_s << QRect(1530, 1410, 1095, 405)
        << u"Discard changes"_s << true;
}

void tst_options::controls()
{
    QFETCH(bool, editor);
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QString, caption);
    QFETCH(QRect, place);
    QFETCH(QString, toolTip);
    QFETCH(bool, enabled);

    std::unique_ptr<QDialog> dialog;
    if (editor)
        dialog = std::make_unique<frmEditor>(mOwner.get());
    else
        dialog = std::make_unique<frmMethod>(mOwner.get());

    // Collects all children with the name, so a duplicate object name fails too, not just a
    // missing control.
    const QList<QWidget *> found = dialog->findChildren<QWidget *>(name);
    QCOMPARE(found.size(), 1);
    QWidget *control = found.first();
    QWidget *expectedParent
        = container == u"window" ? dialog.get() : dialog->findChild<QWidget *>(container);
    // Checked before the geometry, because a child's geometry is relative to its parent: the right
    // numbers in the wrong container would be a wrong place.
    QCOMPARE(control->parentWidget(), expectedParent);
    QCOMPARE(control->geometry(), twipsRect(place.x(), place.y(), place.width(), place.height()));
    QCOMPARE(control->toolTip(), toolTip);
    QCOMPARE(control->isEnabled(), enabled);
    // Stays empty for a control that is neither a button nor a group box. That suits txtEdit,
    // whose caption column is empty.
    QString shown;
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        shown = button->text();
    else if (auto *box = qobject_cast<QGroupBox *>(control))
        shown = box->title();
    QCOMPARE(shown, caption);
    // The & only marks the shortcut letter and is not to be read out, so "&Ok" is expected as
    // "Ok". A control with no caption falls back to its tool tip: txtEdit becomes "Specified
    // editor".
    QString accessible = caption;
    accessible.remove(u'&');
    if (name == u"btnBrowse")
        accessible = toolTip; // an ellipsis says nothing to a screen reader
    QCOMPARE(control->accessibleName(), accessible.isEmpty() ? toolTip : accessible);

    if (name == u"btnBrowse")
        QVERIFY(control->font().bold());
}

// The lists give the order of the focus chain, not that of the layout. In frmMethod the options
// come in descending order, before the two buttons.
void tst_options::focusOrder_data()
{
    QTest::addColumn<bool>("editor");
    QTest::addColumn<QStringList>("order");

    QTest::newRow("frmEditor") << true
                               << QStringList { u"btnCancel"_s, u"btnOk"_s,   u"oEdit(0)"_s,
                                                u"oEdit(1)"_s,  u"txtEdit"_s, u"btnBrowse"_s,
                                                u"oEdit(2)"_s };
    QTest::newRow("frmMethod") << false
                               << QStringList { u"oMethod(2)"_s, u"oMethod(1)"_s, u"oMethod(0)"_s,
                                                u"btnOk"_s, u"btnCancel"_s };
}

void tst_options::focusOrder()
{
    QFETCH(bool, editor);
    QFETCH(QStringList, order);

    // Type 1 enables every control of the File Editor, so none is passed over.
    gEditorType = 1;
    std::unique_ptr<QDialog> dialog;
    if (editor)
        dialog = std::make_unique<frmEditor>(mOwner.get());
    else
        dialog = std::make_unique<frmMethod>(mOwner.get());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    // Focus starts at the first stop of the order.
    QCOMPARE(dialog->focusWidget()->objectName(), editor ? u"btnCancel"_s : u"oMethod(0)"_s);

    QWidget *first = dialog->findChild<QWidget *>(order.first());
    QStringList seen;
    QWidget *at = first;
    // The focus chain is a ring, so the walk ends when it is back at its first widget. The limit
    // on the size stops it one name past the expected count, which is enough to make the
    // comparison fail without looping on.
    do {
        // The chain also holds widgets that take no focus, such as the dialog itself. They are
        // passed over, as they are not stops for the user.
        if (at->focusPolicy() != Qt::NoFocus)
            seen.append(at->objectName());
        at = at->nextInFocusChain();
    } while (at != first && seen.size() <= order.size());
    QCOMPARE(seen, order);
}

void tst_options::tabReachesTheSelectedOption_data()
{
    QTest::addColumn<bool>("editor");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("stops"); // from the first, until it comes round again

    QTest::newRow("File Editor, Default")
        << true << 0 << QStringList { u"btnCancel"_s, u"btnOk"_s, u"oEdit(0)"_s };
    // Code 1 is the one case with five stops, because only then are the path box and btnBrowse
    // enabled and able to take focus.
    QTest::newRow("File Editor, User Defiend")
        << true << 1
        << QStringList { u"btnCancel"_s, u"btnOk"_s, u"oEdit(1)"_s, u"txtEdit"_s, u"btnBrowse"_s };
    QTest::newRow("File Editor, Ask")
        << true << 2 << QStringList { u"btnCancel"_s, u"btnOk"_s, u"oEdit(2)"_s };
    QTest::newRow("Read Method, Binary")
        << false << 1 << QStringList { u"oMethod(1)"_s, u"btnOk"_s, u"btnCancel"_s };
    QTest::newRow("Read Method, Ask")
        << false << 2 << QStringList { u"oMethod(2)"_s, u"btnOk"_s, u"btnCancel"_s };
}

// The option group is one stop, at its selected option: Tab reaches the option in force, and
// Space there keeps it.
void tst_options::tabReachesTheSelectedOption()
{
    QFETCH(bool, editor);
    QFETCH(int, code);
    QFETCH(QStringList, stops);

    // Both globals get the code, which saves a branch: the File Editor reads the first and Read
    // Method the second.
    gEditorType = std::int16_t(code);
    gReadMethod = std::int16_t(code);
    std::unique_ptr<QDialog> dialog;
    if (editor)
        dialog = std::make_unique<frmEditor>(mOwner.get());
    else
        dialog = std::make_unique<frmMethod>(mOwner.get());
    dialog->show();
    // Waits until the window is active and not merely exposed, as keyboard focus belongs to the
    // active window.
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));

    QStringList seen { dialog->focusWidget()->objectName() };
    // Two more presses than there are stops are allowed, so a Tab order that never returns to the
    // start ends in a failed comparison and not in an endless loop. With the three stops of "File
    // Editor, Default" the third Tab is back at btnCancel and leaves the loop.
    for (int i = 0; i < stops.size() + 2; ++i) {
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
        const QString now = dialog->focusWidget()->objectName();
        if (now == seen.first())
            break;
        seen.append(now);
    }
    QCOMPARE(seen, stops);

    const QString option = editor ? u"oEdit(%1)"_s.arg(code) : u"oMethod(%1)"_s.arg(code);
    auto *selected = dialog->findChild<QRadioButton *>(option);
    selected->setFocus();
    // Space clicks the focused option. As it is the selected one already, the code has to stay the
    // same.
    QTest::keyClick(selected, Qt::Key_Space);
    QCOMPARE(editor ? int(gEditorType) : int(gReadMethod), code);
    dialog->close();
}

void tst_options::centredOnOwner()
{
    mOwner->setGeometry(100, 80, 800, 600);
    mOwner->show();
    QVERIFY(QTest::qWaitForWindowExposed(mOwner.get()));
    frmMethod dialog(mOwner.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint offset = dialog.frameGeometry().center() - mOwner->frameGeometry().center();
    // Allows a few pixels of rounding, horizontal and vertical added together: an offset of 2,2
    // passes, while 3,2 does not.
    QVERIFY2(offset.manhattanLength() <= 4,
             qPrintable(u"off centre by %1,%2"_s.arg(offset.x()).arg(offset.y())));
}

void tst_options::editorAfterLoad_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("boxEnabled");

    QTest::newRow("0 Default") << 0 << 0 << false;
    QTest::newRow("1 User Defiend") << 1 << 1 << true;
    QTest::newRow("2 Ask") << 2 << 2 << false;
    // A code outside 0 to 2 selects no option and leaves the path box disabled. It is not mapped
    // to a default.
    QTest::newRow("7 out of range") << 7 << -1 << false;
    QTest::newRow("-1 out of range") << -1 << -1 << false;
}

void tst_options::editorAfterLoad()
{
    QFETCH(int, code);
    QFETCH(int, selected);
    QFETCH(bool, boxEnabled);

    gEditorType = std::int16_t(code);
    gEditorPath = u"/usr/local/bin/my editor"_s;
    frmEditor dialog(mOwner.get());

    QCOMPARE(selectedOption(dialog.oEdit), selected);
    QCOMPARE(dialog.txtEdit->isEnabled(), boxEnabled);
    QCOMPARE(dialog.btnBrowse->isEnabled(), boxEnabled);
    QCOMPARE(dialog.txtEdit->text(), u"/usr/local/bin/my editor"_s);
    // Selecting the option at load must not count as a choice by the user: the code stays as it
    // was, even 7 or -1, and nothing is written.
    QCOMPARE(gEditorType, std::int16_t(code));
    QVERIFY(mHost->writes.isEmpty());
}

void tst_options::methodAfterLoad_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("selected");

    QTest::newRow("0 ASCII") << 0 << 0;
    QTest::newRow("1 Binary") << 1 << 1;
    QTest::newRow("2 Ask") << 2 << 2;
    QTest::newRow("3 out of range") << 3 << -1;
    QTest::newRow("-32768 out of range") << -32768 << -1;
}

void tst_options::methodAfterLoad()
{
    QFETCH(int, code);
    QFETCH(int, selected);

    gReadMethod = std::int16_t(code);
    frmMethod dialog(mOwner.get());

    QCOMPARE(selectedOption(dialog.oMethod), selected);
    // As in the File Editor, an unknown code survives loading, so just looking at the dialog does
    // not alter the setting.
    QCOMPARE(gReadMethod, std::int16_t(code));
    QVERIFY(mHost->writes.isEmpty());
}

// A click on an option changes the global at once, before OK, but writes no setting. This is why
// Cancel has to put the old code back.
void tst_options::optionClickChangesCodeAtOnce()
{
    frmEditor editor(mOwner.get());
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    clickOption(editor.oEdit[2]);
    QCOMPARE(gEditorType, std::int16_t(2));
    clickOption(editor.oEdit[1]);
    QCOMPARE(gEditorType, std::int16_t(1));
    QVERIFY(editor.txtEdit->isEnabled());
    QVERIFY(editor.btnBrowse->isEnabled());
    // Picking another option has to disable the path box and btnBrowse again, not just enable them
    // for option 1.
    clickOption(editor.oEdit[0]);
    QCOMPARE(gEditorType, std::int16_t(0));
    QVERIFY(!editor.txtEdit->isEnabled());
    QVERIFY(!editor.btnBrowse->isEnabled());
    editor.btnCancel->click();

    frmMethod method(mOwner.get());
    method.show();
    QVERIFY(QTest::qWaitForWindowExposed(&method));
    clickOption(method.oMethod[2]);
    QCOMPARE(gReadMethod, std::int16_t(2));
    // Arrow keys move the selection inside the group, and that is a click too.
    QTest::keyClick(method.oMethod[2], Qt::Key_Up);
    // One step up from oMethod(2) selects oMethod(1), so the code goes from 2 to 1.
    QCOMPARE(gReadMethod, std::int16_t(1));
    QVERIFY(mHost->writes.isEmpty());
    method.btnCancel->click();
}

void tst_options::typedPathSavedFromDisabledBox()
{
    gEditorType = 0;
    gEditorPath = u"C:\\Windows\\Notepad.exe"_s;
    frmEditor dialog(mOwner.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    clickOption(dialog.oEdit[1]);
    QVERIFY(dialog.txtEdit->isEnabled());
    // With the old path selected, the first typed character replaces it. Otherwise the new text
    // would be added to it.
    dialog.txtEdit->selectAll();
    QTest::keyClicks(dialog.txtEdit, u"/usr/bin/mousepad"_s);
    clickOption(dialog.oEdit[2]);
    QVERIFY(!dialog.txtEdit->isEnabled());
    QCOMPARE(gEditorPath, u"C:\\Windows\\Notepad.exe"_s); // only OK takes the text
    QTest::mouseClick(dialog.btnOk, Qt::LeftButton);

    // The path is saved although its box is disabled by now, since OK takes the text whatever the
    // option is. The path is written before the type, and the list comparison depends on that
    // order.
    QCOMPARE(mHost->writes,
             QStringList({ written(u"FileEditor"_s, u"/usr/bin/mousepad"_s),
                           written(u"Editor Type"_s, u"2"_s) }));
    QCOMPARE(gEditorPath, u"/usr/bin/mousepad"_s);
    QCOMPARE(gEditorType, std::int16_t(2));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
}

void tst_options::editorCancelRestores_data()
{
    QTest::addColumn<Close>("how");
    QTest::addColumn<bool>("browse");

    QTest::newRow("Cancel, typed path") << Close::Button << false;
    QTest::newRow("Escape, typed path") << Close::Escape << false;
    QTest::newRow("close box, typed path") << Close::CloseBox << false;
    QTest::newRow("Cancel, browsed path") << Close::Button << true;
    QTest::newRow("Escape, browsed path") << Close::Escape << true;
}

void tst_options::editorCancelRestores()
{
    QFETCH(Close, how);
    QFETCH(bool, browse);

    gEditorType = 1;
    gEditorPath = u"/usr/bin/vi"_s;
    // This is the file the scripted host returns as the user's choice when btnBrowse is pressed.
    mHost->chosenFile = u"/opt/other/editor"_s;
    frmEditor dialog(mOwner.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    if (browse) {
        QTest::mouseClick(dialog.btnBrowse, Qt::LeftButton);
        QCOMPARE(dialog.txtEdit->text(), u"/opt/other/editor"_s);
    } else {
        dialog.txtEdit->clear();
        QTest::keyClicks(dialog.txtEdit, u"/usr/bin/nano"_s);
    }
    // Changes the type on top of the path, so that both have to come back. The type is the harder
    // half, since its global already holds 2 when the dialog is cancelled.
    clickOption(dialog.oEdit[2]);
    QCOMPARE(gEditorType, std::int16_t(2));
    closeWith(dialog, dialog.btnCancel, how);

    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(gEditorType, std::int16_t(1));
    QCOMPARE(gEditorPath, u"/usr/bin/vi"_s);
    QVERIFY(mHost->writes.isEmpty());

    // The next showing starts from the stored state, not from what was dropped.
    frmEditor again(mOwner.get());
    // A new dialog takes its text and option from the globals. The dropped path would show up here
    // if Cancel had let it through.
    QCOMPARE(again.txtEdit->text(), u"/usr/bin/vi"_s);
    QCOMPARE(selectedOption(again.oEdit), 1);
}

void tst_options::methodCancelRestores_data()
{
    QTest::addColumn<Close>("how");
    QTest::addColumn<int>("before");

    QTest::newRow("Cancel") << Close::Button << 2;
    QTest::newRow("Escape") << Close::Escape << 0;
    QTest::newRow("close box") << Close::CloseBox << 2;
    // Cancel has to bring back exactly the code found at load. A 9 returns as 9 and is not
    // corrected to a valid option.
    QTest::newRow("Cancel, out of range") << Close::Button << 9;
}

void tst_options::methodCancelRestores()
{
    QFETCH(Close, how);
    QFETCH(int, before);

    gReadMethod = std::int16_t(before);
    frmMethod dialog(mOwner.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // None of the rows starts with 1, so this click really changes the global each time and the
    // restore has something to undo.
    clickOption(dialog.oMethod[1]);
    QCOMPARE(gReadMethod, std::int16_t(1));
    closeWith(dialog, dialog.btnCancel, how);

    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(gReadMethod, std::int16_t(before));
    QVERIFY(mHost->writes.isEmpty());
}

// OK writes its keys even if nothing was changed, and writes the code as it stands. For 7 the log
// ends with "Trawlix/Options/Editor Type=7".
void tst_options::okWithoutChangeWritesKeys_data()
{
    QTest::addColumn<bool>("editor");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("writes");

    const QString path = u"C:\\Windows\\Notepad.exe"_s;
    for (int code : { 0, 1, 2, 7, -5 })
        QTest::addRow("frmEditor %d", code)
            << true << code << path
            << QStringList { written(u"FileEditor"_s, path),
                             written(u"Editor Type"_s, QString::number(code)) };
    // An empty path is still written, as a key with nothing after the equals sign. It is not
    // skipped.
    QTest::newRow("frmEditor empty path")
        << true << 1 << QString()
        << QStringList { written(u"FileEditor"_s, QString()), written(u"Editor Type"_s, u"1"_s) };
    for (int code : { 0, 1, 2, 32767 })
        QTest::addRow("frmMethod %d", code)
            << false << code << QString()
            << QStringList { written(u"Read Method"_s, QString::number(code)) };
}

void tst_options::okWithoutChangeWritesKeys()
{
    QFETCH(bool, editor);
    QFETCH(int, code);
    QFETCH(QString, path);
    QFETCH(QStringList, writes);

    gEditorPath = path;
    if (editor) {
        gEditorType = std::int16_t(code);
        frmEditor dialog(mOwner.get());
        // click() works on a dialog that has not been shown, so no window is needed for this test.
        dialog.btnOk->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(gEditorType, std::int16_t(code));
        QCOMPARE(gEditorPath, path);
    } else {
        gReadMethod = std::int16_t(code);
        frmMethod dialog(mOwner.get());
        dialog.btnOk->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(gReadMethod, std::int16_t(code));
    }
    // Compares the whole log, so an extra key, a missing one or a different order fails as well.
    QCOMPARE(mHost->writes, writes);
}

void tst_options::outOfRangeCodeUntilPicked()
{
    gEditorType = 5;
    frmEditor editor(mOwner.get());
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QCOMPARE(selectedOption(editor.oEdit), -1);
    clickOption(editor.oEdit[0]);
    QCOMPARE(selectedOption(editor.oEdit), 0);
    QCOMPARE(gEditorType, std::int16_t(0));
    // Once picked, the group is exclusive again.
    clickOption(editor.oEdit[2]);
    // If the earlier option had stayed checked, selectedOption() would return -2 here and not 2.
    QCOMPARE(selectedOption(editor.oEdit), 2);
    editor.btnOk->click();
    // The type is the last of the two writes, after the path.
    QCOMPARE(mHost->writes.last(), written(u"Editor Type"_s, u"2"_s));

    // Empties the log, so that the final check sees only what the second dialog wrote.
    mHost->writes.clear();
    gReadMethod = -1;
    frmMethod method(mOwner.get());
    method.show();
    QVERIFY(QTest::qWaitForWindowExposed(&method));
    QCOMPARE(selectedOption(method.oMethod), -1);
    clickOption(method.oMethod[1]);
    QCOMPARE(gReadMethod, std::int16_t(1));
    method.btnCancel->click();
    // Cancel returns to -1, although a valid option was picked in between.
    QCOMPARE(gReadMethod, std::int16_t(-1));
    QVERIFY(mHost->writes.isEmpty());
}

void tst_options::enterPressesOk()
{
    gEditorType = 1;
    gEditorPath = u"/usr/bin/vi"_s;
    frmEditor editor(mOwner.get());
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.txtEdit->setFocus();
    editor.txtEdit->clear();
    QTest::keyClicks(editor.txtEdit, u"/usr/bin/ed"_s);
    // The line edit leaves Return to the dialog, which then presses its default button. The typed
    // text has to be saved without the focus leaving the box first.
    QTest::keyClick(editor.txtEdit, Qt::Key_Return);
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    QCOMPARE(mHost->writes,
             QStringList({ written(u"FileEditor"_s, u"/usr/bin/ed"_s),
                           written(u"Editor Type"_s, u"1"_s) }));

    mHost->writes.clear();
    gReadMethod = 2;
    frmMethod method(mOwner.get());
    method.show();
    QVERIFY(QTest::qWaitForWindowExposed(&method));
    // The selected option has the focus from the start, so Enter confirms the dialog without any
    // other step.
    QCOMPARE(method.focusWidget(), method.oMethod[2]);
    // Key_Enter is the key on the numeric keypad, while Key_Return above is the main one. Both
    // have to press OK.
    QTest::keyClick(method.oMethod[2], Qt::Key_Enter);
    QCOMPARE(method.result(), int(QDialog::Accepted));
    QCOMPARE(mHost->writes, QStringList { written(u"Read Method"_s, u"2"_s) });
}

void tst_options::binaryThenOk()
{
    gReadMethod = 0;
    frmMethod dialog(mOwner.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    clickOption(dialog.oMethod[1]);
    QTest::mouseClick(dialog.btnOk, Qt::LeftButton);

    QCOMPARE(mHost->writes, QStringList { written(u"Read Method"_s, u"1"_s) });
    // The text check reads the global for each binary file it meets.
    QCOMPARE(gReadMethod, std::int16_t(ReadBinary));
    QVERIFY(!dialog.isVisible());
}

void tst_options::browseCancelledKeepsText()
{
    gEditorType = 1;
    gEditorPath = u"/usr/bin/vi"_s;
    frmEditor dialog(mOwner.get());
    // This text differs from gEditorPath on purpose: if cancelling the browse reloaded the stored
    // path, the box would show /usr/bin/vi.
    dialog.txtEdit->setText(u"typed, not saved"_s);
    // An empty chosenFile makes the scripted file dialog act as if the user had cancelled it.
    mHost->chosenFile.reset();
    QTest::mouseClick(dialog.btnBrowse, Qt::LeftButton);

    QCOMPARE(mHost->openFileCalls.size(), 1);
    QCOMPARE(dialog.txtEdit->text(), u"typed, not saved"_s);
    QCOMPARE(gEditorPath, u"/usr/bin/vi"_s);
    QVERIFY(mHost->writes.isEmpty());
    dialog.btnCancel->click();
}

void tst_options::browseChosenPutsPath()
{
    gEditorType = 1;
    gEditorPath = u"/usr/bin/vi"_s;
    frmEditor dialog(mOwner.get());
    const QString chosen = u"/home/user/My Programs/edit it"_s;
    mHost->chosenFile = chosen;
    QTest::mouseClick(dialog.btnBrowse, Qt::LeftButton);

    QCOMPARE(dialog.txtEdit->text(), chosen);
    // The record came back whole: the path, a NUL, the rest of the buffer.
    QCOMPARE(gOfn.lpstrFile.size(), 1025);
    // The chosen path has 30 characters, so the first 31 are the path and its NUL, and the other
    // 994 are what is left of the buffer.
    QCOMPARE(gOfn.lpstrFile.left(chosen.size() + 1), chosen % QChar(0));
    // Browsing fills only the text box. The global and the setting follow when OK is pressed.
    QCOMPARE(gEditorPath, u"/usr/bin/vi"_s);
    QVERIFY(mHost->writes.isEmpty());

    dialog.btnOk->click();
    QCOMPARE(gEditorPath, chosen);
    QCOMPARE(mHost->writes.first(), written(u"FileEditor"_s, chosen));
}

void tst_options::browseFillsRecordEveryCall()
{
    mOwner->show();
    gEditorType = 1;
    frmEditor dialog(mOwner.get());
    mHost->chosenFile = u"/bin/ed"_s;
    dialog.btnBrowse->click();
    // The second call is cancelled, so the box has to keep the path from the first.
    mHost->chosenFile.reset();
    // gOfn is a global that outlives the call. If its fields were filled in only once, the second
    // record would carry this title and filter index.
    gOfn.lpstrTitle = u"spoilt between calls"_s;
    gOfn.nFilterIndex = 2;
    dialog.btnBrowse->click();
    QCOMPARE(dialog.txtEdit->text(), u"/bin/ed"_s);

    QCOMPARE(mHost->openFileCalls.size(), 2);
    const QChar nul(0);
    for (const host::OpenFileName &record : std::as_const(mHost->openFileCalls)) {
        QCOMPARE(record.hwndOwner, mOwner.get()); // the main window, not the dialog
        // A Win32 filter is a list of name and pattern pairs, each part ended by a NUL, with one
        // more NUL to close the list.
        QCOMPARE(record.lpstrFilter,
                 u"Program Files"_s % nul % u"*.com;*.exe;*.bat"_s % nul % u"All Files"_s % nul
                     % u"*.*"_s % nul % nul);
        QCOMPARE(record.nFilterIndex, 1);
        // The leading NUL means that no file name is suggested. Together with the 1024 blanks it
        // makes the 1025 characters given in nMaxFile.
        QCOMPARE(record.lpstrFile, nul % QString(1024, u' '));
        QCOMPARE(record.nMaxFile, 1025);
        QCOMPARE(record.lpstrInitialDir, QString(nul));
        QCOMPARE(record.lpstrTitle, u"Select File Editor"_s);
        QCOMPARE(record.Flags, 0x281004u);
    }
    dialog.btnCancel->click();
}

void tst_options::desktopOpenFileDialog()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Creates a file with exactly the given permissions. A failed QVERIFY in here leaves only the
    // lambda, though the test is still marked as failed.
    const auto make = [&dir](const QString &name, bool executable) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            permissions |= QFile::ExeOwner;
        QVERIFY(file.setPermissions(permissions));
    };
    // Each entry stands for one rule of the program filter: edit.exe matches by its extension,
    // SETUP.BAT matches in spite of its upper case, notes.txt must be hidden, and runme is shown
    // for its executable bit alone. The directory bin has to stay visible so that the user can go
    // into it.
    make(u"edit.exe"_s, false);
    make(u"SETUP.BAT"_s, false);
    make(u"notes.txt"_s, false);
    make(u"runme"_s, true);
    QVERIFY(QDir(dir.path()).mkdir(u"bin"_s));

    host::DesktopHost desktop;
    // Declared after the desktop host, so it is destroyed first and the host is still alive at
    // that moment.
    host::InstallGuard guard(&desktop);
    mOwner->show();

    // The callback only collects values, and they are compared once the dialog is closed. A
    // failing check inside it would return early and leave the modal dialog open, so the call
    // waiting for it would not return.
    QString title;
    QWidget *owner = nullptr;
    QStringList filters;
    QStringList filtersShown;
    QString firstFilter;
    // The mode, readOnlyBox and runmeEnabled start with values the checks reject, so the test
    // cannot pass if the callback never gets to the file dialog.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    bool readOnlyBox = true;
    QSet<QString> programs;
    QSet<QString> everything;
    bool runmeEnabled = false;

    // Has to be set up before BrowseForEditor, because that call does not return while the dialog
    // is open.
    whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        // Another modal window is closed, so that the blocked call can return and the checks can
        // fail.
        if (!dialog) {
            modal->close();
            return;
        }
        title = dialog->windowTitle();
        owner = dialog->parentWidget();
        filters = dialog->nameFilters();
        firstFilter = dialog->selectedNameFilter();
        mode = dialog->fileMode();
        readOnlyBox = !dialog->findChildren<QCheckBox *>().isEmpty();

        dialog->setDirectory(dir.path());
        QAbstractProxyModel *proxy = dialog->proxyModel();
        // The names are read through the proxy, which does the filtering, while paths are looked
        // up in the file system model beneath it. If either is missing, files is null and shown()
        // returns an empty set.
        auto *files = proxy ? qobject_cast<QFileSystemModel *>(proxy->sourceModel()) : nullptr;
        const auto shown = [&]() {
            QSet<QString> names;
            if (!files)
                return names;
            // The directory's index belongs to the source model and has to be mapped, since the
            // proxy accepts only its own indexes.
            const QModelIndex root = proxy->mapFromSource(files->index(dir.path()));
            for (int row = 0; row < proxy->rowCount(root); ++row)
                names.insert(proxy->index(row, 0, root).data().toString());
            return names;
        };
        // The file model lists a directory in the background.
        const QSet<QString> wantPrograms { u"bin"_s, u"edit.exe"_s, u"SETUP.BAT"_s, u"runme"_s };
        // Polls for at most 250 times 20 ms, about five seconds, and stops early once the listing
        // is right. If time runs out, the last listing is kept and fails the comparison later.
        for (int i = 0; i < 250 && shown() != wantPrograms; ++i)
            QTest::qWait(20);
        programs = shown();
        if (files) {
            const QModelIndex runme = proxy->mapFromSource(files->index(dir.filePath(u"runme"_s)));
            runmeEnabled = proxy->flags(runme).testFlag(Qt::ItemIsEnabled);
        }

        // The user picks "All Files" from the list of filters.
        if (auto *combo = dialog->findChild<QComboBox *>(u"fileTypeCombo"_s)) {
            for (int i = 0; i < combo->count(); ++i)
                filtersShown.append(combo->itemText(i));
            // Works the list by keyboard as a user would: one step down leads from the first
            // filter to the second, "All Files".
            combo->setFocus();
            QTest::keyClick(combo, Qt::Key_Down);
        }
        // The directory holds five entries, so the wait is over when notes.txt has joined the
        // other four.
        for (int i = 0; i < 250 && shown().size() < 5; ++i)
            QTest::qWait(20);
        everything = shown();

        dialog->selectFile(dir.filePath(u"runme"_s));
        // accept() is protected in QFileDialog but public in QDialog, hence the cast. It is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept();
    });

    const bool chosen = codeCommon::BrowseForEditor(gOfn, mOwner.get());

    QCOMPARE(title, u"Select File Editor"_s);
    QCOMPARE(owner, mOwner.get());
    // The NUL-separated list has become Qt's notation, with the patterns in brackets and *.*
    // turned into *, which also matches names without a dot.
    QCOMPARE(filters, QStringList({ u"Program Files (*.com *.exe *.bat)"_s, u"All Files (*)"_s }));
    QCOMPARE(firstFilter, u"Program Files"_s);
    // Named as the program names them; the patterns are the dialog's business.
    QCOMPARE(filtersShown, QStringList({ u"Program Files"_s, u"All Files"_s }));
    QCOMPARE(mode, QFileDialog::ExistingFile);
    QVERIFY(!readOnlyBox);
    QCOMPARE(programs, QSet<QString>({ u"bin"_s, u"edit.exe"_s, u"SETUP.BAT"_s, u"runme"_s }));
    QVERIFY(runmeEnabled);
    QCOMPARE(
        everything,
        QSet<QString>({ u"bin"_s, u"edit.exe"_s, u"SETUP.BAT"_s, u"runme"_s, u"notes.txt"_s }));

    QVERIFY(chosen);
    const QString path = dir.filePath(u"runme"_s);
    // The path ends at the first NUL. The rest of the buffer is still there, as the unchanged size
    // below shows.
    QCOMPARE(codeCommon::TrimAtNull(gOfn.lpstrFile), path);
    QCOMPARE(gOfn.lpstrFile.size(), 1025);
}

void tst_options::desktopOpenFileDialogCancelled()
{
    host::DesktopHost desktop;
    host::InstallGuard guard(&desktop);
    gEditorType = 1;
    gEditorPath = u"/usr/bin/vi"_s;
    frmEditor dialog(mOwner.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    bool sawFileDialog = false;
    whenModal([&](QWidget *modal) {
        sawFileDialog = qobject_cast<QFileDialog *>(modal) != nullptr;
        // Escape is the normal way out. The close() after it is a fallback, so that a dialog that
        // ignores the key cannot block the test.
        QTest::keyClick(modal, Qt::Key_Escape);
        if (modal->isVisible())
            modal->close();
    });
    QTest::mouseClick(dialog.btnBrowse, Qt::LeftButton);

    QVERIFY(sawFileDialog);
    QCOMPARE(dialog.txtEdit->text(), u"/usr/bin/vi"_s);
    // The Escape that closed the file dialog must not close the File Editor as well.
    QVERIFY(dialog.isVisible());
    dialog.btnCancel->click();
}

void tst_options::menuShowsFreshDialogsOverMainWindow()
{
    // The settings have to be in place before frmMain is built, since the window loads its options
    // from them.
    mHost->settings.insert(u"Trawlix/Options/Editor Type"_s, u"1"_s);
    mHost->settings.insert(u"Trawlix/Options/FileEditor"_s, u"/usr/bin/vi"_s);
    mHost->settings.insert(u"Trawlix/Options/Read Method"_s, u"2"_s);
    mHost->chosenFile = u"/usr/bin/nano"_s;
    frmMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QString firstShowing;
    QString secondShowing;
    bool ownedByMain = false;
    // Browsed, then cancelled: the next showing starts again from the globals.
    whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<frmEditor *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        ownedByMain = dialog->parentWidget() == &window;
        dialog->btnBrowse->click();
        firstShowing = dialog->txtEdit->text();
        dialog->btnCancel->click();
    });
    // Index 0 opens the File Editor and index 1 Read Method. The call returns only when the dialog
    // is closed, so its callback has to be registered beforehand.
    window.mnuOptions_Click(0);
    whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<frmEditor *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        secondShowing = dialog->txtEdit->text();
        // OK without a change saves what the second showing loaded, so the browsed nano path would
        // appear in the log if it had survived the Cancel.
        dialog->btnOk->click();
    });
    window.mnuOptions_Click(0);

    QVERIFY(ownedByMain);
    QCOMPARE(firstShowing, u"/usr/bin/nano"_s);
    QCOMPARE(secondShowing, u"/usr/bin/vi"_s);
    // Only the first showing pressed btnBrowse.
    QCOMPARE(mHost->openFileCalls.size(), 1);
    QCOMPARE(mHost->openFileCalls.first().hwndOwner, &window);

    bool methodOwnedByMain = false;
    int selectedAtLoad = -1;
    whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<frmMethod *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        methodOwnedByMain = dialog->parentWidget() == &window;
        // Read before the click on option 1, to show that the dialog started from the stored value
        // 2.
        selectedAtLoad = selectedOption(dialog->oMethod);
        clickOption(dialog->oMethod[1]);
        dialog->btnOk->click();
    });
    window.mnuOptions_Click(1);

    QVERIFY(methodOwnedByMain);
    QCOMPARE(selectedAtLoad, 2);
    QCOMPARE(gReadMethod, std::int16_t(ReadBinary));
    // The cancelled first showing adds nothing. The second adds the path and then the type, and
    // Read Method adds its single key, which makes three writes in this order.
    QCOMPARE(mHost->writes,
             QStringList({ written(u"FileEditor"_s, u"/usr/bin/vi"_s),
                           written(u"Editor Type"_s, u"1"_s), written(u"Read Method"_s, u"1"_s) }));
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_options)
#include "tst_options.moc"

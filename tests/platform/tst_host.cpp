// SPDX-License-Identifier: MIT
#include "platform/FileAccess.h"
#include "platform/desktop/DesktopHost.h"
#include "platform/testing/ScriptedHost.h"
#include "tests/support/ModalWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Acts on the next modal message box.
void whenBox(std::function<void(QMessageBox *)> act)
{
    // The cast gives null for a modal window of another kind, and the actions passed in this file
    // use the box unchecked. Call this before the call that shows the box, as that call returns
    // only once the box is answered.
    whenModal([act](QWidget *modal) { act(qobject_cast<QMessageBox *>(modal)); });
}

} // namespace

// Tests of the host layer: the desktop's real message boxes, settings and event pump, the scripted
// host that stands in for them, file access and read buffers. The slots share mDesktop and the
// settings folder, so a value saved by one slot can be read by a later one.
class tst_host : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void desktopBox_data();
    void desktopBox();
    void desktopBoxLooks();
    void desktopBoxWithACheckBox_data();
    void desktopBoxWithACheckBox();
    void desktopSettings();
    void desktopSettingsThatCannotBeWritten_data();
    void desktopSettingsThatCannotBeWritten();
    void scriptedBoxes();
    void fileAccess();
    void readBuffersGoneAreMadeAgainWhole();
    void desktopPumpTellsWhetherTheUserActed_data();
    void desktopPumpTellsWhetherTheUserActed();

private:
    // Removed with the test object. It is declared before mDesktop, so it outlives it.
    QTemporaryDir mSettingsDir;
    host::DesktopHost mDesktop;
};

// Qt Test runs this before the other slots. Both formats are pointed at the temporary folder, so
// that the tests neither read nor change the settings of whoever runs them.
void tst_host::initTestCase()
{
    // A failure here keeps Qt Test from running the other slots, so none of them goes on with the
    // usual settings path.
    QVERIFY(mSettingsDir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, mSettingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, mSettingsDir.path());
}

void tst_host::desktopBox_data()
{
    // The plain numbers are icon and buttons in one: 35 is a question and 51 a warning, both with
    // Yes, No and Cancel; 16 is an error with OK alone. desktopBoxLooks checks their icons.
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("press"); // "button", "Esc" or "close"
    // Read only when press is "button"; the rows that use a key or close the box give 0.
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("answer");

    QTest::newRow("yes") << 51 << u"button"_s << int(QMessageBox::Yes) << int(host::IDYES);
    QTest::newRow("no") << 51 << u"button"_s << int(QMessageBox::No) << int(host::IDNO);
    QTest::newRow("cancel") << 35 << u"button"_s << int(QMessageBox::Cancel) << int(host::IDCANCEL);
    // Leaving a box without choosing gives the mildest answer it has: Cancel where there are three
    // buttons, OK where it stands alone, and No where there is just Yes or No.
    QTest::newRow("Esc on a question") << 35 << u"Esc"_s << 0 << int(host::IDCANCEL);
    QTest::newRow("closed question") << 51 << u"close"_s << 0 << int(host::IDCANCEL);
    QTest::newRow("ok") << 16 << u"button"_s << int(QMessageBox::Ok) << int(host::IDOK);
    QTest::newRow("Esc on an error") << 16 << u"Esc"_s << 0 << int(host::IDOK);
    const int yesNo = host::MB_ICONQUESTION | host::MB_YESNO;
    QTest::newRow("yes of two") << yesNo << u"button"_s << int(QMessageBox::Yes)
                                << int(host::IDYES);
    QTest::newRow("no of two") << yesNo << u"button"_s << int(QMessageBox::No) << int(host::IDNO);
    QTest::newRow("Esc on yes or no") << yesNo << u"Esc"_s << 0 << int(host::IDNO);
    QTest::newRow("yes or no closed") << yesNo << u"close"_s << 0 << int(host::IDNO);
    // Enter takes the default button, which is Yes unless MB_DEFBUTTON2 moves it to the second.
    // That holds with two buttons and with three, so both of the next rows answer No.
    QTest::newRow("Enter on yes or no") << yesNo << u"Enter"_s << 0 << int(host::IDYES);
    QTest::newRow("Enter on yes or no, the second by default")
        << (yesNo | host::MB_DEFBUTTON2) << u"Enter"_s << 0 << int(host::IDNO);
    QTest::newRow("Enter on a question, the second by default")
        << (35 | host::MB_DEFBUTTON2) << u"Enter"_s << 0 << int(host::IDNO);
}

void tst_host::desktopBox()
{
    QFETCH(int, flags);
    QFETCH(QString, press);
    QFETCH(int, button);
    QFETCH(int, answer);

    // Set up first, because messageBox below does not return until this action has closed the box
    // from within.
    whenBox([press, button](QMessageBox *box) {
        if (press == u"Esc") {
            QTest::keyClick(box, Qt::Key_Escape);
        } else if (press == u"Enter") {
            QTest::keyClick(box, Qt::Key_Return);
        } else if (press == u"close") {
            box->close();
        } else {
            // button() returns null for a button the box does not have, so a row must name one
            // that its flags put there.
            box->button(QMessageBox::StandardButton(button))->click();
        }
    });
    QCOMPARE(mDesktop.messageBox(u"Line one\nline two"_s, flags, QString()), answer);
}

void tst_host::desktopBoxWithACheckBox_data()
{
    QTest::addColumn<bool>("tick");
    QTest::newRow("left unticked") << false;
    QTest::newRow("ticked") << true;
}

void tst_host::desktopBoxWithACheckBox()
{
    QFETCH(bool, tick);
    QString shown;
    bool uncheckedAtFirst = false;
    // Holding the locals by reference works because the action runs while messageBoxWithCheck is
    // still waiting, before any of them goes out of scope.
    whenBox([&](QMessageBox *box) {
        QCheckBox *check = box->checkBox();
        QVERIFY(check);
        shown = check->text();
        // Read before the click below, which would hide a box that came up already ticked.
        uncheckedAtFirst = !check->isChecked();
        if (tick)
            QTest::mouseClick(check, Qt::LeftButton);
        box->button(QMessageBox::Ok)->click();
    });
    // Goes in with its text alone and comes back with the user's tick in checked, which is
    // compared once the box has closed.
    host::BoxCheck check { u"Do not show these again"_s };
    QCOMPARE(mDesktop.messageBoxWithCheck(u"text"_s, host::MB_ICONERROR | host::MB_OK, u"Error"_s,
                                          check),
             int(host::IDOK));
    QCOMPARE(shown, u"Do not show these again"_s);
    QVERIFY(uncheckedAtFirst);
    QCOMPARE(check.checked, tick);
}

void tst_host::desktopBoxLooks()
{
    struct Seen
    {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = 0;
    };
    // Shows one box, notes its looks while it is up and leaves it with Esc. The answer is dropped,
    // since desktopBox covers answers.
    const auto look = [this](int flags, const QString &title) {
        Seen seen;
        whenBox([&seen](QMessageBox *box) {
            seen = { box->windowTitle(), box->text(), box->icon(), int(box->buttons().size()) };
            QTest::keyClick(box, Qt::Key_Escape);
        });
        mDesktop.messageBox(u"a\n\nb"_s, flags, title);
        return seen;
    };

    const Seen question = look(35, QString());
    // A box given no title bears the program's name; a title that is given, as "Error" below, is
    // kept.
    QCOMPARE(question.title, u"Trawlix"_s);
    QCOMPARE(question.text, u"a\n\nb"_s);
    QCOMPARE(question.icon, QMessageBox::Question);
    QCOMPARE(question.buttons, 3);

    const Seen warning = look(51, QString());
    QCOMPARE(warning.icon, QMessageBox::Warning);

    const Seen error = look(16, u"Error"_s);
    QCOMPARE(error.title, u"Error"_s);
    QCOMPARE(error.icon, QMessageBox::Critical);
    QCOMPARE(error.buttons, 1);

    const Seen yesOrNo = look(host::MB_ICONQUESTION | host::MB_YESNO, QString());
    QCOMPARE(yesOrNo.icon, QMessageBox::Question);
    QCOMPARE(yesOrNo.buttons, 2);

    // Whatever the text holds, it is shown as it stands.
    QString shown;
    // Starts as a value the test does not accept, so that finding no matching label fails the
    // comparison below.
    Qt::TextFormat format = Qt::AutoText;
    whenBox([&](QMessageBox *box) {
        // The format is taken from the label that draws the text. The box can have other labels,
        // such as the one for its icon, so the right one is known by the word "notes".
        const QList<QLabel *> labels = box->findChildren<QLabel *>();
        for (const QLabel *label : labels)
            if (label->text().contains(u"notes"_s)) {
                shown = label->text();
                format = label->textFormat();
            }
        QTest::keyClick(box, Qt::Key_Escape);
    });
    // The tags are part of the file's name. With automatic detection they could be taken for rich
    // text and vanish from view, while text() would still return them, so comparing the text alone
    // would not show it; hence the check of the format.
    const QString path = u"/tmp/d/<b>notes</b>.txt\n\n75:\nPath/File access error."_s;
    mDesktop.messageBox(path, 16, u"Error"_s);
    QCOMPARE(shown, path);
    QCOMPARE(format, Qt::PlainText);
}

void tst_host::desktopSettings()
{
    // Nothing is stored under this key yet, so the default comes back. This has to stay ahead of
    // the save, after which the same call gives "2".
    QCOMPARE(mDesktop.getSetting(u"Trawlix"_s, u"Options"_s, u"Read Method"_s, u"0"_s), u"0"_s);
    mDesktop.saveSetting(u"Trawlix"_s, u"Options"_s, u"Read Method"_s, u"2"_s);
    mDesktop.saveSetting(u"Trawlix"_s, u"Options"_s, u"FileEditor"_s, u"/usr/bin/gedit"_s);
    QCOMPARE(mDesktop.getSetting(u"Trawlix"_s, u"Options"_s, u"Read Method"_s, u"0"_s), u"2"_s);

    // Saved at once, under the keys and section users and other tools know.
    QFile stored(mSettingsDir.filePath(u"Trawlix/Trawlix.conf"_s));
    // mDesktop is still alive here, so the values must have reached the disk during saveSetting
    // and not when the host is destroyed.
    QVERIFY(stored.open(QIODevice::ReadOnly));
    const QByteArray text = stored.readAll();
    QVERIFY(text.contains("[Options]"));
    // QSettings writes the blank in the key as %20 in its INI files.
    QVERIFY(text.contains("Read%20Method=2"));
    QVERIFY(text.contains("FileEditor=/usr/bin/gedit"));
}

void tst_host::desktopSettingsThatCannotBeWritten_data()
{
    QTest::addColumn<bool>("folderIsAFile");
    QTest::newRow("the file is a folder") << false;
    QTest::newRow("its folder is a file") << true;
}

// The user is told once, with the file and the reason; what was chosen stays in force.
void tst_host::desktopSettingsThatCannotBeWritten()
{
    QFETCH(bool, folderIsAFile);

    QTemporaryDir dir;
    // The path holds for the whole process, so the guard below puts the shared folder back, even
    // when a QVERIFY returns early.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    const auto restore = qScopeGuard([this] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, mSettingsDir.path());
    });
    const QString file = dir.filePath(u"Trawlix/Trawlix.conf"_s);
    QString reason;
    if (folderIsAFile) {
        // An ordinary file takes the name of the folder that the settings file needs, so that
        // folder cannot be made.
        QFile blocker(dir.filePath(u"Trawlix"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        reason = dir.filePath(u"Trawlix"_s) % u" is a file, not a folder."_s;
    } else {
        // mkpath makes a folder at the full path of the settings file, so the parent is there but
        // the file cannot be opened for writing.
        QVERIFY(QDir().mkpath(file));
        reason = u"A folder of that name stands where the file belongs."_s;
    }

    // A fresh host for each row, so that a warning already given in one row cannot silence the
    // next.
    host::DesktopHost desktop;
    // Kept of the program's own accord: the failure is the caller's to tell.
    const std::optional<host::SettingsFailure> failure
        = desktop.storeSetting(u"Trawlix"_s, u"History"_s, u"1"_s, u"needle"_s);
    // storeSetting hands the failure back without a box. No action is waiting at this point, so a
    // box would stay open unanswered.
    QVERIFY(failure);
    QCOMPARE(failure->file, file);
    QCOMPARE(failure->reason, reason);

    QStringList shown;
    int flags = 0;
    // Set up once for two saves that both fail: the first shows the warning, the second must stay
    // silent. The failure returned by storeSetting above does not use up that one warning.
    whenBox([&](QMessageBox *box) {
        shown.append(box->text());
        flags = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    desktop.saveSetting(u"Trawlix"_s, u"Options"_s, u"FileEditor"_s, u"/usr/bin/ed"_s);
    desktop.saveSetting(u"Trawlix"_s, u"Options"_s, u"Editor Type"_s, u"1"_s);
    // Comparing the whole list checks the number of boxes along with the wording.
    QCOMPARE(shown,
             QStringList { u"The settings could not be saved in\n\n"_s % file % u"\n\n"_s % reason
                           % u"\n\nWhat you chose stays in force until Trawlix ends."_s });
    QCOMPARE(flags, int(QMessageBox::Warning));
}

void tst_host::scriptedBoxes()
{
    host::ScriptedHost scripted;
    // Sends the free MessageBox calls below to the scripted host. Declared after it, the guard is
    // destroyed first, while the host it points to still exists.
    host::InstallGuard guard(&scripted);
    // One answer for four boxes. The first takes IDNO; the rest get what a closed box of their
    // kind gives: IDCANCEL for 51, IDOK for 16 and IDNO for yes or no, in line with
    // desktopBox_data.
    scripted.answers = { host::IDNO };

    QCOMPARE(MessageBox(u"first"_s, 51), int(host::IDNO));
    QCOMPARE(MessageBox(u"second"_s, 51), int(host::IDCANCEL));
    QCOMPARE(MessageBox(u"third"_s, 16, u"Error"_s), int(host::IDOK));
    QCOMPARE(MessageBox(u"fourth"_s, host::MB_YESNO), int(host::IDNO)); // as a closed box

    // Boxes that had no scripted answer left are recorded too, in the order they were shown.
    QCOMPARE(scripted.boxes.size(), 4);
    QCOMPARE(scripted.boxes[0].title, u"Trawlix"_s);
    QCOMPARE(scripted.boxes[2].title, u"Error"_s);
    QCOMPARE(scripted.boxes[2].flags, 16);
}

void tst_host::fileAccess()
{
    QTemporaryDir dir;
    const QString hidden = dir.filePath(u".hidden"_s);
    QFile file(hidden);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("12345");
    // Closing writes out the buffered bytes; until then the length on disk could be less than 5.
    file.close();

    const std::unique_ptr<host::FileAccess> files = host::localFiles();
    QCOMPARE(files->length(QFile::encodeName(hidden)), 5);
    // Starts as an error, so that None after the open shows that a success sets it too.
    host::FileProblem problem = host::FileProblem::AccessError;
    const std::unique_ptr<host::ReadableFile> opened
        = files->open(QFile::encodeName(hidden), problem);
    QVERIFY(opened);
    QCOMPARE(problem, host::FileProblem::None);
    QCOMPARE(opened->lengthAtOpen(), 5);
    const QByteArray gone = QFile::encodeName(dir.filePath(u"gone"_s));
    // A missing file gives -1, which no real length can be.
    QCOMPARE(files->length(gone), -1);
    // problem still holds None from the open above, so NotFound must come from this call.
    QVERIFY(!files->open(gone, problem));
    QCOMPARE(problem, host::FileProblem::NotFound);
}

// A buffer let go is kept for the next one made: whatever it was, the next is on a page
// boundary and as long as asked.
void tst_host::readBuffersGoneAreMadeAgainWhole()
{
    // Each buffer is let go at the end of its pass, which leaves memory of three sizes behind for
    // the loop below.
    for (const std::size_t size : { 8192, 256 * 1024, 300 * 1024 }) {
        host::ReadBuffer gone;
        gone.atLeast(size);
    }
    // The sizes fall below, between and above those let go. For 400 KiB even the largest earlier
    // buffer, 300 KiB, is too short, so handing it out again unchanged would fail.
    for (const std::size_t size : { std::size_t(4096), std::size_t(200 * 1024),
                                    std::size_t(400 * 1024), std::size_t(2) << 20 }) {
        host::ReadBuffer buffer;
        const std::span<char> memory = buffer.atLeast(size);
        QCOMPARE(memory.size(), size);
        QCOMPARE(reinterpret_cast<std::uintptr_t>(memory.data()) % 4096, std::uintptr_t(0));
        // Every byte can be written: under the sanitizer a shorter buffer fails here.
        std::fill(memory.begin(), memory.end(), 'x');
        // Asking the same buffer for less must not move it: after 400 KiB, a request for 200 KiB
        // gives the same address.
        QVERIFY(buffer.atLeast(size / 2).data() == memory.data());
    }
}

void tst_host::desktopPumpTellsWhetherTheUserActed_data()
{
    QTest::addColumn<int>("type"); // of the event that comes, 0 for none
    QTest::addColumn<bool>("acted");
    QTest::newRow("nothing") << 0 << false;
    QTest::newRow("a repaint") << int(QEvent::UpdateRequest) << false;
    QTest::newRow("a key") << int(QEvent::KeyPress) << true;
    QTest::newRow("a click") << int(QEvent::MouseButtonPress) << true;
}

// Only a pump that handled what the user did makes what was checked before it suspect.
void tst_host::desktopPumpTellsWhetherTheUserActed()
{
    QFETCH(int, type);
    QFETCH(bool, acted);
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Clears what showing the window left in the queue, so that the pump being measured handles
    // the posted event.
    mDesktop.pumpEvents();
    // Posted and not sent, so that the event waits in the queue until pumpEvents delivers it. The
    // queue takes ownership of the event, and type 0 posts nothing.
    if (type == QEvent::KeyPress)
        QCoreApplication::postEvent(&window,
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
    else if (type == QEvent::MouseButtonPress)
        QCoreApplication::postEvent(&window,
                                    new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5),
                                                    QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                                                    Qt::NoModifier));
    else if (type != 0)
        QCoreApplication::postEvent(&window, new QEvent(QEvent::Type(type)));
    mDesktop.pumpEvents();
    QCOMPARE(mDesktop.pumpedInput(), acted);
    // The next pump, with nothing more, has handled nothing of the user's.
    mDesktop.pumpEvents();
    // The answer is about the latest pump alone: a key handled in the one before does not carry
    // over.
    QVERIFY(!mDesktop.pumpedInput());
}

// The boxes and windows need an application object, which this macro makes and QTEST_APPLESS_MAIN
// would not.
QTEST_MAIN(tst_host)
#include "tst_host.moc"

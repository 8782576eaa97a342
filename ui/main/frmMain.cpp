// SPDX-License-Identifier: MIT
#include "ui/main/frmMain.h"

#include "core/codeMain.h"
#include "platform/DefaultEditor.h"
#include "platform/Host.h"
#include "ui/about/frmAbout.h"
#include "ui/controls/Fonts.h"
#include "ui/controls/Twips.h"
#include "ui/main/Browser.h"
#include "ui/main/PathList.h"
#include "ui/main/RunDisplay.h"
#include "ui/main/StatusPanel.h"
#include "ui/options/frmEditor.h"
#include "ui/options/frmMatch.h"
#include "ui/options/frmMethod.h"

#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace codeMain;

namespace {

// An access key whose control is disabled must not type its letter into the keyword box.
class AccessKeyGuard : public QObject
{
public:
    using QObject::QObject;

protected:
    // Qt offers a key press here before the keyword box gets it, and returning true drops it. An
    // enabled control's access key has been claimed as a shortcut by then, so what arrives is a
    // press that no control took. With Skip disabled, Alt+K comes as the text "k" with the key K;
    // the two match, so no letter is typed.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const Qt::KeyboardModifiers held = key->modifiers();
            // Only the key's own letter or digit: Alt and AltGr also make characters of their
            // own on some keyboards, and those are typed.
            const QString text = key->text();
            // Ctrl with Alt is let through because AltGr is reported that way on Windows. The size
            // test must come before at(0), as many keys carry no text. For Latin letters and
            // digits Qt's key code equals the upper case character code, so "k" is raised to "K"
            // before the comparison.
            if ((held & Qt::AltModifier) && !(held & Qt::ControlModifier) && text.size() == 1
                && text.at(0).isLetterOrNumber() && text.at(0).toUpper().unicode() == key->key())
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

QGroupBox *frame(QWidget *parent, const char *name, QRect geometry, const QString &caption)
{
    auto *box = new QGroupBox(caption, parent);
    placeControl(box, name, geometry, caption);
    return box;
}

QPushButton *button(QWidget *parent, const char *name, QRect geometry, const QString &caption,
                    const QString &toolTip)
{
    auto *control = new QPushButton(caption, parent);
    placeControl(control, name, geometry, caption, toolTip);
    control->setAutoDefault(false);
    return control;
}

// A template, so that the caller gets back the type it passed and can store it in its own member
// without a cast.
template<typename List>
List *listBox(List *control, const char *name, QRect geometry, const QString &toolTip)
{
    placeControl(control, name, geometry, QString(), toolTip);
    // A list hands screen readers no description of its own: the tooltip is it.
    control->setAccessibleDescription(toolTip);
    control->setFont(listFont());
    // The view then takes one row's size for every row, which keeps a long list quick to lay out.
    // It holds as long as all rows share one font and height.
    control->setUniformItemSizes(true);
    return control;
}

QLabel *label(QWidget *parent, const char *name, QRect geometry, const QString &caption,
              const QString &toolTip)
{
    auto *control = new QLabel(caption, parent);
    placeControl(control, name, geometry, caption, toolTip);
    // Changing the label's text later leaves this name as it is, so code that writes a new caption
    // has to set the name too if the two are to agree.
    control->setAccessibleName(caption);
    // Sizes itself to its text, as it does each time the text changes.
    control->adjustSize();
    return control;
}

} // namespace

// The order matters: menus and handlers need the controls to exist, and Form_Load fills the list
// model made in createControls. Captions are fitted last, over everything made before.
frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent)
{
    createControls();
    createMenus();
    createConveniences();
    connectHandlers();
    Form_Load();
    fitCaptions(this);
}

// Defined here because the header merely declares RunDisplay: the unique_ptr holding it needs the
// complete type to delete it.
frmMain::~frmMain() = default;

// The control members are plain pointers without a value until this has run. The widgets belong to
// their Qt parents, which delete them.
void frmMain::createControls()
{
    setObjectName(u"frmMain"_s);
    setWindowTitle(u"Trawlix"_s);
    setWindowIcon(QIcon(u":/trawlix/icon.xpm"_s));
    // CustomizeWindowHint drops the default title bar buttons, so the window has just what is
    // listed: a title, the system menu and a close button, with no minimize or maximize.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Set before the children are made, which inherit it; lists and the three large buttons
    // replace it with fonts of their own.
    setFont(windowFont());

    auto *client = new QWidget(this);
    client->setObjectName(u"client"_s);
    // A twip is 1/1440 inch, so 7110 is about 4.94 inches, or 474 pixels at 96 to the inch. The
    // positions below are in the same unit, each relative to its own parent.
    client->setFixedSize(twips(7110), twips(6930));
    setCentralWidget(client);
    // A fixed border: the window is as large as its menu bar and client area, no more.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    Frame5 = new QFrame(client);
    // Starts left of the client area and ends at -30 + 7185 = 7155, past its width of 7110, so
    // both ends are clipped and the line runs from edge to edge.
    placeControl(Frame5, "Frame5", twipsRect(-30, 0, 7185, 30));
    Frame5->setFrameShape(QFrame::HLine);
    Frame5->setFrameShadow(QFrame::Sunken);

    Frame3 = frame(client, "Frame3", twipsRect(60, 30, 7005, 645), u"Search For"_s);
    txtKeyword = new QLineEdit(Frame3);
    placeControl(txtKeyword, "txtKeyword", twipsRect(120, 240, 6765, 285), QString(),
                 u"String to search for"_s);
    txtKeyword->setMaxLength(kLongestText);
    txtKeyword->installEventFilter(new AccessKeyGuard(txtKeyword));

    Frame2 = frame(client, "Frame2", twipsRect(60, 690, 7005, 3585), u"Files"_s);
    // The search list shows gFiles itself.
    mListed = new PathRows(gFiles.paths(), PathRows::Shown::Name, this);
    lFiles = listBox(new PathListBox(mListed, Frame2), "lFiles", twipsRect(120, 240, 1935, 3180),
                     u"Files that will be searched"_s);
    lFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    btnAdd1 = button(Frame2, "btnAdd1", twipsRect(2130, 390, 375, 405), u"<"_s,
                     u"Add selected file to list"_s);
    btnAddA = button(Frame2, "btnAddA", twipsRect(2130, 960, 375, 405), u"<<"_s,
                     u"Add all files in directory to list"_s);
    btnRem1 = button(Frame2, "btnRem1", twipsRect(2130, 1800, 375, 405), u">"_s,
                     u"Remove selected file from list"_s);
    btnRemA = button(Frame2, "btnRemA", twipsRect(2130, 2370, 375, 405), u">>"_s, u"Clear list"_s);
    fList = new FileListBox(Frame2);
    listBox(fList, "fList", twipsRect(2550, 240, 1995, 3210),
            u"All files in the current directory"_s);
    dList = new DriveListBox(Frame2);
    placeControl(dList, "dList", twipsRect(4590, 240, 2295, 315), QString(), u"Current drive"_s);
    dList->setFont(listFont());
    pList = new DirListBox(Frame2);
    listBox(pList, "pList", twipsRect(4590, 660, 2295, 2790), u"Current directory"_s);

    lTotal = label(client, "lTotal", twipsRect(120, 4500, 765, 225), u"Total: 0%"_s,
                   u"Total progress"_s);
    lCur = label(client, "lCur", twipsRect(1140, 4500, 375, 225), u"(0%)"_s,
                 u"Binary search progress"_s);
    btnSearch = button(client, "btnSearch", twipsRect(2130, 4380, 1695, 435), u"&Search"_s,
                       u"Begin/stop search"_s);
    btnSkip = button(client, "btnSkip", twipsRect(3840, 4380, 705, 435), u"S&kip"_s,
                     u"Skip current file"_s);
    btnExit = button(client, "btnExit", twipsRect(4650, 4380, 2385, 435), u"E&xit"_s,
                     u"Exit Trawlix(C)"_s);
    for (QPushButton *b : { btnSearch, btnSkip, btnExit })
        b->setFont(boldFont());

    Frame4 = frame(client, "Frame4", twipsRect(60, 4860, 2625, 1995), u"Status"_s);
    pStatus = new StatusPanel(Frame4);
    placeControl(pStatus, "pStatus", twipsRect(90, 210, 2445, 1695));

    Frame1 = frame(client, "Frame1", twipsRect(2790, 4860, 4215, 1995), u"Results"_s);
    // Unlike the search list's rows, these are not given a list to show, and they show full paths.
    lResults
        = listBox(new PathListBox(new PathRows(PathRows::Shown::FullPath, this), Frame1),
                  "lResults", twipsRect(120, 240, 3525, 1620), u"Keywords found in these files"_s);
    lResults->setSelectionMode(QAbstractItemView::SingleSelection);
    btnEdit = button(Frame1, "btnEdit", twipsRect(3690, 270, 405, 375), QString(),
                     u"Edit selected file"_s);
    btnEdit->setIcon(QIcon(u":/trawlix/icons/edit.png"_s));
    btnEdit->setIconSize(QSize(16, 16));

    // Nothing is selected, typed or running yet, so these have nothing to act on. The handlers
    // enable them as that changes.
    for (QWidget *disabled :
         std::initializer_list<QWidget *> { btnAdd1, btnRem1, btnSearch, btnSkip, btnEdit })
        disabled->setEnabled(false);
    // The display keeps copies of these pointers, so all of the widgets must exist by now. The
    // values go by position: swapping the two labels would still compile and would exchange their
    // captions.
    mDisplay = std::make_unique<RunDisplay>(
        RunDisplay::Controls { this, lTotal, lCur, btnSkip, pStatus, lResults });
    mListTotal = std::make_unique<codeMain::ByteTotal>();
    // Only made here, not started; its timeout is connected to listTotalMeasured in
    // connectHandlers.
    mListTotalWatch = new QTimer(this);

    const std::initializer_list<QWidget *> focusOrder
        = { txtKeyword, dList,     pList,   fList,    btnAdd1, btnAddA, btnRem1, btnRemA,
            lFiles,     btnSearch, btnExit, lResults, btnEdit, pStatus, btnSkip };
    const QWidget *previous = nullptr;
    // Each control is chained to the one before it, from first to last, so Tab follows this list
    // and not the order of creation. A control left out keeps whatever place Qt gave it.
    for (QWidget *control : focusOrder) {
        if (previous)
            setTabOrder(const_cast<QWidget *>(previous), control);
        previous = control;
    }
    txtKeyword->setFocus();
}

// An action's place in its array is the index its handler gets, so mnuOptions[2] must stay the
// Match item for mnuOptions_Click(2) to open that dialog.
void frmMain::createMenus()
{
    mnuBar[0] = menuBar()->addMenu(u"&File"_s);
    mnuBar[1] = menuBar()->addMenu(u"&Options"_s);
    mnuBar[2] = menuBar()->addMenu(u"&?"_s);
    mnuBar[0]->setObjectName(u"mnuBar(0)"_s);
    mnuBar[1]->setObjectName(u"mnuBar(1)"_s);
    mnuBar[2]->setObjectName(u"mnuBar(2)"_s);

    mnuFile[0] = mnuBar[0]->addAction(u"E&xit"_s);
    mnuFile[0]->setObjectName(u"mnuFile(0)"_s);
    mnuFile[0]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    mnuOptions[0] = mnuBar[1]->addAction(u"File &Editor..."_s);
    mnuOptions[0]->setObjectName(u"mnuOptions(0)"_s);
    mnuOptions[1] = mnuBar[1]->addAction(u"&Read Method..."_s);
    mnuOptions[1]->setObjectName(u"mnuOptions(1)"_s);
    mnuOptions[2] = mnuBar[1]->addAction(u"&Match..."_s);
    mnuOptions[2]->setObjectName(u"mnuOptions(2)"_s);
    mnuHelp[0] = mnuBar[2]->addAction(u"&About"_s);
    mnuHelp[0]->setObjectName(u"mnuHelp(0)"_s);
    mnuHelp[0]->setShortcut(QKeySequence(Qt::Key_F1));
}

void frmMain::connectHandlers()
{
    connect(mnuFile[0], &QAction::triggered, this, [this] { mnuFile_Click(0); });
    connect(mnuOptions[0], &QAction::triggered, this, [this] { mnuOptions_Click(0); });
    connect(mnuOptions[1], &QAction::triggered, this, [this] { mnuOptions_Click(1); });
    connect(mnuOptions[2], &QAction::triggered, this, [this] { mnuOptions_Click(2); });
    connect(mnuHelp[0], &QAction::triggered, this, [this] { mnuHelp_Click(0); });

    connect(txtKeyword, &QLineEdit::textChanged, this, &frmMain::txtKeyword_Change);
    connect(dList, &DriveListBox::Change, this, &frmMain::dList_Change);
    connect(pList, &DirListBox::Change, this, &frmMain::pList_Change);
    connect(fList, &QListWidget::itemSelectionChanged, this, &frmMain::fList_Click);
    connect(new DblClickWatcher(fList), &DblClickWatcher::DblClick, this, &frmMain::fList_DblClick);
    connect(btnAdd1, &QPushButton::clicked, this, &frmMain::btnAdd1_Click);
    connect(btnAddA, &QPushButton::clicked, this, &frmMain::btnAddA_Click);
    // The selection model belongs to the model now set on the view. Giving lFiles another model
    // would bring a new selection model, and this connection would no longer fire; the same holds
    // for lResults below.
    connect(lFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &frmMain::lFiles_Click);
    // Enter on a listed file removes nothing: only the double click does.
    connect(new DblClickWatcher(lFiles, DblClickWatcher::Keys::None), &DblClickWatcher::DblClick,
            this, &frmMain::lFiles_DblClick);
    connect(btnRem1, &QPushButton::clicked, this, &frmMain::btnRem1_Click);
    connect(btnRemA, &QPushButton::clicked, this, &frmMain::btnRemA_Click);
    // Qt calls the slots of one signal in the order they were connected, so this connection has to
    // stay between those made in createConveniences and the next one.
    connect(btnSearch, &QPushButton::clicked, this, &frmMain::btnSearch_Click);
    // After the run the click started.
    connect(btnSearch, &QPushButton::clicked, this, &frmMain::btnSearch_Ended);
    connect(btnSkip, &QPushButton::clicked, this, &frmMain::btnSkip_Click);
    connect(lResults->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &frmMain::lResults_Click);
    connect(mListTotalWatch, &QTimer::timeout, this, &frmMain::listTotalMeasured);
    connect(btnEdit, &QPushButton::clicked, this, &frmMain::btnEdit_Click);
    connect(btnExit, &QPushButton::clicked, this, &frmMain::btnExit_Click);
}

void frmMain::Form_Load()
{
    // gFiles is the very storage the view's rows come from, so it is emptied through the model.
    // Emptied behind its back, the view would go on asking for rows that are gone.
    mListed->reset([] { gFiles.reset(); });
    gReadMethod
        = codeFromSetting(GetSetting(kSettingsApp, kSettingsSection, kReadMethodKey, u"0"_s), 0);
    gEditorType
        = codeFromSetting(GetSetting(kSettingsApp, kSettingsSection, kEditorTypeKey, u"0"_s), 0);
    // The default is worked out on each load, also when a path is stored, since it is passed as an
    // argument.
    gEditorPath = GetSetting(kSettingsApp, kSettingsSection, kFileEditorKey, host::defaultEditor());
    // Only the code 1 switches an option on; any other code, and a key not stored, leaves it off.
    const auto isSet = [](const QString &key) {
        return codeFromSetting(GetSetting(kSettingsApp, kMatchSection, key, u"0"_s), 0) == 1;
    };
    gMatch.caseSensitive = isSet(kMatchCaseKey);
    gMatch.wholeWords = isSet(kMatchWordsKey);
    gMatch.regex = isSet(kMatchKeywordKey);
    gMatch.withoutMatch = isSet(kMatchListKey);
    gMatch.inside = isSet(kMatchInsideKey);
    // Must follow the options above: the keyword is taken under the match options in force, and
    // taken earlier it would carry the old ones.
    takeKeyword();
    ShowMatchInForce();
}

// Despite its name this is not tied to Qt's window activation: it is called at the first show and
// after each modal dialog.
void frmMain::Form_Activate()
{
    ShowListStatus();
}

void frmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Qt sends a show event again each time a hidden window is shown; without this test the window
    // would jump back to the centre from where the user had moved it.
    if (mShown)
        return;
    mShown = true;
    // Uses the frame with its title bar and the screen without its task bar. A 480 by 520 frame in
    // an available area of 1920 by 1040 from the origin gets its top left at 720, 260. Without a
    // screen the window stays where it is.
    if (const QScreen *screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    Form_Activate();
}

// close() brings a closeEvent, so the button, the menu item and the close box all end in
// Form_Unload.
void frmMain::btnExit_Click()
{
    close();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    event->accept();
    Form_Unload();
}

// A search may still be on the call stack here, as a run handles events at its pauses, so nothing
// in this routine may assume that the run is over.
void frmMain::Form_Unload()
{
    hide();
    host::current().endProgram();
}

void frmMain::mnuFile_Click(int index)
{
    if (index != 0)
        return;
    // Its Ctrl+X is pressed for Cut next to a working Ctrl+C: what would be lost is asked for
    // first. The Exit button and the close box end at once.
    QString lost;
    // A search under way outranks the count, so just one reason is given. Three listed files give
    // "The search list holds 3 files; they are not kept."; with no search and an empty list the
    // text stays empty and the program ends unasked.
    if (gSearching)
        lost = u"A search is under way, and the search list is not kept."_s;
    else if (const int files = gFiles.count(); files == 1)
        lost = u"The search list holds 1 file; it is not kept."_s;
    else if (files > 1)
        lost = u"The search list holds "_s % QString::number(files)
            % u" files; they are not kept."_s;
    // No is the default button, so Enter after a stray Ctrl+X keeps the program open. Any answer
    // but Yes stays.
    if (!lost.isEmpty()
        && MessageBox(u"Exit Trawlix?\n\n"_s % lost,
                      host::MB_ICONQUESTION | host::MB_YESNO | host::MB_DEFBUTTON2, u"Trawlix"_s)
            != host::IDYES)
        return;
    btnExit_Click();
}

void frmMain::showModal(QDialog &dialog)
{
    // exec handles events until the dialog closes, so timers and other handlers of this window can
    // run meanwhile. Callers keep the dialog on their stack, which destroys it before its parent.
    // The result is dropped, so a cancelled dialog is treated like an accepted one.
    dialog.exec();
    Form_Activate();
}

void frmMain::mnuOptions_Click(int index)
{
    if (index == 0) {
        frmEditor dialog(this);
        showModal(dialog);
    } else if (index == 1) {
        frmMethod dialog(this);
        showModal(dialog);
    } else if (index == 2) {
        frmMatch dialog(this);
        // What follows must wait until the dialog has closed, as the options may change until
        // then.
        showModal(dialog);
        // The keyword of every later check, also in a run under way.
        takeKeyword();
        ShowMatchInForce();
    }
}

void frmMain::mnuHelp_Click(int)
{
    frmAbout dialog(this);
    showModal(dialog);
}

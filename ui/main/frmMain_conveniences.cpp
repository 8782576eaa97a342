// SPDX-License-Identifier: MIT
// What users of such tools try besides the window's own controls: keys, menus on the lists, drops,
// and the keywords searched last offered in the keyword box.
#include "ui/main/frmMain.h"

#include "core/codeMain.h"
#include "platform/Host.h"
#include "ui/controls/Twips.h"
#include "ui/main/Browser.h"
#include "ui/main/Drops.h"
#include "ui/main/PathList.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QCompleter>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStringListModel>
#include <QWindow>

using namespace Qt::StringLiterals;
using namespace codeMain;

namespace {

QMenu *contextMenu(QWidget *parent, const char *name)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

QAction *menuItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

// A key of one control, taken while it has the focus: a sequence, or every one the platform
// gives a standard key.
template<typename Key> QShortcut *keyOf(QWidget *control, Key key)
{
    auto *shortcut = new QShortcut(key, control);
    shortcut->setContext(Qt::WidgetShortcut);
    return shortcut;
}

// The list of the keywords searched last is a popup, and the toolkit's completer takes the press
// that closes it: a click on a button while the list is open would only close the list. Here
// the list closes and the press goes to the window under it, as if the list had not been
// there, so that the control there takes it and its release.
class ClickThrough : public QObject
{
public:
    ClickThrough(QWidget *popup, QWidget *window)
        : QObject(popup)
        , mPopup(popup)
        , mWindow(window)
    {
        // Given here at once, not once more by the toolkit when the popup has closed.
        popup->setAttribute(Qt::WA_NoMouseReplay);
        popup->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress
            && event->type() != QEvent::MouseButtonDblClick)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint at = mouse->globalPosition().toPoint();
        if (!mPopup->isVisible() || mPopup->rect().contains(mPopup->mapFromGlobal(at)))
            return false;
        mPopup->hide();
        QWindow *under = mWindow->windowHandle();
        if (under && mWindow->rect().contains(mWindow->mapFromGlobal(at))) {
            const QPointF inWindow = under->mapFromGlobal(mouse->globalPosition());
            QMouseEvent press(QEvent::MouseButtonPress, inWindow, inWindow, mouse->globalPosition(),
                              mouse->button(), mouse->buttons(), mouse->modifiers());
            QCoreApplication::sendEvent(under, &press);
        }
        return true;
    }

private:
    QWidget *mPopup;
    QWidget *mWindow;
};

} // namespace

void frmMain::createConveniences()
{
    mnuFolders = contextMenu(pList, "mnuFolders");
    mnuFolder[0] = menuItem(mnuFolders, "mnuFolder(0)", u"Add &All Files Below"_s);
    mnuFolder[1] = menuItem(mnuFolders, "mnuFolder(1)", u"Folder &Filter..."_s);
    pList->setContextMenuPolicy(Qt::CustomContextMenu);

    mnuResults = contextMenu(lResults, "mnuResults");
    mnuResult[0] = menuItem(mnuResults, "mnuResult(0)", u"&Open"_s);
    mnuResult[1] = menuItem(mnuResults, "mnuResult(1)", u"Open Containing &Folder"_s);
    mnuResult[2] = menuItem(mnuResults, "mnuResult(2)", u"&Copy Path"_s);
    // The menu item is also the list's Ctrl+C.
    mnuResult[2]->setShortcut(QKeySequence::Copy);
    mnuResult[2]->setShortcutContext(Qt::WidgetShortcut);
    lResults->addAction(mnuResult[2]);
    lResults->setContextMenuPolicy(Qt::CustomContextMenu);

    createMatchInForce();

    mHistoryShown = new QStringListModel(mHistory.keywords(), this);
    auto *completer = new QCompleter(mHistoryShown, txtKeyword);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setModelSorting(QCompleter::UnsortedModel);
    txtKeyword->setCompleter(completer);
    // After the completer's own watch of its popup, so that this one sees a click first.
    new ClickThrough(completer->popup(), this);

    connect(btnSearch, &QPushButton::clicked, this, &frmMain::btnSearch_Starting);
    connect(txtKeyword, &QLineEdit::returnPressed, this, &frmMain::txtKeyword_KeyEnter);
    connect(new DropWatcher(lFiles), &DropWatcher::Dropped, this, &frmMain::lFiles_Drop);
    // The Delete key alone: the toolkit's Delete is also Ctrl+D on X11.
    connect(keyOf(lFiles, QKeySequence(Qt::Key_Delete)), &QShortcut::activated, this,
            &frmMain::lFiles_KeyDelete);
    connect(keyOf(lFiles, QKeySequence::Copy), &QShortcut::activated, this,
            &frmMain::lFiles_KeyCopy);
    connect(pList, &QWidget::customContextMenuRequested, this, &frmMain::pList_ContextMenu);
    connect(mnuFolder[0], &QAction::triggered, this, [this] { mnuFolder_Click(0); });
    connect(mnuFolder[1], &QAction::triggered, this, [this] { mnuFolder_Click(1); });
    connect(new DblClickWatcher(lResults), &DblClickWatcher::DblClick, this,
            &frmMain::lResults_DblClick);
    connect(lResults, &QWidget::customContextMenuRequested, this, &frmMain::lResults_ContextMenu);
    connect(mnuResult[0], &QAction::triggered, this, [this] { mnuResult_Click(0); });
    connect(mnuResult[1], &QAction::triggered, this, [this] { mnuResult_Click(1); });
    connect(mnuResult[2], &QAction::triggered, this, [this] { mnuResult_Click(2); });

    createMatchingLines();
    createListMenu();
    createFilterItem();
}

void frmMain::createFilterItem()
{
    // What a folder dropped on the search list brings is chosen from its menu too, after a line.
    mnuList->addSeparator();
    mnuListFilter = menuItem(mnuList, "mnuListFilter", u"Folder &Filter..."_s);
    connect(mnuListFilter, &QAction::triggered, this, &frmMain::mnuFolderFilter_Click);
}

void frmMain::btnSearch_Starting()
{
    // The same click stops a run; only a start is remembered.
    if (gSearching)
        return;
    // The list of keywords would stay open over the window for the whole run.
    txtKeyword->completer()->popup()->hide();
    if (std::optional<host::SettingsFailure> failure = mHistory.remember(txtKeyword->text()))
        mHistoryNotKept = failure;
    mHistoryShown->setStringList(mHistory.keywords());
}

void frmMain::btnSearch_Ended()
{
    // Told once a run is over, so that it neither stops nor holds one; never during a run,
    // also not when a run started and ended while another winds down.
    if (gSearching || mRun || !mHistoryNotKept || mToldHistoryNotKept)
        return;
    mToldHistoryNotKept = true;
    MessageBox(u"The keywords searched could not be saved in\n\n"_s % mHistoryNotKept->file
                   % u"\n\n"_s % mHistoryNotKept->reason
                   % u"\n\nThey are offered until Trawlix ends, and not kept for its next start."_s,
               host::MB_ICONWARNING | host::MB_OK, u"Trawlix"_s);
}

void frmMain::txtKeyword_KeyEnter()
{
    // During a run the button stops it; Enter, pressed while editing the next keyword, must not.
    if (!gSearching)
        btnSearch->click();
}

void frmMain::lFiles_KeyDelete()
{
    if (lFiles->selectedRow() >= 0)
        btnRem1_Click();
}

void frmMain::lFiles_KeyCopy()
{
    copyPaths(lFiles);
}

void frmMain::copyPaths(const PathListBox *list) const
{
    QStringList paths;
    if (const int row = list->selectedRow(); row >= 0)
        paths.append(QFile::decodeName(list->rowPath(row)));
    if (!paths.isEmpty())
        QGuiApplication::clipboard()->setText(paths.join(u'\n'));
}

void frmMain::createMatchInForce()
{
    // On the keyword frame's top line, right of its caption: the one place near the keyword
    // that moves nothing of the window's.
    lMatch = new QLabel(Frame3);
    lMatch->setObjectName(u"lMatch"_s);
    lMatch->setToolTip(u"How the keyword matches: Options, Match..."_s);
    lMatch->setAutoFillBackground(true);
    lMatch->hide();
}

void frmMain::ShowMatchInForce()
{
    QStringList inForce;
    if (gMatch.caseSensitive)
        inForce.append(u"exact case"_s);
    if (gMatch.wholeWords)
        inForce.append(u"whole words"_s);
    if (gMatch.regex)
        inForce.append(u"regular expression"_s);
    if (gMatch.withoutMatch)
        inForce.append(u"files without it"_s);
    if (gMatch.inside)
        inForce.append(u"inside documents and archives"_s);
    if (inForce.isEmpty()) {
        lMatch->hide();
        lMatch->setAccessibleName(QString());
        return;
    }
    QString text = inForce.join(u", "_s);
    text[0] = text[0].toUpper();
    // From the end of the caption to the frame's right edge, less a margin each side.
    const QFontMetrics metrics = lMatch->fontMetrics();
    const int right = Frame3->width() - twips(120);
    const int left = metrics.horizontalAdvance(Frame3->title()) + twips(360);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, right - left);
    lMatch->setText(u' ' + shown + u' ');
    lMatch->adjustSize();
    lMatch->move(right - lMatch->width(), 0);
    lMatch->setAccessibleName(u"Match options in force: "_s % text);
    lMatch->show();
}

void frmMain::MatchForThisStart(const textmatch::MatchOptions &Given)
{
    gMatch.caseSensitive |= Given.caseSensitive;
    gMatch.wholeWords |= Given.wholeWords;
    gMatch.regex |= Given.regex;
    gMatch.withoutMatch |= Given.withoutMatch;
    gMatch.inside |= Given.inside;
    takeKeyword();
    ShowMatchInForce();
}

void frmMain::takeKeyword()
{
    mKeyword = core::Keyword(txtKeyword->text(), gMatch);
}

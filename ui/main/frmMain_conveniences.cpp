// SPDX-License-Identifier: MIT
// What users of such tools try besides the window's own controls: keys, menus on the lists, drops,
// and the keywords searched last offered in the keyword box.
#include "ui/main/frmMain.h"

#include "core/codeMain.h"
#include "ui/main/Browser.h"
#include "ui/main/Drops.h"

#include <QClipboard>
#include <QCompleter>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStringListModel>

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

// A key of one control, taken while it has the focus.
QShortcut *keyOf(QWidget *control, QKeySequence::StandardKey key)
{
    auto *shortcut = new QShortcut(key, control);
    shortcut->setContext(Qt::WidgetShortcut);
    return shortcut;
}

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

    mHistoryShown = new QStringListModel(mHistory.keywords(), this);
    auto *completer = new QCompleter(mHistoryShown, txtKeyword);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setModelSorting(QCompleter::UnsortedModel);
    txtKeyword->setCompleter(completer);

    connect(btnSearch, &QPushButton::clicked, this, &frmMain::btnSearch_Starting);
    connect(txtKeyword, &QLineEdit::returnPressed, this, &frmMain::txtKeyword_KeyEnter);
    connect(new DropWatcher(lFiles), &DropWatcher::Dropped, this, &frmMain::lFiles_Drop);
    connect(keyOf(lFiles, QKeySequence::Delete), &QShortcut::activated, this,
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
}

void frmMain::btnSearch_Starting()
{
    // The same click stops a run; only a start is remembered.
    if (gSearching)
        return;
    mHistory.remember(txtKeyword->text());
    mHistoryShown->setStringList(mHistory.keywords());
}

void frmMain::txtKeyword_KeyEnter()
{
    // During a run the button stops it; Enter, pressed while editing the next keyword, must not.
    if (!gSearching)
        btnSearch->click();
}

void frmMain::lFiles_KeyDelete()
{
    if (!lFiles->selectedItems().isEmpty())
        btnRem1_Click();
}

void frmMain::lFiles_KeyCopy()
{
    copyPaths(lFiles);
}

void frmMain::copyPaths(const QListWidget *list) const
{
    QStringList paths;
    for (int row = 0; row < list->count(); ++row)
        if (const QListWidgetItem *item = list->item(row); item->isSelected())
            paths.append(QFile::decodeName(item->data(kNativePathRole).toByteArray()));
    if (!paths.isEmpty())
        QGuiApplication::clipboard()->setText(paths.join(u'\n'));
}

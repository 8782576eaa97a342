// SPDX-License-Identifier: MIT
#pragma once

#include "common/Threads.h"
#include "core/KeywordHistory.h"
#include "core/check/FileCheck.h"
#include "core/codeMain.h"
#include "core/lists/FewNamed.h"
#include "core/lists/FolderFilter.h"
#include "core/run/SearchRun.h"
#include "platform/Settings.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace codeMain {
class ByteTotal;
}

class QAction;
class QDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QPushButton;
class QStringListModel;
class QTimer;
class DirListBox;
class PathListBox;
class PathRows;
class RunDisplay;
class DriveListBox;
class FileListBox;
class StatusPanel;
class frmLines;

// The main window: the search list and its browser, the run's display, and the opening of
// results. The checks and the run are the search engine's; the window shows what they report.
class frmMain : public QMainWindow, private core::RunSink
{
    Q_OBJECT

public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    // The controls, reached by name by the program and its tests.
    QFrame *Frame5;
    QGroupBox *Frame3;
    QLineEdit *txtKeyword;
    QGroupBox *Frame2;
    PathListBox *lFiles;
    QPushButton *btnAdd1;
    QPushButton *btnAddA;
    QPushButton *btnRem1;
    QPushButton *btnRemA;
    FileListBox *fList;
    DriveListBox *dList;
    DirListBox *pList;
    QLabel *lTotal;
    QLabel *lCur;
    QPushButton *btnSearch;
    QPushButton *btnSkip;
    QPushButton *btnExit;
    QGroupBox *Frame4;
    StatusPanel *pStatus;
    QGroupBox *Frame1;
    PathListBox *lResults;
    QPushButton *btnEdit;
    std::array<QMenu *, 3> mnuBar;
    std::array<QAction *, 1> mnuFile;
    std::array<QAction *, 3> mnuOptions;
    std::array<QAction *, 1> mnuHelp;

    // The window.
    void Form_Load();
    void Form_Activate();
    void Form_Unload();
    void btnExit_Click();
    void mnuFile_Click(int index);
    void mnuOptions_Click(int index);
    void mnuHelp_Click(int index);

    // The search list.
    void AddFile(const QString &Path, const QString &Name);
    void AddFile(QByteArray Path, const QByteArray &Name);
    void AddDirectory(QByteArray Path);
    bool IsListed(const QString &Path, const QString &Name) const;
    bool IsListed(const QByteArray &Path, const QByteArray &Name) const;
    void RemoveEntry(int k);
    void UpdateSearchButton();
    void ShowListStatus();
    // Runs adding with the busy pointer and the window closed to input, then shows the list.
    void whileAdding(const std::function<void()> &adding);
    void txtKeyword_Change();
    void dList_Change();
    void pList_Change();
    void fList_Click();
    void fList_DblClick();
    void btnAdd1_Click();
    void btnAddA_Click();
    void lFiles_Click();
    void lFiles_DblClick();
    void btnRem1_Click();
    void btnRemA_Click();

    // The file checks.
    void SearchAscii(const QString &FullPath);
    void SearchAscii(const QByteArray &FullPath);
    void SearchBinary(const QString &FullPath);
    void SearchBinary(const QByteArray &FullPath);
    void AddResult(const QByteArray &FullPath);
    void ShowFileProgress(std::int64_t Position, std::int64_t Length);
    void btnSkip_Click();

    // The search run.
    void btnSearch_Click();
    void RunSearch();
    void ShowSearchStatus(int Index) override;
    void ShowSearchDone(int Count) override;

    // Opening a result.
    void lResults_Click();
    void btnEdit_Click();

    // The match options in force, when any is not the default, in the keyword's frame: a user
    // is never surprised by missing results.
    QLabel *lMatch;
    void ShowMatchInForce();
    // The options of the command line, for this start of the program only: each one given is set.
    void MatchForThisStart(const textmatch::MatchOptions &Given);

    // How many workers check the files of a run ahead of it: at least one; every core by default.
    void setWorkers(int workers);

    // What users of such tools expect besides: whole folders and drops into the search list, the
    // command line, keys, a result's menu, the keywords searched last.
    QMenu *mnuFolders; // the directory list's menu
    std::array<QAction *, 2> mnuFolder;
    QMenu *mnuResults; // a result's menu
    std::array<QAction *, 3> mnuResult;
    void AddPaths(const QList<QByteArray> &Paths);
    // The keyword, then the paths of the list files, then the paths.
    void StartWith(const std::optional<QString> &Keyword, const QList<QByteArray> &Paths,
                   const QList<QByteArray> &Lists = {});
    void pList_ContextMenu(const QPoint &Position);
    void mnuFolder_Click(int index);
    // What a folder brings: the Folder Filter dialog, and what it passed over in an adding.
    void mnuFolderFilter_Click();
    void lFiles_Drop(const QList<QByteArray> &Paths);
    void lFiles_KeyDelete();
    void lFiles_KeyCopy();
    void txtKeyword_KeyEnter();
    void lResults_DblClick();
    void lResults_ContextMenu(const QPoint &Position);
    void mnuResult_Click(int index);

    // Where a result holds the keyword: its matching lines in a window of their own, from its
    // menu or F3, and its tooltip.
    QAction *mnuShowLines;
    void mnuShowLines_Click();
    void ShowMatchingLines(const QByteArray &Path);
    // Opens a result as the edit button does; at line (from 1) when the editor chosen takes one.
    void OpenResult(const QByteArray &result, std::int64_t line = 0);

    // A search list kept in a file, from the search list's menu or the command line.
    QMenu *mnuList; // the search list's menu
    std::array<QAction *, 2> mnuListItem;
    QAction *mnuListFilter; // the Folder Filter dialog, in the search list's menu
    void lFiles_ContextMenu(const QPoint &Position);
    void mnuListItem_Click(int index);
    void SaveSearchList();
    void OpenSearchList();
    // Adds the paths of a list file as a drop adds them; says why when it cannot be read.
    void AddListFile(const QByteArray &File);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void createMenus();
    void connectHandlers();
    // Shows a modal window of the program over this one; the list status is written again when
    // it closes.
    void showModal(QDialog &dialog);
    // Made before connectHandlers: a search's keyword is remembered before the click runs it.
    void createConveniences();
    void copyPaths(const PathListBox *list) const;
    // The look at the files of an adding, when the folder filter asks what they hold.
    std::unique_ptr<core::FileLook> lookFor(const core::FolderFilter &filter) const;
    // Runs adding as the add-all sequence runs, then tells what could not be added.
    class Adding;
    void addWith(const std::function<void(Adding &)> &adding);
    void btnSearch_Starting();
    void btnSearch_Ended();
    void createMatchingLines();
    void createListMenu();
    void createFilterItem();
    void btnSearch_KeepKeyword();
    void createMatchInForce();
    // The keyword box's text under the match options in force.
    void takeKeyword();
    // Whether the keyword can be searched for; if not, the user is told why.
    bool keywordUsable();
    // The file a row of the results stands for.
    QByteArray resultAt(const QModelIndex &Row) const;
    // The keyword the results were found for.
    core::Keyword resultsKeyword() const;

    // What the checks and the run report, told to the routines below.
    core::Go tell(const core::Step &step, const QByteArray &path) override;
    void problem(const QByteArray &path, host::FileProblem problem);
    void busy(bool busy);
    // What kept part of a document or archive from being searched.
    void troubles(const QByteArray &path, const QString &message);
    core::Go askBinary(const QByteArray &path);
    void binaryStarting();
    core::Go nextPiece();
    void restRead();
    void binaryEnded();
    core::Go pause();
    const core::Keyword &keyword() const override { return mKeyword; }
    core::ReadMethod readMethod() const override { return core::ReadMethod(codeMain::gReadMethod); }
    core::Go goOn() const override;
    void runStarting() override;
    void showTotal(std::int64_t done, std::int64_t whole) override;
    void idle() override;
    std::uint64_t eventsHandled() const override { return mEventsHandled; }
    // Handles the events waiting, with what the run shows up to date.
    void handleEvents();
    // The search list's status panel with the byte total, once measured.
    void showListStatus(int count, std::int64_t bytes);
    void listTotalMeasured();

    bool mShown = false;
    core::Keyword mKeyword; // the text of the keyword box
    std::unique_ptr<RunDisplay> mDisplay;
    core::SearchRun *mRun = nullptr; // the run under way, the innermost when runs nest
    int mRunsStarted = 0; // the runs started so far
    int mRunNow = 0; // the number of the innermost run under way, 0 for none
    // The files the runs have named in the status panel, counted: the one named now, the one
    // the screen showed while the last events came, and the one Skip was clicked for.
    std::uint64_t mFileNamed = 0;
    std::uint64_t mFileOnScreen = 0;
    std::uint64_t mSkipFor = 0;
    int mWorkers = common::allCores();
    // The pauses of runs that handled what the user did, and the boxes they showed.
    std::uint64_t mEventsHandled = 0;
    // The files a run could not check: each told in a box, until the user asks for no more
    // boxes during the run; those passed over then are told in one box at its end.
    struct ProblemsUntold
    {
        bool quiet = false;
        core::FewNamed files; // not searched
        core::FewNamed partly; // searched in part: documents and archives
    };
    ProblemsUntold mProblemsUntold;
    QByteArray mMenuFolder; // the folder the directory list's menu was opened on
    core::KeywordHistory mHistory; // the keywords searched last
    // Why they could not be stored, until the user has been told, once.
    std::optional<host::SettingsFailure> mHistoryNotKept;
    bool mToldHistoryNotKept = false;
    core::FilterRules mFolderFilter = core::FilterRules::stored(); // what a folder brings
    QStringListModel *mHistoryShown; // what the keyword box offers of them
    PathRows *mListed; // the rows of lFiles: gFiles
    // A long list's byte total is measured aside; the panel shows it once it is known, unless
    // something else was shown there meanwhile.
    std::unique_ptr<codeMain::ByteTotal> mListTotal;
    QTimer *mListTotalWatch;
    int mListTotalCount = 0;
    QStringList mListTotalPanel;
    core::Keyword mResultsKeyword; // the keyword of the last run, when it started
    QHash<QByteArray, QPointer<frmLines>> mLinesShown; // the windows of matching lines, by file
};

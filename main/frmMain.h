#pragma once

#include <QMainWindow>

#include <array>
#include <cstdint>
#include <memory>

class QAction;
class QDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class DirListBox;
class DriveListBox;
class FileListBox;
class StatusPanel;
namespace textmatch {
class Matcher;
}

// The main window: the search list and its browser, the file checks, the search run and the
// opening of results.
class frmMain : public QMainWindow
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
    QListWidget *lFiles;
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
    QListWidget *lResults;
    QPushButton *btnEdit;
    std::array<QMenu *, 3> mnuBar;
    std::array<QAction *, 1> mnuFile;
    std::array<QAction *, 2> mnuOptions;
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
    void AddFile(QString Path, const QString &Name);
    void AddDirectory(QString Path);
    bool IsListed(const QString &Path, const QString &Name) const;
    void RemoveEntry(int k);
    void UpdateSearchButton();
    void ShowListStatus();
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
    void SearchBinary(const QString &FullPath);
    void AddResult(const QString &FullPath);
    void ShowFileProgress(std::int64_t Position, std::int64_t Length);
    void btnSkip_Click();

    // The search run.
    void btnSearch_Click();
    void RunSearch();
    void ShowSearchStatus(int Index);
    void ShowSearchDone(int Count);

    // Opening a result.
    void lResults_Click();
    void btnEdit_Click();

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

    bool mShown = false;
    // The length a check last took of a file, so that the run need not ask again for the same
    // file straight after.
    struct Measured
    {
        QString path;
        std::int64_t length = -1;
    };
    Measured mMeasured;
    // The text check's matcher, kept from file to file while the keyword stays the same.
    std::unique_ptr<textmatch::Matcher> mTextMatcher;
};

// SPDX-License-Identifier: MIT
// The benchmark program of the main window: times a whole search through the window and the
// add-all sequence, on the desktop host. Figures go to standard error as "NAME VALUE UNIT"
// lines, matching paths to standard output.

#include "bench/BenchSupport.h"
#include "core/codeMain.h"
#include "core/lists/FolderFilter.h"
#include "platform/desktop/DesktopHost.h"
#include "platform/desktop/Pointer.h"
#include "ui/controls/Fonts.h"
#include "ui/lines/frmLines.h"
#include "ui/main/Browser.h"
#include "ui/main/PathList.h"
#include "ui/main/StatusPanel.h"
#include "ui/main/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <git2.h>

#include <algorithm>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

int usage()
{
    say(u"usage: trawlix-bench-window search --list FILE --keyword KW [--method ascii|binary]"_s);
    say(u"           [--threads N]     (N workers check ahead; 0, the default: every core)"_s);
    say(u"           [-s] [-w] [-E] [-L] [-z|--inside]   (the match options, as the program's own)"_s);
    say(u"       trawlix-bench-window add-all DIR"_s);
    say(u"       trawlix-bench-window drop DIR [--make N [--work-tree]] [--keyword KW] [--threads N]"_s);
    say(u"           [--filter names|ignore|binary]   (through the folder filter)"_s);
    say(u"       trawlix-bench-window lines FILE KW   (its matching lines, from the result's menu)"_s);
    return 2;
}

QList<QByteArray> results(const PathListBox &list)
{
    QList<QByteArray> paths;
    for (int row = 0; row < list.count(); ++row)
        paths.append(list.rowPath(row));
    return paths;
}

// Closes any box that would otherwise wait for a user who is not there, and says so.
void dismissBoxes(QObject *owner)
{
    auto *timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            say(u"note: closed a box titled \""_s % modal->windowTitle() % u"\""_s);
            modal->close();
        }
    });
    timer->start(200);
}

// The window reads the settings through the desktop host; keep them away from the user's.
void useScratchSettings(const QTemporaryDir &dir)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
}

void showAndWait(frmMain &window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        say(u"note: the window was not exposed"_s);
    QCoreApplication::processEvents();
}

int searchWindow(const QList<QByteArray> &paths, const QString &keyword,
                 const textmatch::MatchOptions &match, std::int16_t method, int threads)
{
    QTemporaryDir settings;
    useScratchSettings(settings);
    host::DesktopHost desktop;
    host::InstallGuard guard(&desktop);
    frmMain window;
    if (threads > 0)
        window.setWorkers(threads);
    showAndWait(window);
    dismissBoxes(&window);
    codeMain::gReadMethod = method;
    window.MatchForThisStart(match);

    QElapsedTimer fill;
    fill.start();
    for (const QByteArray &path : paths) {
        const qsizetype cut = path.lastIndexOf('/');
        window.AddFile(path.left(cut + 1), path.mid(cut + 1));
    }
    window.ShowListStatus();
    QCoreApplication::processEvents();
    const double fillElapsed = seconds(fill);

    window.txtKeyword->setFocus();
    QTest::keyClicks(window.txtKeyword, keyword);
    if (window.txtKeyword->text() != keyword) {
        say(u"the keyword box reads \""_s % window.txtKeyword->text() % u"\""_s);
        return 1;
    }
    if (!window.btnSearch->isEnabled()) {
        say(u"the Search button is disabled"_s);
        return 1;
    }
    const long baseline = peakKiB();

    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(window.btnSearch, Qt::LeftButton);
    // The run lives inside the click; should it ever return early, wait for its end display.
    while (window.pStatus->lines().value(0) != u"Search completed!!"_s || codeMain::gSearching) {
        if (timer.elapsed() > 3'600'000) {
            say(u"the search did not end within an hour"_s);
            return 1;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const double elapsed = seconds(timer);

    printPaths(results(*window.lResults));
    sayFigure("elapsed", elapsed, "s");
    sayFigure("fill", fillElapsed, "s");
    sayCount("files", paths.size(), "files");
    sayCount("matches", window.lResults->count(), "files");
    say(u"end-display "_s % window.pStatus->lines().join(u'|'));
    sayCount("baseline-memory", baseline, "KiB");
    sayCount("peak-memory", peakKiB(), "KiB");
    return 0;
}

int search(const QStringList &args)
{
    const std::optional<SearchArguments> search = searchArguments(args);
    return search ? searchWindow(search->paths, search->keyword, search->match, search->method,
                                 search->threads)
                  : usage();
}

int addAll(const QString &directory)
{
    QTemporaryDir settings;
    useScratchSettings(settings);
    host::DesktopHost desktop;
    host::InstallGuard guard(&desktop);
    frmMain window;
    showAndWait(window);
    dismissBoxes(&window);

    QElapsedTimer fill;
    fill.start();
    window.fList->setPath(directory);
    const double fillElapsed = seconds(fill);
    const long baseline = peakKiB();

    QElapsedTimer timer;
    timer.start();
    window.btnAddA_Click();
    const double elapsed = seconds(timer);

    sayFigure("elapsed", elapsed, "s");
    sayFigure("file-list", fillElapsed, "s");
    sayCount("shown", window.fList->count(), "files");
    sayCount("listed", codeMain::gFiles.count(), "files");
    sayCount("rows", window.lFiles->count(), "files");
    sayCount("baseline-memory", baseline, "KiB");
    sayCount("peak-memory", peakKiB(), "KiB");
    return codeMain::gFiles.count() == window.fList->count() ? 0 : 1;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A tree of count small text files below root: folders of 1,000 files, ten such folders to a
// parent; every hundredth file holds kNeedle. As a Git work tree, it ignores the files whose
// names end in an odd digit and, below each parent, the folder e9. Made once; a tree that
// already holds them, as a mark beside it says, is used as it is.
constexpr char kNeedle[] = "needle";

bool makeTree(const QString &root, int count, bool workTree)
{
    const QString done = root + u".complete-"_s + QString::number(count);
    if (QFile::exists(done))
        return true;
    if (QDir(root).exists() && !QDir(root).removeRecursively())
        return false;
    for (int i = 0; i < count; ++i) {
        const QString parent = root % u"/d"_s % QString::number(i / 10000);
        const QString folder = parent % u"/e"_s % QString::number(i / 1000 % 10);
        if (i % 1000 == 0 && !QDir().mkpath(folder))
            return false;
        if (workTree && i % 10000 == 0 && !writeFile(parent % u"/.gitignore"_s, "e9/\n"))
            return false;
        QByteArray text = "file " + QByteArray::number(i)
            + " of the tree\nsome words to read through on the way\n";
        if (i % 100 == 0)
            text += QByteArray("a ") + kNeedle + " in the tree\n";
        if (!writeFile(folder % u"/file"_s % QString::number(i).rightJustified(6, u'0'), text))
            return false;
    }
    if (workTree) {
        git_libgit2_init();
        git_repository *repository = nullptr;
        const bool made
            = git_repository_init(&repository, QFile::encodeName(root).constData(), 0) == 0;
        git_repository_free(repository);
        git_libgit2_shutdown();
        if (!made || !writeFile(root % u"/.gitignore"_s, "file*[13579]\n"))
            return false;
    }
    QFile mark(done);
    return mark.open(QIODevice::WriteOnly);
}

// The folder filter of a drop: names passes over the folders e9, keeps the names that end in an
// even digit and drops those that end in 00; ignore follows the tree's ignore rules; binary
// reads the start of every file.
std::optional<core::FilterRules> filterNamed(const QString &name)
{
    core::FilterRules rules;
    if (name == u"names") {
        rules.include = u"*[02468]"_s;
        rules.exclude = u"*00"_s;
        rules.neverEnter = u"e9"_s;
    } else if (name == u"ignore") {
        rules.ignoreFiles = true;
    } else if (name == u"binary") {
        rules.skipBinary = true;
    } else {
        return std::nullopt;
    }
    return rules;
}

// The end of an adding through the folder filter is a box that counts what it passed over; the
// adding ends when it shows. Closed at once.
class EndBox : public QObject
{
public:
    explicit EndBox(const QElapsedTimer &timer)
        : mTimer(timer)
    {
        qApp->installEventFilter(this);
    }
    std::optional<double> shownAfter;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (box && event->type() == QEvent::Show && !shownAfter) {
            shownAfter = double(mTimer.nsecsElapsed()) / 1e9;
            QTimer::singleShot(0, box, &QWidget::close);
        }
        return false;
    }

private:
    const QElapsedTimer &mTimer;
};

// Watches the window while the tree is added: how often the search list paints, the longest
// time in which the window handled no events (so could paint nothing), and whether the pointer
// is busy meanwhile.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(const QWidget *window)
        : mWindow(window)
    {
        // A timer that is due at every turn of the event loop.
        connect(&mTicks, &QTimer::timeout, this, [this] { tick(); });
        mTicks.start(0);
        mSince.start();
    }

    int paints = 0;
    qint64 longestGapNs = 0;
    bool busy = false;

    void restart() { mSince.start(); }
    void stop()
    {
        tick();
        mTicks.stop();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }

private:
    void tick()
    {
        longestGapNs = std::max(longestGapNs, mSince.nsecsElapsed());
        mSince.start();
        busy = busy || MousePointer(mWindow) == host::kPointerBusy;
    }

    const QWidget *mWindow;
    QTimer mTicks;
    QElapsedTimer mSince;
};

// The time of one handler and the paint after it, as the user waits for it.
template<typename Handler> double handled(frmMain &window, Handler handler)
{
    QElapsedTimer timer;
    timer.start();
    handler();
    window.lFiles->viewport()->repaint();
    QCoreApplication::processEvents();
    return seconds(timer);
}

// Whether the panel shows the list's status for the files listed now.
bool showsListStatus(const frmMain &window)
{
    const QStringList &lines = window.pStatus->lines();
    return lines.size() == 5 && lines[0] == u"Number of files:"_s
        && lines[1].trimmed() == QString::number(codeMain::gFiles.count());
}

// Drops directory on the search list through the folder filter's rules; then, with a keyword,
// searches the files listed; then removes one row and clears the list.
int drop(const QString &directory, const QString &keyword, int threads,
         const core::FilterRules &rules)
{
    QTemporaryDir settings;
    useScratchSettings(settings);
    host::DesktopHost desktop;
    host::InstallGuard guard(&desktop);
    rules.store();
    frmMain window;
    if (threads > 0)
        window.setWorkers(threads);
    showAndWait(window);
    dismissBoxes(&window);

    QMimeData data;
    data.setData(u"text/uri-list"_s,
                 "file://"
                     + QFile::encodeName(QDir(directory).absolutePath()).toPercentEncoding("/")
                     + "\r\n");
    QWidget *target = window.lFiles->viewport();
    const QPoint at = target->rect().center();
    PaintWatch watch(&window);
    window.lFiles->viewport()->installEventFilter(&watch);
    const long baseline = peakKiB();

    QElapsedTimer timer;
    const EndBox endBox(timer);
    timer.start();
    watch.restart();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    // The adding runs from the event loop once the drop has ended.
    QCoreApplication::processEvents();
    const double elapsed = endBox.shownAfter.value_or(seconds(timer));
    watch.stop();
    window.lFiles->viewport()->removeEventFilter(&watch);
    // A long list's byte total is measured aside; the panel shows it when it is known.
    while (!showsListStatus(window) && timer.elapsed() < 600'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double status = seconds(timer);

    sayFigure("elapsed", elapsed, "s");
    sayFigure("status-shown", status, "s");
    sayCount("listed", codeMain::gFiles.count(), "files");
    sayCount("rows", window.lFiles->count(), "files");
    sayCount("list-paints", watch.paints, "paints");
    sayFigure("longest-without-events", double(watch.longestGapNs) / 1e6, "ms");
    sayCount("busy-pointer", watch.busy ? 1 : 0, "");
    say(u"status "_s % window.pStatus->lines().join(u'|'));
    sayCount("baseline-memory", baseline, "KiB");
    sayCount("listed-memory", peakKiB(), "KiB");
    const bool listed = dropped.isAccepted() && codeMain::gFiles.count() > 0
        && window.lFiles->count() == codeMain::gFiles.count();

    if (!keyword.isEmpty()) {
        window.txtKeyword->setText(keyword);
        QElapsedTimer search;
        search.start();
        QTest::mouseClick(window.btnSearch, Qt::LeftButton);
        while (window.pStatus->lines().value(0) != u"Search completed!!"_s || codeMain::gSearching)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        sayFigure("search", seconds(search), "s");
        sayCount("matches", window.lResults->count(), "files");
        sayCount("searched-memory", peakKiB(), "KiB");
        printPaths(results(*window.lResults));
    }

    // A remove, as a click on > does it, in the middle of the list: nine of them, one after
    // another, each with its paint.
    const int rows = window.lFiles->count();
    std::vector<double> removes;
    for (int remove = 0; remove < 9; ++remove) {
        window.lFiles->setCurrentRow(window.lFiles->count() / 2);
        removes.push_back(handled(window, [&] { window.btnRem1_Click(); }));
    }
    std::sort(removes.begin(), removes.end());
    sayFigure("remove-one", removes[removes.size() / 2], "s");
    sayFigure("remove-one-longest", removes.back(), "s");
    const bool removed = window.lFiles->count() == rows - 9;
    sayFigure("clear", handled(window, [&] { window.btnRemA_Click(); }), "s");
    sayCount("peak-memory", peakKiB(), "KiB");
    return listed && removed && window.lFiles->count() == 0 ? 0 : 1;
}

// "DIR [--make N [--work-tree]] [--keyword KW] [--threads N] [--filter NAME]"
int dropCommand(const QStringList &args)
{
    if (args.isEmpty())
        return usage();
    QString keyword;
    int threads = 0;
    int count = 0;
    bool workTree = false;
    core::FilterRules rules;
    for (qsizetype i = 1; i < args.size(); i += 2) {
        if (args[i] == u"--work-tree"_s) {
            workTree = true;
            --i;
            continue;
        }
        if (i + 1 == args.size())
            return usage();
        bool ok = true;
        if (args[i] == u"--make"_s) {
            count = args[i + 1].toInt(&ok);
            if (!ok || count <= 0)
                return usage();
        } else if (args[i] == u"--keyword"_s) {
            keyword = args[i + 1];
        } else if (args[i] == u"--threads"_s) {
            threads = args[i + 1].toInt(&ok);
            if (!ok || threads < 0)
                return usage();
        } else if (const std::optional<core::FilterRules> named = filterNamed(args[i + 1]);
                   args[i] == u"--filter"_s && named) {
            rules = *named;
        } else {
            return usage();
        }
    }
    if (count > 0 && !makeTree(args[0], count, workTree)) {
        say(u"could not make the tree in "_s % args[0]);
        return 1;
    }
    return drop(args[0], keyword, threads, rules);
}

// Searches one file through the window, then times Show Matching Lines on its result: from the
// menu item to the lines shown in their window.
int linesWindow(const QString &filePath, const QString &keyword)
{
    QTemporaryDir settings;
    useScratchSettings(settings);
    host::DesktopHost desktop;
    host::InstallGuard guard(&desktop);
    frmMain window;
    showAndWait(window);
    dismissBoxes(&window);
    codeMain::gReadMethod = codeMain::ReadBinary;

    const QByteArray path = QFile::encodeName(QFileInfo(filePath).absoluteFilePath());
    const qsizetype cut = path.lastIndexOf('/');
    window.AddFile(path.left(cut + 1), path.mid(cut + 1));
    window.txtKeyword->setText(keyword);
    QTest::mouseClick(window.btnSearch, Qt::LeftButton);
    if (window.lResults->count() != 1) {
        say(u"the search did not find the keyword in "_s % filePath);
        return 1;
    }
    window.lResults->setCurrentRow(0);
    const long baseline = peakKiB();

    QElapsedTimer timer;
    timer.start();
    window.mnuShowLines->trigger();
    frmLines *lines = window.findChild<frmLines *>();
    while (lines && lines->reading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Laid out and painted.
    QCoreApplication::processEvents();
    const double elapsed = seconds(timer);
    if (!lines)
        return 1;

    std::fwrite(lines->txtLines->toPlainText().toUtf8().append('\n').constData(), 1,
                std::size_t(lines->txtLines->toPlainText().toUtf8().size() + 1), stdout);
    sayFigure("elapsed", elapsed, "s");
    sayCount("rows", lines->txtLines->document()->blockCount(), "rows");
    sayCount("lines", lines->found().lines, "lines");
    sayCount("matches", lines->found().matches, "matches");
    sayCount("baseline-memory", baseline, "KiB");
    sayCount("peak-memory", peakKiB(), "KiB");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The window runs on the offscreen platform unless the caller chose one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Trawlix"_s);
    QApplication::setOrganizationName(u"Trawlix"_s);
    registerFontSubstitutes();

    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    if (command == u"search"_s)
        return search(args);
    if (command == u"add-all"_s && args.size() == 1)
        return addAll(args[0]);
    if (command == u"drop"_s && !args.isEmpty())
        return dropCommand(args);
    if (command == u"lines"_s && args.size() == 2 && !args[1].isEmpty())
        return linesWindow(args[0], args[1]);
    return usage();
}

// The benchmark program: times the program's own file checks, a whole search through the main
// window and the add-all sequence, so that bench/compare can set them beside other tools run on
// the same files. Figures go to standard error as "NAME VALUE UNIT" lines, matching paths to
// standard output.

#include "Browser.h"
#include "DesktopHost.h"
#include "Fonts.h"
#include "Matcher.h"
#include "ScriptedHost.h"
#include "StatusPanel.h"
#include "TextFeed.h"
#include "codeMain.h"
#include "frmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

using namespace Qt::StringLiterals;

namespace {

void say(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// ru_maxrss is in KiB on Linux.
long peakKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void sayFigure(const char *name, double value, const char *unit)
{
    std::fprintf(stderr, "%s %.6f %s\n", name, value, unit);
}

void sayCount(const char *name, long long value, const char *unit)
{
    std::fprintf(stderr, "%s %lld %s\n", name, value, unit);
}

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

int usage()
{
    say(u"usage: trawlix-bench search --list FILE --keyword KW [--method ascii|binary]"_s);
    say(u"           [--window [--coalesce-ms MS]]"_s);
    say(u"       trawlix-bench add-all DIR"_s);
    say(u"       trawlix-bench matcher FILE KW"_s);
    return 2;
}

// The files of a list, one path a line; empty lines are passed over.
std::optional<QStringList> readList(const QString &listPath)
{
    QFile file(listPath);
    if (!file.open(QIODevice::ReadOnly)) {
        say(u"cannot read the list "_s % listPath % u": "_s % file.errorString());
        return std::nullopt;
    }
    QStringList paths;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        if (!line.isEmpty())
            paths.append(QFile::decodeName(line));
    }
    return paths;
}

void printResults(const QListWidget &results)
{
    QByteArray out;
    for (int row = 0; row < results.count(); ++row)
        out += QFile::encodeName(results.item(row)->text()) + '\n';
    std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout);
    std::fflush(stdout);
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

// The window run reads the settings through the desktop host; keep them away from the user's.
void useScratchSettings(const QTemporaryDir &dir)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
}

// The desktop host with its yields coalesced: a yield within a frame (about 16 ms) of the last
// one that ran the event loop returns at once. To measure what coalesced painting would give.
class CoalescingHost final : public host::Host
{
public:
    explicit CoalescingHost(int frameMs)
        : mFrameMs(frameMs)
    {
        mLast.start();
    }
    int messageBox(const QString &text, int flags, const QString &title) override
    {
        return mDesktop.messageBox(text, flags, title);
    }
    QString getSetting(const QString &app, const QString &section, const QString &key,
                       const QString &defaultValue) override
    {
        return mDesktop.getSetting(app, section, key, defaultValue);
    }
    void saveSetting(const QString &app, const QString &section, const QString &key,
                     const QString &value) override
    {
        mDesktop.saveSetting(app, section, key, value);
    }
    void pumpEvents() override
    {
        if (mLast.elapsed() < mFrameMs)
            return;
        mDesktop.pumpEvents();
        mLast.restart();
    }
    int shellExecute(QWidget *window, const QString &operation, const QString &file,
                     const QString &parameters, const QString &directory, int showCmd) override
    {
        return mDesktop.shellExecute(window, operation, file, parameters, directory, showCmd);
    }
    int getOpenFileName(host::OpenFileName &record) override
    {
        return mDesktop.getOpenFileName(record);
    }
    void endProgram() override { mDesktop.endProgram(); }

private:
    host::DesktopHost mDesktop;
    QElapsedTimer mLast;
    int mFrameMs;
};

void showAndWait(frmMain &window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        say(u"note: the window was not exposed"_s);
    QCoreApplication::processEvents();
}

int searchChecks(const QStringList &paths, const QString &keyword, std::int16_t method)
{
    host::ScriptedHost scripted;
    host::InstallGuard guard(&scripted);
    frmMain window;
    window.txtKeyword->setText(keyword);
    codeMain::gReadMethod = method;
    codeMain::gSearching = true;
    const long baseline = peakKiB();

    QElapsedTimer timer;
    timer.start();
    for (const QString &path : paths)
        window.SearchAscii(path);
    const double elapsed = seconds(timer);

    codeMain::gSearching = false;
    printResults(*window.lResults);
    sayFigure("elapsed", elapsed, "s");
    sayCount("files", paths.size(), "files");
    sayCount("matches", window.lResults->count(), "files");
    sayCount("boxes", scripted.boxes.size(), "boxes");
    sayCount("baseline-memory", baseline, "KiB");
    sayCount("peak-memory", peakKiB(), "KiB");
    return 0;
}

int searchWindow(const QStringList &paths, const QString &keyword, std::int16_t method,
                 int coalesceMs)
{
    QTemporaryDir settings;
    useScratchSettings(settings);
    host::DesktopHost desktop;
    CoalescingHost coalescing(coalesceMs);
    host::InstallGuard guard(coalesceMs > 0 ? static_cast<host::Host *>(&coalescing) : &desktop);
    frmMain window;
    showAndWait(window);
    dismissBoxes(&window);
    codeMain::gReadMethod = method;

    QElapsedTimer fill;
    fill.start();
    for (const QString &path : paths) {
        const qsizetype cut = path.lastIndexOf(u'/');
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

    printResults(*window.lResults);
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
    QString listPath;
    QString keyword;
    bool keywordGiven = false;
    std::int16_t method = codeMain::ReadBinary;
    bool throughWindow = false;
    int coalesceMs = 0;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == u"--list"_s && hasValue) {
            listPath = args[++i];
        } else if (arg == u"--keyword"_s && hasValue) {
            keyword = args[++i];
            keywordGiven = true;
        } else if (arg == u"--method"_s && hasValue) {
            const QString name = args[++i];
            if (name == u"ascii"_s)
                method = codeMain::ReadAscii;
            else if (name == u"binary"_s)
                method = codeMain::ReadBinary;
            else
                return usage();
        } else if (arg == u"--window"_s) {
            throughWindow = true;
        } else if (arg == u"--coalesce-ms"_s && hasValue) {
            coalesceMs = args[++i].toInt();
        } else {
            return usage();
        }
    }
    if (listPath.isEmpty() || !keywordGiven || keyword.isEmpty())
        return usage();
    const std::optional<QStringList> paths = readList(listPath);
    if (!paths)
        return 1;
    return throughWindow ? searchWindow(*paths, keyword, method, coalesceMs)
                         : searchChecks(*paths, keyword, method);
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

// The best of three passes of work over size bytes, in GB/s.
double rate(std::size_t size, const std::function<void()> &work)
{
    double best = 0;
    for (int pass = 0; pass < 3; ++pass) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::max(best, double(size) / seconds(timer) / 1e9);
    }
    return best;
}

// Feeds a file held in memory to the matcher in pieces, as the checks do, and sets the rate
// beside that of a plain memchr over the same bytes.
int matcherThroughput(const QString &filePath, const QString &keyword)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        say(u"cannot read "_s % filePath % u": "_s % file.errorString());
        return 1;
    }
    std::string data(std::size_t(file.size()), '\0');
    std::size_t got = 0;
    while (got < data.size()) {
        const qint64 n = file.read(data.data() + got, qint64(data.size() - got));
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    data.resize(got);
    const QByteArray utf8 = keyword.toUtf8();
    const std::string_view key(utf8.constData(), std::size_t(utf8.size()));
    bool found = false;

    auto feedAll = [&](auto &sink, std::size_t piece) {
        for (std::size_t at = 0; at < data.size(); at += piece)
            sink.feed(data.data() + at, std::min(piece, data.size() - at));
        sink.finish();
        found = found || sink.found();
    };
    auto matcherRate = [&](std::size_t piece) {
        return rate(data.size(), [&] {
            textmatch::Matcher matcher(key);
            feedAll(matcher, piece);
        });
    };
    auto feedRate = [&](textmatch::FeedOptions options) {
        return rate(data.size(), [&] {
            textmatch::Matcher matcher(key);
            textmatch::TextFeed feed(matcher, options);
            feedAll(feed, 8192);
        });
    };

    // The byte that occurs least often, so that memchr runs at its best.
    std::array<std::size_t, 256> counts {};
    for (const char c : data)
        ++counts[static_cast<unsigned char>(c)];
    const int rareByte = int(std::min_element(counts.begin(), counts.end()) - counts.begin());
    std::size_t hits = 0;
    const double memchrRate = rate(data.size(), [&] {
        const char *at = data.data();
        const char *end = at + data.size();
        while ((at = static_cast<const char *>(std::memchr(at, rareByte, std::size_t(end - at))))) {
            ++hits;
            ++at;
        }
    });

    sayFigure("throughput", matcherRate(8192), "GB/s");
    sayFigure("throughput-131072", matcherRate(131072), "GB/s");
    sayFigure("ascii-check-feed", feedRate({ .nulAsSpace = false, .watchEofMark = true }), "GB/s");
    sayFigure("binary-check-feed", feedRate({ .nulAsSpace = true, .watchEofMark = false }), "GB/s");
    sayFigure("memchr", memchrRate, "GB/s");
    sayCount("bytes", qint64(data.size()), "bytes");
    sayCount("found", found ? 1 : 0, "");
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
    if (command == u"matcher"_s && args.size() == 2 && !args[1].isEmpty())
        return matcherThroughput(args[0], args[1]);
    return usage();
}

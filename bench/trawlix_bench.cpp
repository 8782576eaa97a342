// SPDX-License-Identifier: MIT
// The benchmark program of the search engine: times its file checks over a list of files and
// its matcher over a file in memory, so that bench/compare can set them beside other tools run
// on the same files. The window's own figures come from trawlix-bench-window.

#include "bench/BenchSupport.h"
#include "common/Threads.h"
#include "core/check/FileCheck.h"
#include "core/codeMain.h"
#include "core/lines/MatchingLines.h"
#include "core/lists/FolderWalk.h"
#include "core/match/Matcher.h"
#include "core/match/TextFeed.h"
#include "core/readers/Reader.h"
#include "core/run/SearchRun.h"
#include "platform/testing/ScriptedHost.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

int usage()
{
    // Goes to standard error through say, so standard output holds matching paths and lines alone.
    // The 2 it returns is the exit status, which lets a caller write "return usage()".
    say(u"usage: trawlix-bench search --list FILE --keyword KW [--method ascii|binary]"_s);
    say(u"           [--threads N]     (N workers check ahead; 0, the default: every core)"_s);
    say(u"           [-s] [-w] [-E] [-L] [-z|--inside]   (the match options, as the program's own)"_s);
    say(u"       trawlix-bench tree DIR --keyword KW [--threads N]   (the files below DIR, Binary)"_s);
    say(u"       trawlix-bench matcher FILE KW"_s);
    say(u"       trawlix-bench lines FILE KW     (the matching lines of one file)"_s);
    say(u"       trawlix-bench inside --list FILE --keyword KW [--threads N] [--whole]"_s);
    say(u"           (the files read through the readers; N threads, 1 by default, 0 every core,"_s);
    say(u"            a reader each;"_s);
    say(u"            a file stops at its first match unless --whole)"_s);
    return 2;
}

// Takes what a run reports as the window would, without showing it: matches kept, no pauses,
// no questions (the method is never Ask here), problems counted.
class BenchSink final : public core::RunSink
{
public:
    // The keyword is built here once, with the match options, and handed out by reference from
    // keyword(), so the sink must outlive the run that reads it.
    BenchSink(const QString &keyword, core::ReadMethod method, textmatch::MatchOptions match = {})
        : mKeyword(keyword, match)
        , mMethod(method)
    { }

    QList<QByteArray> matches;
    int problems = 0;
    int filesSearched = 0;

    core::Go tell(const core::Step &step, const QByteArray &path) override
    {
        // Steps of other kinds are passed over. Matches are kept in the order in which they are
        // told, and that is the order in which they are printed.
        if (step.kind == core::Step::Kind::Problem)
            ++problems;
        else if (step.kind == core::Step::Kind::Match)
            matches.append(path);
        // Neither this nor goOn() ends a run early, so the time measured covers the whole list,
        // problems included.
        return core::Go::On;
    }
    const core::Keyword &keyword() const override { return mKeyword; }
    core::ReadMethod readMethod() const override { return mMethod; }
    core::Go goOn() const override { return core::Go::On; }
    void runStarting() override { }
    void ShowSearchStatus(int) override { }
    void showTotal(std::int64_t, std::int64_t) override { }
    void ShowSearchDone(int Count) override { filesSearched = Count; }
    void idle() override { }
    std::uint64_t eventsHandled() const override { return 0; }

private:
    core::Keyword mKeyword;
    core::ReadMethod mMethod;
};

int searchChecks(const QList<QByteArray> &paths, const QString &keyword, std::int16_t method,
                 int threads, const textmatch::MatchOptions &match)
{
    // A keyword can be unusable under its options, such as a regular expression that does not
    // parse. It is tried before the host and the file list are set up, and a fault ends with the
    // same status as a usage error.
    if (const std::optional<textmatch::PatternFault> fault
        = core::Keyword(keyword, match).fault()) {
        say(u"the keyword cannot be used: "_s % QString::fromStdString(fault->reason));
        return 2;
    }
    host::ScriptedHost host;
    // Declared after the host, so it is destroyed first, while the host it was given still exists.
    host::InstallGuard guard(&host);
    for (const QByteArray &path : paths) {
        // The folder part keeps its slash: "/a/b.txt" has cut 2 and gives "/a/" and "b.txt".
        // Without a slash cut is -1, so the folder is empty and the name is the whole path.
        const qsizetype cut = path.lastIndexOf('/');
        codeMain::gFiles.append({ path.left(cut + 1), path.mid(cut + 1) });
    }
    BenchSink sink(keyword, core::ReadMethod(method), match);
    // Read once the list is filled and before the run. The figure is a high-water mark that does
    // not fall, so its distance from peak-memory shows how far the run raised the peak.
    const long baseline = peakKiB();

    QElapsedTimer timer;
    timer.start();
    core::SearchRun(codeMain::gFiles, sink, threads > 0 ? threads : common::allCores()).run();
    const double elapsed = seconds(timer);

    // Printed after the clock is read, so that writing the paths is not part of elapsed.
    printPaths(sink.matches);
    sayFigure("elapsed", elapsed, "s");
    sayCount("files", paths.size(), "files");
    sayCount("searched", sink.filesSearched, "files");
    sayCount("matches", sink.matches.size(), "files");
    sayCount("boxes", sink.problems, "boxes");
    sayCount("baseline-memory", baseline, "KiB");
    sayCount("peak-memory", peakKiB(), "KiB");
    return 0;
}

// The files below a folder listed as a drop lists them, then searched: the engine's memory for
// a tree, with no list of paths of the benchmark's own beside it.
int searchTree(const QStringList &args)
{
    QString keyword;
    int threads = 0;
    // args[0] is the folder, which main has made sure of; options follow in pairs from index 1. An
    // unpaired last argument does not enter the loop and is caught by the size check after it.
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        bool ok = true;
        if (args[i] == u"--keyword"_s)
            keyword = args[i + 1];
        else if (args[i] == u"--threads"_s)
            threads = args[i + 1].toInt(&ok);
        if (!ok || threads < 0 || (args[i] != u"--keyword"_s && args[i] != u"--threads"_s))
            return usage();
    }
    // A folder and whole pairs make an odd count. "DIR --keyword" has size 2 and is refused here,
    // as is a command without a keyword.
    if (args.size() % 2 == 0 || keyword.isEmpty())
        return usage();
    host::ScriptedHost host;
    host::InstallGuard guard(&host);
    QElapsedTimer listing;
    listing.start();
    // Each file goes straight into the list that the run reads, and the walk is told to go on at
    // every question.
    core::FolderWalk walk([](const QByteArray &folder,
                             const QByteArray &name) { codeMain::gFiles.add(folder, name); },
                          [] { return core::FolderWalk::Next::On; });
    walk.walk(QFile::encodeName(args[0]));
    const double listed = seconds(listing);
    BenchSink sink(keyword, core::ReadMethod::Binary);
    // Here the peak already includes the walk and the filled list, which is why it is reported as
    // listed-memory.
    const long baseline = peakKiB();

    QElapsedTimer timer;
    timer.start();
    core::SearchRun(codeMain::gFiles, sink, threads > 0 ? threads : common::allCores()).run();
    const double elapsed = seconds(timer);

    printPaths(sink.matches);
    sayFigure("elapsed", elapsed, "s");
    sayFigure("listing", listed, "s");
    sayCount("files", codeMain::gFiles.count(), "files");
    sayCount("matches", sink.matches.size(), "files");
    sayCount("listed-memory", baseline, "KiB");
    sayCount("peak-memory", peakKiB(), "KiB");
    return 0;
}

int search(const QStringList &args)
{
    // Nothing comes back for a list that cannot be read too, so the usage text then follows the
    // reason already said.
    const std::optional<SearchArguments> search = searchArguments(args);
    return search ? searchChecks(search->paths, search->keyword, search->method, search->threads,
                                 search->match)
                  : usage();
}

// The best of three passes of work over size bytes, in GB/s.
double rate(std::size_t size, const std::function<void()> &work)
{
    // GB means 1e9 bytes: 2e9 bytes in 0.5 s give 4. The work runs three times, so whatever it
    // changes outside itself is changed three times.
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
    // One read may return less than was asked for, so reading goes on until the buffer is full,
    // the file ends or an error comes.
    while (got < data.size()) {
        const qint64 n = file.read(data.data() + got, qint64(data.size() - got));
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    // Cuts off the zero bytes left when the file gave less than its size promised; they would
    // otherwise be matched and counted in the rates.
    data.resize(got);
    const QByteArray utf8 = keyword.toUtf8();
    // A view into utf8, which must therefore stay alive and unchanged as long as key is used.
    const std::string_view key(utf8.constData(), std::size_t(utf8.size()));
    bool found = false;

    // Works for a Matcher and a TextFeed alike, as both have feed, finish and found. The last
    // piece is what remains: 20,000 bytes in pieces of 8,192 go as 8,192, 8,192 and 3,616. The
    // result is asked for after finish, and found stays true once any pass has matched.
    auto feedAll = [&](auto &sink, std::size_t piece) {
        for (std::size_t at = 0; at < data.size(); at += piece)
            sink.feed(data.data() + at, std::min(piece, data.size() - at));
        sink.finish();
        found = found || sink.found();
    };
    auto matcherRate = [&](std::size_t piece) {
        return rate(data.size(), [&] {
            // A new matcher for every pass, so no state carries over; building it is part of the
            // time.
            textmatch::Matcher matcher(key);
            feedAll(matcher, piece);
        });
    };
    // The piece size is that of the first matcher figure, so the difference between the two rates
    // is what the feed adds.
    auto feedRate = [&](textmatch::FeedOptions options) {
        return rate(data.size(), [&] {
            textmatch::Matcher matcher(key);
            textmatch::TextFeed feed(matcher, options);
            feedAll(feed, 8192);
        });
    };

    // The byte that occurs least often, so that memchr runs at its best.
    std::array<std::size_t, 256> counts {};
    // A plain char may be negative, which would index outside the table, hence the cast.
    for (const char c : data)
        ++counts[static_cast<unsigned char>(c)];
    // The first of the lowest counts wins. A byte absent from the file has count 0, and memchr
    // then crosses all the data in one call.
    const int rareByte = int(std::min_element(counts.begin(), counts.end()) - counts.begin());
    std::size_t hits = 0;
    const double memchrRate = rate(data.size(), [&] {
        const char *at = data.data();
        const char *end = at + data.size();
        // Each search resumes one byte past the last hit. After a hit on the final byte the
        // remaining length is 0, memchr returns null and the loop ends.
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
    // Must come after the rates above, since it is their passes that set found.
    sayCount("found", found ? 1 : 0, "");
    sayCount("peak-memory", peakKiB(), "KiB");
    return 0;
}

// Finds the matching lines of one file as the lines window does, and prints them as
// "number:text" (for the Binary method "offset:text").
int matchingLines(const QString &filePath, const QString &keyword)
{
    const std::unique_ptr<host::FileAccess> files = host::localFiles();
    QElapsedTimer timer;
    timer.start();
    const core::MatchingLines found
        = core::findMatchingLines(*files, QFile::encodeName(filePath), core::Keyword(keyword));
    const double elapsed = seconds(timer);
    QByteArray out;
    // The number before the colon is the byte offset when the file was read as binary, otherwise
    // the line number.
    for (const core::MatchingLine &row : found.rows)
        out += QByteArray::number(found.binary ? row.offset : row.line) + ':' + row.text.toUtf8()
            + '\n';
    std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout);
    sayFigure("elapsed", elapsed, "s");
    sayCount("rows", qint64(found.rows.size()), "rows");
    sayCount("lines", found.lines, "lines");
    sayCount("matches", found.matches, "matches");
    sayCount("peak-memory", peakKiB(), "KiB");
    // A file problem shows in the exit status only; the rows and figures found up to then are
    // printed all the same.
    return found.problem == host::FileProblem::None ? 0 : 1;
}

// Whether the text inside one file holds the keyword, each text matched as a file of its own.
bool foundInside(readers::Reader &reader, host::FileAccess &files, const QByteArray &path,
                 textmatch::Matcher &matcher, bool whole, std::atomic<int> &troubled)
{
    host::FileProblem problem = host::FileProblem::None;
    const std::unique_ptr<host::ReadableFile> file = files.open(path, problem);
    // A file that cannot be opened, or that the reader does not take, counts as no match and is
    // not added to troubled.
    if (!file || !reader.open(*file, path))
        return false;
    bool found = false;
    std::optional<textmatch::TextFeed> feed;
    readers::Piece piece;
    while (reader.next(piece)) {
        if (piece.begins) {
            // A new text begins, so the one before it is complete. It has to be finished before
            // its result is taken, and this happens before the matcher is reset for the next.
            if (feed) {
                feed->finish();
                found = found || feed->found();
            }
            // The early stop comes at the border between texts: a match in the first text ends the
            // reading when the second begins.
            if (found && !whole)
                break;
            // The matcher is shared by all texts and by all files of a worker. Without the reset,
            // the end of one text and the start of the next could join into a match.
            matcher.reset();
            feed.emplace(matcher);
        }
        // Relies on the first piece of a file having begins set, as that is what creates the feed.
        feed->feed(piece.text.data(), piece.text.size());
    }
    // The last text has no later piece to finish it, so it is finished here. After an early stop
    // the feed was already finished in the loop, and the condition keeps it from being finished
    // twice.
    if (feed && !(found && !whole)) {
        feed->finish();
        found = found || feed->found();
    }
    // Counts files, not troubles: a file adds one however many it had. Asked before the reader is
    // closed.
    if (!reader.troubles().empty())
        ++troubled;
    reader.close();
    return found;
}

// Reads every listed file through the readers, a thread and a reader to every worker, and
// prints the files whose text inside holds the keyword.
int inside(QStringList args)
{
    // Taken out first, because searchArguments refuses an option it does not know; this is why
    // args is a copy.
    const bool whole = args.removeAll(u"--whole"_s) > 0;
    const std::optional<SearchArguments> given = searchArguments(args);
    if (!given)
        return usage();
    // The parsed count is 0 both when the option is absent and when 0 was given, so the arguments
    // are looked at again. No option gives 1 worker, "--threads 0" every core, "--threads 4" four.
    const int threads = !args.contains(u"--threads"_s) ? 1
        : given->threads == 0                          ? common::allCores()
                                                       : given->threads;
    const QList<QByteArray> &paths = given->paths;
    // One char per path rather than vector<bool>, whose packed bits share memory: workers may then
    // write to neighbouring entries without a lock.
    std::vector<char> matched(std::size_t(paths.size()), 0);
    std::atomic<qsizetype> next { 0 }; // taken by every worker
    std::atomic<int> troubled { 0 }; // counted by every worker
    const std::string keyword = given->keyword.toStdString();
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // Captures the locals by reference, so every worker must be joined before this function
        // leaves. Reader, file access and matcher belong to one worker each, because foundInside
        // changes them without a lock.
        workers.emplace_back([&] {
            readers::Reader reader;
            const std::unique_ptr<host::FileAccess> files = host::localFiles();
            textmatch::Matcher matcher(keyword);
            // The atomic increment gives each index to one worker only, and a worker that draws an
            // index past the end stops. Slow files therefore do not hold up the others.
            for (qsizetype i = next++; i < paths.size(); i = next++)
                matched[std::size_t(i)]
                    = foundInside(reader, *files, paths[i], matcher, whole, troubled);
        });
    }
    // Only after the joins are all entries of matched written and visible to this thread.
    for (std::thread &worker : workers)
        worker.join();
    const double elapsed = seconds(timer);
    QList<QByteArray> matches;
    // Going by index prints the matches in the order of the list, whichever worker finished first.
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (matched[std::size_t(i)])
            matches.append(paths[i]);
    }
    printPaths(matches);
    sayFigure("elapsed", elapsed, "s");
    sayCount("files", qint64(paths.size()), "files");
    sayCount("matches", qint64(matches.size()), "files");
    sayCount("troubled", troubled.load(), "files");
    sayCount("peak-memory", peakKiB(), "KiB");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Drops the program's own name, so the command comes first and its arguments start at index 0
    // once it is taken.
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    if (command == u"search"_s)
        return search(args);
    // searchTree reads args[0] unchecked, so the folder must be present here. A command with the
    // wrong number of arguments falls through to the usage text.
    if (command == u"tree"_s && !args.isEmpty())
        return searchTree(args);
    if (command == u"matcher"_s && args.size() == 2 && !args[1].isEmpty())
        return matcherThroughput(args[0], args[1]);
    if (command == u"inside"_s)
        return inside(args);
    if (command == u"lines"_s && args.size() == 2 && !args[1].isEmpty())
        return matchingLines(args[0], args[1]);
    return usage();
}

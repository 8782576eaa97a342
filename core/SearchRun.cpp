// SPDX-License-Identifier: MIT
#include "core/SearchRun.h"

#include "common/codeCommon.h"
#include "core/codeMain.h"
#include "platform/Host.h"

#include <chrono>
#include <thread>

namespace core {

namespace {

using codeMain::gFilesSearched;
using codeMain::gSearching;
using codeMain::gSkip;

// How long the run waits for a worker before it lets the window handle the user's input.
constexpr auto kFrame = std::chrono::milliseconds(16);

} // namespace

SearchRun::SearchRun(codeMain::FileList &files, RunSink &sink, int workers)
    : mFiles(files)
    , mSink(sink)
    , mChecks(host::current().files())
{
    for (int worker = 0; worker < workers; ++worker)
        mWorkerFiles.push_back(host::current().files());
}

SearchRun::~SearchRun() = default;

void SearchRun::stop()
{
    if (mAhead)
        mAhead->stop();
}

void SearchRun::yield()
{
    mSink.yield();
    if (!gSearching)
        stop();
    if (mAhead)
        mAhead->setEvents(mSink.eventsHandled());
}

void SearchRun::run()
{
    // The list is measured on the workers' threads before they check anything.
    const std::int64_t totalBytes = mWorkerFiles.empty() ? mFiles.totalBytes(mChecks.files())
                                                         : mFiles.totalBytes(mWorkerFiles);
    mSink.runStarting();
    gFilesSearched = 0;
    if (mFiles.count() >= 1)
        mSink.ShowSearchStatus(1);
    yield();

    mFileCount = mFiles.count();
    if (!mWorkerFiles.empty()) {
        mAhead = std::make_unique<LookAhead>(std::move(mWorkerFiles), PieceSizes(),
                                             LookAhead::Limits());
        mAhead->setEvents(mSink.eventsHandled());
        startLookAhead(1);
    }
    std::int64_t bytesDone = 0;
    for (int index = 1; index <= mFileCount; ++index) {
        if (index > mFiles.count())
            break;
        // A Stop in the last pause leaves the file unread.
        const QByteArray checked = mFiles.fullPath(index);
        const bool checking = gSearching;
        if (checking)
            check(index, checked);
        mSink.busy(false);

        // A file gone since its check (or a slot gone with it) adds nothing.
        if (index <= mFiles.count()) {
            const QByteArray path = mFiles.fullPath(index);
            const std::int64_t length
                = checking && path == checked ? mLastLength : mChecks.files().length(path);
            if (length > 0)
                bytesDone += length;
        }
        // With nothing but empty files there are no bytes to share out; the files done stand in.
        if (totalBytes > 0)
            mSink.showTotal(bytesDone, totalBytes);
        else
            mSink.showTotal(index, mFileCount);

        if (!gSearching) {
            stop();
            mSink.ShowSearchDone(gFilesSearched);
            mSink.yield();
            return;
        }
        // Only a file that this run will check next is named.
        if (index < mFileCount && index < mFiles.count())
            mSink.ShowSearchStatus(index + 1);
        ++gFilesSearched;
        yield();
    }
    stop();
    mSink.ShowSearchDone(gFilesSearched);
    mSink.yield();
}

void SearchRun::startLookAhead(int index)
{
    std::vector<QByteArray> paths;
    const int last = std::min(mFileCount, mFiles.count());
    paths.reserve(std::size_t(std::max(0, last - index + 1)));
    for (int slot = index; slot <= last; ++slot)
        paths.push_back(mFiles.fullPath(slot));
    mAheadBase = index;
    mAheadKeyword = mSink.keyword();
    mAheadMethod = ReadMethod(codeMain::gReadMethod);
    mAheadList = mFiles.generation();
    mAhead->start(std::move(paths), mAheadKeyword, mAheadMethod);
}

void SearchRun::checkOnTheSpot(const QByteArray &path, ReadMethod method)
{
    mChecks.searchText(path, mSink.keyword(), method, mSink);
    mLastLength = mChecks.lastLength();
}

void SearchRun::check(int index, const QByteArray &path)
{
    const ReadMethod method = ReadMethod(codeMain::gReadMethod);
    mLastLength = -1;
    if (!mAhead) {
        checkOnTheSpot(path, method);
        return;
    }
    // What the workers check follows the list, the keyword and the read method as they are.
    if (mFiles.generation() != mAheadList || !mSink.keyword().sameAs(mAheadKeyword)
        || method != mAheadMethod)
        startLookAhead(index);

    std::shared_ptr<Job> job;
    while (!(job = mAhead->take(std::size_t(index - mAheadBase),
                                std::chrono::steady_clock::now() + kFrame))) {
        mSink.idle();
        mAhead->setEvents(mSink.eventsHandled());
        if (!gSearching) {
            stop();
            return;
        }
    }
    std::optional<Job::State> settled = job->settled();
    Job::State state = settled ? std::move(*settled) : job->state();
    while (!state.identityKnown && !state.done) {
        if (!waitFor(*job, state, false)) {
            job->cancel(); // the file during which the run stopped
            return;
        }
    }
    // A file that the user may have changed since the worker opened it is looked at again; one
    // that changed is read again, as it is now.
    const bool suspect = job->confirmed() != mSink.eventsHandled();
    if (state.abandoned || job->path != path
        || (suspect && mChecks.files().identity(path) != state.identity)) {
        job->cancel();
        checkOnTheSpot(path, method);
        return;
    }
    replay(*job, std::move(state), path, method);
}

bool SearchRun::waitFor(Job &job, Job::State &state, bool binary)
{
    for (;;) {
        Job::State next
            = job.waitForChange(state.changes, std::chrono::steady_clock::now() + kFrame);
        if (next.changes != state.changes) {
            state = std::move(next);
            return true;
        }
        mSink.idle();
        mAhead->setEvents(mSink.eventsHandled());
        if (!gSearching)
            stop();
        if (!gSearching || (binary && gSkip))
            return false;
    }
}

void SearchRun::replay(Job &job, Job::State state, const QByteArray &path, ReadMethod method)
{
    using Kind = Report::Kind;
    const std::int64_t lengthAtOpen = state.identity ? state.identity->length : -1;
    bool binary = false; // in the Binary read
    bool ended = false; // the Binary read's exit told
    bool restRead = false;
    bool matchDecided = false; // the keyword changed under the Binary read: searched again
    std::int64_t piece = 0; // the pieces told of the current report
    for (std::size_t at = 0;;) {
        if (at >= state.reports.size()) {
            if (state.done && state.abandoned) {
                // Stopped under the worker: the run has stopped, and so ends the file's read.
                if (binary && !ended) {
                    mSink.nextPiece();
                    mSink.binaryEnded();
                }
                mLastLength = lengthAtOpen;
                return;
            }
            if (state.done)
                break;
            if (!waitFor(job, state, false)) {
                job.cancel(); // the file during which the run stopped
                return;
            }
            continue;
        }
        const Report report = state.reports[at];
        switch (report.kind) {
        case Kind::Problem:
            mSink.problem(path, host::FileProblem(report.value));
            break;
        case Kind::Busy:
            mSink.busy(report.value != 0);
            if (binary && restRead && report.value == 0 && !mSink.keyword().sameAs(mAheadKeyword)) {
                // The match is the keyword's in force now: the file is searched again for it.
                while (!state.done)
                    waitFor(job, state, false);
                host::FileProblem problem = host::FileProblem::None;
                const bool found
                    = mChecks.searchAgain(path, state.length, mSink.keyword(), problem);
                if (problem != host::FileProblem::None) {
                    mSink.busy(false);
                    mSink.problem(path, problem);
                    mSink.binaryEnded();
                    mLastLength = state.length;
                    return;
                }
                if (found)
                    mSink.AddResult(path);
                matchDecided = true;
            }
            break;
        case Kind::EofMark: {
            const bool read = method == ReadMethod::Binary
                || (method == ReadMethod::Ask
                    && mSink.askBinary(path) == CheckSink::BinaryAnswer::Binary);
            if (!read) {
                job.cancel();
                mLastLength = lengthAtOpen;
                return;
            }
            if (job.method != ReadMethod::Binary) {
                // The worker stopped at the mark: the Binary read is made here.
                job.cancel();
                mChecks.searchBinary(path, mSink);
                mLastLength = mChecks.lastLength();
                return;
            }
            binary = true;
            break;
        }
        case Kind::BinaryStarting:
            mSink.binaryStarting();
            break;
        case Kind::Pieces:
            for (; piece < report.count; ++piece) {
                if (mSink.nextPiece() != CheckSink::Go::On) {
                    job.cancel();
                    mSink.binaryEnded();
                    mLastLength = lengthAtOpen;
                    return;
                }
                mSink.ShowFileProgress(report.value + piece * report.step, report.length);
                yield();
            }
            // More pieces may come of this run while it is the last report.
            if (at + 1 == state.reports.size() && !state.done) {
                if (!waitFor(job, state, true) && mSink.nextPiece() != CheckSink::Go::On) {
                    job.cancel();
                    mSink.binaryEnded();
                    mLastLength = lengthAtOpen;
                    return;
                }
                continue;
            }
            piece = 0;
            break;
        case Kind::RestRead:
            mSink.restRead();
            restRead = true;
            break;
        case Kind::Yield:
            yield();
            break;
        case Kind::Match:
            if (!matchDecided)
                mSink.AddResult(path);
            break;
        case Kind::BinaryEnded:
            mSink.binaryEnded();
            ended = true;
            break;
        }
        ++at;
    }
    mLastLength = state.length;
}

} // namespace core

// SPDX-License-Identifier: MIT
#include "core/run/SearchRun.h"

#include "core/lists/FileList.h"
#include "platform/Host.h"

#include <chrono>

namespace core {

namespace {

using Kind = Step::Kind;

// How long the run waits for a worker before it lets the window handle the user's input.
constexpr std::chrono::milliseconds kFrame { host::kFrameMs };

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

Go SearchRun::tell(const Step &step, const QByteArray &path)
{
    const Go go = mSink.tell(step, path);
    if (step.kind == Kind::Pause) {
        noteEvents();
        if (go == Go::Stop)
            stop();
    }
    return go;
}

void SearchRun::idle()
{
    mSink.idle();
    noteEvents();
}

void SearchRun::noteEvents()
{
    const std::uint64_t events = mSink.eventsHandled();
    if (events == mEventsSeen)
        return;
    mEventsSeen = events;
    // A folder kept open since before may have been renamed or replaced meanwhile.
    mChecks.files().forgetFolders();
    if (mAhead)
        mAhead->setEvents(events);
}

void SearchRun::run()
{
    mEventsSeen = mSink.eventsHandled();
    // The workers begin on the list while it is measured: they show nothing before the run
    // comes to their files.
    std::vector<std::unique_ptr<host::FileAccess>> measuring;
    if (!mWorkerFiles.empty()) {
        for (std::size_t thread = 0; thread < mWorkerFiles.size(); ++thread)
            measuring.push_back(host::current().files());
        mAhead = std::make_unique<LookAhead>(std::move(mWorkerFiles), PieceSizes(),
                                             LookAhead::Limits());
        mAhead->setEvents(mEventsSeen);
        mFileCount = mFiles.count();
        startLookAhead(1, mSink.readMethod());
    }
    const std::int64_t totalBytes
        = measuring.empty() ? mFiles.totalBytes(mChecks.files()) : mFiles.totalBytes(measuring);
    measuring.clear();
    mSink.runStarting();
    int searched = 0;
    if (mFiles.count() >= 1)
        mSink.ShowSearchStatus(1);
    tell({ Kind::Pause }, QByteArray());

    mFileCount = mFiles.count();
    std::int64_t bytesDone = 0;
    QByteArray checked;
    for (int index = 1; index <= mFileCount && index <= mFiles.count(); ++index) {
        // A Stop in the last pause leaves the file unread.
        mFiles.fullPathInto(index, checked);
        const std::uint64_t list = mFiles.generation();
        const bool checking = mSink.goOn() == Go::On;
        const Go answer = checking ? check(index, checked) : Go::Stop;
        mSink.tell({ Kind::Busy, 0 }, checked);

        // A file gone since its check (or a slot gone with it) adds nothing. While nothing was
        // removed, the slot still holds the file checked.
        if (index <= mFiles.count()) {
            const QByteArray path = mFiles.generation() == list ? checked : mFiles.fullPath(index);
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

        if (answer == Go::Stop || mSink.goOn() == Go::Stop)
            break;
        // Only a file that this run will check next is named.
        if (index < mFileCount && index < mFiles.count())
            mSink.ShowSearchStatus(index + 1);
        if (answer == Go::On)
            ++searched;
        tell({ Kind::Pause }, QByteArray());
    }
    stop();
    mSink.ShowSearchDone(searched);
    tell({ Kind::Pause }, QByteArray());
}

bool SearchRun::aheadCovers(int index, ReadMethod method) const
{
    return mAhead && mFiles.generation() == mAheadList && mSink.keyword().sameAs(mAheadKeyword)
        && method == mAheadMethod && index >= mAheadBase && index < mAheadBase + mAheadCount;
}

void SearchRun::startLookAhead(int index, ReadMethod method)
{
    mAheadBase = index;
    mAheadCount = std::max(0, std::min(mFileCount, mFiles.count()) - index + 1);
    mAheadKeyword = mSink.keyword();
    mAheadMethod = method;
    mAheadList = mFiles.generation();
    mAhead->start(mFiles.snapshot(), mAheadBase, mAheadCount, mAheadKeyword, mAheadMethod);
}

Go SearchRun::checkOnTheSpot(const QByteArray &path, ReadMethod method)
{
    const Go answer = mChecks.searchText(path, mSink.keyword(), method, *this);
    mLastLength = mChecks.lastLength();
    return answer;
}

Go SearchRun::check(int index, const QByteArray &path)
{
    const ReadMethod method = mSink.readMethod();
    mLastLength = -1;
    if (!mAhead)
        return checkOnTheSpot(path, method);
    // What the workers check follows the list, the keyword and the read method as they are,
    // and every slot the run reaches.
    if (!aheadCovers(index, method))
        startLookAhead(index, method);

    std::shared_ptr<Job> job;
    while (!(job = mAhead->take(std::size_t(index - mAheadBase), kFrame))) {
        idle();
        if (mSink.goOn() == Go::Stop) {
            stop();
            return Go::Stop;
        }
    }
    std::optional<Job::State> settled = job->settled();
    Job::State state = settled ? std::move(*settled) : job->state();
    // A file that the user may have changed since the worker opened it is looked at again; one
    // that changed is read again, as it is now.
    const bool suspect = state.events != mSink.eventsHandled();
    if (state.abandoned || job->path != path
        || (suspect && mChecks.files().identity(path) != state.identity)) {
        job->cancel();
        return checkOnTheSpot(path, method);
    }
    return replay(*job, std::move(state), path, method);
}

Go SearchRun::waitFor(Job &job, Job::State &state, const QByteArray &path, bool inPieces)
{
    for (;;) {
        Job::State next
            = job.waitForChange(state.changes, std::chrono::steady_clock::now() + kFrame);
        if (next.changes != state.changes) {
            state = std::move(next);
            return Go::On;
        }
        idle();
        if (mSink.goOn() == Go::Stop) {
            stop();
            return Go::Stop;
        }
        // The user may skip a file whose worker is still reading its next piece.
        if (inPieces)
            if (const Go go = tell({ Kind::NextPiece }, path); go != Go::On)
                return go;
    }
}

Go SearchRun::replay(Job &job, Job::State state, const QByteArray &path, ReadMethod method)
{
    const std::int64_t lengthAtOpen = state.identity ? state.identity->length : -1;
    // The way out of a read the run leaves before the worker's story ends.
    const auto leave = [&](Go go) {
        job.cancel();
        mLastLength = lengthAtOpen;
        return go;
    };
    const auto leaveBinary = [&](Go go) {
        tell({ Kind::BinaryEnded }, path);
        return leave(go);
    };

    Story::Reader reader;
    bool binary = false; // in the worker's Binary read
    bool restRead = false;
    std::int64_t shown = 0; // the position of the last piece told
    std::uint64_t seenAt = mSink.eventsHandled(); // the file was as the worker found it then
    for (;;) {
        const std::optional<Step> step = reader.next(state.story);
        if (!step) {
            if (state.done && state.abandoned) {
                // Stopped under the worker: the run has stopped, and so ends the file's read.
                if (binary)
                    return leaveBinary(tell({ Kind::NextPiece }, path));
                return leave(Go::Stop);
            }
            if (state.done && state.changed) {
                // The file changed under the workers' parts: it is read here, from where the
                // user saw it.
                job.cancel();
                if (!binary)
                    return checkOnTheSpot(path, method);
                const Go go = mChecks.searchBinary(path, *this, shown);
                mLastLength = mChecks.lastLength();
                return go;
            }
            if (state.done)
                break;
            const bool inPieces = binary && !restRead;
            if (const Go go = waitFor(job, state, path, inPieces); go != Go::On)
                return inPieces ? leaveBinary(go) : leave(go);
            continue;
        }
        switch (step->kind) {
        case Kind::AskBinary: {
            if (method != ReadMethod::Binary && method != ReadMethod::Ask)
                return leave(Go::On);
            if (method == ReadMethod::Ask)
                if (const Go go = tell(*step, path); go != Go::On)
                    return leave(go);
            if (job.method != ReadMethod::Binary) {
                // The worker stopped at the mark: the Binary read is made here.
                job.cancel();
                const Go go = mChecks.searchBinary(path, *this);
                mLastLength = mChecks.lastLength();
                return go;
            }
            binary = true;
            break;
        }
        case Kind::NextPiece:
            if (const Go go = tell(*step, path); go != Go::On)
                return leaveBinary(go);
            break;
        case Kind::Piece:
            shown = step->value;
            tell(*step, path);
            break;
        case Kind::Pause:
            tell(*step, path);
            // The user may have changed the file in that pause: what the worker read after it
            // is not the file as it is now, and the read goes on here from what was shown.
            if (binary && !restRead && mSink.eventsHandled() != seenAt) {
                seenAt = mSink.eventsHandled();
                if (mChecks.files().identity(path) != state.identity) {
                    job.cancel();
                    const Go go = mChecks.searchBinary(path, *this, shown);
                    mLastLength = mChecks.lastLength();
                    return go;
                }
            }
            break;
        case Kind::RestRead:
            restRead = true;
            tell(*step, path);
            break;
        case Kind::Busy:
            tell(*step, path);
            if (binary && restRead && step->value == 0 && !mSink.keyword().sameAs(mAheadKeyword)) {
                // The keyword changed under the worker's read: the match is the new keyword's.
                while (!state.done)
                    if (const Go go = waitFor(job, state, path, false); go != Go::On)
                        return leaveBinary(go);
                mLastLength = state.length;
                return mChecks.endBinary(path, state.length, mAheadKeyword, false, *this);
            }
            break;
        default:
            tell(*step, path);
            break;
        }
    }
    mLastLength = state.length;
    return Go::On;
}

} // namespace core

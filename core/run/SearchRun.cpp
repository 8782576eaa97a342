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
    // Pauses handle what the user did, and so do the boxes of messages and questions.
    switch (step.kind) {
    case Kind::Pause:
        noteEvents();
        if (go == Go::Stop)
            stop();
        break;
    case Kind::Problem:
    case Kind::AskBinary:
    case Kind::Trouble:
        noteEvents();
        break;
    default:
        break;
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

void SearchRun::takeList(ReadMethod method)
{
    mListed = mFiles.snapshot();
    mListedGeneration = mFiles.generation();
    mFileCount = mListed.count();
    if (mAhead)
        startLookAhead(1, method);
}

bool SearchRun::stillListed(int file) const
{
    if (mFiles.generation() == mListedGeneration)
        return file <= mFiles.count();
    return mFiles.contains(mListed.fullPath(file));
}

int SearchRun::nextListed(int file) const
{
    for (int next = file + 1; next <= mFileCount; ++next)
        if (stillListed(next))
            return next;
    return 0;
}

int SearchRun::slotNow(int file) const
{
    if (mFiles.generation() == mListedGeneration)
        return file;
    return mFiles.slotOf(mListed.fullPath(file));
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
    }
    takeList(mSink.readMethod());
    const std::int64_t totalBytes
        = measuring.empty() ? mFiles.totalBytes(mChecks.files()) : mFiles.totalBytes(measuring);
    measuring.clear();
    mSink.runStarting();
    int searched = 0;
    if (mFiles.count() >= 1)
        mSink.ShowSearchStatus(1);
    tell({ Kind::Pause }, QByteArray());
    if (mFiles.generation() != mListedGeneration || mFiles.count() != mFileCount)
        takeList(mSink.readMethod());

    std::int64_t bytesDone = 0;
    QByteArray path;
    for (int file = nextListed(0); file > 0;) {
        mListed.fullPathInto(file, path);
        // A Stop in the last pause leaves the file unread.
        const bool checking = mSink.goOn() == Go::On;
        const CheckEnd end = checking ? check(file, path) : CheckEnd { Go::Stop, {}, -1 };
        mSink.tell({ Kind::Busy, 0 }, path);

        // A file gone from the list since its check adds nothing.
        if (stillListed(file)) {
            const std::int64_t length = checking ? end.length : mChecks.files().length(path);
            if (length > 0)
                bytesDone += length;
        }
        // With nothing but empty files there are no bytes to share out; the files done stand in.
        if (totalBytes > 0)
            mSink.showTotal(bytesDone, totalBytes);
        else
            mSink.showTotal(file, mFileCount);

        if (end.go == Go::Stop || mSink.goOn() == Go::Stop)
            break;
        // Only a file that this run will check next is named.
        const int next = nextListed(file);
        if (next > 0)
            mSink.ShowSearchStatus(slotNow(next));
        if (end.go == Go::On)
            ++searched;
        tell({ Kind::Pause }, QByteArray());
        // The file named may have been removed in that pause.
        file = next == 0 || stillListed(next) ? next : nextListed(next);
    }
    stop();
    mSink.ShowSearchDone(searched);
    tell({ Kind::Pause }, QByteArray());
}

bool SearchRun::aheadCovers(int file, ReadMethod method) const
{
    return mAhead && mSink.keyword().sameAs(mAheadKeyword) && method == mAheadMethod
        && file >= mAheadBase && file < mAheadBase + mAheadCount;
}

void SearchRun::startLookAhead(int file, ReadMethod method)
{
    mAheadBase = file;
    mAheadCount = std::max(0, mFileCount - file + 1);
    mAheadKeyword = mSink.keyword();
    mAheadMethod = method;
    mAhead->start(mListed, mAheadBase, mAheadCount, mAheadKeyword, mAheadMethod);
}

CheckEnd SearchRun::check(int file, const QByteArray &path)
{
    const ReadMethod method = mSink.readMethod();
    std::optional<CheckFrom> again;
    for (;;) {
        CheckEnd end;
        if (mAhead) {
            const std::shared_ptr<Job> job = jobFor(file, method, again);
            if (!job)
                return { Go::Stop, {}, -1 };
            end = replay(*job, path, method);
        } else {
            end = mChecks.check(path, again.value_or(CheckFrom {}), method, *this);
        }
        if (!end.again)
            return end;
        again = end.again;
    }
}

std::shared_ptr<Job> SearchRun::jobFor(int file, ReadMethod method, std::optional<CheckFrom> again)
{
    // What the workers check follows the keyword and the read method as they are.
    if (!aheadCovers(file, method))
        startLookAhead(file, method);
    const std::size_t index = std::size_t(file - mAheadBase);
    if (again)
        mAhead->recheck(index, *again);
    std::shared_ptr<Job> job;
    while (!(job = mAhead->take(index, kFrame))) {
        idle();
        if (mSink.goOn() == Go::Stop) {
            stop();
            return nullptr;
        }
    }
    return job;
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

CheckEnd SearchRun::replay(Job &job, const QByteArray &path, ReadMethod method)
{
    std::optional<Job::State> settled = job.settled();
    Job::State state = settled ? std::move(*settled) : job.state();
    // A file that the user may have changed since the worker opened it is looked at again; one
    // that changed is checked again, as it is now.
    const bool suspect = state.events != mSink.eventsHandled();
    if (state.abandoned || job.path != path
        || (suspect && mChecks.files().identity(path) != state.identity))
        return { Go::On, job.from };

    const std::int64_t lengthAtOpen = state.identity ? state.identity->length : -1;
    // The way out of a check the run leaves before the worker's story ends.
    const auto leave = [&](Go go) {
        job.cancel();
        return CheckEnd { go, {}, lengthAtOpen };
    };
    const auto leaveBinary = [&](Go go) {
        tell({ Kind::BinaryEnded }, path);
        return leave(go);
    };

    Story::Reader reader;
    bool binary = job.from.kind != CheckFrom::Kind::Text; // in the Binary read
    bool restRead = false;
    // The position of the last piece told.
    std::int64_t shown = job.from.kind == CheckFrom::Kind::Pieces ? job.from.position : 0;
    std::uint64_t seenAt = mSink.eventsHandled(); // the file was as the worker found it then
    for (;;) {
        const std::optional<Step> step = reader.next(state.story);
        if (!step) {
            // Stopped under the worker: the run has stopped, and so ends the file's read.
            if (state.done && state.abandoned)
                return binary ? leaveBinary(tell({ Kind::NextPiece }, path)) : leave(Go::Stop);
            if (state.done)
                return { Go::On, state.again, state.length };
            const bool inPieces = binary && !restRead;
            if (const Go go = waitFor(job, state, path, inPieces); go != Go::On)
                return inPieces ? leaveBinary(go) : leave(go);
            continue;
        }
        switch (step->kind) {
        case Kind::AskBinary:
            if (method != ReadMethod::Binary && method != ReadMethod::Ask)
                return leave(Go::On);
            if (method == ReadMethod::Ask)
                if (const Go go = tell(*step, path); go != Go::On)
                    return leave(go);
            // The worker stopped at the mark: the Binary read is made now.
            if (job.method != ReadMethod::Binary)
                return { Go::On, CheckFrom { CheckFrom::Kind::Binary } };
            binary = true;
            break;
        case Kind::BinaryStarting:
            binary = true;
            tell(*step, path);
            break;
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
            // is not the file as it is now, and the read goes on from what was shown.
            if (binary && !restRead && mSink.eventsHandled() != seenAt) {
                seenAt = mSink.eventsHandled();
                if (mChecks.files().identity(path) != state.identity)
                    return { Go::On, CheckFrom { CheckFrom::Kind::Pieces, shown } };
            }
            break;
        case Kind::RestRead:
            restRead = true;
            tell(*step, path);
            break;
        case Kind::Busy:
            tell(*step, path);
            // The keyword changed under the worker's read: the match is the new keyword's.
            if (binary && restRead && step->value == 0 && !mSink.keyword().sameAs(mAheadKeyword)) {
                while (!state.done)
                    if (const Go go = waitFor(job, state, path, false); go != Go::On)
                        return leaveBinary(go);
                return { Go::On, CheckFrom { CheckFrom::Kind::Match, state.length } };
            }
            break;
        default:
            tell(*step, path);
            break;
        }
    }
}

} // namespace core

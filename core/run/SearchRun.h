// SPDX-License-Identifier: MIT
#pragma once

#include "core/check/FileCheck.h"
#include "core/run/LookAhead.h"

#include <QString>

#include <memory>

namespace codeMain {
class FileList;
}

namespace core {

// Where a search run shows itself, besides what its checks tell, and where it takes its
// control from. The window implements it.
class RunSink : public CheckSink
{
public:
    // The read method in force now.
    virtual ReadMethod readMethod() const = 0;
    // On while the run is to go on, Stop once the user has stopped it.
    virtual Go goOn() const = 0;
    // The run begins: progress back to nothing, the previous results cleared.
    virtual void runStarting() = 0;
    // The file of slot Index is about to be checked.
    virtual void ShowSearchStatus(int Index) = 0;
    // The share of the list done so far: done of whole, whole above 0.
    virtual void showTotal(std::int64_t done, std::int64_t whole) = 0;
    // The run has ended; Count files were searched.
    virtual void ShowSearchDone(int Count) = 0;
    // The run waits for a file that a worker checks: a moment to handle what the user did.
    virtual void idle() = 0;
    // How often the window has handled events so far: only what the user did then can have
    // changed a file under the run (other programs may change files any time, a run or not).
    virtual std::uint64_t eventsHandled() const = 0;
};

// One search over the list, in list order: the totals, the percentage after each file, the
// count of files searched, and the way it ends. The list may change under the run while it
// pauses: no slot is read after it is gone, and every slot up to the number the list had at
// the start is checked when the run reaches it. The keyword and the read method are taken
// afresh for every file.
//
// Workers check the files ahead of the run; at each file's turn the run tells what its check
// found as the check would have told it then: in list order, with every message, question,
// piece and pause. A check made for another keyword, another read method or another file than
// the slot holds now, or of a file that has changed since the window last handled events, is
// made again on the spot, from where the user last saw it.
class SearchRun final : private CheckSink
{
public:
    SearchRun(codeMain::FileList &files, RunSink &sink, int workers);
    ~SearchRun() override;

    void run();
    // Stops the workers at once (the run itself ends at its next look at its sink's answers).
    void stop();

private:
    // The checks report through the run to its sink, so that every pause is seen here.
    Go tell(const Step &step, const QByteArray &path) override;
    const Keyword &keyword() const override { return mSink.keyword(); }

    // The check of the file at path, slot index, as the text check with its sequel; answers as
    // the checks do.
    Go check(int index, const QByteArray &path);
    Go checkOnTheSpot(const QByteArray &path, ReadMethod method);
    bool aheadCovers(int index, ReadMethod method) const;
    void startLookAhead(int index, ReadMethod method);
    // Tells again what the job's story holds; at an end-of-file mark, what the read method says.
    Go replay(Job &job, Job::State state, const QByteArray &path, ReadMethod method);
    // Waits for job to change, handling the user's input meanwhile: On once it has changed,
    // else the answer that ended the wait (in a Binary read, the user may skip it).
    Go waitFor(Job &job, Job::State &state, const QByteArray &path, bool inPieces);
    void idle();
    // After the window has handled events, what is kept of the files may no longer hold.
    void noteEvents();

    codeMain::FileList &mFiles;
    RunSink &mSink;
    FileCheck mChecks;
    std::vector<std::unique_ptr<host::FileAccess>> mWorkerFiles; // until the workers start
    std::unique_ptr<LookAhead> mAhead;
    int mFileCount = 0;
    // What the look-ahead was started for.
    int mAheadBase = 0; // the slot of its first file
    int mAheadCount = 0; // and how many
    Keyword mAheadKeyword;
    ReadMethod mAheadMethod = ReadMethod::Ascii;
    std::uint64_t mAheadList = 0;
    std::uint64_t mEventsSeen = 0;
    std::int64_t mLastLength = -1; // of the file checked last
};

} // namespace core

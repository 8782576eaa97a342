// SPDX-License-Identifier: MIT
#pragma once

#include "core/check/FileCheck.h"
#include "core/lists/FileList.h"
#include "core/run/LookAhead.h"

#include <QString>

#include <memory>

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
    std::uint64_t eventsHandled() const override = 0;
};

// One search over the list, in list order: the totals, the percentage after each file, the
// count of files searched, and the way it ends. The run checks the files listed after its
// first pause, in their order, each once: a file removed from the list before its turn is
// passed over, a file added during the run is not checked by it. The keyword and the read
// method are taken afresh for every file.
//
// Workers check the files ahead of the run; at each file's turn the run tells what its check
// found as the check would have told it then: in list order, with every message, question,
// piece and pause. A check made for another keyword or read method, or of a file that has
// changed since the window last handled events, is made again, from where the user last saw
// it; the workers make it, in parts when the file is long.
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
    std::uint64_t eventsHandled() const override { return mSink.eventsHandled(); }

    // The files the run checks: the list as it was after the first pause.
    void takeList(ReadMethod method);
    bool stillListed(int file) const;
    // The first file after file that is still listed, 0 when there is none.
    int nextListed(int file) const;
    // The slot the list holds file in now.
    int slotNow(int file) const;

    // The check of the file at path, file of the list, begun again as often as it must be.
    CheckEnd check(int file, const QByteArray &path);
    // The workers' job for file, checking from where again says when given; none when the user
    // stopped the run while it waited.
    std::shared_ptr<Job> jobFor(int file, ReadMethod method, std::optional<CheckFrom> again);
    // Tells again what the job's story holds; at an end-of-file mark, what the read method
    // says. Where the check must begin again when what the worker read no longer holds.
    CheckEnd replay(Job &job, const QByteArray &path, ReadMethod method);
    // Waits for job to change, handling the user's input meanwhile: On once it has changed,
    // else the answer that ended the wait (in a Binary read, the user may skip it).
    Go waitFor(Job &job, Job::State &state, const QByteArray &path, bool inPieces);
    bool aheadCovers(int file, ReadMethod method) const;
    void startLookAhead(int file, ReadMethod method);
    void idle();
    // After the window has handled events, what is kept of the files may no longer hold.
    void noteEvents();

    codeMain::FileList &mFiles;
    RunSink &mSink;
    FileCheck mChecks;
    std::vector<std::unique_ptr<host::FileAccess>> mWorkerFiles; // until the workers start
    std::unique_ptr<LookAhead> mAhead;
    codeMain::FileList::Snapshot mListed; // the files of the run, file 1 to the count
    std::uint64_t mListedGeneration = 0; // the list's generation when they were taken
    int mFileCount = 0;
    // What the look-ahead was started for.
    int mAheadBase = 0; // its first file
    int mAheadCount = 0; // and how many
    Keyword mAheadKeyword;
    ReadMethod mAheadMethod = ReadMethod::Ascii;
    std::uint64_t mEventsSeen = 0;
};

} // namespace core

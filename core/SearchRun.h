// SPDX-License-Identifier: MIT
#pragma once

#include "core/FileCheck.h"
#include "core/LookAhead.h"

#include <QString>

#include <memory>

namespace codeMain {
class FileList;
}

namespace core {

// Where a search run shows itself, besides what its checks report. The window implements it.
class RunSink : public CheckSink
{
public:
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
// pauses: files added are not visited, and no slot is read after it is gone. The keyword and
// the read method are taken afresh for every file.
//
// Workers check the files ahead of the run; at each file's turn the run tells what its check
// found as the check would have told it then: in list order, with every message, question,
// piece and pause. A check made for another keyword, another read method or another file than
// the slot holds now, or of a file that has changed since, is made again on the spot.
class SearchRun
{
public:
    SearchRun(codeMain::FileList &files, RunSink &sink, int workers);
    ~SearchRun();

    void run();
    // Stops the workers at once (the run itself ends at its next look at the flags).
    void stop();

private:
    // The check of the file at path, slot index, as the text check with its sequel.
    void check(int index, const QByteArray &path);
    void checkOnTheSpot(const QByteArray &path, ReadMethod method);
    void startLookAhead(int index);
    // Tells again what the job reported; at an end-of-file mark, what the read method says.
    void replay(Job &job, Job::State state, const QByteArray &path, ReadMethod method);
    // Waits for job to change, handling the user's input now and then; false when the user
    // stopped the run (or, with binary, skipped the file) meanwhile.
    bool waitFor(Job &job, Job::State &state, bool binary);
    void yield();

    codeMain::FileList &mFiles;
    RunSink &mSink;
    FileCheck mChecks;
    std::vector<std::unique_ptr<host::FileAccess>> mWorkerFiles; // until the workers start
    std::unique_ptr<LookAhead> mAhead;
    int mFileCount = 0;
    // What the look-ahead was started for.
    int mAheadBase = 0; // the slot of its first file
    Keyword mAheadKeyword;
    ReadMethod mAheadMethod = ReadMethod::Ascii;
    std::uint64_t mAheadList = 0;
    std::int64_t mLastLength = -1; // of the file checked last
};

} // namespace core

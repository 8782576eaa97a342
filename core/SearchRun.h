#pragma once

#include "FileCheck.h"

#include <QString>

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
    // The share of the list done so far, as a whole percentage.
    virtual void showTotal(const QString &percentage) = 0;
    // The run has ended; Count files were searched.
    virtual void ShowSearchDone(int Count) = 0;
};

// One search over the list, in list order: the totals, the percentage after each file, the
// count of files searched, and the way it ends. The list may change under the run while it
// pauses: files added are not visited, and no slot is read after it is gone. The keyword and
// the read method are taken afresh for every file.
class SearchRun
{
public:
    SearchRun(codeMain::FileList &files, RunSink &sink);

    void run();

private:
    codeMain::FileList &mFiles;
    RunSink &mSink;
    FileCheck mChecks;
};

} // namespace core

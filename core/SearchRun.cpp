#include "SearchRun.h"

#include "Host.h"
#include "codeCommon.h"
#include "codeMain.h"

namespace core {

SearchRun::SearchRun(codeMain::FileList &files, RunSink &sink)
    : mFiles(files)
    , mSink(sink)
    , mChecks(host::current().files())
{ }

void SearchRun::run()
{
    using codeMain::gFilesSearched;
    using codeMain::gSearching;

    const std::int64_t totalBytes = mFiles.totalBytes(mChecks.files());
    mSink.runStarting();
    gFilesSearched = 0;
    if (mFiles.count() >= 1)
        mSink.ShowSearchStatus(1);
    mSink.yield();

    const int fileCount = mFiles.count();
    std::int64_t bytesDone = 0;
    for (int index = 1; index <= fileCount; ++index) {
        if (index > mFiles.count())
            break;
        // A Stop in the last pause leaves the file unread.
        const QByteArray checked = mFiles.fullPath(index);
        const bool checking = gSearching;
        if (checking)
            mChecks.searchText(checked, mSink.keyword(), ReadMethod(codeMain::gReadMethod), mSink);
        mSink.busy(false);

        // A file gone since its check (or a slot gone with it) adds nothing.
        if (index <= mFiles.count()) {
            const QByteArray path = mFiles.fullPath(index);
            const std::int64_t length
                = checking && path == checked ? mChecks.lastLength() : mChecks.files().length(path);
            if (length > 0)
                bytesDone += length;
        }
        // With nothing but empty files there are no bytes to share out; the files done stand in.
        mSink.showTotal(totalBytes > 0 ? codeCommon::Percentage(bytesDone, totalBytes)
                                       : codeCommon::Percentage(index, fileCount));

        if (!gSearching) {
            mSink.ShowSearchDone(gFilesSearched);
            mSink.yield();
            return;
        }
        // Only a file that this run will check next is named.
        if (index < fileCount && index < mFiles.count())
            mSink.ShowSearchStatus(index + 1);
        ++gFilesSearched;
        mSink.yield();
    }
    mSink.ShowSearchDone(gFilesSearched);
    mSink.yield();
}

} // namespace core

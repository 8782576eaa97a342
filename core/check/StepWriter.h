// SPDX-License-Identifier: MIT
#pragma once

#include "core/check/CheckSink.h"

namespace core {

// Tells the steps of one file's check in the one order they come in. Every check tells them
// through one of these: on the spot, by a worker, and as the parts of a long file are read.
class StepWriter
{
public:
    StepWriter(CheckSink &sink, const QByteArray &path)
        : mSink(sink)
        , mPath(path)
    { }

    // The file cannot be opened, or no longer read: it is told, and nothing is found in it.
    void problem(host::FileProblem problem);

    // The text check reads the open file, and has read it; or the file is empty.
    void reading();
    void textRead(bool result);
    void emptyRead(bool result);
    // The file holds an end-of-file mark and the read method is Ask.
    Go askBinary() { return tell({ Step::Kind::AskBinary }); }

    // The Binary read begins, or goes on where it was begun again, and has its file open.
    void binaryStarting();
    void binaryResumed();
    void binaryOpened() { mOpen = true; }
    // Before each piece: On reads it; any other answer ends the read.
    Go beforePiece();
    // A piece read, to position of length, and the pause after it.
    Go piece(std::int64_t position, std::int64_t length);
    // The rest read, and the pause after it; what kept part of a document or archive from
    // being searched; then the answer, which ends the read.
    Go restRead();
    void troubles(const QString &message) { tell({ Step::Kind::Trouble, 0, 0, &message }); }
    void binaryRead(bool result);

private:
    Go tell(const Step &step) { return mSink.tell(step, mPath); }

    CheckSink &mSink;
    const QByteArray &mPath;
    bool mOpen = false; // the file is open, and its reading told busy
    bool mBinary = false; // in the Binary read, which tells its end
};

} // namespace core

// SPDX-License-Identifier: MIT
#include "core/check/StepWriter.h"

namespace core {

using Kind = Step::Kind;

// Before the file is open only the problem is told. In an opened Binary read the order is Busy 0,
// Problem, BinaryEnded.
void StepWriter::problem(host::FileProblem problem)
{
    if (mOpen)
        tell({ Kind::Busy, 0 });
    tell({ Kind::Problem, std::int64_t(problem) });
    if (mBinary && mOpen)
        tell({ Kind::BinaryEnded });
}

void StepWriter::reading()
{
    mOpen = true;
    tell({ Kind::Busy, 1 });
}

void StepWriter::textRead(bool result)
{
    tell({ Kind::Busy, 0 });
    if (result)
        tell({ Kind::Match });
}

void StepWriter::emptyRead(bool result)
{
    if (result)
        tell({ Kind::Match });
}

void StepWriter::binaryStarting()
{
    // Clears the open mark of the text check before it: until binaryOpened(), a problem tells
    // neither Busy 0 nor BinaryEnded.
    mBinary = true;
    mOpen = false;
    tell({ Kind::BinaryStarting });
    tell({ Kind::Busy, 1 });
}

void StepWriter::binaryResumed()
{
    // The user has seen the read under way: however it ends, it is told ended.
    mBinary = true;
    mOpen = true;
}

// Any answer but On tells the end here, so calling binaryRead() afterwards would tell it twice.
Go StepWriter::beforePiece()
{
    const Go go = tell({ Kind::NextPiece });
    if (go != Go::On)
        tell({ Kind::BinaryEnded });
    return go;
}

Go StepWriter::piece(std::int64_t position, std::int64_t length)
{
    tell({ Kind::Piece, position, length });
    return tell({ Kind::Pause });
}

// The pause's answer is kept while Busy 0 is told; BinaryEnded is left to binaryRead().
Go StepWriter::restRead()
{
    tell({ Kind::RestRead });
    const Go go = tell({ Kind::Pause });
    tell({ Kind::Busy, 0 });
    return go;
}

void StepWriter::binaryRead(bool result)
{
    if (result)
        tell({ Kind::Match });
    tell({ Kind::BinaryEnded });
}

} // namespace core

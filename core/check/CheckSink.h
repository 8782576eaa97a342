// SPDX-License-Identifier: MIT
#pragma once

#include "core/check/Keyword.h"
#include "core/check/Story.h"
#include "platform/FileAccess.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <optional>

namespace core {

// Where a check reports, as it goes. The window implements it: the messages, the progress and
// the pauses for input happen there. A worker keeps what it is told, for the run to tell again
// at the file's turn.
class CheckSink
{
public:
    virtual ~CheckSink() = default;

    // Each step of the check of the file at path, in order. A question's answer steers the
    // check: at an end-of-file mark On reads the file by the Binary method, Skip passes it over
    // and Stop stops the run; before a piece On reads it, Skip and Stop end the file's read. The
    // answer to any other step is On, or Stop once the user has stopped the run.
    virtual Go tell(const Step &step, const QByteArray &path) = 0;
    // The keyword in force now.
    virtual const Keyword &keyword() const = 0;
    // How often the window has handled what the user did: a file read across such a pause is
    // looked at again, since the user may have changed it. A worker's sink never handles any.
    virtual std::uint64_t eventsHandled() const { return 0; }
};

// What the parts of a file read apart have found, from its start on.
struct PartsFound
{
    std::int64_t readTo = 0; // every byte before it is read, by parts read whole
    bool found = false; // a match that ends in those parts
    bool eofMark = false; // the last of them holds an end-of-file mark: the text reads no further
    bool utf16 = false; // the file begins with a UTF-16 byte-order mark
    bool changed = false; // the file is no longer the one opened, or ended before the part did
    host::FileProblem problem = host::FileProblem::None;
};

// A file read in parts by several workers at once.
class PartsReading
{
public:
    virtual ~PartsReading() = default;
    // What the parts found once they cover [0, end), or once they can cover no more: a problem,
    // a change, an end-of-file mark in the text, or the check no longer wanted.
    virtual PartsFound readTo(std::int64_t end) = 0;
};

// What a check made ahead of its turn asks of the worker that makes it. A check on the spot
// has none.
class AheadControl
{
public:
    virtual ~AheadControl() = default;
    // What the check found at the path when it opened it (none: nothing there).
    virtual void opened(const std::optional<host::FileIdentity> &identity) = 0;
    // The check is no longer wanted: it ends at its next read without a word.
    virtual bool abandoned() const = 0;
    // The file, open as identity says, read in parts with other workers when it is long enough
    // to share; none: the check reads it alone.
    virtual std::unique_ptr<PartsReading> inParts(const QByteArray &path,
                                                  const host::FileIdentity &identity,
                                                  const Keyword &keyword, bool binary)
        = 0;
};

} // namespace core

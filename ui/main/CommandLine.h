// SPDX-License-Identifier: MIT
#pragma once

#include "core/match/MatchOptions.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// What the program is started with: a keyword for the keyword box, and files and folders for the
// search list, and search list files whose paths come before them, as the file system's bytes;
// the match options set for this start.
struct StartRequest
{
    std::optional<QString> keyword;
    textmatch::MatchOptions match; // each option given is set
    QList<QByteArray> paths;
    QList<QByteArray> lists;
};

// The arguments, read: the program's request, and what is left for the application object: the
// program's name and the toolkit's own options (-platform, -style, -display ...) with their
// values, in their order.
struct CommandLine
{
    StartRequest request;
    QList<QByteArray> toolkit;
};

// Reads the arguments before the application object is made, so that it needs no display:
// --help and --version are answered, and a bad option gets its message and the usage with
// status 1; each ends the program.
CommandLine readCommandLine(int argc, char **argv);

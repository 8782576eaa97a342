// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// What the program is started with: a keyword for the keyword box, and files and folders for the
// search list, as the file system's bytes.
struct StartRequest
{
    std::optional<QString> keyword;
    QList<QByteArray> paths;
};

// Answers --help and --version, and ends the program when it did; needs no display, so it runs
// before the application object.
void answerHelpOrVersion(int argc, char **argv);
// Reads the arguments the application object left (the toolkit takes its own); an unknown option
// ends the program with the toolkit's message and status 1.
StartRequest readCommandLine(int argc, char **argv);

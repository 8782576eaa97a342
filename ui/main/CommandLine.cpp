// SPDX-License-Identifier: MIT
#include "ui/main/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

const QString kKeywordOption = u"keyword"_s;
const QString kListOption = u"list"_s;
const QString kCaseOption = u"case-sensitive"_s;
const QString kWordOption = u"word"_s;
const QString kRegexOption = u"regex"_s;
const QString kWithoutOption = u"files-without-match"_s;
const QString kInsideOption = u"inside"_s;

// The options the toolkit takes itself, each also with two dashes; those with a value take the
// next argument, and those given with "=" carry it.
struct ToolkitOption
{
    QByteArrayView name;
    bool takesValue;
};
constexpr ToolkitOption kToolkitOptions[] = {
    { "-platform", true },
    { "-platformpluginpath", true },
    { "-platformtheme", true },
    { "-plugin", true },
    { "-qwindowgeometry", true },
    { "-qwindowicon", true },
    { "-qwindowtitle", true },
    { "-geometry", true },
    { "-icon", true },
    { "-title", true },
    { "-session", true },
    { "-style", true },
    { "-stylesheet", true },
    { "-display", true },
    { "-name", true },
    { "-visual", true },
    { "-qmljsdebugger", true },
    { "-reverse", false },
    { "-testability", false },
    { "-widgetcount", false },
    { "-nograb", false },
    { "-dograb", false },
    { "-qdebug", false },
    { "-qdevel", false },
};
constexpr QByteArrayView kValueGivenWith[] = { "-style=", "-stylesheet=", "-qmljsdebugger=" };

// How many arguments from argument on are the toolkit's: 0, 1, or 2 for an option and its value.
int toolkitArguments(QByteArrayView argument)
{
    if (argument.startsWith("--"))
        argument = argument.sliced(1);
    for (const QByteArrayView prefix : kValueGivenWith)
        if (argument.startsWith(prefix))
            return 1;
    for (const ToolkitOption &option : kToolkitOptions)
        if (argument == option.name)
            return option.takesValue ? 2 : 1;
    return 0;
}

bool takesKeyword(QByteArrayView argument)
{
    return argument == "-k" || argument == "--keyword";
}

bool takesList(QByteArrayView argument)
{
    return argument == "--list";
}

// Arguments whose bytes are not UTF-8 would not come back unchanged from text: such an argument
// is given to the parser as a stand-in and taken from argv again afterwards.
QString standIn(int index)
{
    return u"\x01"_s % QString::number(index);
}

std::optional<int> standsInFor(const QString &text, int argc)
{
    if (!text.startsWith(u'\x01'))
        return std::nullopt;
    bool number = false;
    const int index = text.mid(1).toInt(&number);
    if (!number || index < 1 || index >= argc)
        return std::nullopt;
    return index;
}

// Options as text, other arguments as text or stand-ins; the toolkit's options go to toolkit.
QStringList programArguments(int argc, char **argv, QList<QByteArray> &toolkit)
{
    QStringList arguments;
    bool onlyPaths = false; // after "--"
    for (int i = 0; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        const QString text = QFile::decodeName(bytes);
        if (i == 0) {
            toolkit.append(bytes);
            arguments.append(text);
            continue;
        }
        if (!onlyPaths && bytes.startsWith('-')) {
            if (const int taken = std::min(toolkitArguments(bytes), argc - i); taken > 0) {
                for (int k = 0; k < taken; ++k)
                    toolkit.append(QByteArray(argv[i + k]));
                i += taken - 1;
                continue;
            }
            onlyPaths = bytes == "--";
            arguments.append(text);
            // The keyword's value is the keyword, whatever it looks like; a list file's name
            // keeps its bytes.
            if ((takesKeyword(bytes) || takesList(bytes)) && ++i < argc)
                arguments.append(standIn(i));
            continue;
        }
        const bool exact = QFile::encodeName(text) == bytes && !bytes.startsWith('\x01');
        arguments.append(exact ? text : standIn(i));
    }
    return arguments;
}

void describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        u"Finds which of the listed files contain a text. Files and folders given are added to "
        u"the search list, a folder with every file below it."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({ { u"k"_s, kKeywordOption }, u"Puts TEXT in the keyword box."_s, u"TEXT"_s });
    parser.addOption({ kListOption,
                       u"Adds the paths of the search list FILE, one a line, before the paths "
                       u"given."_s,
                       u"FILE"_s });
    // The letters of grep and ripgrep; for this start only, the settings stay as they are.
    parser.addOption({ { u"s"_s, kCaseOption }, u"Matches letter case exactly."_s });
    parser.addOption({ { u"w"_s, kWordOption }, u"Matches whole words only."_s });
    parser.addOption(
        { { u"E"_s, kRegexOption }, u"Takes TEXT for a regular expression (PCRE2)."_s });
    parser.addOption({ { u"L"_s, kWithoutOption }, u"Lists the files without TEXT."_s });
    parser.addOption({ { u"z"_s, kInsideOption },
                       u"Looks inside compressed files, archives, documents and PDFs."_s });
    parser.addPositionalArgument(u"paths"_s, u"Files and folders to search."_s, u"[PATH...]"_s);
}

// Answers help or version as the toolkit's parser does, or a bad option with its message and
// the usage, and ends the program.
[[noreturn]] void answer(QCommandLineParser &parser, const QStringList &arguments, bool parsed,
                         int argc, char **argv)
{
    // The usage names the program from the application object's arguments.
    QCoreApplication application(argc, argv);
    if (parsed)
        parser.process(arguments);
    const QByteArray message = (QCoreApplication::applicationName() % u": "_s % parser.errorText()
                                % u"\n\n"_s % parser.helpText())
                                   .toLocal8Bit();
    std::fputs(message.constData(), stderr);
    std::exit(EXIT_FAILURE);
}

} // namespace

CommandLine readCommandLine(int argc, char **argv)
{
    QCommandLineParser parser;
    describe(parser);
    CommandLine read;
    const QStringList arguments = programArguments(argc, argv, read.toolkit);
    const bool parsed = parser.parse(arguments);
    if (!parsed || parser.isSet(u"help"_s) || parser.isSet(u"help-all"_s)
        || parser.isSet(u"version"_s))
        answer(parser, arguments, parsed, argc, argv);

    if (parser.isSet(kKeywordOption)) {
        const QString value = parser.value(kKeywordOption);
        const std::optional<int> index = standsInFor(value, argc);
        // As the system's locale decodes it, whichever way it was written.
        read.request.keyword = index ? QString::fromLocal8Bit(argv[*index]) : value;
    }
    read.request.match.caseSensitive = parser.isSet(kCaseOption);
    read.request.match.wholeWords = parser.isSet(kWordOption);
    read.request.match.regex = parser.isSet(kRegexOption);
    read.request.match.withoutMatch = parser.isSet(kWithoutOption);
    read.request.match.inside = parser.isSet(kInsideOption);
    for (const QString &list : parser.values(kListOption)) {
        const std::optional<int> index = standsInFor(list, argc);
        read.request.lists.append(index ? QByteArray(argv[*index]) : QFile::encodeName(list));
    }
    for (const QString &path : parser.positionalArguments()) {
        const std::optional<int> index = standsInFor(path, argc);
        read.request.paths.append(index ? QByteArray(argv[*index]) : QFile::encodeName(path));
    }
    return read;
}

// SPDX-License-Identifier: MIT
#include "ui/main/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

const QString kKeywordOption = u"keyword"_s;

// Paths whose bytes are not UTF-8 would not come back unchanged from text: such an argument is
// given to the parser as a stand-in and taken from argv again afterwards.
QString standIn(int index)
{
    return u"\x01"_s % QString::number(index);
}

QStringList argumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        const QString text = QFile::decodeName(bytes);
        const bool exact = QFile::encodeName(text) == bytes && !bytes.startsWith('\x01');
        arguments.append(exact || i == 0 || bytes.startsWith('-') ? text : standIn(i));
    }
    return arguments;
}

void describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        u"Finds which of the listed files contain a text. Files and folders given are added to "
        u"the search list, a folder with every file below it."_s);
    // Single-dash words are the toolkit's own options (-platform, -style), never letters run
    // together.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({ { u"k"_s, kKeywordOption }, u"Puts TEXT in the keyword box."_s, u"TEXT"_s });
    parser.addPositionalArgument(u"paths"_s, u"Files and folders to search."_s, u"[PATH...]"_s);
}

} // namespace

void answerHelpOrVersion(int argc, char **argv)
{
    QCommandLineParser parser;
    describe(parser);
    // The other options are judged once the toolkit has taken its own.
    parser.parse(argumentsOf(argc, argv));
    if (!parser.isSet(u"help"_s) && !parser.isSet(u"help-all"_s) && !parser.isSet(u"version"_s))
        return;
    // The help text names the program from the application object's arguments.
    QCoreApplication application(argc, argv);
    parser.process(application);
}

StartRequest readCommandLine(int argc, char **argv)
{
    QCommandLineParser parser;
    describe(parser);
    parser.process(argumentsOf(argc, argv));

    StartRequest request;
    if (parser.isSet(kKeywordOption))
        request.keyword = parser.value(kKeywordOption);
    for (const QString &path : parser.positionalArguments()) {
        bool standsIn = path.startsWith(u'\x01');
        const int index = standsIn ? path.mid(1).toInt(&standsIn) : 0;
        request.paths.append(standsIn && index > 0 && index < argc ? QByteArray(argv[index])
                                                                   : QFile::encodeName(path));
    }
    return request;
}

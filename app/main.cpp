// SPDX-License-Identifier: MIT
#include "common/codeCommon.h"
#include "platform/desktop/DesktopHost.h"
#include "ui/controls/Fonts.h"
#include "ui/controls/Frames.h"
#include "ui/main/CommandLine.h"
#include "ui/main/frmMain.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// What the toolkit says while it connects to the display, held back: when no display can be
// opened it ends the program with a fatal message, which gives way to one line of ours and the
// status of any other failure to start. Once connected, what it said is passed on.
struct HeldMessage
{
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};
std::vector<HeldMessage> gHeld;
QString gPlatformAsked; // by -platform, else by QT_QPA_PLATFORM; empty: the toolkit's choice

// The platform asked for and the displays named, as the one line says them.
QString displayNamed()
{
    QStringList named;
    if (!gPlatformAsked.isEmpty())
        named.append(u"platform \""_s % gPlatformAsked % u'"');
    for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY" }) {
        if (!qEnvironmentVariableIsEmpty(name))
            named.append(QString::fromLatin1(name) % u'=' % qEnvironmentVariable(name));
    }
    if (!qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsEmpty("DISPLAY"))
        named.append(u"DISPLAY is not set"_s);
    return named.join(u", "_s);
}

QString platformAsked(const QList<QByteArray> &toolkit)
{
    for (qsizetype i = 0; i + 1 < toolkit.size(); ++i) {
        if (toolkit[i] == "-platform" || toolkit[i] == "--platform")
            return QString::fromLocal8Bit(toolkit[i + 1]);
    }
    return qEnvironmentVariable("QT_QPA_PLATFORM");
}

void holdWhileConnecting(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        const QByteArray line = (QCoreApplication::applicationName()
                                 % u": no display could be opened ("_s % displayNamed() % u")\n"_s)
                                    .toLocal8Bit();
        std::fputs(line.constData(), stderr);
        std::_Exit(EXIT_FAILURE);
    }
    gHeld.push_back({ type, context.file, context.line, context.function, context.category, text });
}

void passOnHeld()
{
    qInstallMessageHandler(nullptr);
    for (const HeldMessage &held : gHeld) {
        const QMessageLogContext context(held.file.constData(), held.line,
                                         held.function.constData(), held.category.constData());
        qt_message_output(held.type, context, held.text);
    }
    gHeld.clear();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication::setApplicationName(u"Trawlix"_s);
    QApplication::setOrganizationName(u"Trawlix"_s);
    QApplication::setApplicationVersion(codeCommon::GetVersion());
    CommandLine commandLine = readCommandLine(argc, argv);

    // The application object takes the toolkit's options; it keeps these for its lifetime.
    std::vector<char *> toolkit;
    for (QByteArray &argument : commandLine.toolkit)
        toolkit.push_back(argument.data());
    toolkit.push_back(nullptr);
    int toolkitCount = int(toolkit.size()) - 1;
    gPlatformAsked = platformAsked(commandLine.toolkit);
    qInstallMessageHandler(holdWhileConnecting);
    QApplication app(toolkitCount, toolkit.data());
    passOnHeld();
    QApplication::setDesktopFileName(u"io.github.trawlix.Trawlix"_s);
    registerFontSubstitutes();
    installFrameStyle();

    host::DesktopHost desktop;
    host::install(&desktop);

    frmMain window;
    window.MatchForThisStart(commandLine.request.match);
    window.show();
    // Once the window is up, so that the adding shows and its messages have an owner.
    const StartRequest &request = commandLine.request;
    QTimer::singleShot(0, &window, [&window, &request] {
        window.StartWith(request.keyword, request.paths, request.lists);
    });
    return app.exec();
}

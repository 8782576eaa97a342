// SPDX-License-Identifier: MIT
#include "common/codeCommon.h"
#include "platform/desktop/DesktopHost.h"
#include "ui/controls/Fonts.h"
#include "ui/controls/Frames.h"
#include "ui/main/CommandLine.h"
#include "ui/main/frmMain.h"

#include <QApplication>
#include <QTimer>

#include <vector>

using namespace Qt::StringLiterals;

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
    QApplication app(toolkitCount, toolkit.data());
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

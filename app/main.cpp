// SPDX-License-Identifier: MIT
#include "common/codeCommon.h"
#include "platform/desktop/DesktopHost.h"
#include "ui/controls/Fonts.h"
#include "ui/controls/Frames.h"
#include "ui/main/CommandLine.h"
#include "ui/main/frmMain.h"

#include <QApplication>
#include <QTimer>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication::setApplicationName(u"Trawlix"_s);
    QApplication::setOrganizationName(u"Trawlix"_s);
    QApplication::setApplicationVersion(codeCommon::GetVersion());
    answerHelpOrVersion(argc, argv);

    QApplication app(argc, argv);
    QApplication::setDesktopFileName(u"io.github.trawlix.Trawlix"_s);
    const StartRequest request = readCommandLine(argc, argv);
    registerFontSubstitutes();
    installFrameStyle();

    host::DesktopHost desktop;
    host::install(&desktop);

    frmMain window;
    window.show();
    // Once the window is up, so that the adding shows and its messages have an owner.
    QTimer::singleShot(0, &window,
                       [&window, &request] { window.StartWith(request.keyword, request.paths); });
    return app.exec();
}

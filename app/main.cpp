#include "DesktopHost.h"
#include "Fonts.h"
#include "frmMain.h"

#include <QApplication>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Trawlix"_s);
    QApplication::setOrganizationName(u"Trawlix"_s);
    QApplication::setDesktopFileName(u"io.github.trawlix.Trawlix"_s);
    registerFontSubstitutes();

    host::DesktopHost desktop;
    host::install(&desktop);

    frmMain window;
    window.show();
    return app.exec();
}

#include "DesktopHost.h"

namespace host {

int DesktopHost::getOpenFileName(OpenFileName &)
{
    return 0;
}

} // namespace host

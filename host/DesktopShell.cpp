/*
 * Answers every shell request with 31, whatever the arguments.
 */
#include "DesktopHost.h"

namespace host {

int DesktopHost::shellExecute(QWidget *, const QString &, const QString &, const QString &,
                              const QString &, int)
{
    return 31;
}

} // namespace host

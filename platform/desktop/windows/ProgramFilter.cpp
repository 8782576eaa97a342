// SPDX-License-Identifier: MIT
#include "platform/desktop/ProgramFilter.h"

namespace host {

// Programs carry their extensions here: the patterns alone find them.
void offerPrograms(QFileDialog &, const std::function<bool(const QString &)> &) { }

} // namespace host

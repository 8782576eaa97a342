// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

class QFileDialog;
class QString;

namespace host {
// Makes the name filters for which listsPrograms is true show the programs of this system as
// well, whatever their names; call it once the dialog's filters are set.
void offerPrograms(QFileDialog &dialog, const std::function<bool(const QString &)> &listsPrograms);
} // namespace host
